#include "WheelTestSupport.h"

#include "wheel/StickyNoteWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace wheeltest;

namespace {

const QList<WheelGeometry::ScreenArea> screens = {
    {QRectF(0, 0, 1280, 800), QRectF(0, 30, 1280, 770)},
    {QRectF(1280, 100, 1024, 768), QRectF(1280, 100, 1024, 768)},
};

struct Fixture
{
    QList<ActionItem> notes;
    QList<QPair<QUuid, QString>> saves;
    QList<ActionItem> restored;
    // Set: the disk refuses every write with this text.
    std::optional<QString> writeFailure;
    int answer = 1002;
    int questions = 0;
    int deletedAnswer = 1002;
    int deletedQuestions = 0;
    std::function<void()> configurationChanged;
    std::unique_ptr<StickyNoteWindowController> controller;

    Fixture()
    {
        StickyNoteWindowController::Environment env;
        env.globalStickyNotes = [this] { return notes; };
        // As the store does it: the file is written, then the note in memory changes.
        env.updateStickyNote = [this](const QUuid &id, const QString &text) {
            for (ActionItem &n : notes)
                if (n.id == id) {
                    if (writeFailure)
                        return StickyNoteSaveResult::writeFailed(*writeFailure);
                    n.content = text;
                    saves.append({id, text});
                    return StickyNoteSaveResult::saved();
                }
            return StickyNoteSaveResult::noteMissing();
        };
        env.restoreStickyNote = [this](const ActionItem &note) {
            if (writeFailure)
                return StickyNoteSaveResult::writeFailed(*writeFailure);
            restored.append(note);
            notes.append(note);
            return StickyNoteSaveResult::saved();
        };
        env.observeConfiguration = [this](QObject *, std::function<void()> f) { configurationChanged = f; };
        env.askSaveChanges = [this] {
            ++questions;
            return answer;
        };
        env.askKeepDeletedNote = [this] {
            ++deletedQuestions;
            return deletedAnswer;
        };
        env.screens = [](int *primary) {
            *primary = 0;
            return screens;
        };
        controller = std::make_unique<StickyNoteWindowController>(env);
    }
};

} // namespace

