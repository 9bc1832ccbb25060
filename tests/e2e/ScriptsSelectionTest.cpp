// The selected text of a real X11 application reaches a script byte for byte, through the
// environment only; a selection owned by another process is never taken.
#include "actions/SelectionCaptureClock.h"
#include "actions/SelectionCaptureService.h"
#include "actions/ShellScriptService.h"
#include "actions/ScriptRunUi.h"
#include "fakes/FakePlatform.h"
#include "model/ActionItem.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "platform/x11/X11FrontApplicationProvider.h"
#include "platform/x11/X11SelectionReader.h"
#include "platform/x11/X11TrustProbe.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// ---- helper program: a window of its own process that owns the PRIMARY selection -------

class SelectionOwnerWindow : public QWidget
{
public:
    // A null text means the window never claims the selection, so whoever owned it before keeps
    // it.
    explicit SelectionOwnerWindow(QString text) : m_text(std::move(text)) {}

protected:
    void focusInEvent(QFocusEvent *) override
    {
        // Claimed on focus and before the ready line is printed, so a parent that has read "ready"
        // knows the claim was already made. Each later focus claims it again.
        if (!m_text.isNull())
            QGuiApplication::clipboard()->setText(m_text, QClipboard::Selection);
        if (!m_ready) {
            m_ready = true;
            std::printf("ready %d\n", int(::getpid()));
        }
        // Standard output into a pipe is buffered; without the flush the parent would wait for a
        // line still held here.
        std::fflush(stdout);
    }

private:
    QString m_text;
    bool m_ready = false;
};

// Arguments: the selected text in Base64 ("-" for a window that selects nothing).
int selectionOwnerWindow(int argc, char **argv, const QStringList &args)
{
    // Must precede the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QString arg = args.value(0);
    // Base64 keeps quotes, newlines and non-ASCII text intact on the command line. A lone "-" is
    // not valid Base64 for any text, so it can mark the null case.
    SelectionOwnerWindow window(arg == QStringLiteral("-")
                                    ? QString()
                                    : QString::fromUtf8(QByteArray::fromBase64(arg.toLatin1())));
    window.setFocusPolicy(Qt::StrongFocus);
    window.setWindowTitle(QStringLiteral("kv-selection-owner"));
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    return app.exec();
}

KV_TEST_HELPER(scripts_selection_owner, selectionOwnerWindow);

// ---- test ---------------------------------------------------------------------------

class NoUi : public ScriptRunUi
{
public:
    QStringList alerts;
    // Answers at once with the first button, so a run is never held up by a dialog, and keeps the
    // text for the test to check.
    int runAlert(const ScriptAlertSpec &alert) override
    {
        alerts << alert.message + QStringLiteral(": ") + alert.informativeText;
        return alertFirstButtonResponse;
    }
    std::optional<QString> chooseFolder(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    void openLink(const QString &) override {}
    void hideWheelImmediately() override {}
};

// The placeholder separates a file that was never written from an empty one: a test expecting
// empty bytes fails if the script did not run.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs the event loop in slices of up to 10 ms between checks, so that work relying on Qt events
// can progress. The condition is tested before the time limit, so a result arriving in the last
// slice still counts.
bool processEventsUntil(const std::function<bool()> &condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class ScriptsSelection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on the
        // members created below.
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        selection = std::make_unique<X11SelectionReader>(x.display());
        front = std::make_unique<X11FrontApplicationProvider>(catalogue, x.display());
        trust = std::make_unique<X11TrustProbe>(x.display());
        // Differs from every selected text, so a mix-up of the two variables shows; its $(id)
        // would also reveal a shell expanding the copied text.
        fake.clipboard.setText(QStringLiteral("复制的 $(id)"));
        // The selection, front application and trust probe are real X11 objects on the test
        // display; clipboard, modifiers, keys and user input are fakes. A copy command would
        // therefore be recorded by the fake key poster.
        capture = std::make_unique<SelectionCaptureService>(
            SelectionCaptureService::Services{&fake.clipboard, selection.get(), front.get(),
                                              trust.get(), &fake.modifiers, &fake.keyPoster,
                                              &fake.userInput},
            SelectionCaptureClock::steady());
        ShellScriptService::Collaborators c;
        // Shared with the fixture, so the tests can read the alerts the service raised.
        c.ui = ui;
        c.applicationSupportPath = [this] { return dir.path(); };
        c.capture = capture.get();
        c.front = front.get();
        service = std::make_unique<ShellScriptService>(std::move(c));
    }

