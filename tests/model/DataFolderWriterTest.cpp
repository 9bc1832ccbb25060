#include "model/AtomicFileStore.h"
#include "model/DataFolderWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Without the lock nothing is written and nothing kept: each write is refused with the
// lock's words, which the writer does not report (the store tells them once).
TEST(DataFolderWriterWithoutLock, NothingIsWrittenAndTheRefusalIsReturned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AtomicFileStore files;
    QString lockRefusal = QStringLiteral("另一个 Kestavon 持有锁");
    QStringList reported;
    DataFolderWriter writer({&files, {}, [&](const QString &m) { reported << m; }, [&] { return lockRefusal; }, {}});
    const QString a = dir.filePath(QStringLiteral("a.json"));
    EXPECT_EQ(writer.write("A", a), lockRefusal);
    EXPECT_EQ(writer.write("B", a), lockRefusal);
    writer.remove(a);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(a));

    lockRefusal = QString();
    EXPECT_TRUE(writer.write("C", a).isNull());
    EXPECT_TRUE(QFile::exists(a));
}
