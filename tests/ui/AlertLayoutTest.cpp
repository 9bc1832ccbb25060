// Alerts wrap their text only between phrases and draw their icon with the pixels of the
// screen they are on.
#include "support/AlertChecks.h"
#include "support/FocusRingChecks.h"
#include "support/TestHelpers.h"
#include "ui/AlertLayout.h"
#include "ui/FocusRing.h"
#include "ui/PhraseBreaks.h"
#include "ui/ScreenRoom.h"

#include <QAccessible>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QClipboard>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
        // Lines that end inside a word (a script's output).
        QStringLiteral("one\ntwo\nthree"),
        QStringLiteral("第一行\n第二行\n\n第三行 10 秒"),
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
    // A run of Chinese wider than a line, cut where it must be, never puts closing
    // punctuation at the start of a line: the run fills the line to the last character
    // before the mark.
    const int filling = int(AlertLayout::maximumTextWidth / metrics.horizontalAdvance(QStringLiteral("名")));
    for (const QChar mark : QStringLiteral("，。、；：！？）」』》〉】")) {
        SCOPED_TRACE(QString(mark).toStdString());
        const QString text = QString(filling, u'名') + mark + QStringLiteral("好的");
        const QStringList lines = AlertLayout::lines(text, font);
        EXPECT_EQ(lines.join(QString()), text);
        for (const QString &line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), AlertLayout::maximumTextWidth);
            EXPECT_FALSE(line.startsWith(mark)) << lines.join(QStringLiteral(" | ")).toStdString();
        }
    }
    // A run of nothing but such marks is cut where it must be, each line as full as it can.
    const QString commas(3 * filling, u'，');
    const QStringList commaLines = AlertLayout::lines(commas, font);
    EXPECT_EQ(commaLines.join(QString()), commas);
    EXPECT_LE(commaLines.size(), 4) << commaLines.join(QStringLiteral(" | ")).toStdString();
}

// Whether `work` ends within `seconds` (it runs on a thread of its own, left to itself
// when it does not end: a test that fails here does not hang).
bool endsWithin(std::function<void()> work, int seconds)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    std::thread([state, work = std::move(work)] {
        work();
        const std::lock_guard lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    }).detach();
    std::unique_lock lock(state->mutex);
    return state->ended.wait_for(lock, std::chrono::seconds(seconds), [&] { return state->done; });
}

// A name of any length quoted in an alert (a phrase no line holds: Chinese characters in
// 「」, one Latin word) and a long run of spaces are laid out in time proportional to
// their length, lines no wider than an alert and nothing lost: what was cubic froze the
// program on a name of a few thousand characters. The deadline is generous: the
// benchmark bench/alert_layout_bench gives the time.
TEST(AlertLayout, LongPhrasesAreLaidOutInLinearTime)
{
    const QFont font = alertFont();
    const QFontMetricsF metrics(font);
    const qsizetype n = 100'000;
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"Chinese name", QStringLiteral("将删除「") + QString(n, u'名') + QStringLiteral("」的独立轮盘配置，此操作不可恢复。")},
        {"Latin word", QStringLiteral("将删除「") + QString(n, u'W') + QStringLiteral("」的独立轮盘配置，此操作不可恢复。")},
        {"run of spaces", QStringLiteral("将删除「a") + QString(n, u' ') + QStringLiteral("b」的独立轮盘配置。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto lines = std::make_shared<QStringList>();
        auto kept = std::make_shared<QString>();
        const QString text = c.text;
        ASSERT_TRUE(endsWithin([=] { *lines = AlertLayout::lines(text, font); }, 60));
        ASSERT_TRUE(endsWithin([=] { *kept = PhraseBreaks::keptTogether(text); }, 60));
        EXPECT_EQ(lines->join(QString()), text);
        EXPECT_EQ(PhraseBreaks::withoutJoiners(*kept), text);
        int wide = 0;
        for (const QString &line : *lines)
            wide += metrics.horizontalAdvance(line.trimmed()) > AlertLayout::maximumTextWidth;
        EXPECT_EQ(wide, 0);
    }
}

