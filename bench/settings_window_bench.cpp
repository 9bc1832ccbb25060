// The settings window with a large profile (1,000 actions, 20 presets): the first show
// (the window's content is built then), later shows after a close, a draft edit up to
// the model's change signal, and the resident memory with the window open. Runs on the
// display it is given (QT_QPA_PLATFORM=offscreen works; an X display gives the real
// figures). Prints figures; it is not a test.
//
//   settings_window_bench [later-shows=20] [edits=200]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QMainWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/SettingsWindowController.h"
#include "app/SettingsWiring.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "settings/SettingsViewModel.h"

namespace {

// Builds the large profile from a default configuration: its own actions are replaced by 1,000 new
// ones, and presets are added up to 20 with eight slots filled in each.
AppConfiguration largeConfiguration()
{
    AppConfiguration c = ConfigStore::newDefaultConfiguration();
    c.actions.clear();
    for (int i = 0; i < 1000; ++i) {
        ActionItem a;
        a.id = JsonFields::newUUID();
        // Odd numbers become text and even ones shortcuts, 500 of each. Since only even numbers
        // reach the shortcut branch, its letters run a, c, e up to y and then repeat: action 28
        // gives 28 % 26 = 2, so cmd+shift+c.
        a.type = i % 2 ? ActionType::text : ActionType::shortcut;
        a.label = QStringLiteral("动作 %1").arg(i);
        if (a.type == ActionType::shortcut)
            a.shortcut = QStringLiteral("cmd+shift+%1").arg(QChar('a' + i % 26));
        else
            a.content = QStringLiteral("文本 %1").arg(i);
        a.icon = QStringLiteral("command");
        c.actions.append(a);
    }
    c.normalizePresets();
    // Ends only because addPreset lengthens the list; a call that added nothing would loop for
    // ever.
    while (c.wheelPresets.size() < 20)
        c.addPreset(false);
    for (int p = 0; p < c.wheelPresets.size(); ++p) {
        // assignAction is given an action and a slot but no preset, so the preset to fill is made
        // the active one first. Preset 2, slot 3 takes action 2 * 8 + 3 = 19; 20 presets use
        // actions 0 to 159.
        c.activeWheelPresetID = c.wheelPresets.at(p).id;
        for (int s = 0; s < 8; ++s)
            c.assignAction(c.actions.at((p * 8 + s) % c.actions.size()).id, s);
    }
    c.activeWheelPresetID = c.wheelPresets.first().id;
    return c;
}

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: with 20 times, the eleventh smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Takes the number from the VmRSS line, which the kernel gives in kB; 0 when the file or the line
// can't be read.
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

// Shows the window and lets it lay out and paint.
double timedShow(SettingsWindowController &controller)
{
    QElapsedTimer t;
    t.start();
    controller.show();
    QApplication::processEvents();
    // repaint() paints at once instead of queueing an update, so the drawing falls inside the
    // measured time.
    controller.window()->repaint();
    QApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application, so the folder is removed only after the application object
    // is gone. The variables are set before the store is first used, to keep the profile saved
    // below out of the user's own folders.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    // At least one show and one edit, even for an argument that is not a number (atoi gives 0):
    // the maxima printed at the end dereference max_element, which needs a non-empty list.
    const int laterShows = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int edits = argc > 2 ? std::max(1, atoi(argv[2])) : 200;

    if (const QString failure = ConfigStore::shared().saveConfiguration(largeConfiguration(), ProfileSelection::defaultProfile());
        !failure.isNull()) {
        std::fprintf(stderr, "could not save the configuration: %s\n", qPrintable(failure));
        return 1;
    }
    // Read before the fonts load, so their memory counts in the growth although their time is kept
    // out of the first show.
    const long before = residentKiB();

    // A running program has drawn text before (the tray menu, the manual): its font
    // database is loaded. That one-off cost is counted apart from the window's.
    QElapsedTimer parts;
    parts.start();
    {
        QLabel warm(QStringLiteral("设置 Kestavon"));
        warm.sizeHint();
        QPixmap pixmap(16, 16);
        QPainter painter(&pixmap);
        painter.drawText(0, 12, QStringLiteral("轮盘"));
    }
    const double fontsMs = parts.nsecsElapsed() / 1e6;
    parts.restart();
    SettingsWindowController &controller = SettingsWindowController::shared();
    const double controllerMs = parts.nsecsElapsed() / 1e6;
    parts.restart();
    SettingsViewModel::shared();
    const double modelMs = parts.nsecsElapsed() / 1e6;
    parts.restart();
    installSettingsWindowContent(controller);
    const double viewMs = parts.nsecsElapsed() / 1e6;
    const double showMs = timedShow(controller);
    const double first = controllerMs + modelMs + viewMs + showMs;
    const long open = residentKiB();
    std::vector<double> later;
    for (int i = 0; i < laterShows; ++i) {
        // The close and its events are handled before timedShow starts its clock.
        controller.window()->close();
        QApplication::processEvents();
        later.push_back(timedShow(controller));
    }

    SettingsViewModel &model = SettingsViewModel::shared();
    int signalled = 0;
    QObject::connect(&model, &SettingsViewModel::draftChanged, [&signalled] { ++signalled; });
    std::vector<double> editTimes;
    for (int i = 0; i < edits; ++i) {
        // The copy and the label change stay outside the clock. Past the last action the index
        // wraps, but the label still differs: edit 1000 returns to action 0 with the number 1000.
        AppConfiguration edited = model.draft();
        edited.actions[i % edited.actions.size()].label = QStringLiteral("改 %1").arg(i);
        QElapsedTimer t;
        t.start();
        model.setDraft(edited);
        editTimes.push_back(t.nsecsElapsed() / 1e6);
    }
    QApplication::processEvents();

    std::printf("settings window, %lld actions, %lld presets (platform %s)\n",
                (long long)model.draft().actions.size(), (long long)model.draft().wheelPresets.size(),
                qPrintable(QApplication::platformName()));
    std::printf("  first show:            %8.2f ms  (window %.2f, model %.2f, content %.2f, show %.2f)\n", first,
                controllerMs, modelMs, viewMs, showMs);
    std::printf("  (before it, loading the fonts once for the process: %.2f ms)\n", fontsMs);
    std::printf("  later show (median):   %8.2f ms  (max %.2f ms, %d shows)\n", median(later),
                *std::max_element(later.begin(), later.end()), laterShows);
    std::printf("  draft edit -> signal:  %8.3f ms median, %.3f ms max (%d edits, %d signals)\n", median(editTimes),
                *std::max_element(editTimes.begin(), editTimes.end()), edits, signalled);
    std::printf("  resident memory:       %8.1f MB before the window, %.1f MB with it open\n", before / 1024.0,
                open / 1024.0);
    controller.window()->close();
    QApplication::processEvents();
    return 0;
}
