#pragma once
// A private desktop for the wheel's end-to-end tests: Xvfb on a display of its own
// choosing, openbox, the real program under its own session bus with a private home, and
// xev as the window of another application that logs what it receives. Every process is
// started in a process group of its own and ended with the fixture.
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class WheelDesktop : public ::testing::Test
{
public:
    static ActionItem note(const QString &label, const QString &content);
    static ActionItem shortcut(const QString &label, const QString &keys);
    // A configuration of one preset with the given main-ring slots (actions and folders).
    static void writeConfiguration(const QString &path, const QList<ActionItem> &actions,
                                   const SlotList &slotIDs, const QList<WheelFolder> &folders = {},
                                   const QString &presetName = QStringLiteral("默认"));

protected:
    void TearDown() override;

    // Starts Xvfb (size) and openbox; false on failure.
    bool startDesktop(QSize size = {1600, 1000});
    // Starts the program with its data folder prepared by prepare (may be empty).
    bool startProgram(const std::function<void(const QString &dataDirectory)> &prepare = {});
    // Starts xev in a window at rect and gives it the focus; its window id.
    QString startProbe(QRect rect);
    // Starts a window of another program, waits until it is shown (by name) and gives it
    // the focus; its window id.
    QString startWindow(const QString &program, const QStringList &args, const QString &name);
    // Everything xev printed so far.
    QString probeLog();
    int probeCount(const QString &needle);

    // Runs a program on the desktop to its end; its exit code.
    int run(const QString &program, const QStringList &args, QString *output = nullptr, int timeoutMs = 10000);
    bool xdo(const QStringList &args) { return run(QStringLiteral("xdotool"), args) == 0; }
    QString xdoOutput(const QStringList &args);

    // The overlay window when it is shown (empty when not), and its geometry.
    QString visibleOverlay();
    QRect windowGeometry(const QString &id);
    QString activeWindow();
    // A shown top-level window whose name is name (empty when none).
    QString visibleWindow(const QString &name);
    QImage screenshot(const QString &savePath = {});

    // Presses the middle button at from and drags through the points with real motion.
    void pressAt(QPoint from, int button = 2);
    void dragBy(QPoint delta, int steps = 4);
    void release(int button = 2);

    static bool waitUntil(const std::function<bool()> &cond, int timeoutMs = 8000);

    QStringList environment() const;
    QString dataDirectory() const;
    // What the program wrote to its standard error.
    QString programLog() const;
    qint64 programPid() const;


    QTemporaryDir home;
    QString display;
    QPoint cursor;

private:
    QProcess *spawn(const QString &program, const QStringList &args, const QString &logFile = {});
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QProcess *m_program = nullptr;
    QProcess *m_probe = nullptr;
    QString m_probeLog;
};
