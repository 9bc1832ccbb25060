// What a large shareable preset file costs: the settings window's "导入预设" on a file of
// the given make, through the window's own open panel (answered in-process), and the next
// start of the settings window on the data folder that the import left behind. Runs on the
// display it is given (QT_QPA_PLATFORM=offscreen works; an X display gives the real
// figures). Prints figures; it is not a test.
//
//   preset_import_bench [case ...]
//
// A case is one of
//   text:<MiB>        one text action whose content is that many MiB of text
//   chars:<count>     one text action of that many characters, Chinese, 50 to a line
//   label:<chars>     one shortcut whose label has that many characters
//   actions:<count>   that many shortcuts, all in one folder of the ring (the folder names
//                     each of them)
//   compact:<count>   the same written without spaces or line breaks (25,000 of them are a
//                     file of about 4 MB, within the import's 4 MiB)
//   unused:<count>    that many shortcuts in the file's list, eight of them on the ring
//   config:<count>    a whole configuration file of that many actions and 20 presets
//   near:<bytes>      one new text action of 4,096 characters, imported into a global
//                     configuration whose config.json is that many bytes under the data
//                     folder's 64 MiB bound (the save of the import would pass it)
// (default: text:50 compact:25000 actions:100000 near:1000). Each case runs in child
// processes on a fresh data folder: the import, then the start.
//
// For the import it prints the longest time the event loop did not turn (a timer of the
// window's thread every 2 ms; what a user sees as the window not answering) from the
// moment the panel is answered until the import is told and its draft saved (or its save
// refused), the time until then, the alert's first words, the storage message's first
// words, and the size of config.json afterwards. For the start: the time from the process's start to the
// settings window's first paint, the longest silence of the loop in the 3 s after it, and
// the resident memory.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "app/SettingsWindowController.h"
#include "app/SettingsWiring.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/JsonFileLimits.h"
#include "model/WheelConfigurationExport.h"
#include "settings/SettingsViewModel.h"
#include "support/BenchDesktop.h"

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

ActionItem shortcutAction(int i)
{
    ActionItem a;
    a.id = JsonFields::newUUID();
    a.type = ActionType::shortcut;
    a.label = QStringLiteral("动作 %1").arg(i);
    a.shortcut = QStringLiteral("cmd+alt+shift+f%1").arg(i);
    a.icon = QStringLiteral("command");
    return a;
}

// The shareable preset file of a case; empty for a case it does not know.
QByteArray presetFile(const QString &kind, qint64 amount)
{
    WheelConfigurationExport file;
    file.layout.sectorCount = 8;
    file.layout.slotIDs = SlotList(8);
    if (kind == QLatin1String("text")) {
        ActionItem a;
        a.id = JsonFields::newUUID();
        a.type = ActionType::text;
        a.label = QStringLiteral("长文本");
        const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog, 敏捷的狐狸。\n");
        const qint64 lineBytes = line.toUtf8().size();
        const QString text = line.repeated(qsizetype(amount * 1024 * 1024 / lineBytes));
        a.content = text;
        a.icon = QStringLiteral("text.bubble.fill");
        file.actions = {a};
        file.layout.slotIDs[0] = a.id;
    } else if (kind == QLatin1String("chars")) {
        ActionItem a;
        a.id = JsonFields::newUUID();
        a.type = ActionType::text;
        a.label = QStringLiteral("长文本");
        const QString line = QString(49, QChar(0x654F)) + QLatin1Char('\n');
        a.content = line.repeated(qsizetype(amount / line.size()));
        a.icon = QStringLiteral("text.bubble.fill");
        file.actions = {a};
        file.layout.slotIDs[0] = a.id;
    } else if (kind == QLatin1String("label")) {
        ActionItem a = shortcutAction(0);
        a.label = QString(amount, QLatin1Char('W'));
        file.actions = {a};
        file.layout.slotIDs[0] = a.id;
    } else if (kind == QLatin1String("actions") || kind == QLatin1String("compact")) {
        WheelFolder folder{JsonFields::newUUID(), QStringLiteral("很多"), QStringLiteral("folder.fill"), {}};
        for (qint64 i = 0; i < amount; ++i) {
            file.actions.append(shortcutAction(int(i)));
            if (kind == QLatin1String("compact")) { // shorter texts, as a file that fits 25,000
                file.actions.last().label = QStringLiteral("动作%1").arg(i);
                file.actions.last().shortcut = QStringLiteral("cmd+f%1").arg(i);
            }
            folder.slotIDs.append(file.actions.last().id);
        }
        file.folders = {folder};
        file.layout.slotIDs[0] = folder.id;
        if (kind == QLatin1String("compact"))
            return QJsonDocument(file.toJson()).toJson(QJsonDocument::Compact);
    } else if (kind == QLatin1String("unused")) {
        for (qint64 i = 0; i < amount; ++i)
            file.actions.append(shortcutAction(int(i)));
        for (int s = 0; s < 8 && s < amount; ++s)
            file.layout.slotIDs[s] = file.actions.at(s).id;
    } else if (kind == QLatin1String("near")) {
        ActionItem a;
        a.id = JsonFields::newUUID();
        a.type = ActionType::text;
        a.label = QStringLiteral("新文本");
        a.content = QString(4096, QLatin1Char('n'));
        a.icon = QStringLiteral("text.bubble.fill");
        file.actions = {a};
        file.layout.slotIDs[0] = a.id;
    } else if (kind == QLatin1String("config")) {
        // A whole configuration file: that many shortcuts and texts, 20 presets of 8.
        AppConfiguration c = ConfigStore::newDefaultConfiguration();
        for (qint64 i = 0; i < amount; ++i) {
            ActionItem a = shortcutAction(int(i));
            if (i % 2) {
                a.type = ActionType::text;
                a.shortcut.reset();
                a.content = QStringLiteral("一段常用的文字，编号 %1，粘贴到光标处。").arg(i);
            }
            c.actions.append(a);
        }
        while (c.wheelPresets.size() < 20)
            c.addPreset(false);
        for (int p = 0; p < c.wheelPresets.size(); ++p) {
            c.activeWheelPresetID = c.wheelPresets.at(p).id;
            for (int s = 0; s < 8; ++s)
                c.assignAction(c.actions.at((p * 8 + s) % c.actions.size()).id, s);
        }
        return c.encoded();
    } else {
        return {};
    }
    return WheelConfigurationExport::encodeJSON(file);
}

