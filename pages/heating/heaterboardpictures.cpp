/*
 * Registers the pictures' compiled-in Qt resource.
 */
#include "heaterboardpictures.h"

#include <QtGlobal>

void initHeaterBoardPictures()
{
    // The initialiser runs only once, even with concurrent callers.
    static const bool done = [] {
        Q_INIT_RESOURCE(HeaterBoardPictures);
        return true;
    }();
    Q_UNUSED(done);
}
