// The save and open panels of backup and preset files, driven as a user would: the test
// waits for the modal dialog in the event loop, checks what it offers and answers it.
#include "settings/JsonFilePanels.h"
#include "PanelDriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void whenDialogShows(std::function<void(QFileDialog *)> answer)
{
    kvtest::whenFileDialogShows(std::move(answer));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

class JsonFilePanels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        ASSERT_TRUE(dir.isValid());
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(JsonFilePanels, SavePanelOffersTheSuggestedNameAndWritesTheChosenFile)
{
    const QString target = dir.filePath(QStringLiteral("chosen.json"));
    QString seenTitle, seenName;
    QStringList seenFilters;
    bool modal = false, acceptSave = false;
    whenDialogShows([&](QFileDialog *d) {
        seenTitle = d->windowTitle();
        seenFilters = d->nameFilters();
        modal = d->isModal();
        acceptSave = d->acceptMode() == QFileDialog::AcceptSave;
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            seenName = edit->text();
        d->selectFile(target);
        static_cast<QDialog *>(d)->accept();
    });
    const auto result = saveJSONFileWithPanel("{\"version\": 1}", QStringLiteral("kestavon-wheel-全局-默认.json"),
                                              QStringLiteral("导出预设（只含快捷键、快捷输入、监视器）"));
    EXPECT_TRUE(result.saved);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(seenTitle, QStringLiteral("导出预设（只含快捷键、快捷输入、监视器）"));
    EXPECT_EQ(seenName, QStringLiteral("kestavon-wheel-全局-默认.json"));
    EXPECT_EQ(seenFilters, QStringList{QStringLiteral("JSON (*.json)")});
    EXPECT_TRUE(modal);
    EXPECT_TRUE(acceptSave);
    EXPECT_EQ(readAll(target), QByteArray("{\"version\": 1}"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("chosen.json")});
}

TEST_F(JsonFilePanels, CancelledSavePanelWritesNothingAndReportsNothing)
{
    whenDialogShows([](QFileDialog *d) { d->reject(); });
    const auto result = saveJSONFileWithPanel("{}", QStringLiteral("kestavon-local-backup-20260101-000000.json"),
                                              QStringLiteral("备份本机配置（包含全部设置）"));
    EXPECT_FALSE(result.saved);
    EXPECT_FALSE(result.error.has_value());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(JsonFilePanels, OpenPanelReadsTheChosenFile)
{
    const QString source = dir.filePath(QStringLiteral("backup.json"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"a\": 1}");
    }
    QString seenTitle;
    bool existingOnly = false, modal = false;
    whenDialogShows([&](QFileDialog *d) {
        seenTitle = d->windowTitle();
        existingOnly = d->fileMode() == QFileDialog::ExistingFile;
        modal = d->isModal();
        d->selectFile(source);
        static_cast<QDialog *>(d)->accept();
    });
    const auto chosen = chooseJSONFileToOpen(QStringLiteral("恢复本机配置（包含全部设置）"));
    EXPECT_EQ(seenTitle, QStringLiteral("恢复本机配置（包含全部设置）"));
    EXPECT_TRUE(existingOnly);
    EXPECT_TRUE(modal);
    ASSERT_TRUE(chosen.has_value());
    const auto result = readJSONFile(*chosen);
    ASSERT_TRUE(result.data.has_value());
    EXPECT_EQ(*result.data, QByteArray("{\"a\": 1}"));
    EXPECT_FALSE(result.error.has_value());
}

TEST_F(JsonFilePanels, CancelledOpenPanelChoosesNothing)
{
    whenDialogShows([](QFileDialog *d) { d->reject(); });
    EXPECT_FALSE(chooseJSONFileToOpen(QStringLiteral("导入预设")).has_value());
}

TEST_F(JsonFilePanels, WriteAndReadFailuresAreReportedWithTheFileName)
{
    const auto written = writeJSONFileAtomically("{}", dir.filePath(QStringLiteral("missing-folder/x.json")));
    EXPECT_FALSE(written.saved);
    ASSERT_TRUE(written.error.has_value());
    EXPECT_TRUE(written.error->description.startsWith(QStringLiteral("无法写入文件")));
    EXPECT_TRUE(written.error->description.contains(QStringLiteral("x.json")));

    const auto read = readJSONFile(dir.filePath(QStringLiteral("nothing-here.json")));
    EXPECT_FALSE(read.data.has_value());
    ASSERT_TRUE(read.error.has_value());
    EXPECT_TRUE(read.error->description.startsWith(QStringLiteral("无法读取文件")));
}

TEST_F(JsonFilePanels, AHugeFileIsReadOnlyPastTheLimit)
{
    const QString huge = dir.filePath(QStringLiteral("huge.json"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(maximumJSONFileBytes * 2)); // sparse: no real disk use
    }
    const auto read = readJSONFile(huge);
    ASSERT_TRUE(read.data.has_value());
    EXPECT_EQ(read.data->size(), maximumJSONFileBytes + 1);
    // A reader with a smaller bound (the preset import) reads only one byte past it.
    const auto bounded = readJSONFile(huge, 4096);
    ASSERT_TRUE(bounded.data.has_value());
    EXPECT_EQ(bounded.data->size(), 4097);
}

// A chosen "file" that is a FIFO or a device is not read: opening a FIFO would wait for
// a writer for good, and a device may never end.
TEST_F(JsonFilePanels, AFileThatIsNotARegularFileIsNotRead)
{
    std::signal(SIGALRM, [](int) { ::_exit(86); }); // a blocked read ends the test
    ::alarm(30);
    const QString fifo = dir.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString &path : {fifo, zero}) {
        const auto read = readJSONFile(path);
        EXPECT_FALSE(read.data.has_value()) << path.toStdString();
        ASSERT_TRUE(read.error.has_value());
        EXPECT_TRUE(read.error->description.startsWith(QStringLiteral("无法读取文件")));
    }
    ::alarm(0);
}

// The chosen name may be swapped for a FIFO between the look at it and the open (another
// program renames files in that folder): the read still never waits on the FIFO and never
// takes what comes out of it for the file. Another thread swaps a file and a FIFO under
// the name as fast as it can, and lets out of the FIFO whatever reader came to hold it.
TEST_F(JsonFilePanels, ANameSwappedForAFifoWhileItIsReadIsNeverReadAsTheFile)
{
    std::signal(SIGALRM, [](int) { ::_exit(86); }); // only if the swapping thread itself stalls
    ::alarm(60);
    const QByteArray chosen = QFile::encodeName(dir.filePath(QStringLiteral("preset.json")));
    const QByteArray aside = QFile::encodeName(dir.filePath(QStringLiteral("aside.json")));
    {
        QFile f(QFile::decodeName(chosen));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version":1})");
    }
    ASSERT_EQ(::mkfifo(aside.constData(), 0600), 0);
    std::atomic<bool> done = false;
    std::thread swapper([&] {
        // A reader may close the FIFO before the bytes are written to it: the write then
        // fails (EPIPE) and its signal stays with this thread, which ends unharmed.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        bool fifoChosen = false;
        while (!done.load()) {
            if (::renameat2(AT_FDCWD, chosen.constData(), AT_FDCWD, aside.constData(), RENAME_EXCHANGE) != 0)
                break;
            fifoChosen = !fifoChosen;
            // Opens only while a reader holds the FIFO: what it reads is this, then its end.
            const int writer = ::open((fifoChosen ? chosen : aside).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(writer, "from the fifo", 13);
                ::close(writer);
            }
        }
    });
    const auto stopSwapping = qScopeGuard([&] {
        done = true;
        swapper.join();
        ::alarm(0);
    });
    int refused = 0;
    int readWhole = 0;
    for (int i = 0; i < 3000; ++i) {
        const auto read = readJSONFile(QFile::decodeName(chosen));
        if (read.data) {
            ASSERT_EQ(*read.data, QByteArray(R"({"version":1})")) << "a FIFO was read as the file";
            ++readWhole;
        } else {
            ASSERT_TRUE(read.error);
            EXPECT_TRUE(read.error->description.startsWith(QStringLiteral("无法读取文件"))) << read.error->description.toStdString();
            ++refused;
        }
    }
    EXPECT_EQ(refused + readWhole, 3000);
}
