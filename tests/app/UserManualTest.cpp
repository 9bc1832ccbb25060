#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

#include "app/AppDelegate.h"
#include "app/LoopingManualVideoView.h"
#include "app/LoopingVideoModule.h"
#include "fakes/FakeLoopingVideo.h"
#include "ui/ProgramResources.h"
#include "model/UserDefaults.h"
#include "app/UserManualLegend.h"
#include "app/UserManualMediaFrame.h"
#include "app/UserManualView.h"
#include "app/UserManualWindowController.h"

namespace {

struct Harness
{
    int seenWrites = 0;
    int completed = 0;
    int dismissed = 0;
    std::unique_ptr<UserManualView> make(bool showsDismiss = true)
    {
        UserManualView::Actions a;
        a.markSeen = [this] { ++seenWrites; };
        a.recordManualCompleted = [this] { ++completed; };
        return std::make_unique<UserManualView>(showsDismiss, [this] { ++dismissed; }, a,
                                                UserManualPageView::Sources{});
    }
};

// The elements of a stretch of an EBML (WebM) file: ID (with its length marker, as the
// format's tables write it) and contents, in file order. A size past the end (as a live
// recording leaves it unknown) runs to the end.
QList<QPair<quint32, QByteArray>> ebmlElements(const QByteArray &bytes)
{
    QList<QPair<quint32, QByteArray>> elements;
    qint64 at = 0;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    auto length = [&](qint64 from) {
        int n = 1;
        while (n <= 8 && from < bytes.size() && !(p[from] & (0x80 >> (n - 1))))
            ++n;
        return n;
    };
    while (at < bytes.size()) {
        const int idLength = length(at);
        if (idLength > 4 || at + idLength >= bytes.size())
            break;
        quint32 id = 0;
        for (int i = 0; i < idLength; ++i)
            id = (id << 8) | p[at + i];
        at += idLength;
        const int sizeLength = length(at);
        if (sizeLength > 8 || at + sizeLength > bytes.size())
            break;
        quint64 size = p[at] & (0xff >> sizeLength);
        for (int i = 1; i < sizeLength; ++i)
            size = (size << 8) | p[at + i];
        at += sizeLength;
        const qint64 left = bytes.size() - at;
        const qint64 take = size > quint64(left) ? left : qint64(size);
        elements.append({id, bytes.mid(at, take)});
        at += take;
    }
    return elements;
}

QByteArray ebmlChild(const QByteArray &parent, quint32 id)
{
    for (const auto &element : ebmlElements(parent))
        if (element.first == id)
            return element.second;
    return {};
}

} // namespace

TEST(UserManualPages, FivePagesInOrder)
{
    const auto &pages = UserManualPage::pages();
    ASSERT_EQ(pages.size(), 5);
    const QStringList ids = {"wake", "arrange", "app-profile", "presets", "accessibility"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages.at(i).id, ids.at(i));
    EXPECT_EQ(pages.at(0).paragraphs().size(), 1);
    EXPECT_EQ(pages.at(2).paragraphs(),
              (QStringList{"默认配置对所有应用生效。", "也可为特定应用添加独立配置，该应用处于前台时将使用对应扇区。"}));
    EXPECT_EQ(pages.at(3).mediaResourcePath(), QStringLiteral(":/manual/manual_presets.png"));
    EXPECT_EQ(pages.at(4).mediaResourcePath(), QStringLiteral(":/manual/manual_accessibility.webm"));
}

