#pragma once
// Ends the program without losing a note's text and without waiting on a question nobody
// can answer.
//
// A quit the user chose (the tray menu, the main menu, anything that calls
// QCoreApplication::quit()) first settles the note windows whose text is not stored: each
// comes forward and asks as it does when closed; keeping one open stops the quit and
// leaves everything else, the tray icon included, as it was. A quit nobody watches (a
// signal, the session ending) asks nothing: the texts are stored first, then the program
// ends. Either way it ends with QCoreApplication::exit, so no other window is asked to
// close and an open dialog cannot hold the program; what must be saved at the very end
// (the settings window's pending draft) hangs on aboutToQuit, which follows in every case.
// A full-backup restore under way does not hold the end up: it is stopped first (its
// journal keeps the data folder wholly old or wholly new), then the texts are stored.
#include <QObject>

#include <functional>

class QGuiApplication;

class QuitCoordinator : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        // Brings each note window with unstored text forward and closes it as the user
        // would; false when the user kept one open.
        std::function<bool()> closeNotesAsking;
        // Stores every unstored note text without asking.
        std::function<void()> storeNotesWithoutAsking;
        // Stops work that would hold the end up (a full-backup restore under way), within
        // a few seconds; called once the end is decided, before anything is stored.
        std::function<void()> stopBackgroundWork;
        // Ends the event loop with the code (QCoreApplication::exit).
        std::function<void(int)> exit;
    };

    static QuitCoordinator &shared();
    explicit QuitCoordinator(Environment environment, QObject *parent = nullptr);

    // Takes over every quit of the application: its quit requests, the session ending and
    // the end of its event loop.
    void attachToApplication(QGuiApplication *app);

    // The user asked to quit.
    void requestQuit();
    // The program was told to end with nobody at the keyboard.
    void quitWithoutAsking();
    // The session asks for the user's data: stored now, and the quit that follows asks
    // nothing.
    void commitData();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Environment m_env;
    bool m_asking = false;
    bool m_sessionEnding = false;
    bool m_ending = false;
    bool m_stored = false; // the notes were stored for this quit (a refused text is not tried twice)
    bool m_stopped = false; // the background work was stopped for this quit

    void stopBackgroundWork();
};
