// Program entry: one copy per user (a second start shows the running copy's settings
// window) and per data folder (a start on a folder in use says so and ends), the tray
// item, the application delegate's start-up, an orderly quit on SIGTERM, SIGINT and
// SIGHUP (QuitSignals), and an end that no hanging lookup (a name, the proxy) holds.
#include <QApplication>

#include "app/KestavonApp.h"
#include "app/QuitSignals.h"
#include "model/KestavonPaths.h"
#include "online/NetworkLookups.h"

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
    // Everything is saved and flushed, the data folder's lock is given back and the
    // application is gone. A lookup that never came back (the desktop's proxy: a PAC
    // server that keeps its connection open; a name: a resolver that does not answer)
    // must not hold the process: it ends without the exit handlers then.
    NetworkLookups::endWithoutWaiting(code);
    return code;
}
