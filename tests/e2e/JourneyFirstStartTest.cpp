// A user's first start on a desktop with a tray: the icon docks in the tray, the settings
// window and the manual open; the user pages through the manual to its end with the mouse
// and closes it with its last button; at the next start only the settings window opens.
#include "WheelDesktop.h"

#include "app/AppDelegate.h"

#include <QRegularExpression>
#include <QSet>

namespace {

class JourneyFirstStart : public WheelDesktop
{
protected:
    // The manual's page counter ("2 / 4"): the page shown and the number of pages.
    std::optional<std::pair<int, int>> manualPage()
    {
        static const QRegularExpression counter(QStringLiteral("^(\\d+) / (\\d+)$"));
        const auto label = controls().find([](const AccessibleControl &c) {
            return c.window == QStringLiteral("用户手册") && counter.match(c.name).hasMatch();
        });
        if (!label)
            return std::nullopt;
        const auto m = counter.match(label->name);
        return std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
    }

    // The icon docked in the tray draws something: more than one colour in its square.
    bool iconIsDrawn(QPoint centre)
    {
        const QImage shot = screenshot();
        QSet<QRgb> colours;
        for (int y = centre.y() - 7; y <= centre.y() + 7; ++y)
            for (int x = centre.x() - 7; x <= centre.x() + 7; ++x)
                colours.insert(shot.pixel(x, y));
        return colours.size() > 2;
    }
};

} // namespace

TEST_F(JourneyFirstStart, TrayIconSettingsAndManualReadToTheEnd)
{
    ASSERT_TRUE(startDesktop({1600, 1000}, true));
    ASSERT_TRUE(startProgram());

    // The icon sits inside the tray host's panel and shows a picture. The panel grows to take
    // it and so moves left on its right edge: each look finds the icon where it is then.
    std::optional<QPoint> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = trayIconCentre()).has_value(); })) << "no icon in the tray";
    EXPECT_TRUE(waitUntil([&] {
        return (icon = trayIconCentre()).has_value() && windowGeometry(trayHostWindow()).contains(*icon);
    })) << "icon outside the tray";
    EXPECT_TRUE(waitUntil([&] { return (icon = trayIconCentre()).has_value() && iconIsDrawn(*icon); }))
        << "tray icon is blank";

    // The settings window and, in front of it, the manual.
    EXPECT_FALSE(waitForWindow(QStringLiteral("^Kestavon$")).isEmpty()) << "no settings window";
    const QString manual = waitForWindow(QStringLiteral("^用户手册$"));
    ASSERT_FALSE(manual.isEmpty()) << "no manual at the first start";
    ASSERT_TRUE(waitUntil([&] { return manualPage().has_value(); }));
    const auto [first, pages] = *manualPage();
    EXPECT_EQ(first, 1);
    ASSERT_GE(pages, 2);
    EXPECT_FALSE(userSetting(QString::fromLatin1(AppDelegate::ManualSeenVersionKey)).isValid());

    // Page by page with "下一页"; the last page offers "知道了" in its place.
    for (int page = 1; page < pages; ++page) {
        ASSERT_TRUE(clickControl(QStringLiteral("下一页"), QStringLiteral("push button"), QStringLiteral("用户手册")))
            << "on page " << page;
        ASSERT_TRUE(waitUntil([&] {
            const auto shown = manualPage();
            return shown && shown->first == page + 1;
        })) << "the manual did not turn to page " << page + 1;
    }
    EXPECT_FALSE(controls().find(QStringLiteral("下一页"), {}, QStringLiteral("用户手册")));
    ASSERT_TRUE(clickControl(QStringLiteral("知道了"), QStringLiteral("push button"), QStringLiteral("用户手册")));
    EXPECT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("^用户手册$")).isEmpty(); })) << "manual still shown";
    EXPECT_FALSE(visibleWindow(QStringLiteral("^Kestavon$")).isEmpty()) << "the settings window went with the manual";
    EXPECT_TRUE(waitUntil([&] {
        return userSetting(QString::fromLatin1(AppDelegate::ManualSeenVersionKey)).toInt() >= 1;
    })) << "reading the manual to its end was not remembered";

    // The next start: the tray icon and the settings window, no manual.
    ASSERT_TRUE(stopProgram());
    ASSERT_TRUE(waitUntil([&] { return !trayIconCentre().has_value(); }));
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(waitUntil([&] { return trayIconCentre().has_value(); })) << "no icon at the next start";
    EXPECT_FALSE(waitForWindow(QStringLiteral("^Kestavon$")).isEmpty()) << "no settings window at the next start";
    // The manual would open together with the settings window; it stays away.
    EXPECT_FALSE(waitUntil([&] { return !visibleWindow(QStringLiteral("^用户手册$")).isEmpty(); }, 2000))
        << "the manual opened again";
}
