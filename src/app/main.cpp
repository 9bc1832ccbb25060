// Program entry: one copy per user (a second start shows the running copy's settings
// window) and per data folder (a start on a folder in use says so and ends), the tray
// item, the application delegate's start-up, an orderly quit on SIGTERM, SIGINT and
// SIGHUP (QuitSignals), and an end that no hanging proxy lookup holds.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/KestavonApp.h"
#include "app/QuitSignals.h"
#include "model/KestavonPaths.h"
#include "online/NetworkProxy.h"

namespace {

int runProgram(int argc, char **argv)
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

} // namespace

int main(int argc, char **argv)
{
    const int code = runProgram(argc, argv);
    // Everything is saved and the application is gone. A lookup of the desktop's proxy
    // that never came back (a PAC server that keeps its connection open) would hold the
    // exit handlers for good, as they wait for Qt's libproxy thread: the process ends
    // without them then.
    if (NetworkProxyLookups::closeForExit()) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
