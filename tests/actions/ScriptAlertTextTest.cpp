#include "actions/ScriptAlertText.h"
#include "actions/ScriptRunUi.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptAlertText, CutsAfterEightHundredCharacters)
{
    const QString exact(800, QChar(0x6587));
    EXPECT_EQ(ScriptAlertText::cutBody(exact), exact);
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
    const QString cut = ScriptAlertText::cutBody(emoji + QStringLiteral("😀"));
    EXPECT_EQ(cut, emoji + QStringLiteral("\n…"));
}

TEST(ScriptAlertText, TrimmingKeepsLineBreaksWhenAsked)
{
    EXPECT_EQ(ScriptAlertText::trimmed(QStringLiteral(" \n a \t\n")), QStringLiteral("a"));
    EXPECT_EQ(ScriptAlertText::trimmedKeepingLineBreaks(QStringLiteral("  \n a \n  ")),
              QStringLiteral("\n a \n"));
    EXPECT_EQ(ScriptAlertText::trimmedKeepingLineBreaks(QStringLiteral(" \t ")), QString());
}

TEST(ScriptAlertText, ResultAlertSpec)
{
    const ScriptAlertSpec ok = runResultAlertSpec(QString(), QStringLiteral("body"), true);
    EXPECT_EQ(ok.message, QStringLiteral("执行结果"));
    EXPECT_EQ(ok.style, ScriptAlertSpec::Style::Informational);
    EXPECT_EQ(ok.buttons, QStringList{QStringLiteral("好")});
    const ScriptAlertSpec failed = runResultAlertSpec(QStringLiteral("T"), QString(), false);
    EXPECT_EQ(failed.message, QStringLiteral("T"));
    EXPECT_EQ(failed.style, ScriptAlertSpec::Style::Warning);
}

} // namespace