// A global configuration whose encoded file is `room` bytes under the data folder's bound:
// texts of 1,000,000 characters in the library, the last one cut to fit.
QByteArray nearBoundConfiguration(qint64 room)
{
    AppConfiguration c = ConfigStore::newDefaultConfiguration();
    const qint64 target = maximumJSONFileBytes - room;
    ActionItem filler;
    filler.type = ActionType::text;
    filler.label = QStringLiteral("填充");
    filler.icon = QStringLiteral("text.bubble.fill");
    for (;;) {
        filler.id = JsonFields::newUUID();
        filler.content = QString(1'000'000, QLatin1Char('f'));
        c.actions.append(filler);
        const qint64 size = c.encoded().size();
        if (size < target)
            continue;
        // The last text is cut by what the file is over (one byte a character).
        c.actions.last().content = QString(1'000'000 - (size - target), QLatin1Char('f'));
        return c.encoded();
    }
}

// Records the longest time between two turns of the event loop while it is armed.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_clock.start();
    }
    void arm()
    {
        m_longest = 0;
        m_last = m_clock.nsecsElapsed();
        m_armed = true;
    }
    double longestMs()
    {
        tick();
        return m_longest / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_armed)
            m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    bool m_armed = false;
};

void runLoopFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

SettingsWindowController &showSettingsWindow()
{
    SettingsWindowController &controller = SettingsWindowController::shared();
    SettingsViewModel::shared();
    installSettingsWindowContent(controller);
    controller.show();
    QApplication::processEvents();
    controller.window()->repaint();
    QApplication::processEvents();
    return controller;
}

