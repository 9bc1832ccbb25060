#pragma once
// The state behind the shortcut input: one shortcut text edited three ways (a recorded
// macro, a combination composed from modifier buttons and a key menu, a common preset),
// and everything the view shows about it. No widgets, so every rule is testable alone.
//
// The manual controls mirror the first combination of the text. Changing them rewrites
// that combination only: the further combinations after ";" stay as they were, since the
// user cannot see them being edited.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ShortcutRecorder;

class ShortcutInputModel : public QObject
{
Q_OBJECT
public:
    enum class InputMode { record, manual, preset };

    static QString rawValue(InputMode mode);
    static QString title(InputMode mode);

    // The recorder is not owned; it must outlive the model. isTrusted tells whether keys
    // can be taken from the whole desktop (asked each time the hint is read).
    ShortcutInputModel(ShortcutRecorder &recorder, std::function<bool()> isTrusted,
                       bool showsPresets, QObject *parent = nullptr);
    ~ShortcutInputModel() override;

    QList<InputMode> availableModes() const;

    QString shortcut() const { return m_shortcut; }
    // A change from outside (the sheet loading an action): the controls follow the text.
    void setShortcut(const QString &text);

    InputMode inputMode() const { return m_inputMode; }
    void setInputMode(InputMode mode);

    bool useCmd() const { return m_useCmd; }
    bool useCtrl() const { return m_useCtrl; }
    bool useOpt() const { return m_useOpt; }
    bool useShift() const { return m_useShift; }
    QString selectedKey() const { return m_selectedKey; }
    void setUseCmd(bool on);
    void setUseCtrl(bool on);
    void setUseOpt(bool on);
    void setUseShift(bool on);
    void setSelectedKey(const QString &key);

    // A chosen preset, or the text the recorder hands over.
    void applyShortcutText(const QString &text);
    // The record button.
    void toggleRecording();

    // When the view is shown / removed.
    void viewShown();
    void viewRemoved();

    ShortcutRecorder &recorder() const { return m_recorder; }
    bool isRecording() const;
    int recordingSecondsRemaining() const;

    QString displayedText() const;
    bool isShowingMacro() const;
    int displayFontSize() const;
    QString recordingHint() const;
    // Every text the hint can show (idle, recording with and without the desktop tap, at
    // the time limit): the view keeps room for the longest, so nothing moves as it changes.
    static QStringList recordingHints();
    // Whether the text holds more than one combination (the manual mode edits the first).
    bool hasFurtherCombinations() const;

    // The field with its first non-blank ";" piece replaced by `combination`, the other
    // pieces kept as they were; just `combination` when no piece is left.
    static QString replacingFirstCombination(const QString &field, const QString &combination);

Q_SIGNALS:
    // The text changed, by any path.
    void shortcutChanged(const QString &text);
    // Anything the view shows changed.
    void stateChanged();

private:
    void syncManualStateFromShortcut();
    void updateShortcutFromManualState();
    void writeShortcut(const QString &text);
    bool textIsMacro() const;

    ShortcutRecorder &m_recorder;
    std::function<bool()> m_isTrusted;
    bool m_showsPresets;
    QString m_shortcut;
    InputMode m_inputMode = InputMode::record;
    bool m_useCmd = true;
    bool m_useCtrl = false;
    bool m_useOpt = false;
    bool m_useShift = false;
    QString m_selectedKey = QStringLiteral("c");
    bool m_isSyncing = false;
    QList<QMetaObject::Connection> m_recorderConnections;
};