TEST(StickyNoteWindowController, FrameBesideTheAnchorStaysOnScreen)
{
    struct Case
    {
        const char *name;
        bool left;
        QSize size;
        QPointF anchor;
        QRect expected;
    };
    const Case cases[] = {
        {"right of the anchor", false, {420, 108}, {400, 400}, {412, 346, 420, 108}},
        {"left of the anchor", true, {420, 108}, {600, 400}, {168, 346, 420, 108}},
        {"30 from the right edge", false, {420, 108}, {1250, 400}, {860, 346, 420, 108}},
        {"below the top panel", false, {420, 108}, {400, 40}, {412, 30, 420, 108}},
        {"second screen, not at the origin", true, {420, 200}, {1300, 150}, {1280, 100, 420, 200}},
        {"taller than the area: bottom-aligned", false, {420, 900}, {400, 400}, {412, -100, 420, 900}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(StickyNoteWindowController::frameNearAnchor(k.left, k.size, k.anchor, screens, 0), k.expected)
            << k.name;
}

// The distance from a point to the nearest point of a rectangle (0 inside it).
double distanceTo(const QRectF &r, QPointF p)
{
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::hypot(dx, dy);
}

TEST(StickyNoteWindowController, ANoteBesideTheWheelLeavesItsRimFree)
{
    // The anchor of a note sector lies on the wheel's rim (the main ring's, or the folder
    // ring's while one is open). Beside every sector, on the side it opens to, the window
    // keeps the gap from the rim and no more, centred on its anchor's height.
    const QPointF centre(640, 420);
    const struct
    {
        double radius;
        QSize size;
    } wheels[] = {{128, {420, 108}}, {128, {420, 360}}, {196, {420, 200}}};
    for (const auto &wheel : wheels) {
        for (int sector = 0; sector < 8; ++sector) {
            SCOPED_TRACE(testing::Message() << "radius " << wheel.radius << " height " << wheel.size.height()
                                            << " sector " << sector);
            const double theta = (sector + 0.5) * 2 * std::numbers::pi / 8 - std::numbers::pi / 2;
            const QPointF anchor = centre + wheel.radius * QPointF(std::cos(theta), std::sin(theta));
            const bool left = anchor.x() < centre.x();
            const QRect frame = StickyNoteWindowController::frameNearAnchor(
                left, wheel.size, anchor, screens, 0, WheelGeometry::Disc{centre, wheel.radius});
            const QRectF shown(frame.x(), frame.y(), frame.width(), frame.height()); // edges as drawn
            EXPECT_NEAR(distanceTo(shown, centre), wheel.radius + 12, 1);
            EXPECT_NEAR(shown.center().y(), anchor.y(), 1);
            EXPECT_TRUE(left ? shown.right() < centre.x() : shown.left() > centre.x());
        }
    }
    // A wheel near the screen's left edge: a note that opens to the left has no room
    // there and takes the right side, clear of the rim, rather than cover the wheel.
    const QPointF nearEdge(300, 420);
    const QPointF topLeft = nearEdge + 128 * QPointF(std::cos(-1.96), std::sin(-1.96));
    const QRect flipped = StickyNoteWindowController::frameNearAnchor(true, {420, 108}, topLeft, screens, 0,
                                                                      WheelGeometry::Disc{nearEdge, 128});
    EXPECT_GT(flipped.left(), nearEdge.x());
    EXPECT_NEAR(distanceTo(QRectF(flipped.x(), flipped.y(), flipped.width(), flipped.height()), nearEdge), 140, 1);
    // A screen too narrow for the window on either side (960 wide, as 1920 pixels at a
    // ratio of 2): pushed back by the edge, it moves up out of the rim's way.
    const QList<WheelGeometry::ScreenArea> small = {{QRectF(0, 0, 960, 540), QRectF(0, 0, 960, 540)}};
    const QPointF middle(480, 270);
    const QRect up = StickyNoteWindowController::frameNearAnchor(
        true, {420, 108}, middle + QPointF(-49, -118), small, 0, WheelGeometry::Disc{middle, 128});
    EXPECT_TRUE(QRect(0, 0, 960, 540).contains(up));
    EXPECT_GE(distanceTo(QRectF(up.x(), up.y(), up.width(), up.height()), middle), 139);
    // Without a wheel (it has gone) the window stays beside its anchor.
    EXPECT_EQ(StickyNoteWindowController::frameNearAnchor(false, {420, 108}, {400, 400}, screens, 0),
              QRect(412, 346, 420, 108));
}

TEST(StickyNoteWindowController, APreviewAndAPinnedNoteOpenClearOfTheShownWheel)
{
    const QPointF centre(640, 420);
    const ActionItem note = action("甲", ActionType::stickyNote);
    StickyNoteWindowController::Environment env;
    env.globalStickyNotes = [note] { return QList<ActionItem>{note}; };
    env.screens = [](int *primary) {
        *primary = 0;
        return screens;
    };
    env.shownWheel = [centre] { return WheelGeometry::Disc{centre, 128}; };
    StickyNoteWindowController controller(env);
    // The top-right sector's anchor on the rim: beside it the window would reach over the
    // rim. The pinned note opens where its preview was.
    const QPointF anchor = centre + QPointF(49, -118);
    controller.showPreview(note, false, anchor);
    ASSERT_TRUE(controller.previewWindow());
    const QRect preview = controller.previewWindow()->window()->geometry();
    EXPECT_NEAR(distanceTo(QRectF(preview), centre), 140, 1);
    controller.pin(note, false, anchor);
    const auto pinned = controller.pinnedWindows().value(note.id);
    ASSERT_TRUE(pinned && pinned->window());
    EXPECT_EQ(pinned->window()->geometry(), preview);
}

TEST(StickyNoteWindowController, HeightFollowsTheText)
{
    using W = StickyNoteNativeWindow;
    EXPECT_EQ(W::heightForText("一行", W::Mode::pinned), 108);
    const QString longText = QString("很长的一段便签文字。").repeated(400);
    EXPECT_EQ(W::heightForText(longText, W::Mode::preview), 360);
    EXPECT_EQ(W::heightForText(longText, W::Mode::pinned), 520);
}

TEST(StickyNoteWindowController, PreviewIsReusedForTheSameNoteAndReplacedForAnother)
{
    Fixture fx;
    const ActionItem a = action("甲", ActionType::stickyNote);
    const ActionItem b = action("乙", ActionType::stickyNote);
    fx.controller->showPreview(a, false, {400, 400});
    StickyNoteNativeWindow *first = fx.controller->previewWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->window()->textView()->isReadOnly());
    fx.controller->showPreview(a, true, {600, 400});
    EXPECT_EQ(fx.controller->previewWindow(), first);
    EXPECT_EQ(first->window()->geometry().right(), 600 - 12 - 1);
    fx.controller->showPreview(b, true, {600, 400});
    EXPECT_NE(fx.controller->previewWindow(), first);
    EXPECT_EQ(fx.controller->previewActionID(), b.id);
    fx.controller->showPreview(action("x"), true, {600, 400}); // not a note: hides
    EXPECT_FALSE(fx.controller->previewWindow());
}

TEST(StickyNoteWindowController, PinSaveAndCloseWithUnsavedEdits)
{
    Fixture fx;
    ActionItem note = action("便签", ActionType::stickyNote);
    fx.notes = {note};
    fx.controller->showPreview(note, false, {400, 400});
    fx.controller->pin(note, false, {400, 400});
    EXPECT_FALSE(fx.controller->previewWindow());
    ASSERT_EQ(fx.controller->pinnedWindows().size(), 1);
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->window()->textView()->isReadOnly());

    // Ctrl+S saves and marks the title for 1.2 s, never twice.
    window->window()->textView()->setPlainText("新的内容");
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "s");
    QApplication::sendEvent(window->window()->textView(), &save);
    QApplication::sendEvent(window->window()->textView(), &save);
    ASSERT_EQ(fx.saves.size(), 2);
    EXPECT_EQ(fx.saves[0].first, note.id);
    EXPECT_EQ(fx.saves[0].second, "新的内容");
    EXPECT_EQ(window->window()->windowTitle(), "便签 — 已保存");
    ASSERT_TRUE(waitFor([&] { return window->window()->windowTitle() == "便签"; }, 2000));

    // Pinning the same note again moves the window and keeps its unsaved edits.
    window->window()->textView()->setPlainText("未保存");
    fx.controller->pin(note, true, {900, 400});
    EXPECT_EQ(fx.controller->pinnedWindows().value(note.id), window);
    EXPECT_EQ(window->text(), "未保存");

    // Closing with unsaved edits: cancel keeps it, discard closes without saving.
    fx.answer = 1002;
    EXPECT_FALSE(window->window()->close());
    EXPECT_EQ(fx.controller->pinnedWindows().size(), 1);
    fx.answer = 1001;
    EXPECT_TRUE(window->window()->close());
    EXPECT_EQ(fx.saves.size(), 2);
    EXPECT_TRUE(fx.controller->pinnedWindows().isEmpty());
}

