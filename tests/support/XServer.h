#pragma once
// A private X desktop for end-to-end tests: Xvfb on a free display (it picks the number
// itself), a private D-Bus session bus, and openbox as window manager, with a 0700
// XDG_RUNTIME_DIR. Everything it started is stopped by stop() or the destructor (process
// groups, so children of children go too), and dies with the test process.
//
//   kvtest::XServer x;
//   ASSERT_TRUE(x.start()) << x.error();
//   auto *app = x.spawn("build/src/kestavon", {});       // runs on that display
//   x.run("xdotool", {"mousemove", "10", "10"});         // waits for the tool to finish

#include "support/ChildProcess.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace kvtest {

// Waits until openbox on the display of environment (name=value list) has started and
// answers: it announces itself on the root window at once, then reads its settings and
// theme, and only then handles what clients asked of it meanwhile. A window mapped in that
// span (a tray host's panel) stays unmapped until openbox's connection receives something
// more, so this asks it a question and nudges it until the answer comes. running tells
// whether the window manager still runs. False after timeoutMs, with the step that did not
// come in *failure.
bool waitForWindowManager(const QStringList &environment, const std::function<bool()> &running, int timeoutMs,
                          QString *failure);

class XServer
{
public:
    struct Options
    {
        QSize size{1280, 800};
        bool windowManager = true;
        QStringList xvfbArguments; // extra arguments, e.g. {"-extension", "XTEST"}
        QStringList windowManagerArguments; // extra arguments for openbox, e.g. {"--config-file", path}
        // A desktop whose size changes as a real one's does (`xrandr -s WxH`, a size from
        // xrandr's list): Xephyr in a private Xvfb, whose own size stays what it was at start.
        bool resizable = false;
    };

    XServer();
    explicit XServer(const Options &options);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts the server, the bus and the window manager; false (see error()) on failure.
    bool start();
    void stop();
    QString error() const { return m_error; }

    // ":N".
    QString display() const { return m_display; }
    // The environment for programs on this desktop: ours plus DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR and QT_QPA_PLATFORM=xcb.
    QStringList environment(const QStringList &extra = {}) const;
    // Also points this process's DISPLAY (and the bus and runtime folder) at the server,
    // until stop() puts the old values back.
    void exportToThisProcess();

    // Starts a program on this desktop; owned by the server (stopped with it).
    ChildProcess *spawn(const QString &program, const QStringList &args, const QStringList &extraEnv = {});
    // Runs a program to its end (at most timeoutMs); its exit code, -1 on failure.
    int run(const QString &program, const QStringList &args, int timeoutMs = 10000, QString *output = nullptr);
    // Kills the X server alone (a resizable desktop's Xephyr; the bus and window manager
    // follow at stop()). Its display number stays reserved until stop(), so no other server
    // answers there meanwhile.
    void killServer();

private:
    bool startWindowManager();
    // Starts server (an X server that takes -displayfd 3) with args; its display number,
    // empty (see error()) on failure.
    QString startServer(ChildProcess &server, const QString &program, const QStringList &args,
                        const QStringList &environment);

    Options m_options;
    QString m_error;
    QString m_display;
    QString m_busAddress;
    int m_reservedDisplay = -1; // socket that keeps a killed server's display number ours
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<ChildProcess> m_xvfb;
    std::unique_ptr<ChildProcess> m_nested; // Xephyr on m_xvfb's display, when resizable
    std::unique_ptr<ChildProcess> m_bus;
    std::unique_ptr<ChildProcess> m_wm;
    std::vector<std::unique_ptr<ChildProcess>> m_children;
    QList<QPair<QByteArray, QByteArray>> m_savedEnv;
    bool m_exported = false;
};

} // namespace kvtest
