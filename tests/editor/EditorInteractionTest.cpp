// The interaction layer over the wheel and the editor widget's drop target.
#include "editor/FolderEditSheet.h"
#include "settings/ActionIconPicker.h"
#include "editor/WheelEditorView.h"
#include "editor/WheelUnifiedSectorInteraction.h"
#include "EditorTestSupport.h"
#include "model/JsonFields.h"
#include "settings/DragPayload.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTransform>

#include <memory>
#include <optional>

#include <QLabel>

#include <gtest/gtest.h>

using namespace editortest;

namespace {

// Sends synthetic mouse and drag events to the sector layer and the editor widget, then checks
// what they report and what ends up in the draft. LayerRig collects the layer's callbacks in lists
// and replaces its drag and menu execution, so no test waits in a nested event loop. The editor
// tests compute their points from the view's canvas and the model's geometry, which keeps a sector
// reachable at whatever scale the window gives. Their drop helpers send the enter event before the
// drop, and draft changes are read after pending events have run.
struct LayerRig
{
    WheelUnifiedSectorInteraction view;
    QList<std::optional<int>> highlights;
    QList<int> doubleClicks;
    QList<QString> endedWithoutDrop;
    QList<QString> dragged;
    QList<QString> menuShown;
    // What the replaced execDrag returns. IgnoreAction plays a drag that no target took, which the
    // layer reports through onDragEndedWithoutDrop.
    Qt::DropAction dragResult = Qt::IgnoreAction;

