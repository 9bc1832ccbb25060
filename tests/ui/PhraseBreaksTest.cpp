// Where a line of text may end, and a label's text that Qt wraps only there.
#include "support/AlertChecks.h"
#include "ui/PhraseBreaks.h"

#include <QFont>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace {

TEST(PhraseBreaks, WhereALineMayEnd)
{
    const struct
    {
        const char *text;
        qsizetype position;
        bool boundary;
    } cases[] = {
        {"默认", 1, false},                 // inside a word
        {"将删除「默认」，轮盘", 3, true},     // before an opening bracket
        {"将删除「默认」，轮盘", 4, false},    // inside the name
        {"将删除「默认」，轮盘", 6, false},    // before the closing bracket
        {"将删除「默认」，轮盘", 7, false},    // before the comma
        {"将删除「默认」，轮盘", 8, true},     // after the comma
        {"单次最长 10 秒。", 5, true},         // after the space before the number
        {"单次最长 10 秒。", 8, false},        // between the number and its unit
        {"Shell 脚本", 6, false},             // a Latin word and the Chinese one after it
        {"控制 Finder，然后", 3, true},        // a Chinese word and the Latin one after it
        {"open the file", 5, true},           // between words
        {"第二行\n第三行", 4, true},          // after a line break
        {"a/b/c", 2, true},                   // after a slash in a path
        {"x", 0, true},
        {"x", 1, true},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PhraseBreaks::isBoundary(text, c.position), c.boundary) << c.text << " at " << c.position;
    }
}

// Where a line may end everywhere in a text, found in one pass, is what isBoundary says
// at each place (runs of spaces of any length included).
TEST(PhraseBreaks, EveryPlaceAtOnce)
{
    const QString texts[] = {
        QStringLiteral("将删除「默认」，轮盘扇区布局不可恢复。"),
        QStringLiteral("单次最长   10   秒。 Shell  脚本  控制 Finder，然后"),
        QStringLiteral("   开头的空格\n\n  第二段 \u2028 x  \n"),
        QStringLiteral("a") + QString(50, u' ') + QStringLiteral("名 b") + QString(3, u' '),
        QString(7, u' '),
        QStringLiteral("😀 秒😀😀"),
        QString(),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QList<bool> all = PhraseBreaks::boundaries(text);
        ASSERT_EQ(all.size(), text.size() + 1);
        for (qsizetype position = 0; position <= text.size(); ++position)
            EXPECT_EQ(all.at(position), PhraseBreaks::isBoundary(text, position)) << position;
    }
}

// A label wrapping the kept-together text ends its lines only between phrases, at any
// width; a phrase longer than the kept length still breaks where Qt breaks it, and
// nothing of the text is lost.
TEST(PhraseBreaks, ALabelWrapsTheKeptTextBetweenPhrases)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(11);
    const QString text = QStringLiteral("按你的实际操作进行宏录制，会记下每个按键和间隔时间，执行时原样重放。单次最长 10 秒。"
                                        "录制对整个桌面生效：在其他窗口中按下的键也会被记下，录制期间这些按键不会送达窗口。");
    const QString kept = PhraseBreaks::keptTogether(text);
    EXPECT_EQ(PhraseBreaks::withoutJoiners(kept), text);
    for (int width = 120; width <= 600; width += 3)
        EXPECT_EQ(kvtest::labelBreaksInsidePhrases(text, kept, font, width), 0) << width << " px";

    // The space before a number is still a place to break: "八 | 10 秒", never "10 | 秒".
    const QString unit = QStringLiteral("一二三四五六七八 10 秒。");
    const int width = int(QFontMetricsF(font).horizontalAdvance(QStringLiteral("一二三四五六七八 10"))) + 1;
    EXPECT_EQ(kvtest::labelWraps(PhraseBreaks::keptTogether(unit), font, width), QList<qsizetype>{9});

    // Forty characters without punctuation: too long to keep whole, broken where it must be.
    const QString run = QString(40, u'长');
    const QString keptRun = PhraseBreaks::keptTogether(run);
    EXPECT_EQ(keptRun, run);
    EXPECT_FALSE(kvtest::labelWraps(keptRun, font, 200).isEmpty());
}

} // namespace
