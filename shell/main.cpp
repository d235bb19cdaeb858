// presscon: the operator panel. Its installation folder is its working folder, wherever it
// is started from; the only argument understood is "dump_req" (print the variable table and
// end).
#include "formgeneral.h"
#include "programstart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ProgramStart::prepareApplication();
    auto* app = new QApplication(argc, argv);
    ProgramStart::enterInstallationFolder();
    ProgramStart::setupApplication();
    ProgramStart::readWorkingFolder(QCoreApplication::arguments());

    auto* window = new formGeneral(nullptr);
    PanelState::mainWindow = window;
    window->setMouseTracking(true);
    window->show();
    // The application and the main window live until the process ends.
    return app->exec();
}
