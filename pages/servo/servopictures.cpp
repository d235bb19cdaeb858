/*
 * Registers the servo pages' picture resources once per program run.
 */
#include "servopictures.h"

#include <QtGlobal>

void initServoPictures()
{
    static const bool done = [] {
        // Q_INIT_RESOURCE must stand outside any namespace, so this function stays global.
        Q_INIT_RESOURCE(ServoPictures);
        return true;
    }();
    Q_UNUSED(done);
}
