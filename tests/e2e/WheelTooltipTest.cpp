// Opening the wheel closes a tooltip of ours: the pointer rested on a library row of the
// settings window until its tooltip came, and a middle-button drag from there opens the
// wheel. The gesture's button and motion never reach the settings window, so nothing else
// would close the tooltip while the wheel is open.
#include "WheelDesktop.h"

namespace {

class WheelOverTooltip : public WheelDesktop
{
protected:
    // The program's tooltip windows that are shown now.
    QStringList shownTooltips()
    {
        QStringList found;
        const QStringList windows =
            xdoOutput({"search", "--onlyvisible", "--class", "^kestavon$"}).split('\n', Qt::SkipEmptyParts);
        for (const QString &id : windows) {
            QString type;
            run(QStringLiteral("xprop"), {"-id", id, "_NET_WM_WINDOW_TYPE"}, &type);
            if (type.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP")))
                found << id;
        }
        return found;
    }
};

} // namespace

TEST_F(WheelOverTooltip, OpeningTheWheelClosesTheTooltipOfTheRowUnderThePointer)
{
    ASSERT_TRUE(startDesktop({1600, 1000}));
    skipManual();
    ASSERT_TRUE(startProgram());
    const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
    ASSERT_FALSE(settings.isEmpty());
    xdo({"windowactivate", "--sync", settings});

    // The pointer rests on the row until its tooltip shows.
    const auto row = libraryRow(QStringLiteral("复制"));
    ASSERT_TRUE(row);
    const QPoint at(row->rect.left() + std::min(40, row->rect.width() / 4), row->rect.center().y());
    moveTo(at + QPoint(6, 0));
    xdo({"mousemove_relative", "--", "-6", "0"});
    ASSERT_TRUE(waitUntil([&] { return !shownTooltips().isEmpty(); })) << "the row showed no tooltip";

    // The wheel opens from there: the tooltip goes at once (it would stay for seconds on
    // its own) and does not come back while the wheel is open.
    pressAt(at);
    dragBy(polar(60, 200), 6);
    ASSERT_TRUE(waitUntil([&] { return !visibleOverlay().isEmpty(); })) << "the wheel did not open";
    // Left to itself it would stay about 10 s; 8 s leaves a slow start of the wheel on a
    // loaded machine room without letting that pass.
    EXPECT_TRUE(waitUntil([&] { return shownTooltips().isEmpty(); }, 8000)) << "the tooltip stayed over the wheel";
    dragBy(polar(40, 90), 4);
    EXPECT_TRUE(shownTooltips().isEmpty());
    EXPECT_FALSE(visibleOverlay().isEmpty());
    // Released in the dead zone: nothing runs.
    dragBy(at - cursor, 6);
    release();
    EXPECT_TRUE(waitUntil([&] { return visibleOverlay().isEmpty(); }));
}
