// Every storage message reaches standard error once, as one line.
#include "app/StorageMessageLog.h"
#include "model/ConfigStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

TEST(StorageMessageLog, EveryNewMessageIsOneLine)
{
    QTemporaryDir tmp;
    // A folder where the configuration should be: it exists but cannot be read.
    QDir().mkpath(tmp.path() + "/Kestavon/config.json");
    QDir().mkpath(tmp.path() + "/Kestavon/sticky-notes.json");
    AtomicFileStore files;
    ConfigStore store(KestavonPaths(tmp.path()), &files);
    QStringList lines;
    StorageMessageLog log(store, [&lines](const QString &line) { lines.append(line); });
    log.start();
    ASSERT_EQ(lines.size(), 2) << "every message of the start-up";
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("kestavon: 配置存储：无法读取 sticky-notes.json")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("kestavon: 配置存储：无法读取 config.json")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(store.persistenceMessage().startsWith(QStringLiteral("无法读取 config.json")));
    lines.removeFirst();

    // A later message of the wake settings replaced the first before the log started:
    // every one is written all the same.
    {
        QStringList again;
        store.setPersistenceMessage(QStringLiteral("无法读取 wake-settings.json"));
        StorageMessageLog later(store, [&again](const QString &line) { again.append(line); });
        later.start();
        ASSERT_EQ(again.size(), 3);
        EXPECT_TRUE(again.at(0).contains(QStringLiteral("config.json")));
        EXPECT_TRUE(again.at(1).contains(QStringLiteral("sticky-notes.json")));
        EXPECT_TRUE(again.at(2).contains(QStringLiteral("wake-settings.json")));
        lines.clear();
        lines.append(StorageMessageLog::lineFor(store.persistenceMessage()));
    }

    store.setPersistenceMessage(QStringLiteral("保存 sticky-notes.json 失败：甲\n乙"));
    store.setPersistenceMessage(QStringLiteral("保存 sticky-notes.json 失败：甲\n乙"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(1), QStringLiteral("kestavon: 配置存储：保存 sticky-notes.json 失败：甲 乙"));
    store.clearPersistenceMessage(); // the user confirmed the alert
    EXPECT_EQ(lines.size(), 2);
    store.setPersistenceMessage(QStringLiteral("保存 sticky-notes.json 失败：甲\n乙"));
    EXPECT_EQ(lines.size(), 3) << "the same outcome later is told again";
}
