#pragma once
// The one-line bar above the wheel editor: on the left a chip with the active preset's
// name that opens the switch menu, on the right the "编辑预设" menu that renames, creates,
// duplicates, copies to another profile and deletes presets. It edits the configuration
// through its binding; switching and copying to another profile are its owner's. The chip
// flashes briefly whenever the active preset changes.
#include "editor/WheelConfigurationBinding.h"
#include "model/DebounceTimer.h"
#include "model/ProfileMoveTarget.h"
#include "model/WheelPreset.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLineEdit;
class QMenu;
class QMessageBox;
class QToolButton;
class WheelPresetChip;

class WheelPresetBar : public QWidget
{
Q_OBJECT

public:
    static constexpr int barHeight = 28;
    static constexpr int flashHoldMs = 340;

    // `flashTimer` makes the wait that ends a flash (none: a timer of the event loop).
    WheelPresetBar(WheelConfigurationBinding configuration, QList<ProfileMoveTarget> copyTargets,
                   std::function<void(const ProfileSelection &)> onCopyToProfile,
                   std::function<void(const QUuid &)> onActivatePreset, DebounceTimerFactory flashTimer = {},
                   QWidget *parent = nullptr);

    void setCopyTargets(QList<ProfileMoveTarget> targets);
    // Light or dark colours of the chip.
    void setDarkScheme(bool dark);

    // ---- Commands (what the menus do) ---------------------------------------------------
    void activatePreset(const QUuid &id);
    void beginRename();
    void commitRename();
    void cancelRename();
    void addPreset(bool copyCurrent);
    void requestDelete();
    void confirmDelete();
    void cancelDelete();
    void copyToProfile(const ProfileMoveTarget &target);
    void flashName(const QUuid &newActiveID);

    // ---- State -------------------------------------------------------------------------
    std::optional<WheelPreset> renamingPreset() const { return m_renamingPreset; }
    std::optional<WheelPreset> presetPendingDeletion() const { return m_presetPendingDeletion; }
    QString renameDraft() const { return m_renameDraft; }
    void setRenameDraft(const QString &text) { m_renameDraft = text; }
    bool isFlashing() const;
    WheelPreset activePreset() const;

    // The two menus as they are built now (fresh each time they open).
    QMenu *presetMenu() const { return m_presetMenu; }
    QMenu *manageMenu() const { return m_manageMenu; }
    void rebuildPresetMenu();
    void rebuildManageMenu();
    QToolButton *chip() const;
    QToolButton *manageButton() const { return m_manageButton; }
    QDialog *renameDialog() const { return m_renameDialog; }
    QMessageBox *deleteAlert() const { return m_deleteAlert; }

    static QString deleteMessage(const QString &presetName);

private:
    void configurationDidChange();

    WheelConfigurationBinding m_configuration;
    QList<ProfileMoveTarget> m_copyTargets;
    std::function<void(const ProfileSelection &)> m_onCopyToProfile;
    std::function<void(const QUuid &)> m_onActivatePreset;

    std::optional<WheelPreset> m_presetPendingDeletion;
    std::optional<WheelPreset> m_renamingPreset;
    QString m_renameDraft;
    std::optional<QUuid> m_nameFlashToken;
    // Ends the flash flashHoldMs after the latest change: a change while the chip flashes
    // starts the wait again.
    std::unique_ptr<DebounceTimer> m_flashTimer;
    QUuid m_lastActiveID;

    WheelPresetChip *m_chip = nullptr;
    QToolButton *m_manageButton = nullptr;
    QMenu *m_presetMenu = nullptr;
    QMenu *m_manageMenu = nullptr;
    QDialog *m_renameDialog = nullptr;
    QLineEdit *m_renameField = nullptr;
    QMessageBox *m_deleteAlert = nullptr;
    bool m_dark = false;
};
