/*
 * Registers the linked-in picture resource; the static initialiser runs it once.
 */
#include "ejectorprofilepictures.h"

#include <QtGlobal>

void initEjectorProfilePictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(EjectorProfilePictures);
        return true;
    }();
    Q_UNUSED(done);
}
