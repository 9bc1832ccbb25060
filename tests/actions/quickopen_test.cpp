/*
 * Checks how QuickOpenLauncher turns an action item into a launched application, an opened path or
 * an alert. Items built by openItem go through a Rig, whose fakes decide which applications exist
 * and whether a launch succeeds, and record what was asked of them. Failures reach the alert list
 * in two ways: at once from open, or later from the launcher, in which case the event loop must
 * run before the alert appears. The last test covers the static helpers for the target URL and the
 * icon, without a Rig.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "actions/QuickOpenLauncher.h"
#include "fakes/FakeApplicationCatalogue.h"
#include "fakes/FakeDesktopLauncher.h"

namespace {

// Member order matters: quickOpen is built from the fakes above it and its callback writes to
// alerts, so it must be created last and destroyed first.
struct Rig
{
    FakeApplicationCatalogue apps;
    FakeDesktopLauncher launcher;
    QStringList alerts; // "title | message"
    QuickOpenLauncher quickOpen{apps, launcher, [this](const QString &title, const QString &message) {
                                    alerts << title + QStringLiteral(" | ") + message;
                                }};
};

// Builds an item of the one type the launcher handles. Leaving target empty gives a legacy item,
// whose kind has to be worked out from bundle and content.
ActionItem openItem(const QString &label, std::optional<QuickOpenTarget> target,
                    std::optional<QString> bundle, std::optional<QString> content)
{
    ActionItem item;
    item.id = QUuid::createUuid();
    item.type = ActionType::openApp;
    item.label = label;
    item.openTarget = target;
    item.bundleIdentifier = bundle;
    item.content = content;
    return item;
}

} // namespace

TEST(QuickOpen, OpensOrReportsEachKindOfTarget)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/文件夹");
    const QString file = dir.path() + QStringLiteral("/notes.txt");
    // Never created, so it stands for a target that has been deleted.
    const QString missing = dir.path() + QStringLiteral("/gone");
    QDir().mkpath(folder);
    QFile f(file);
    // An empty file is enough, as only its existence matters.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    using T = QuickOpenTarget;
    // Each row fills exactly one of the three result lists. The empty ones matter too: a missing
    // file must raise its alert and also open nothing. Ids and paths are trimmed before use, a
    // blank label is replaced by a general title, and in a legacy item the application wins over
    // the folder.
    const struct {
        const char *name;
        ActionItem item;
        QStringList launched;
        QStringList opened;
        QStringList alerts;
    } rows[] = {
        {"application", openItem("编辑器", T::app, QStringLiteral("org.example.Editor"), {}),
         {"org.example.Editor"}, {}, {}},
        {"application id with blanks", openItem("编辑器", T::app, QStringLiteral(" org.example.Editor\n"), {}),
         {"org.example.Editor"}, {}, {}},
        {"unknown application", openItem("编辑器", T::app, QStringLiteral("org.example.Gone"), {}), {}, {},
         {"编辑器 | 找不到要打开的应用，请重新选择。"}},
        {"blank application id", openItem("  ", T::app, QStringLiteral("  "), {}), {}, {},
         {"快捷打开 | 找不到要打开的应用，请重新选择。"}},
        {"absent application id", openItem("x", T::app, {}, {}), {}, {},
         {"x | 找不到要打开的应用，请重新选择。"}},
        {"folder", openItem("F", T::folder, {}, folder), {}, {folder}, {}},
        {"file with blanks around its path", openItem("F", T::file, {}, QStringLiteral(" ") + file + QStringLiteral("\n")),
         {}, {file}, {}},
        {"missing file", openItem("F", T::file, {}, missing), {}, {},
         {"F | 文件或文件夹已不存在，请重新选择。"}},
        {"blank path", openItem("F", T::folder, {}, QStringLiteral(" ")), {}, {},
         {"F | 打开位置无效，请重新选择。"}},
        {"legacy item naming a folder", openItem("L", {}, {}, folder), {}, {folder}, {}},
        {"legacy item naming a missing path", openItem("L", {}, {}, missing), {}, {},
         {"L | 文件或文件夹已不存在，请重新选择。"}},
        {"legacy item with an application", openItem("L", {}, QStringLiteral("org.example.Editor"), folder),
         {"org.example.Editor"}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new Rig for each row, so the recorded lists start empty and can be compared whole.
        Rig rig;
        // The only known application, which is what makes org.example.Gone an unknown one.
        rig.apps.add(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"));
        rig.quickOpen.open(row.item);
        EXPECT_EQ(rig.launcher.launchedApplications, row.launched);
        EXPECT_EQ(rig.launcher.openedPaths, row.opened);
        EXPECT_EQ(rig.alerts, row.alerts);
    }
}

TEST(QuickOpen, OtherKindsAreIgnored)
{
    Rig rig;
    ActionItem item = openItem("x", QuickOpenTarget::app, QStringLiteral("org.example.Editor"), {});
    // The item would launch the editor as built, so the changed type alone must stop it. It is
    // dropped without an alert.
    item.type = ActionType::shortcut;
    rig.quickOpen.open(item);
    EXPECT_TRUE(rig.launcher.launchedApplications.isEmpty());
    EXPECT_TRUE(rig.alerts.isEmpty());
}

TEST(QuickOpen, LauncherErrorsAreShown)
{
    QTemporaryDir dir;
    Rig rig;
    rig.apps.add(QStringLiteral("org.example.Editor"), QStringLiteral("Editor"));
    // The launcher's own error text is appended to the alert, so the two failures carry different
    // texts to tell them apart.
    rig.launcher.launchResult = PlatformResult::failure(PlatformError::Code::LaunchFailed, "no Exec");
    rig.launcher.openResult = PlatformResult::failure(PlatformError::Code::LaunchFailed, "no handler");
    rig.quickOpen.open(openItem("A", QuickOpenTarget::app, QStringLiteral("org.example.Editor"), {}));
    rig.quickOpen.open(openItem("B", QuickOpenTarget::folder, {}, dir.path()));
    EXPECT_EQ(rig.alerts, (QStringList{"A | 无法打开应用：no Exec", "B | 无法打开该位置：no handler"}));

    // A handler that fails after it started is reported once, for our own targets only.
    rig.alerts.clear();
    // Back to default results, so opening C raises no alert at once and the later failure is the
    // only source of one.
    rig.launcher.launchResult = {};
    rig.launcher.openResult = {};
    rig.quickOpen.open(openItem("C", QuickOpenTarget::folder, {}, dir.path()));
    // The same path fails twice but only the first text is reported. The path was also tried for
    // item B, and the alert has to carry the label of C, the latest item. The third path was not
    // opened here, so it is ignored.
    rig.launcher.failLater(dir.path(), QStringLiteral("exit status 4"));
    rig.launcher.failLater(dir.path(), QStringLiteral("again"));
    rig.launcher.failLater(QStringLiteral("/not/ours"), QStringLiteral("x"));
    EXPECT_TRUE(rig.alerts.isEmpty()); // shown from the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.alerts, QStringList{"C | 无法打开该位置：exit status 4"});
}

TEST(QuickOpen, TargetUrlAndIcon)
{
    QTemporaryDir dir;
    // An application target has no URL, even though its content names an existing folder.
    EXPECT_FALSE(QuickOpenLauncher::openTargetURL(openItem("a", QuickOpenTarget::app, {}, dir.path())));
    EXPECT_FALSE(QuickOpenLauncher::openTargetURL(openItem("a", QuickOpenTarget::file, {}, QStringLiteral(" "))));
    // The trailing blank is trimmed before the URL is built, so it equals the one for the plain
    // path.
    EXPECT_EQ(QuickOpenLauncher::openTargetURL(openItem("a", QuickOpenTarget::folder, {}, dir.path() + " ")),
              std::optional<QUrl>(QUrl::fromLocalFile(dir.path())));

    // The returned icons are ignored; what counts is the id passed to the catalogue. An item
    // without an application still makes a request, with an empty id.
    FakeApplicationCatalogue apps;
    QuickOpenLauncher::quickOpenIcon(openItem("a", QuickOpenTarget::app, {}, {}), apps);
    QuickOpenLauncher::quickOpenIcon(openItem("a", QuickOpenTarget::app, QStringLiteral("org.x"), {}), apps);
    EXPECT_EQ(apps.iconRequests, (QStringList{QString(), QStringLiteral("org.x")}));
}
