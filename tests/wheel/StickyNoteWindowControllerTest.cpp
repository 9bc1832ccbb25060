#include "WheelTestSupport.h"

#include "wheel/StickyNoteWindowController.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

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
    int answer = 1002;
    std::function<void()> configurationChanged;
    std::unique_ptr<StickyNoteWindowController> controller;

    Fixture()
    {
        StickyNoteWindowController::Environment env;
        env.globalStickyNotes = [this] { return notes; };
        env.updateStickyNote = [this](const QUuid &id, const QString &text) {
            saves.append({id, text});
            for (ActionItem &n : notes)
                if (n.id == id)
                    n.content = text;
        };
        env.observeConfiguration = [this](QObject *, std::function<void()> f) { configurationChanged = f; };
        env.askSaveChanges = [this] { return answer; };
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
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value("便签");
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
    EXPECT_EQ(fx.controller->pinnedWindows().value("便签"), window);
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
    StickyNoteNativeWindow *window = fx.controller->pinnedWindows().value("旧名");
    ASSERT_TRUE(window);
    fx.notes[0].label = "新名";
    fx.notes[0].content = "外部修改";
    fx.configurationChanged();
    EXPECT_EQ(fx.controller->pinnedWindows().value("新名"), window);
    EXPECT_FALSE(fx.controller->pinnedWindows().contains("旧名"));
    EXPECT_EQ(window->window()->windowTitle(), "新名");
    EXPECT_EQ(window->text(), "外部修改");
    // Unsaved edits are never replaced.
    window->window()->textView()->setPlainText("我的编辑");
    fx.notes[0].content = "又一次修改";
    fx.configurationChanged();
    EXPECT_EQ(window->text(), "我的编辑");
}
