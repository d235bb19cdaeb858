/*
 * Registers the compiled-in clamp pictures once, on the first call.
 */
#include "clamppictures.h"

#include <QtGlobal>

void initClampPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(ClampPictures);
        return true;
    }();
    Q_UNUSED(done);
}
