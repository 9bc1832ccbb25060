#include "actions/ShortcutParser.h"
#include "actions/ShortcutRecorder.h"
#include "editors/MenuChipButton.h"
#include "editors/ModifierKeyButton.h"
#include "editors/SegmentedPicker.h"
#include "editors/ShortcutDisplayBox.h"
#include "editors/ShortcutInputModel.h"
#include "editors/ShortcutInputView.h"
#include "fakes/FakeKeyRecorderTap.h"
#include "support/QtTestPrinters.h"
#include "actions/ScriptFakeUi.h"
#include "support/AlertChecks.h"
#include "support/KeyboardStops.h"

#include "editors/EditorColors.h"
#include "settings/ActionEditSheet.h"
#include "ui/AppearanceSettingsStore.h"
#include "settings/ActionEditorSheetHost.h"
#include "settings/ActionEditorSheetRegistry.h"

#include <QDialog>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using kvtest::processEventsUntil;
using Mode = ShortcutInputModel::InputMode;

namespace {

constexpr quint64 kCmd = ShortcutParser::CommandFlag;
constexpr quint64 kShift = ShortcutParser::ShiftFlag;

// A recorder on a fake tap and a clock that moves only when the test moves it.
struct RecorderRig
{
    RecorderRig()
    {
        ShortcutRecorder::Environment env;
        env.tap = &tap;
        env.isTrusted = [this] { return trusted; };
        env.now = [this] { return clock; };
        recorder = std::make_unique<ShortcutRecorder>(env);
    }
    ShortcutRecorder::Environment environment()
    {
        ShortcutRecorder::Environment env;
        env.tap = &tap;
        env.isTrusted = [this] { return trusted; };
        env.now = [this] { return clock; };
        return env;
    }
    FakeKeyRecorderTap tap;
    bool trusted = true;
    double clock = 100.0;
    std::unique_ptr<ShortcutRecorder> recorder;
};

struct ModelRig : RecorderRig
{
    explicit ModelRig(const QString &text = QStringLiteral("cmd+c"), bool presets = true)
        : model(*recorder, [this] { return trusted; }, presets)
    {
        model.setShortcut(text);
        model.viewShown();
    }
    ShortcutInputModel model;
};

} // namespace

// Each row: starting text, what the user does in the manual or preset mode, the stored text.
TEST(ShortcutInputModel, ManualControlsAndPresetsWriteTheStoredText)
{
    struct Row
    {
        const char *name;
        QString start;
        std::function<void(ShortcutInputModel &)> act;
        QString expected;
    };
    const QString macro = *ShortcutParser::encodeMacro({{0, true, 0, 0}, {0, false, 0, 10}});
    const QList<Row> rows = {
        {"shift on with z", QStringLiteral("cmd+c"),
         [](ShortcutInputModel &m) { m.setSelectedKey(QStringLiteral("z")); m.setUseShift(true); },
         QStringLiteral("cmd+shift+z")},
        {"every modifier off gives the bare key", QStringLiteral("cmd+z"),
         [](ShortcutInputModel &m) { m.setUseCmd(false); }, QStringLiteral("z")},
        {"all four in stored order", QStringLiteral("shift+a"),
         [](ShortcutInputModel &m) { m.setUseOpt(true); m.setUseCtrl(true); m.setUseCmd(true); },
         QStringLiteral("cmd+ctrl+opt+shift+a")},
        {"function key from the menu", QStringLiteral("cmd+c"),
         [](ShortcutInputModel &m) { m.setSelectedKey(QStringLiteral("f5")); }, QStringLiteral("cmd+f5")},
        {"preset redo", QStringLiteral("cmd+c"),
         [](ShortcutInputModel &m) { m.applyShortcutText(QStringLiteral("cmd+shift+z")); },
         QStringLiteral("cmd+shift+z")},
        {"preset text is lower-cased", QStringLiteral("cmd+c"),
         [](ShortcutInputModel &m) { m.applyShortcutText(QStringLiteral("CMD+A")); }, QStringLiteral("cmd+a")},
        {"modifier click keeps the combinations after ;", QStringLiteral("cmd+c;cmd+v"),
         [](ShortcutInputModel &m) { m.setUseShift(true); }, QStringLiteral("cmd+shift+c;cmd+v")},
        {"key choice keeps three further combinations", QStringLiteral(" cmd+c ; opt+tab;;shift+f1"),
         [](ShortcutInputModel &m) { m.setSelectedKey(QStringLiteral("x")); },
         QStringLiteral("cmd+x; opt+tab;;shift+f1")},
        {"an unparsable first piece is the one replaced", QStringLiteral("nokey;cmd+v"),
         [](ShortcutInputModel &m) { m.setSelectedKey(QStringLiteral("q")); }, QStringLiteral("cmd+q;cmd+v")},
        {"a keycode key writes nothing until a key is chosen", QStringLiteral("cmd+keycode:200"),
         [](ShortcutInputModel &m) { m.setUseShift(true); }, QStringLiteral("cmd+keycode:200")},
        {"a macro is never overwritten by the buttons", macro,
         [](ShortcutInputModel &m) { m.setUseShift(true); m.setSelectedKey(QStringLiteral("q")); },
         macro},
    };
    for (const Row &row : rows) {
        ModelRig rig(row.start);
        row.act(rig.model);
        EXPECT_EQ(rig.model.shortcut(), row.expected) << row.name;
    }
}

