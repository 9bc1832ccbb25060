// Prints how long an alert's text takes to wrap between phrases (AlertLayout::lines), to
// become the text the alert shows (AlertLayout::shownText: those lines kept whole) and
// how long a hint's text takes to be kept together (PhraseBreaks::keptTogether), for
// texts of growing length: one unbroken phrase of Chinese characters (a long name quoted
// in 「」), one unbroken Latin word, and a run of spaces between two words. Not a test.
//
//   QT_QPA_PLATFORM=offscreen alert_layout_bench [--only=cjk|latin|spaces] [lengths...]
//   (default lengths: 1000 10000 100000)
#include "ui/AlertLayout.h"
#include "ui/PhraseBreaks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>

#include <cstdio>
#include <functional>

namespace {

double seconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<qsizetype> lengths;
    QString only;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QStringLiteral("--only=")))
            only = arg.mid(7);
        else
            lengths << arg.toLongLong();
    }
    if (lengths.isEmpty())
        lengths = {1'000, 10'000, 100'000};
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    std::printf("%-10s %-8s %12s %12s %12s %8s\n", "length", "text", "lines (s)", "shown (s)", "kept (s)", "lines");
    for (const qsizetype n : lengths) {
        const QString cjk = QStringLiteral("将删除「") + QString(n, u'名') + QStringLiteral("」的独立轮盘配置，此操作不可恢复。");
        const QString latin = QStringLiteral("将删除「") + QString(n, u'W') + QStringLiteral("」的独立轮盘配置，此操作不可恢复。");
        const QString spaces = QStringLiteral("将删除「a") + QString(n, u' ') + QStringLiteral("b」的独立轮盘配置，此操作不可恢复。");
        for (const auto &[name, text] : {std::pair{"cjk", cjk}, std::pair{"latin", latin}, std::pair{"spaces", spaces}}) {
            if (!only.isEmpty() && only != QLatin1String(name))
                continue;
            qsizetype count = 0;
            const double wrap = seconds([&] { count = AlertLayout::lines(text, font).size(); });
            const double shown = seconds([&] { AlertLayout::shownText(text, font); });
            const double kept = seconds([&] { PhraseBreaks::keptTogether(text); });
            std::printf("%-10lld %-8s %12.4f %12.4f %12.4f %8lld\n", qlonglong(n), name, wrap, shown, kept,
                        qlonglong(count));
            std::fflush(stdout);
        }
    }
    return 0;
}
