#include "settings/JsonFilePanels.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

#include "model/AtomicFileStore.h"
#include "model/FileError.h"
#include "ui/FileDialogSettings.h"

namespace {

const QString jsonNameFilter = QStringLiteral("JSON (*.json)");

QString startFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QFileInfo(docs).isDir())
        return docs;
    return QDir::homePath();
}

QString fileLabel(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

JsonFileSaveResult writeJSONFileAtomically(const QByteArray &data, const QString &path, JsonFileAccess access)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, JsonFileError{QStringLiteral("无法写入文件“%1”：%2")
                                         .arg(fileLabel(path), file.errorString())}};
    }
    // Set on the temporary file before any byte is in it, so the content is never
    // readable by others, not even for a moment; the rename keeps the mode.
    if (access == JsonFileAccess::ownerOnly
        && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, JsonFileError{QStringLiteral("无法写入文件“%1”：%2").arg(fileLabel(path), reason)}};
    }
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, JsonFileError{QStringLiteral("无法写入文件“%1”：%2")
                                         .arg(fileLabel(path), reason)}};
    }
    if (!file.commit()) {
        return {false, JsonFileError{QStringLiteral("无法写入文件“%1”：%2")
                                         .arg(fileLabel(path), file.errorString())}};
    }
    return {true, std::nullopt};
}

JsonFileOpenResult readJSONFile(const QString &path, qint64 limitBytes)
{
    // Only regular files, opened as the data folder's are: a FIFO would hold the read (and
    // the import or restore waiting for it, and the quit waiting for them) for good, and
    // a device may never end. The bound below limits the memory, not the waiting.
    const auto unreadable = [&path](const FileError &e) {
        return JsonFileOpenResult{std::nullopt, JsonFileError{QStringLiteral("无法读取文件“%1”：%2")
                                                                  .arg(fileLabel(path), e.reason())}};
    };
    auto opened = AtomicFileStore::openRegularFile(path);
    if (!opened.ok())
        return unreadable(opened.error());
    const int fd = opened.value();
    const auto closeAtEnd = qScopeGuard([fd] { ::close(fd); });
    // Read at most one byte past the limit: enough for the readers to see that the file
    // is too large, without holding a huge file in memory.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(qMin<qint64>(limitBytes + 1, 1 << 20)));
    char buffer[65536];
    while (data.size() <= limitBytes) {
        const qint64 want = qMin<qint64>(sizeof buffer, limitBytes + 1 - data.size());
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(want));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return unreadable(FileError(FileError::Operation::read, path, errno));
        }
        if (n == 0)
            break;
        data.append(buffer, n);
    }
    return {std::move(data), std::nullopt};
}

JsonFileSaveResult saveJSONFileWithPanel(const QByteArray &data, const QString &suggestedFileName,
                                         const QString &title, QWidget *parent, JsonFileAccess access)
{
    FileDialogSettings::prepare();
    QFileDialog dialog(parent, title, startFolder());
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(jsonNameFilter);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setOption(QFileDialog::ReadOnly, false); // the new-folder button stays
    dialog.selectFile(suggestedFileName);
    if (dialog.exec() != QDialog::Accepted)
        return {false, std::nullopt};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return {false, std::nullopt};
    return writeJSONFileAtomically(data, chosen.first(), access);
}

std::optional<QString> chooseJSONFileToOpen(const QString &title, QWidget *parent)
{
    FileDialogSettings::prepare();
    QFileDialog dialog(parent, title, startFolder());
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(jsonNameFilter);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}
