#pragma once
// Fixture of the platform's real-server tests: a private desktop (Xvfb + openbox + bus) per
// test, a probe window of another process, and xdotool to play the user.

#include "support/QtTestPrinters.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

class PlatformDesktopTest : public ::testing::Test
{
protected:
    struct Probe
    {
        kvtest::ChildProcess *process = nullptr;
        qint64 pid = 0;
        QPoint center;
    };

    void SetUp() override { ASSERT_TRUE(x.start()) << x.error().toStdString(); }

    // Starts a probe window and waits until it has the keyboard focus.
    Probe startProbe(const QStringList &args = {}, const QStringList &env = {})
    {
        Probe p;
        p.process = x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("platform_probe"), args), env);
        if (!p.process)
            return p;
        QString shown, ready;
        const auto isReady = [](const QString &l) { return l.startsWith(QLatin1String("ready ")); };
        if (!p.process->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("shown ")); }, 30000, &shown)) {
            ADD_FAILURE() << "the probe window did not start";
            return p;
        }
        // The window manager may hold the focus back from a window that had no user input
        // yet (focus-stealing prevention); activate it the way a task bar would.
        if (!p.process->waitForLine(isReady, 2000, &ready)) {
            xdo({QStringLiteral("windowactivate"), shown.section(QLatin1Char(' '), 1, 1)});
            if (!p.process->waitForLine(isReady, 30000, &ready)) {
                ADD_FAILURE() << "the probe window never got the focus";
                return p;
            }
        }
        const QStringList f = ready.split(QLatin1Char(' '));
        p.pid = f.value(1).toLongLong();
        p.center = QPoint(f.value(2).toInt() + f.value(4).toInt() / 2, f.value(3).toInt() + f.value(5).toInt() / 2);
        return p;
    }

    // Runs xdotool on the test desktop; true when it succeeded.
    bool xdo(const QStringList &args)
    {
        return x.run(QStringLiteral("xdotool"), args) == 0;
    }

    // Runs the Qt event loop until cond holds (at most timeoutMs); returns cond().
    static bool pumpUntil(const std::function<bool()> &cond, int timeoutMs = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (!cond()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        return true;
    }

    // Lets the event loop run for a while (for "nothing more happens" checks).
    static void pumpFor(int ms)
    {
        pumpUntil([] { return false; }, ms);
    }

    // Clicks the left button inside the probe and waits until the probe reports it: every
    // event sent to the probe before has then arrived.
    bool syncWithProbe(const Probe &p)
    {
        if (!xdo({QStringLiteral("mousemove"), QString::number(p.center.x()), QString::number(p.center.y()),
                  QStringLiteral("click"), QStringLiteral("1")}))
            return false;
        return p.process->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("release left")); }, 15000);
    }

    // The probe's lines that start with prefix.
    static QStringList linesStartingWith(const Probe &p, const QString &prefix)
    {
        QStringList out;
        for (const QString &l : p.process->lines())
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    kvtest::XServer x;
};