TEST(UserManualPages, LiveWakeLegend)
{
    struct Case
    {
        bool mouse;
        WheelMouseButton button;
        bool pad;
        quint64 mask;
        QString mouseText;
        QString padText;
    } cases[] = {
        {true, WheelMouseButton::middle, true, 0x60000,
         "鼠标：按住" + WheelMouseButton(WheelMouseButton::middle).title() + "并拖动",
         "触控板：按住" + WheelWakeSettings::modifierSymbols(0x60000) + "并移动光标"},
        {false, WheelMouseButton::sideBack, true, 0x100000, "鼠标：未启用",
         "触控板：按住" + WheelWakeSettings::modifierSymbols(0x100000) + "并移动光标"},
        {true, WheelMouseButton::sideForward, true, 0x1, "鼠标：按住" + WheelMouseButton(WheelMouseButton::sideForward).title() + "并拖动",
         "触控板：未设置按键"},
        {true, WheelMouseButton::middle, false, 0x60000,
         "鼠标：按住" + WheelMouseButton(WheelMouseButton::middle).title() + "并拖动", "触控板：未启用"},
    };
    for (const Case &c : cases) {
        WheelWakeSettings s;
        s.mouseWakeEnabled = c.mouse;
        s.mouseButton = c.button;
        s.trackpadWakeEnabled = c.pad;
        s.modifierMask = c.mask;
        EXPECT_EQ(UserManualLegend::mouseRow(s).plainText, c.mouseText);
        EXPECT_EQ(UserManualLegend::trackpadRow(s).plainText, c.padText);
    }
    WheelWakeSettings s;
    const QString html = UserManualLegend::html(UserManualLegend::mouseRow(s), "#0000ff", "#888888");
    EXPECT_TRUE(html.contains(QStringLiteral("color:#0000ff; font-weight:600\">") + s.mouseButton.title()));
}

TEST(UserManualView, ReturnWalksToTheEndAndFinishes)
{
    Harness h;
    auto view = h.make();
    view->show();
    QApplication::setActiveWindow(view.get());
    EXPECT_EQ(view->counterText(), QStringLiteral("1 / 5"));
    EXPECT_EQ(view->dotsAccessibilityLabel(), QStringLiteral("第 1 页，共 5 页"));
    EXPECT_FALSE(view->previousButton()->isEnabled());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(view->pageIndex(), 4);
    EXPECT_EQ(view->nextButton()->text(), QStringLiteral("知道了"));
    EXPECT_EQ(h.completed, 0);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(h.seenWrites, 1);
    EXPECT_EQ(h.completed, 1);
    EXPECT_EQ(h.dismissed, 1);
}

// Pages turned faster than a page slides in: each turn ends the one still sliding, and
// once the last has slid in, the page area holds that page alone, in its place.
TEST(UserManualView, QuickPageTurnsLeaveOnePage)
{
    struct Case
    {
        const char *name;
        int turns;
    } cases[] = {{"two turns", 2}, {"four turns", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        auto view = h.make();
        view->show();
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        for (int i = 0; i < c.turns; ++i) {
            QTest::keyClick(view.get(), Qt::Key_Return);
            QApplication::processEvents();
        }
        ASSERT_EQ(view->pageIndex(), c.turns);
        QWidget *area = view->currentPage()->parentWidget();
        auto pages = [area] {
            return area->findChildren<UserManualPageView *>(QString(), Qt::FindDirectChildrenOnly);
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return pages().size() == 1; }, 5000))
            << pages().size() << " pages left in the page area";
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->currentPage()->pos() == QPoint(0, 0); }, 5000));
        ASSERT_EQ(pages().value(0), view->currentPage());
    }
}

TEST(UserManualView, PagingButtonsAndDirection)
{
    Harness h;
    auto view = h.make();
    view->goToPreviousPage();
    EXPECT_EQ(view->pageIndex(), 0);
    view->goToNextPage();
    view->goToNextPage();
    EXPECT_EQ(view->navigationDirection(), UserManualView::NavigationDirection::Forward);
    view->goToPreviousPage();
    EXPECT_EQ(view->pageIndex(), 1);
    EXPECT_EQ(view->navigationDirection(), UserManualView::NavigationDirection::Backward);
    EXPECT_EQ(view->currentPage()->page().id, QStringLiteral("arrange"));
    // "下一页" on the last page of a manual without a finish button does nothing.
    auto plain = h.make(false);
    for (int i = 0; i < 6; ++i)
        plain->goToNextPage();
    EXPECT_EQ(plain->pageIndex(), 4);
    EXPECT_EQ(plain->nextButton()->text(), QStringLiteral("下一页"));
    EXPECT_EQ(h.dismissed, 0);
}

