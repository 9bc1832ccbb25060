// Every storage message reaches standard error once, as one line, and the settings
// window's "配置存储" alert.
#include "actions/PlaybackControl.h"
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShortcutExecutionService.h"
#include "app/StorageAlertWiring.h"
#include "app/StorageMessageLog.h"
#include "model/ConfigStore.h"
#include "model/DataFolderClaim.h"
#include "model/WakeSettingsStore.h"
#include "settings/SettingsAlertPresenter.h"
#include "settings/SettingsViewModel.h"
#include "support/AlertChecks.h"
#include "support/HttpTestServer.h"
#include "support/ManualDebounceTimer.h"
#include "ui/AlertLayout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace {

// The settings window's alerts over a store, wired as the program wires them.
struct WindowAlerts
{
    explicit WindowAlerts(ConfigStore &store) : model(store, guard)
    {
        StorageAlertWiring::showInSettingsWindow(store, model, &window);
    }
    // Shows the window: its first alert, if any.
    QMessageBox *shown()
    {
        window.show();
        alerts.windowShown();
        for (int i = 0; i < 20 && !alerts.currentAlert(); ++i)
            QApplication::processEvents();
        return alerts.currentAlert();
    }

    ShortcutExecutionService shortcuts{[](const QString &, PlaybackControl &) {}};
    RunningShellWheelGuard guard{shortcuts, {[](const QUuid &) { return false; }, [](const QUuid &) {}}};
    SettingsViewModel model;
    QWidget window;
    SettingsAlertPresenter alerts{model, &window};
};

} // namespace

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

// A start that finds several files it cannot read tells each of them in the settings
// window: one "配置存储" alert lists every problem (config.json, app-profiles.json,
// sticky-notes.json, and the wake settings' when that file is damaged too), in the order
// the start met them; "好" answers all of them, and the same problem later is told again.
TEST(StorageAlert, EveryProblemOfAStartIsInTheWindowsOneAlert)
{
    const struct
    {
        const char *name;
        QStringList damaged;
    } cases[] = {
        {"three files", {"config.json", "app-profiles.json", "sticky-notes.json"}},
        {"and the wake settings", {"config.json", "app-profiles.json", "sticky-notes.json", "wake-settings.json"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString data = tmp.path() + QStringLiteral("/Kestavon");
        ASSERT_TRUE(QDir().mkpath(data));
        for (const QString &name : c.damaged) {
            QFile file(data + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{ not json");
        }
        AtomicFileStore files;
        ConfigStore store(KestavonPaths(tmp.path()), &files);
        WakeSettingsStore wake(KestavonPaths(tmp.path()), &store, &files);
        WindowAlerts window(store);
        SettingsViewModel &model = window.model;
        QMessageBox *box = window.shown();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("配置存储"));
        const QString shown = AlertLayout::informativeText(*box);
        qsizetype after = -1;
        for (const QString &name : c.damaged) {
            const qsizetype at = shown.indexOf(QStringLiteral("无法读取 ") + name);
            EXPECT_GT(at, after) << name.toStdString() << " is not told in its place: " << shown.toStdString();
            after = std::max(after, at);
        }
        // Every line of it is drawn.
        EXPECT_EQ(kvtest::alertInkBands(*box, 1.0).size(), qsizetype(shown.count(QStringLiteral("无法读取"))));

        box->buttons().constFirst()->click();
        QApplication::processEvents();
        EXPECT_FALSE(model.storageAlertMessage());
        EXPECT_TRUE(store.persistenceMessage().isNull()) << "the store forgets what the user answered";
        store.setPersistenceMessage(QStringLiteral("无法读取 config.json 及其备份，已保留原文件。"));
        EXPECT_EQ(model.storageAlertMessage(), std::optional(store.persistenceMessage())) << "told again";
        model.dismissStorageAlert();
    }
}

// The folder's lock could not be made at the start (a read-only folder): the alert says the
// edits are kept, and the user answers it and goes on editing. Once the lock is made, the
// kept edit is written and told once, on standard error (and by the tray): no alert opens
// over the window to take the user's next click.
TEST(StorageAlert, KeptEditsWrittenOnceTheLockIsHeldOpenNoAlert)
{
    QTemporaryDir tmp;
    int lockFault = EROFS;
    std::function<void()> retry;
    DataFolderClaim claim(std::make_unique<DataFolderLock>(
                              tmp.path() + QStringLiteral("/Kestavon"),
                              DataFolderLock::Options{{}, {}, [&lockFault](DataFolderLock::Step s) {
                                                          return s == DataFolderLock::Step::create ? lockFault : 0;
                                                      }}),
                          [&retry] { return std::make_unique<kvtest::ManualTimer>(&retry); });
    ASSERT_EQ(claim.claim(), DataFolderLock::Outcome::unavailable);
    AtomicFileStore files;
    ConfigStore store(KestavonPaths(tmp.path()), &files, nullptr, &claim);
    QStringList lines;
    StorageMessageLog log(store, [&lines](const QString &line) { lines.append(line); });
    log.start();
    WindowAlerts window(store);
    SettingsAlertPresenter &alerts = window.alerts;
    ASSERT_TRUE(window.shown()) << "the refusal is told";
    alerts.currentAlert()->buttons().constFirst()->click();
    QApplication::processEvents();
    ASSERT_FALSE(alerts.currentAlert());

    AppConfiguration off = store.configuration(ProfileSelection::defaultProfile());
    off.wheelEnabled = false;
    ASSERT_TRUE(store.saveConfiguration(off, ProfileSelection::defaultProfile()).isNull());
    lockFault = 0;
    ASSERT_TRUE(retry);
    std::exchange(retry, nullptr)();
    ASSERT_TRUE(claim.isHeld());
    // The take-up runs on its own once control returns; the alert would open after it.
    const QString said = StorageMessageLog::lineFor(DataFolderClaim::claimedText(claim.lock().lockPath()));
    ASSERT_TRUE(kvtest::waitUntil([&] { return lines.contains(said) || alerts.currentAlert(); }))
        << lines.join('\n').toStdString();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(lines.count(said), 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(alerts.currentAlert()) << AlertLayout::informativeText(*alerts.currentAlert()).toStdString();
    EXPECT_FALSE(window.model.storageAlertMessage());
}
