/*
 * Checks how desktop entries below a list of base folders become a catalogue of applications, and
 * how changes to those folders are noticed. Each test writes entries into two temporary bases,
 * with the one called high listed before low, and then builds the catalogue over them. The
 * catalogue keeps what it has read until reload() is called. The folder watch only emits changed
 * and knows nothing of the catalogue, so the last test joins the two by reloading after each
 * signal.
 */
#include "platform/linux/XdgApplicationCatalogue.h"
#include "platform/linux/ApplicationFolderWatch.h"

#include "support/QtTestPrinters.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class XdgApplications : public ::testing::Test
{
protected:
    // The group header and the Type key are put in front, so body holds only the remaining keys. A
    // subfolder in relative is created on the way.
    void write(const QString &base, const QString &relative, const QString &body)
    {
        const QString path = base + "/applications/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Desktop Entry]\nType=Application\n" + body).toUtf8());
    }
    // Has to be declared before high and low, whose initialisers use it. filePath() only builds a
    // name, so neither base exists until something is written there.
    QTemporaryDir root;
    QString high = root.filePath("high"); // like $XDG_DATA_HOME
    QString low = root.filePath("low");   // like /usr/share
};

TEST_F(XdgApplications, ApplicationIdOfAWindowClass)
{
    write(low, "org.gnome.Nautilus.desktop", "Name=Files\nExec=nautilus\nStartupWMClass=org.gnome.Nautilus\n");
    write(low, "firefox-esr.desktop", "Name=Firefox\nExec=/usr/lib/firefox-esr/firefox-esr %u\nStartupWMClass=Firefox-esr\n");
    write(low, "org.gnome.gedit.desktop", "Name=Text Editor\nExec=gedit %U\n");
    write(low, "debian-xterm.desktop", "Name=XTerm\nExec=xterm\nCategories=System;TerminalEmulator;\n");
    write(low, "kde/okular.desktop", "Name=Okular\nExec=okular %U\n");
    // Runs the same program as debian-xterm, which lets the xterm case show that an entry with
    // NoDisplay loses to a visible one.
    write(low, "hidden-xterm.desktop", "Name=Hidden\nExec=xterm\nNoDisplay=true\n");
    XdgApplicationCatalogue catalogue({high, low}, "en_US");
    const struct
    {
        // When no entry matches, the result is the class as given, or the instance if the class is
        // empty, or nothing if both are.
        QString instance, windowClass, expected;
    } cases[] = {
        {"org.gnome.Nautilus", "org.gnome.Nautilus", "org.gnome.Nautilus"}, // StartupWMClass
        {"Navigator", "firefox-esr", "firefox-esr"},                        // StartupWMClass without case
        {"gedit", "Gedit", "org.gnome.gedit"},                              // last part of the id
        {"xterm", "XTerm", "debian-xterm"},                                 // program name, shown entry first
        {"okular", "okular", "kde-okular"},                                 // id of a subfolder
        {"someapp", "SomeApp", "SomeApp"},                                  // no desktop file: the class
        {"onlyinstance", "", "onlyinstance"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.windowClass.toStdString());
        EXPECT_EQ(catalogue.applicationIdForWindowClass(c.instance, c.windowClass), c.expected);
    }
}

