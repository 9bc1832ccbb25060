// Helper programs of the platform's real-server tests, started by the test binary on the
// test desktop (see support/TestHelpers.h). Each prints what it sees, one line at a time.
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FrontApplicationProvider.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11MouseWakeWatch.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "model/ModifierFlags.h"
#include "support/TestHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Prints the line protocol through which the tests follow these helper processes. Each helper is
// registered by name at the end, sets up its window or X11 objects and then stays in the event
// loop. The first word of a line names the event, and the rest are its values separated by spaces.
// Each line is flushed at once, because output to a pipe is otherwise held back in a buffer and
// the waiting test would time out.
void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The value is whatever follows the name, even another option: "--select --title x" gives
// "--title" for --select. A name in last place gives the fallback.
QString option(const QStringList &args, const QString &name, const QString &fallback = {})
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

QString buttonName(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return QStringLiteral("left");
    case Qt::RightButton: return QStringLiteral("right");
    case Qt::MiddleButton: return QStringLiteral("middle");
    case Qt::BackButton: return QStringLiteral("back");
    case Qt::ForwardButton: return QStringLiteral("forward");
    default: return QStringLiteral("other");
    }
}

// The order is fixed, whichever key went down first: Ctrl with Shift reads "ctrl,shift". "none"
// keeps the field from being empty.
QString modifierText(Qt::KeyboardModifiers m)
{
    QStringList parts;
    if (m & Qt::ControlModifier) parts << QStringLiteral("ctrl");
    if (m & Qt::MetaModifier) parts << QStringLiteral("meta");
    if (m & Qt::AltModifier) parts << QStringLiteral("alt");
    if (m & Qt::ShiftModifier) parts << QStringLiteral("shift");
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char(','));
}

// A window that reports mouse buttons, keys with their modifiers and pastes.
class ProbeWindow : public QWidget
{
public:
    // Plays a slow paste target: the clipboard is read only this long after Ctrl+V.
    int pasteDelayMs = 0;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        say(QStringLiteral("press %1 %2 %3").arg(buttonName(e->button())).arg(e->globalPosition().x()).arg(e->globalPosition().y()));
    }
    // syncWithProbe waits for the line "release left", so a change of this wording breaks it.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        say(QStringLiteral("release %1").arg(buttonName(e->button())));
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Reported once in the life of the window, since the flag is not reset on release.
        if (e->buttons() != Qt::NoButton && !m_dragReported) {
            m_dragReported = true;
            say(QStringLiteral("drag"));
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->isAutoRepeat())
            return;
        const int key = e->key();
        // A modifier pressed alone prints no "key" line, but its release still prints "keyup".
        const bool modifierOnly = key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt
                                  || key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
        if (!modifierOnly)
            say(QStringLiteral("key %1 %2").arg(QKeySequence(key).toString(), modifierText(e->modifiers())));
        // Needs Ctrl and nothing else: Ctrl+Shift+V prints its key line but pastes nothing.
        if (key == Qt::Key_V && e->modifiers() == Qt::ControlModifier) {
            QTimer::singleShot(pasteDelayMs, this, [] {
                const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
                // Base64 keeps a text with line breaks on one line of output.
                say(QStringLiteral("paste ") + QString::fromLatin1(text.toUtf8().toBase64()));
            });
        }
    }
    void keyReleaseEvent(QKeyEvent *e) override
    {
        if (!e->isAutoRepeat())
            say(QStringLiteral("keyup %1").arg(QKeySequence(e->key()).toString()));
    }
    void focusInEvent(QFocusEvent *) override
    {
        // The first focus means mapped, placed and active: the window is ready for input.
        if (!m_ready) {
            m_ready = true;
            const QRect g = geometry();
            // startProbe reads these fields by position: pid, x, y, width, height. At 100, 100
            // with 600 by 400, it clicks at 400, 300.
            say(QStringLiteral("ready %1 %2 %3 %4 %5").arg(::getpid()).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
        }
        say(QStringLiteral("focus"));
    }

private:
    bool m_dragReported = false;
    bool m_ready = false;
};

