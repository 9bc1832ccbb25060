/*
 * Checks the rules for handing two texts to a script as the environment variables KV_SELECTED and
 * KV_COPIED. A table drives the validation, where the selected text is examined before the copied
 * one and a NUL character is reported ahead of excess length. The remaining tests cover the
 * messages and the step that changes the environment. That step removes inherited values when no
 * texts are given and sets both variables when the texts are valid, even if they are empty.
 */
#include "actions/ShellTextContext.h"

#include <gtest/gtest.h>

namespace {

// The letter takes one byte in UTF-8, so the number of characters equals the number of bytes.
QString ofBytes(int count) { return QString(count, QLatin1Char('x')); }

struct ValidationCase
{
    const char *name;
    QString selected;
    QString copied;
    std::optional<ShellTextContextError> expected;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the structure.
void PrintTo(const ValidationCase &c, std::ostream *os) { *os << c.name; }

class ScriptTextValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ScriptTextValidation, ReportsTheFirstFault)
{
    const ValidationCase &c = GetParam();
    EXPECT_EQ(validateShellTextContext(c.selected, c.copied), c.expected);
}

using K = ShellTextContextError::Kind;
// One NUL character, so the length is 1. QString() would be empty and valid.
const QString nul = QString(QChar(0));

// The limit is 65536 bytes, inclusive, for each text separately: two texts of exactly that size
// pass. It counts bytes, so 30000 Chinese characters at three bytes each make 90000 and fail. A
// NUL is reported with size 0, even behind 70000 other bytes. The names use underscores because
// GoogleTest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptTextValidation,
    ::testing::Values(
        ValidationCase{"both_empty", QString(), QString(), std::nullopt},
        ValidationCase{"exact_limit", ofBytes(65536), ofBytes(65536), std::nullopt},
        ValidationCase{"selected_one_over", ofBytes(65537), QString(),
                       ShellTextContextError{K::ExceedsByteLimit, "KV_SELECTED", 65537}},
        ValidationCase{"copied_one_over", QString(), ofBytes(65537),
                       ShellTextContextError{K::ExceedsByteLimit, "KV_COPIED", 65537}},
        ValidationCase{"chinese_counted_in_bytes", QString(30000, QChar(0x4E2D)), QString(),
                       ShellTextContextError{K::ExceedsByteLimit, "KV_SELECTED", 90000}},
        ValidationCase{"nul_at_end", QStringLiteral("abc") + nul, QString(),
                       ShellTextContextError{K::ContainsNUL, "KV_SELECTED", 0}},
        ValidationCase{"nul_in_copied", QStringLiteral("ok"), QStringLiteral("a") + nul + "b",
                       ShellTextContextError{K::ContainsNUL, "KV_COPIED", 0}},
        ValidationCase{"selected_fault_hides_copied", ofBytes(70000), nul,
                       ShellTextContextError{K::ExceedsByteLimit, "KV_SELECTED", 70000}},
        ValidationCase{"nul_beats_length", ofBytes(70000) + nul, QString(),
                       ShellTextContextError{K::ContainsNUL, "KV_SELECTED", 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptTextContext, Descriptions)
{
    EXPECT_EQ((ShellTextContextError{K::ContainsNUL, "KV_COPIED", 0}).description(),
              QStringLiteral("KV_COPIED 包含环境变量无法传递的 NUL 字符，脚本未运行。"));
    // The size is written with a thousands separator, and 65,537 is the smallest size that can
    // produce this message.
    EXPECT_EQ((ShellTextContextError{K::ExceedsByteLimit, "KV_SELECTED", 65537}).description(),
              QStringLiteral("KV_SELECTED 的 UTF-8 文本为 65,537 字节，超过 64 KiB 上限。"
                             "请缩短文本后重试，脚本未运行。"));
}

TEST(ScriptTextContext, InheritedVariablesNeverReachAScriptWithoutTextContext)
{
    QProcessEnvironment env;
    env.insert("KV_SELECTED", "inherited");
    env.insert("KV_COPIED", "inherited");
    env.insert("PATH", "/bin");
    // An empty return value means no error. Having no texts is a valid case that still changes the
    // environment, and unrelated variables such as PATH stay.
    EXPECT_FALSE(applyShellTextContext(env, std::nullopt).has_value());
    EXPECT_FALSE(env.contains("KV_SELECTED"));
    EXPECT_FALSE(env.contains("KV_COPIED"));
    EXPECT_EQ(env.value("PATH"), "/bin");
}

TEST(ScriptTextContext, GivenTextsAreSetEvenWhenEmpty)
{
    QProcessEnvironment env;
    env.insert("KV_SELECTED", "inherited");
    EXPECT_FALSE(applyShellTextContext(env, ShellTextPair{QString(), QString()}).has_value());
    EXPECT_TRUE(env.contains("KV_SELECTED"));
    EXPECT_TRUE(env.contains("KV_COPIED"));
    // The default "absent" would come back only if the variable were missing, so an empty result
    // shows that it is defined and empty.
    EXPECT_EQ(env.value("KV_SELECTED", "absent"), QString());
    EXPECT_EQ(env.value("KV_COPIED", "absent"), QString());

    const QString tricky = QStringLiteral("中文 \"quoted\" '$(touch x)' `id`\nline2");
    // Applied to the same environment again, so the new texts must replace the earlier ones.
    EXPECT_FALSE(applyShellTextContext(env, ShellTextPair{tricky, "copied"}).has_value());
    EXPECT_EQ(env.value("KV_SELECTED"), tricky);
    EXPECT_EQ(env.value("KV_COPIED"), "copied");
}

TEST(ScriptTextContext, AFaultLeavesNoTextBehind)
{
    QProcessEnvironment env;
    const auto error = applyShellTextContext(env, ShellTextPair{nul, QString()});
    ASSERT_TRUE(error.has_value());
    // The error names the variable at fault, and the check below shows that the refused text was
    // not stored before it was validated.
    EXPECT_EQ(error->variable, "KV_SELECTED");
    EXPECT_FALSE(env.contains("KV_SELECTED"));
}

} // namespace
