#pragma once
// The sheet in which the user creates or edits a shell-script action: its name, the
// script, where it runs and three options. "试运行" runs the script as it stands on screen
// through the script service, keyed by the action's id, so a run from the wheel and a
// trial run of the same action never run at once and the "最近运行" panel shows whichever
// ended last. Closing the sheet leaves a running script to the service, which still owns,
// stops and records it. Saving hands one finished action to the caller.
#include <QUuid>

#include <functional>
#include <optional>

#include "model/ActionItem.h"
#include "settings/ActionEditorSheet.h"
#include "ui/BoundedTextInput.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class MiddleElidedLabel;
class ShellScriptRunResultPanel;
class ShellScriptService;
class ShellTextContextHelpButton;

class ShellScriptEditSheet : public ActionEditorSheet
{
Q_OBJECT
public:
    struct Collaborators
    {
        ShellScriptService *service = nullptr;  // none: the shared service
        // The folder chooser titled "选择工作目录"; none when cancelled.
        std::function<std::optional<QString>()> chooseFolder;
    };

    // The default script of an action without one: "#!/bin/bash" and two line feeds.
    static QString defaultScript();
    // The sheet's width where the screen has room; narrower where it has less.
    static constexpr int Width = 560;

    explicit ShellScriptEditSheet(QWidget *parent = nullptr);
    explicit ShellScriptEditSheet(Collaborators collaborators, QWidget *parent = nullptr);

    // Fills the sheet from an action, once, when it is shown for that action.
    void load(const ActionItem &action, bool isNew) override;

    bool isNew() const { return m_isNew; }
    QUuid actionID() const { return m_originalAction.id; }
    const ActionItem &originalAction() const { return m_originalAction; }

    bool canSave() const override;
    // Why "保存" is disabled; empty when it is not.
    QString cannotSaveReason() const override;
    // The action the sheet stands for, used by the trial run and by saving.
    ActionItem buildAction() const;
    // What "保存" hands over.
    ActionItem editedAction() const override;
    bool isRunning() const;

    void save();
    void cancel();
    void testRun();
    void stopRun();
    void chooseWorkingDirectory();
    void clearWorkingDirectory();

    // Parts, for tests and wiring.
    QLineEdit *nameField() const { return m_name; }
    BoundedPlainTextEdit *scriptEditor() const { return m_script; }
    QComboBox *modePicker() const { return m_mode; }
    MiddleElidedLabel *folderPathLabel() const { return m_folderPath; }
    QWidget *folderRow() const { return m_folderRow; }
    QPushButton *chooseFolderButton() const { return m_chooseFolderButton; }
    QPushButton *clearFolderButton() const { return m_clearFolder; }
    QCheckBox *usesTextContextBox() const { return m_usesTextContext; }
    QCheckBox *confirmsBeforeRunBox() const { return m_confirms; }
    QCheckBox *showsResultAlertBox() const { return m_showsResult; }
    ShellTextContextHelpButton *helpButton() const { return m_help; }
    ShellScriptRunResultPanel *resultPanel() const { return m_panel; }
    QPushButton *runButton() const { return m_run; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void refresh();
    // The form's height: its own up to 600, at most what the screen's room leaves it beside
    // the header and the buttons (the form scrolls inside), at least a few lines.
    void fitForm();
    void placeFocus();

    ShellScriptService &m_service;
    std::function<std::optional<QString>()> m_chooseFolder;
    ActionItem m_originalAction;
    bool m_isNew = false;
    bool m_focusPlaced = false;
    bool m_lastCanSave = false;

    // View state.
    QString m_workingDirectoryPath;

    class ActionEditSheetHeader *m_header = nullptr;
    class QVBoxLayout *m_formItems = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_name = nullptr;
    BoundedPlainTextEdit *m_script = nullptr;
    QComboBox *m_mode = nullptr;
    QWidget *m_folderRow = nullptr;
    MiddleElidedLabel *m_folderPath = nullptr;
    QPushButton *m_chooseFolderButton = nullptr;
    QPushButton *m_clearFolder = nullptr;
    QCheckBox *m_usesTextContext = nullptr;
    ShellTextContextHelpButton *m_help = nullptr;
    QCheckBox *m_confirms = nullptr;
    QCheckBox *m_showsResult = nullptr;
    ShellScriptRunResultPanel *m_panel = nullptr;
    QPushButton *m_run = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
