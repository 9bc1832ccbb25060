/*
 * Checks how the text a Finder query prints becomes a folder path. Two tests call the pure
 * helpers, one for cleaning raw output and one for accepting or refusing the cleaned text; the
 * other two run the whole lookup against a tool path. The fake tool there is a shell script
 * written to a temporary folder, so Finder is never asked.
 */
#include "actions/FinderFolderResolver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(WorkdirFinderResolver, AnswersBecomeFolders)
{
    QTemporaryDir dir;
    // Spaces and non-ASCII characters make the file URL row below depend on percent-decoding.
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("中 文 folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    // Trailing slashes go, so folder + "///" gives folder, but "/" alone must stay "/". A path
    // that names a file or does not exist gives nullopt.
    struct Row
    {
        std::optional<QString> text;
        std::optional<QString> expected;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \n "), std::nullopt},
        {folder + "/", folder},
        {folder + "///", folder},
        {QUrl::fromLocalFile(folder + "/").toString(QUrl::FullyEncoded), folder},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("file:not a valid [address"), std::nullopt},
        {file, std::nullopt},
        {folder + "/gone", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FinderFolderResolver::folderURL(row.text), row.expected)
            << row.text.value_or("<none>").toStdString();
}

TEST(WorkdirFinderResolver, ResultText)
{
    EXPECT_EQ(FinderFolderResolver::resultText(QStringLiteral(" /a/ \n"), {}), "/a/");
    // A blank first argument falls back to the bytes, which lose their control characters and
    // newline.
    EXPECT_EQ(FinderFolderResolver::resultText(QStringLiteral(" "), "\x01/b\n\x02"), "/b");
    EXPECT_EQ(FinderFolderResolver::resultText(std::nullopt, "\xff"), std::nullopt);
    EXPECT_EQ(FinderFolderResolver::resultText(QString(), {}), std::nullopt);
}

TEST(WorkdirFinderResolver, WithoutTheScriptToolNothingIsFound)
{
    EXPECT_EQ(FinderFolderResolver::currentFolderURL(QStringLiteral("/no/such/osascript")),
              std::nullopt);
}

TEST(WorkdirFinderResolver, TriesTheSourcesInOrderThroughTheScriptTool)
{
    // A stand-in tool that answers "" for the front window, a file for the first window
    // and the folder for the insertion location; it logs which source it was given.
    QTemporaryDir dir;
    const QString log = dir.filePath("log");
    const QString tool = dir.filePath("osascript");
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Fails unless called with -e. The two-argument arg() fills both places in one pass, so a
    // percent sign in a path is not expanded again.
    f.write(QStringLiteral("#!/bin/sh\n"
                           "[ \"$1\" = -e ] || exit 9\n"
                           "case \"$2\" in\n"
                           "  *'front window'*) echo front >> '%1'; echo ;;\n"
                           "  *'Finder window 1'*) echo first >> '%1'; echo '%2/plain.txt' ;;\n"
                           "  *'insertion location'*) echo insertion >> '%1'; echo '%2/' ;;\n"
                           "esac\n")
                .arg(log, dir.path())
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Must exist, so that the second answer is refused for being a file.
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(FinderFolderResolver::currentFolderURL(tool), dir.path());
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(logFile.readAll(), "front\nfirst\ninsertion\n");
}

} // namespace
