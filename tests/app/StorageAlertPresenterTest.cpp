// Every storage message reaches the user: one line on standard error per new message
// and the "配置存储" alert, one at a time, until the user confirms it.
#include "app/ModalAlert.h"
#include "app/StorageAlertPresenter.h"
#include "app/StorageAlertWiring.h"
#include "model/ConfigStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct Harness
{
    QTemporaryDir tmp;
    AtomicFileStore files;
    std::unique_ptr<ConfigStore> store;
    QStringList lines;
    QStringList shown;
    QList<std::function<void()>> open; // alerts up, with their "gone"
    std::unique_ptr<StorageAlertPresenter> presenter;

    void start()
    {
        store = std::make_unique<ConfigStore>(KestavonPaths(tmp.path()), &files);
        presenter = std::make_unique<StorageAlertPresenter>(
            *store,
            [this](const QString &text, std::function<void()> gone) {
                shown.append(text);
                open.append(std::move(gone));
            },
            [this](const QString &line) { lines.append(line); });
        presenter->start();
        QCoreApplication::processEvents();
    }
    // The user presses "好" on the alert that is up.
    void confirm()
    {
        ASSERT_FALSE(open.isEmpty());
        const QString text = shown.last();
        if (store->persistenceMessage() == text)
            store->clearPersistenceMessage();
        open.takeFirst()();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(StorageAlertPresenter, TheStartUpMessageIsPrintedAndShownAndStaysUntilConfirmed)
{
    Harness h;
    // A folder where the configuration should be: it exists but cannot be read.
    QDir().mkpath(h.tmp.path() + "/Kestavon/config.json");
    h.start();
    ASSERT_EQ(h.shown.size(), 1);
    EXPECT_TRUE(h.shown.first().contains(QStringLiteral("config.json"))) << h.shown.first().toStdString();
    ASSERT_EQ(h.lines.size(), 1);
    EXPECT_EQ(h.lines.first(), QStringLiteral("kestavon: 配置存储：") + h.shown.first());
    EXPECT_EQ(h.store->persistenceMessage(), h.shown.first()) << "kept until the user confirms";
    h.confirm();
    EXPECT_TRUE(h.store->persistenceMessage().isNull());
    EXPECT_EQ(h.shown.size(), 1);
    EXPECT_EQ(h.lines.size(), 1);
}

TEST(StorageAlertPresenter, MessagesWhileAnAlertIsUpComeOneAfterTheOther)
{
    Harness h;
    h.start();
    EXPECT_TRUE(h.shown.isEmpty()) << "a first start says nothing";
    h.store->setPersistenceMessage(QStringLiteral("保存 config.json 失败：甲"));
    h.store->setPersistenceMessage(QStringLiteral("保存 config.json 失败：甲"));
    QCoreApplication::processEvents();
    ASSERT_EQ(h.shown.size(), 1);
    h.store->setPersistenceMessage(QStringLiteral("保存 sticky-notes.json 失败：乙\n第二行"));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.shown.size(), 1) << "one alert at a time";
    ASSERT_EQ(h.lines.size(), 2) << "but every message is printed at once";
    EXPECT_EQ(h.lines.at(1), QStringLiteral("kestavon: 配置存储：保存 sticky-notes.json 失败：乙 第二行"));
    h.confirm(); // the first alert goes; its text is no longer the store's message
    ASSERT_EQ(h.shown.size(), 2);
    EXPECT_EQ(h.shown.at(1), QStringLiteral("保存 sticky-notes.json 失败：乙\n第二行"));
    h.confirm();
    EXPECT_TRUE(h.store->persistenceMessage().isNull());
    // The same outcome again later is told again.
    h.store->setPersistenceMessage(QStringLiteral("保存 config.json 失败：甲"));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.shown.size(), 3);
    EXPECT_EQ(h.lines.size(), 3);
}

TEST(StorageAlertPresenter, TheAlertHasTheDesignedTitleTextAndButton)
{
    ModalAlert alert;
    StorageAlertWiring::configureAlert(alert, QStringLiteral("已从备份恢复 config.json，损坏文件保留为 无。"));
    EXPECT_EQ(alert.messageText, QStringLiteral("配置存储"));
    EXPECT_EQ(alert.informativeText, QStringLiteral("已从备份恢复 config.json，损坏文件保留为 无。"));
    EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("好")});
}
