#pragma once
// The left column of the settings window: the global profile first, then one row per
// application profile in the stored order. The user picks the edited profile, switches an
// application profile's own configuration on or off, removes one, and adds one by
// choosing an installed application. The column changes nothing itself except adding:
// selecting, switching and removing are the settings window's, through the callbacks.
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

#include "model/AppProfileBinding.h"
#include "model/ProfileSelection.h"
#include "ui/OrderedTabStops.h"

class ApplicationCatalogue;
class AppProfileRow;
class ConfigStore;
class QLabel;
class QPushButton;
class OverlayScrollView;
class QVBoxLayout;

class AppProfileSidebarView : public QWidget, public OrderedTabStops
{
Q_OBJECT
public:
    struct Choice
    {
        QString applicationId;
        QString displayName;
    };
    struct Callbacks
    {
        std::function<void(const ProfileSelection &)> onSelectProfile;
        std::function<void(const ProfileSelection &, bool)> onSetConfigEnabled;
        std::function<void(const AppProfileBinding &)> onRemoveProfile;
    };
    struct Collaborators
    {
        ApplicationCatalogue *applications = nullptr; // none: the desktop's
        // The application picker; none: the installed applications' picker.
        std::function<std::optional<Choice>()> chooseApplication;
    };

    AppProfileSidebarView(ConfigStore &store, Callbacks callbacks, QWidget *parent = nullptr);
    AppProfileSidebarView(ConfigStore &store, Callbacks callbacks, Collaborators collaborators,
                          QWidget *parent = nullptr);

    ProfileSelection selectedProfile() const { return m_selected; }
    void setSelectedProfile(const ProfileSelection &selection);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // "添加应用": picker, then the store adds the profile (off, last).
    void addApplication();

    // Rows in order: the global row, then the application rows.
    QList<AppProfileRow *> rows() const;
    // What Tab visits in the column: "添加应用", then each row and its switch.
    QList<QWidget *> tabStops() const override;
    AppProfileRow *rowFor(const ProfileSelection &selection) const;
    QPushButton *addButton() const { return m_add; }

private:
    void rebuildRows();
    // The rows sit in blocks of this many, not side by side in one widget: drawing and
    // laying out a row then looks at its block's rows only, so that thousands of profiles
    // cost in proportion to their number.
    static constexpr qsizetype RowsPerBlock = 48;
    QWidget *blockFor(qsizetype index);
    // Puts the rows from `first` (at most a block of them) in their block, in order.
    void placeBlock(qsizetype first);

    ConfigStore &m_store;
    Callbacks m_callbacks;
    ApplicationCatalogue &m_applications;
    std::function<std::optional<Choice>()> m_chooseApplication;
    ProfileSelection m_selected;
    QPushButton *m_add;
    OverlayScrollView *m_scroll;
    QVBoxLayout *m_rowsLayout;
    AppProfileRow *m_globalRow;
    QList<QUuid> m_order;
    QHash<QUuid, AppProfileRow *> m_appRows;
    QList<QWidget *> m_blocks;
};
