#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QWindow>
#include <QCloseEvent>
#include <gtest/gtest.h>

#include <memory>

#include "EndlessNoticeService.h"
#include "NetworkTestSupport.h"
#include "NoticeFixtures.h"
#include "model/UserDefaults.h"
#include "online/AppUpdateController.h"
#include "online/InAppNoticeBellButton.h"
#include "online/InAppNoticeBodyText.h"
#include "online/InAppNoticeDetailView.h"
#include "online/InAppNoticeHistoryView.h"
#include "online/InAppNoticeIconButton.h"
#include "online/InAppNoticePromptModifier.h"
#include "online/InAppNoticePromptView.h"

#include <QApplication>
#include <QScrollBar>
#include "online/InAppNoticeRow.h"
#include "online/InAppNoticeStore.h"
#include "online/NetworkClient.h"
#include "support/HttpTestProxy.h"
#include "support/HttpTestServer.h"
#include "support/TestHelpers.h"
#include "online/InAppNoticeWindowController.h"
#include "ui/ScreenRoom.h"
#include "ui/WindowPresenter.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>

namespace {

using Server = kvtest::HttpTestServer;

class InAppNoticeViews : public ::testing::Test
{
protected:
    Server server;
    NetworkClient network;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults{UserDefaults::open(dir.path() + "/Kestavon.conf")};
    AppVersionInfo running{QStringLiteral("1.2.0"), QStringLiteral("5")};
    int dismissCalls = 0;
    std::unique_ptr<InAppNoticeStore> store = makeStore();
    std::unique_ptr<AppUpdateController> updater = makeUpdater();

    std::unique_ptr<InAppNoticeStore> makeStore()
    {
        return std::make_unique<InAppNoticeStore>(*defaults, InAppNoticeAPIClient(server.url(), network, 5000),
                                                  [this] { return running; });
    }

    std::unique_ptr<AppUpdateController> makeUpdater()
    {
        AppUpdateController::Hooks hooks;
        hooks.dismissNoticeInterface = [this] {
            ++dismissCalls;
            store->clearPresentedNotice();
        };
        hooks.runningVersion = [this] { return running; };
        hooks.delayMs = 60 * 60 * 1000;   // the check itself is tested elsewhere
        return std::make_unique<AppUpdateController>(InAppNoticeAPIClient(server.url(), network), hooks);
    }

    void present(const QJsonObject &notice)
    {
        server.serveJson("/api/notices/latest", noticefix::latest(notice));
        bool done = false;
        store->loadLatest([&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
        ASSERT_TRUE(store->presentedNotice().has_value());
    }

    void loadHistory(const QList<QJsonObject> &list)
    {
        server.serveJson("/api/notices", noticefix::history(list));
        bool done = false;
        store->loadHistory([&] { done = true; });
        ASSERT_TRUE(kvtest::waitUntil([&] { return done; }));
    }
};

// A close from the window's frame (the window manager's close), as the platform delivers
// it: to the window, which hands it to the widget as a spontaneous close.
void closeFromFrame(QWidget *widget)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(widget->windowHandle(), &event);
}

int redPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 110 && c.blue() < 110;
        }
    return n;
}

} // namespace

TEST_F(InAppNoticeViews, BellCountsUnreadNoticesOfTheLoadedHistoryOnly)
{
    struct Case
    {
        int n;
        const char *text;
    } cases[] = {{0, ""}, {1, "1"}, {9, "9"}, {10, "9+"}, {25, "9+"}};
    for (const Case &c : cases)
        EXPECT_EQ(InAppNoticeBellButton::badgeText(c.n), QString::fromLatin1(c.text)) << c.n;

    int opened = 0;
    InAppNoticeBellButton bell(*store, [&] { ++opened; });
    EXPECT_EQ(bell.accessibleName(), QStringLiteral("站内信"));
    EXPECT_EQ(bell.toolTip(), QStringLiteral("站内信"));
    present(noticefix::notice("launch"));
    EXPECT_EQ(bell.unreadCount(), 0);   // the launch fetch does not count
    EXPECT_EQ(bell.symbolName(), QStringLiteral("bell"));
    EXPECT_EQ(redPixels(bell.grab().toImage()), 0);

    QList<QJsonObject> ten;
    for (int i = 0; i < 10; ++i)
        ten << noticefix::notice(QStringLiteral("n%1").arg(i));
    loadHistory(ten);
    EXPECT_EQ(bell.unreadCount(), 10);
    EXPECT_EQ(bell.symbolName(), QStringLiteral("bell.badge.fill"));
    EXPECT_GT(redPixels(bell.grab().toImage()), 40);   // the badge is drawn, inside the button
    store->acknowledge(store->notices().at(3));
    EXPECT_EQ(bell.unreadCount(), 9);
    EXPECT_EQ(bell.accessibleDescription(), QStringLiteral("9 条未读"));

    bell.click();
    EXPECT_EQ(opened, 1);
}