TEST(UserManualView, Swipes)
{
    struct Case
    {
        int startPage;
        QList<QPointF> moves;
        int expectedPage;
    } cases[] = {
        {2, {{-30, 0}, {-60, 0}}, 3},          // a straight swipe left of 60
        {2, {{-30, 0}, {-40, 0}}, 2},          // 40 is too short
        {2, {{-20, 30}, {-100, 150}}, 2},      // not horizontal enough
        {0, {{30, 0}, {80, 0}}, 0},            // right on the first page
        {4, {{-30, 0}, {-80, 0}}, 4},          // left on the last page
        {3, {{30, 0}, {90, 5}}, 2},
    };
    for (const Case &c : cases) {
        Harness h;
        auto view = h.make();
        for (int i = 0; i < c.startPage; ++i)
            view->goToNextPage();
        for (const QPointF &m : c.moves)
            view->dragChanged(m);
        view->dragEnded(c.moves.last());
        EXPECT_EQ(view->pageIndex(), c.expectedPage);
        EXPECT_EQ(h.dismissed, 0);
    }
}

TEST(UserManualView, MissingMediaShowsTheirLabels)
{
    // Every page carries its medium; a page whose medium is not bundled shows its label.
    for (const UserManualPage &page : UserManualPage::pages())
        EXPECT_TRUE(UserManualMediaFrame(page).hasMedia()) << page.id.toStdString();
    for (int index : {0, 3}) {
        UserManualPage page = UserManualPage::pages().at(index);
        page.mediaResourceName = QStringLiteral("manual_not_bundled");
        UserManualMediaFrame frame(page);
        EXPECT_FALSE(frame.hasMedia());
        auto *label = frame.findChild<QLabel *>(QStringLiteral("mediaPlaceholder"));
        ASSERT_NE(label, nullptr) << page.id.toStdString();
        EXPECT_EQ(label->text(), page.mediaAccessibilityLabel);
        EXPECT_FALSE(label->isHidden());
    }
}