// An alert of any length stays on its screen with its buttons, its text scrolling inside:
// a text longer than an alert holds (AlertLayout::mostLines, whatever the screen) shows
// its first lines and says how much is left out. The box still gives the text back as
// given. A text that fits is shown whole.
TEST(AlertLayout, AnAlertOfAnyLengthStaysOnTheScreen)
{
    QString manyFiles;
    for (int i = 0; i < 50'000; ++i)
        manyFiles += QStringLiteral("profiles/%1.json 已不是恢复前的那份文件，无法还原，保持现状；").arg(i, 8, 10, QLatin1Char('0'));
    QString manyLines;
    for (int i = 0; i < 3'000; ++i)
        manyLines += QStringLiteral("第 %1 行\n").arg(i);
    const struct
    {
        const char *name;
        QString text;
        bool cut;
    } cases[] = {
        {"a short text", QStringLiteral("无法保存配置：磁盘已满。"), false},
        {"a list of every file of a restore", manyFiles, true},
        {"thousands of short lines", manyLines, true},
        {"one phrase of millions of characters", QStringLiteral("「") + QString(2'000'000, u'名') + QStringLiteral("」"), true},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QMessageBox box;
        AlertLayout::setIcon(box, QMessageBox::Warning);
        box.setText(QStringLiteral("配置存储"));
        QPushButton *ok = box.addButton(QStringLiteral("好"), QMessageBox::RejectRole);
        AlertLayout::setInformativeText(box, c.text);
        box.show();
        QApplication::processEvents();
        EXPECT_EQ(AlertLayout::informativeText(box), c.text);
        EXPECT_LE(box.height(), screen.height());
        EXPECT_TRUE(box.rect().contains(ok->geometry()));
        const QLabel *shown = kvtest::informativeLabel(box);
        ASSERT_TRUE(shown);
        const QString read = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(shown))->text(QAccessible::Name);
        if (c.cut) {
            EXPECT_TRUE(read.endsWith(QStringLiteral("个字未显示）"))) << read.right(40).toStdString();
            EXPECT_TRUE(c.text.startsWith(read.left(read.lastIndexOf(QLatin1Char('\n')))));
            EXPECT_LE(AlertLayout::lines(read, shown->font()).size(), AlertLayout::mostLines);
        } else {
            EXPECT_EQ(read, c.text);
        }
        box.hide();
    }
}

// Every line of an alert's text is drawn: a text of three short lines (a script's output)
// shows three bands of ink, one under the other, none higher than a line, at ratios 1,
// 1.5 and 2. A text that wraps draws its wrapped lines too.
TEST(AlertLayout, AnAlertDrawsEveryLineOfItsText)
{
    const struct
    {
        const char *name;
        QString text;
        int lines;
    } cases[] = {
        {"three lines", QStringLiteral("one\ntwo\nthree"), 3},
        {"three lines of Chinese", QStringLiteral("第一行\n第二行\n第三行"), 3},
        {"a blank line between two", QStringLiteral("甲\n\n乙"), 2},
        {"a wrapped line and a short one",
         QStringLiteral("无法保存配置：磁盘已满。请先清理磁盘空间，再重新打开设置窗口；在此之前所做的修改仍保留在窗口中。\n好"), 3},
    };
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << ratio);
            QMessageBox box;
            AlertLayout::setIcon(box, QMessageBox::Information);
            box.setText(QStringLiteral("执行结果"));
            box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
            AlertLayout::setInformativeText(box, c.text);
            box.show();
            QApplication::processEvents();
            const QList<std::pair<int, int>> bands = kvtest::alertInkBands(box, ratio);
            ASSERT_EQ(bands.size(), c.lines) << kvtest::alertShownText(box);
            const QLabel *label = kvtest::informativeLabel(box);
            const qreal line = QFontMetricsF(label->font()).lineSpacing() * ratio;
            for (const auto &[top, bottom] : bands)
                EXPECT_LE(bottom - top + 1, line) << "a band from row " << top << " is more than a line";
            box.hide();
        }
    }
}

