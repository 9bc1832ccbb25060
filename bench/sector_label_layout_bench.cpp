// Prints how long one sector label takes to lay out and paint for labels of growing
// length (a preset file may carry any length): the first paint of a label, and a paint
// of the same label again (what every repaint of the wheel costs). Not a test.
//
//   QT_QPA_PLATFORM=offscreen sector_label_layout_bench [lengths...]
//   (default lengths: 100 10000 30000 100000 1000000)
#include "model/ActionItem.h"
#include "model/WheelSlotContent.h"
#include "wheel/WheelSectorLabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QUuid>

#include <cstdio>

namespace {

double paintSeconds(const QString &text, int sectors)
{
    ActionItem action;
    action.id = QUuid::createUuid();
    action.type = ActionType::text;
    action.label = text;
    WheelSectorLabel label;
    label.content = WheelSlotContent::action(action);
    label.sectorCount = sectors;
    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QElapsedTimer clock;
    clock.start();
    label.paint(painter, QPointF(120, 120), false, 0);
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QList<qsizetype> lengths;
    for (int i = 1; i < argc; ++i)
        lengths << QString::fromLocal8Bit(argv[i]).toLongLong();
    if (lengths.isEmpty())
        lengths = {100, 10'000, 30'000, 100'000, 1'000'000};
    std::printf("%-10s %-12s %12s %12s\n", "length", "text", "first (s)", "again (s)");
    for (const qsizetype n : lengths) {
        // Each text starts with its length, so no run finds another's layout kept.
        const QString tag = QString::number(n);
        const QString unbroken = (tag + QString(n, QLatin1Char('W'))).left(n);
        const QString words = (tag + QStringLiteral(" ab cd").repeated(n / 6 + 1)).left(n);
        for (const auto &[name, text] : {std::pair{"unbroken", unbroken}, std::pair{"words", words}}) {
            const double first = paintSeconds(text, 8);
            const double again = paintSeconds(text, 8);
            std::printf("%-10lld %-12s %12.4f %12.4f\n", qlonglong(n), name, first, again);
            std::fflush(stdout);
        }
    }
    return 0;
}
