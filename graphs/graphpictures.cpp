/*
 * Registers the GraphPictures Qt resource, once however often it is called.
 */
#include "graphpictures.h"

#include <QtGlobal>

void initGraphPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(GraphPictures);
        return true;
    }();
    Q_UNUSED(done);
}
