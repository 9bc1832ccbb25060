// User journey on a small screen: 1280 by 720 (at scale 1, or the same room at scale 1.5)
// with a panel along the bottom whose strip the window manager keeps free. Every window and
// sheet the user opens lies in the screen's available area, its frame included: the
// settings window, "高级设置" and the script sheet, whose "试运行", "取消" and "保存" show whole.
#include "JourneyDesktop.h"

#include <QRegularExpression>

#include <ostream>

namespace {

struct ScreenCase
{
    const char *name;
    QSize screen;
    const char *scale;
};

// The case by name in test names and messages (not as the bytes of its pointers, which
// change from run to run).
void PrintTo(const ScreenCase &c, std::ostream *out)
{
    *out << c.name << " (" << c.screen.width() << "x" << c.screen.height() << " at scale " << c.scale << ")";
}

class JourneySmallScreen : public JourneyDesktop, public ::testing::WithParamInterface<ScreenCase>
{
protected:
    // The available area the window manager announces (_NET_WORKAREA), in screen pixels.
    QRect workArea()
    {
        QString out;
        run("xprop", {"-root", "_NET_WORKAREA"}, &out);
        const QStringList v = out.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return v.size() >= 4 ? QRect(v[0].trimmed().toInt(), v[1].trimmed().toInt(), v[2].trimmed().toInt(),
                                     v[3].trimmed().toInt())
                             : QRect();
    }

    // The frames of the program's framed windows that show, by window name.
    QList<QPair<QString, QRect>> programFrames()
    {
        QList<QPair<QString, QRect>> frames;
        const QStringList ids = xdoOutput({"search", "--onlyvisible", "--class", "kestavon"})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        static const QRegularExpression extents(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        for (const QString &id : ids) {
            QString out;
            run("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}, &out);
            const auto m = extents.match(out);
            if (!m.hasMatch())
                continue; // not framed: the tray icon, the wheel
            const QRect inside = windowGeometry(id);
            const QRect frame = inside.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(),
                                                m.captured(2).toInt(), m.captured(4).toInt());
            frames.append({xdoOutput({"getwindowname", id}).trimmed(), frame});
        }
        return frames;
    }

    // A control's place on the screen: the accessibility bus gives it in the program's
    // logical pixels, the screen counts its own (scale times as many).
    std::optional<QRect> controlOnScreen(const QString &name, const QString &role, const QString &window = {})
    {
        const auto control = waitForControl(name, role, window);
        if (!control)
            return std::nullopt;
        const double scale = QString::fromLatin1(GetParam().scale).toDouble();
        const QRectF r = QRectF(control->rect);
        return QRectF(r.topLeft() * scale, r.size() * scale).toAlignedRect();
    }
    bool clickOnScreen(const QString &name, const QString &role, const QString &window = {})
    {
        const auto rect = controlOnScreen(name, role, window);
        if (rect)
            clickAt(rect->center());
        return rect.has_value();
    }

    // Every framed window of the program lies in the area (waits for the window manager to
    // have framed and placed them); the ones that do not, with their frames.
    QString framesOutside(const QRect &area, int expected)
    {
        QString outside;
        waitUntil([&] {
            const QList<QPair<QString, QRect>> frames = programFrames();
            outside.clear();
            for (const auto &[name, frame] : frames)
                if (!area.contains(frame))
                    outside += QStringLiteral("「%1」 %2,%3 %4x%5; ").arg(name).arg(frame.x()).arg(frame.y())
                                   .arg(frame.width()).arg(frame.height());
            return frames.size() >= expected && outside.isEmpty();
        }, 15000);
        return outside;
    }
};

} // namespace

TEST_P(JourneySmallScreen, EveryWindowAndSheetFitsTheAvailableArea)
{
    const ScreenCase &c = GetParam();
    programEnvironment.append({QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scale)});
    ASSERT_TRUE(startDesktop(c.screen, false));
    ASSERT_TRUE(startTrayHost(QStringLiteral("bottom"), true));
    skipManual();
    ASSERT_TRUE(startProgram() && settingsWindowIsUp());
    const QRect area = workArea();
    ASSERT_FALSE(area.isEmpty());
    ASSERT_LT(area.height(), c.screen.height()) << "the panel's strip is not kept free";

    EXPECT_EQ(framesOutside(area, 1).toStdString(), "") << "the settings window";

    ASSERT_TRUE(clickOnScreen(QStringLiteral("设置"), QStringLiteral("push button")));
    ASSERT_FALSE(waitForWindow(QStringLiteral("^高级设置$")).isEmpty());
    EXPECT_EQ(framesOutside(area, 2).toStdString(), "") << "高级设置";
    xdo({"windowactivate", "--sync", visibleWindow(QStringLiteral("^高级设置$"))});
    key({"alt+F4"});
    ASSERT_TRUE(waitUntil([this] { return visibleWindow(QStringLiteral("^高级设置$")).isEmpty(); }, 10000));

    ASSERT_TRUE(clickOnScreen(QStringLiteral("+ 新增动作"), QStringLiteral("push button")));
    ASSERT_TRUE(clickOnScreen(QStringLiteral("Shell 脚本"), QStringLiteral("push button"), QStringLiteral("添加动作")));
    ASSERT_TRUE(waitForControl(QStringLiteral("脚本内容"), QStringLiteral("text"), QStringLiteral("新脚本")));
    EXPECT_EQ(framesOutside(area, 2).toStdString(), "") << "the script sheet";
    // Its buttons show whole.
    for (const QString &button : {QStringLiteral("试运行"), QStringLiteral("取消"), QStringLiteral("保存")}) {
        const auto rect = controlOnScreen(button, QStringLiteral("push button"), QStringLiteral("新脚本"));
        ASSERT_TRUE(rect) << button.toStdString();
        EXPECT_TRUE(area.contains(*rect)) << button.toStdString() << " is cut off";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, JourneySmallScreen,
                         ::testing::Values(ScreenCase{"scale1", {1280, 720}, "1"},
                                           ScreenCase{"scale1_5", {1920, 1080}, "1.5"}),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) { return info.param.name; });