TEST(ShortcutInputModel, ControlsMirrorTheFirstCombinationAndPresetsKeepTheMode)
{
    ModelRig rig(QStringLiteral("cmd+c"));
    EXPECT_TRUE(rig.model.useCmd());
    EXPECT_FALSE(rig.model.useCtrl() || rig.model.useOpt() || rig.model.useShift());
    EXPECT_EQ(rig.model.selectedKey(), QStringLiteral("c"));
    EXPECT_EQ(rig.model.displayedText(), QStringLiteral("Ctrl+C"));

    rig.model.setInputMode(Mode::preset);
    rig.model.applyShortcutText(QStringLiteral("cmd+shift+z"));
    EXPECT_TRUE(rig.model.useCmd() && rig.model.useShift());
    EXPECT_EQ(rig.model.selectedKey(), QStringLiteral("z"));
    EXPECT_EQ(rig.model.inputMode(), Mode::preset);

    // A change from the caller re-derives the controls (no intermediate text is written).
    QStringList written;
    QObject::connect(&rig.model, &ShortcutInputModel::shortcutChanged,
                     [&](const QString &t) { written << t; });
    rig.model.setShortcut(QStringLiteral("opt+return;cmd+v"));
    EXPECT_EQ(written, QStringList{QStringLiteral("opt+return;cmd+v")});
    EXPECT_TRUE(rig.model.useOpt());
    EXPECT_FALSE(rig.model.useCmd());
    EXPECT_EQ(rig.model.selectedKey(), QStringLiteral("return"));
    EXPECT_TRUE(rig.model.hasFurtherCombinations());

    // Nothing parses: "未设置", the controls stay.
    rig.model.setShortcut(QStringLiteral(""));
    EXPECT_EQ(rig.model.displayedText(), QStringLiteral("未设置"));
    EXPECT_TRUE(rig.model.useOpt());
}

TEST(ShortcutInputModel, ModesAndFontSizes)
{
    ModelRig withPresets;
    EXPECT_EQ(withPresets.model.availableModes(), (QList<Mode>{Mode::record, Mode::manual, Mode::preset}));
    ModelRig without(QStringLiteral("cmd+c"), false);
    EXPECT_EQ(without.model.availableModes(), (QList<Mode>{Mode::record, Mode::manual}));
    without.model.setInputMode(Mode::preset);
    EXPECT_EQ(without.model.inputMode(), Mode::record);

    // A long macro is drawn at 11 points, a long key list at 13.
    QList<RecordedKeyStroke> strokes;
    for (int i = 0; i < 12; ++i)
        strokes << RecordedKeyStroke{quint16(i), i % 2 == 0, kCmd | kShift, 30};
    ModelRig macro(*ShortcutParser::encodeMacro(strokes));
    EXPECT_GT(macro.model.displayedText().size(), 120);
    EXPECT_EQ(macro.model.displayFontSize(), 11);
    EXPECT_EQ(withPresets.model.displayFontSize(), 15);
}

