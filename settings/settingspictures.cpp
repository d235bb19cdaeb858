/*
 * Registers the settings pictures once, however often it is called.
 */
#include "settingspictures.h"

#include <QtGlobal>

void initSettingsPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(SettingsPictures);
        return true;
    }();
    Q_UNUSED(registered);
}