TEST(UserManualMedia, EveryVideoIsBundledInAFormatDebianPlays)
{
    initProgramResources();
    int videos = 0;
    for (const UserManualPage &page : UserManualPage::pages()) {
        if (page.mediaKind != UserManualMediaKind::Video)
            continue;
        ++videos;
        QFile file(page.mediaResourcePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.mediaResourcePath().toStdString();
        const QByteArray bytes = file.readAll();
        // Small enough to ship, and not an empty stand-in.
        EXPECT_GT(bytes.size(), 4096) << page.id.toStdString();
        EXPECT_LT(bytes.size(), 1024 * 1024) << page.id.toStdString();
        // A WebM file whose header and track list come before the pictures, so the player
        // knows the track before it reads one; its one track is VP9, which Debian's libvpx
        // decodes with no patented codec involved, and there is no sound track.
        const auto top = ebmlElements(bytes);
        ASSERT_GE(top.size(), 2) << page.id.toStdString();
        EXPECT_EQ(top.at(0).first, 0x1A45DFA3u) << page.id.toStdString();          // EBML header
        EXPECT_EQ(ebmlChild(top.at(0).second, 0x4282), QByteArray("webm")) << page.id.toStdString();
        const QByteArray segment = ebmlChild(bytes, 0x18538067);
        QList<quint32> order;
        for (const auto &element : ebmlElements(segment))
            order << element.first;
        const qsizetype tracksAt = order.indexOf(0x1654AE6B);
        ASSERT_GE(tracksAt, 0) << page.id.toStdString();
        EXPECT_LT(tracksAt, order.indexOf(0x1F43B675)) << page.id.toStdString();  // the first cluster
        const QByteArray tracks = ebmlChild(segment, 0x1654AE6B);
        int entries = 0;
        for (const auto &entry : ebmlElements(tracks)) {
            if (entry.first != 0xAE)
                continue;
            ++entries;
            EXPECT_EQ(ebmlChild(entry.second, 0x86), QByteArray("V_VP9")) << page.id.toStdString();
            EXPECT_EQ(ebmlChild(entry.second, 0x83), QByteArray(1, '\x01')) << page.id.toStdString(); // video
        }
        EXPECT_EQ(entries, 1) << page.id.toStdString();
    }
    EXPECT_EQ(videos, 4);
}

TEST(LoopingManualVideoView, MakesItsPlayerOnlyWhenShownAndFallsBackToItsLabel)
{
    FakeLoopingVideoFactory videos;
    LoopingManualVideoView view(QStringLiteral("manual_arrange"), QStringLiteral("编排轮盘演示"), nullptr,
                                videos.factory());
    EXPECT_EQ(view.accessibleName(), QStringLiteral("编排轮盘演示"));
    EXPECT_TRUE(view.hasResource());
    // Nothing is made before the view is shown: the first video loads the media module
    // (the codec libraries) into the program for good, so a manual built at start-up
    // and never opened must not.
    EXPECT_EQ(videos.made, 0);
    EXPECT_EQ(view.video(), nullptr);
    view.show();
    // Once its window is on the screen (see the next test).
    ASSERT_TRUE(QTest::qWaitFor([&] { return videos.made == 1; }, 10000));
    FakeLoopingVideo *video = videos.lastVideo();
    EXPECT_FALSE(view.isShowingLabel());
    EXPECT_EQ(video->played, QStringList{QStringLiteral(":/manual/manual_arrange.webm")});
    EXPECT_EQ(video->accessibleName(), QStringLiteral("编排轮盘演示"));
    // Hidden, it pauses; shown again, it resumes the same file; no second player.
    view.hide();
    EXPECT_FALSE(video->playing);
    view.show();
    EXPECT_TRUE(video->playing);
    EXPECT_EQ(videos.made, 1);

    // The backend fails: the label shows, and neither asking for the same video again nor
    // showing the view again retries the backend that has just failed on it.
    video->fail(QStringLiteral("no decoder"));
    EXPECT_TRUE(view.isShowingLabel());
    EXPECT_EQ(view.video(), nullptr);
    view.loadVideo(QStringLiteral("manual_arrange"));
    view.hide();
    view.show();
    EXPECT_TRUE(view.isShowingLabel());
    EXPECT_EQ(video->played.size(), 2);   // the first play and the resume, nothing since

    // Another video after a failure gets a fresh try in the same player; a missing one
    // shows the label.
    view.loadVideo(QStringLiteral("manual_wake"));
    EXPECT_FALSE(view.isShowingLabel());
    EXPECT_EQ(video->played.last(), QStringLiteral(":/manual/manual_wake.webm"));
    EXPECT_EQ(videos.made, 1);
    view.loadVideo(QStringLiteral("manual_missing"));
    EXPECT_FALSE(view.hasResource());
    EXPECT_TRUE(view.isShowingLabel());
    EXPECT_FALSE(video->playing);
}

TEST(LoopingManualVideoView, ShowsItsLabelWithoutTheMediaModule)
{
    FakeLoopingVideoFactory videos;
    videos.available = false;   // the module is not installed beside the program
    LoopingManualVideoView view(QStringLiteral("manual_wake"), QStringLiteral("唤出轮盘演示"), nullptr,
                                videos.factory());
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return videos.made == 1; }, 10000));
    EXPECT_TRUE(view.isShowingLabel());
    EXPECT_EQ(view.video(), nullptr);
    // Not asked again for every showing.
    view.hide();
    view.show();
    EXPECT_EQ(videos.made, 1);

    // The program's own loader over folders without the module says so and makes nothing.
    QTemporaryDir empty;
    EXPECT_EQ(LoopingVideoModule::factory({empty.path()})(nullptr, nullptr), nullptr);
}

// A media module built for another program (one that names no interface, or another one)
// is never called into: the page shows the video's label, and the program goes on.
TEST(LoopingManualVideoView, AModuleOfAnotherInterfaceIsLeftUnusedAndTheLabelShows)
{
    initProgramResources();
    for (const char *kind : {"none", "other"}) {
        SCOPED_TRACE(kind);
        const QString folder = QStringLiteral(KV_FOREIGN_MEDIA_DIR "/") + QString::fromLatin1(kind);
        ASSERT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + LoopingVideoModule::fileName()));
        const LoopingVideoFactory load = LoopingVideoModule::factory({folder});
        int asked = 0;
        LoopingVideo *made = nullptr;
        LoopingManualVideoView view(QStringLiteral("manual_wake"), QStringLiteral("label"), nullptr,
                                    [&](QWidget *parent, LoopingVideo::FailureHandler onFailure) {
                                        ++asked;
                                        return made = load(parent, std::move(onFailure));
                                    });
        view.resize(330, 180);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 10000));
        EXPECT_EQ(made, nullptr);
        EXPECT_TRUE(view.isShowingLabel());
        EXPECT_EQ(view.video(), nullptr);
    }
}

