#include "settings/JsonFilePanels.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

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
    // Only regular files: opening a FIFO waits for a writer for good, and a device may
    // never end (the size limit below bounds the memory, not the waiting).
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        return {std::nullopt, JsonFileError{QStringLiteral("无法读取文件“%1”：不是普通文件").arg(fileLabel(path))}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt, JsonFileError{QStringLiteral("无法读取文件“%1”：%2")
                                                .arg(fileLabel(path), file.errorString())}};
    }
    // Read at most one byte past the limit: enough for the readers to see that the file
    // is too large, without holding a huge file in memory.
    QByteArray data = file.read(limitBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        return {std::nullopt, JsonFileError{QStringLiteral("无法读取文件“%1”：%2")
                                                .arg(fileLabel(path), file.errorString())}};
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

JsonFileOpenResult openJSONFileWithPanel(const QString &title, QWidget *parent, qint64 limitBytes)
{
    const std::optional<QString> chosen = chooseJSONFileToOpen(title, parent);
    if (!chosen)
        return {std::nullopt, std::nullopt};
    return readJSONFile(*chosen, limitBytes);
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