TEST_F(InAppNoticeViews, PromptWaitsForTheHostAndPlainNoticesAreAcknowledged)
{
    QMainWindow host;
    host.resize(800, 600);
    InAppNoticePromptModifier modifier(*store, *updater, &host);
    present(noticefix::notice("n1"));
    EXPECT_EQ(modifier.prompt(), nullptr);   // the settings window is not on screen yet
    host.show();
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() && modifier.prompt()->isVisible(); }));
    InAppNoticePromptView *prompt = modifier.prompt();
    EXPECT_EQ(prompt->ignoreButton(), nullptr);   // plain notices cannot be ignored
    EXPECT_FALSE(prompt->updateButton()->isVisible());
    EXPECT_EQ(prompt->acknowledgeButton()->text(), QStringLiteral("我已知晓"));
    EXPECT_EQ(prompt->closeButton()->accessibleName(), QStringLiteral("关闭"));
    EXPECT_EQ(prompt->width(), InAppNoticePromptView::Width);
    EXPECT_GE(prompt->bodyText()->height(), 170);
    EXPECT_LE(prompt->bodyText()->height(), 260);

    // The program closing its windows as it quits: nothing recorded, nothing refused.
    EXPECT_TRUE(prompt->close());
    EXPECT_TRUE(store->acknowledgedIDs().isEmpty());
    prompt->show();

    // Any other dismissal (Escape, the window's frame): a plain notice counts as read.
    QTest::keyClick(prompt, Qt::Key_Escape);
    EXPECT_FALSE(store->presentedNotice().has_value());
    EXPECT_TRUE(store->acknowledgedIDs().contains(QStringLiteral("n1")));
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() == nullptr; }));
}

// The pop-up comes up by itself over the settings window, whichever window the user is
// in. Once it is answered the keys go back to the window that had them, or, when that one
// is gone (or none had them yet, as at the first start), to the window in front of the
// settings window (the manual kept in front of it), never to the window behind.
TEST_F(InAppNoticeViews, AnsweredPromptHandsTheKeysBack)
{
    QMainWindow host;
    host.resize(800, 600);
    host.show();
    QMainWindow front;   // the manual
    front.setWindowTitle(QStringLiteral("front"));
    front.resize(400, 300);
    front.show();
    WindowPresenter::keepInFrontOf(&front, &host);
    QMainWindow other;   // a window that goes while the pop-up is up
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    InAppNoticePromptModifier modifier(*store, *updater, &host);

    struct Case
    {
        const char *what;
        QWidget *activeBefore;
        QWidget *closedMeanwhile;
        QWidget *expected;
    } cases[] = {
        {"the window in front had the keys", &front, nullptr, &front},
        {"the settings window had them", &host, nullptr, &host},
        {"the window that had them went", &other, &other, &front},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.activeBefore->show();
        c.activeBefore->activateWindow();
        ASSERT_TRUE(kvtest::waitUntil([&] { return QApplication::activeWindow() == c.activeBefore; }));
        present(noticefix::notice(QStringLiteral("n%1").arg(++n)));
        ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() && modifier.prompt()->isVisible(); }));
        modifier.prompt()->activateWindow();
        ASSERT_TRUE(kvtest::waitUntil([&] { return QApplication::activeWindow() == modifier.prompt(); }));
        if (c.closedMeanwhile)
            c.closedMeanwhile->close();
        modifier.prompt()->acknowledgeButton()->click();
        ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() == nullptr; }));
        EXPECT_TRUE(kvtest::waitUntil([&] { return QApplication::activeWindow() == c.expected; }))
            << "the keys went to " << (QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->windowTitle()) : "no window");
    }
}