// The first video loads the media libraries and starts a decoder: a window that is just
// being shown is drawn first, with the video's label, and the player comes after.
TEST(LoopingManualVideoView, TheWindowIsDrawnBeforeTheFirstPlayerIsMade)
{
    struct Case
    {
        const char *name;
        bool shownInsideAWindow;
    };
    const Case cases[] = {{"the view is the window", false}, {"the view is inside a window", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(400, 300);
        int paintsBeforeThePlayer = -1;
        int paints = 0;
        bool exposedBeforeThePlayer = false;
        FakeLoopingVideoFactory videos;
        const LoopingVideoFactory make = videos.factory();
        LoopingManualVideoView *view = nullptr;
        LoopingVideoFactory watching = [&](QWidget *parent, LoopingVideo::FailureHandler onFailure) {
            paintsBeforeThePlayer = paints;
            QWindow *shownIn = view->window()->windowHandle();
            exposedBeforeThePlayer = shownIn && shownIn->isExposed();
            return make(parent, std::move(onFailure));
        };
        std::unique_ptr<LoopingManualVideoView> alone;
        if (c.shownInsideAWindow) {
            view = new LoopingManualVideoView(QStringLiteral("manual_wake"), QStringLiteral("唤出轮盘演示"), &window,
                                              watching);
            view->setGeometry(20, 20, 200, 150);
        } else {
            alone = std::make_unique<LoopingManualVideoView>(QStringLiteral("manual_wake"),
                                                             QStringLiteral("唤出轮盘演示"), nullptr, watching);
            view = alone.get();
        }
        QWidget *top = view->window();
        struct PaintCounter : QObject
        {
            int *paints;
            explicit PaintCounter(int *p) : paints(p) {}
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*paints;
                return false;
            }
        } counter(&paints);
        top->installEventFilter(&counter);
        view->installEventFilter(&counter);
        top->show();
        EXPECT_EQ(videos.made, 0); // not inside the show
        ASSERT_TRUE(QTest::qWaitFor([&] { return videos.made == 1; }, 10000));
        EXPECT_TRUE(exposedBeforeThePlayer);
        EXPECT_GT(paintsBeforeThePlayer, 0);
        EXPECT_FALSE(view->isShowingLabel());
        top->removeEventFilter(&counter);
        view->removeEventFilter(&counter);
    }
}

TEST(UserManualView, AccessibilityPageFollowsThePermission)
{
    bool granted = false;
    UserManualPageView::Sources s;
    s.isAccessibilityGranted = [&] { return granted; };
    UserManualPageView page(UserManualPage::pages().at(4), s);
    EXPECT_TRUE(page.showsAccessibilityButton());
    EXPECT_FALSE(page.showsAccessibilityGranted());
    granted = true;
    page.refresh();
    EXPECT_FALSE(page.showsAccessibilityButton());
    EXPECT_TRUE(page.showsAccessibilityGranted());
}

TEST(UserManualWindow, ClosingMarksSeenOnlyWhenAsked)
{
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults(UserDefaults::open(dir.path() + "/k.conf"));
    UserManualWindowController controller(*defaults, {}, {});
    // The first page made ahead is the one the first show puts up, not built twice.
    const QPointer<UserManualView> madeAhead = controller.view();
    ASSERT_TRUE(madeAhead);
    controller.show(false);
    EXPECT_EQ(controller.view(), madeAhead.data());
    EXPECT_EQ(controller.view()->pageIndex(), 0);
    controller.view()->goToNextPage();
    controller.window()->close();
    EXPECT_FALSE(defaults->contains(AppDelegate::ManualSeenVersionKey));

    controller.show(true);
    EXPECT_EQ(controller.view()->pageIndex(), 0);   // each show starts at page 1
    controller.view()->goToNextPage();
    QPointer<UserManualView> read = controller.view();
    controller.window()->close();
    EXPECT_EQ(defaults->value(AppDelegate::ManualSeenVersionKey).toInt(), 1);
    EXPECT_FALSE(controller.window()->isVisible());
    // The closed window lets its pages (and their video players) go; the next show
    // builds them again from the first page.
    EXPECT_TRUE(QTest::qWaitFor([&] { return read.isNull(); }, 1000));
    EXPECT_EQ(controller.view(), nullptr);
    controller.show(false);
    ASSERT_TRUE(controller.view());
    EXPECT_EQ(controller.view()->pageIndex(), 0);
    EXPECT_TRUE(controller.window()->isVisible());
}