TEST(ShortcutInputModel, RecordingFromTheDesktopTapWritesTheMacro)
{
    ModelRig rig(QStringLiteral("cmd+c"));
    rig.model.setInputMode(Mode::manual);
    rig.model.setInputMode(Mode::record);
    rig.model.toggleRecording();
    ASSERT_TRUE(rig.model.isRecording());
    EXPECT_EQ(rig.tap.startCount, 1);
    EXPECT_EQ(rig.model.displayedText(), QStringLiteral("宏录制中…"));
    EXPECT_TRUE(rig.model.recordingHint().startsWith(QStringLiteral("正在录制，点击「停止宏录制」保存。单次最长 10 秒，超时自动保存。")));
    EXPECT_TRUE(rig.model.recordingHint().contains(QStringLiteral("整个桌面")));

    rig.tap.type(6, true, kCmd);
    rig.clock += 0.2;
    rig.tap.type(6, false, kCmd);
    EXPECT_TRUE(rig.model.isShowingMacro());
    EXPECT_EQ(rig.model.displayedText(), QStringLiteral("Ctrl+Z 按下 → 200ms → Ctrl+Z 松开"));
    EXPECT_EQ(rig.model.shortcut(), QStringLiteral("cmd+c")); // not yet written

    rig.model.toggleRecording();
    EXPECT_FALSE(rig.model.isRecording());
    EXPECT_EQ(rig.tap.stopCount, 1);
    const auto strokes = ShortcutParser::decodeMacro(rig.model.shortcut());
    ASSERT_TRUE(strokes.has_value());
    EXPECT_EQ(strokes->size(), 2);
    EXPECT_EQ(rig.model.inputMode(), Mode::record);
    // The buttons never overwrite it.
    rig.model.setUseShift(!rig.model.useShift());
    EXPECT_TRUE(ShortcutParser::decodeMacro(rig.model.shortcut()).has_value());
}

TEST(ShortcutInputModel, RecordingWithoutStrokesOrLeftForAnotherModeChangesNothing)
{
    ModelRig rig(QStringLiteral("cmd+v"));
    rig.model.toggleRecording();
    rig.model.toggleRecording();
    EXPECT_EQ(rig.model.shortcut(), QStringLiteral("cmd+v"));

    rig.model.toggleRecording();
    rig.tap.type(0, true, 0);
    rig.model.setInputMode(Mode::manual);
    EXPECT_FALSE(rig.model.isRecording());
    EXPECT_FALSE(rig.tap.isRecording());
    EXPECT_EQ(rig.model.shortcut(), QStringLiteral("cmd+v"));

    // Without the desktop tap the hint says so.
    rig.trusted = false;
    rig.model.setInputMode(Mode::record);
    rig.model.toggleRecording();
    EXPECT_TRUE(rig.model.recordingHint().endsWith(QStringLiteral("秒。请授予辅助功能以拦截系统快捷键。")));
    rig.model.viewRemoved();
    EXPECT_FALSE(rig.model.isRecording());
}

// The countdown and the time limit follow the recorder's clock, however late the event
// loop comes round on a busy machine: seven seconds on, three remain; ten on, the
// recording ends and is saved.
TEST(ShortcutInputModel, TheTenSecondLimitEndsAndSavesTheRecording)
{
    ModelRig rig;
    rig.model.toggleRecording();
    EXPECT_EQ(rig.model.recordingSecondsRemaining(), 10);
    rig.tap.type(0, true, 0);
    rig.tap.type(0, false, 0);
    rig.clock += 7.0;
    ASSERT_TRUE(processEventsUntil([&] { return rig.model.recordingSecondsRemaining() == 3; }, 5000));
    EXPECT_TRUE(rig.model.isRecording());
    rig.clock += 3.0;
    ASSERT_TRUE(processEventsUntil([&] { return !rig.model.isRecording(); }, 5000));
    EXPECT_TRUE(ShortcutParser::decodeMacro(rig.model.shortcut()).has_value());
    EXPECT_EQ(rig.model.recordingHint(), QStringLiteral("已达 10 秒上限，已自动保存。"));
    EXPECT_FALSE(rig.tap.isRecording());
}