TEST(StickyNoteWindowController, ConfigurationChangesRetitleAndReload)
{
    Fixture fx;
    ActionItem note = action("旧名", ActionType::stickyNote);
    fx.notes = {note};
    fx.controller->pin(note, false, {400, 400});
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
    ASSERT_TRUE(window);
    fx.notes[0].label = "新名";
    fx.notes[0].content = "外部修改";
    fx.configurationChanged();
    EXPECT_EQ(fx.controller->pinnedWindows().value(note.id), window);
    EXPECT_EQ(fx.controller->pinnedWindows().size(), 1);
    EXPECT_EQ(window->window()->windowTitle(), "新名");
    EXPECT_EQ(window->text(), "外部修改");
    // Unsaved edits are never replaced.
    window->window()->textView()->setPlainText("我的编辑");
    fx.notes[0].content = "又一次修改";
    fx.configurationChanged();
    EXPECT_EQ(window->text(), "我的编辑");
}

namespace {

void pressSave(StickyNoteNativeWindow *window)
{
    QKeyEvent save(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "s");
    QApplication::sendEvent(window->window()->textView(), &save);
}

} // namespace

// "已保存" only when the text reached the file; a failed write says why in the window and
// keeps the text as unsaved edits, so closing still asks.
TEST(StickyNoteWindowController, AFailedSaveIsShownAndKeepsTheText)
{
    Fixture fx;
    const ActionItem note = action("便签", ActionType::stickyNote);
    fx.notes = {note};
    fx.controller->pin(note, false, {400, 400});
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
    ASSERT_TRUE(window);
    window->window()->textView()->setPlainText("写不进去的文字");
    fx.writeFailure = QStringLiteral("无法写入“sticky-notes.json”：磁盘已满");
    pressSave(window);
    EXPECT_EQ(window->window()->notice(), StickyNoteNativeWindow::saveFailureNotice(*fx.writeFailure));
    EXPECT_EQ(window->window()->windowTitle(), "便签");
    EXPECT_EQ(window->text(), "写不进去的文字");
    EXPECT_TRUE(window->hasUnsavedEdits());
    // Closing with "保存" while the disk still refuses: the window stays, with the text.
    fx.answer = 1000;
    EXPECT_FALSE(window->window()->close());
    EXPECT_EQ(fx.controller->pinnedWindows().value(note.id), window);
    EXPECT_EQ(window->text(), "写不进去的文字");
    // Once the disk takes it, the save is marked and the notice goes.
    fx.writeFailure.reset();
    pressSave(window);
    EXPECT_EQ(window->window()->windowTitle(), "便签 — 已保存");
    EXPECT_FALSE(window->hasUnsavedEdits());
    EXPECT_TRUE(window->window()->notice().isEmpty());
}

