// What the wheel's quick-open icons cost when it opens: the desktop's lookups of an
// application's, a folder's and a file's icon, first (cold) and again (warm, a new target
// of a kind already seen), and a whole opening's resolution through the per-target cache.
// Prints figures; run under a desktop session (QT_QPA_PLATFORM may be offscreen);
// --prewarmed first does what the overlay does at start-up.
#include "actions/QuickOpenLauncher.h"
#include "platform/linux/XdgApplicationCatalogue.h"
#include "wheel/QuickOpenIconCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

namespace {

ActionItem opener(QuickOpenTarget target, const QString &value)
{
    ActionItem a;
    a.id = QUuid::createUuid();
    a.type = ActionType::openApp;
    a.label = value;
    a.openTarget = target;
    if (target == QuickOpenTarget::app)
        a.bundleIdentifier = value;
    else
        a.content = value;
    return a;
}

double millis(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    XdgApplicationCatalogue catalogue;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/docs");
    QDir().mkpath(dir.path() + "/more");
    for (const char *name : {"/report.pdf", "/notes.txt"}) {
        QFile f(dir.path() + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    auto lookup = [&](const ActionItem &a) { return QuickOpenLauncher::quickOpenIcon(a, catalogue); };
    const QList<ActionItem> first = {opener(QuickOpenTarget::app, "debian-xterm"),
                                     opener(QuickOpenTarget::folder, dir.path() + "/docs"),
                                     opener(QuickOpenTarget::file, dir.path() + "/report.pdf")};
    const QList<ActionItem> second = {opener(QuickOpenTarget::app, "openbox"),
                                      opener(QuickOpenTarget::folder, dir.path() + "/more"),
                                      opener(QuickOpenTarget::file, dir.path() + "/notes.txt")};
    if (app.arguments().contains(QStringLiteral("--prewarmed"))) {
        // As the overlay's prewarm does at start-up.
        QElapsedTimer t;
        t.start();
        QuickOpenIconCache::warmUp(lookup);
        std::printf("prewarm at start-up: %.2f ms\n", millis(t));
    }
    std::printf("quick-open icon lookup (ms, lookup + decoding at 18 px):\n");
    for (const auto &[what, list] : {std::pair{"first of its kind", first}, std::pair{"next of its kind", second}}) {
        for (const ActionItem &a : list) {
            QuickOpenIconCache one(lookup);
            QElapsedTimer t;
            t.start();
            const auto icons = one.iconsFor(QList<WheelSlotContent>{WheelSlotContent::action(a)});
            std::printf("  %-18s %-6s %7.2f  %s\n", what,
                        a.effectiveOpenTarget() == QuickOpenTarget::app      ? "app"
                        : a.effectiveOpenTarget() == QuickOpenTarget::folder ? "folder"
                                                                             : "file",
                        millis(t), icons.isEmpty() ? "(no icon)" : "");
        }
    }
    QList<WheelSlotContent> wheel;
    for (const ActionItem &a : first + second)
        wheel << WheelSlotContent::action(a);
    QuickOpenIconCache cache(lookup);
    QElapsedTimer t;
    t.start();
    cache.iconsFor(wheel);
    const double cold = millis(t);
    t.restart();
    for (int i = 0; i < 100; ++i)
        cache.iconsFor(wheel);
    std::printf("opening with 6 quick-open sectors: %.2f ms looked up, %.4f ms from the cache\n", cold,
                millis(t) / 100);
    return 0;
}
