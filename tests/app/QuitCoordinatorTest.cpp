#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/QuitCoordinator.h"

namespace {

// The coordinator with recording fakes: what the notes were asked to do, and the exit.
struct Fixture
{
    QStringList log;
    bool userKeepsANote = false;
    std::function<void()> whileAsking;
    std::unique_ptr<QuitCoordinator> coordinator;

    Fixture()
    {
        QuitCoordinator::Environment env;
        env.closeNotesAsking = [this] {
            log << "ask";
            if (whileAsking)
                whileAsking();
            return !userKeepsANote;
        };
        env.storeNotesWithoutAsking = [this] { log << "store"; };
        env.exit = [this](int code) { log << QStringLiteral("exit %1").arg(code); };
        coordinator = std::make_unique<QuitCoordinator>(env);
    }

    // A quit request as QCoreApplication::quit() delivers it; true when the coordinator
    // took it (Qt would otherwise close every window, the tray icon's too).
    bool deliverQuit()
    {
        QEvent quit(QEvent::Quit);
        return QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    }
};

} // namespace

TEST(QuitCoordinator, AQuitTheUserChoseEndsOnlyOnceTheNotesAreSettled)
{
    struct Case
    {
        const char *name;
        bool keepsANote;
        QStringList expected;
    };
    const Case cases[] = {
        {"every note settled", false, {"ask", "exit 0"}},
        {"the user keeps a note open", true, {"ask"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Fixture fx;
        fx.userKeepsANote = k.keepsANote;
        fx.coordinator->requestQuit();
        EXPECT_EQ(fx.log, k.expected);
    }
}

TEST(QuitCoordinator, AQuitNobodyWatchesStoresThenEndsWithoutAsking)
{
    Fixture fx;
    fx.coordinator->quitWithoutAsking();
    EXPECT_EQ(fx.log, (QStringList{"store", "exit 0"}));
    // Told again (a second signal), or asked by the user afterwards: nothing more.
    fx.coordinator->quitWithoutAsking();
    fx.coordinator->requestQuit();
    EXPECT_EQ(fx.log, (QStringList{"store", "exit 0"}));

    // A signal while a note's question is open: stored and ended, the question's answer
    // (none) stops nothing and ends nothing twice.
    Fixture asking;
    asking.userKeepsANote = true;
    asking.whileAsking = [&] { asking.coordinator->quitWithoutAsking(); };
    asking.coordinator->requestQuit();
    EXPECT_EQ(asking.log, (QStringList{"ask", "store", "exit 0"}));
}

TEST(QuitCoordinator, ApplicationQuitsAreTakenOverAndTheSessionsEndAsksNothing)
{
    Fixture fx;
    fx.coordinator->attachToApplication(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    // A menu's quit: taken, then decided on the next turn of the event loop.
    ASSERT_TRUE(fx.deliverQuit());
    EXPECT_TRUE(fx.log.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fx.log.isEmpty(); }, 2000));
    EXPECT_EQ(fx.log, (QStringList{"ask", "exit 0"}));

    // The session ending: the texts are stored at once, and its quit asks nothing.
    Fixture session;
    session.coordinator->attachToApplication(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    session.coordinator->commitData();
    EXPECT_EQ(session.log, (QStringList{"store"}));
    fx.coordinator.reset(); // one coordinator on the application from here on
    ASSERT_TRUE(session.deliverQuit());
    EXPECT_EQ(session.log, (QStringList{"store", "store", "exit 0"}));
}

// The event loop ending any other way (an exit from elsewhere) still stores the texts; after
// a quit that stored them already, a text the disk refused is not tried a second time.
TEST(QuitCoordinator, TheEventLoopsEndStoresWhatNoQuitStoredYet)
{
    struct Case
    {
        const char *name;
        bool signalledFirst;
        QStringList expected;
    };
    const Case cases[] = {
        {"an exit from elsewhere", false, {"store"}},
        {"after a signal's quit", true, {"store", "exit 0"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Fixture fx;
        fx.coordinator->attachToApplication(qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
        QTimer::singleShot(0, [&] {
            if (k.signalledFirst)
                fx.coordinator->quitWithoutAsking();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        EXPECT_EQ(fx.log, k.expected);
    }
}
