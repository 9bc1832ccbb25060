#pragma once
// The left column of the settings window: the global profile first, then one row per
// application profile in the stored order. The user picks the edited profile, switches an
// application profile's own configuration on or off, removes one, and adds one by
// choosing an installed application. The column changes nothing itself except adding:
// selecting, switching and removing are the settings window's, through the callbacks.
#include <QWidget>

#include <functional>
#include <optional>

#include "model/AppProfileBinding.h"
#include "model/ProfileSelection.h"

class ApplicationCatalogue;
class AppProfileListModel;
class AppProfileListView;
class ConfigStore;
class QPushButton;
class OverlayScrollView;

class AppProfileSidebarView : public QWidget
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

    ProfileSelection selectedProfile() const;
    void setSelectedProfile(const ProfileSelection &selection);
    void setCallbacks(Callbacks callbacks);

    // "添加应用": picker, then the store adds the profile (off, last).
    void addApplication();

    QPushButton *addButton() const { return m_add; }
    // The rows: the global row, then the application rows in the stored order.
    AppProfileListView *listView() const { return m_list; }
    AppProfileListModel *listModel() const { return m_model; }

private:
    // The list is as tall as its rows; the area around it scrolls.
    void updateListHeight();

    ConfigStore &m_store;
    Callbacks m_callbacks;
    ApplicationCatalogue &m_applications;
    std::function<std::optional<Choice>()> m_chooseApplication;
    QPushButton *m_add;
    OverlayScrollView *m_scroll;
    AppProfileListModel *m_model;
    AppProfileListView *m_list;
};
