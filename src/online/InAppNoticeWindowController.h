#pragma once
#include <QMainWindow>
#include <QObject>
#include <QPointer>

class AppUpdateController;
class InAppNoticeHistoryView;
class InAppNoticeStore;

// Owns the notice window "站内信" (identifier "in-app-notices", 560 by 460, titled,
// closable and minimisable, not resizable, centred when made; on a screen with less room
// as large as the room, its list scrolling; Escape closes it): made once, never released;
// closing only hides it, and the same window shows again at the next show.
class InAppNoticeWindowController : public QObject
{
    Q_OBJECT
public:
    static constexpr int Width = 560;
    static constexpr int Height = 460;

    static InAppNoticeWindowController &shared();
    // The shared controller when it has been made, else none (closing needs no window).
    static InAppNoticeWindowController *existing();
    // Marks the controller that shared() made.
    static void adoptAsShared(InAppNoticeWindowController *controller);

    InAppNoticeWindowController(InAppNoticeStore &store, AppUpdateController &updater,
                                QObject *parent = nullptr);
    ~InAppNoticeWindowController() override;

    QMainWindow *window() const { return m_window; }
    InAppNoticeHistoryView *view() const { return m_view; }

    // The settings window's notices action: show, make key and front, activate the
    // program, then recompute the activation policy from the event loop.
    void show();
    void close();
    static void refreshActivationPolicyAfterShow();

private:
    QPointer<QMainWindow> m_window;
    InAppNoticeHistoryView *m_view = nullptr;
};
