/*
 * Start values of the shared panel state, in which nobody counts as signed in.
 */
#include "panelstate.h"

namespace PanelState {

QWidget* mainWindow = nullptr;
QString currentUser = QStringLiteral("????");
int currentAccessLevel = 0;
int screenSaverMode = 0;
int slideTime = 5000;

bool userSignedIn()
{
    return currentAccessLevel >= 1 && !currentUser.isEmpty() && currentUser != noUser();
}

}
