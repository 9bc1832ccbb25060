#pragma once
// The sheet that adds or edits a keyboard-shortcut, text or sticky-note action: the
// header, the icon grid, the name, and the kind's own input (the shortcut editor, or the
// content text, which takes at most TextBounds::maximumTextCharacters, what a preset
// file carries). It edits a copy; "保存" is enabled only when the input can be saved and
// hands the finished action to the host, "取消" changes nothing. A monitor or Apple
// Shortcut action shows no kind input and can never be saved here.
#include "model/ActionItem.h"
#include "settings/ActionEditorSheet.h"
#include "ui/BoundedTextInput.h"

#include <functional>

class ActionEditSheetHeader;
class ActionIconPicker;
class ActionNameFieldRow;
class QLabel;
class QPushButton;
class QVBoxLayout;

class ActionEditSheet : public ActionEditorSheet
{
Q_OBJECT
public:
    // The shortcut editor that the sheet embeds for shortcut actions. The editors' own
    // input view plugs in here (app/ sets the factory); without one a plain text field
    // stands in.
    struct ShortcutInput
    {
        QWidget *widget = nullptr;
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        // Calls the function whenever the text changes.
        std::function<void(std::function<void()>)> onChanged;
    };
    using ShortcutInputFactory = std::function<ShortcutInput(QWidget *parent)>;
    static void setShortcutInputFactory(ShortcutInputFactory factory);

    explicit ActionEditSheet(QWidget *parent = nullptr);

    void load(const ActionItem &action, bool isNew) override;
    bool canSave() const override;
    QString cannotSaveReason() const override;
    ActionItem editedAction() const override;

    // ---- The rules, without widgets ------------------------------------------------
    // The icon selected when the sheet opens.
    static QString initialIcon(const ActionItem &action);
    // Blanks and tabs trimmed from both ends (line breaks kept).
    static QString trimmedLabel(const QString &label);
    static bool canSave(ActionType type, const QString &label, const QString &shortcut, const QString &content);
    static QString cannotSaveReason(ActionType type, const QString &label, const QString &shortcut,
                                    const QString &content);
    // The action as saved: the original with the edited name, icon and the kind's value.
    static ActionItem saved(const ActionItem &original, const QString &label, const QString &icon,
                            const QString &shortcut, const QString &content);
    // The sheet's width for a kind: 480 for text and sticky note, 460 otherwise.
    static int sheetWidth(ActionType type);

    // Parts, for tests and the window.
    ActionIconPicker *iconPicker() const { return m_iconPicker; }
    ActionNameFieldRow *nameField() const { return m_name; }
    BoundedPlainTextEdit *contentEditor() const { return m_content; }
    QWidget *shortcutWidget() const { return m_shortcut.widget; }
    void setShortcutText(const QString &text);
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildKindInput();
    void updateSaveButton();
    QString shortcutText() const;
    QString contentText() const;

    ActionItem m_original;
    bool m_isNew = false;
    QVBoxLayout *m_layout;
    ActionEditSheetHeader *m_header = nullptr;
    ActionIconPicker *m_iconPicker;
    ActionNameFieldRow *m_name;
    QWidget *m_kindInput = nullptr;
    BoundedPlainTextEdit *m_content = nullptr;
    ShortcutInput m_shortcut;
    QPushButton *m_cancelButton;
    QPushButton *m_saveButton;
    bool m_lastCanSave = false;
};
