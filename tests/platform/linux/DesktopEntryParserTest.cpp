/*
 * Tests the two halves of DesktopEntryParser: parseText(), which turns the text of a .desktop file
 * into a DesktopApplication, and execArguments(), which turns its Exec line and a list of targets
 * into an argument list. Both return an empty optional for input they reject. The Exec cases run
 * from a table over a fixed sample application, so only the Exec line and the targets vary.
 */
#include "platform/linux/DesktopEntryParser.h"

#include "support/QtTestPrinters.h"

#include <gtest/gtest.h>

namespace {

// The name, icon and file path are what the codes %c, %i and %k expand to in the table below.
DesktopApplication appWithExec(const QString &exec)
{
    DesktopApplication a;
    a.id = "org.example.App";
    a.name = "Example";
    a.iconName = "example-icon";
    a.filePath = "/usr/share/applications/org.example.App.desktop";
    a.exec = exec;
    return a;
}

struct ExecCase
{
    const char *name;
    QString exec;
    QStringList targets;
    // No value means that the line must be refused.
    std::optional<QStringList> expected;
};

TEST(DesktopEntryParser, ExecLinesBecomeArgumentListsWithoutAShell)
{
    const ExecCase cases[] = {
        {"plain", "gedit --new-window", {}, QStringList{"gedit", "--new-window"}},
        {"file code dropped without targets", "gedit %U", {}, QStringList{"gedit"}},
        {"file list", "viewer %F", {"/a b/c.png", "file:///d.png"}, QStringList{"viewer", "/a b/c.png", "/d.png"}},
        {"url list", "browser %U", {"/tmp/x y.html"}, QStringList{"browser", "file:///tmp/x%20y.html"}},
        {"single file keeps one", "edit %f", {"/one", "/two"}, QStringList{"edit", "/one"}},
        {"icon, name, location, percent", "app %i --title=%c %k 100%%", {},
         QStringList{"app", "--icon", "example-icon", "--title=Example",
                     "/usr/share/applications/org.example.App.desktop", "100%"}},
        {"deprecated codes vanish", "app %d %D %n %N %v %m -x", {}, QStringList{"app", "-x"}},
        {"quoted program and argument", "\"/opt/My App/run\" \"a \\\"quoted\\\" word\"", {},
         QStringList{"/opt/My App/run", "a \"quoted\" word"}},
        {"shell words stay words", "sh -c \"echo $HOME; rm x\"", {}, QStringList{"sh", "-c", "echo $HOME; rm x"}},
        {"open quote", "app \"unfinished", {}, std::nullopt},
        {"empty", "   ", {}, std::nullopt},
    };
    for (const ExecCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopEntryParser::execArguments(appWithExec(c.exec), c.targets), c.expected);
    }
}

// An exact locale wins over the bare language, and that over the plain Name: zh_CN finds its own
// entry, zh_TW falls back to zh, de_DE to "Files". The action group in front holds a wrong Name
// and Exec to prove that only [Desktop Entry] is read.
TEST(DesktopEntryParser, ReadsTheEntryGroupWithLocalizedName)
{
    const QString text = "# comment\n[Desktop Action new]\nName=Wrong\nExec=wrong\n"
                         "[Desktop Entry]\nType=Application\nName=Files\nName[zh]=文件\nName[zh_CN]=文件管理\n"
                         "Icon=system-file-manager\nExec=nautilus --new-window %U\nStartupWMClass=Org.gnome.Nautilus\n"
                         "Categories=GNOME;Utility;Core;\nMimeType=inode/directory;\nTerminal=false\n";
    const auto zhCN = DesktopEntryParser::parseText(text, "org.gnome.Nautilus", "zh_CN");
    ASSERT_TRUE(zhCN.has_value());
    EXPECT_EQ(zhCN->name, "文件管理");
    EXPECT_EQ(DesktopEntryParser::parseText(text, "x", "zh_TW")->name, "文件");
    EXPECT_EQ(DesktopEntryParser::parseText(text, "x", "de_DE")->name, "Files");
    EXPECT_EQ(zhCN->exec, "nautilus --new-window %U");
    EXPECT_EQ(zhCN->iconName, "system-file-manager");
    EXPECT_EQ(zhCN->startupWMClass, "Org.gnome.Nautilus");
    // The closing semicolon ends the last item and must not add an empty one.
    EXPECT_EQ(zhCN->categories, (QStringList{"GNOME", "Utility", "Core"}));
    EXPECT_EQ(zhCN->mimeTypes, QStringList{"inode/directory"});
    EXPECT_FALSE(zhCN->noDisplay);
    EXPECT_FALSE(zhCN->terminal);
}

TEST(DesktopEntryParser, RejectsWhatIsNoApplication)
{
    // In turn: another Type, no Type at all, keys that stand outside any group, and no text.
    const char *texts[] = {
        "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n",
        "[Desktop Entry]\nName=No type\nExec=x\n",
        "Type=Application\nName=No group\n",
        "",
    };
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(DesktopEntryParser::parseText(QString::fromUtf8(t), "id", "en_US").has_value());
    }
}

} // namespace
