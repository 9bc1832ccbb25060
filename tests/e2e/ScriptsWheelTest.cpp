// Shell-script sectors on the real program: a wheel gesture over a window of another
// process runs the sector's script with its documented environment and that window's
// selected text; a second release stops a running script completely, and so does quitting.
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/WheelPreset.h"
#include "support/ChildProcess.h"
#include "support/TestHelpers.h"
#include "support/XServer.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// ---- helper program: a window of its own process that owns the PRIMARY selection -------

class SelectionWindow : public QWidget
{
public:
    explicit SelectionWindow(QString text) : m_text(std::move(text)) {}

protected:
    void focusInEvent(QFocusEvent *) override
    {
        QGuiApplication::clipboard()->setText(m_text, QClipboard::Selection);
        if (!m_ready) {
            m_ready = true;
            const QRect g = geometry();
            std::printf("ready %d %d %d %d %d\n", int(::getpid()), g.x(), g.y(), g.width(), g.height());
        }
        std::printf("focus\n");
        std::fflush(stdout);
    }

private:
    QString m_text;
    bool m_ready = false;
};

int selectionWindow(int argc, char **argv, const QStringList &args)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    SelectionWindow window(QString::fromUtf8(QByteArray::fromBase64(args.value(0).toLatin1())));
    window.setFocusPolicy(Qt::StrongFocus);
    window.setWindowTitle(QStringLiteral("kv-script-source"));
    window.setGeometry(200, 150, 600, 450);
    window.show();
    window.activateWindow();
    return app.exec();
}

KV_TEST_HELPER(scripts_selection_window, selectionWindow);

// ---- the test desktop -------------------------------------------------------------------

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// Processes (not zombies) whose process group is `group`.
int livingInGroup(qint64 group)
{
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        entry.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[0] != "X" && fields[2].toLongLong() == group)
            ++count;
    }
    return count;
}

qint64 statusKiB(qint64 pid, const char *field)
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
qint64 residentKiB(qint64 pid) { return statusKiB(pid, "VmRSS:"); }
qint64 peakKiB(qint64 pid) { return statusKiB(pid, "VmHWM:"); }

