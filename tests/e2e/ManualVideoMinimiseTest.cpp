// The manual's video in a window minimised by the window manager (openbox on a real X
// server, xdotool as the user's minimise): the video stops decoding while the window is
// minimised, also when the page is built again meanwhile (as the manual does when it is
// asked for again), and plays on once the window is restored.
#include <QApplication>
#include <QMainWindow>
#include <QRegularExpression>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "app/LoopingManualVideoView.h"
#include "app/LoopingVideoModule.h"
#include "app/UserManualPage.h"
#include "media/VpxLoopingVideo.h"
#include "support/ChildProcess.h"
#include "support/HttpTestServer.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"
#include "ui/ProgramResources.h"

namespace {

const char *const WindowTitle = "用户手册";

volatile std::sig_atomic_t rebuildAsked = 0;

// A window like the manual's with the first page's video, which prints
// "frames=N state=S" whenever the number of frames the video has shown or its player's
// state (1 playing, 2 paused or stopped, -1 no player) changes. SIGUSR1 puts a new page
// view in the window, as the manual's controller does when the manual is asked for again,
// and prints "rebuilt frames=N state=S" once the new view is shown.
int manualVideoWindow(int argc, char **argv, const QStringList &)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    initProgramResources();
    const UserManualPage *videoPage = nullptr;
    for (const UserManualPage &page : UserManualPage::pages())
        if (!videoPage && page.mediaKind == UserManualMediaKind::Video)
            videoPage = &page;
    if (!videoPage)
        return 2;
    QMainWindow window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                    | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QString::fromUtf8(WindowTitle));
    const LoopingVideoFactory makeVideo = LoopingVideoModule::factory({QStringLiteral(KESTAVON_MEDIA_MODULE_DIR)});
    LoopingManualVideoView *view = nullptr;
    auto build = [&] {
        view = new LoopingManualVideoView(videoPage->mediaResourceName, videoPage->mediaAccessibilityLabel,
                                          nullptr, makeVideo);
        view->setFixedSize(660, 360);
        window.setCentralWidget(view);   // the previous view goes
    };
    build();
    std::signal(SIGUSR1, [](int) { rebuildAsked = 1; });
    QString last;
    QPointer<VpxLoopingVideo> counted;
    int framesBefore = 0, countedFrames = 0;
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        // Reported on the next turn, once the layout has shown the new view.
        const bool rebuilt = rebuildAsked == 2;
        if (rebuilt)
            rebuildAsked = 0;
        if (rebuildAsked == 1) {
            rebuildAsked = 2;
            build();
            return;
        }
        // The pictures shown so far, over every player the window's pages made.
        auto *video = dynamic_cast<VpxLoopingVideo *>(view->video());
        if (video != counted.data()) {
            framesBefore += countedFrames;
            countedFrames = 0;
            counted = video;
        }
        if (video)
            countedFrames = video->pictures();
        const int state = !video ? -1 : video->isPlaying() ? 1 : 2;
        const QString line = QStringLiteral("frames=%1 state=%2").arg(framesBefore + countedFrames).arg(state);
        if (line != last || rebuilt) {
            last = line;
            std::printf("%s%s\n", rebuilt ? "rebuilt " : "", qPrintable(line));
            std::fflush(stdout);
        }
    });
    report.start(50);
    window.show();
    return app.exec();
}

KV_TEST_HELPER(manual_video_window, manualVideoWindow);

struct Report
{
    int frames = 0;
    int state = -1;
};

Report parse(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("^(?:rebuilt )?frames=(\\d+) state=(-?\\d+)$"));
    const auto m = re.match(line);
    return m.hasMatch() ? Report{m.captured(1).toInt(), m.captured(2).toInt()} : Report{};
}

constexpr int Playing = 1;
constexpr int Paused = 2;

} // namespace

TEST(ManualVideoMinimise, AMinimisedManualStopsItsVideoAndARestoredOnePlaysItAgain)
{
    kvtest::XServer x;
    ASSERT_TRUE(x.start()) << x.error().toStdString();
    kvtest::ChildProcess *helper =
        x.spawn(kvtest::helperProgram(), kvtest::helperArguments(QStringLiteral("manual_video_window")));
    ASSERT_NE(helper, nullptr);
    auto visibleWindow = [&] {
        QString out;
        x.run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(helper->pid()), "--name",
                          QStringLiteral("^%1$").arg(QString::fromUtf8(WindowTitle))},
              5000, &out);
        return out.split('\n', Qt::SkipEmptyParts).value(0).trimmed();
    };
    QString window;
    ASSERT_TRUE(kvtest::waitUntil([&] { return !(window = visibleWindow()).isEmpty(); }, 30000))
        << "the window did not show";

    QString line;
    // Played on screen: frames keep coming.
    ASSERT_TRUE(helper->waitForLine([](const QString &l) {
        const Report r = parse(l);
        return r.state == Playing && r.frames >= 5;
    }, 60000, &line)) << "the video did not play: " << helper->lines().join(" | ").toStdString();

    const struct
    {
        const char *what;
        bool rebuildWhileMinimised;
    } cases[] = {
        {"minimised and restored", false},
        {"minimised, its page built again, restored", true},
        {"minimised and restored once more", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(x.run("xdotool", {"windowminimize", "--sync", window}), 0);
        EXPECT_TRUE(kvtest::waitUntil([&] { return visibleWindow().isEmpty(); }, 15000))
            << "the window manager did not minimise the window";
        ASSERT_TRUE(helper->waitForLine([](const QString &l) { return parse(l).state == Paused; }, 30000, &line))
            << "the video plays on in a minimised window: " << helper->lines().last().toStdString();
        int framesWhenPaused = parse(line).frames;
        const qsizetype pausedAt = helper->lines().size();
        if (c.rebuildWhileMinimised) {
            ASSERT_EQ(::kill(pid_t(helper->pid()), SIGUSR1), 0);
            ASSERT_TRUE(helper->waitForLine([](const QString &l) { return l.startsWith("rebuilt "); }, 30000, &line));
            EXPECT_NE(parse(line).state, Playing) << "a page built in a minimised window plays: "
                                                  << line.toStdString();
            framesWhenPaused = parse(line).frames;
        }

        ASSERT_EQ(x.run("xdotool", {"windowactivate", "--sync", window}), 0);
        EXPECT_TRUE(kvtest::waitUntil([&] { return !visibleWindow().isEmpty(); }, 15000))
            << "the window was not restored";
        ASSERT_TRUE(helper->waitForLine([&](const QString &l) {
            const Report r = parse(l);
            return r.state == Playing && r.frames >= framesWhenPaused + 5;
        }, 60000, &line)) << "the video did not play again after the restore: "
                          << helper->lines().last().toStdString();
        // No frame was decoded while the window stayed minimised (one already on its way
        // when the pause came may still arrive).
        for (qsizetype i = pausedAt; i < helper->lines().size(); ++i) {
            const Report r = parse(helper->lines().at(i));
            if (r.state == Playing)
                break;
            EXPECT_LE(r.frames, framesWhenPaused + 1) << helper->lines().at(i).toStdString();
        }
    }
}