TEST_F(InAppNoticeViews, UpdatePromptButtons)
{
    QMainWindow host;
    host.show();
    InAppNoticePromptModifier modifier(*store, *updater, &host);

    // The close button: closes, records nothing.
    present(noticefix::update("u1", "2.0", "1"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() != nullptr; }));
    ASSERT_NE(modifier.prompt()->ignoreButton(), nullptr);
    EXPECT_EQ(modifier.prompt()->ignoreButton()->text(), QStringLiteral("忽略此版本"));
    EXPECT_TRUE(modifier.prompt()->updateButton()->isVisibleTo(modifier.prompt()));
    EXPECT_FALSE(modifier.prompt()->acknowledgeButton()->isVisibleTo(modifier.prompt()));
    modifier.prompt()->closeButton()->click();
    EXPECT_FALSE(store->presentedNotice().has_value());
    EXPECT_TRUE(store->acknowledgedIDs().isEmpty());
    EXPECT_TRUE(store->ignoredUpdateKeys().isEmpty());
    // Closing it from the window's frame does the same.
    present(noticefix::update("u1", "2.0", "1"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() && modifier.prompt()->isVisible(); }));
    closeFromFrame(modifier.prompt());
    EXPECT_FALSE(store->presentedNotice().has_value());
    EXPECT_TRUE(store->acknowledgedIDs().isEmpty());

    // "忽略此版本": the version is ignored for good.
    present(noticefix::update("u1", "2.0", "1"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() != nullptr; }));
    modifier.prompt()->ignoreButton()->click();
    EXPECT_FALSE(store->presentedNotice().has_value());
    EXPECT_EQ(store->ignoredUpdateKeys(), QSet<QString>{"2.0#1"});

    // "更新至最新版本": the sheet closes, the id is recorded, the check starts.
    present(noticefix::update("u2", "2.1", "1"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() != nullptr; }));
    modifier.prompt()->updateButton()->click();
    EXPECT_FALSE(store->presentedNotice().has_value());
    EXPECT_TRUE(store->acknowledgedIDs().contains(QStringLiteral("u2")));
    EXPECT_EQ(updater->statusMessage(), QStringLiteral("正在检查更新..."));
    EXPECT_EQ(dismissCalls, 1);
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() == nullptr; }));

    // An update the program is already past offers no update button.
    present(noticefix::notice("n-after"));
    ASSERT_TRUE(kvtest::waitUntil([&] { return modifier.prompt() != nullptr; }));
    EXPECT_EQ(modifier.prompt()->statusLabel()->text(), QStringLiteral("正在检查更新..."));
}