    // Starts a window in its own process and returns once it has had the focus and the provider
    // reports it as frontmost. A null text starts one that selects nothing. The checks are EXPECT
    // because GoogleTest's ASSERT macros need a function returning void.
    kvtest::ChildProcess *startOwner(const QString &text)
    {
        auto *owner = x.spawn(kvtest::helperProgram(),
                              kvtest::helperArguments(QStringLiteral("scripts_selection_owner"),
                                                      {text.isNull() ? QStringLiteral("-")
                                                                     : QString::fromLatin1(text.toUtf8().toBase64())}));
        const auto isReady = [](const QString &l) { return l.startsWith("ready "); };
        // The window manager may hold the focus back from a new window without user input
        // (focus-stealing prevention); activate it the way a task bar would.
        if (!owner->waitForLine(isReady, 2000)) {
            x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                              QString::number(owner->pid()), QStringLiteral("windowactivate")});
            // Waits again, longer, since the ready line comes only with the first focus.
            EXPECT_TRUE(owner->waitForLine(isReady, 15000));
        }
        // In front for our provider too.
        EXPECT_TRUE(processEventsUntil([&] {
            // The provider may report no application for a while, so the result is tested before
            // its pid is compared.
            const auto f = front->frontmost();
            return f && f->pid == owner->pid();
        }));
        return owner;
    }

    // Runs a text-context script that writes both variables; returns (selected, copied).
    std::pair<QByteArray, QByteArray> runWriter()
    {
        ActionItem action;
        // A fresh id for each run, so an earlier run's result cannot satisfy the wait below.
        action.id = QUuid::createUuid();
        action.type = ActionType::shellScript;
        action.label = QStringLiteral("写出");
        action.shellUsesTextContext = true;
        // The variables are quoted inside the script and printed with '%s', so the shell neither
        // splits nor expands their values and no newline is added. arg() fills both %1 places and
        // leaves %s alone.
        action.content = QStringLiteral("printf '%s' \"$KV_SELECTED\" > '%1/selected'; "
                                        "printf '%s' \"$KV_COPIED\" > '%1/copied'")
                             .arg(dir.path());
        // Removed so that a leftover from an earlier run cannot pass for this run's output.
        QFile::remove(dir.filePath("selected"));
        service->run(action.id, action);
        // The run is finished only when its result appears under the id; the files are read after
        // that.
        EXPECT_TRUE(processEventsUntil([&] { return service->lastRunResults().contains(action.id); }));
        EXPECT_EQ(service->lastRunResults().value(action.id).exitCode, 0)
            << service->lastRunResults().value(action.id).output.toStdString();
        return {readFile(dir.filePath("selected")), readFile(dir.filePath("copied"))};
    }

    // Members are destroyed in reverse order: the service goes first, then the capture service and
    // the X11 objects it was given, then the X server, and the directory last. Keep new members in
    // an order that respects this.
    QTemporaryDir dir;
    kvtest::XServer x;
    FakePlatform fake;
    XdgApplicationCatalogue catalogue;
    std::unique_ptr<X11SelectionReader> selection;
    std::unique_ptr<X11FrontApplicationProvider> front;
    std::unique_ptr<X11TrustProbe> trust;
    std::unique_ptr<SelectionCaptureService> capture;
    std::shared_ptr<NoUi> ui = std::make_shared<NoUi>();
    std::unique_ptr<ShellScriptService> service;
};

TEST_F(ScriptsSelection, TheFrontApplicationsSelectionArrivesByteForByte)
{
    const QString marker = dir.filePath(QStringLiteral("executed"));
    // Mixes what a shell or a careless conversion would alter: both kinds of quotes, two command
    // substitutions, a variable, a newline, a tab and a trailing space. Both substitutions would
    // create the marker file if they were ever run.
    const QString text = QStringLiteral("中文 \"双引号\" 'single' $(touch %1) `touch %1` ${HOME}\n第二行\t尾 ")
                             .arg(marker);
    startOwner(text);
    const auto [selected, copied] = runWriter();
    EXPECT_EQ(selected, text.toUtf8());
    EXPECT_EQ(copied, QStringLiteral("复制的 $(id)").toUtf8());
    EXPECT_FALSE(QFile::exists(marker)) << "the selected text was executed";
    EXPECT_TRUE(fake.keyPoster.posted().isEmpty()) << "no copy command when the selection is readable";
    EXPECT_TRUE(ui->alerts.isEmpty()) << ui->alerts.join('\n').toStdString();
}

TEST_F(ScriptsSelection, ASelectionOfAnotherProcessIsNotTaken)
{
    // Another window's process owns PRIMARY; the front window selects nothing.
    startOwner(QStringLiteral("foreign secret"));
    // Confirms through a separate client that the first window really owns the selection;
    // otherwise the empty result below would prove nothing.
    QString owned;
    x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("primary")},
          5000, &owned);
    ASSERT_EQ(owned.trimmed(), QStringLiteral("foreign secret"));
    // Takes the front without claiming the selection, so the frontmost pid and the selection
    // owner's pid now differ.
    startOwner(QString());
    const auto [selected, copied] = runWriter();
    // Empty rather than "<missing>", so the script did run and was given no selected text, while
    // the copied text still arrived.
    EXPECT_EQ(selected, QByteArray());
    EXPECT_EQ(copied, QStringLiteral("复制的 $(id)").toUtf8());
}

} // namespace
