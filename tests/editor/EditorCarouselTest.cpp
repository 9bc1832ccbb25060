// The preset carousel: neighbours, switching by offset and the keys, the direction anchor.
#include "editor/PresetKeyboardNavigationLayer.h"
#include "EditorTestSupport.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

AppConfiguration presets(int count)
{
    AppConfiguration c = sampleConfiguration();
    while (c.wheelPresets.size() < count)
        c.addPreset(false);
    c.activeWheelPresetID = c.wheelPresets[0].id;
    return c;
}

TEST(Carousel, NeighboursAndSwitching)
{
    EditorFixture one(presets(1));
    one.draft.value.wheelPresets.removeLast();
    EXPECT_FALSE(one.model->hasPreviousPreset());
    EXPECT_FALSE(one.model->hasNextPreset());
    EXPECT_FALSE(one.model->isKeyboardNavigationEnabled());
    one.model->switchPreset(1);
    EXPECT_TRUE(one.switchRequests.isEmpty());

    EditorFixture f(presets(2));
    EXPECT_FALSE(f.model->hasPreviousPreset());
    EXPECT_TRUE(f.model->hasNextPreset());
    f.model->switchPreset(-1); // wraps in the owner
    EXPECT_EQ(f.switchRequests, QList<int>{-1});
    EXPECT_EQ(f.model->presetSwitchDirection(), -1);
    EXPECT_EQ(f.model->activePresetIndex(), 1);
    // The active index grew: the new wheel still comes in from the right.
    EXPECT_EQ(f.model->transitionDirection(), 1);

    // A folder open: no switching.
    EditorFixture g(presets(3));
    g.model->handleDoubleClick(2);
    g.model->switchPreset(1);
    EXPECT_TRUE(g.switchRequests.isEmpty());
    EXPECT_FALSE(g.model->isKeyboardNavigationEnabled());

    // An active id no preset has: the first is drawn, with the second as next.
    EditorFixture h(presets(3));
    h.draft.value.activeWheelPresetID = QUuid::createUuid();
    EXPECT_EQ(h.model->activePresetIndex(), 0);
    EXPECT_FALSE(h.model->hasPreviousPreset());
    EXPECT_TRUE(h.model->hasNextPreset());
}

TEST(Carousel, AnchorLagsSoEverySwitchOfABurstSlidesTheSameWay)
{
    EditorFixture f(presets(4));
    f.model->handleAppear();
    QList<int> directions;
    QObject::connect(f.model.get(), &WheelEditorModel::activePresetChanged,
                     [&](const QUuid &, const QUuid &, int d) { directions.append(d); });
    for (int i = 0; i < 3; ++i) {
        f.model->selectNeighbour(1);
        QTest::qWait(50);
    }
    EXPECT_EQ(directions, (QList<int>{1, 1, 1}));
    EXPECT_EQ(f.model->carouselAnchorIndex(), 0);
    QTest::qWait(600);
    EXPECT_EQ(f.model->carouselAnchorIndex(), 3);

    // A switch made elsewhere (the preset bar) from the first to the third comes in from
    // the right although the editor did not set the direction.
    EditorFixture g(presets(4));
    g.model->handleAppear();
    g.model->setPresetSwitchDirection(-1);
    int seen = 0;
    QObject::connect(g.model.get(), &WheelEditorModel::activePresetChanged,
                     [&](const QUuid &, const QUuid &, int d) { seen = d; });
    AppConfiguration c = g.draft.value;
    c.activeWheelPresetID = c.wheelPresets[2].id;
    g.draft.set(c);
    EXPECT_EQ(seen, 1);
}

TEST(Carousel, ArrowKeysSwitchOnlyWhileEnabled)
{
    PresetKeyboardNavigationLayer layer;
    QList<int> moves;
    layer.onMove = [&](int o) { moves.append(o); };
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        e.ignore();
        QCoreApplication::sendEvent(&layer, &e);
        return e.isAccepted();
    };
    EXPECT_FALSE(press(Qt::Key_Right)) << "disabled: the key goes on";
    EXPECT_TRUE(moves.isEmpty());
    layer.setEnabledForNavigation(true);
    EXPECT_TRUE(press(Qt::Key_Left));
    EXPECT_TRUE(press(Qt::Key_Right));
    EXPECT_FALSE(press(Qt::Key_Up));
    EXPECT_FALSE(press(Qt::Key_A));
    EXPECT_EQ(moves, (QList<int>{-1, 1}));
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace
