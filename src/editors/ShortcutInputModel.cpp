/*
 * Keeps one shortcut text and the manual controls that mirror it in agreement, and derives the
 * texts and sizes the view shows. A change of the text flows to the controls through
 * syncManualStateFromShortcut, and a change of a control flows back through
 * updateShortcutFromManualState. The shared m_isSyncing flag stops one direction from setting off
 * the other. Recorded macros come in through a callback on the recorder, which viewShown installs
 * and viewRemoved clears.
 */
#include "editors/ShortcutInputModel.h"

#include "actions/ShortcutParser.h"
#include "actions/ShortcutRecorder.h"

#include <QStringList>

namespace {

// Said wherever the hint describes recording: keys are taken from the whole desktop.
const QString kGlobalNote = QStringLiteral(
    "\n录制对整个桌面生效：在其他窗口中按下的键也会被记下，录制期间这些按键不会送达窗口。");

} // namespace

QString ShortcutInputModel::rawValue(InputMode mode)
{
    switch (mode) {
    case InputMode::record: return QStringLiteral("record");
    case InputMode::manual: return QStringLiteral("manual");
    case InputMode::preset: return QStringLiteral("preset");
    }
    return {};
}

QString ShortcutInputModel::title(InputMode mode)
{
    switch (mode) {
    case InputMode::record: return QStringLiteral("宏录制");
    case InputMode::manual: return QStringLiteral("点选");
    case InputMode::preset: return QStringLiteral("常用");
    }
    return {};
}

ShortcutInputModel::ShortcutInputModel(ShortcutRecorder &recorder, std::function<bool()> isTrusted,
                                       bool showsPresets, QObject *parent)
    : QObject(parent), m_recorder(recorder), m_isTrusted(std::move(isTrusted)),
      m_showsPresets(showsPresets)
{
    // What is shown depends on the recorder as well, so its four signals are passed on as one. The
    // view can then listen to stateChanged alone.
    auto changed = [this] { Q_EMIT stateChanged(); };
    m_recorderConnections << connect(&m_recorder, &ShortcutRecorder::isRecordingChanged, this, changed)
                          << connect(&m_recorder, &ShortcutRecorder::capturedStrokesChanged, this, changed)
                          << connect(&m_recorder, &ShortcutRecorder::didHitRecordingTimeLimitChanged, this, changed)
                          << connect(&m_recorder, &ShortcutRecorder::recordingSecondsRemainingChanged, this, changed);
}

ShortcutInputModel::~ShortcutInputModel()
{
    // The recorder outlives the model, so it must not be left recording for it or holding its
    // callback.
    viewRemoved();
}

QList<ShortcutInputModel::InputMode> ShortcutInputModel::availableModes() const
{
    if (m_showsPresets)
        return {InputMode::record, InputMode::manual, InputMode::preset};
    return {InputMode::record, InputMode::manual};
}

// On a change from outside, the controls are brought into line before the signals go out, so
// listeners see text and controls agree. With m_isSyncing set, the caller looks after the
// controls. An equal text emits nothing.
void ShortcutInputModel::setShortcut(const QString &text)
{
    if (text == m_shortcut)
        return;
    m_shortcut = text;
    if (!m_isSyncing)
        syncManualStateFromShortcut();
    Q_EMIT shortcutChanged(m_shortcut);
    Q_EMIT stateChanged();
}

// Writes a text that was made from the controls. The flag keeps setShortcut from parsing it back
// into them, and restoring the earlier value rather than false lets calls nest.
void ShortcutInputModel::writeShortcut(const QString &text)
{
    const bool wasSyncing = m_isSyncing;
    m_isSyncing = true;
    setShortcut(text);
    m_isSyncing = wasSyncing;
}

void ShortcutInputModel::setInputMode(InputMode mode)
{
    // A mode that is not offered, such as preset when presets are off, is ignored.
    if (!availableModes().contains(mode) || mode == m_inputMode)
        return;
    m_inputMode = mode;
    // Leaving the record mode drops a recording in progress.
    if (mode != InputMode::record)
        m_recorder.stop();
    Q_EMIT stateChanged();
}

// The pattern of all five control setters: an equal value ends the call, so a view writing back
// what it was told causes no loop. stateChanged is emitted here too, because the text may stay as
// it is (a macro, or no valid combination) although the control has changed. If the text does
// change, the signal comes twice.
void ShortcutInputModel::setUseCmd(bool on)
{
    if (on == m_useCmd)
        return;
    m_useCmd = on;
    updateShortcutFromManualState();
    Q_EMIT stateChanged();
}

void ShortcutInputModel::setUseCtrl(bool on)
{
    if (on == m_useCtrl)
        return;
    m_useCtrl = on;
    updateShortcutFromManualState();
    Q_EMIT stateChanged();
}

void ShortcutInputModel::setUseOpt(bool on)
{
    if (on == m_useOpt)
        return;
    m_useOpt = on;
    updateShortcutFromManualState();
    Q_EMIT stateChanged();
}

void ShortcutInputModel::setUseShift(bool on)
{
    if (on == m_useShift)
        return;
    m_useShift = on;
    updateShortcutFromManualState();
    Q_EMIT stateChanged();
}

// Works like the modifier setters; the key is stored even when no shortcut can be made from it.
void ShortcutInputModel::setSelectedKey(const QString &key)
{
    if (key == m_selectedKey)
        return;
    m_selectedKey = key;
    updateShortcutFromManualState();
    Q_EMIT stateChanged();
}

bool ShortcutInputModel::textIsMacro() const
{
    return ShortcutParser::decodeMacro(m_shortcut).has_value();
}

// Makes the controls show the text. A macro, or a text that cannot be split into modifiers and a
// key, leaves them as they were.
void ShortcutInputModel::syncManualStateFromShortcut()
{
    if (textIsMacro())
        return;
    const auto components = ShortcutParser::editorComponents(m_shortcut);
    if (!components)
        return;
    // All five together: no intermediate state is ever written back.
    const bool wasSyncing = m_isSyncing;
    m_isSyncing = true;
    // The fields are set directly, not through the setters, each of which would rebuild the text
    // from a half-updated set of controls.
    m_useCmd = components->command;
    m_useCtrl = components->control;
    m_useOpt = components->option;
    m_useShift = components->shift;
    m_selectedKey = components->key;
    m_isSyncing = wasSyncing;
    Q_EMIT stateChanged();
}

// Blank pieces before the first combination are skipped but kept: " ;a;b" with "x" becomes "
// ;x;b". An empty field or a lone ";" has nothing to replace and gives "x". The chosen piece goes
// with its surrounding spaces, while the other pieces keep theirs.
QString ShortcutInputModel::replacingFirstCombination(const QString &field, const QString &combination)
{
    QStringList pieces = field.split(QLatin1Char(';'));
    for (QString &piece : pieces) {
        if (!piece.trimmed().isEmpty()) {
            piece = combination;
            return pieces.join(QLatin1Char(';'));
        }
    }
    return combination;
}

// A recorded macro is never overwritten by the controls. If they make no valid shortcut, the last
// text stays in place.
void ShortcutInputModel::updateShortcutFromManualState()
{
    if (m_isSyncing || textIsMacro())
        return;
    const auto text = ShortcutParser::makeShortcut(m_useCmd, m_useCtrl, m_useOpt, m_useShift,
                                                   m_selectedKey);
    if (!text)
        return;
    writeShortcut(replacingFirstCombination(m_shortcut, *text));
}

void ShortcutInputModel::applyShortcutText(const QString &text)
{
    // The flag is held across both steps. Listeners told by setShortcut run before the controls
    // have followed the new text; a setter called from there stores its value but cannot rewrite
    // the text.
    const bool wasSyncing = m_isSyncing;
    m_isSyncing = true;
    // Ordinary shortcuts are stored in lower case; a macro is kept letter for letter.
    setShortcut(ShortcutParser::decodeMacro(text) ? text : text.toLower());
    // Called explicitly because setShortcut skips it while the flag is set, and returns early for
    // an equal text. Choosing the same preset again therefore still resets controls that had
    // drifted from it.
    syncManualStateFromShortcut();
    m_isSyncing = wasSyncing;
}

void ShortcutInputModel::toggleRecording()
{
    m_recorder.toggle();
}

void ShortcutInputModel::viewShown()
{
    syncManualStateFromShortcut();
    // The recorder may call after the model is gone, so the callback holds a guarded pointer and
    // checks it. Setting onCaptured replaces the callback that was there before.
    QPointer<ShortcutInputModel> self(this);
    m_recorder.onCaptured = [self](const QString &macro) {
        if (!self)
            return;
        self->applyShortcutText(macro);
        self->setInputMode(InputMode::record);
    };
}