// A notice that grows a window standing on the bottom of the screen moves it up as far,
// so its lower edge (and the notice) stays on screen.
TEST(StickyNoteWindowController, ANoticeThatGrowsTheWindowKeepsItOnScreen)
{
    Fixture fx;
    const ActionItem note = action("便签", ActionType::stickyNote);
    fx.notes = {note};
    fx.controller->pin(note, false, {400, 400});
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
    ASSERT_TRUE(window);
    StickyNoteWindow *w = window->window();
    ASSERT_TRUE(w->isVisible());
    w->textView()->setPlainText(QString(40, QLatin1Char('\n')).repeated(10));
    const QRect area = w->screen()->availableGeometry();
    w->move(w->x(), area.bottom() - w->frameGeometry().height() + 1);
    ASSERT_EQ(w->frameGeometry().bottom(), area.bottom());
    const int heightBefore = w->height();
    fx.writeFailure = QStringLiteral("无法写入“sticky-notes.json”：磁盘已满");
    pressSave(window);
    ASSERT_FALSE(window->window()->notice().isEmpty());
    EXPECT_GT(w->height(), heightBefore);
    EXPECT_LE(w->frameGeometry().bottom(), area.bottom());
    EXPECT_GE(w->frameGeometry().top(), area.top());
}

// A note deleted elsewhere while its window is open: the window says so, keeps the text,
// and the text can be kept as the note again (Ctrl+S, or "存为新便签" when closing).
TEST(StickyNoteWindowController, ANoteDeletedMeanwhileIsNeverSilentlyLost)
{
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "deletion announced" : "deletion found by the save");
        Fixture fx;
        const ActionItem note = action("会议记录", ActionType::stickyNote);
        fx.notes = {note};
        fx.controller->pin(note, false, {400, 400});
        StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
        ASSERT_TRUE(window);
        window->window()->textView()->setPlainText("删除前写的字");
        fx.notes.clear();
        if (announced) {
            fx.configurationChanged();
        } else {
            pressSave(window); // nothing stored, nothing marked saved
            EXPECT_TRUE(fx.saves.isEmpty());
        }
        EXPECT_TRUE(window->isNoteDeleted());
        EXPECT_EQ(window->window()->windowTitle(), "会议记录 — 已删除");
        EXPECT_EQ(window->window()->notice(), StickyNoteNativeWindow::deletedNotice);
        EXPECT_EQ(window->text(), "删除前写的字");
        // The notice adds its own room; the text keeps the room it had.
        EXPECT_GT(window->window()->noticeHeight(), 0);
        EXPECT_EQ(window->window()->height(),
                  StickyNoteNativeWindow::heightForText(window->text(), StickyNoteNativeWindow::Mode::pinned)
                      + window->window()->noticeHeight());

        // Closing asks; "取消" keeps the window and its text.
        fx.deletedAnswer = 1002;
        EXPECT_FALSE(window->window()->close());
        EXPECT_EQ(fx.deletedQuestions, 1);
        EXPECT_EQ(window->text(), "删除前写的字");

        // Ctrl+S now keeps the text as the note again, under its own id and label.
        pressSave(window);
        ASSERT_EQ(fx.restored.size(), 1);
        EXPECT_EQ(fx.restored[0].id, note.id);
        EXPECT_EQ(fx.restored[0].label, "会议记录");
        EXPECT_EQ(fx.restored[0].type, ActionType::stickyNote);
        EXPECT_EQ(fx.restored[0].content, "删除前写的字");
        EXPECT_FALSE(window->isNoteDeleted());
        EXPECT_EQ(window->window()->windowTitle(), "会议记录 — 已保存");
        EXPECT_TRUE(window->window()->notice().isEmpty());
    }

    // Deleted again, closed with "存为新便签": kept, then closed. With "不保存": closed.
    for (const int answer : {1000, 1001}) {
        Fixture fx;
        const ActionItem note = action("草稿", ActionType::stickyNote);
        fx.notes = {note};
        fx.controller->pin(note, false, {400, 400});
        StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
        fx.notes.clear();
        fx.configurationChanged();
        fx.deletedAnswer = answer;
        EXPECT_TRUE(window->window()->close());
        EXPECT_EQ(fx.restored.size(), answer == 1000 ? 1 : 0);
        EXPECT_TRUE(fx.controller->pinnedWindows().isEmpty());
    }
}

