#pragma once
#include <QObject>

#include <memory>

class AppDelegate;
class QApplication;
class SingleInstance;

// The application: one copy per user, the tray item as its only permanent scene, and the
// delegate that runs start-up and shut-down. main() makes one and runs it.
class KestavonApp : public QObject
{
    Q_OBJECT
public:
    // Needs the QApplication to exist.
    KestavonApp();
    ~KestavonApp() override;

    // False when another copy runs: it was asked to show its settings window, and this
    // copy should end (exit code 0).
    bool claimSingleInstance();
    // Shows the tray item and schedules the delegate's start-up on the event loop.
    void launch();

    AppDelegate &delegate() const { return *m_delegate; }

    // Process-wide settings of the application object (names, style, quit behaviour).
    static void configureApplication();

signals:
    // Start-up has run (the wake controllers are armed); the windows follow 0.4 s later.
    void didFinishLaunching();

private:
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<AppDelegate> m_delegate;
};
