#pragma once
// The sheet in which the user adds or edits an "open" action: its name, the kind of
// target (application, folder or file), and the target chosen with a picker; the chosen
// application's or item's name becomes the label unless the user typed one. Everything
// stays in the sheet until "保存" hands one finished action to the caller.

#include <functional>
#include <optional>

#include "ui/QuickOpenPathSelection.h"
#include "model/ActionItem.h"
#include "settings/ActionEditorSheet.h"

class ApplicationCatalogue;
class QLabel;
class QLineEdit;
class QPushButton;
class MiddleElidedLabel;
class SegmentedPicker;

class QuickOpenEditSheet : public ActionEditorSheet
{
Q_OBJECT
public:
    struct ChosenApplication
    {
        QString applicationId;
        QString displayName;
    };
    struct Collaborators
    {
        ApplicationCatalogue *applications = nullptr; // none: the desktop's
        // The application picker; none when cancelled.
        std::function<std::optional<ChosenApplication>()> chooseApplication;
        // The folder or file chooser (folders when the flag is true) with its title.
        std::function<std::optional<QuickOpenPathSelection>(bool folders, const QString &title)> choosePath;
    };

    explicit QuickOpenEditSheet(QWidget *parent = nullptr);
    explicit QuickOpenEditSheet(Collaborators collaborators, QWidget *parent = nullptr);

    // Fills the sheet from an action, once, when it is shown for that action.
    void load(const ActionItem &action, bool isNew) override;

    QuickOpenTarget openTarget() const { return m_openTarget; }
    void setOpenTarget(QuickOpenTarget target);
    QString label() const;
    QString targetValue() const;
    bool hasTargetValue() const;
    bool shouldReplaceLabel() const;
    bool canSave() const override;
    QString cannotSaveReason() const override;
    // The item whose icon the target row shows.
    ActionItem previewItem() const;
    ActionItem editedAction() const override;

    void chooseTarget();
    void save();
    void cancel();

    // Parts, for tests.
    QLineEdit *nameField() const { return m_name; }
    SegmentedPicker *kindPicker() const { return m_picker; }
    QLabel *iconLabel() const { return m_icon; }
    QLabel *targetNameLabel() const { return m_targetName; }
    MiddleElidedLabel *targetValueLabel() const { return m_targetValue; }
    QLabel *placeholderLabel() const { return m_placeholder; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    static QString placeholderText(QuickOpenTarget target);
    static QString chooserTitle(QuickOpenTarget target);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void refresh();

    ApplicationCatalogue &m_applications;
    Collaborators m_c;
    ActionItem m_originalAction;
    QuickOpenTarget m_openTarget = QuickOpenTarget::app;
    QString m_bundleIdentifier;
    QString m_targetPath;
    bool m_focusPlaced = false;
    bool m_lastCanSave = false;

    class ActionEditSheetHeader *m_header = nullptr;
    QLineEdit *m_name = nullptr;
    SegmentedPicker *m_picker = nullptr;
    QLabel *m_icon = nullptr;
    QWidget *m_texts = nullptr;
    QLabel *m_targetName = nullptr;
    MiddleElidedLabel *m_targetValue = nullptr;
    QLabel *m_placeholder = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};