// Pinned windows belong to their note: two notes with one label each get a window, a
// save goes to the note of its own window, and a rename keeps the window with its note.
TEST(StickyNoteWindowController, PinnedWindowsBelongToTheirNoteNotToItsLabel)
{
    Fixture fx;
    ActionItem first = action("待办", ActionType::stickyNote);
    ActionItem second = action("待办", ActionType::stickyNote);
    fx.notes = {first, second};
    fx.controller->pin(first, false, {400, 400});
    fx.controller->pin(second, false, {600, 400});
    ASSERT_EQ(fx.controller->pinnedWindows().size(), 2);
    StickyNoteNativeWindow *a = fx.controller->pinnedWindows().value(first.id);
    StickyNoteNativeWindow *b = fx.controller->pinnedWindows().value(second.id);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->text(), first.content.value());
    EXPECT_EQ(b->text(), second.content.value());

    b->window()->textView()->setPlainText("第二条的新内容");
    pressSave(b);
    ASSERT_EQ(fx.saves.size(), 1);
    EXPECT_EQ(fx.saves[0].first, second.id);
    EXPECT_EQ(b->window()->windowTitle(), "待办 — 已保存");
    EXPECT_EQ(a->window()->windowTitle(), "待办");

    // Renaming the first one: both windows stay, each with its own note.
    fx.notes[0].label = "已改名";
    fx.configurationChanged();
    EXPECT_EQ(fx.controller->pinnedWindows().value(first.id), a);
    EXPECT_EQ(fx.controller->pinnedWindows().value(second.id), b);
    EXPECT_EQ(a->window()->windowTitle(), "已改名");
    // Pinning the renamed note again brings its window, not a new one.
    first.label = "已改名";
    fx.controller->pin(first, true, {900, 400});
    EXPECT_EQ(fx.controller->pinnedWindows().size(), 2);
    EXPECT_EQ(fx.controller->pinnedWindows().value(first.id), a);
    // A minimised window with unsaved edits comes back as it was when pinned again.
    b->window()->textView()->setPlainText("最小化前未保存");
    b->window()->showMinimized();
    fx.controller->pin(second, false, {600, 400});
    EXPECT_EQ(fx.controller->pinnedWindows().value(second.id), b);
    EXPECT_FALSE(b->window()->isMinimized());
    EXPECT_EQ(b->text(), "最小化前未保存");
    // Closing one leaves the other.
    EXPECT_TRUE(a->window()->close());
    EXPECT_EQ(fx.controller->pinnedWindows().size(), 1);
    EXPECT_EQ(fx.controller->pinnedWindows().value(second.id), b);
}

namespace {

// One pinned window of the fixture's only note, in the state a case asks for.
enum class NoteState { edited, deletedAnnounced, deletedUnannounced, deletedUntouched, untouched };

StickyNoteNativeWindow *pinInState(Fixture &fx, const ActionItem &note, NoteState state, const QString &text)
{
    fx.notes = {note};
    fx.controller->pin(note, false, {400, 400});
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value(note.id);
    if (!window)
        return nullptr;
    if (state != NoteState::untouched && state != NoteState::deletedUntouched)
        window->window()->textView()->setPlainText(text);
    if (state != NoteState::edited && state != NoteState::untouched) {
        fx.notes.clear();
        if (state != NoteState::deletedUnannounced)
            fx.configurationChanged();
    }
    return window;
}

} // namespace