TEST_F(XdgApplications, FirstFolderWinsAndHiddenEntriesAreNotOffered)
{
    write(high, "editor.desktop", "Name=My Editor\nExec=myeditor\n");
    write(low, "editor.desktop", "Name=System Editor\nExec=editor\n");
    write(high, "gone.desktop", "Name=Gone\nHidden=true\nExec=gone\n");
    write(low, "gone.desktop", "Name=Gone for real\nExec=gone\n");
    write(low, "b-app.desktop", "Name=beta\nExec=b\n");
    write(low, "a-app.desktop", "Name=Alpha\nExec=a\n");
    write(low, "link.desktop", "Name=Link\n");
    QFile::remove(low + "/applications/link.desktop");
    XdgApplicationCatalogue catalogue({high, low}, "en_US");
    EXPECT_EQ(catalogue.find("editor")->name, "My Editor");
    // find() still returns a masked entry, marked noDisplay, whereas applications() leaves it out.
    EXPECT_TRUE(catalogue.find("gone")->noDisplay); // the user's Hidden entry masks the system one
    QStringList shown;
    for (const auto &a : catalogue.applications())
        shown << a.id;
    // The order is by name without regard to case: Alpha, beta, My Editor. A comparison by
    // character code would put beta last.
    EXPECT_EQ(shown, (QStringList{"a-app", "b-app", "editor"}));
    EXPECT_FALSE(catalogue.find("missing").has_value());

    write(high, "new.desktop", "Name=New\nExec=new\n");
    // The file is on disk, but the catalogue answers from its last reading.
    EXPECT_FALSE(catalogue.find("new").has_value());
    catalogue.reload();
    EXPECT_TRUE(catalogue.find("new").has_value());
}

} // namespace

TEST_F(XdgApplications, ReadsAgainWhenApplicationsAreInstalledOrRemoved)
{
    // The user's own folder does not exist yet; the system's has a subfolder.
    write(low, "debian-xterm.desktop", "Name=XTerm\nExec=xterm\n");
    write(low, "kde/okular.desktop", "Name=Okular\nExec=okular %U\n");
    QDir().mkpath(high);
    const QStringList folders = XdgApplicationCatalogue::applicationFolders({high, low});
    // Folders are listed in order of precedence, including those that do not exist yet, so that
    // the watch can be told of them.
    EXPECT_EQ(folders, (QStringList{high + "/applications", low + "/applications"}));
    XdgApplicationCatalogue catalogue({high, low}, "en_US");
    ApplicationFolderWatch watch(folders, 50);
    QSignalSpy changed(&watch, &ApplicationFolderWatch::changed);
    // Reloads first, because nothing else refreshes the catalogue in this test.
    auto names = [&] {
        catalogue.reload();
        QStringList n;
        for (const DesktopApplication &a : catalogue.applications())
            n << a.name;
        return n;
    };
    ASSERT_EQ(names(), (QStringList{"Okular", "XTerm"}));

    // The steps build on each other: each expected list includes what the earlier steps left
    // behind, so they cannot be reordered or run alone.
    const struct
    {
        const char *what;
        std::function<void()> change;
        QStringList expected;
    } steps[] = {
        {"installed for the user (the folder appears)",
         [&] { write(high, "gimp.desktop", "Name=GIMP\nExec=gimp\n"); }, {"GIMP", "Okular", "XTerm"}},
        {"removed from a subfolder", [&] { QFile::remove(low + "/applications/kde/okular.desktop"); },
         {"GIMP", "XTerm"}},
        {"replaced by a package upgrade (written beside, renamed over)",
         [&] {
             write(low, "debian-xterm.desktop.tmp", "Name=XTerm 2\nExec=xterm\n");
             // QFile::rename() does not overwrite, so the old file must go first. The upgrade thus
             // touches the folder several times and still has to arrive as one signal.
             QFile::remove(low + "/applications/debian-xterm.desktop");
             QFile::rename(low + "/applications/debian-xterm.desktop.tmp", low + "/applications/debian-xterm.desktop");
         },
         {"GIMP", "XTerm 2"}},
        {"installed into a new subfolder", [&] { write(low, "new/okular.desktop", "Name=Okular\nExec=okular\n"); },
         {"GIMP", "Okular", "XTerm 2"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared before the change so that the count below covers this step only.
        changed.clear();
        step.change();
        ASSERT_TRUE(changed.wait(5000));
        // One install is one change, however many files it touched.
        QTest::qWait(200);
        // The pause above keeps the event loop running, so a late second signal would be counted
        // here.
        EXPECT_EQ(changed.size(), 1);
        EXPECT_EQ(names(), step.expected);
    }
    // Changes beside the applications folders are not its business.
    changed.clear();
    QFile other(high + "/unrelated.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // wait() returns false on a timeout, so a pass takes the full 300 ms.
    EXPECT_FALSE(changed.wait(300));
}
