/*
 * Registers the compiled-in alarm pictures once, however often it is called.
 */
#include "alarmpictures.h"

#include <QtGlobal>

void initAlarmPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(AlarmPictures);
        return true;
    }();
    Q_UNUSED(done);
}
