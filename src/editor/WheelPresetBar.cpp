/*
 * Shows a chip that opens the list of presets beside a button that opens a menu of commands on the
 * active preset. The presets are not kept here: they are read through the configuration binding
 * when needed, edits go back through its modify function, and switching and copying to a profile
 * go to callbacks. A change comes back through the observer, which renames the chip and flashes it
 * when another preset became active. Renaming and deleting take two steps: a copy of the active
 * preset is kept while a window-modal dialog is open, and the dialog's finished signal then
 * commits or cancels.
 */
#include "editor/WheelPresetBar.h"

#include "editor/WheelEditorMenu.h"
#include "editor/WheelPresetChip.h"
#include "model/AppConfiguration.h"
#include "settings/SettingsDesign.h"
#include "ui/AlertLayout.h"
#include "ui/BoundedTextInput.h"
#include "ui/MenuItemTitle.h"
#include "ui/MenuToolButton.h"
#include "wheel/WheelGeometry.h"

#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

WheelPresetBar::WheelPresetBar(WheelConfigurationBinding configuration, QList<ProfileMoveTarget> copyTargets,
                               std::function<void(const ProfileSelection &)> onCopyToProfile,
                               std::function<void(const QUuid &)> onActivatePreset, DebounceTimerFactory flashTimer,
                               QWidget *parent)
    : QWidget(parent), m_configuration(std::move(configuration)), m_copyTargets(std::move(copyTargets)),
      m_onCopyToProfile(std::move(onCopyToProfile)), m_onActivatePreset(std::move(onActivatePreset)),
      m_flashTimer(flashTimer ? flashTimer() : std::make_unique<QtDebounceTimer>())
{
    setFixedHeight(barHeight);
    setAccessibleName(QStringLiteral("轮盘预设"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_chip = new WheelPresetChip(this);
    m_presetMenu = new WheelEditorMenu(m_chip);
    m_presetMenu->setAccessibleName(QStringLiteral("切换轮盘预设"));
    m_chip->setMenu(m_presetMenu);
    connect(m_presetMenu, &QMenu::aboutToShow, this, &WheelPresetBar::rebuildPresetMenu);
    row->addWidget(m_chip);
    row->addStretch(1);

    m_manageButton = new MenuToolButton(this);
    m_manageButton->setText(QStringLiteral("编辑预设"));
    m_manageButton->setToolTip(QStringLiteral("管理预设"));
    m_manageButton->setAccessibleName(QStringLiteral("编辑预设"));
    m_manageButton->setPopupMode(QToolButton::InstantPopup);
    m_manageButton->setCursor(Qt::PointingHandCursor);
    m_manageButton->setFixedHeight(26);
    m_manageMenu = new WheelEditorMenu(m_manageButton);
    m_manageMenu->setAccessibleName(QStringLiteral("管理预设"));
    m_manageButton->setMenu(m_manageMenu);
    connect(m_manageMenu, &QMenu::aboutToShow, this, &WheelPresetBar::rebuildManageMenu);
    row->addWidget(m_manageButton);
    // Styles both the chip and the button, so it has to run after both were created.
    setDarkScheme(false);

    // The binding may come without an observe function. The chip then keeps the name it is given
    // below, and nothing triggers a flash.
    if (m_configuration.observe)
        m_configuration.observe(this, [this] { configurationDidChange(); });
    // Remembers the starting preset, so that a first notification about something else, such as a
    // rename, is not taken for a switch and flashed.
    m_lastActiveID = activePreset().id;
    m_chip->setName(activePreset().name);
    rebuildPresetMenu();
    // The manage menu is built as it opens: with thousands of profiles its copy targets
    // are thousands of entries, which a start or a change of the profiles need not build.
}

void WheelPresetBar::setCopyTargets(QList<ProfileMoveTarget> targets)
{
    // No rebuild is needed: rebuildManageMenu reads this list the next time the menu opens.
    m_copyTargets = std::move(targets);
}

void WheelPresetBar::setDarkScheme(bool dark)
{
    m_dark = dark;
    m_chip->setDarkScheme(dark);
    // The rounded "编辑预设" button: semibold 12, padded 10, on the window colour.
    const ColorScheme scheme = dark ? ColorScheme::Dark : ColorScheme::Light;
    // Writes a colour as a style sheet rgba value, with the alpha scaled from 0..1 to 0..255: 0.94
    // becomes 240 and 0.76 becomes 194.
    auto css = [](QColor c, double alpha) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(qRound(alpha * 255));
    };
    const QString face = css(SettingsDesign::panelBackground(scheme), 0.94);
    const QString pressed = css(SettingsDesign::panelBackground(scheme), 0.76);
    const QColor primary = SettingsDesign::primary(scheme);
    // Multiplies by the colour's own alpha, so a translucent primary gives a fainter border: at
    // alpha 0.5 the result is 0.07, written as 18.
    const QString border = css(primary, 0.14 * primary.alphaF());
    const QString text = css(primary, primary.alphaF());
    // The keyboard focus rings the button in the accent colour (the border grows by one
    // pixel, the padding gives it back).
    const QColor accent = SettingsDesign::systemAccent(scheme);
    // The placeholders follow the order of the arguments at the end: text, face, border, pressed
    // face, accent.
    m_manageButton->setStyleSheet(
        QStringLiteral("QToolButton { font-size: 12px; font-weight: 600; color: %1; padding: 0 10px;"
                       " background: %2; border: 1px solid %3; border-radius: 8px; }"
                       "QToolButton:pressed { background: %4; }"
                       "QToolButton:focus { border: 2px solid %5; padding: 0 9px; }"
                       "QToolButton::menu-indicator { image: none; width: 0px; }")
            .arg(text, face, border, pressed, css(accent, 1.0)));
    m_chip->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
}

WheelPreset WheelPresetBar::activePreset() const
{
    // With no presets a default-constructed one is returned, so activeWheelPreset is never asked
    // of an empty list. The result is a copy that later configuration changes do not touch.
    const AppConfiguration config = m_configuration.read();
    return config.wheelPresets.isEmpty() ? WheelPreset() : config.activeWheelPreset();
}

QToolButton *WheelPresetBar::chip() const
{
    return m_chip;
}

void WheelPresetBar::configurationDidChange()
{
    const WheelPreset active = activePreset();
    // The name is refreshed on every notification, but only a new id flashes: renaming the active
    // preset changes the text quietly.
    m_chip->setName(active.name);
    if (active.id != m_lastActiveID) {
        m_lastActiveID = active.id;
        flashName(active.id);
    }
}

void WheelPresetBar::rebuildPresetMenu()
{
    // Clearing a menu removes its actions but not the action groups parented to it, so without
    // this line one more group would stay behind at each opening.
    qDeleteAll(m_presetMenu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    m_presetMenu->clear();
    const AppConfiguration config = m_configuration.read();
    const QUuid activeID = activePreset().id;
    // One choice among the presets: the active one carries the mark, the others none.
    auto *choice = new QActionGroup(m_presetMenu);
    choice->setExclusive(true);
    for (const WheelPreset &preset : config.wheelPresets) {
        QAction *action = m_presetMenu->addAction(MenuItemTitle::of(preset.name, m_presetMenu->font()));
        action->setCheckable(true);
        action->setChecked(preset.id == activeID);
        choice->addAction(action);
        action->setData(preset.id);
        // The loop variable refers into the local configuration copy, which is gone when the entry
        // is triggered, so the lambda keeps its own copy of the id.
        const QUuid id = preset.id;
        connect(action, &QAction::triggered, this, [this, id] { activatePreset(id); });
    }
}

void WheelPresetBar::rebuildManageMenu()
{
    m_manageMenu->clear();
    connect(m_manageMenu->addAction(QStringLiteral("重命名预设")), &QAction::triggered, this,
            [this] { beginRename(); });
    m_manageMenu->addSeparator();
    connect(m_manageMenu->addAction(QStringLiteral("新建预设")), &QAction::triggered, this,
            [this] { addPreset(false); });
    connect(m_manageMenu->addAction(QStringLiteral("复制当前预设")), &QAction::triggered, this,
            [this] { addPreset(true); });
    if (!m_copyTargets.isEmpty()) {
        m_manageMenu->addSeparator();
        QMenu *copyMenu = m_manageMenu->addMenu(QStringLiteral("复制到其他应用配置"));
        copyMenu->setAccessibleName(copyMenu->title()); // the popup reads as its entry
        for (const ProfileMoveTarget &target : m_copyTargets) {
            QAction *action = copyMenu->addAction(MenuItemTitle::of(target.title, copyMenu->font()));
            action->setData(target.identity());
            // The target is captured by value, so an entry still works if setCopyTargets replaces
            // the list while the menu is open.
            connect(action, &QAction::triggered, this, [this, target] { copyToProfile(target); });
        }
    }
    // Deleting is offered only from two presets up, so this menu gives no way to remove the last
    // one. With a single preset the separator is left out too.
    if (m_configuration.read().wheelPresets.size() >= 2) {
        m_manageMenu->addSeparator();
        QAction *remove = m_manageMenu->addAction(QStringLiteral("删除当前预设"));
        WheelEditorMenu::markDestructive(remove);
        connect(remove, &QAction::triggered, this, [this] { requestDelete(); });
    }
}

// ---- Commands ---------------------------------------------------------------------------

void WheelPresetBar::activatePreset(const QUuid &id)
{
    // Choosing the entry that is already marked still triggers it; it ends here without reaching
    // the callback.
    if (id == m_configuration.read().activeWheelPresetID)
        return;
    if (m_onActivatePreset)
        m_onActivatePreset(id);
}

void WheelPresetBar::beginRename()
{
    // Keeps a copy of the preset being renamed, so the new name goes to its id even if another
    // preset becomes active while the dialog is open.
    m_renamingPreset = activePreset();
    m_renameDraft = m_renamingPreset->name;
    // The dialog is built on first use and then reused, which also keeps its finished signal
    // connected just once. A second connection would run the commit twice.
    if (!m_renameDialog) {
        m_renameDialog = new QDialog(this);
        m_renameDialog->setWindowTitle(QStringLiteral("重命名预设"));
        m_renameDialog->setAccessibleName(QStringLiteral("重命名预设"));
        m_renameDialog->setWindowModality(Qt::WindowModal);
        auto *layout = new QVBoxLayout(m_renameDialog);
        auto *title = new QLabel(QStringLiteral("重命名预设"), m_renameDialog);
        QFont f = title->font();
        f.setWeight(QFont::DemiBold);
        title->setFont(f);
        layout->addWidget(title);
        layout->addWidget(new QLabel(QStringLiteral("为当前预设输入新名称。"), m_renameDialog));
        m_renameField = new QLineEdit(m_renameDialog);
        m_renameField->setPlaceholderText(QStringLiteral("名称"));
        m_renameField->setAccessibleName(QStringLiteral("名称"));
        layout->addWidget(m_renameField);
        QLabel *notice = BoundedTextInput::makeNotice(m_renameField, m_renameDialog);
        layout->addWidget(notice);
        auto *buttons = new QDialogButtonBox(m_renameDialog);
        QPushButton *save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
        save->setAccessibleName(QStringLiteral("保存"));
        save->setDefault(true);
        QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
        cancel->setAccessibleName(QStringLiteral("取消"));
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, m_renameDialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, m_renameDialog, &QDialog::reject);
        // Runs for saving, cancelling and Escape alike; the result tells them apart. The draft
        // must be taken from the field first, because commitRename reads the draft and not the
        // field.
        connect(m_renameDialog, &QDialog::finished, this, [this](int result) {
            m_renameDraft = m_renameField->text();
            if (result == QDialog::Accepted)
                commitRename();
            else
                cancelRename();
        });
    }
    // The reused dialog still holds the text of its last use, so the field is refilled at each
    // opening.
    m_renameField->setText(m_renameDraft);
    m_renameField->selectAll();
    // Returns at once; the outcome arrives through the finished signal.
    m_renameDialog->open();
}

void WheelPresetBar::commitRename()
{
    if (m_renamingPreset) {
        const QUuid id = m_renamingPreset->id;
        const QString name = m_renameDraft;
        // The lambda holds references to locals, so modify has to run it before returning. The
        // name is passed on as typed, without trimming or an empty check here.
        m_configuration.modify([&](AppConfiguration &c) { c.renamePreset(id, name); });
    }
    m_renamingPreset.reset();
    // After the dialog's own buttons it is already hidden and this does nothing; it matters when
    // the method is called directly. Hiding does not emit finished, so the handler is not entered
    // again.
    if (m_renameDialog && m_renameDialog->isVisible())
        m_renameDialog->hide();
}

void WheelPresetBar::cancelRename()
{
    m_renamingPreset.reset();
    if (m_renameDialog && m_renameDialog->isVisible())
        m_renameDialog->hide();
}

void WheelPresetBar::addPreset(bool copyCurrent)
{
    m_configuration.modify([&](AppConfiguration &c) { c.addPreset(copyCurrent); });
}

QString WheelPresetBar::deleteMessage(const QString &presetName)
{
    // A name of any length is quoted recognisably, in an alert no taller than a screen.
    return QStringLiteral("将删除「") + WheelGeometry::shownText(presetName) + QStringLiteral("」，轮盘扇区布局不可恢复。");
}

void WheelPresetBar::requestDelete()
{
    // Fixes which preset the question is about: the message names this copy and confirmDelete uses
    // its id, whichever preset is active by then.
    m_presetPendingDeletion = activePreset();
    if (!m_deleteAlert) {
        m_deleteAlert = new QMessageBox(this);
        AlertLayout::setIcon(*m_deleteAlert, QMessageBox::Warning);
        m_deleteAlert->setWindowModality(Qt::WindowModal);
        m_deleteAlert->setText(QStringLiteral("删除预设？"));
        m_deleteAlert->setAccessibleName(QStringLiteral("删除预设？"));
        QPushButton *remove = m_deleteAlert->addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
        remove->setAccessibleName(QStringLiteral("删除"));
        QPushButton *cancel = m_deleteAlert->addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        cancel->setAccessibleName(QStringLiteral("取消"));
        // Return and Escape both lead to cancelling, so deleting takes a deliberate choice of the
        // other button.
        m_deleteAlert->setDefaultButton(cancel);
        m_deleteAlert->setEscapeButton(cancel);
        // With custom buttons the result code does not identify the choice, so the clicked button
        // is compared instead. Anything other than the delete button cancels.
        connect(m_deleteAlert, &QMessageBox::finished, this, [this, remove] {
            if (m_deleteAlert->clickedButton() == remove)
                confirmDelete();
            else
                cancelDelete();
        });
    }
    // The alert is reused, so the preset's name is put into the message at each opening.
    AlertLayout::setInformativeText(*m_deleteAlert, deleteMessage(m_presetPendingDeletion->name));
    m_deleteAlert->open();
}

void WheelPresetBar::confirmDelete()
{
    // Without a pending preset nothing is deleted. Clearing it afterwards means a second call has
    // no effect.
    if (m_presetPendingDeletion) {
        const QUuid id = m_presetPendingDeletion->id;
        m_configuration.modify([&](AppConfiguration &c) { c.deletePreset(id); });
    }
    m_presetPendingDeletion.reset();
}

void WheelPresetBar::cancelDelete()
{
    m_presetPendingDeletion.reset();
}

void WheelPresetBar::copyToProfile(const ProfileMoveTarget &target)
{
    if (m_onCopyToProfile)
        m_onCopyToProfile(target.selection);
}

bool WheelPresetBar::isFlashing() const
{
    // The token counts only while its preset is still the active one, so a flash for A reads as
    // over once B is active, even before the timer has run out.
    return m_nameFlashToken && *m_nameFlashToken == m_configuration.read().activeWheelPresetID;
}

void WheelPresetBar::flashName(const QUuid &newActiveID)
{
    // Must be set before the chip is updated, since isFlashing compares this token with the active
    // id read afresh from the configuration.
    m_nameFlashToken = newActiveID;
    m_chip->setFlashing(isFlashing());
    // Ends the flash after flashHoldMs by clearing both the token and the chip's state, so that
    // isFlashing and the chip agree.
    m_flashTimer->start(std::chrono::milliseconds(flashHoldMs), [this] {
        m_nameFlashToken.reset();
        m_chip->setFlashing(false);
    });
}
