/*
 * Checks how a script's output becomes the body of a result alert: blank edges are trimmed, then
 * the text is cut at 800 characters. The body is also put into a real message box, where the label
 * and the accessible description must both carry it whole. A last test covers the alert's title,
 * style and button.
 */
#include "actions/ScriptAlertText.h"
#include "actions/ScriptRunUi.h"
#include "ui/AlertLayout.h"

#include <QAccessible>
#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace {

TEST(ScriptAlertText, CutsAfterEightHundredCharacters)
{
    // This character is one UTF-16 unit but three bytes in UTF-8, so a limit counted in bytes
    // would already cut here.
    const QString exact(800, QChar(0x6587));
    EXPECT_EQ(ScriptAlertText::cutBody(exact), exact);
    // 801 characters: the first 800 stay and the line break with the ellipsis is added on top of
    // them.
    const QString longer = exact + QStringLiteral("尾");
    EXPECT_EQ(ScriptAlertText::cutBody(longer), exact + QStringLiteral("\n…"));
}

TEST(ScriptAlertText, NeverSplitsAnEmoji)
{
    // 800 emoji are 1600 UTF-16 units but 800 characters: nothing is cut.
    QString emoji;
    for (int i = 0; i < 800; ++i)
        emoji += QStringLiteral("😀");
    EXPECT_EQ(ScriptAlertText::cutBody(emoji), emoji);
    // The cut falls after 1600 UTF-16 units, between two surrogate pairs.
    const QString cut = ScriptAlertText::cutBody(emoji + QStringLiteral("😀"));
    EXPECT_EQ(cut, emoji + QStringLiteral("\n…"));
}

// Every character of a result alert's body is shown and read out, however many lines it
// makes: the body is cut at 800 characters and no line bound of the alert cuts it again.
// (600 empty lines and "yEND" ended at "……（后面还有 206 个字未显示）"; 1,000 short lines
// at "……（后面还有 5 个字未显示）".)
TEST(ScriptAlertText, AResultAlertShowsEveryLineOfItsBody)
{
    // 2,000 characters, of which the trim takes the last line break; the cut then keeps the first
    // 800, which are 400 lines.
    QString thousandLines;
    for (int i = 0; i < 1'000; ++i)
        thousandLines += QStringLiteral("y\n");
    const struct
    {
        const char *name;
        QString output;
    } cases[] = {
        {"600 empty lines and a last word", QStringLiteral("y") + QString(601, u'\n') + QStringLiteral("yEND")},
        {"1,000 short lines", thousandLines},
        {"exactly 800 characters, nearly all line breaks", QStringLiteral("a") + QString(798, u'\n') + QStringLiteral("b")},
        {"801 characters, nearly all line breaks", QStringLiteral("a") + QString(799, u'\n') + QStringLiteral("b")},
        {"exactly 800 characters, nearly all CR LF line ends",
         QStringLiteral("a") + QStringLiteral("\r\n").repeated(798) + QStringLiteral("b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Trimming comes first so that blank edges do not use up any of the 800 characters.
        const QString body = ScriptAlertText::cutBody(ScriptAlertText::trimmed(c.output));
        QMessageBox box;
        box.setText(QStringLiteral("执行结果"));
        AlertLayout::setInformativeText(box, body);
        const QLabel *label = nullptr;
        // QMessageBox has no getter for the label of its informative text, so it is found by its
        // content.
        for (const QLabel *l : box.findChildren<QLabel *>())
            if (l->text() == box.informativeText())
                label = l;
        ASSERT_TRUE(label);
        // The accessible name is what a screen reader gets, and it can differ from the visible
        // text. The query takes a non-const object, hence the cast.
        const QString read = QAccessible::queryAccessibleInterface(const_cast<QLabel *>(label))->text(QAccessible::Name);
        EXPECT_EQ(read, body) << "the alert ends with " << read.right(30).toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Description), body);
    }
}

TEST(ScriptAlertText, TrimmingKeepsLineBreaksWhenAsked)
{
    EXPECT_EQ(ScriptAlertText::trimmed(QStringLiteral(" \n a \t\n")), QStringLiteral("a"));
    // Only the blanks outside the outer line breaks go; the spaces around "a" stay.
    EXPECT_EQ(ScriptAlertText::trimmedKeepingLineBreaks(QStringLiteral("  \n a \n  ")),
              QStringLiteral("\n a \n"));
    EXPECT_EQ(ScriptAlertText::trimmedKeepingLineBreaks(QStringLiteral(" \t ")), QString());
}

TEST(ScriptAlertText, ResultAlertSpec)
{
    // An empty title falls back to the default one, and the last argument picks the style: true
    // for informational, false for warning.
    const ScriptAlertSpec ok = runResultAlertSpec(QString(), QStringLiteral("body"), true);
    EXPECT_EQ(ok.message, QStringLiteral("执行结果"));
    EXPECT_EQ(ok.style, ScriptAlertSpec::Style::Informational);
    EXPECT_EQ(ok.buttons, QStringList{QStringLiteral("好")});
    const ScriptAlertSpec failed = runResultAlertSpec(QStringLiteral("T"), QString(), false);
    EXPECT_EQ(failed.message, QStringLiteral("T"));
    EXPECT_EQ(failed.style, ScriptAlertSpec::Style::Warning);
}

} // namespace
