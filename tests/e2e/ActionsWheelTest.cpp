// The actions of the real program on a real X server: a wheel gesture over a focused window
// of another process presses shortcuts, plays ";" lists and recorded macros, pastes texts
// (Chinese included) and gives the earlier clipboard back, opens applications and folders,
// and reports missing targets; a release over a playing macro cancels it.
#include "PlatformDesktop.h"

#include "actions/ShortcutParser.h"
#include "model/AppConfiguration.h"

#include <QDir>
#include <QSettings>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

ActionItem makeAction(ActionType type, const QString &label)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = type;
    a.label = label;
    return a;
}

ActionItem shortcutAction(const QString &label, const QString &shortcut)
{
    ActionItem a = makeAction(ActionType::shortcut, label);
    a.shortcut = shortcut;
    return a;
}

QString decoded(const QString &base64)
{
    return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
}

class ActionsOnTheDesktop : public PlatformDesktopTest
{
protected:
    QTemporaryDir home;
    kvtest::ChildProcess *kestavon = nullptr;

    QString dataDir() const { return home.path() + QStringLiteral("/data"); }
    QString configDir() const { return home.path() + QStringLiteral("/config"); }
    QString marker(const QString &name) const { return home.path() + QStringLiteral("/") + name; }

    QStringList programEnvironment() const
    {
        return {QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_DATA_HOME=") + dataDir(),
                QStringLiteral("XDG_CONFIG_HOME=") + configDir(), QStringLiteral("LANG=C.UTF-8")};
    }

    // The global profile holds these actions, all of them on the ring in this order.
    void writeConfiguration(const QList<ActionItem> &actions)
    {
        WheelPreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("默认");
        preset.layout.slotIDs = SlotList(8);
        for (int i = 0; i < actions.size(); ++i)
            preset.layout.slotIDs[i] = actions[i].id;
        AppConfiguration config;
        config.actions = actions;
        config.wheelPresets = {preset};
        config.activeWheelPresetID = preset.id;
        QDir().mkpath(dataDir() + QStringLiteral("/Kestavon"));
        QFile file(dataDir() + QStringLiteral("/Kestavon/config.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(config.encoded());
    }

    // A desktop application and a folder handler that only leave a note of what they
    // were asked to open.
    void installHandlers()
    {
        const QString apps = dataDir() + QStringLiteral("/applications");
        QDir().mkpath(apps);
        QDir().mkpath(configDir());
        const auto writeFile = [](const QString &path, const QString &text, bool executable) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
            f.close();
            if (executable)
                f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        };
        writeFile(home.path() + QStringLiteral("/note.sh"),
                  QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$2\"\n"), true);
        writeFile(apps + QStringLiteral("/kvtest-app.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=KV Test App\nExec=%1/note.sh started %2\n")
                      .arg(home.path(), marker(QStringLiteral("app-opened"))),
                  false);
        writeFile(apps + QStringLiteral("/kvtest-folders.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=KV Test Folders\nMimeType=inode/directory;\n"
                                 "Exec=%1/note.sh %f %2\n")
                      .arg(home.path(), marker(QStringLiteral("folder-opened"))),
                  false);
        writeFile(configDir() + QStringLiteral("/mimeapps.list"),
                  QStringLiteral("[Default Applications]\ninode/directory=kvtest-folders.desktop\n"), false);
    }

    // Starts the program and waits for its first window; then gives the focus back to
    // the probe, as a user clicking into the editor would.
    void startKestavon()
    {
        // The user manual has been seen: no window of ours takes the focus from the
        // probe after it started (at a first start the manual opens over the settings).
        QDir().mkpath(configDir() + QStringLiteral("/Kestavon"));
        QSettings defaults(configDir() + QStringLiteral("/Kestavon/Kestavon.conf"), QSettings::IniFormat);
        defaults.setValue(QStringLiteral("kestavon.userManual.seenVersion"), 1);
        defaults.sync();
        kestavon = x.spawn(QStringLiteral(KESTAVON_BINARY), {}, programEnvironment());
        ASSERT_TRUE(kestavon);
        ASSERT_TRUE(pumpUntil([&] { return countWindows(QStringLiteral("^Kestavon$")) > 0; }, 20000))
            << "the program showed no window";
    }