    explicit LayerRig(double s)
    {
        view.resize(500, 500);
        // The canvas starts away from the widget's corner, so code that confuses widget and canvas
        // coordinates misses its sector.
        view.setCanvas(QPointF(20, 30), 424 * s);
        WheelUnifiedSectorInteraction::Layer main;
        main.sectorCount = 8;
        main.hitGeometry = WheelSectorHitGeometry::overlayInner(s);
        main.payloadForSector = [](int i) { return QStringLiteral("slot:") + QString::number(i); };
        main.previewTextForSector = [](int) { return QString(); };
        // The callbacks capture this, so the rig must stay at its address for as long as the view
        // can call them.
        main.onDoubleClick = [this](int i) { doubleClicks.append(i); };
        main.menuItemsForSector = [](int i) {
            QList<WheelDragContextMenuItem> items;
            // Sector 7 is the one with an empty menu.
            if (i != 7)
                items.append({QUuid::createUuid(), QStringLiteral("移除"), true, {}});
            return items;
        };
        main.onSectorHighlight = [this](std::optional<int> i) { highlights.append(i); };
        main.onDragEndedWithoutDrop = [this](const QString &p) { endedWithoutDrop.append(p); };
        view.setMainLayer(main);
        view.execDrag = [this](QDrag *drag) {
            dragged.append(drag->mimeData()->text());
            // Checked while the drag is running, because the mime data belongs to the QDrag.
            EXPECT_TRUE(DragPayload::isFromThisProcess(drag->mimeData()));
            return dragResult;
        };
        view.execMenu = [this](QMenu *menu, QPoint) {
            for (QAction *a : menu->actions())
                menuShown.append(a->text());
        };
    }
    QPointF point(int sector, double drawnDistance)
    {
        // Distances are given in full-size units and scaled here: on a canvas of 296.8 the scale
        // is 0.7, and 88 becomes 61.6 points from the centre.
        const WheelEditorGeometry g(view.canvasSize() / 424);
        return view.canvasOrigin() + ringPoint(g, sector, drawnDistance * g.scale());
    }
};

// The parameter is the scale the wheel is drawn at.
class Layer : public ::testing::TestWithParam<double>
{
};

TEST_P(Layer, HoverPressDragAndMenuUseTheDrawnRing)
{
    const double s = GetParam();
    LayerRig rig(s);
    // Hover: one report per change, none for moves within a sector.
    auto hover = [&](QPointF at) {
        // Built by hand because QTest's mouse functions take whole points, while these positions
        // are fractional.
        QMouseEvent e(QEvent::MouseMove, at, rig.view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&rig.view, &e);
    };
    hover(rig.point(2, 88));
    hover(rig.point(2, 100));
    hover(rig.point(2, 20));  // the hub
    hover(rig.point(2, 140)); // beyond the drawn ring
    // Four moves give two reports. Going from 88 to 100 stays in sector 2, and going from the hub
    // to beyond the ring goes from no sector to no sector.
    EXPECT_EQ(rig.highlights, (QList<std::optional<int>>{2, std::nullopt}));

    // Press on a sector, move 3.9 points: no drag; 4 points: the drag of the pressed sector.
    const QPointF start = rig.point(3, 88);
    QTest::mousePress(&rig.view, Qt::LeftButton, {}, start.toPoint());
    // During a move the held button is in the buttons state, and the button that caused the event
    // is NoButton.
    QMouseEvent small(QEvent::MouseMove, start + QPointF(3.9, 0), rig.view.mapToGlobal(start + QPointF(3.9, 0)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.view, &small);
    EXPECT_TRUE(rig.dragged.isEmpty());
    // The pointer is over sector 4 by now, yet the payload must name sector 3, where the press
    // was.
    const QPointF far = rig.point(4, 88);
    QMouseEvent move(QEvent::MouseMove, far, rig.view.mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&rig.view, &move);
    EXPECT_EQ(rig.dragged, QStringList{QStringLiteral("slot:3")});
    EXPECT_TRUE(rig.endedWithoutDrop.isEmpty()) << "reported only after the drag has finished";
    // The report comes through the event loop, so the test has to let the loop run before looking.
    QTest::qWait(20);
    EXPECT_EQ(rig.endedWithoutDrop, QStringList{QStringLiteral("slot:3")});

    // A drag that a target took reports nothing.
    rig.dragResult = Qt::MoveAction;
    QTest::mousePress(&rig.view, Qt::LeftButton, {}, rig.point(5, 88).toPoint());
    QMouseEvent move2(QEvent::MouseMove, far, rig.view.mapToGlobal(far), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&rig.view, &move2);
    QTest::qWait(20);
    // Still the single entry from the first drag.
    EXPECT_EQ(rig.endedWithoutDrop.size(), 1);

    // A press beyond the drawn ring is not claimed: it goes to the editor beneath.
    EXPECT_FALSE(rig.view.claims(rig.point(1, 140)));
    EXPECT_TRUE(rig.view.claims(rig.point(1, 88)));

    // Right click: the sector's menu; an empty list shows none.
    QTest::mousePress(&rig.view, Qt::RightButton, {}, rig.point(1, 88).toPoint());
    // The press alone opens the menu; no release is sent.
    EXPECT_EQ(rig.menuShown, QStringList{QStringLiteral("移除")});
    QTest::mousePress(&rig.view, Qt::RightButton, {}, rig.point(7, 88).toPoint());
    // The count stays at 1 because sector 7 has no items, so execMenu is not called for it.
    EXPECT_EQ(rig.menuShown.size(), 1);
}

// A sector's menu, while it is open, is in the accessibility tree under the sectors, its
// entries by name.
TEST(Layer, ASectorsOpenMenuIsInTheAccessibilityTree)
{
    LayerRig rig(1.0);
    QStringList entries;
    bool underTheSectors = false;
    // popup returns at once, unlike exec, so the accessibility tree can be walked while the menu
    // is open.
    rig.view.execMenu = [&](QMenu *menu, QPoint at) {
        menu->popup(at);
        QAccessibleInterface *sectors = QAccessible::queryAccessibleInterface(&rig.view);
        for (int i = 0; sectors && i < sectors->childCount(); ++i) {
            QAccessibleInterface *child = sectors->child(i);
            // The sectors' other children are skipped by comparing objects, so only the menu
            // itself can satisfy the test.
            if (!child || child->object() != menu)
                continue;
            underTheSectors = true;
            for (int j = 0; j < child->childCount(); ++j)
                entries << child->child(j)->text(QAccessible::Name);
        }
        // Nothing else closes the menu, since popup does not wait for a choice.
        menu->close();
    };
    QTest::mousePress(&rig.view, Qt::RightButton, {}, rig.point(1, 88).toPoint());
    EXPECT_TRUE(underTheSectors) << "the open menu is not in the tree";
    EXPECT_EQ(entries, QStringList{QStringLiteral("移除")});
}

TEST_P(Layer, DoubleAndTripleClicksReportAndNeverDrag)
{
    LayerRig rig(GetParam());
    const QPoint p = rig.point(6, 88).toPoint();
    QTest::mouseClick(&rig.view, Qt::LeftButton, {}, p);
    QTest::mouseDClick(&rig.view, Qt::LeftButton, {}, p);
    EXPECT_EQ(rig.doubleClicks, QList<int>{6});
    // A third press straight after the double click counts as another double click on sector 6.
    // The button is then left down for the move that follows.
    QTest::mousePress(&rig.view, Qt::LeftButton, {}, p);
    EXPECT_EQ(rig.doubleClicks, (QList<int>{6, 6}));
    const QPointF far = rig.point(2, 88);
    QMouseEvent move(QEvent::MouseMove, far, rig.view.mapToGlobal(far), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // The move goes as far as sector 2 with the button held, which would start a drag after an
    // ordinary press.
    QApplication::sendEvent(&rig.view, &move);
    EXPECT_TRUE(rig.dragged.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Scales, Layer, ::testing::Values(1.0, 0.7));

TEST(Layer, DragImageAndMenuColours)
{
    // The second argument is the pixel ratio. An empty name still gives an image, and a longer
    // name must give a wider one.
    const QPixmap empty = WheelUnifiedSectorInteraction::makeDragImage(QString(), 2);
    const QPixmap named = WheelUnifiedSectorInteraction::makeDragImage(QStringLiteral("很长的动作名称"), 2);
    EXPECT_GT(named.deviceIndependentSize().width(), empty.deviceIndependentSize().width());
    EXPECT_EQ(empty.devicePixelRatio(), 2);
    QMenu *menu = WheelUnifiedSectorInteraction::makeContextMenu(
        {{QUuid::createUuid(), QStringLiteral("创建分组"), false, {}}, {QUuid::createUuid(), QStringLiteral("移除"), true, {}}},
        nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    // The destructive flag travels on the action as a dynamic property, which is how the two
    // entries are told apart here.
    EXPECT_FALSE(menu->actions()[0]->property("kestavonDestructive").toBool());
    EXPECT_TRUE(menu->actions()[1]->property("kestavonDestructive").toBool());
    // Made without a parent, so the menu is the test's to delete.
    delete menu;
}

// ---- The editor widget as a drop target ----------------------------------------------------

QMimeData *ownData(const QString &text)
{
    // The parse result is used without a check, so the text must be a valid payload: an id,
    // "slot:" or "folderslot:" text, not an ordinary sentence. The caller owns the returned data.
    return DragPayload::toMimeData(*DragPayload::parse(text));
}

// Delivers an enter and then the drop, offering only a move, and returns whether the drop was
// accepted. The data stays the caller's.
bool drop(WheelEditorView &view, QMimeData *data, QPointF at)
{
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDropEvent dropEvent(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &dropEvent);
    // Lets queued work finish before the caller reads the draft.
    QCoreApplication::processEvents();
    return dropEvent.isAccepted();
}

TEST(EditorView, DropsLandWhereTheSectorIsDrawn)
{
    // The tall window and the short one run the same drops at different scales.
    for (double height : {700.0, 420.0}) {
        EditorFixture f(sampleConfiguration());
        WheelEditorView view(f.model.get(), WheelAppearanceSource{});
        view.resize(520, int(height));
        view.show();
        const double s = f.model->geometry().scale();
        SCOPED_TRACE(testing::Message() << "s=" << s);
        // Makes sure the short window really shrinks the wheel; otherwise the second round would
        // test nothing new.
        if (height < 500) {
            EXPECT_LT(s, 1);
        }
        const QRectF square = view.canvasRect();
        auto sector = [&](int i) { return square.topLeft() + ringPoint(f.model->geometry(), i, 88 * s); };

        // A library action onto the drawn sector 4.
        QMimeData *action = ownData(JsonFields::uuidText(actionB()));
        EXPECT_TRUE(drop(view, action, sector(4)));
        EXPECT_EQ(f.draft.value.activeWheelPreset().layout.slotIDs[4], actionB());
        delete action;

        // A foreign "slot:" text: the drop is refused and moves nothing.
        auto *foreign = new QMimeData;
        foreign->setText(QStringLiteral("slot:0"));
        EXPECT_FALSE(drop(view, foreign, sector(5)));
        // Slot 0 must still hold action A at this point, because the swap below starts from it.
        EXPECT_EQ(f.draft.value.activeWheelPreset().layout.slotIDs[0], actionA());
        EXPECT_FALSE(f.draft.value.activeWheelPreset().layout.slotIDs[5]);
        delete foreign;

        // Our own "slot:" swaps.
        QMimeData *own = ownData(QStringLiteral("slot:0"));
        drop(view, own, sector(5));
        EXPECT_EQ(f.draft.value.activeWheelPreset().layout.slotIDs[5], actionA());
        delete own;

        // Data without a text is refused outright.
        auto *noText = new QMimeData;
        noText->setData(QStringLiteral("application/octet-stream"), "x");
        EXPECT_FALSE(drop(view, noText, sector(6)));
        delete noText;
    }
}

// What the drag's source hears from a drop, as the platform delivers one (enter, a move,
// the drop) with the actions the source offers.
struct DropAnswer
{
    bool accepted;
    Qt::DropAction action;
};

DropAnswer dropAnswer(WheelEditorView &view, QMimeData *data, QPointF at, Qt::DropActions offered)
{
    QDragEnterEvent enter(at.toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(at.toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QDropEvent dropEvent(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &dropEvent);
    QCoreApplication::processEvents();
    // Qt fills in a proposed action even on an event that is then refused, so a refusal is read as
    // IgnoreAction whatever the event still carries.
    return {dropEvent.isAccepted(), dropEvent.isAccepted() ? dropEvent.dropAction() : Qt::IgnoreAction};
}

// A drop the editor does not use is refused, wherever it lands; another program's text is
// never answered as moved (a text editor would delete the dragged text); our own drags are
// the only moves.
TEST(EditorView, OnlyDropsTheEditorUsesAreTakenAndOnlyOurOwnMove)
{
    const QString idB = JsonFields::uuidText(actionB());
    enum class Where { hub, beside, emptySector, folderSector };
    const struct
    {
        const char *what;
        QString text;
        // True for data built by DragPayload in this process, false for bare text as another
        // program would send it.
        bool own;
        Where where;
        // What the source allows. An action id from another program can only be answered with a
        // copy, so a source that offers just a move has to be refused.
        Qt::DropActions offered;
        DropAnswer expected;
        // Where this is unset, the row is normally checked by comparing the whole draft with its
        // state before the drop.
        std::optional<int> filledSlot; // a slot that must hold action B afterwards
    } rows[] = {
        {"a line of text onto the hub", QStringLiteral("一行文字"), false, Where::hub, Qt::CopyAction | Qt::MoveAction,
         {false, Qt::IgnoreAction}, {}},
        {"a line of text beside the ring", QStringLiteral("一行文字"), false, Where::beside,
         Qt::CopyAction | Qt::MoveAction, {false, Qt::IgnoreAction}, {}},
        {"a line of text onto a sector", QStringLiteral("一行文字"), false, Where::emptySector,
         Qt::CopyAction | Qt::MoveAction, {false, Qt::IgnoreAction}, {}},
        {"a foreign slot text onto the hub", QStringLiteral("slot:0"), false, Where::hub, Qt::MoveAction,
         {false, Qt::IgnoreAction}, {}},
        {"an action id from another program is copied", idB, false, Where::emptySector,
         Qt::CopyAction | Qt::MoveAction, {true, Qt::CopyAction}, 5},
        {"an action id from another program that only moves is refused", idB, false, Where::emptySector,
         Qt::MoveAction, {false, Qt::IgnoreAction}, {}},
        {"our library row onto a sector", idB, true, Where::emptySector, Qt::CopyAction | Qt::MoveAction,
         {true, Qt::MoveAction}, 5},
        {"our library row onto the hub is refused", idB, true, Where::hub, Qt::CopyAction | Qt::MoveAction,
         {false, Qt::IgnoreAction}, {}},
        {"our sector dragged onto the hub", QStringLiteral("slot:0"), true, Where::hub, Qt::MoveAction,
         {true, Qt::MoveAction}, {}},
        {"our folder's sector onto a folder lands and changes nothing",
         QStringLiteral("folderslot:") + JsonFields::uuidText(folderF()) + QStringLiteral(":0"), true,
         Where::folderSector, Qt::MoveAction, {true, Qt::MoveAction}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EditorFixture f(sampleConfiguration());
        WheelEditorView view(f.model.get(), WheelAppearanceSource{});
        view.resize(520, 700);
        view.show();
        const QRectF square = view.canvasRect();
        const double s = f.model->geometry().scale();
        const QPointF hub = square.topLeft() + f.model->geometry().centre();
        QPointF at;
        switch (row.where) {
        case Where::hub: at = hub; break;
        // 40 points past the drawn outer edge, which is beyond the 18 points of tolerance that a
        // drop on the ring is given.
        case Where::beside: at = square.topLeft() + ringPoint(f.model->geometry(), 3, 128 * s + 40); break;
        case Where::emptySector: at = square.topLeft() + ringPoint(f.model->geometry(), 5, 88 * s); break;
        case Where::folderSector: at = square.topLeft() + ringPoint(f.model->geometry(), 2, 88 * s); break;
        }
        // A point outside the widget would make a refusal meaningless.
        ASSERT_TRUE(view.rect().contains(at.toPoint()));
        const AppConfiguration before = f.draft.value;
        // Both kinds of data are created on the heap and deleted once the answer has been copied
        // out.
        QMimeData *data = row.own ? ownData(row.text) : new QMimeData;
        if (!row.own)
            data->setText(row.text);
        const DropAnswer answer = dropAnswer(view, data, at, row.offered);
        delete data;
        EXPECT_EQ(answer.accepted, row.expected.accepted);
        EXPECT_EQ(answer.action, row.expected.action);
        if (row.filledSlot) {
            EXPECT_EQ(f.draft.value.activeWheelPreset().layout.slotIDs[*row.filledSlot], actionB());
        } else if (!row.own || row.where != Where::hub) {
            // Our own drags onto the hub are left out, since dropping a sector there may change
            // its slot. The folder sector row does come through here: its drop is accepted, yet
            // the draft must stay equal.
            EXPECT_EQ(f.draft.value, before) << "a refused drop changed the wheel";
        }
    }
}

// A drag's data that counts the reads of its plain text: another program's text comes
// across the X connection at every read.
class CountingMimeData : public QMimeData
{
public:
    // Mutable because Qt reads mime data through a const function.
    mutable int textReads = 0;

protected:
    // Reads of the stored content pass through here. Only the exact type "text/plain" is counted,
    // and the value itself comes from the base class unchanged.
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType == u"text/plain")
            ++textReads;
        return QMimeData::retrieveData(mimeType, type);
    }
};

// A drag moving about the editor reads its text once, when it enters, and still answers
// every position as a drop there would be answered: sector by sector, and anew once a
// folder opens under it.
TEST(EditorView, ADragReadsItsTextOnceAndAnswersEachPosition)
{
    const QString idB = JsonFields::uuidText(actionB());
    const struct
    {
        const char *what;
        bool own;
        Qt::DropAction taken;
    } drags[] = {
        {"an action id from another program", false, Qt::CopyAction},
        {"our library row", true, Qt::MoveAction},
    };
    for (const auto &drag : drags) {
        SCOPED_TRACE(drag.what);
        EditorFixture f(sampleConfiguration());
        WheelEditorView view(f.model.get(), WheelAppearanceSource{});
        view.resize(520, 700);
        view.show();
        const QPointF origin = view.canvasRect().topLeft();
        const double s = f.model->geometry().scale();
        auto sector = [&](int i) { return origin + ringPoint(f.model->geometry(), i, 88 * s); };
        // 166 is the middle of the folder ring, which runs from 136 to 196 at full size.
        auto folderSector = [&](int i) { return origin + ringPoint(f.model->geometry(), i, 166 * s); };
        const QPointF hub = origin + f.model->geometry().centre();

        CountingMimeData data;
        if (drag.own) {
            // ownData returns a plain QMimeData, so its formats are copied one by one into the
            // counting object, the marks of our own drags included.
            const std::unique_ptr<QMimeData> marked(ownData(idB));
            for (const QString &format : marked->formats())
                data.setData(format, marked->data(format));
        } else {
            data.setText(idB);
        }
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // The one event that may read the text; the moves below have to work from what it learned.
        QDragEnterEvent enter(sector(5).toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), drag.taken);
        // The action a move is answered with; none when it is refused.
        auto move = [&](QPointF at) -> std::optional<Qt::DropAction> {
            QDragMoveEvent event(at.toPoint(), offered, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&view, &event);
            // An empty result is a refusal, which keeps it distinct from every action a taken move
            // can be answered with.
            return event.isAccepted() ? std::optional(event.dropAction()) : std::nullopt;
        };
        EXPECT_EQ(move(sector(5)), drag.taken);
        EXPECT_EQ(move(sector(5) + QPointF(3, 2)), drag.taken);
        // A library action has no use on the hub, so the answer must change without a new enter
        // event.
        EXPECT_EQ(move(hub), std::nullopt);
        EXPECT_EQ(move(sector(6)), drag.taken);
        // An open folder takes library drops in its own ring only.
        f.model->openFolderContents(*f.model->folderAtSlot(2), 2);
        // Sector 6 was accepted one move earlier. An answer remembered for that sector would now
        // be wrong, because the folder has opened in between.
        EXPECT_EQ(move(sector(6)), std::nullopt);
        EXPECT_EQ(move(folderSector(4)), drag.taken);
        QDragLeaveEvent leave;
        QApplication::sendEvent(&view, &leave);
        // One read covers the enter, six moves and the leave.
        EXPECT_EQ(data.textReads, 1);
    }
}

// The lit sector as drawn (the pixels that change when sector 0 lights up) lies where
// clicks and drops find sector 0: at full size and scaled down, where a drawing buffer's
// pixel ratio falls below 1.
TEST(EditorView, TheWheelIsDrawnWhereItsSectorsAre)
{
    for (double height : {700.0, 420.0}) {
        AppConfiguration config = sampleConfiguration();
        config.wheelPresets.removeLast(); // no neighbour preset beside the wheel
        // The preset just removed could have been the active one, so the remaining one is made
        // active.
        config.activeWheelPresetID = config.wheelPresets.first().id;
        EditorFixture f(config);
        WheelEditorView view(f.model.get(), WheelAppearanceSource{});
        view.resize(520, int(height));
        view.show();
        const double s = f.model->geometry().scale();
        SCOPED_TRACE(testing::Message() << "s=" << s);
        // The picture once its animations have settled: two grabs alike.
        auto settled = [&view] {
            QImage last = view.grab().toImage();
            // Gives up after 60 rounds of 50 ms, about 3 seconds, and then returns the latest
            // picture.
            for (int i = 0; i < 60; ++i) {
                QTest::qWait(50);
                QImage next = view.grab().toImage();
                if (next == last)
                    break;
                last = next;
            }
            return last;
        };
        // The baseline has no sector lit, so the difference between the two pictures is the
        // highlight of sector 0.
        f.model->highlightSector(std::nullopt);
        const QImage plain = settled();
        f.model->highlightSector(0);
        const QImage lit = settled();
        // Pixels are compared position by position below, which needs pictures of equal size.
        ASSERT_EQ(plain.size(), lit.size());

        // Sector 0 spans 12 o'clock to half past one around the centre drops are measured
        // from: just inside its edges it changes, just outside it does not.
        const QPointF origin = view.canvasRect().topLeft();
        // Tells whether the pixel at an angle, counted clockwise from the sector's start, differs
        // between the pictures. ringPoint gives the middle of a 45 degree sector, hence the 22.5:
        // for 6 degrees the point is turned back by 16.5, for 51 it is turned on by 28.5.
        auto changes = [&](int sector, double degreesFromStart, double radius) {
            const QPointF at = origin + ringPoint(f.model->geometry(), sector, radius * s);
            const QPointF centre = origin + f.model->geometry().centre();
            // Moving the centre to the origin, turning and moving back rotates the point about the
            // wheel's centre instead of the widget's corner.
            const QPointF turned = QTransform().translate(centre.x(), centre.y()).rotate(degreesFromStart - 22.5)
                                       .translate(-centre.x(), -centre.y()).map(at);
            // A widget position is used directly as an image pixel, which relies on the grabbed
            // picture having one pixel per point.
            const QPoint p = turned.toPoint();
            return plain.pixel(p) != lit.pixel(p);
        };
        EXPECT_TRUE(changes(0, 6, 88));
        EXPECT_TRUE(changes(0, 39, 88));
        // Near the outer edge, 10 units inside 128, so the radius is checked as well as the angle.
        EXPECT_TRUE(changes(0, 22.5, 118));
        EXPECT_FALSE(changes(0, -6, 88));
        EXPECT_FALSE(changes(0, 51, 88));
    }
}

TEST(EditorView, FolderSheetSavesWhatWasAsked)
{
    EditorFixture f(sampleConfiguration());
    WheelEditorView view(f.model.get(), WheelAppearanceSource{});
    view.resize(520, 700);
    FolderEditSheet *shown = nullptr;
    // Must be set before the folder is begun, because the sheet is handed over during that call.
    // It is only remembered here and not shown.
    view.presentSheet = [&](FolderEditSheet *sheet) { shown = sheet; };
    f.model->beginCreateFolder(5);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("创建分组"));
    EXPECT_EQ(shown->label(), QStringLiteral("新分组"));
    EXPECT_TRUE(shown->saveButton()->isEnabled());
    shown->labelField()->setText(QStringLiteral("\n"));
    EXPECT_FALSE(shown->saveButton()->isEnabled());
    shown->labelField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(shown->saveButton()->isEnabled());
    // Return in the field must not get round the disabled button.
    QTest::keyClick(shown->labelField(), Qt::Key_Return);
    EXPECT_FALSE(f.model->folderAtSlot(5));
    // A name past the field's 32,767 characters is cut, and the sheet says so.
    shown->labelField()->setText(QString(40'000, QLatin1Char('n')));
    // 40,000 characters go in and 32,767 remain.
    EXPECT_EQ(shown->label().size(), 32'767);
    bool noticed = false;
    for (QLabel *label : shown->findChildren<QLabel *>())
        noticed = noticed || (label->isVisibleTo(shown) && label->text() == QStringLiteral("已达 32,767 个字符的上限，超出的部分没有加入。"));
    EXPECT_TRUE(noticed);
    shown->labelField()->setText(QStringLiteral(" 常用 "));
    ASSERT_TRUE(shown->iconPicker());
    EXPECT_EQ(shown->iconPicker()->selection(), QStringLiteral("folder.fill"));
    // Stops the test here if the picker has no such cell, because the next line uses the pointer.
    ASSERT_TRUE(shown->iconPicker()->cell(QStringLiteral("star.fill")));
    shown->iconPicker()->cell(QStringLiteral("star.fill"))->click();
    EXPECT_EQ(shown->selectedIcon(), QStringLiteral("star.fill"));
    shown->saveButton()->click();
    ASSERT_TRUE(f.model->folderAtSlot(5));
    // The sheet passes the label on and the saved folder has it without the blanks around it.
    EXPECT_EQ(f.model->folderAtSlot(5)->label, QStringLiteral("常用"));
    EXPECT_EQ(f.model->folderAtSlot(5)->icon, QStringLiteral("star.fill"));
    EXPECT_FALSE(f.model->folderEditSlotIndex());
}

TEST(EditorView, SpringSettlesAndOvershootsLittle)
{
    // Both ends must be exact, so that the animation starts without a jump and rests on its
    // target.
    EXPECT_DOUBLE_EQ(WheelEditorView::springProgress(0), 0);
    EXPECT_DOUBLE_EQ(WheelEditorView::springProgress(1), 1);
    double peak = 0;
    for (double t = 0; t <= 1; t += 0.01)
        peak = std::max(peak, WheelEditorView::springProgress(t));
    // The curve has to pass its target, but by less than 6 percent.
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.06);
    // Just before the end the value is already within 0.01 of the target, so the final step to
    // exactly 1 stays small.
    EXPECT_NEAR(WheelEditorView::springProgress(0.99), 1, 0.01);
}

} // namespace