// The recording hint under the button wraps between phrases at any width the sheet gives
// it: never "10 | 秒" nor inside a word; what is read out is the hint itself.
TEST(ShortcutInputView, TheRecordingHintWrapsBetweenPhrases)
{
    RecorderRig rig;
    ShortcutInputView view(QStringLiteral("快捷键"), true, rig.environment());
    view.resize(420, 300);
    view.show();
    QLabel *hint = view.recordingHintLabel();
    ASSERT_TRUE(hint);
    const QString text = view.model().recordingHint();
    ASSERT_TRUE(text.contains(QStringLiteral("10 秒")));
    EXPECT_EQ(PhraseBreaks::withoutJoiners(hint->text()), text);
    EXPECT_EQ(hint->accessibleName(), text);
    for (int width = 240; width <= 480; width += 4)
        EXPECT_EQ(kvtest::labelBreaksInsidePhrases(text, hint->text(), hint->font(), width), 0) << width << " px";
}

// The hint is as tall as the tallest of its texts as it shows them (kept together, which
// can take a line more than the plain text) at any width, whichever it shows: starting a
// recording neither grows nor shrinks it.
TEST(ShortcutInputView, TheHintReservesTheHeightOfEveryTextAsShown)
{
    RecorderRig rig;
    ShortcutInputView view(QStringLiteral("快捷键"), true, rig.environment());
    view.show();
    QLabel *hint = view.recordingHintLabel();
    ASSERT_TRUE(hint);
    QLabel probe;
    probe.setWordWrap(true);
    probe.setFont(hint->font());
    probe.setContentsMargins(hint->contentsMargins());
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        if (recording)
            view.model().toggleRecording();
        ASSERT_EQ(view.recorder().isRecording(), recording);
        QList<int> short_;
        for (int width = 120; width <= 480; width += 2) {
            const int reserved = hint->heightForWidth(width);
            for (const QString &text : ShortcutInputModel::recordingHints()) {
                probe.setText(PhraseBreaks::keptTogether(text));
                if (probe.heightForWidth(width) > reserved)
                    short_.append(width);
            }
        }
        EXPECT_EQ(short_, QList<int>()) << "widths too short for a text";
    }
}

// Every stop of the shortcut sheet has a name, in each way of entering a shortcut; the
// box that shows the shortcut is a stop (arrow keys scroll a long macro) read as the
// caption above it, "快捷键", and says the shortcut it shows, also while it records.
TEST(ShortcutInputView, EveryStopHasANameAndTheShortcutBoxSaysItsShortcut)
{
    RecorderRig rig;
    ShortcutInputView view(QStringLiteral("快捷键"), true, rig.environment());
    view.setShortcut(QStringLiteral("cmd+c"));
    view.resize(420, 300);
    view.show();
    for (int mode = 0; mode < view.modePicker()->count(); ++mode) {
        SCOPED_TRACE(view.modePicker()->segment(mode)->text().toStdString());
        QTest::mouseClick(view.modePicker()->segment(mode), Qt::LeftButton);
        EXPECT_EQ(kvtest::namelessStops(&view).join(QStringLiteral(", ")).toStdString(), "");
    }
    const QList<QWidget *> boxStops = kvtest::keyboardStops(view.displayBox());
    ASSERT_EQ(boxStops.size(), 1);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(boxStops.first());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("快捷键"));
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("Ctrl+C"));
    QTest::mouseClick(view.modePicker()->segment(0), Qt::LeftButton);
    QTest::mouseClick(view.recordButton(), Qt::LeftButton);
    rig.tap.type(0, true, 0);
    EXPECT_EQ(read->text(QAccessible::Description), QStringLiteral("A 按下"));
    view.hide();
}

