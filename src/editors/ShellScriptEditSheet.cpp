/*
 * Builds the editing form for one shell-script action and keeps its controls in step with what is
 * typed and with the script service. The form is built once in the constructor; load() then fills
 * it, replacing the header and the result panel for the action at hand. Edits to the name, script
 * or mode, a changed folder path and the service's running signal lead to refresh(), which
 * recomputes visibility, enabled state and height from the widgets. A trial run hands
 * buildAction() to the service, while saving and cancelling only emit signals and leave storing
 * and closing to the owner.
 */
#include "editors/ShellScriptEditSheet.h"

#include "actions/QuickOpenLauncher.h"
#include "actions/ShellScriptService.h"
#include "actions/ShellWorkingDirectory.h"
#include "editors/EditorColors.h"
#include "editors/EditorSheetParts.h"
#include "settings/ActionEditSheetHeader.h"
#include "settings/ActionNameFieldRow.h"
#include "editors/MiddleElidedLabel.h"
#include "editors/ShellScriptRunResultPanel.h"
#include "editors/ShellTextContextHelpButton.h"
#include "ui/BoundedTextInput.h"
#include "ui/FocusRing.h"
#include "ui/TabChain.h"
#include "ui/ThemeIcon.h"
#include "ui/SchemeColours.h"
#include "ui/ScreenRoom.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

using EditorSheetParts::trimmedBlanks;
using EditorSheetParts::trimmedWhitespace;

namespace {

// Titles for the mode picker. The switch has no default, and a value outside its four cases gives
// an empty title.
QString modeTitle(ShellWorkingDirectoryMode mode)
{
    switch (mode) {
    case ShellWorkingDirectoryMode::none: return QStringLiteral("无工作目录");
    case ShellWorkingDirectoryMode::fixed: return QStringLiteral("固定工作目录");
    case ShellWorkingDirectoryMode::pickAtRuntime: return QStringLiteral("每次运行时手动选择");
    case ShellWorkingDirectoryMode::finderAtRuntime: return QStringLiteral("每次运行时用 Finder 当前文件夹");
    }
    return {};
}

// The chooser used when the collaborators bring none. A dismissed panel gives nullopt, which
// chooseWorkingDirectory() takes as "keep the old path"; of a choice, only the path is passed on.
std::optional<QString> chooseFolderWithPanel()
{
    const auto chosen = QuickOpenLauncher::chooseFolder(false, true, QStringLiteral("选择工作目录"));
    if (!chosen)
        return std::nullopt;
    return chosen->path;
}

} // namespace

QString ShellScriptEditSheet::defaultScript()
{
    return QStringLiteral("#!/bin/bash\n\n");
}

ShellScriptEditSheet::ShellScriptEditSheet(QWidget *parent)
    : ShellScriptEditSheet(Collaborators{}, parent)
{
}

// The service is held by reference, so one passed in must outlive the sheet. An empty chooseFolder
// falls back to the panel above, which lets m_chooseFolder be called without a check.
ShellScriptEditSheet::ShellScriptEditSheet(Collaborators collaborators, QWidget *parent)
    : ActionEditorSheet(parent),
      m_service(collaborators.service ? *collaborators.service : ShellScriptService::shared()),
      m_chooseFolder(collaborators.chooseFolder ? std::move(collaborators.chooseFolder)
                                                : std::function<std::optional<QString>()>(chooseFolderWithPanel))
{
    // build() has to come first: refresh() dereferences the widgets it creates. The first
    // refresh() runs with a default-constructed action, so the buttons are in a consistent state
    // even before load().
    build();
    connect(&m_service, &ShellScriptService::runningActionIDsChanged, this, &ShellScriptEditSheet::refresh);
    refresh();
}

// The preferred width is fixed and only the height follows the content. build() sets the same
// Width as a maximum, not a minimum, so the sheet may still be made narrower.
QSize ShellScriptEditSheet::sizeHint() const
{
    return QSize(Width, ActionEditorSheet::sizeHint().height());
}

