// A user gives one running application a wheel of its own: a profile for it is added in
// the settings window ("添加应用"), enabled, and its wheel arranged; with that application
// in front the gesture opens its wheel, over any other application the global one.
#include "WheelDesktop.h"

#include <QDir>
#include <QFile>

namespace {

const QString kAppName = QStringLiteral("Journey App");
const QString kAppWindow = QStringLiteral("Journey App Window");
const QString kOtherWindow = QStringLiteral("Other App Window");

class JourneyAppProfile : public WheelDesktop
{
protected:
    ActionItem globalNote = note(QStringLiteral("全局便签"), QStringLiteral("全局轮盘"));
    ActionItem appNote = note(QStringLiteral("应用便签"), QStringLiteral("应用自己的轮盘"));

    void prepare(const QString &dir)
    {
        // The global wheel holds one note on sector 0; the other note waits in the library.
        writeConfiguration(dir + "/config.json", {globalNote, appNote}, {globalNote.id});
        // The application is installed: its desktop entry names its window class.
        QDir().mkpath(home.path() + "/data/applications");
        QFile entry(home.path() + "/data/applications/kv-journey-app.desktop");
        entry.open(QIODevice::WriteOnly);
        entry.write("[Desktop Entry]\nType=Application\nName=Journey App\nExec=xterm -class KvJourneyApp\n"
                    "StartupWMClass=KvJourneyApp\n");
    }

    // The one application profile's configuration file in the data folder.
    QString profileFile() const
    {
        const QStringList files = QDir(dataDirectory() + "/profiles").entryList({"*.json"}, QDir::Files);
        return files.size() == 1 ? "profiles/" + files.first() : QString();
    }

    // The gesture to sector 0 over a window; true when the note named note is pinned.
    bool wheelOver(const QString &window, const QString &noteName)
    {
        xdo({"windowactivate", "--sync", window});
        // Generous deadlines: a loaded machine may take seconds to raise a window.
        waitUntil([&] { return activeWindow() == window; }, 20000);
        gestureToSector(windowGeometry(window).center(), 0);
        return !waitForWindow(QStringLiteral("^%1$").arg(noteName), 30000).isEmpty();
    }
};

} // namespace

TEST_F(JourneyAppProfile, TheApplicationInFrontOpensItsOwnWheelElsewhereTheGlobalOne)
{
    ASSERT_TRUE(startDesktop({1600, 1000}, true));
    skipManual();
    ASSERT_TRUE(startProgram([this](const QString &dir) { prepare(dir); }));
    const QString app = startWindow("xterm", {"-class", "KvJourneyApp", "-title", kAppWindow, "-geometry", "70x20+1000+560"},
                                    QStringLiteral("^%1$").arg(kAppWindow));
    ASSERT_FALSE(app.isEmpty());
    const QString settings = waitForWindow(QStringLiteral("^Kestavon$"));
    ASSERT_FALSE(settings.isEmpty());
    xdo({"windowactivate", "--sync", settings});

    // "添加应用": the picker, narrowed by typing, offers the application.
    ASSERT_TRUE(clickControl(QStringLiteral("添加应用")));
    ASSERT_FALSE(waitForWindow(QStringLiteral("^选择应用$")).isEmpty());
    ASSERT_TRUE(clickControl(QStringLiteral("搜索"), {}, QStringLiteral("选择应用")));
    type(QStringLiteral("Journey"));
    ASSERT_TRUE(clickControl(kAppName, QStringLiteral("list item"), QStringLiteral("选择应用")));
    ASSERT_TRUE(clickControl(QStringLiteral("选择"), QStringLiteral("push button"), QStringLiteral("选择应用")));
    EXPECT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("^选择应用$")).isEmpty(); }, 30000));

    // Its row in "应用配置": enabled with its switch, then chosen for editing.
    ASSERT_TRUE(clickControl(QStringLiteral("启用配置")));
    const auto row = waitForControl(kAppName, {}, QStringLiteral("Kestavon"));
    ASSERT_TRUE(row);
    clickAt(row->rect.topLeft() + QPoint(40, row->rect.height() / 2));

    // Its wheel gets the application's note on sector 0 (notes are shown under "便签").
    ASSERT_TRUE(clickControl(QStringLiteral("便签"), QStringLiteral("check box")));
    ASSERT_TRUE(libraryRow(appNote.label)) << "the note is not in the library";
    ASSERT_TRUE(dragLibraryRowToSector(appNote.label, 0));
    ASSERT_TRUE(waitUntil([&] { return savedSectorLabel(0, profileFile()) == appNote.label; }, 30000))
        << "the profile's sector 0 holds \"" << savedSectorLabel(0, profileFile()).toStdString() << "\"";

    // The application in front: its own wheel.
    EXPECT_TRUE(wheelOver(app, appNote.label)) << "the application's wheel did not open";
    EXPECT_TRUE(visibleWindow(QStringLiteral("^%1$").arg(globalNote.label)).isEmpty());

    // Another application in front: the global wheel.
    const QString other = startWindow("xterm", {"-class", "KvOtherApp", "-title", kOtherWindow, "-geometry", "70x20+100+560"},
                                      QStringLiteral("^%1$").arg(kOtherWindow));
    ASSERT_FALSE(other.isEmpty());
    EXPECT_TRUE(wheelOver(other, globalNote.label)) << "the global wheel did not open";
}
