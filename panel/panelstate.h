#pragma once
// Process-wide values of the panel that the shared dialogs read. The main window (and
// main()) keep them up to date; the dialogs only read them, so that each dialog also works
// without a main window.
#include <QString>

class QWidget;

namespace PanelState {

// The main window; dialogs that hand something to it (the browser key of the manual panel)
// call its slots through the meta-object system. Null until the main window exists.
extern QWidget* mainWindow;

// The signed-in user, "????" while nobody is signed in.
extern QString currentUser;

// The access level: -1 after a refused sign-in, 0 at start and after a log-out.
extern int currentAccessLevel;

// Screensaver: 0 off, 1 videos, 2 fixed picture, 3 slideshow.
extern int screenSaverMode;

// Slideshow interval in milliseconds (1000 or more).
extern int slideTime;

// The user name that stands for "nobody signed in".
inline QString noUser() { return QStringLiteral("????"); }

// Somebody is signed in with a level of 1 or more.
bool userSignedIn();

}
