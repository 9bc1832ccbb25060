#pragma once
#include <QObject>

#include <functional>
#include <memory>

class AppDelegate;
class DataFolderClaim;
class QApplication;
class SingleInstance;

// The application: one copy per user and per data folder, the tray item as its only
// permanent scene, and the delegate that runs start-up and shut-down. main() makes one
// and runs it.
class KestavonApp : public QObject
{
    Q_OBJECT
public:
    // Needs the QApplication to exist.
    KestavonApp();
    ~KestavonApp() override;

    // False when another copy runs: it was asked to show its settings window, and this
    // copy should end with exitCode(). So it does when another copy on another runtime
    // folder (another login, another machine on the same home folder) holds the data
    // folder, or something at the lock's name that cannot be taken over yet: the user is
    // told what and where, and nothing in the folder is touched. Otherwise the data folder
    // is this copy's until it ends; when its lock cannot be made (a full disk, a read-only
    // folder) the copy runs and writes nothing there until it can take it.
    bool claimSingleInstance();
    // 0 after a hand-over to the running copy; 1 when the data folder was in use.
    int exitCode() const { return m_exitCode; }
    // Shows the tray item and schedules the delegate's start-up on the event loop.
    void launch();

    AppDelegate &delegate() const { return *m_delegate; }

    // Process-wide settings of the application object (names, style, quit behaviour).
    static void configureApplication();

    // Takes the data folder's lock at the start: false when the folder is held elsewhere.
    // Then the claim stops trying (nothing is made in the folder from then on, even when
    // it comes free), and only then is the user told through `refused` (title and
    // explanation; the alert runs an event loop, in which no retry may fire).
    static bool claimDataFolder(DataFolderClaim &claim,
                                const std::function<void(const QString &title, const QString &explanation)> &refused);

signals:
    // Start-up has run (the wake controllers are armed); the windows follow 0.4 s later.
    void didFinishLaunching();

private:
    // Takes the data folder's lock; false (after telling the user) when another copy holds it.
    bool claimDataFolder();

    // The data folder's lock is let go once everything else has gone: the last saves
    // happen before.
    struct DataFolderRelease
    {
        DataFolderClaim *claim = nullptr;
        ~DataFolderRelease();
    };
    DataFolderRelease m_dataFolderRelease;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<AppDelegate> m_delegate;
    int m_exitCode = 0;
};