int probeWindow(int argc, char **argv, const QStringList &args)
{
    QApplication app(argc, argv);
    // Qt takes the window class from the application name, so this has to come before the window
    // is created.
    QApplication::setApplicationName(option(args, QStringLiteral("--class"), QStringLiteral("kvprobe")));
    ProbeWindow w;
    w.pasteDelayMs = option(args, QStringLiteral("--paste-delay"), QStringLiteral("0")).toInt();
    w.setWindowTitle(option(args, QStringLiteral("--title"), QStringLiteral("probe")));
    w.setFocusPolicy(Qt::StrongFocus);
    w.setMouseTracking(false);
    w.setGeometry(100, 100, 600, 400);
    // Without the option the selection is left alone, so a second probe does not take it from the
    // first.
    if (args.contains(QStringLiteral("--select")))
        QGuiApplication::clipboard()->setText(option(args, QStringLiteral("--select")), QClipboard::Selection);
    if (args.contains(QStringLiteral("--select-long"))) // a selection big enough to travel in pieces
        QGuiApplication::clipboard()->setText(QString(option(args, QStringLiteral("--select-long")).toInt(), QChar(0x957F)),
                                              QClipboard::Selection);
    if (args.contains(QStringLiteral("--own-clipboard")))
        QGuiApplication::clipboard()->setText(option(args, QStringLiteral("--own-clipboard")), QClipboard::Clipboard);
    w.show();
    w.raise();
    w.activateWindow();
    // Runs once the event loop has started. The id is printed in decimal and goes to xdotool when
    // the window has to be activated.
    QTimer::singleShot(0, &w, [&w] { say(QStringLiteral("shown %1").arg(w.winId())); });
    return app.exec();
}

// Pastes a text into the focused window the way the paste action does: write, 30 ms,
// Ctrl down, V, Ctrl up, then put the earlier clipboard back (waiting for the target).
int pasteDriver(int argc, char **argv, const QStringList &args)
{
    QApplication app(argc, argv);
    // The text travels as base64, so spaces, line breaks and other scripts survive the command
    // line.
    const QString text = QString::fromUtf8(QByteArray::fromBase64(args.value(0).toLatin1()));
    X11Clipboard clipboard;
    X11KeyPoster poster;
    QTimer::singleShot(0, &app, [&] {
        const auto before = clipboard.snapshot(true);
        // An absent or empty snapshot prints an empty value; first() must not be called on an
        // empty list.
        const QByteArray earlier = before && !before->isEmpty() ? before->items.first().value(QStringLiteral("text/plain")) : QByteArray();
        say(QStringLiteral("before ") + QString::fromLatin1(earlier.toBase64()));
        clipboard.writeText(text);
        // Taken after our own write, so the count stands for the pasted text and not for the
        // earlier content.
        const quint64 count = clipboard.changeCount();
        QThread::msleep(30);
        {
            // The inner scope ends the session before the restore is requested.
            auto session = poster.openSession();
            session->post(55, true, ModifierFlags::Command);
            QThread::msleep(20);
            session->post(9, true, ModifierFlags::Command);
            session->post(9, false, ModifierFlags::Command);
            QThread::msleep(20);
            // No modifier is held any more after this release, hence the zero flags.
            session->post(55, false, 0);
        }
        // Connected before the restore is requested, so the signal cannot be missed however soon
        // it comes.
        QObject::connect(&clipboard, &Clipboard::restoreDone, &app, [&](bool restored) {
            say(QStringLiteral("restored %1 deliveries-seen %2").arg(restored ? 1 : 0).arg(clipboard.seesDeliveries() ? 1 : 0));
        });
        clipboard.restoreAfterPaste(before.value_or(ClipboardSnapshot{}), count, 200, 3000);
        say(QStringLiteral("posted"));
    });
    return app.exec();
}

// Shows a window of its own and tells whether the front-application provider sees it as ours.
int frontSelf(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    XdgApplicationCatalogue catalogue;
    X11FrontApplicationProvider provider(catalogue);
    QWidget w;
    w.setGeometry(50, 50, 300, 200);
    w.show();
    w.activateWindow();
    QTimer::singleShot(0, &w, [&w] { say(QStringLiteral("shown %1").arg(w.winId())); });
    QTimer poll;
    // The window comes to the front at a time the window manager chooses, so the provider is
    // polled. Other processes in front are skipped by pid, and stopping after the first match
    // leaves exactly one "front" line.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const auto front = provider.frontmost();
        if (front && front->pid == ::getpid()) {
            say(QStringLiteral("front own=%1 current=%2").arg(front->isOwnProcess ? 1 : 0).arg(provider.current() ? 1 : 0));
            poll.stop();
        }
    });
    poll.start(20);
    return app.exec();
}

// Grabs the middle button and waits to be killed.
int grabber(int argc, char **argv, const QStringList &)
{
    QCoreApplication app(argc, argv);
    // Declared before the watch that refers to it, so it is destroyed after it. Both live until
    // the event loop ends, which keeps the button grabbed.
    X11InputConnection connection;
    X11MouseWakeWatch watch(connection);
    const PlatformResult r = watch.start(2);
    // After a failure the process keeps running too, so the test has to read this line to tell the
    // two apart.
    say(r.ok() ? QStringLiteral("grabbed") : QStringLiteral("failed ") + r.message());
    return app.exec();
}

} // namespace

// The first argument is the name a test passes to helperArguments, as startProbe does with
// "platform_probe".
KV_TEST_HELPER(platform_probe, probeWindow);
KV_TEST_HELPER(platform_paste_driver, pasteDriver);
KV_TEST_HELPER(platform_front_self, frontSelf);
KV_TEST_HELPER(platform_grabber, grabber);