    int countWindows(const QString &nameRegex)
    {
        QString out;
        x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                          QStringLiteral("--name"), nameRegex},
              5000, &out);
        return int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

    // A middle-button drag from the probe's centre toward the middle of sector `index`
    // of `count` (sector 0 begins at 12 o'clock, clockwise), then the release.
    void releaseOverSector(const Probe &probe, int index, int count)
    {
        const double angle = (index + 0.5) * 2 * M_PI / count;
        const double dx = std::sin(angle), dy = -std::cos(angle);
        ASSERT_TRUE(xdo({QStringLiteral("mousemove"), QString::number(probe.center.x()),
                         QString::number(probe.center.y()), QStringLiteral("mousedown"), QStringLiteral("2")}));
        int doneX = 0, doneY = 0;
        for (int step = 1; step <= 9; ++step) {
            const int tx = int(std::lround(dx * 10 * step)), ty = int(std::lround(dy * 10 * step));
            ASSERT_TRUE(xdo({QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                             QString::number(tx - doneX), QString::number(ty - doneY)}));
            doneX = tx;
            doneY = ty;
            QThread::msleep(15);
        }
        QThread::msleep(60);
        ASSERT_TRUE(xdo({QStringLiteral("mouseup"), QStringLiteral("2")}));
    }

    // The probe's key lines from index `from` on: presses of keys (with the modifiers
    // held) and releases of letters, digits and function keys.
    static QStringList keyLines(const Probe &p, qsizetype from = 0)
    {
        static const QRegularExpression plainRelease(QStringLiteral("^keyup ([A-Z0-9]|F[0-9]+)$"));
        QStringList out;
        const QStringList &lines = p.process->lines();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("key ")) || plainRelease.match(lines[i]).hasMatch())
                out << lines[i];
        return out;
    }

    bool waitForKeyLine(const Probe &p, const QString &line, int timeoutMs = 15000)
    {
        const bool seen = p.process->waitForLine([&](const QString &l) { return l == line; }, timeoutMs);
        if (!seen)
            ADD_FAILURE() << "the window saw: " << p.process->lines().join(QStringLiteral(" | ")).toStdString();
        // The wheel has hidden before the next gesture.
        pumpFor(300);
        return seen;
    }
};

} // namespace

TEST_F(ActionsOnTheDesktop, ShortcutsListsAndRecordedMacrosReachTheFocusedWindow)
{
    // As the recorder stores Ctrl+C, then x 300 ms later (stored key codes and flags).
    const QString macro = *ShortcutParser::encodeMacro({
        {8, true, 0x100000, 0}, {8, false, 0x100000, 90}, {7, true, 0, 300}, {7, false, 0, 80}});
    writeConfiguration({shortcutAction(QStringLiteral("重做"), QStringLiteral("cmd+shift+z")),
                        shortcutAction(QStringLiteral("列表"), QStringLiteral("cmd+a; f5 ;opt+x")),
                        shortcutAction(QStringLiteral("宏"), macro),
                        shortcutAction(QStringLiteral("坏"), QStringLiteral("cmd+bogus;keycode:70000"))});
    startKestavon();
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(probe.process);

    qsizetype from = probe.process->lines().size();
    releaseOverSector(probe, 0, 4);
    ASSERT_TRUE(waitForKeyLine(probe, QStringLiteral("keyup Z")));
    EXPECT_EQ(keyLines(probe, from), (QStringList{"key Z ctrl,shift", "keyup Z"}));

    from = probe.process->lines().size();
    releaseOverSector(probe, 1, 4);
    ASSERT_TRUE(waitForKeyLine(probe, QStringLiteral("keyup X")));
    EXPECT_EQ(keyLines(probe, from),
              (QStringList{"key A ctrl", "keyup A", "key F5 none", "keyup F5", "key X alt", "keyup X"}));

    from = probe.process->lines().size();
    releaseOverSector(probe, 2, 4);
    ASSERT_TRUE(waitForKeyLine(probe, QStringLiteral("keyup X")));
    EXPECT_EQ(keyLines(probe, from), (QStringList{"key C ctrl", "keyup C", "key X none", "keyup X"}));

    // A field without a valid piece presses nothing that reaches the window.
    from = probe.process->lines().size();
    releaseOverSector(probe, 3, 4);
    pumpFor(500); // the wheel has gone from under the pointer
    ASSERT_TRUE(syncWithProbe(probe));
    EXPECT_EQ(keyLines(probe, from), QStringList{});
    EXPECT_TRUE(kestavon->isRunning());
}