// A text cut to a number of lines keeps whole lines of it, laid out as the whole text
// is, and never ends inside a character: not inside a surrogate pair, nor between a letter
// and the marks that sit on it (which take no width of their own).
TEST(AlertLayout, ATextIsCutAfterWholeLinesAndWholeCharacters)
{
    QString marked;
    for (int i = 0; i < 2'000; ++i)
        marked += QStringLiteral("a") + QString(40, QChar(0x0301)) + (i % 20 == 19 ? QStringLiteral(" ") : QString());
    QString faces;
    for (int i = 0; i < 5'000; ++i)
        faces += QStringLiteral("\U0001F600") + (i % 30 == 29 ? QStringLiteral(" ") : QString());
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        {"letters with many marks", marked},
        {"characters beyond 16 bits", faces},
        {"a long phrase", QString(20'000, u'名')},
        {"short lines", QStringLiteral("第一行\n").repeated(100)},
    };
    const QFont font = QApplication::font();
    constexpr int kLines = 6;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = AlertLayout::cutToLines(c.text, font, kLines);
        ASSERT_TRUE(cut.endsWith(QStringLiteral("个字未显示）"))) << cut.right(40).toStdString();
        const QString kept = cut.left(cut.lastIndexOf(QLatin1Char('\n')));
        ASSERT_TRUE(c.text.startsWith(kept));
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, c.text);
        characters.setPosition(kept.size());
        EXPECT_TRUE(characters.isAtBoundary()) << "cut at " << kept.size();
        const QStringList keptLines = AlertLayout::lines(kept, font);
        EXPECT_FALSE(keptLines.isEmpty());
        EXPECT_LE(keptLines.size(), kLines - 1);
        EXPECT_TRUE(keptLines == AlertLayout::lines(c.text, font).mid(0, keptLines.size()))
            << "the kept lines are not the text's first lines";
    }
}

// A text cut to its lines says how many characters it does not show, counted as a
// person counts them: from the first line left out (the line break that ends the last
// line shown is no part of it), a letter with its marks one character, a line ended by
// CR LF one line. A storage alert of as many lines as an alert holds shows them all.
// (The count took in that line break and each mark: "还有 6 个字" for "é\né".)
TEST(AlertLayout, ACutTextSaysTrulyHowMuchItLeavesOut)
{
    const QString accented = QStringLiteral("e\u0301");
    auto lines = [](const QString &line, int count, const QString &end = QStringLiteral("\n")) {
        return (line + end).repeated(count - 1) + line;
    };
    const struct
    {
        const char *name;
        QString text;
        int maximumLines;
        int left; // -1: shown whole
    } cases[] = {
        {"seven one-letter lines in six", lines(QStringLiteral("x"), 7), 6, 3},
        {"seven accented letters in six", lines(accented, 7), 6, 3},
        {"seven lines ended by CR LF in six", lines(QStringLiteral("x"), 7, QStringLiteral("\r\n")), 6, 3},
        {"a storage alert of as many lines as an alert holds",
         lines(QStringLiteral("profiles/默认.json 无法写入：磁盘已满"), AlertLayout::mostLines), AlertLayout::mostLines, -1},
        {"a storage alert of one line more", lines(QStringLiteral("第一行"), AlertLayout::mostLines + 1),
         AlertLayout::mostLines, 7},
    };
    const QFont font = QApplication::font();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString cut = AlertLayout::cutToLines(c.text, font, c.maximumLines);
        if (c.left < 0)
            EXPECT_EQ(cut, c.text);
        else
            EXPECT_TRUE(cut.endsWith(QStringLiteral("\n……（后面还有 %1 个字未显示）").arg(c.left)))
                << cut.right(30).toStdString();
    }
}

