// The launch-at-login manager publishes what the desktop's registration says, and only that.
#include "editors/LaunchAtLoginManager.h"
#include "fakes/FakeLoginItemService.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(LaunchAtLoginManager, PublishesTheRegistrationAsRead)
{
    FakeLoginItemService service;
    service.current = LoginItemStatus::enabled;
    LaunchAtLoginManager manager(service);
    EXPECT_FALSE(manager.isEnabled()); // off and not registered until the first refresh
    EXPECT_EQ(manager.status(), LoginItemStatus::notRegistered);

    QStringList order;
    QObject::connect(&manager, &LaunchAtLoginManager::statusChanged, [&] { order << "status"; });
    QObject::connect(&manager, &LaunchAtLoginManager::isEnabledChanged, [&] { order << "isEnabled"; });
    manager.refresh();
    EXPECT_EQ(order, (QStringList{"status", "isEnabled"}));
    EXPECT_TRUE(manager.isEnabled());

    // Approval pending reads as not enabled.
    service.current = LoginItemStatus::requiresApproval;
    manager.refresh();
    EXPECT_EQ(manager.status(), LoginItemStatus::requiresApproval);
    EXPECT_FALSE(manager.isEnabled());

    // Reading the same state again publishes nothing.
    order.clear();
    manager.refresh();
    EXPECT_TRUE(order.isEmpty());
}

TEST(LaunchAtLoginManager, AFailedChangePublishesNothingAndReportsTheDesktopsText)
{
    FakeLoginItemService service;
    LaunchAtLoginManager manager(service);
    manager.refresh();
    QSignalSpy enabled(&manager, &LaunchAtLoginManager::isEnabledChanged);
    QSignalSpy status(&manager, &LaunchAtLoginManager::statusChanged);

    service.registerResult = PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                                     QStringLiteral("无法写入“/x”：Permission denied"));
    EXPECT_EQ(manager.setEnabled(true), QStringLiteral("无法写入“/x”：Permission denied"));
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_EQ(enabled.count() + status.count(), 0);

    service.registerResult = PlatformResult::success();
    EXPECT_EQ(manager.setEnabled(true), std::nullopt);
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(enabled.count(), 1);

    // Switching off calls the desktop even when it reads as not registered.
    service.current = LoginItemStatus::notRegistered;
    manager.refresh();
    service.calls.clear();
    EXPECT_EQ(manager.setEnabled(false), std::nullopt);
    EXPECT_EQ(service.calls, QStringList{"unregister"});
}
