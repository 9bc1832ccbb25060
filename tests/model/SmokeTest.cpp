#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

// The test main must have moved every standard location into a temporary folder.
TEST(TestEnvironment, KeepsTestsOutOfTheRealHome)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_TRUE(data.startsWith(QDir::tempPath())) << data.toStdString();
}