TEST_F(ActionsOnTheDesktop, ReleaseOverAPlayingMacroCancelsItAndLeavesNoKeyDown)
{
    // x goes down, and only after 2.5 s would y be typed and x come up.
    const QString macro = *ShortcutParser::encodeMacro({
        {7, true, 0, 0}, {16, true, 0, 2500}, {16, false, 0, 20}, {7, false, 0, 20}});
    writeConfiguration({shortcutAction(QStringLiteral("长宏"), macro),
                        shortcutAction(QStringLiteral("其他"), QStringLiteral("f5"))});
    startKestavon();
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(probe.process);

    const qsizetype from = probe.process->lines().size();
    releaseOverSector(probe, 0, 2);
    ASSERT_TRUE(waitForKeyLine(probe, QStringLiteral("key X none")));
    releaseOverSector(probe, 0, 2); // again, while it plays: cancels it
    ASSERT_TRUE(waitForKeyLine(probe, QStringLiteral("keyup X")));
    pumpFor(3000); // longer than the macro's own pause
    ASSERT_TRUE(syncWithProbe(probe));
    // The held x may have repeated while it was down (the server's auto-repeat); what
    // counts is that it came up and that the macro typed nothing more.
    const QStringList keys = keyLines(probe, from);
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(keys.first(), QStringLiteral("key X none"));
    EXPECT_EQ(keys.last(), QStringLiteral("keyup X"));
    EXPECT_TRUE(keys.filter(QStringLiteral("Y")).isEmpty()) << keys.join(QStringLiteral(" | ")).toStdString();

    // Nothing is left down: a plain key arrives without modifiers.
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("q")}));
    ASSERT_TRUE(waitForKeyLine(probe, QStringLiteral("keyup Q")));
    EXPECT_TRUE(keyLines(probe, from).contains(QStringLiteral("key Q none")));
}

TEST_F(ActionsOnTheDesktop, TextIsPastedAndTheEarlierClipboardComesBack)
{
    const QString earlier = QString::fromUtf8("earlier 早先的内容");
    const QString text = QString::fromUtf8("你好，Kestavon ✓ 粘贴");
    ActionItem paste = makeAction(ActionType::text, QStringLiteral("问候"));
    paste.content = text;
    writeConfiguration({paste, shortcutAction(QStringLiteral("撤销"), QStringLiteral("cmd+z"))});
    startKestavon();
    const Probe owner = startProbe({QStringLiteral("--own-clipboard"), earlier, QStringLiteral("--title"),
                                    QStringLiteral("owner")});
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(owner.process && probe.process);

    releaseOverSector(probe, 0, 2);
    QString line;
    ASSERT_TRUE(probe.process->waitForLine([](const QString &l) { return l.startsWith(QLatin1String("paste ")); },
                                           15000, &line));
    EXPECT_EQ(decoded(line.mid(6)), text);
    QString now;
    EXPECT_TRUE(pumpUntil([&] {
        now.clear();
        x.run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")},
              5000, &now);
        return now.trimmed() == earlier;
    }, 10000)) << now.toStdString();
}

TEST_F(ActionsOnTheDesktop, OpensApplicationsAndFoldersAndReportsMissingTargets)
{
    installHandlers();
    QTemporaryDir folder;
    ActionItem app = makeAction(ActionType::openApp, QStringLiteral("测试应用"));
    app.openTarget = QuickOpenTarget::app;
    app.bundleIdentifier = QStringLiteral(" kvtest-app ");
    ActionItem openFolder = makeAction(ActionType::openApp, QStringLiteral("文件夹"));
    openFolder.openTarget = QuickOpenTarget::folder;
    openFolder.content = folder.path();
    ActionItem missing = makeAction(ActionType::openApp, QStringLiteral("丢失"));
    missing.openTarget = QuickOpenTarget::file;
    missing.content = folder.path() + QStringLiteral("/gone.txt");
    writeConfiguration({app, openFolder, missing});
    startKestavon();
    const Probe probe = startProbe({QStringLiteral("--title"), QStringLiteral("editor")});
    ASSERT_TRUE(probe.process);

    releaseOverSector(probe, 0, 3);
    EXPECT_TRUE(pumpUntil([&] { return QFile::exists(marker(QStringLiteral("app-opened"))); }, 15000));

    releaseOverSector(probe, 1, 3);
    EXPECT_TRUE(pumpUntil([&] {
        QFile f(marker(QStringLiteral("folder-opened")));
        return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == QFile::encodeName(folder.path());
    }, 15000));

    // The missing file: an alert of the program (titled with the program's name) appears
    // in front; the user dismisses it with Return.
    const int before = countWindows(QStringLiteral("^Kestavon$"));
    releaseOverSector(probe, 2, 3);
    ASSERT_TRUE(pumpUntil([&] { return countWindows(QStringLiteral("^Kestavon$")) == before + 1; }, 15000));
    ASSERT_TRUE(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
    EXPECT_TRUE(pumpUntil([&] { return countWindows(QStringLiteral("^Kestavon$")) == before; }, 15000));
    EXPECT_TRUE(kestavon->isRunning());
}
