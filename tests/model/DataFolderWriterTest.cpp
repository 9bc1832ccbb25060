#include "model/AtomicFileStore.h"
#include "model/DataFolderWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray keptWriterFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Writes kept while the lock was not held, then refused once it is (a restore runs): each is
// told once and stays kept, none is tried twice while another is not tried at all, and all
// are written once the folder may be written.
TEST(DataFolderWriterKept, AKeptWriteThatCannotBeMadeYetStaysKeptAndTheOthersAreTried)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AtomicFileStore files;
    QString lockRefusal = QStringLiteral("另一个 Kestavon 持有锁");
    QString refusal;
    QStringList reported;
    DataFolderWriter writer({&files, [&] { return refusal; }, [&](const QString &m) { reported << m; },
                             [&] { return lockRefusal; }});
    const QString a = dir.filePath(QStringLiteral("a.json"));
    const QString b = dir.filePath(QStringLiteral("b.json"));
    EXPECT_FALSE(writer.write("A", a).isNull());
    EXPECT_FALSE(writer.write("B", b).isNull());

    lockRefusal = QString();
    refusal = QStringLiteral("正在恢复备份");
    reported.clear();
    EXPECT_EQ(writer.writeKept(), 2);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported.at(0).contains(QStringLiteral("a.json"))) << reported.at(0).toStdString();
    EXPECT_TRUE(reported.at(1).contains(QStringLiteral("b.json"))) << reported.at(1).toStdString();
    EXPECT_TRUE(writer.hasKeptWrites());
    EXPECT_FALSE(QFile::exists(a) || QFile::exists(b));

    refusal = QString();
    EXPECT_EQ(writer.writeKept(), 0);
    EXPECT_FALSE(writer.hasKeptWrites());
    EXPECT_EQ(keptWriterFileBytes(a), "A");
    EXPECT_EQ(keptWriterFileBytes(b), "B");
}