// Child: imports the file through the window's panel and prints "import <silence ms>
// <total ms> <config bytes> <alert> | <storage message>".
int runImport(const QString &path)
{
    SettingsWindowController &controller = showSettingsWindow();
    SettingsViewModel &model = SettingsViewModel::shared();
    ConfigStore &store = ConfigStore::shared();
    LoopWatch watch;
    QElapsedTimer total;
    // Answers the open panel as a user does: the file chosen, the panel accepted.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answer.stop();
        dialog->selectFile(path);
        watch.arm();
        total.start();
        static_cast<QDialog *>(dialog)->accept();
    });
    answer.start();
    const qsizetype presetsBefore = model.draft().wheelPresets.size();
    model.dismissWheelIOAlert();
    model.importShareablePreset();
    // The import is told in the wheel alert (at once, or once its reading ends); the
    // debounced save of an imported preset follows 250 ms later. Wait for both, then 1 s
    // more.
    QElapsedTimer waited;
    waited.start();
    while (!model.showingWheelIOAlert() && waited.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const qsizetype presetsAfter = model.draft().wheelPresets.size();
    while (presetsAfter > presetsBefore && store.defaultConfiguration().wheelPresets.size() < presetsAfter
           && store.persistenceMessage().isNull() && waited.elapsed() < 600000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double saved = total.isValid() ? total.nsecsElapsed() / 1e6 : -1;
    runLoopFor(1000);
    const double silence = watch.longestMs();
    const QString alert = model.wheelIOAlertMessage().value_or(QString()).left(60).replace(QLatin1Char('\n'), ' ');
    const QString storage = store.persistenceMessage().left(60).replace(QLatin1Char('\n'), ' ');
    std::printf("import %.1f %.1f %lld %s | %s\n", silence, saved, qlonglong(QFileInfo(store.configURL()).size()),
                qPrintable(alert), qPrintable(storage));
    std::fflush(stdout);
    controller.window()->close();
    QApplication::processEvents();
    ::_exit(0);
}

// Child: the start of the settings window on the folder; prints "start <ms to painted>
// <silence ms> <resident KiB>".
int runStart(qint64 startedMicros)
{
    showSettingsWindow();
    const double painted = (monotonicMicros() - startedMicros) / 1000.0;
    LoopWatch watch;
    watch.arm();
    runLoopFor(3000);
    std::printf("start %.1f %.1f %ld\n", painted, watch.longestMs(), residentKiB());
    std::fflush(stdout);
    ::_exit(0);
}

QList<QByteArray> runChild(const QString &home, const QStringList &args)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("HOME", home);
    child.setProcessEnvironment(env);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(900000))
        child.kill();
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(args.first().mid(2).toUtf8() + ' '))
            return line.split(' ').mid(1);
    }
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 started = monotonicMicros();
    if (argc > 2 && QByteArray(argv[1]) == "--import") {
        QApplication app(argc, argv);
        return runImport(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 1 && QByteArray(argv[1]) == "--start") {
        QApplication app(argc, argv);
        return runStart(started);
    }

    QCoreApplication app(argc, argv);
    QStringList cases = app.arguments().mid(1);
    if (cases.isEmpty())
        cases = {QStringLiteral("text:50"), QStringLiteral("compact:25000"), QStringLiteral("actions:100000"),
                 QStringLiteral("near:1000")};
    std::printf("preset import (platform %s)\n", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default"
                                                                                      : qgetenv("QT_QPA_PLATFORM").constData());
    for (const QString &c : cases) {
        const QString kind = c.section(QLatin1Char(':'), 0, 0);
        const qint64 amount = c.section(QLatin1Char(':'), 1).toLongLong();
        const QByteArray bytes = presetFile(kind, amount);
        if (bytes.isEmpty()) {
            std::fprintf(stderr, "unknown case %s\n", qPrintable(c));
            return 1;
        }
        QTemporaryDir home;
        for (const char *folder : {"data", "config", "cache", "shared"})
            QDir(home.path()).mkpath(QString::fromLatin1(folder));
        const QString path = home.path() + QStringLiteral("/shared/preset.json");
        {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return 1;
        }
        // The data folder exists before the import: a first start makes it.
        runChild(home.path(), {QStringLiteral("--start")});
        if (kind == QLatin1String("near")) {
            QFile config(home.path() + QStringLiteral("/data/Kestavon/config.json"));
            const QByteArray near = nearBoundConfiguration(amount);
            if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate) || config.write(near) != near.size())
                return 1;
        }
        const QList<QByteArray> imported = runChild(home.path(), {QStringLiteral("--import"), path});
        const QList<QByteArray> start = runChild(home.path(), {QStringLiteral("--start")});
        // The decoding alone (what the model does with the bytes), best of five.
        double decodeMs = 1e9;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            const auto decoded = WheelConfigurationExport::decodeImport(bytes);
            decodeMs = std::min(decodeMs, t.nsecsElapsed() / 1e6);
        }
        std::printf("%s: file %.1f MB, decoded in %.1f ms\n", qPrintable(c), bytes.size() / 1048576.0, decodeMs);
        if (imported.size() >= 3)
            std::printf("  import: window silent at most %8.1f ms, saved after %8.1f ms, config.json %.1f MB\n"
                        "          alert: %s\n"
                        "          storage message: %s\n",
                        imported.at(0).toDouble(), imported.at(1).toDouble(), imported.at(2).toDouble() / 1048576.0,
                        imported.mid(3).join(' ').split('|').value(0).trimmed().constData(),
                        imported.mid(3).join(' ').split('|').value(1).trimmed().constData());
        else
            std::printf("  import: did not finish\n");
        if (start.size() >= 3)
            std::printf("  next start: painted after %8.1f ms, then silent at most %.1f ms, resident %.1f MB\n",
                        start.at(0).toDouble(), start.at(1).toDouble(), start.at(2).toDouble() / 1024.0);
        else
            std::printf("  next start: did not finish\n");
        std::fflush(stdout);
    }
    return 0;
}