// Runs once per sheet. Header above, scrolling form in the middle, buttons below: the buttons sit
// outside the scroll area and so do not scroll away with the form.
void ShellScriptEditSheet::build()
{
    // Width points wide, or as narrow as a small screen's room needs (ui/RoomScrollArea).
    setMaximumWidth(Width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    m_header = new ActionEditSheetHeader(QStringLiteral("编辑动作"), ActionType::shellScript, this);
    column->addWidget(m_header);

    auto *scroll = m_scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form scrolls to the control that has the focus; the area is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The form takes the viewport's width; with the horizontal bar off, long texts have to wrap or
    // elide instead of widening it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same 600 is the cap in fitForm(). Change both together, or the minimum set there could
    // exceed this maximum.
    scroll->setMaximumHeight(600);
    auto *form = new QWidget;
    auto *items = m_formItems = new QVBoxLayout(form);
    items->setContentsMargins(0, 0, 4, 0);
    items->setSpacing(16);

    auto *nameRow = new ActionNameFieldRow(QStringLiteral("动作名称"), QStringLiteral("名称"), form);
    m_name = nameRow->field();
    items->addWidget(nameRow);
    items->addWidget(EditorSheetParts::makeCaption(QStringLiteral("脚本内容"), form));

    // The warning: orange caption text on orange at 10 %.
    auto *warning = new TintedBox(0.10, 8, form);
    warning->setTint(EditorColors::orange);
    auto *warningRow = new QHBoxLayout(warning);
    warningRow->setContentsMargins(10, 10, 10, 10);
    warningRow->setSpacing(6);
    auto *warningIcon = new QLabel(warning);
    warningIcon->setPixmap(ThemeIcon::named(QStringLiteral("dialog-warning")).pixmap(12, 12));
    warningRow->addWidget(warningIcon, 0, Qt::AlignTop);
    auto *warningText = new QLabel(QStringLiteral("脚本可删除或覆盖文件、读取隐私数据并访问网络。只运行你理解且信任的内容，执行前请备份重要数据。"), warning);
    warningText->setWordWrap(true);
    warningText->setFont(EditorColors::captionFont());
    SchemeColours::follow(warningText, QPalette::WindowText, EditorColors::orange);
    warningRow->addWidget(warningText, 1);
    items->addWidget(warning);

    m_script = new BoundedPlainTextEdit(form);
    m_script->setFont(EditorColors::monospacedFont(13));
    m_script->setMinimumHeight(220);
    m_script->setMaximumHeight(300);
    m_script->setAccessibleName(QStringLiteral("脚本内容"));
    // Tab types a tab (scripts are indented, "<<-" here-documents want them); Ctrl+Tab
    // and Ctrl+Shift+Tab leave the field (BoundedPlainTextEdit).
    m_script->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With the focus, the program's focus ring takes the hairline's place (its padding one
    // point less: the text stays where it was).
    SchemeColours::followStyleSheet(m_script, [](const QPalette &around) {
        // Dividing by the colour's own alpha cancels it, so the hairline ends at 0.35 overall:
        // with an alpha of 0.5 the factor is 0.7, and 0.5 × 0.7 = 0.35. The colour must not be
        // fully transparent.
        const QColor secondary = EditorColors::secondary(around);
        return QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px; padding: 8px; }"
                              "QPlainTextEdit:focus { border: 2px solid %3; padding: 7px; }")
            .arg(EditorColors::css(EditorColors::textBackground(around)),
                 EditorColors::css(EditorColors::withOpacity(secondary, 0.35 / secondary.alphaF())),
                 EditorColors::css(FocusRing::colour(around)));
    });
    items->addWidget(m_script);
    items->addWidget(BoundedTextInput::makeNotice(m_script, form));

    items->addWidget(EditorSheetParts::makeCaption(QStringLiteral("工作目录"), form));
    auto *directoryBox = new TintedBox(0.08, 10, form);
    auto *directoryColumn = new QVBoxLayout(directoryBox);
    directoryColumn->setContentsMargins(12, 12, 12, 12);
    directoryColumn->setSpacing(10);
    m_mode = new QComboBox(directoryBox);
    m_mode->setAccessibleName(QStringLiteral("工作目录"));
    // The raw value stored with each item is what modeOf() reads back. The items stand in the
    // order of allCases(), and load() relies on that when it selects by index.
    for (auto mode : ShellWorkingDirectoryMode::allCases())
        m_mode->addItem(modeTitle(mode), mode.rawValue());
    directoryColumn->addWidget(m_mode, 0, Qt::AlignLeft);
    // The path and its two buttons share one container, so refresh() can show or hide them with a
    // single call when the mode changes.
    m_folderRow = new QWidget(directoryBox);
    auto *folderRow = new QHBoxLayout(m_folderRow);
    folderRow->setContentsMargins(0, 0, 0, 0);
    folderRow->setSpacing(12);
    m_folderPath = new MiddleElidedLabel(2, m_folderRow);
    m_folderPath->setFont(EditorColors::captionFont());
    folderRow->addWidget(m_folderPath, 1);
    m_chooseFolderButton = new QPushButton(QStringLiteral("选择文件夹…"), m_folderRow);
    m_chooseFolderButton->setAccessibleName(m_chooseFolderButton->text());
    folderRow->addWidget(m_chooseFolderButton);
    m_clearFolder = new QPushButton(QStringLiteral("清除"), m_folderRow);
    m_clearFolder->setAccessibleName(m_clearFolder->text());
    folderRow->addWidget(m_clearFolder);
    directoryColumn->addWidget(m_folderRow);
    items->addWidget(directoryBox);

    auto *textRow = new QHBoxLayout;
    textRow->setSpacing(8);
    m_usesTextContext = new QCheckBox(QStringLiteral("启用文字变量"), form);
    textRow->addWidget(m_usesTextContext);
    m_help = new ShellTextContextHelpButton(form);
    textRow->addWidget(m_help);
    textRow->addStretch(1);
    items->addLayout(textRow);
    m_confirms = new QCheckBox(QStringLiteral("运行前确认"), form);
    items->addWidget(m_confirms);
    m_showsResult = new QCheckBox(QStringLiteral("运行完成后弹窗显示输出"), form);
    items->addWidget(m_showsResult);
    for (QCheckBox *box : {m_usesTextContext, m_confirms, m_showsResult})
        box->setAccessibleName(box->text());

    // The "最近运行" panel follows the loaded action's id (added by load()).
    items->addStretch(1);
    // The scroll area takes ownership of the form here, after the form's layout has been filled.
    // Until this call m_scroll->widget() is null, the case fitForm() returns early on.
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    m_run = new QPushButton(QStringLiteral("试运行"), this);
    m_stop = new QPushButton(QStringLiteral("停止"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    // Return presses the focused button, as in any dialog (the sheet saves on Return only
    // from elsewhere): on "取消" it must not save.
    for (QPushButton *b : {m_run, m_stop, m_cancel, m_save}) {
        b->setAccessibleName(b->text());
        b->setAutoDefault(true);
    }
    m_save->setDefault(true);
    buttons->addWidget(m_run);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Connected only now that the widgets exist: adding the first item to the mode picker already
    // changes its current index, and refresh() would then have met null pointers. The three check
    // boxes are left out because neither validation nor visibility depends on them.
    connect(m_name, &QLineEdit::textChanged, this, &ShellScriptEditSheet::refresh);
    connect(m_script, &QPlainTextEdit::textChanged, this, &ShellScriptEditSheet::refresh);
    connect(m_mode, &QComboBox::currentIndexChanged, this, &ShellScriptEditSheet::refresh);
    connect(m_chooseFolderButton, &QPushButton::clicked, this, &ShellScriptEditSheet::chooseWorkingDirectory);
    connect(m_clearFolder, &QPushButton::clicked, this, &ShellScriptEditSheet::clearWorkingDirectory);
    connect(m_run, &QPushButton::clicked, this, &ShellScriptEditSheet::testRun);
    connect(m_stop, &QPushButton::clicked, this, &ShellScriptEditSheet::stopRun);
    connect(m_cancel, &QPushButton::clicked, this, &ShellScriptEditSheet::cancel);
    connect(m_save, &QPushButton::clicked, this, &ShellScriptEditSheet::save);
}

// Order matters here. The action is stored first because isRunning() and the new panel go by its
// id, and the fields are filled after the header and panel are in place. It can be called again:
// the old header and panel are deleted.
void ShellScriptEditSheet::load(const ActionItem &action, bool isNew)
{
    m_originalAction = action;
    m_isNew = isNew;
    const QString title = isNew ? QStringLiteral("添加动作") : QStringLiteral("编辑动作");
    // The header's title is fixed when it is made: a fresh one for this action.
    auto *header = new ActionEditSheetHeader(title, ActionType::shellScript, this);
    // replaceWidget() hands back the old layout item, which the caller owns. Deleting the item
    // does not delete the widget it held, so the old header is deleted separately.
    if (QLayout *column = layout())
        delete column->replaceWidget(m_header, header);
    delete m_header;
    m_header = header;
    setAccessibleName(title);
    // The panel is bound to one action id for its whole life, so another action needs another
    // panel. On the first load the pointer is null and the delete does nothing. On later ones the
    // layout drops the deleted widget's item by itself.
    delete m_panel;
    m_panel = new ShellScriptRunResultPanel(m_service, action.id, m_formItems->parentWidget());
    // The stretch is the last item, so count() - 1 is its index. After build() there are 11 items:
    // the panel goes in at index 10 and the stretch moves to 11, staying at the bottom.
    m_formItems->insertWidget(m_formItems->count() - 1, m_panel);
    // The panel is made after the buttons: Tab still reaches it before them.
    TabChain::setOrder({m_name, m_script, m_mode, m_folderRow, m_usesTextContext, m_help, m_confirms, m_showsResult,
                        m_panel, m_run, m_stop, m_cancel, m_save});
    // Lets placeFocus() act once more for the newly loaded action.
    m_focusPlaced = false;
    const ActionItem &a = m_originalAction;
    m_name->setText(a.label);
    m_script->setPlainText(a.content ? *a.content : defaultScript());
    // An explicit mode wins. An action that has a folder path but no mode is shown as fixed, so
    // its folder is not lost when it is saved again; with neither, the mode is none.
    ShellWorkingDirectoryMode mode = ShellWorkingDirectoryMode::none;
    if (a.shellWorkingDirectoryMode)
        mode = *a.shellWorkingDirectoryMode;
    else if (ShellWorkingDirectory::shellWorkingDirectoryPath(a))
        mode = ShellWorkingDirectoryMode::fixed;
    m_mode->setCurrentIndex(int(ShellWorkingDirectoryMode::allCases().indexOf(mode)));
    m_workingDirectoryPath = ShellWorkingDirectory::shellWorkingDirectoryPath(a).value_or(QString());
    // Options the action does not carry get defaults: the output alert on, confirmation and text
    // variables off.
    m_showsResult->setChecked(a.shellShowsResultAlert.value_or(true));
    m_confirms->setChecked(a.shellConfirmsBeforeRun.value_or(false));
    m_usesTextContext->setChecked(a.shellUsesTextContext.value_or(false));
    // The setters above trigger refresh() only where a value really changes, and the folder path
    // is a plain string without a signal. This last call makes the controls match the complete
    // state.
    refresh();
    // A hidden sheet gets its focus from showEvent() instead.
    if (isVisible())
        placeFocus();
}

// Reads the mode from the selected item's data, not from its title or index. No selection or an
// unrecognised value counts as none.
static ShellWorkingDirectoryMode modeOf(const QComboBox *box)
{
    return ShellWorkingDirectoryMode::fromRawValue(box->currentData().toString())
        .value_or(ShellWorkingDirectoryMode::none);
}

// Checks run from the top of the form down and the first failure is the one reported. Text of
// blanks alone counts as empty, but the default script does not, so a new action without a fixed
// folder only lacks a name. The folder is checked for being chosen, not for existing, and only in
// fixed mode.
QString ShellScriptEditSheet::cannotSaveReason() const
{
    if (trimmedBlanks(m_name->text()).isEmpty())
        return QStringLiteral("请填写动作名称");
    if (trimmedWhitespace(m_script->toPlainText()).isEmpty())
        return QStringLiteral("请填写脚本内容");
    if (modeOf(m_mode) == ShellWorkingDirectoryMode::fixed && trimmedWhitespace(m_workingDirectoryPath).isEmpty())
        return QStringLiteral("请选择固定工作目录");
    return {};
}

// Derived from the reason, so the disabled button and its tooltip cannot disagree.
bool ShellScriptEditSheet::canSave() const
{
    return cannotSaveReason().isEmpty();
}

// Starts from a copy of the loaded action, so the id and whatever the form does not edit carry
// over. The name is trimmed, but the script is taken exactly as typed, since its blanks and line
// breaks may matter.
ActionItem ShellScriptEditSheet::buildAction() const
{
    ActionItem a = m_originalAction;
    a.label = trimmedBlanks(m_name->text());
    a.content = m_script->toPlainText();
    // The folder travels as a plain path here; a bookmark from the loaded action is dropped in
    // each mode, as it could refer to a folder no longer chosen.
    a.securityScopedBookmark.reset();
    const ShellWorkingDirectoryMode mode = modeOf(m_mode);
    a.shellWorkingDirectoryMode = mode;
    // m_workingDirectoryPath survives a switch to another mode, so switching back shows the folder
    // again. Only the built action drops it.
    if (mode == ShellWorkingDirectoryMode::fixed)
        a.securityScopedPath = trimmedWhitespace(m_workingDirectoryPath);
    else
        a.securityScopedPath.reset();
    a.shellShowsResultAlert = m_showsResult->isChecked();
    a.shellConfirmsBeforeRun = m_confirms->isChecked();
    a.shellUsesTextContext = m_usesTextContext->isChecked();
    return a;
}

// Adds to buildAction() what matters only for saving: the shortcut and workflow name are cleared,
// and the icon is filled in only if there is none, so an existing icon is kept. A trial run does
// not pass through here.
ActionItem ShellScriptEditSheet::editedAction() const
{
    ActionItem a = buildAction();
    a.shortcut.reset();
    a.workflowName.reset();
    if (!a.icon)
        a.icon = QStringLiteral("terminal.fill");
    return a;
}

// Asks the service instead of keeping a flag, so a run of this action started elsewhere counts
// too.
bool ShellScriptEditSheet::isRunning() const
{
    return m_service.runningActionIDs().contains(m_originalAction.id);
}

// The check is needed although the button is disabled when saving is impossible: Return reaches
// this method through keyPressEvent() without the button.
void ShellScriptEditSheet::save()
{
    if (!canSave())
        return;
    Q_EMIT saveRequested();
}

void ShellScriptEditSheet::cancel()
{
    Q_EMIT cancelRequested();
}

// Runs the form's current content without saving it. No button is changed here: the swap to "停止"
// comes when the service signals that its running ids have changed.
void ShellScriptEditSheet::testRun()
{
    if (!canSave() || isRunning())
        return;
    // The same id as the saved action: the service never runs it twice at once, and the
    // result stays the action's last result after saving.
    m_service.run(m_originalAction.id, buildAction());
}

void ShellScriptEditSheet::stopRun()
{
    m_service.stop(m_originalAction.id);
}

// A cancelled chooser leaves the earlier path as it was. refresh() is called by hand because
// setting the string notifies nobody.
void ShellScriptEditSheet::chooseWorkingDirectory()
{
    if (const auto path = m_chooseFolder()) {
        m_workingDirectoryPath = *path;
        refresh();
    }
}

// Where the focus is must be read before refresh(), which hides the button and makes Qt move the
// focus on. In fixed mode, clearing the path also disables saving and trial runs.
void ShellScriptEditSheet::clearWorkingDirectory()
{
    // "清除" goes with the path; the focus stays in the row, on "选择文件夹…".
    const bool focusMoves = window()->focusWidget() == m_clearFolder;
    m_workingDirectoryPath.clear();
    refresh();
    if (focusMoves)
        m_chooseFolderButton->setFocus(Qt::OtherFocusReason);
}

// Recomputes the view from the current values instead of tracking what changed, so it may be
// called at any time after build() and as often as needed.
void ShellScriptEditSheet::refresh()
{
    const bool fixed = modeOf(m_mode) == ShellWorkingDirectoryMode::fixed;
    m_folderRow->setVisible(fixed);
    const bool hasPath = !m_workingDirectoryPath.isEmpty();
    m_folderPath->setText(hasPath ? m_workingDirectoryPath : QStringLiteral("未选择固定目录"));
    m_folderPath->setColor(hasPath ? EditorColors::secondary(palette())
                                   : EditorColors::withOpacity(EditorColors::red(palette()), 0.85));
    m_clearFolder->setVisible(hasPath);
    // Comes after the rows are shown or hidden, because the form's size hint depends on them.
    fitForm();

    const bool running = isRunning();
    const bool ok = canSave();
    // "试运行" and "停止" take each other's place, the focus with them: Qt would hand it to
    // the next control, "取消", a Space away from closing the sheet.
    QPushButton *comes = running ? m_stop : m_run;
    // Before the sheet is shown isVisible() is false, so no focus is moved then. The order below
    // matters: the incoming button is shown first, since a hidden one cannot take the focus, and
    // the outgoing one is hidden only after the focus has left it.
    QPushButton *goes = running ? m_run : m_stop;
    const bool focusMoves = goes->isVisible() && window()->focusWidget() == goes;
    comes->setVisible(true);
    if (focusMoves)
        comes->setFocus(Qt::OtherFocusReason);
    goes->setVisible(false);
    m_run->setEnabled(ok);
    m_save->setEnabled(ok);
    const QString reason = cannotSaveReason();
    m_save->setToolTip(reason);
    m_run->setToolTip(reason);
    // Signals only real changes. m_lastCanSave starts false, so a new action with an empty name
    // stays silent until its first visible character, and further typing emits nothing more.
    if (ok != m_lastCanSave) {
        m_lastCanSave = ok;
        Q_EMIT canSaveChanged();
    }
}

// Sets the scroll area's minimum height, which in turn decides how tall the sheet must be.
// Subtracting the current minimum first keeps the result of an earlier call from being counted as
// part of the surroundings.
void ShellScriptEditSheet::fitForm()
{
    QWidget *form = m_scroll->widget();
    if (!form)
        return;
    // The form scrolls only beyond 600, or beyond the room the screen has: below that the
    // sheet grows with it, and "试运行", "取消" and "保存" stay on the screen.
    constexpr int fewestShown = 120;
    const int rest = layout()->minimumSize().height() - m_scroll->minimumHeight();
    // What the surrounding window needs beyond this sheet; nothing when the sheet is itself the
    // window. A negative difference is treated as 0 below.
    const int chrome = window() == this ? 0 : window()->minimumSizeHint().height() - minimumSizeHint().height();
    const int room = ScreenRoom::room(window()).height() - rest - std::max(0, chrome);
    // With 700 of screen room, 200 for the rest and 40 of chrome, 460 is left: a form of 800 gets
    // 460 and scrolls, a form of 300 gets 300. If only 60 were left, the floor of 120 would apply.
    m_scroll->setMinimumHeight(std::min({600, form->sizeHint().height(), std::max(fewestShown, room)}));
}

// The height is fitted again because the window and its screen may differ from those at load time.
// Showing the sheet a second time does not move the focus, since placeFocus() has already run for
// this load.
void ShellScriptEditSheet::showEvent(QShowEvent *event)
{
    fitForm();
    ActionEditorSheet::showEvent(event);
    placeFocus();
}

// Acts once per load, so it never pulls the focus away from where the user has put it since.
void ShellScriptEditSheet::placeFocus()
{
    if (m_focusPlaced)
        return;
    m_focusPlaced = true;
    if (m_isNew) {
        // Typing goes after the prepared first line, not before it.
        m_script->moveCursor(QTextCursor::End);
        m_script->setFocus(Qt::OtherFocusReason);
    }
    else {
        m_name->setFocus(Qt::OtherFocusReason);
        // With the old name selected, typing replaces it at once.
        m_name->selectAll();
    }
}

// Sees only keys the focused control has not used up itself. A line edit passes Return on, while a
// focused button presses itself and the key ends there.
void ShellScriptEditSheet::keyPressEvent(QKeyEvent *event)
{
    // Return saves (the default button); inside the script editor it is a line break.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_script->hasFocus()) {
        // Does nothing while the form is incomplete, but the key still counts as handled: without
        // the call to the base class it goes no further to a surrounding dialog. The same holds
        // for Escape below.
        save();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    ActionEditorSheet::keyPressEvent(event);
}
