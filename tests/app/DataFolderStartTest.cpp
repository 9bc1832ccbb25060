// A start that finds the data folder held by another Kestavon tells the user and ends:
// while its alert is open, it makes nothing in the folder, even when the folder comes free.
#include "app/KestavonApp.h"
#include "model/DataFolderClaim.h"
#include "support/ManualDebounceTimer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

TEST(DataFolderStart, ARefusedStartTakesNoLockWhileItsAlertIsOpen)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/Kestavon");
    auto other = std::make_unique<DataFolderLock>(folder);
    ASSERT_EQ(other->take(), DataFolderLock::Outcome::taken);

    std::function<void()> retry;
    DataFolderClaim claim(std::make_unique<DataFolderLock>(folder),
                          [&retry] { return std::make_unique<kvtest::ManualTimer>(&retry); });
    QString told;
    const bool claimed = KestavonApp::claimDataFolder(claim, [&](const QString &title, const QString &explanation) {
        told = title + explanation;
        // The alert is open: the other program ends, and any timer that is waiting fires.
        other->release();
        if (retry)
            std::exchange(retry, nullptr)();
        EXPECT_FALSE(claim.refusal().isNull()) << "nothing is tried any more";
    });
    EXPECT_FALSE(claimed);
    EXPECT_TRUE(told.contains(folder + QStringLiteral("/.kestavon.lock"))) << told.toStdString();
    EXPECT_FALSE(claim.isHeld());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/.kestavon.lock"))) << "no lock is made";
}