void ShortcutInputModel::viewRemoved()
{
    m_recorder.stop();
    m_recorder.onCaptured = nullptr;
}

bool ShortcutInputModel::isRecording() const
{
    return m_recorder.isRecording();
}

int ShortcutInputModel::recordingSecondsRemaining() const
{
    return m_recorder.recordingSecondsRemaining();
}

// The first case that fits wins: a running recording hides the stored text, then a stored macro is
// described, then a text without any combination reads as not set. Only what remains is formatted
// as an ordinary shortcut.
QString ShortcutInputModel::displayedText() const
{
    if (m_recorder.isRecording()) {
        if (m_recorder.capturedStrokes().isEmpty())
            return QStringLiteral("宏录制中…");
        return ShortcutParser::macroDescription(m_recorder.capturedStrokes());
    }
    if (const auto strokes = ShortcutParser::decodeMacro(m_shortcut))
        return ShortcutParser::macroDescription(*strokes);
    if (ShortcutParser::parseSequence(m_shortcut).isEmpty())
        return QStringLiteral("未设置");
    return ShortcutParser::displayText(m_shortcut);
}

// Before the first stroke of a recording this still answers for the stored text, while
// displayedText shows its placeholder. The font size does not suffer: the placeholder is short
// enough for 15 by either rule.
bool ShortcutInputModel::isShowingMacro() const
{
    if (m_recorder.isRecording() && !m_recorder.capturedStrokes().isEmpty())
        return true;
    return textIsMacro();
}

// Long texts get smaller type. A macro is 15 up to 56 characters, 13 from 57 to 120 and 11 from
// 121; other text is 15 up to 72 and 13 from 73. The length is that of the displayed text, not of
// the stored one.
int ShortcutInputModel::displayFontSize() const
{
    const qsizetype length = displayedText().size();
    if (isShowingMacro()) {
        if (length < 57)
            return 15;
        return length <= 120 ? 13 : 11;
    }
    return length < 73 ? 15 : 13;
}

namespace {

enum class HintCase { idle, recording, recordingWithoutTap, timeLimit };

// The single source of the wording for recordingHint and recordingHints, so the room kept for the
// longest hint matches what can appear. The limit comes from the recorder's constant.
QString hintText(HintCase which)
{
    const QString limit = QString::number(ShortcutRecorder::recordingLimitSeconds);
    const QString recording = QStringLiteral("正在录制，点击「停止宏录制」保存。单次最长 ");
    switch (which) {
    case HintCase::timeLimit:
        return QStringLiteral("已达 ") + limit + QStringLiteral(" 秒上限，已自动保存。");
    case HintCase::recording:
        return recording + limit + QStringLiteral(" 秒，超时自动保存。") + kGlobalNote;
    case HintCase::recordingWithoutTap:
        return recording + limit + QStringLiteral(" 秒。请授予辅助功能以拦截系统快捷键。");
    case HintCase::idle:
        break;
    }
    return QStringLiteral("按你的实际操作进行宏录制，会记下每个按键和间隔时间，执行时原样重放。单次最长 ")
           + limit + QStringLiteral(" 秒。") + kGlobalNote;
}

} // namespace

QString ShortcutInputModel::recordingHint() const
{
    // Tested first, so the notice that recording ended by itself is not replaced by the idle hint.
    if (m_recorder.didHitRecordingTimeLimit())
        return hintText(HintCase::timeLimit);
    // Without an isTrusted function the keys count as available. The function is asked on each
    // call, so the hint follows a permission granted meanwhile the next time it is read.
    if (m_recorder.isRecording())
        return hintText(!m_isTrusted || m_isTrusted() ? HintCase::recording : HintCase::recordingWithoutTap);
    return hintText(HintCase::idle);
}

QStringList ShortcutInputModel::recordingHints()
{
    return {hintText(HintCase::idle), hintText(HintCase::recording), hintText(HintCase::recordingWithoutTap),
            hintText(HintCase::timeLimit)};
}

// A macro is one recording and has no first combination to edit, so it answers no whatever its
// text contains.
bool ShortcutInputModel::hasFurtherCombinations() const
{
    return !textIsMacro() && ShortcutParser::splitField(m_shortcut).size() > 1;
}
