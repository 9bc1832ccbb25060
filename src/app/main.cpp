// Program entry: one copy per user (a second start shows the running copy's settings
// window), the tray item, and the application delegate's start-up. SIGTERM, SIGINT and
// SIGHUP are turned into an orderly quit through a self-pipe, so the shut-down sequence
// runs on the GUI thread like any other event. Nobody is there to answer a question then:
// the notes' texts are stored without asking.
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/KestavonApp.h"
#include "app/QuitCoordinator.h"
#include "model/KestavonPaths.h"

namespace {

int signalPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

void installQuitSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        QuitCoordinator::shared().quitWithoutAsking();
    });
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // Before Qt reads them: a relative XDG folder would put Qt's own files (the file
    // dialog's settings) below whatever folder the program was started in.
    KestavonPaths::ignoreRelativeXdgVariables();
    QApplication app(argc, argv);
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    if (!kestavon.claimSingleInstance())
        return 0;
    installQuitSignals(app);
    kestavon.launch();
    return app.exec();
}