// A shown alert wraps its text between phrases however narrow its title makes it, each
// time it is given a text, also while it is shown; the box gives the text back as given,
// and reads it out whole. Text that looks like markup is shown as it is.
TEST(AlertLayout, AShownAlertWrapsBetweenPhrases)
{
    QMessageBox box;
    AlertLayout::setIcon(box, QMessageBox::Warning);
    box.setText(QStringLiteral("删除预设？"));
    box.addButton(QStringLiteral("删除"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    const QString texts[] = {
        QStringLiteral("将删除「默认」，轮盘扇区布局不可恢复。"),
        QStringLiteral("无法保存配置：磁盘已满。请先清理磁盘空间，再重新打开设置窗口；在此之前所做的修改仍保留在窗口中，"
                       "下次保存时会一并写入。默认配置与各应用配置都不受影响。单次最长 10 秒。"),
        QStringLiteral("将删除「<b>粗体</b> &lt;名字&gt;」，轮盘扇区布局不可恢复。Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本 "
                       "Shell 脚本 Shell 脚本 Shell 脚本"),
        QStringLiteral("请到「系统设置 → 隐私与安全性 → 自动化」中允许 Kestavon 控制 Finder，然后重试。"
                       "\n\n也可先手动选择一个文件夹继续运行。"),
    };
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "given while shown" : "given, then shown");
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            if (!shownFirst)
                box.hide();
            AlertLayout::setInformativeText(box, text);
            box.show();
            QApplication::processEvents();
            EXPECT_EQ(AlertLayout::informativeText(box), text);
            EXPECT_FALSE(Qt::mightBeRichText(box.informativeText()));
            const QLabel *shown = kvtest::informativeLabel(box);
            ASSERT_TRUE(shown);
            EXPECT_EQ(kvtest::alertBreaksInsidePhrases(box), 0) << kvtest::alertShownText(box);
            // The label shows the lines as laid out, no more: it is as wide as the widest.
            EXPECT_EQ(kvtest::alertShownText(box),
                      AlertLayout::lines(text, shown->font()).join(QStringLiteral(" | ")).toStdString());
            EXPECT_TRUE(box.rect().contains(shown->geometry()));
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(&box);
            ASSERT_TRUE(read);
            EXPECT_EQ(read->text(QAccessible::Description), text);
            // The label that shows it reads it out as written, without what keeps its
            // lines whole.
            QAccessibleInterface *label = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(shown));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(QAccessible::Name), text);
        }
    }
    box.hide();
}

// What the user copies of an alert's text (Ctrl+C on what the mouse or the keyboard
// selected) is the text as given: none of the joiners, no-break spaces and line breaks
// put in to keep its lines whole, the text's own line breaks as they were. The whole
// text and parts that start, end or cross where a line was wrapped.
TEST(AlertLayout, ACopyOfAnAlertsTextIsTheTextAsGiven)
{
    QMessageBox box;
    box.setText(QStringLiteral("删除预设？"));
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    const QString texts[] = {
        QStringLiteral("无法保存配置：磁盘已满。请先清理磁盘空间，再重新打开设置窗口；在此之前所做的修改仍保留在窗口中，"
                       "下次保存时会一并写入。默认配置与各应用配置都不受影响。单次最长 10 秒。"),
        QStringLiteral("另一个程序占用了这个鼠标按键。\n在此之前鼠标唤醒不会打开轮盘；Kestavon 会自动重试。"),
        QStringLiteral("将删除「<b>粗体</b> &lt;名字&gt;」，轮盘扇区布局不可恢复。Shell 脚本 Shell 脚本 Shell 脚本 Shell 脚本 "
                       "Shell 脚本 Shell 脚本 Shell 脚本"),
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        AlertLayout::setInformativeText(box, text);
        box.show();
        QApplication::processEvents();
        auto *label = const_cast<QLabel *>(kvtest::informativeLabel(box));
        ASSERT_TRUE(label);
        ASSERT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << "the style lets no one select it";
        const QString shown = label->text();
        ASSERT_NE(shown, text);
        const QList<qsizetype> places = kvtest::givenPlaces(shown, text);
        const qsizetype wrap = shown.indexOf(QLatin1Char('\n'));
        ASSERT_GT(wrap, 2);
        const std::pair<qsizetype, qsizetype> selections[] = {
            {0, shown.size()}, {0, wrap}, {wrap, shown.size()}, {wrap - 2, wrap + 3}, {1, shown.size() - 1},
        };
        for (const auto &[from, to] : selections) {
            SCOPED_TRACE(testing::Message() << "selected " << from << " to " << to);
            clipboard->setText(QStringLiteral("before"));
            label->setSelection(int(from), int(to - from));
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            const QString expected = text.mid(places.at(from), places.at(to) - places.at(from));
            EXPECT_EQ(clipboard->text().toStdString(), expected.toStdString());
        }
    }
    box.hide();
}

// The standard icon an alert is given is drawn for the box's device-pixel ratio, and the
// box says which it was.
TEST(AlertLayout, AnAlertShowsItsIconDrawnForItsRatio)
{
    QMessageBox box;
    AlertLayout::setIcon(box, QMessageBox::Information);
    EXPECT_EQ(AlertLayout::icon(box), QMessageBox::Information);
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const QPixmap expected = AlertLayout::iconPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, &box),
                                                     size, box.devicePixelRatioF());
    ASSERT_FALSE(box.iconPixmap().isNull());
    EXPECT_EQ(box.iconPixmap().toImage(), expected.toImage());
    EXPECT_DOUBLE_EQ(box.iconPixmap().devicePixelRatio(), expected.devicePixelRatio());
    AlertLayout::setIcon(box, QMessageBox::NoIcon);
    EXPECT_EQ(AlertLayout::icon(box), QMessageBox::NoIcon);
    EXPECT_TRUE(box.iconPixmap().isNull());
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

