// Alerts wrap their text only between phrases and draw their icon with the pixels of the
// screen they are on.
#include "support/AlertChecks.h"
#include "ui/AlertLayout.h"
#include "ui/PhraseBreaks.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QFont alertFont()
{
    // A font with Chinese glyphs wherever the tests run.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    return font;
}

// The texts of the program's alerts: lines no wider than an alert, each ending between
// phrases; a text that fits stays on one line; nothing of the text is lost or changed.
TEST(AlertLayout, TextsWrapBetweenPhrases)
{
    const QFont font = alertFont();
    const QFontMetricsF metrics(font);
    const QString cases[] = {
        QStringLiteral("当前版本为 1.2.0。"),
        QStringLiteral("将删除「默认」，轮盘扇区布局不可恢复。"),
        QStringLiteral("单次最长 10 秒。默认配置已经保存完毕，可以继续。"),
        QStringLiteral("请到「系统设置 → 隐私与安全性 → 自动化」中允许 Kestavon 控制 Finder，然后重试。"
                       "\n\n也可先手动选择一个文件夹继续运行。"),
        QStringLiteral("无法保存配置：磁盘已满。请先清理磁盘空间，再重新打开设置窗口；在此之前所做的修改仍保留在窗口中，"
                       "下次保存时会一并写入。默认配置与各应用配置都不受影响。单次最长 10 秒。"),
        QStringLiteral("Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本"),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QStringList lines = AlertLayout::lines(text, font);
        QString unbroken = text;
        unbroken.remove(u'\n');
        EXPECT_EQ(lines.join(QString()).toStdString(), unbroken.toStdString());
        qsizetype position = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), AlertLayout::maximumTextWidth) << i;
            position += line.size();
            if (i + 1 < lines.size() && text.at(position) == u'\n') {
                ++position;
                continue;
            }
            EXPECT_TRUE(PhraseBreaks::isBoundary(text, position)) << "line " << i << ": " << line.toStdString();
        }
        qreal widest = 0;
        for (const QString &paragraph : text.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(paragraph));
        EXPECT_EQ(lines.size() == text.count(u'\n') + 1, widest <= AlertLayout::maximumTextWidth);
    }
    // A path wider than an alert, with no place between phrases: cut where it must be.
    const QString path = QStringLiteral("/家/") + QString(80, u'长');
    for (const QString &line : AlertLayout::lines(path, font))
        EXPECT_LE(metrics.horizontalAdvance(line), AlertLayout::maximumTextWidth);
    EXPECT_EQ(AlertLayout::lines(path, font).join(QString()), path);
}

// A shown alert wraps its text between phrases however narrow its title makes it, each
// time it shows; the box keeps the text as given, and it is read out whole.
TEST(AlertLayout, AShownAlertWrapsBetweenPhrases)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("删除预设？"));
    box.addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    AlertLayout::apply(box);
    const QString texts[] = {
        QStringLiteral("将删除「默认」，轮盘扇区布局不可恢复。"),
        QStringLiteral("无法保存配置：磁盘已满。请先清理磁盘空间，再重新打开设置窗口；在此之前所做的修改仍保留在窗口中，"
                       "下次保存时会一并写入。默认配置与各应用配置都不受影响。单次最长 10 秒。"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        box.hide();
        box.setInformativeText(text);
        box.show();
        QApplication::processEvents();
        EXPECT_EQ(box.informativeText(), text);
        EXPECT_EQ(kvtest::alertBreaksInsidePhrases(box), 0) << kvtest::alertShownText(box);
        const QLabel *shown = AlertLayout::textLabel(box);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(box.rect().contains(shown->geometry()));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(shown));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), text);
    }
    box.hide();
}

// An icon whose biggest picture has too few pixels for the screen is drawn with the
// pixels it has, one for one, in the middle of its place: never stretched.
TEST(AlertLayout, AnIconIsNeverStretched)
{
    QImage source(48, 48, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        QPainter p(&source);
        p.fillRect(QRect(10, 4, 28, 40), QColor(250, 220, 40));
        p.fillRect(QRect(18, 30, 12, 14), QColor(90, 90, 90));
    }
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(source));
    const struct
    {
        qreal ratio;
        QSize pixels;
    } cases[] = {{1.0, {32, 32}}, {1.5, {48, 48}}, {2.0, {64, 64}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ratio);
        const QPixmap shown = AlertLayout::iconPixmap(icon, 32, c.ratio);
        EXPECT_EQ(shown.size(), c.pixels);
        EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), c.ratio);
        if (c.ratio < 1.5)
            continue;
        // Every source pixel is there unchanged.
        const QPoint offset((c.pixels.width() - 48) / 2, (c.pixels.height() - 48) / 2);
        const QImage image = shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int differing = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                differing += image.pixel(offset + QPoint(x, y)) != source.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
