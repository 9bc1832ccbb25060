/*
 * Checks version comparison, build number parsing, the newer-than decision and the reading of
 * version info from a dictionary, by tables of inputs and expected results.
 */
#include <gtest/gtest.h>

#include "online/AppVersion.h"

TEST(AppVersion, CompareVersions)
{
    // Parts compare as numbers, so 1.10 is above 1.9. Missing parts count as 0, a part of letters
    // too (1.a equals 1.0), and an empty part is dropped.
    struct Case
    {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1}, {"1.2", "1.2.0", 0}, {"1.a", "1.0", 0}, {"2..1", "2.1", 0},
        {"1.9", "1.10", -1}, {" 3 ", "3", 0}, {"", "0", 0}, {"-1", "0", -1}, {"+2", "2", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(parseVersionComponents("2..1"), (QList<qint64>{2, 1}));
    EXPECT_TRUE(parseVersionComponents("").isEmpty());
}

TEST(AppVersion, ParseBuildNumber)
{
    // The text must be a number as a whole, blanks around it aside: 4a gives 0, not 4.
    struct Case
    {
        const char *text;
        qint64 expected;
    } cases[] = {{" 42 ", 42}, {"", 0}, {"4a", 0}, {"word", 0}, {"+7", 7}, {"-3", -3}};
    for (const Case &c : cases)
        EXPECT_EQ(parseBuildNumber(c.text), c.expected) << c.text;
}

TEST(AppVersion, IsVersionNewer)
{
    struct Case
    {
        // The running version and build, then the offered ones. The build decides only when the
        // versions are equal or the offered version is empty; 1.2 with build 100 is not newer than
        // 1.3 with build 9.
        const char *cv, *cb, *tv, *tb;
        bool expected;
    } cases[] = {
        {"1.2.0", "5", "1.2", "6", true},
        {"1.3", "9", "1.2", "100", false},
        {"1.2", "5", "", "6", true},
        {"1.2", "5", "1.2", "5", false},
        {"1.2", "5", "1.3", "1", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isVersionNewer(c.cv, c.cb, c.tv, c.tb), c.expected) << c.cv << "/" << c.tv;
}

TEST(AppVersion, InfoDictionary)
{
    const AppVersionInfo v = appVersionInfo({{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", 57}});
    EXPECT_EQ(v.shortVersion, QStringLiteral("1.4.2"));
    EXPECT_EQ(v.build, QStringLiteral("0"));   // not a string
    EXPECT_EQ(AppVersionInfo({"1.4.2", "57"}).displayText(), QStringLiteral("1.4.2 (57)"));
    EXPECT_EQ(appVersionInfo().shortVersion, QStringLiteral(KESTAVON_VERSION));
}