TEST_F(InAppNoticeViews, NetworkTextStaysPlainText)
{
    QJsonObject n = noticefix::notice("markup");
    const QString title = QStringLiteral("<b>粗体</b> <a href=\"https://evil.example.test\">点此</a>");
    const QString body = QStringLiteral("<img src=\"http://127.0.0.1:9/track.png\"><script>x()</script>\n第二行 https://example.test");
    n.insert("title", title);
    n.insert("body", body);
    n.insert("summary", QStringLiteral("<i>摘要</i>"));
    const auto notice = *InAppNotice::fromJson(n);

    InAppNoticePromptView prompt(notice, false, std::nullopt);
    EXPECT_EQ(prompt.titleLabel()->text(), title);
    EXPECT_EQ(prompt.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(prompt.titleLabel()->openExternalLinks());
    EXPECT_EQ(prompt.bodyText()->toPlainText(), body);
    EXPECT_FALSE(prompt.bodyText()->toHtml().contains(QStringLiteral("<img")));
    EXPECT_FALSE(prompt.bodyText()->toHtml().contains(QStringLiteral("href=")));

    InAppNoticeDetailView detail(notice, false, std::nullopt);
    EXPECT_EQ(detail.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(detail.bodyText()->toPlainText(), body);
    InAppNoticeRow row(notice, false);
    EXPECT_EQ(row.summaryLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(row.titleLabel()->textFormat(), Qt::PlainText);
    // Nothing was fetched for the image address.
    EXPECT_TRUE(server.requests.isEmpty());
}

// A body that fits shows no scroll bar, in the pop-up and in the detail sheet; one
// taller than the pop-up's most scrolls with a bar.
TEST_F(InAppNoticeViews, AScrollBarShowsOnlyWhenTheBodyScrolls)
{
    const struct
    {
        const char *name;
        QString body;
        bool scrolls;
    } cases[] = {
        {"two lines", QStringLiteral("第一行正文。\n第二行正文。"), false},
        {"one long paragraph of a few lines", QStringLiteral("这是一条较长的通知正文，").repeated(12), false},
        {"forty lines", QStringLiteral("一行正文\n").repeated(40), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject n = noticefix::notice("scroll");
        n.insert("body", c.body);
        const auto notice = *InAppNotice::fromJson(n);
        InAppNoticePromptView prompt(notice, false, std::nullopt);
        prompt.show();
        QApplication::processEvents();
        EXPECT_EQ(prompt.bodyText()->verticalScrollBar()->isVisible(), c.scrolls);
        EXPECT_EQ(prompt.bodyText()->verticalScrollBar()->maximum() > 0, c.scrolls);
        if (c.scrolls)
            continue;
        InAppNoticeDetailView detail(notice, false, std::nullopt);
        detail.show();
        QApplication::processEvents();
        EXPECT_FALSE(detail.bodyText()->verticalScrollBar()->isVisible());
    }
}

TEST_F(InAppNoticeViews, HistoryWindowLoadsListsAndOpensTheDetailSheet)
{
    Server::Response slow;
    slow.body = noticefix::history({noticefix::update("u1", "2.0", "9"), noticefix::notice("n1"),
                                    noticefix::update("u-old", "1.0", "1")});
    slow.delayMs = 300;
    server.serve("/api/notices", slow);
    QMainWindow window;
    auto *view = new InAppNoticeHistoryView(*store, *updater);
    window.setCentralWidget(view);
    window.show();   // coming on screen loads the history
    EXPECT_EQ(view->content(), InAppNoticeHistoryView::Content::Loading);
    EXPECT_TRUE(view->loadingLabel()->isVisible());
    EXPECT_EQ(view->loadingLabel()->text(), QStringLiteral("正在加载站内信..."));
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    ASSERT_TRUE(kvtest::waitUntil([&] { return view->content() == InAppNoticeHistoryView::Content::List; }));
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    EXPECT_FALSE(view->errorLine()->isVisible());
    ASSERT_EQ(view->list()->count(), 3);

    auto rowAt = [&](int i) { return qobject_cast<InAppNoticeRow *>(view->list()->itemWidget(view->list()->item(i))); };
    EXPECT_EQ(rowAt(0)->kindLabel()->text(), QStringLiteral("版本更新"));
    EXPECT_TRUE(rowAt(0)->updateMark()->isVisibleTo(rowAt(0)));
    EXPECT_EQ(rowAt(1)->kindLabel()->text(), QStringLiteral("公告"));
    EXPECT_FALSE(rowAt(2)->updateMark()->isVisibleTo(rowAt(2)));   // not newer than what runs

    // An update already behind the running program: no update button, "关闭".
    view->select(store->notices().at(2));
    ASSERT_NE(view->detailSheet(), nullptr);
    EXPECT_FALSE(view->detailSheet()->updateButton()->isVisibleTo(view->detailSheet()));
    EXPECT_EQ(view->detailSheet()->dismissButton()->text(), QStringLiteral("关闭"));
    EXPECT_EQ(view->detailSheet()->versionLabel()->text(), QStringLiteral("v1.0 · build 1"));
    view->detailSheet()->dismissButton()->click();
    EXPECT_EQ(view->detailSheet(), nullptr);
    EXPECT_FALSE(view->selectedNotice().has_value());
    EXPECT_TRUE(store->acknowledgedIDs().contains(QStringLiteral("u-old")));

    // A plain notice: "我已知晓", no version line; closing the sheet otherwise records nothing.
    view->select(store->notices().at(1));
    ASSERT_NE(view->detailSheet(), nullptr);
    EXPECT_EQ(view->detailSheet()->dismissButton()->text(), QStringLiteral("我已知晓"));
    EXPECT_FALSE(view->detailSheet()->versionLabel()->isVisibleTo(view->detailSheet()));
    closeFromFrame(view->detailSheet());
    EXPECT_FALSE(view->selectedNotice().has_value());
    EXPECT_FALSE(store->acknowledgedIDs().contains(QStringLiteral("n1")));

    // A newer update: "更新至最新版本" records it and starts the check.
    view->select(store->notices().at(0));
    ASSERT_TRUE(view->detailSheet()->updateButton()->isVisibleTo(view->detailSheet()));
    view->detailSheet()->updateButton()->click();
    EXPECT_TRUE(store->acknowledgedIDs().contains(QStringLiteral("u1")));
    EXPECT_EQ(updater->statusMessage(), QStringLiteral("正在检查更新..."));
    EXPECT_EQ(view->detailSheet(), nullptr);

    // Showing the window again reloads, keeping the list on screen meanwhile.
    const qsizetype before = server.requests.size();
    window.hide();
    window.show();
    EXPECT_EQ(server.requests.size(), before);   // asked, not yet arrived
    ASSERT_TRUE(server.waitForRequests(int(before) + 1));
    EXPECT_EQ(view->content(), InAppNoticeHistoryView::Content::List);
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    ASSERT_TRUE(kvtest::waitUntil([&] { return !store->isLoading(); }));
}

TEST_F(InAppNoticeViews, FailedLoadShowsTheEmptyStateAndTheErrorLine)
{
    server.serveJson("/api/notices", "{}", 503);
    QMainWindow window;
    auto *view = new InAppNoticeHistoryView(*store, *updater);
    window.setCentralWidget(view);
    window.show();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !store->isLoading(); }));
    EXPECT_EQ(view->content(), InAppNoticeHistoryView::Content::Empty);
    EXPECT_TRUE(view->errorLine()->isVisible());
    EXPECT_EQ(view->errorLine()->text(), QStringLiteral("请求失败（503）"));
    EXPECT_EQ(view->errorLine()->textFormat(), Qt::PlainText);

    // Refresh: the error line goes as the load starts and the list arrives.
    server.serveJson("/api/notices", noticefix::history({noticefix::notice("n1")}));
    view->refreshButton()->click();
    EXPECT_FALSE(view->errorLine()->isVisible());
    ASSERT_TRUE(kvtest::waitUntil([&] { return view->content() == InAppNoticeHistoryView::Content::List; }));
    for (QWidget *w : {static_cast<QWidget *>(view->refreshButton()), static_cast<QWidget *>(view->closeButton())})
        EXPECT_FALSE(w->accessibleName().isEmpty());
}

TEST_F(InAppNoticeViews, AProxyThatAsksForCredentialsShowsInTheErrorLineInItsOwnWords)
{
    // The notice service over https behind a proxy that wants credentials: the window
    // says so, not a status of the service's. The service's name goes only to the proxy.
    nettest::ProxyVariables variables;
    kvtest::HttpTestProxy proxy;
    proxy.askForCredentials = true;
    variables.set({{"https_proxy", proxy.address()}});
    InAppNoticeStore behindProxy(*defaults,
                                 InAppNoticeAPIClient(QUrl(QStringLiteral("https://notices.kestavon.test")), network,
                                                      5000),
                                 [this] { return running; });
    QMainWindow window;
    auto *view = new InAppNoticeHistoryView(behindProxy, *updater);
    window.setCentralWidget(view);
    window.show();
    ASSERT_TRUE(kvtest::waitUntil([&] { return !proxy.seen.isEmpty() && !behindProxy.isLoading(); }));
    EXPECT_EQ(proxy.seen.first().requestLine, QByteArray("CONNECT notices.kestavon.test:443 HTTP/1.1"));
    EXPECT_EQ(view->content(), InAppNoticeHistoryView::Content::Empty);
    EXPECT_TRUE(view->errorLine()->isVisible());
    EXPECT_EQ(view->errorLine()->text(), QStringLiteral("代理服务器要求身份验证。"));
}

TEST(InAppNoticeBodyText, LongBodiesShowInPiecesOfBoundedLength)
{
    constexpr int shown = InAppNoticeBodyText::MaxShownCharacters;
    constexpr int paragraph = InAppNoticeBodyText::MaxParagraphCharacters;
    const QString words = QStringLiteral("通知 notice text ").repeated(2 * paragraph);
    struct Case
    {
        const char *name;
        QString body;
        bool whole;    // shown unchanged
        bool cut;      // ends with the note that the rest is not shown
    };
    const Case cases[] = {
        {"an ordinary body", QStringLiteral("第一段。\n\n第二段，有 <b>标记</b>。\n"), true, false},
        {"a paragraph just at the piece length", QString(paragraph, QLatin1Char('a')), true, false},
        {"one endless paragraph of five million characters", QString(5'000'000, QLatin1Char('x')), false, true},
        {"long paragraphs of words", words.left(shown), false, false},
        {"one character over the shown length", QString(shown + 1, QLatin1Char('y')), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InAppNoticeBodyText text(c.body);
        const QString display = text.bodyText();
        QTextDocument *doc = text.document();
        if (c.whole) {
            EXPECT_EQ(display, c.body);
        }
        EXPECT_EQ(display.contains(QStringLiteral("正文过长")), c.cut);
        EXPECT_LE(display.size(), shown + shown / paragraph + 64);
        // Every piece of text is laid out on its own, none longer than the piece length.
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            ASSERT_LE(block.length() - 1, paragraph) << "block " << block.blockNumber();
        // Nothing of what is shown is lost or changed: only line breaks are added.
        QString withoutBreaks = display;
        withoutBreaks.remove(QLatin1Char('\n'));
        QString bodyWithoutBreaks = c.body.left(shown);
        bodyWithoutBreaks.remove(QLatin1Char('\n'));
        EXPECT_TRUE(withoutBreaks.startsWith(bodyWithoutBreaks));
    }
}

TEST_F(InAppNoticeViews, HistoryWindowRecoversFromAnEndlessAnswer)
{
    // Both notice requests answered with small chunks that never end, as fast as the
    // machine lets a service send: the start-up's and the window's. Each is refused on its
    // size, long before its time-out (the whole answer would take longer), and the window
    // leaves "正在加载站内信..." for the error line.
    kvtest::EndlessNoticeService service;
    ASSERT_TRUE(service.start(1024, 2, noticefix::history({noticefix::notice("n1")})));
    InAppNoticeStore endless(*defaults, InAppNoticeAPIClient(service.url(), network, 5000), [this] { return running; });
    bool latestDone = false;
    endless.loadLatest([&] { latestDone = true; });
    QMainWindow window;
    auto *view = new InAppNoticeHistoryView(endless, *updater);
    window.setCentralWidget(view);
    window.show();
    EXPECT_EQ(view->content(), InAppNoticeHistoryView::Content::Loading);
    ASSERT_TRUE(kvtest::waitUntil([&] { return latestDone && !endless.isLoading(); }, 60000));
    EXPECT_EQ(view->content(), InAppNoticeHistoryView::Content::Empty);
    EXPECT_FALSE(view->loadingLabel()->isVisible());
    EXPECT_TRUE(view->errorLine()->isVisible());
    EXPECT_EQ(view->errorLine()->text(), QStringLiteral("服务响应超过 4 MiB（4,194,304 字节）的大小上限，已停止接收。"));
    EXPECT_FALSE(endless.presentedNotice().has_value());
    EXPECT_TRUE(view->refreshButton()->isEnabled());

    // The service answers plainly now: a refresh lists it.
    view->refreshButton()->click();
    ASSERT_TRUE(kvtest::waitUntil([&] { return view->content() == InAppNoticeHistoryView::Content::List; }));
    EXPECT_FALSE(view->errorLine()->isVisible());
    EXPECT_EQ(view->list()->count(), 1);
}

namespace {

// The notice window "站内信" after a failed load, on a screen whose free area is 1280 by
// 680 pixels (the offscreen platform is given that screen, the scale comes from
// QT_SCALE_FACTOR), fitted as the program fits its windows: its frame, the area, and
// whether the error line lies whole in the window.
int noticeWindowOnSmallScreen(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    kvtest::HttpTestServer server;
    server.serveJson("/api/notices", "{}", 503);
    NetworkClient network;
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults{UserDefaults::open(dir.path() + "/Kestavon.conf")};
    const AppVersionInfo running{QStringLiteral("1.2.0"), QStringLiteral("5")};
    InAppNoticeStore store(*defaults, InAppNoticeAPIClient(server.url(), network, 5000), [&] { return running; });
    AppUpdateController::Hooks hooks;
    hooks.runningVersion = [&] { return running; };
    hooks.delayMs = 60 * 60 * 1000;
    AppUpdateController updater(InAppNoticeAPIClient(server.url(), network), hooks);
    InAppNoticeWindowController controller(store, updater);
    controller.show();
    QLabel *error = controller.view()->errorLine();
    (void)kvtest::waitUntil([&] { return error->isVisible() && controller.window()->windowHandle()->isExposed(); });
    QCoreApplication::processEvents();
    QWidget *window = controller.window();
    const QRect frame = window->frameGeometry();
    const QRect area = window->screen()->availableGeometry();
    const bool whole = error->isVisible()
        && window->rect().contains(QRect(error->mapTo(window, QPoint()), error->size()));
    std::printf("window\tnotices\t%d\t%d\t%d\t%d\t%d\n", frame.width(), frame.height(), area.width(),
                area.height(), int(whole));
    // Its content's size, whether the user can resize it (its least and largest sizes
    // differ), and whether its close buttons lie on the screen: the header's × and the
    // title bar's (at the right end of the title bar, a title bar's height above the window).
    const QSize content = controller.window()->centralWidget()->size();
    const bool resizable = window->minimumSize() != window->maximumSize();
    const QRect cross(controller.view()->closeButton()->mapToGlobal(QPoint()), controller.view()->closeButton()->size());
    const QRect titleBarButton(frame.right() - 24, frame.top(), 24, std::max(1, window->geometry().top() - frame.top()));
    const bool closeButtons = area.contains(cross) && area.contains(titleBarButton);
    // A notice in the list: each row lies whole in the list.
    server.serveJson("/api/notices", noticefix::history({noticefix::notice(QStringLiteral("一条较长的站内信标题，比这一行还长"))}));
    controller.view()->refreshButton()->click();
    QListWidget *list = controller.view()->list();
    (void)kvtest::waitUntil([&] { return list->count() == 1 && list->isVisible(); });
    QCoreApplication::processEvents();
    bool rowsWhole = list->count() == 1;
    for (int i = 0; i < list->count(); ++i) {
        const QWidget *row = list->itemWidget(list->item(i));
        rowsWhole = rowsWhole && row && QRect(QPoint(), list->viewport()->size()).contains(row->geometry());
    }

    // The notice panels over it, each with a long update notice: its frame, and whether its
    // buttons lie whole in the area and its body has the room the area leaves (at least 170
    // points, or the panel is as tall as the area).
    InAppNotice notice;
    notice.id = QStringLiteral("long");
    notice.noticeType = InAppNoticeType::Update;
    notice.title = QStringLiteral("版本 2.0 已发布");
    notice.targetVersion = QStringLiteral("2.0");
    notice.body = QStringLiteral("更新说明的一行。\n").repeated(80);
    auto showPanel = [&](QDialog *panel, const char *name, QWidget *body, QList<QPushButton *> buttons) {
        panel->show();
        // Fitted once mapped: the panel lies in the area (or the bound runs out, and the
        // line below tells how it lies).
        (void)kvtest::waitUntil([&] {
            return panel->windowHandle()->isExposed() && area.contains(panel->frameGeometry());
        });
        QCoreApplication::processEvents();
        bool reachable = body->height() >= 170 || panel->frameGeometry().height() == area.height();
        for (QPushButton *button : buttons)
            reachable = reachable && button->isVisible()
                && area.contains(QRect(button->mapToGlobal(QPoint()), button->size()));
        std::printf("window\t%s\t%d\t%d\t%d\t%d\t%d\n", name, panel->frameGeometry().width(),
                    panel->frameGeometry().height(), area.width(), area.height(), int(reachable));
        panel->hide();
    };
    InAppNoticeDetailView detail(notice, true, std::nullopt, window);
    showPanel(&detail, "detail", detail.bodyText(), {detail.updateButton(), detail.dismissButton()});
    InAppNoticePromptView prompt(notice, true, std::nullopt, window);
    showPanel(&prompt, "prompt", prompt.bodyText(), {prompt.ignoreButton(), prompt.updateButton()});

    // Escape closes the window, as it closes a sheet.
    window->activateWindow();
    (void)kvtest::waitUntil([&] { return QApplication::activeWindow() == window; });
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
    QCoreApplication::processEvents();
    std::printf("notices\t%d\t%d\t%d\t%d\t%d\t%d\n", content.width(), content.height(), int(resizable),
                int(closeButtons), int(rowsWhole), int(!window->isVisible()));
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(notice_window_on_small_screen, noticeWindowOnSmallScreen);

} // namespace

// The notice window fits a small screen's free area at scales 1, 1.5 and 2, its list
// scrolling inside and its error line whole; so do the notice panels, their buttons in
// reach. Where the screen has room the window is 560 by 460 points, never larger, and the
// user cannot resize it; Escape closes it. (The window was 560 by 460 points whatever the
// screen: at 1.5 on 1280 by 720 its error line was cut off. At 2 the detail panel was 360
// points tall and the prompt 416, on a free area of 340. It could be resized and
// maximised without bound; at 2 on 1024 by 600 it was 560 points wide on a screen of 512,
// its close buttons off the screen, and the panels 520; Escape left it open.)
TEST(InAppNoticeWindow, ItFitsASmallScreenWithItsErrorLineWhole)
{
    const struct
    {
        const char *scale;
        QSize screen;
    } cases[] = {{"1", QSize(1280, 680)}, {"1.5", QSize(1280, 680)}, {"2", QSize(1280, 680)},
                 {"1.5", QSize(1024, 600)}, {"2", QSize(1024, 600)}};
    for (const auto &c : cases) {
        const char *scale = c.scale;
        SCOPED_TRACE(testing::Message() << "at scale " << scale << " on " << c.screen.width() << "x"
                                        << c.screen.height());
        const QStringList lines =
            kvtest::helperLinesOnSmallScreen(QStringLiteral("notice_window_on_small_screen"), scale, 120000, c.screen);
        ASSERT_TRUE(lines.contains(QStringLiteral("done"))) << qPrintable(lines.join(QLatin1Char('|')));
        QStringList shown;
        // Where the screen is wide enough, the window and the panels are as wide as their own.
        const bool wide = c.screen.width() / QByteArray(scale).toDouble() >= 600;
        for (const QString &line : lines) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.value(0) == QLatin1String("notices")) {
                ASSERT_EQ(f.size(), 7) << qPrintable(line);
                const QSize content(f[1].toInt(), f[2].toInt());
                if (QLatin1String(scale) == QLatin1String("1")) {
                    EXPECT_EQ(content, QSize(560, 460)) << "where the screen has room";
                }
                if (wide) {
                    EXPECT_EQ(content.width(), 560);
                }
                EXPECT_LE(content.width(), 560);
                EXPECT_LE(content.height(), 460);
                EXPECT_EQ(f[3], QStringLiteral("0")) << "the user can resize the window";
                EXPECT_EQ(f[4], QStringLiteral("1")) << "a close button is off the screen";
                EXPECT_EQ(f[5], QStringLiteral("1")) << "a row is cut off";
                EXPECT_EQ(f[6], QStringLiteral("1")) << "Escape leaves the window open";
                continue;
            }
            if (f.value(0) != QLatin1String("window"))
                continue;
            SCOPED_TRACE(qPrintable(f.value(1)));
            shown << f.value(1);
            ASSERT_EQ(f.size(), 7) << qPrintable(line);
            EXPECT_LE(f[3].toInt(), f[5].toInt()) << "the frame is " << qPrintable(f[3]) << " points tall";
            EXPECT_LE(f[2].toInt(), f[4].toInt());
            if (wide && f[1] != QLatin1String("notices")) {
                EXPECT_EQ(f[2].toInt(), 520) << "a panel is narrower than it need be";
            }
            EXPECT_EQ(f[6], QStringLiteral("1"))
                << "the error line is cut off, a button out of reach, or a panel's text smaller than it need be";
        }
        EXPECT_EQ(shown, QStringList({QStringLiteral("notices"), QStringLiteral("detail"), QStringLiteral("prompt")}));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^notices\t"))).size(), 1);
    }
}