// A quit nobody watches (a signal, the session ending) asks nothing and leaves no text only
// in a window: it goes to its note, or, the note deleted meanwhile, back into the list as
// that note. What the disk refuses is counted, and still nothing waits on a question.
TEST(StickyNoteWindowController, AQuitNobodyWatchesStoresEveryTextWithoutAsking)
{
    struct Case
    {
        const char *name;
        NoteState state;
        bool diskRefuses;
        int failures;
        int updates;  // saves into the existing note
        int restores; // notes put back into the list
    };
    const Case cases[] = {
        {"edited note", NoteState::edited, false, 0, 1, 0},
        {"deleted, window told", NoteState::deletedAnnounced, false, 0, 0, 1},
        {"deleted, window not told yet", NoteState::deletedUnannounced, false, 0, 0, 1},
        {"deleted, text untouched", NoteState::deletedUntouched, false, 0, 0, 1},
        {"nothing unsaved", NoteState::untouched, false, 0, 0, 0},
        {"edited, disk full", NoteState::edited, true, 1, 0, 0},
        {"deleted, disk full", NoteState::deletedAnnounced, true, 1, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Fixture fx;
        fx.answer = 1002; // a question would keep the window open
        fx.deletedAnswer = 1002;
        const ActionItem note = action("会议记录", ActionType::stickyNote);
        StickyNoteNativeWindow *window = pinInState(fx, note, k.state, "退出前写的字");
        ASSERT_TRUE(window);
        const QString text = window->text();
        if (k.diskRefuses)
            fx.writeFailure = QStringLiteral("磁盘已满");

        EXPECT_EQ(fx.controller->storeTextsWithoutAsking(), k.failures);
        EXPECT_EQ(fx.questions + fx.deletedQuestions, 0);
        EXPECT_EQ(fx.saves.size(), k.updates);
        if (k.updates == 1) {
            EXPECT_EQ(fx.saves[0], qMakePair(note.id, text));
        }
        ASSERT_EQ(fx.restored.size(), k.restores);
        if (k.restores == 1) {
            EXPECT_EQ(fx.restored[0].id, note.id);
            EXPECT_EQ(fx.restored[0].label, "会议记录");
            EXPECT_EQ(fx.restored[0].content, text);
        }
        // Stored: the window holds nothing of its own any more. Refused: the text is still
        // the window's, should the program go on.
        EXPECT_EQ(window->hasTextOnlyHere(), k.failures > 0);
        EXPECT_EQ(window->text(), text);
        if (k.failures == 0) {
            EXPECT_TRUE(window->window()->close());
            EXPECT_EQ(fx.questions + fx.deletedQuestions, 0);
        }
    }
}

// A quit the user chose asks as closing does, about each window whose text is not stored,
// with that window on screen (a minimised one comes back); keeping one stops there.
TEST(StickyNoteWindowController, AQuitTheUserChoseAsksAboutEachUnstoredTextInSight)
{
    Fixture fx;
    const ActionItem edited = action("草稿", ActionType::stickyNote);
    const ActionItem clean = action("清单", ActionType::stickyNote);
    fx.notes = {edited, clean};
    fx.controller->pin(edited, false, {400, 400});
    fx.controller->pin(clean, false, {600, 400});
    StickyNoteNativeWindow *a = fx.controller->pinnedWindows().value(edited.id);
    StickyNoteNativeWindow *b = fx.controller->pinnedWindows().value(clean.id);
    ASSERT_TRUE(a && b);
    a->window()->textView()->setPlainText("还没保存");
    a->window()->showMinimized();

    // "取消": the quit stops, the window stays with its text, back on screen.
    fx.answer = 1002;
    EXPECT_FALSE(fx.controller->closeWindowsWithUnstoredText());
    EXPECT_EQ(fx.questions, 1);
    EXPECT_FALSE(a->window()->isMinimized());
    EXPECT_TRUE(a->window()->isVisible());
    EXPECT_EQ(a->text(), "还没保存");
    EXPECT_EQ(fx.controller->pinnedWindows().size(), 2);

    // "保存": stored and closed; the window with nothing unstored is not asked about.
    fx.answer = 1000;
    EXPECT_TRUE(fx.controller->closeWindowsWithUnstoredText());
    EXPECT_EQ(fx.questions, 2);
    ASSERT_EQ(fx.saves.size(), 1);
    EXPECT_EQ(fx.saves[0], qMakePair(edited.id, QStringLiteral("还没保存")));
    EXPECT_FALSE(fx.controller->pinnedWindows().contains(edited.id));

    // A note deleted meanwhile asks its own question; "存为新便签" keeps it.
    const ActionItem gone = action("旧便签", ActionType::stickyNote);
    fx.notes.append(gone);
    fx.controller->pin(gone, false, {800, 400});
    fx.notes.removeLast();
    fx.configurationChanged();
    fx.deletedAnswer = 1000;
    EXPECT_TRUE(fx.controller->closeWindowsWithUnstoredText());
    EXPECT_EQ(fx.deletedQuestions, 1);
    ASSERT_EQ(fx.restored.size(), 1);
    EXPECT_EQ(fx.restored[0].id, gone.id);
}