class ScriptsWheel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        dataDir = home.filePath(QStringLiteral("data"));
        configDir = home.filePath(QStringLiteral("config"));
        outDir = home.filePath(QStringLiteral("out"));
        workspace = home.filePath(QStringLiteral("工作 目录"));
        for (const QString &d : {dataDir + "/Kestavon", configDir + "/Kestavon", outDir, workspace})
            QDir().mkpath(d);
        // The user manual has been seen: no window of ours takes the focus at start.
        QSettings defaults(configDir + QStringLiteral("/Kestavon/Kestavon.conf"), QSettings::IniFormat);
        defaults.setValue(QStringLiteral("kestavon.userManual.seenVersion"), 1);
        defaults.sync();
    }

    QStringList programEnvironment() const
    {
        return x.environment({QStringLiteral("HOME=") + home.path(),
                              QStringLiteral("XDG_DATA_HOME=") + dataDir,
                              QStringLiteral("XDG_CONFIG_HOME=") + configDir});
    }

    // Slot i of the ring holds ring[i] (or nothing).
    void writeConfiguration(const QList<std::optional<ActionItem>> &ring)
    {
        AppConfiguration config;
        WheelPreset preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("默认");
        for (int i = 0; i < 8; ++i) {
            const bool filled = i < ring.size() && ring[i].has_value();
            if (filled)
                config.actions.append(*ring[i]);
            preset.layout.slotIDs.append(filled ? std::optional<QUuid>(ring[i]->id) : std::nullopt);
        }
        config.wheelPresets = {preset};
        config.activeWheelPresetID = preset.id;
        QFile file(dataDir + QStringLiteral("/Kestavon/config.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(config.encoded());
    }

    void startSourceWindow(const QString &selectedText)
    {
        source = x.spawn(kvtest::helperProgram(),
                         kvtest::helperArguments(QStringLiteral("scripts_selection_window"),
                                                 {QString::fromLatin1(selectedText.toUtf8().toBase64())}));
        QString line;
        ASSERT_TRUE(source->waitForLine([](const QString &l) { return l.startsWith("ready "); }, 15000, &line));
        const QStringList f = line.split(' ');
        sourceCentre = QPoint(f[2].toInt() + f[4].toInt() / 2, f[3].toInt() + f[5].toInt() / 2);
        ASSERT_TRUE(waitFor([&] { return !(sourceWindow = xdo({"search", "--name", "^kv-script-source$"})).isEmpty(); },
                            15000));
    }

    void startProgram()
    {
        program = x.spawn(QStringLiteral(KESTAVON_BINARY), {}, programEnvironment());
        ASSERT_TRUE(program && program->isRunning());
        // The gestures are armed once the (unmapped) wheel window exists; the settings
        // window comes up at start. Then the source window is brought back in front.
        ASSERT_TRUE(waitFor([&] { return !xdo({"search", "--name", "^Kestavon Wheel$"}).isEmpty(); }, 20000))
            << "the program did not arm its gestures";
        ASSERT_TRUE(waitFor([&] { return !(settingsWindow = xdo({"search", "--onlyvisible", "--name", "^Kestavon$"})).isEmpty(); },
                            20000))
            << "no settings window";
        activateSource();
    }

    void activateSource()
    {
        xdo({"windowactivate", "--sync", sourceWindow});
        EXPECT_TRUE(waitFor([&] { return activeWindow() == sourceWindow; }, 10000)) << "the source window has no focus";
    }

    // What xdotool printed, trimmed (the first line when it lists several windows).
    QString xdo(const QStringList &args)
    {
        QString output;
        x.run(QStringLiteral("xdotool"), args, 10000, &output);
        return output.trimmed().section(QLatin1Char('\n'), 0, 0);
    }
    QString activeWindow() { return xdo({"getactivewindow"}); }

    // The program's alerts on screen (its windows titled like them, less the settings window).
    QStringList alerts()
    {
        QString output;
        x.run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Kestavon$"}, 10000, &output);
        QStringList ids = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ids.removeAll(settingsWindow);
        return ids;
    }
    // Waits until one alert (not `answered`, an alert just answered) is up and has the
    // keyboard; its id (empty when none came).
    QString waitForAlert(const QString &answered = {}, int timeoutMs = 15000)
    {
        QString alert;
        waitFor([&] {
            const QStringList up = alerts();
            alert = up.size() == 1 && up.first() != answered && activeWindow() == up.first() ? up.first()
                                                                                             : QString();
            return !alert.isEmpty();
        }, timeoutMs);
        return alert;
    }

    // Middle-button drag from the source window's centre towards the slot, release there.
    void releaseOverSlot(int slot)
    {
        const double angle = (slot * 45.0 + 22.5) * M_PI / 180.0;
        x.run("xdotool", {"mousemove", QString::number(sourceCentre.x()), QString::number(sourceCentre.y())});
        QThread::msleep(100);
        x.run("xdotool", {"mousedown", "2"});
        QThread::msleep(80);
        for (int step = 1; step <= 9; ++step) {
            const double r = 10.0 * step;
            const int dx = int(std::lround(r * std::sin(angle))) - int(std::lround((r - 10) * std::sin(angle)));
            const int dy = int(std::lround(-r * std::cos(angle))) - int(std::lround(-(r - 10) * std::cos(angle)));
            x.run("xdotool", {"mousemove_relative", "--", QString::number(dx), QString::number(dy)});
            QThread::msleep(30);
        }
        QThread::msleep(150);
        x.run("xdotool", {"mouseup", "2"});
    }

    ActionItem script(const QString &label, const QString &body)
    {
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = ActionType::shellScript;
        a.label = label;
        a.content = body;
        a.icon = QStringLiteral("terminal");
        return a;
    }

    QString out(const QString &name) const { return outDir + QLatin1Char('/') + name; }

    QTemporaryDir home;
    kvtest::XServer x;
    QString dataDir, configDir, outDir, workspace;
    kvtest::ChildProcess *source = nullptr;
    kvtest::ChildProcess *program = nullptr;
    QPoint sourceCentre;
    QString sourceWindow;
    QString settingsWindow;
};

TEST_F(ScriptsWheel, SectorWritesWhatItWasGivenAndStopsCompletely)
{
    const QString marker = home.filePath(QStringLiteral("executed"));
    const QString selected =
        QStringLiteral("中文 \"引号\" 'single' $(touch %1) `touch %1`\n第二行 ${HOME}").arg(marker);

    ActionItem writer = script(QStringLiteral("写出"), QStringLiteral(
        "printf '%s' \"$KESTAVON_APP_SUPPORT\" > '%1/support'\n"
        "printf '%s' \"$KESTAVON_WORKSPACE\" > '%1/workspace'\n"
        "printf '%s' \"$KV_SELECTED\" > '%1/selected'\n"
        "printf '%s' \"${KV_COPIED-unset}\" > '%1/copied'\n"
        "pwd -P > '%1/pwd'; echo done > '%1/done'").arg(outDir));
    writer.shellUsesTextContext = true;
    writer.shellWorkingDirectoryMode = ShellWorkingDirectoryMode::fixed;
    writer.securityScopedPath = workspace;

    ActionItem sleeper = script(QStringLiteral("长跑"), QStringLiteral(
        "echo $$ > '%1/group'; sleep 1000 | cat & sleep 1000").arg(outDir));

    // Prints 50 MB and shows its result.
    ActionItem big = script(QStringLiteral("大输出"),
                            QStringLiteral("head -c 50000000 /dev/zero | tr '\\0' x; echo; echo END; touch '%1/big'").arg(outDir));
    big.shellShowsResultAlert = true;

    // Every slot is filled, so each sector spans 45 degrees from 12 o'clock.
    QList<std::optional<ActionItem>> ring = {writer, big, sleeper};
    ActionItem careful = script(QStringLiteral("先确认"),
                                QStringLiteral("touch '%1/confirmed'; exit 3").arg(outDir));
    careful.shellConfirmsBeforeRun = true;
    careful.shellShowsResultAlert = true;
    ring.append(careful);
    for (int i = 4; i < 8; ++i)
        ring.append(script(QStringLiteral("空%1").arg(i), QStringLiteral("true")));
    writeConfiguration(ring);
    startSourceWindow(selected);
    startProgram();

    // KV_SCRIPTS_SHOTS=<folder> keeps screenshots of what the user sees.
    std::optional<QString> shotFolder;
    if (qEnvironmentVariableIsSet("KV_SCRIPTS_SHOTS"))
        shotFolder = qEnvironmentVariable("KV_SCRIPTS_SHOTS");

    // 1. The script gets the data folder, the fixed folder and the selected text.
    // (A slow start may miss the first gesture: try a few times; a repeat run is harmless.)
    bool ran = false;
    for (int attempt = 0; attempt < 3 && !ran; ++attempt) {
        if (attempt > 0)
            activateSource();
        releaseOverSlot(0);
        ran = waitFor([&] { return QFile::exists(out("done")); }, 8000);
    }
    ASSERT_TRUE(ran) << "the script did not run";
    EXPECT_EQ(readFile(out("support")), (dataDir + QStringLiteral("/Kestavon")).toUtf8());
    EXPECT_EQ(readFile(out("workspace")), workspace.toUtf8());
    EXPECT_EQ(readFile(out("selected")), selected.toUtf8());
    EXPECT_EQ(readFile(out("pwd")).trimmed(), QDir(workspace).canonicalPath().toUtf8());
    EXPECT_FALSE(QFile::exists(marker)) << "the selected text was executed";

    // 2. 50 MB of output: cut to the bound, and the program's memory stays flat.
    const qint64 before = residentKiB(program->pid());
    activateSource();
    releaseOverSlot(1);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(out("big")); }, 30000)) << "the script did not run";
    ASSERT_FALSE(waitForAlert().isEmpty()) << "no result alert";
    const qint64 peak = peakKiB(program->pid());
    x.run("xdotool", {"key", "Return"}); // dismisses the result alert
    EXPECT_TRUE(waitFor([&] { return alerts().isEmpty(); }, 10000)) << "the result alert stayed";
    EXPECT_LT(peak - before, 40 * 1024) << "memory grew from " << before << " KiB to " << peak << " KiB";

    // 3. A second release stops a running script with everything it started.
    activateSource();
    releaseOverSlot(2);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(out("group")); }, 15000));
    const qint64 group = readFile(out("group")).trimmed().toLongLong();
    ASSERT_GT(group, 0);
    ASSERT_TRUE(waitFor([&] { return livingInGroup(group) >= 3; }, 5000));
    activateSource();
    releaseOverSlot(2);
    EXPECT_TRUE(waitFor([&] { return livingInGroup(group) == 0; }, 10000))
        << livingInGroup(group) << " processes of the script survived the second release";

    // 4. With confirmation nothing runs until the user confirms; the failure shows its alert.
    activateSource();
    releaseOverSlot(3);
    const QString confirmation = waitForAlert();
    ASSERT_FALSE(confirmation.isEmpty()) << "no confirmation";
    if (shotFolder)
        x.run("import", {"-window", "root", *shotFolder + "/confirmation.png"});
    EXPECT_FALSE(QFile::exists(out("confirmed"))) << "the script ran before it was confirmed";
    x.run("xdotool", {"key", "Return"}); // "运行", the first button
    EXPECT_TRUE(waitFor([&] { return QFile::exists(out("confirmed")); }, 10000));
    ASSERT_FALSE(waitForAlert(confirmation).isEmpty()) << "no result alert";
    if (shotFolder)
        x.run("import", {"-window", "root", *shotFolder + "/failure-alert.png"});
    x.run("xdotool", {"key", "Return"});
    EXPECT_TRUE(waitFor([&] { return alerts().isEmpty(); }, 10000)) << "the result alert stayed";

    // 5. Quitting the program stops a running script too.
    QFile::remove(out("group"));
    activateSource();
    releaseOverSlot(2);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(out("group")); }, 15000));
    const qint64 second = readFile(out("group")).trimmed().toLongLong();
    ASSERT_TRUE(waitFor([&] { return livingInGroup(second) >= 3; }, 5000));
    if (shotFolder)
        x.run("import", {"-window", "root", *shotFolder + "/running.png"});
    ::kill(pid_t(program->pid()), SIGTERM);
    EXPECT_GE(program->waitForExit(10000), 0);
    EXPECT_TRUE(waitFor([&] { return livingInGroup(second) == 0; }, 5000))
        << livingInGroup(second) << " processes of the script survived quitting";
}

} // namespace
