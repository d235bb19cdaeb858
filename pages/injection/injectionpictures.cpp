/*
 * Registers the compiled-in picture resources once per run, then calls initClampPictures on each
 * call.
 */
#include "injectionpictures.h"

#include "clamppictures.h"

#include <QtGlobal>

void initInjectionPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(InjectionPictures);
        Q_INIT_RESOURCE(injectionmovies);
        return true;
    }();
    Q_UNUSED(done);
    initClampPictures();
}
