#pragma once
// The editor of one shortcut text: a readable display of the current value above three
// ways to fill it: "宏录制" (record the keys typed anywhere on the desktop, at most 10 s),
// "点选" (modifier buttons and a key menu) and "常用" (ten common shortcuts). It changes
// nothing but its text; validating and saving stay with the sheet that embeds it.
//
// Modifiers are named as Linux names them (Ctrl, Super, Alt, Shift); the text keeps its
// stored names ("cmd+shift+z").
#include <QWidget>

#include "actions/ShortcutRecorder.h"
#include "editors/ShortcutInputModel.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class MenuChipButton;
class ModifierKeyButton;
class SegmentedPicker;
class ShortcutDisplayBox;

class ShortcutInputView : public QWidget
{
Q_OBJECT
public:
    // The real desktop's recorder.
    ShortcutInputView(const QString &title, bool showsPresets, QWidget *parent = nullptr);
    // A recorder working with the given environment (tests give fakes).
    ShortcutInputView(const QString &title, bool showsPresets,
                      ShortcutRecorder::Environment recorderEnvironment, QWidget *parent = nullptr);
    ~ShortcutInputView() override;

    QString shortcut() const { return m_model->shortcut(); }
    void setShortcut(const QString &text) { m_model->setShortcut(text); }

    ShortcutInputModel &model() const { return *m_model; }
    ShortcutRecorder &recorder() const { return *m_recorder; }

    // Parts, for tests and the accessibility tree.
    ShortcutDisplayBox *displayBox() const { return m_display; }
    SegmentedPicker *modePicker() const { return m_picker; }
    QPushButton *recordButton() const { return m_recordButton; }
    QLabel *recordingHintLabel() const { return m_hint; }
    ModifierKeyButton *modifierButton(int index) const { return m_modifiers.value(index); }
    MenuChipButton *keyMenuButton() const { return m_keyButton; }
    QMenu *keyMenu() const { return m_keyMenu; }
    MenuChipButton *presetMenuButton() const { return m_presetButton; }
    QMenu *presetMenu() const { return m_presetMenu; }
    QLabel *furtherCombinationsNote() const { return m_furtherNote; }

Q_SIGNALS:
    void shortcutChanged(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build(const QString &title);
    QWidget *buildRecordSection();
    QWidget *buildManualSection();
    QWidget *buildPresetSection();
    void refresh();
    void restyle();

    ShortcutRecorder *m_recorder;
    ShortcutInputModel *m_model;

    QLabel *m_title = nullptr;
    ShortcutDisplayBox *m_display = nullptr;
    SegmentedPicker *m_picker = nullptr;
    QStackedWidget *m_sections = nullptr;
    QPushButton *m_recordButton = nullptr;
    QLabel *m_hint = nullptr;
    QList<ModifierKeyButton *> m_modifiers;
    MenuChipButton *m_keyButton = nullptr;
    QMenu *m_keyMenu = nullptr;
    QLabel *m_manualCaption = nullptr;
    QLabel *m_furtherNote = nullptr;
    MenuChipButton *m_presetButton = nullptr;
    QMenu *m_presetMenu = nullptr;
    QLabel *m_presetCaption = nullptr;
};