// A script's output of 40 short lines (439 characters, under the 800 a result alert
// holds).
QString fortyLines()
{
    QString text;
    for (int i = 1; i <= 40; ++i)
        text += QStringLiteral("第 %1 步：已完成\n").arg(i, 2, 10, QLatin1Char('0'));
    text.chop(1);
    return text;
}

// The alert of fortyLines() on a screen whose free area is 1280 by 680 pixels (the
// offscreen platform is given that screen, the scale comes from QT_SCALE_FACTOR), fitted
// as the program fits its windows: its frame, the area, whether the label shows the whole
// text and reads it out whole, and whether Page Down (once Tab may stop at the text) and
// the mouse wheel bring its last line into sight (the text showing the focus ring where
// Tab stops at it).
int alertOnSmallScreen(int argc, char **argv, const QStringList &)
{
    QApplication app(argc, argv);
    ScreenRoom::installForApplication();
    const QString text = fortyLines();
    QMessageBox box;
    AlertLayout::setIcon(box, QMessageBox::Information);
    box.setWindowTitle(QStringLiteral("Kestavon"));
    box.setText(QStringLiteral("四十行输出"));
    box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
    AlertLayout::setInformativeText(box, text);
    box.show();
    (void)QTest::qWaitForWindowExposed(&box);
    QCoreApplication::processEvents();
    const QRect area = box.screen()->availableGeometry();
    const QRect frame = box.frameGeometry();
    auto *label = const_cast<QLabel *>(kvtest::informativeLabel(box));
    bool whole = false, read = false, keys = false, wheel = false, ends = true;
    double gap = 0;
    if (label) {
        whole = kvtest::alertShownText(box)
            == AlertLayout::lines(text, label->font()).join(QStringLiteral(" | ")).toStdString();
        read = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name) == text
            && QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Description) == text;
        QAbstractScrollArea *scroll = nullptr;
        for (QWidget *p = label->parentWidget(); p && !scroll; p = p->parentWidget())
            if (auto *a = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); a && a->viewport() == p)
                scroll = a;
        // The label's last line lies in what the box shows of it.
        auto lastLineShown = [&] {
            QWidget *shownPart = scroll ? scroll->viewport() : &box;
            const QPoint bottom(0, label->height() - label->contentsMargins().bottom() - 1);
            return label->mapTo(shownPart, bottom).y() < shownPart->height()
                && box.rect().contains(label->mapTo(&box, bottom));
        };
        if (!scroll) {
            keys = wheel = lastLineShown();
            ends = false;
        } else {
            scroll->verticalScrollBar()->setValue(0);
            for (int i = 0; i < 200 && !lastLineShown(); ++i)
                QTest::keyClick(scroll, Qt::Key_PageDown);
            keys = (scroll->focusPolicy() & Qt::TabFocus) && lastLineShown();
            // Where Tab stops, the ring shows round the text.
            QApplication::setActiveWindow(&box);
            box.setAttribute(Qt::WA_KeyboardFocusChange, true);
            box.buttons().constFirst()->setFocus(Qt::TabFocusReason);
            const QImage without = kvtest::pictureAt(scroll, 1, 2);
            const qreal ratio = box.devicePixelRatioF();
            const QImage withoutHere = kvtest::pictureAt(scroll, ratio, 8);
            scroll->setFocus(Qt::TabFocusReason);
            keys = keys && scroll->hasFocus() && kvtest::showsAPlainRing(kvtest::pictureAt(scroll, 1, 2), without);
            gap = kvtest::nearestInk(kvtest::pictureAt(scroll, ratio, 8), withoutHere,
                                     box.palette().color(QPalette::Window)) / ratio;
            // Home and End, with Ctrl or without, go to the first line and the last.
            const QPoint top(0, label->contentsMargins().top());
            auto firstLineShown = [&] { return label->mapTo(scroll->viewport(), top).y() >= 0; };
            for (const Qt::KeyboardModifiers ctrl : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
                QTest::keyClick(scroll, Qt::Key_End, ctrl);
                ends = ends && lastLineShown() && !firstLineShown();
                QTest::keyClick(scroll, Qt::Key_Home, ctrl);
                ends = ends && firstLineShown() && !lastLineShown();
            }
            scroll->verticalScrollBar()->setValue(0);
            for (int i = 0; i < 200 && !lastLineShown(); ++i) {
                const QPointF at(scroll->viewport()->width() / 2.0, scroll->viewport()->height() / 2.0);
                QWheelEvent turn(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                 Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(scroll->viewport(), &turn);
            }
            wheel = lastLineShown();
        }
    }
    std::printf("alert\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%.2f\n", frame.width(), frame.height(), area.width(),
                area.height(), int(whole), int(read), int(keys), int(wheel), int(ends), gap);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

