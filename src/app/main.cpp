// Program entry: one copy per user (a second start shows the running copy's settings
// window) and per data folder (a start on a folder in use says so and ends), the tray
// item, the application delegate's start-up, and an orderly quit on SIGTERM, SIGINT and
// SIGHUP (QuitSignals).
#include <QApplication>

#include "app/KestavonApp.h"
#include "app/QuitSignals.h"
#include "model/KestavonPaths.h"

int main(int argc, char **argv)
{
    // Before Qt reads them: a relative XDG folder would put Qt's own files (the file
    // dialog's settings) below whatever folder the program was started in.
    KestavonPaths::ignoreRelativeXdgVariables();
    QApplication app(argc, argv);
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    if (!kestavon.claimSingleInstance())
        return kestavon.exitCode();
    QuitSignals::install(app);
    kestavon.launch();
    return app.exec();
}
