/*
 * Registers the recipe page's picture resources once per process, then calls the clamp pictures'
 * initialiser each time.
 */
#include "recipespictures.h"

#include "clamppictures.h"

#include <QtGlobal>

void initRecipesPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(RecipesPictures);
        return true;
    }();
    Q_UNUSED(done);
    initClampPictures();
}
