// Opening the "高级设置" window: the first open (the controller builds the window and the
// whole view on the already loaded stores, then shows it until it is exposed and painted),
// later opens of the hidden window, and the rebuild of the view when the appearance
// switches between light and dark. Runs on a private home folder; offscreen unless
// QT_QPA_PLATFORM says otherwise.
//
//   general_settings_open [runs=20]
//
// Prints figures; it is not a test.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>

#include "ui/AppearanceSettingsStore.h"
#include "app/GeneralSettingsWindowController.h"
#include "editors/GeneralSettingsView.h"
#include "editors/LaunchAtLoginManager.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "online/UsageAnalytics.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maximum(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Shows the window and waits until it is exposed and its first frame is painted.
void showAndPaint(GeneralSettingsWindowController &controller)
{
    controller.show();
    QElapsedTimer limit;
    limit.start();
    while (!(controller.window()->windowHandle() && controller.window()->windowHandle()->isExposed())
           && limit.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    controller.window()->repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(var, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(var)));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    // What the program has loaded by the time anyone opens the window.
    ConfigStore::shared();
    WakeSettingsStore::shared();
    AppearanceSettingsStore::shared();
    UsageAnalytics::shared();
    LaunchAtLoginManager::shared();

    // By the time anyone opens it, the settings window has drawn Chinese text: the fonts
    // are loaded. Load them here too, so the figure is the window's own.
    {
        QLabel warm(QStringLiteral("高级设置 外观 启动 唤出方式"));
        warm.show();
        warm.repaint();
        QCoreApplication::processEvents();
    }

    QElapsedTimer t;
    t.start();
    GeneralSettingsWindowController &controller = GeneralSettingsWindowController::shared();
    const double built = t.nsecsElapsed() / 1e6;
    showAndPaint(controller);
    const double firstOpen = t.nsecsElapsed() / 1e6;
    controller.window()->hide();
    QCoreApplication::processEvents();

    std::vector<double> reopen;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        showAndPaint(controller);
        reopen.push_back(t.nsecsElapsed() / 1e6);
        controller.window()->hide();
        QCoreApplication::processEvents();
    }

    showAndPaint(controller);
    std::vector<double> rebuild;
    AppearanceSettingsStore &appearance = AppearanceSettingsStore::shared();
    for (int i = 0; i < runs; ++i) {
        t.restart();
        appearance.setMode(i % 2 == 0 ? AppearanceMode::Dark : AppearanceMode::Light);
        controller.window()->repaint();
        QCoreApplication::processEvents();
        rebuild.push_back(t.nsecsElapsed() / 1e6);
    }
    appearance.setMode(AppearanceMode::System);

    std::printf("general settings window (%s), %d runs\n", qPrintable(QGuiApplication::platformName()), runs);
    std::printf("  first open: build window and view %.1f ms, shown and painted %.1f ms\n", built, firstOpen);
    std::printf("  reopen (hidden -> shown, painted): median %.2f ms, max %.2f ms\n", median(reopen), maximum(reopen));
    std::printf("  appearance switch (view rebuilt, painted): median %.2f ms, max %.2f ms\n", median(rebuild),
                maximum(rebuild));
    std::printf("  goal: open <= 100 ms\n");
    return 0;
}
