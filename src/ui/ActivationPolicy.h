#pragma once
#include <QObject>
#include <QList>

#include <functional>

#include "ui/WindowTraits.h"

class QWidget;

// Agent or regular application. The program is an agent (tray item only) while none of
// its ordinary titled windows is open, and a regular application (main menu in its
// windows, keyboard focus taken) while one is. On Linux the visible difference is what
// the desktop shows for our titled windows; the rules are kept here as a model.
//
// It also keeps the count of hosted modals (runModalAlert / runModalOpenPanel): while
// one runs, the modal owns the policy and updates do nothing.
class ActivationPolicy : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Policy policy READ policy NOTIFY policyChanged)
    Q_PROPERTY(int modalPresentationDepth READ modalPresentationDepth NOTIFY modalPresentationDepthChanged)

public:
    enum class Policy { Regular = 0, Accessory = 1 };
    Q_ENUM(Policy)

    // What the policy does to the rest of the program; the defaults act on the real
    // application, tests give their own.
    struct Hooks
    {
        std::function<QList<WindowTraits>()> windows;   // the application's windows
        std::function<bool()> isApplicationActive;      // one of our windows has focus
        std::function<void()> activateApplication;      // bring our windows forward
        std::function<bool()> mainMenuHasEditCommands;  // the installed main menu
        std::function<void()> installFreshMainMenu;     // buildMainMenu + install
    };

    static ActivationPolicy &shared();
    explicit ActivationPolicy(Hooks hooks = {}, QObject *parent = nullptr);

    Policy policy() const { return m_policy; }
    // Sets the policy as is, without any of the update rules.
    void setPolicy(Policy policy);

    int modalPresentationDepth() const { return m_modalDepth; }
    void beginHostedModal();
    void endHostedModal();

    // Recomputes and applies the policy; ignoring the window that is about to close.
    void updateActivationPolicy(const void *ignoredWindow = nullptr);

    // Installs the window observers (once), then updates the policy.
    void installActivationPolicyObservers();

    static bool hasRegularAppWindow(const QList<WindowTraits> &windows,
                                    const void *ignoredWindow = nullptr);

    // Activates the application and installs a fresh main menu; used by hosted modals.
    void activateApplication();
    void installFreshMainMenu();
    bool mainMenuHasEditCommands() const;

signals:
    void policyChanged();
    void modalPresentationDepthChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleUpdate();

    Hooks m_hooks;
    Policy m_policy = Policy::Accessory;
    int m_modalDepth = 0;
    bool m_updateQueued = false;
};