KV_TEST_HELPER(alert_on_small_screen, alertOnSmallScreen);

// Every character a script's result alert may hold reaches the user on a small screen at
// scales 1, 1.5 and 2: the alert stays on the screen, its label holds the whole text and
// reads it out whole, and the text scrolls inside the alert by the keys (arrows, pages,
// Home and End as in any scrolling text) and the mouse wheel; its focus ring keeps at
// least its own width clear of the text. (It was cut to the screen's height: 34 of 40
// lines at scale 1, 9 at 2. Home and End did nothing, and at 2 the text touched the ring.)
TEST(AlertLayout, ALongTextScrollsInsideItsAlertOnASmallScreen)
{
    for (const char *scale : {"1", "1.5", "2"}) {
        SCOPED_TRACE(testing::Message() << "at scale " << scale);
        const QStringList lines = kvtest::helperLinesOnSmallScreen(QStringLiteral("alert_on_small_screen"), scale);
        ASSERT_TRUE(lines.contains(QStringLiteral("done"))) << qPrintable(lines.join(QLatin1Char('|')));
        const QStringList f = lines.value(lines.indexOf(QStringLiteral("done")) - 1).split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 11) << qPrintable(f.join(QLatin1Char(' ')));
        EXPECT_LE(f[2].toInt(), f[4].toInt()) << "the alert's frame is " << qPrintable(f[2]) << " points tall";
        EXPECT_LE(f[1].toInt(), f[3].toInt());
        EXPECT_EQ(f[5], QStringLiteral("1")) << "the label does not hold the whole text";
        EXPECT_EQ(f[6], QStringLiteral("1")) << "the text is not read out whole";
        EXPECT_EQ(f[7], QStringLiteral("1")) << "the keys do not bring the last line into sight";
        EXPECT_EQ(f[8], QStringLiteral("1")) << "the mouse wheel does not bring the last line into sight";
        EXPECT_EQ(f[9], QStringLiteral("1")) << "Home, End, Ctrl+Home and Ctrl+End do not go to the first line and the last";
        EXPECT_GE(f[10].toDouble(), FocusRing::width) << "the text comes within " << qPrintable(f[10])
                                                       << " points of the focus ring";
    }
}

// An alert is wide enough for its whole title between the window manager's buttons: at
// least the title in a bold font and three title-bar squares on either side of it (three
// buttons; the title is centred in the bar), of the frame's title bar, at least 24 pixels
// each. (The one-line result alert was 112 pixels wide, its title shown as "…"; then 159,
// "Kes…on" in openbox's bar.)
TEST(AlertLayout, AnAlertIsWideEnoughForItsWholeTitle)
{
    for (const QString &title : {QStringLiteral("Kestavon"), QStringLiteral("Kestavon：备份配置文件夹的脚本")}) {
        SCOPED_TRACE(title.toStdString());
        QMessageBox box;
        AlertLayout::setIcon(box, QMessageBox::Information);
        box.setWindowTitle(title);
        box.setText(QStringLiteral("好"));
        box.addButton(QStringLiteral("好"), QMessageBox::AcceptRole);
        AlertLayout::setInformativeText(box, QStringLiteral("ok"));
        box.show();
        QApplication::processEvents();
        QFont bold = box.font();
        bold.setBold(true);
        const int square = std::max(24, ScreenRoom::frameMargins(&box).top());
        EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(title) + 6 * square);
        box.hide();
    }
}

} // namespace