TEST(ShortcutInputView, WidgetsDriveTheTextAndShowTheRecording)
{
    RecorderRig rig;
    ShortcutInputView view(QStringLiteral("快捷键"), true, rig.environment());
    view.setShortcut(QStringLiteral("cmd+c;cmd+v"));
    view.resize(420, 300);
    view.show();
    QStringList emitted;
    QObject::connect(&view, &ShortcutInputView::shortcutChanged, [&](const QString &t) { emitted << t; });

    EXPECT_EQ(view.modePicker()->count(), 3);
    EXPECT_EQ(view.modePicker()->segment(1)->text(), QStringLiteral("点选"));
    EXPECT_EQ(view.displayBox()->text(), QStringLiteral("Ctrl+C → Ctrl+V"));
    EXPECT_EQ(view.modifierButton(0)->text(), QStringLiteral("Ctrl"));
    EXPECT_EQ(view.modifierButton(1)->text(), QStringLiteral("Super"));
    EXPECT_TRUE(view.modifierButton(0)->isChecked());
    EXPECT_EQ(view.keyMenuButton()->value(), QStringLiteral("C"));

    QTest::mouseClick(view.modePicker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(view.model().inputMode(), Mode::manual);
    EXPECT_TRUE(view.furtherCombinationsNote()->isVisibleTo(&view));
    QTest::mouseClick(view.modifierButton(3), Qt::LeftButton);
    EXPECT_EQ(emitted, QStringList{QStringLiteral("cmd+shift+c;cmd+v")});

    // Key menu: sections per group, an item per key.
    const auto actions = view.keyMenu()->actions();
    auto zAction = std::find_if(actions.begin(), actions.end(), [](QAction *a) { return a->text() == QStringLiteral("Z"); });
    ASSERT_NE(zAction, actions.end());
    (*zAction)->trigger();
    EXPECT_EQ(view.shortcut(), QStringLiteral("cmd+shift+z;cmd+v"));
    EXPECT_EQ(view.keyMenuButton()->value(), QStringLiteral("Z"));

    // Preset menu reads with Linux names.
    QTest::mouseClick(view.modePicker()->segment(2), Qt::LeftButton);
    EXPECT_EQ(view.presetMenu()->actions().first()->text(), QStringLiteral("复制  Ctrl+C"));
    view.presetMenu()->actions().at(4)->trigger();
    EXPECT_EQ(view.shortcut(), QStringLiteral("cmd+shift+z"));

    // Recording: red border, countdown badge, stop button.
    QTest::mouseClick(view.modePicker()->segment(0), Qt::LeftButton);
    QTest::mouseClick(view.recordButton(), Qt::LeftButton);
    EXPECT_TRUE(view.displayBox()->isRecording());
    EXPECT_EQ(view.recordButton()->text(), QStringLiteral("停止宏录制"));
    EXPECT_EQ(view.displayBox()->countdownText(), QStringLiteral("10"));
    EXPECT_EQ(view.displayBox()->countdownLabel()->accessibleName(), QStringLiteral("剩余 10 秒"));
    rig.tap.type(0, true, 0);
    EXPECT_EQ(view.displayBox()->text(), QStringLiteral("A 按下"));
    view.hide(); // leaving the screen drops it
    EXPECT_FALSE(view.recorder().isRecording());
    EXPECT_EQ(view.shortcut(), QStringLiteral("cmd+shift+z"));
}

// The shortcut sheet as the settings window shows it: nothing in it moves while a recording
// starts, takes keys, ends and ends at its time limit, with or without the desktop tap
// (the hint below the record button says more or less in each state).
TEST(ShortcutInputView, NothingInTheSheetMovesWhileRecording)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "with the desktop tap" : "without it");
        RecorderRig rig;
        rig.trusted = trusted;
        ShortcutInputView *view = nullptr;
        ActionEditSheet::setShortcutInputFactory([&](QWidget *parent) {
            view = new ShortcutInputView(QStringLiteral("快捷键"), true, rig.environment(), parent);
            ActionEditSheet::ShortcutInput input;
            input.widget = view;
            input.text = [view] { return view->shortcut(); };
            input.setText = [view](const QString &text) { view->setShortcut(text); };
            return input;
        });
        ActionEditorSheetRegistry registry;
        registry.registerSheet(ActionType::shortcut, [](QWidget *parent) { return new ActionEditSheet(parent); });
        QWidget window;
        window.resize(1000, 700);
        window.show();
        ActionEditorSheetHost host(registry, &window);
        ActionItem action;
        action.id = QUuid::createUuid();
        action.type = ActionType::shortcut;
        action.label = QStringLiteral("复制");
        action.shortcut = QStringLiteral("cmd+c");
        ASSERT_TRUE(host.open(action, false, {}, {}));
        QDialog *dialog = host.dialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        ASSERT_NE(view, nullptr);

        // Where every shown part of the sheet is, in the sheet's window (the hint itself
        // says more or less, and the display box shows what is recorded).
        auto places = [&] {
            QCoreApplication::processEvents();
            QMap<QWidget *, QRect> at;
            at.insert(dialog, QRect(QPoint(), dialog->size()));
            for (QWidget *w : dialog->findChildren<QWidget *>())
                if (w->isVisibleTo(dialog) && w != view->recordingHintLabel() && w->parentWidget() != view->displayBox())
                    at.insert(w, QRect(w->mapTo(dialog, QPoint()), w->size()));
            return at;
        };
        const QMap<QWidget *, QRect> idle = places();
        const QString idleHint = view->recordingHintLabel()->text();
        auto expectUnmoved = [&](const char *when) {
            const QMap<QWidget *, QRect> now = places();
            for (auto it = idle.cbegin(); it != idle.cend(); ++it)
                EXPECT_EQ(now.value(it.key()), it.value())
                    << when << ": " << it.key()->metaObject()->className() << " \""
                    << it.key()->accessibleName().toStdString() << "\"";
        };

        QTest::mouseClick(view->recordButton(), Qt::LeftButton);
        ASSERT_TRUE(view->recorder().isRecording());
        EXPECT_NE(view->recordingHintLabel()->text(), idleHint);
        expectUnmoved("recording");
        rig.tap.type(0, true, 0);
        rig.tap.type(0, false, 0);
        expectUnmoved("keys taken");
        QTest::mouseClick(view->recordButton(), Qt::LeftButton);
        ASSERT_FALSE(view->recorder().isRecording());
        expectUnmoved("recorded");
        QTest::mouseClick(view->recordButton(), Qt::LeftButton);
        rig.clock += ShortcutRecorder::recordingLimitSeconds;
        ASSERT_TRUE(processEventsUntil([&] { return view->recorder().didHitRecordingTimeLimit(); }, 5000));
        expectUnmoved("at the time limit");

        host.close();
        ActionEditSheet::setShortcutInputFactory({});
    }
}

