#include "model/KestavonPaths.h"

#include "ModelFiles.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace modeltest;

TEST(KestavonPaths, LegacyFoldersAreAdoptedOnlyUntilTheProductFolderExists)
{
    const struct {
        bool quennet;
        bool lumbrisk;
        bool kestavonFile; // a plain file named "Kestavon"
        bool kestavonFolder;
        const char *adopted; // whose marker ends up inside the product folder
    } cases[] = {
        {false, false, false, false, nullptr},
        {true, true, false, false, "Quennet"},
        {false, true, false, false, "Lumbrisk"},
        {true, true, false, true, nullptr},
        {true, false, true, false, nullptr},
    };
    for (const auto &c : cases) {
        QTemporaryDir base;
        const QString b = base.path();
        if (c.quennet)
            writeFile(b + "/Quennet/marker", "Quennet");
        if (c.lumbrisk)
            writeFile(b + "/Lumbrisk/marker", "Lumbrisk");
        if (c.kestavonFile)
            writeFile(b + "/Kestavon", "file");
        if (c.kestavonFolder)
            QDir().mkpath(b + "/Kestavon");
        const KestavonPaths paths(b);
        const QString dir = paths.applicationSupportDirectory();
        EXPECT_EQ(dir, b + "/Kestavon");
        if (c.kestavonFile) {
            EXPECT_EQ(readFile(dir), QByteArray("file"));
            EXPECT_TRUE(QFileInfo::exists(b + "/Quennet/marker"));
            continue;
        }
        EXPECT_TRUE(QFileInfo(dir).isDir());
        EXPECT_EQ(mode(dir), 0700);
        if (c.adopted) {
            EXPECT_EQ(readFile(dir + "/marker"), QByteArray(c.adopted));
            EXPECT_FALSE(QFileInfo::exists(b + "/" + c.adopted));
        } else {
            EXPECT_FALSE(QFileInfo::exists(dir + "/marker"));
        }
        if (c.quennet && c.lumbrisk && c.adopted)
            EXPECT_TRUE(QFileInfo::exists(b + "/Lumbrisk/marker")); // left in place
        const QStringList before = entries(b);
        EXPECT_EQ(paths.applicationSupportDirectory(), dir); // a second call changes nothing
        EXPECT_EQ(entries(b), before);
    }
}

TEST(KestavonPaths, FollowsXdgDataHome)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(KestavonPaths().applicationSupportDirectory(), data + "/Kestavon");
    EXPECT_TRUE(data.startsWith(QDir::tempPath()));
}
