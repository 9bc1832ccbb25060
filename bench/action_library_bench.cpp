// The action library with a large category: the time from choosing the category to its
// first painted frame, the time of one scroll frame, and the memory the rows cost.
//
//   action_library_bench [actions=1000] [switches=40]
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; the painting is
// the same raster painting the window does. Figures: median and worst, in ms; memory as
// the heap growth (mallinfo2) and the resident growth for the rows.
#include "settings/ActionLibraryListModel.h"
#include "settings/ActionLibraryListView.h"
#include "settings/ActionLibraryView.h"
#include "settings/OverlayScrollView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

size_t heapBytes()
{
    return mallinfo2().uordblks;
}

QList<ActionItem> makeActions(int count, ActionType type)
{
    QList<ActionItem> list;
    const QStringList shortcuts = {"cmd+c", "cmd+shift+z", "ctrl+opt+left", "cmd+v;cmd+return", "f5"};
    for (int i = 0; i < count; ++i) {
        ActionItem a;
        a.id = QUuid::createUuid();
        a.type = type;
        a.label = QStringLiteral("动作 %1 的名字").arg(i);
        if (type == ActionType::shortcut)
            a.shortcut = shortcuts.at(i % shortcuts.size());
        else
            a.content = QStringLiteral("第一行内容 %1\n第二行").arg(i);
        a.icon = ActionItem::iconChoices().at(i % ActionItem::iconChoices().size());
        list.append(a);
    }
    return list;
}

void report(const char *what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-44s median %7.3f ms   p95 %7.3f ms   worst %7.3f ms   (n=%zu)\n", what, v[v.size() / 2],
                v[size_t(v.size() * 0.95)], v.back(), v.size());
}

MacShortcutsListResult noTool(std::stop_token)
{
    return ProcessRunError{ProcessRunError::Kind::LaunchFailed, 2, QStringLiteral("No such file or directory")};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int switches = argc > 2 ? std::atoi(argv[2]) : 40;

    const QList<ActionItem> shortcuts = makeActions(count, ActionType::shortcut);
    const QList<ActionItem> texts = makeActions(count, ActionType::text);
    QList<ActionItem> all = shortcuts + texts;

    // Memory: the same view with an empty library, then with the rows.
    const size_t heap0 = heapBytes();
    const long rss0 = residentKiB();
    ActionLibraryView view(noTool, nullptr);
    view.resize(340, 560);
    view.show();
    view.repaint();
    app.processEvents();
    const size_t heapEmpty = heapBytes();
    const long rssEmpty = residentKiB();

    view.setActions(all);
    view.setSelectedCategory(ActionType::shortcut);
    view.repaint();
    app.processEvents();

    // Category switch: from the choice to the painted frame (alternating two categories
    // of `count` actions each).
    std::vector<double> switchMs;
    for (int i = 0; i < switches; ++i) {
        QElapsedTimer t;
        t.start();
        view.setSelectedCategory(i % 2 == 0 ? ActionType::text : ActionType::shortcut);
        view.repaint();
        switchMs.push_back(double(t.nsecsElapsed()) / 1e6);
        app.processEvents();
    }

    // Scrolling: one frame per 12 px step through the whole list and back.
    auto *scroll = qobject_cast<OverlayScrollView *>(view.listView()->parentWidget()->parentWidget());
    QScrollBar *bar = scroll->verticalScrollBar();
    std::vector<double> scrollMs;
    for (int pass = 0; pass < 2; ++pass) {
        for (int v = 0; v <= bar->maximum(); v += 12) {
            QElapsedTimer t;
            t.start();
            bar->setValue(pass == 0 ? v : bar->maximum() - v);
            view.repaint();
            scrollMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        app.processEvents();
    }
    const size_t heapRows = heapBytes();
    const long rssRows = residentKiB();

    std::printf("action library, %d actions per category, view 340x560, platform %s\n", count,
                qPrintable(QGuiApplication::platformName()));
    if (qEnvironmentVariableIsSet("KV_BENCH_VERBOSE")) {
        for (double v : switchMs)
            std::printf("%.2f ", v);
        std::printf("\n");
    }
    report("category switch to first painted frame", switchMs);
    report("scroll frame (12 px step, repaint)", scrollMs);
    std::printf("%-44s heap %+8.2f MB   resident %+8.2f MB\n", "memory of the rows (after scrolling all)",
                double(heapRows - heapEmpty) / 1048576.0, double(rssRows - rssEmpty) / 1024.0);
    std::printf("%-44s heap %+8.2f MB   resident %+8.2f MB\n", "memory of the empty library view",
                double(heapEmpty - heap0) / 1048576.0, double(rssEmpty - rss0) / 1024.0);

    // For comparison: the same rows as one widget each (icon, two labels, two buttons)
    // in a plain scroll area, built when the category is shown.
    {
        const size_t heapBefore = heapBytes();
        std::vector<double> buildMs;
        QScrollArea area;
        area.resize(340, 560);
        area.setWidgetResizable(true);
        area.show();
        for (int round = 0; round < 4; ++round) {
            QElapsedTimer t;
            t.start();
            auto *content = new QWidget;
            auto *stack = new QVBoxLayout(content);
            stack->setSpacing(0);
            for (const ActionItem &a : (round % 2 == 0 ? texts : shortcuts)) {
                auto *row = new QWidget(content);
                auto *h = new QHBoxLayout(row);
                h->setContentsMargins(6, 4, 13, 4);
                h->addWidget(new QLabel(QStringLiteral("•"), row));
                auto *v = new QVBoxLayout;
                v->addWidget(new QLabel(a.label, row));
                v->addWidget(new QLabel(a.shortcut.value_or(a.content.value_or(QString())), row));
                h->addLayout(v, 1);
                h->addWidget(new QToolButton(row));
                h->addWidget(new QToolButton(row));
                stack->addWidget(row);
            }
            area.setWidget(content); // deletes the previous content
            area.repaint();
            buildMs.push_back(double(t.nsecsElapsed()) / 1e6);
            app.processEvents();
        }
        report("row widgets: category switch to painted frame", buildMs);
        std::printf("%-44s heap %+8.2f MB\n", "row widgets: memory of the rows",
                    double(heapBytes() - heapBefore) / 1048576.0);
    }
    return 0;
}
