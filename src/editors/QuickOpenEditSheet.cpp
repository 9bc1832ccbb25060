/*
 * Edits one quick-open action: its name, the kind of target and the target itself. load() copies
 * an action into the fields, the controls change those fields, and refresh() brings every
 * dependent widget into line with them. The sheet neither stores the result nor closes itself:
 * save() and cancel() only emit signals, and editedAction() builds the finished action on request.
 * Application ids and paths are held in separate fields, and the current kind decides which of
 * them counts.
 */
#include "editors/QuickOpenEditSheet.h"

#include "actions/QuickOpenLauncher.h"
#include "editors/ApplicationListModel.h"
#include "editors/ApplicationPickerDialog.h"
#include "editors/EditorColors.h"
#include "editors/EditorSheetParts.h"
#include "settings/ActionEditSheetHeader.h"
#include "settings/ActionNameFieldRow.h"
#include "editors/MiddleElidedLabel.h"
#include "editors/SegmentedPicker.h"
#include "platform/Platform.h"
#include "ui/SchemeColours.h"
#include "ui/TabChain.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using EditorSheetParts::trimmedBlanks;
using EditorSheetParts::trimmedWhitespace;

namespace {

QString pickerTitle(QuickOpenTarget target)
{
    switch (target) {
    case QuickOpenTarget::app: return QStringLiteral("App");
    case QuickOpenTarget::folder: return QStringLiteral("文件夹");
    case QuickOpenTarget::file: return QStringLiteral("文件");
    }
    return {};
}

QString chooserButtonText(QuickOpenTarget target)
{
    switch (target) {
    case QuickOpenTarget::app: return QStringLiteral("选择应用…");
    case QuickOpenTarget::folder: return QStringLiteral("选择文件夹…");
    case QuickOpenTarget::file: return QStringLiteral("选择文件…");
    }
    return {};
}

} // namespace

// The text serves twice: beside the chooser button while nothing is chosen, and as the reason
// cannotSaveReason() gives for a missing target.
QString QuickOpenEditSheet::placeholderText(QuickOpenTarget target)
{
    switch (target) {
    case QuickOpenTarget::app: return QStringLiteral("尚未选择应用");
    case QuickOpenTarget::folder: return QStringLiteral("尚未选择文件夹");
    case QuickOpenTarget::file: return QStringLiteral("尚未选择文件");
    }
    return {};
}

QString QuickOpenEditSheet::chooserTitle(QuickOpenTarget target)
{
    return target == QuickOpenTarget::folder ? QStringLiteral("选择工作目录") : QStringLiteral("选择文件");
}

QuickOpenEditSheet::QuickOpenEditSheet(QWidget *parent)
    : QuickOpenEditSheet(Collaborators{}, parent)
{
}

QuickOpenEditSheet::QuickOpenEditSheet(Collaborators collaborators, QWidget *parent)
    : ActionEditorSheet(parent),
      m_applications(collaborators.applications ? *collaborators.applications
                                                : Platform::shared().applications()),
      m_c(std::move(collaborators))
{
    // Choosers that were not supplied get the real dialogs here, so chooseTarget() can call either
    // one without testing it first.
    if (!m_c.chooseApplication) {
        m_c.chooseApplication = [this]() -> std::optional<ChosenApplication> {
            const auto chosen = ApplicationPickerDialog::chooseApplication(m_applications, window());
            if (!chosen)
                return std::nullopt;
            return ChosenApplication{chosen->applicationId, chosen->displayName};
        };
    }
    if (!m_c.choosePath) {
        m_c.choosePath = [](bool folders, const QString &title) {
            // The flag is passed with its inverse, so exactly one of the first two arguments is
            // true: files only or folders only.
            return QuickOpenLauncher::chooseFolder(!folders, folders, title);
        };
    }
    // The widgets must exist before refresh(), which uses them without null checks.
    build();
    refresh();
}

// Replaces whatever was being edited, so one sheet can be loaded repeatedly. The fields are set
// before the name because changing the name's text runs refresh(), which would otherwise show the
// previous action's target.
void QuickOpenEditSheet::load(const ActionItem &action, bool isNew)
{
    m_originalAction = action;
    m_openTarget = action.effectiveOpenTarget();
    // Absent values become empty strings, which hasTargetValue() treats as no target chosen.
    m_bundleIdentifier = action.bundleIdentifier.value_or(QString());
    m_targetPath = action.content.value_or(QString());
    const QString title = isNew ? QStringLiteral("添加动作") : QStringLiteral("编辑动作");
    // The header's title is fixed when it is made: a fresh one for this action.
    auto *header = new ActionEditSheetHeader(title, ActionType::openApp, this);
    // replaceWidget() hands back the old layout item, which the caller must delete. The old header
    // widget is not deleted with it and goes separately below.
    if (QLayout *column = layout())
        delete column->replaceWidget(m_header, header);
    delete m_header;
    m_header = header;
    setAccessibleName(title);
    m_name->setText(action.label);
    m_focusPlaced = false;
    // Needed although setText() usually triggers it: when the new action has the same name as the
    // last, textChanged is not emitted.
    refresh();
    // A sheet already on screen gets no new show event, so the focus is placed by a direct call; a
    // hidden one waits until it is shown.
    if (isVisible())
        showEvent(nullptr);
}

