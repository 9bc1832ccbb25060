// Program entry: a Qt application that lives until it is asked to quit. SIGTERM and
// SIGINT are turned into an orderly quit through a self-pipe, so shutdown work runs on
// the GUI thread like any other event.
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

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
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestavon"));
    QApplication::setApplicationVersion(QStringLiteral(KESTAVON_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    installQuitSignals(app);
    // The data folder and its files exist with their defaults from the first start on.
    ConfigStore::shared();
    WakeSettingsStore::shared();
    return app.exec();
}