// While it records, the record button shows a stop symbol in the red it is tinted with: a
// filled circle with a square cut out of it, in the light and the dark appearance and as
// sharp at scale 2 (a theme's grey bevelled square read as a check box).
TEST(ShortcutInputView, TheStopSymbolIsARedCircleWithASquareCutOut)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        RecorderRig rig;
        ShortcutInputView view(QStringLiteral("快捷键"), true, rig.environment());
        view.setPalette(AppearanceSettingsStore::palette(scheme));
        view.model().toggleRecording();
        ASSERT_EQ(view.recordButton()->text(), QStringLiteral("停止宏录制"));
        const QColor red = EditorColors::red(view.palette());
        const QSize size = view.recordButton()->iconSize();
        for (const double ratio : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1, scale %2").arg(scheme == ColorScheme::Dark ? "dark" : "light").arg(ratio).toStdString());
            const QImage image = view.recordButton()->icon().pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(image.size(), size * ratio);
            const double s = image.width();
            auto at = [&](double x, double y) { return image.pixelColor(int(x * s), int(y * s)); };
            auto isRed = [&](const QColor &c) {
                return c.alpha() > 230 && std::abs(c.red() - red.red()) < 16 && std::abs(c.green() - red.green()) < 16
                    && std::abs(c.blue() - red.blue()) < 16;
            };
            // The square in the middle is cut out, the ring around it is red, the corners
            // outside the circle are empty.
            EXPECT_EQ(at(0.5, 0.5).alpha(), 0) << "the middle is not cut out";
            for (const auto &[x, y] : {std::pair{0.5, 0.13}, {0.5, 0.87}, {0.13, 0.5}, {0.87, 0.5}})
                EXPECT_TRUE(isRed(at(x, y))) << "not red at " << x << ", " << y << ": "
                                             << at(x, y).name(QColor::HexArgb).toStdString();
            for (const auto &[x, y] : {std::pair{0.02, 0.02}, {0.97, 0.02}, {0.02, 0.97}, {0.97, 0.97}})
                EXPECT_EQ(at(x, y).alpha(), 0) << "drawn outside the circle at " << x << ", " << y;
            // The hole is wide enough to read: about a third of the symbol across its middle.
            const int y = image.height() / 2;
            int left = image.width() / 2, right = image.width() / 2;
            while (left > 0 && image.pixelColor(left - 1, y).alpha() == 0)
                --left;
            while (right + 1 < image.width() && image.pixelColor(right + 1, y).alpha() == 0)
                ++right;
            EXPECT_GE(right - left + 1, int(0.3 * image.width())) << "the cut-out square is too small";
        }
    }
}
