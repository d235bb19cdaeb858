/*
 * Holds one process-wide, replaceable function and calls it afresh at each request, falling back
 * to the initial values.
 */
#include "tracedriveconstants.h"

namespace {

std::function<TraceDriveConstants()>& source()
{
    static std::function<TraceDriveConstants()> s;
    return s;
}

} // namespace

TraceDriveConstants traceDriveConstants()
{
    return source() ? source()() : TraceDriveConstants();
}

void setTraceDriveConstantsSource(std::function<TraceDriveConstants()> s)
{
    source() = std::move(s);
}
