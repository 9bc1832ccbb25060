/*
 * Checks that UserDefaults::open creates missing folders and a settings file for the user alone,
 * and that dotted keys are stored as plain names.
 */
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

#include "model/UserDefaults.h"

TEST(UserDefaults, PrivateFileWithDottedKeys)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/new/Kestavon/Kestavon.conf");
    {
        // The inner scope destroys the QSettings object before the file is examined.
        std::unique_ptr<QSettings> defaults(UserDefaults::open(path));
        defaults->setValue(QStringLiteral("kestavon.appearance.mode"), QStringLiteral("dark"));
        defaults->sync();
        EXPECT_EQ(defaults->status(), QSettings::NoError);
    }
    // The mask drops Qt's separate owner bits and keeps those for user, group and others, so
    // access for anyone else fails the comparison.
    EXPECT_EQ(QFile::permissions(path) & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFile::permissions(QFileInfo(path).absolutePath()) & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("kestavon.appearance.mode=dark"));
    EXPECT_TRUE(UserDefaults::standardFilePath().endsWith(QStringLiteral("/Kestavon/Kestavon.conf")));
    EXPECT_TRUE(UserDefaults::standardFilePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}