void QuickOpenEditSheet::build()
{
    setFixedWidth(440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    m_header = new ActionEditSheetHeader(QStringLiteral("编辑动作"), ActionType::openApp, this);
    column->addWidget(m_header);
    auto *nameRow = new ActionNameFieldRow(QStringLiteral("动作名称"), QStringLiteral("显示名"), this);
    m_name = nameRow->field();
    column->addWidget(nameRow);

    QStringList titles;
    for (auto target : QuickOpenTarget::allCases())
        titles << pickerTitle(target);
    m_picker = new SegmentedPicker(QStringLiteral("类型"), titles, this);
    // The titles were added in allCases() order, so the index leads back to the same case.
    // Changing one order without the other would select the wrong kind.
    connect(m_picker, &SegmentedPicker::activated, this, [this](int index) {
        setOpenTarget(QuickOpenTarget::allCases().value(index));
    });
    column->addWidget(m_picker);

    auto *targetRow = new TintedBox(0.08, 10, this);
    auto *row = new QHBoxLayout(targetRow);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_icon = new QLabel(targetRow);
    m_icon->setFixedSize(32, 32);
    row->addWidget(m_icon);
    m_texts = new QWidget(targetRow);
    auto *texts = new QVBoxLayout(m_texts);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    m_targetName = new QLabel(m_texts);
    m_targetName->setFont(EditorColors::headlineFont());
    m_targetName->setTextFormat(Qt::PlainText);
    texts->addWidget(m_targetName);
    m_targetValue = new MiddleElidedLabel(1, m_texts);
    m_targetValue->setFont(EditorColors::captionFont());
    texts->addWidget(m_targetValue);
    row->addWidget(m_texts, 1);
    // Shares the row's stretch with m_texts; refresh() shows exactly one of the two, so the
    // chooser button stays at the right.
    m_placeholder = new QLabel(targetRow);
    SchemeColours::follow(m_placeholder, QPalette::WindowText, EditorColors::secondary);
    row->addWidget(m_placeholder, 1);
    m_choose = new QPushButton(targetRow);
    row->addWidget(m_choose);
    column->addWidget(targetRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    // Return presses the focused button, as in any dialog (the sheet saves on Return only
    // from elsewhere): on "取消" it must not save.
    for (QPushButton *b : {m_cancel, m_save}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(true);
    }
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    TabChain::setOrder({nameRow, m_picker, targetRow, m_cancel, m_save});

    // Each edit of the name re-evaluates whether saving is allowed and updates the name shown
    // above the target.
    connect(m_name, &QLineEdit::textChanged, this, &QuickOpenEditSheet::refresh);
    connect(m_choose, &QPushButton::clicked, this, &QuickOpenEditSheet::chooseTarget);
    connect(m_cancel, &QPushButton::clicked, this, &QuickOpenEditSheet::cancel);
    connect(m_save, &QPushButton::clicked, this, &QuickOpenEditSheet::save);
}

void QuickOpenEditSheet::setOpenTarget(QuickOpenTarget target)
{
    // Picking the current kind again must not wipe the target already chosen.
    if (target == m_openTarget)
        return;
    // A value of another kind is never kept; the label stays.
    m_openTarget = target;
    m_bundleIdentifier.clear();
    m_targetPath.clear();
    refresh();
}

QString QuickOpenEditSheet::label() const
{
    return m_name->text();
}

QString QuickOpenEditSheet::targetValue() const
{
    return m_openTarget == QuickOpenTarget::app ? m_bundleIdentifier : m_targetPath;
}

bool QuickOpenEditSheet::hasTargetValue() const
{
    return !trimmedWhitespace(targetValue()).isEmpty();
}

// A blank name or one of the three stock names may be overwritten by the chosen target's name;
// anything else counts as the user's own. "新应用" gives way to the application's name, while "Work"
// stays.
bool QuickOpenEditSheet::shouldReplaceLabel() const
{
    const QString trimmed = trimmedBlanks(label());
    return trimmed.isEmpty() || trimmed == QStringLiteral("新应用") || trimmed == QStringLiteral("新文件夹")
           || trimmed == QStringLiteral("新文件");
}

// Returns the first obstacle, or an empty string when saving is allowed, which is how canSave()
// reads it. With both name and target missing, only the name is mentioned; the target is reported
// once the name is filled in.
QString QuickOpenEditSheet::cannotSaveReason() const
{
    if (trimmedBlanks(label()).isEmpty())
        return QStringLiteral("请填写动作名称");
    if (!hasTargetValue())
        return placeholderText(m_openTarget);
    return {};
}

bool QuickOpenEditSheet::canSave() const
{
    return cannotSaveReason().isEmpty();
}

ActionItem QuickOpenEditSheet::previewItem() const
{
    ActionItem preview = m_originalAction;
    preview.openTarget = m_openTarget;
    if (m_openTarget == QuickOpenTarget::app) {
        preview.bundleIdentifier = m_bundleIdentifier;
        preview.content.reset();
    } else {
        preview.bundleIdentifier.reset();
        preview.content = m_targetPath;
    }
    preview.securityScopedBookmark.reset();
    return preview;
}

// Starts from the loaded action, so fields not assigned here carry over unchanged. Of the
// application id and the path only the one for the current kind survives, leaving no stale target
// of another kind. It does not check canSave(), so a blank name or target would be returned as it
// is.
ActionItem QuickOpenEditSheet::editedAction() const
{
    ActionItem a = m_originalAction;
    a.type = ActionType::openApp;
    a.label = trimmedBlanks(label());
    a.openTarget = m_openTarget;
    a.shortcut.reset();
    a.workflowName.reset();
    a.icon = QStringLiteral("arrow.up.forward.app");
    a.securityScopedBookmark.reset();
    a.securityScopedPath.reset();
    if (m_openTarget == QuickOpenTarget::app) {
        a.bundleIdentifier = trimmedWhitespace(m_bundleIdentifier);
        a.content.reset();
    } else {
        a.bundleIdentifier.reset();
        a.content = trimmedWhitespace(m_targetPath);
    }
    return a;
}

// A cancelled dialog leaves everything untouched, and an application with an empty id is treated
// the same way. The target is stored before the name is set, since that runs refresh() and it
// should already see the new target.
void QuickOpenEditSheet::chooseTarget()
{
    if (m_openTarget == QuickOpenTarget::app) {
        const auto chosen = m_c.chooseApplication();
        if (!chosen || chosen->applicationId.isEmpty())
            return;
        m_bundleIdentifier = chosen->applicationId;
        if (shouldReplaceLabel())
            m_name->setText(chosen->displayName);
    } else {
        const auto chosen = m_c.choosePath(m_openTarget == QuickOpenTarget::folder, chooserTitle(m_openTarget));
        if (!chosen)
            return;
        m_targetPath = chosen->path;
        if (shouldReplaceLabel())
            m_name->setText(chosen->displayName);
    }
    // Covers the case where the name was kept, so no text change has updated the row.
    refresh();
}

void QuickOpenEditSheet::save()
{
    // Return calls this without going through the save button, so its disabled state alone would
    // not stop an incomplete action.
    if (!canSave())
        return;
    Q_EMIT saveRequested();
}

void QuickOpenEditSheet::cancel()
{
    Q_EMIT cancelRequested();
}

// Derives the widgets' state from the fields, so whatever changes a field must end here. It may
// run twice for one action, as when a chosen target also renames the action; the second run sets
// the same values again.
void QuickOpenEditSheet::refresh()
{
    const int index = int(QuickOpenTarget::allCases().indexOf(m_openTarget));
    m_picker->setCurrentIndex(index);
    const bool has = hasTargetValue();
    m_icon->setVisible(has);
    m_texts->setVisible(has);
    m_placeholder->setVisible(!has);
    m_placeholder->setText(placeholderText(m_openTarget));
    // Without a target the icon and texts keep their old contents, but they are hidden by then.
    if (has) {
        // An application without an icon of its own shows the generic one.
        const QIcon icon = m_openTarget == QuickOpenTarget::app
                               ? ApplicationListModel::iconOrGeneric(m_applications, m_bundleIdentifier.trimmed())
                               : QuickOpenLauncher::quickOpenIcon(previewItem(), m_applications);
        m_icon->setPixmap(icon.pixmap(32, 32));
        m_targetName->setText(label().isEmpty() ? QStringLiteral("未命名") : label());
        m_targetValue->setText(targetValue());
        m_targetValue->setColor(EditorColors::secondary(palette()));
    }
    m_choose->setText(chooserButtonText(m_openTarget));
    m_choose->setAccessibleName(m_choose->text());
    const bool ok = canSave();
    m_save->setEnabled(ok);
    // The reason is empty when saving is possible, which also removes the tooltip.
    m_save->setToolTip(cannotSaveReason());
    // Signals only when the answer flips, not on each keystroke.
    if (ok != m_lastCanSave) {
        m_lastCanSave = ok;
        Q_EMIT canSaveChanged();
    }
}

// Places the focus once per load(), so hiding and showing the sheet again does not move it or
// reselect the name. The event is null when load() calls this directly, and the base class must
// not receive that.
void QuickOpenEditSheet::showEvent(QShowEvent *event)
{
    if (event)
        ActionEditorSheet::showEvent(event);
    if (!m_focusPlaced) {
        m_focusPlaced = true;
        m_name->setFocus(Qt::OtherFocusReason);
        m_name->selectAll();
    }
}

// Sees the keys that the focused child has not consumed. Return and Escape stop here and are not
// passed to the base class, even when save() declines because something is missing.
void QuickOpenEditSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    ActionEditorSheet::keyPressEvent(event);
}
