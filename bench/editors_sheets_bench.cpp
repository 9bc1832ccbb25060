// Figures for the action editors: the application picker listing 500 installed
// applications (generated .desktop files, each with its own icon file) and the time to
// open each sheet to its first painted frame. Runs offscreen; prints medians in ms.
#include "actions/ShellScriptService.h"
#include "editors/AppProfileSidebarView.h"
#include "editors/ApplicationPickerDialog.h"
#include "editors/QuickOpenEditSheet.h"
#include "editors/ShellScriptEditSheet.h"
#include "editors/ShortcutInputView.h"
#include "model/ConfigStore.h"
#include "platform/linux/XdgApplicationCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Takes the vector by value, so sorting leaves the caller's samples in run order. The result is
// the element at size / 2: index 4 of 9 samples, index 7 of 15. The vector must not be empty,
// since there would be no element to read.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the work synchronously and returns milliseconds with their fraction (2,500,000 ns gives
// 2.5). Objects local to the work are destroyed before the clock is read, so their teardown is
// part of the figure.
double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Renders the widget into an image sized in device pixels. Setting the ratio on the image keeps
// painting in logical coordinates: a 420 x 300 widget at ratio 2 fills 840 x 600 pixels.
// Allocating the image counts towards the caller's timing.
void paintOnce(QWidget &w)
{
    QImage frame(w.size() * w.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(w.devicePixelRatioF());
    w.render(&frame);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The folder is removed when main returns. The variables point into it before the application
    // object and any store exist, so paths derived from them land here.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);

    const int count = 500;
    const QString appsDir = home.filePath(QStringLiteral("share/applications"));
    const QString iconsDir = home.filePath(QStringLiteral("icons"));
    QDir().mkpath(appsDir);
    QDir().mkpath(iconsDir);
    for (int i = 0; i < count; ++i) {
        QImage icon(48, 48, QImage::Format_ARGB32);
        // 37 shares no factor with 360, so the hue repeats only after 360 icons; i = 10 gives 370
        // % 360 = 10.
        icon.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
        const QString iconPath = QStringLiteral("%1/app%2.png").arg(iconsDir).arg(i);
        icon.save(iconPath);
        QFile f(QStringLiteral("%1/org.example.App%2.desktop").arg(appsDir).arg(i));
        f.open(QIODevice::WriteOnly);
        // The first arg() fills all three %1 places with the number, the second puts the icon's
        // path at %2. The file is flushed and closed as f leaves scope, before a catalogue reads
        // the folder.
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=示例应用 %1\nName[en]=Example %1\n"
                               "Exec=example-%1 %%U\nIcon=%2\nCategories=Utility;\n")
                    .arg(i).arg(iconPath).toUtf8());
    }
    const QStringList dataDirs = {home.filePath(QStringLiteral("share"))};

    std::vector<double> read, list, total;
    for (int run = 0; run < 9; ++run) {
        // Declared outside the timed work because the dialog needs it in the second timing. It is
        // rebuilt each run, so every run reads the entries anew, and its destruction falls outside
        // both figures.
        std::unique_ptr<XdgApplicationCatalogue> catalogue;
        const double r = timeMs([&] { catalogue = std::make_unique<XdgApplicationCatalogue>(dataDirs); });
        double l = 0;
        l = timeMs([&] {
            ApplicationPickerDialog dialog(*catalogue);
            dialog.show();
            QCoreApplication::processEvents();
            paintOnce(dialog); // the visible rows with their icons
        });
        read.push_back(r);
        list.push_back(l);
        // Summed per run, so the median total need not equal the sum of the two medians printed
        // above it.
        total.push_back(r + l);
    }
    std::printf("application picker, %d desktop entries with icons:\n", count);
    std::printf("  read the entries          %7.2f ms (median of 9)\n", median(read));
    std::printf("  open and paint the list   %7.2f ms\n", median(list));
    std::printf("  total                     %7.2f ms   (goal <= 200 ms)\n", median(total));

    XdgApplicationCatalogue catalogue(dataDirs);
    ShellScriptService::Collaborators sc;
    sc.applicationSupportPath = [&] { return home.path(); };
    ShellScriptService service(sc);

    ActionItem script;
    script.id = QUuid::createUuid();
    script.type = ActionType::shellScript;
    script.label = QStringLiteral("脚本");
    script.content = QStringLiteral("#!/bin/bash\necho hi\n");
    ActionItem open;
    open.id = QUuid::createUuid();
    open.type = ActionType::openApp;
    open.label = QStringLiteral("示例");
    // Matches one of the entries generated above (numbers 0 to 499).
    open.bundleIdentifier = QStringLiteral("org.example.App7");
    open.openTarget = QuickOpenTarget::app;

    // Each run makes a new widget, and the timing spans construction, loading, showing, painting
    // and destruction.
    auto sheetFigure = [](const char *name, const std::function<std::unique_ptr<QWidget>()> &make) {
        std::vector<double> times;
        for (int run = 0; run < 15; ++run) {
            times.push_back(timeMs([&] {
                auto w = make();
                w->show();
                QCoreApplication::processEvents();
                paintOnce(*w);
            }));
        }
        std::printf("  %-24s %7.2f ms   (goal <= 50 ms)\n", name, median(times));
    };
    std::printf("opening a sheet to its first painted frame (median of 15):\n");
    sheetFigure("shell-script sheet", [&] {
        ShellScriptEditSheet::Collaborators c;
        c.service = &service;
        auto s = std::make_unique<ShellScriptEditSheet>(c);
        s->load(script, false);
        return s;
    });
    sheetFigure("quick-open sheet", [&] {
        QuickOpenEditSheet::Collaborators c;
        c.applications = &catalogue;
        auto s = std::make_unique<QuickOpenEditSheet>(c);
        s->load(open, false);
        return s;
    });
    sheetFigure("shortcut input view", [&] {
        ShortcutRecorder::Environment env;
        auto v = std::make_unique<ShortcutInputView>(QStringLiteral("快捷键"), true, env);
        v->setShortcut(QStringLiteral("cmd+shift+z"));
        v->resize(420, 300);
        return v;
    });

    // Filled once before the timing, so adding the profiles is not in the figure; all 15 runs
    // share this store. The 30 identifiers match generated entries, org.example.App0 to App29.
    ConfigStore store(KestavonPaths(home.filePath(QStringLiteral("store"))));
    for (int i = 0; i < 30; ++i)
        store.addAppProfile(QStringLiteral("org.example.App%1").arg(i), QStringLiteral("示例应用 %1").arg(i));
    sheetFigure("profile sidebar, 30 rows", [&] {
        AppProfileSidebarView::Collaborators c;
        c.applications = &catalogue;
        auto v = std::make_unique<AppProfileSidebarView>(store, AppProfileSidebarView::Callbacks{}, c);
        v->resize(260, 600);
        return v;
    });
    return 0;
}
