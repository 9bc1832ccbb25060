#pragma once
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>

#include "ui/ModalAlert.h"
#include "ui/ModalOpenPanel.h"
#include "ui/QuickOpenPathSelection.h"

class ActivationPolicy;
class QScreen;
class QWidget;

// Hosts the alerts and folder choosers raised outside the settings windows (the wheel's
// errors, confirmations, script results, sticky-note prompts). Each one makes the
// program regular and active for its time, shows on the screen where the wheel was last
// shown (centred a tenth of the screen's height above its middle), in front of other
// programs, runs in a nested modal loop and gives the activation policy back afterwards.
class ModalHost : public QObject
{
    Q_OBJECT
public:
    // A screen as the host's screen choice sees it.
    struct ScreenInfo
    {
        quint32 displayID = 0;
        QRect frame;          // global, logical coordinates
        QRect visibleFrame;   // without panels and docks
    };

    static ModalHost &shared();
    explicit ModalHost(ActivationPolicy &policy, QObject *parent = nullptr);

    // The screen of the last wheel; the overlay sets it each time it presents.
    std::optional<quint32> lastWheelDisplayID() const { return m_lastWheelDisplayID; }
    void setLastWheelDisplayID(std::optional<quint32> id) { m_lastWheelDisplayID = id; }

    int runModalAlert(const std::function<void(ModalAlert &)> &configure);
    std::optional<QuickOpenPathSelection> runModalOpenPanel(const ModalOpenPanel &panel);

    // The screen that hosts modals: the last wheel's display, else the main screen, else
    // the first; none without screens.
    QScreen *preferredModalScreen() const;

    // Pure forms of the screen rules, on plain values (index into screens).
    static std::optional<int> preferredScreenIndex(const QList<ScreenInfo> &screens,
                                                   std::optional<quint32> lastWheelDisplayID,
                                                   std::optional<int> mainScreenIndex);
    static std::optional<int> screenIndexContainingPoint(const QList<ScreenInfo> &screens,
                                                         QPoint point,
                                                         std::optional<int> mainScreenIndex);
    // Centre of the hosted modal within a visible frame (y grows downward).
    static QPoint hostCenter(const QRect &visibleFrame);
    // The 120 by 120 host frame around that centre.
    static QRect hostFrame(const QRect &visibleFrame);

signals:
    // The dialog is about to run its modal loop.
    void modalStarted(QWidget *dialog);

private:
    template<typename F>
    auto hosted(F &&run) -> decltype(run());
    int hostModalAlert(const std::function<void(ModalAlert &)> &configure);
    std::optional<QuickOpenPathSelection> hostModalOpenPanel(const ModalOpenPanel &panel);
    int execDialog(QWidget *dialog);

    ActivationPolicy &m_policy;
    std::optional<quint32> m_lastWheelDisplayID;
};

// The screen whose frame contains the global point, else the main screen, else the
// first, else none.
QScreen *screenContainingPoint(QPoint globalPoint);
// The screen's display number (the platform layer's), none for no screen.
std::optional<quint32> displayIDOfScreen(QScreen *screen);

// Free forms on the shared host, for every caller outside the settings windows.
int runModalAlert(const std::function<void(ModalAlert &)> &configure);
std::optional<QuickOpenPathSelection> runModalOpenPanel(const ModalOpenPanel &panel);
