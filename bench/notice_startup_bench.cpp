// Start-up of Kestavon while the notice service is slow (it answers after 8 s), absent
// (nothing listens on its port) or prompt: from the exec of a fresh process to the wake
// controllers armed, to the settings window shown (the launch step, 0.4 s after start-up),
// and the longest stall of the GUI thread's event loop in the first 1.5 s. The latest
// notice is fetched without waiting on the network, so none of the three may move.
//
//   notice_startup_bench [runs=8]
//
// Prints figures; it is not a test.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QSettings>

#include <memory>
#include <utility>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/KestavonApp.h"
#include "app/SettingsWindowController.h"
#include "model/UserDefaults.h"
#include "online/InAppNoticeStore.h"
#include "online/NetworkClient.h"
#include "support/BenchDesktop.h"

namespace {

int runChild(int argc, char **argv)
{
    const qint64 spawned = qEnvironmentVariable("KV_BENCH_SPAWNED_US").toLongLong();
    QApplication app(argc, argv);
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    if (!kestavon.claimSingleInstance())
        return 2;
    qint64 armed = 0;
    qint64 shown = 0;
    qint64 lastTick = 0;
    qint64 worstStall = 0;
    QObject::connect(&kestavon, &KestavonApp::didFinishLaunching, [&] { armed = monotonicMicros(); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = monotonicMicros();
        if (armed && lastTick)
            worstStall = std::max(worstStall, now - lastTick);
        lastTick = now;
        QMainWindow *w = SettingsWindowController::shared().window();
        if (!shown && w && w->isVisible())
            shown = now;
    });
    tick.start(2);
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    kestavon.launch();
    app.exec();
    std::printf("%lld %lld %lld\n", armed ? armed - spawned : -1LL, shown ? shown - spawned : -1LL, worstStall);
    std::fflush(stdout);
    ::_exit(0);
}

// The notice service: answers every request after delayMs (or not at all while the
// benchmark runs), with an empty notice.
class SlowService : public QObject
{
public:
    explicit SlowService(int delayMs)
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this, delayMs] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                QPointer<QTcpSocket> socket(s);
                connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                QTimer::singleShot(delayMs, this, [socket] {
                    if (!socket)
                        return;
                    const QByteArray body = R"({"notice": null})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QTcpServer server;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 8;

    // The launch step itself, in this process: how long the GUI thread is held by
    // loadLatest (the first call also makes the network client's access manager), and
    // when its answer comes, against a slow and an absent service.
    {
        QTemporaryDir dir;
        std::unique_ptr<QSettings> defaults(UserDefaults::open(dir.path() + "/k.conf"));
        SlowService slow(8000);
        quint16 closedPort = 0;
        {
            SlowService closed(0);
            closedPort = closed.server.serverPort();
        }
        std::printf("The launch step on the GUI thread (loadLatest returns; the answer comes later)\n");
        for (auto [name, port] : {std::pair{"absent", closedPort}, std::pair{"slow (8 s)", slow.server.serverPort()}}) {
            NetworkClient network;
            InAppNoticeStore store(*defaults, InAppNoticeAPIClient(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)),
                                                                   network, 10000));
            const qint64 t0 = monotonicMicros();
            bool done = false;
            store.loadLatest([&] { done = true; });
            const qint64 t1 = monotonicMicros();
            QDeadlineTimer wait(name[0] == 'a' ? 5000 : 200);
            while (!done && !wait.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::printf("  service %-12s loadLatest held the thread %6.2f ms; %s\n", name, (t1 - t0) / 1000.0,
                        done ? qPrintable(QStringLiteral("ended after %1 ms with \"%2\"")
                                              .arg((monotonicMicros() - t0) / 1000.0, 0, 'f', 1)
                                              .arg(store.errorMessage().value_or(QString())))
                             : "still waiting 200 ms later, as it should");
        }
    }

    // A private desktop: Xvfb and openbox.
    QProcess xvfb;
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        xvfb.waitForReadyRead(100);
        out += xvfb.readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    const QString display = ":" + QString::fromLatin1(out.trimmed());
    QProcess wm;
    QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
    wmEnv.insert("DISPLAY", display);
    wm.setProcessEnvironment(wmEnv);
    wm.setStandardErrorFile(QProcess::nullDevice());
    wm.start("openbox");
    QThread::msleep(800);

    struct Scenario
    {
        const char *name;
        int delayMs;   // -1: no service at all
    } scenarios[] = {{"notice service absent", -1}, {"notice service slow (8 s)", 8000}, {"notice service prompt", 0}};

    std::printf("Start-up with the notice service in three states (goal: armed under 300 ms in all)\n");
    for (const Scenario &sc : scenarios) {
        QList<double> armed, shown, stall;
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<SlowService> service;
            quint16 port = 0;
            if (sc.delayMs >= 0) {
                service = std::make_unique<SlowService>(sc.delayMs);
                port = service->server.serverPort();
            } else {
                SlowService closed(0);   // a port that nothing listens on once it closes
                port = closed.server.serverPort();
            }
            QTemporaryDir home;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", display);
            env.insert("HOME", home.path());
            env.insert("XDG_DATA_HOME", home.path() + "/data");
            env.insert("XDG_CONFIG_HOME", home.path() + "/config");
            QDir().mkpath(home.path() + "/runtime");
            QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime");
            env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
            env.remove("QT_QPA_PLATFORM");
            env.insert("KESTAVON_NOTICE_API_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port));
            env.insert("KESTAVON_ACCOUNT_API_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(port));
            env.insert("KV_BENCH_SPAWNED_US", QString::number(monotonicMicros()));
            QProcess child;
            child.setProcessEnvironment(env);
            QEventLoop loop;   // the service answers while the child runs
            QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            child.start(QCoreApplication::applicationFilePath(), {"--child"});
            loop.exec();
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (f.size() != 3)
                continue;
            if (f.at(0).toLongLong() > 0)
                armed.append(f.at(0).toDouble() / 1000);
            if (f.at(1).toLongLong() > 0)
                shown.append(f.at(1).toDouble() / 1000);
            stall.append(f.at(2).toDouble() / 1000);
        }
        std::printf("%s\n", sc.name);
        printMedianLine("exec to wake armed", armed);
        printMedianLine("exec to settings window shown", shown);
        printMedianLine("longest event-loop stall after armed", stall);
    }
    wm.terminate();
    wm.waitForFinished(3000);
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return 0;
}
