#pragma once
// The modal save and open panels of the JSON files that people keep themselves: the
// full local backup and the shareable preset files. Each runs a fresh file dialog,
// application-modal, filtered to JSON files.
#include "model/JsonFileLimits.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

// A file of the user's choice could not be written or read; the description is shown
// after the caller's prefix ("备份失败：", "恢复失败：", "导出失败：", "导入失败：").
struct JsonFileError
{
    QString description;
};

// Outcome of the save panel: written, cancelled (nothing written, no message), or the
// write error.
struct JsonFileSaveResult
{
    bool saved = false;
    std::optional<JsonFileError> error;
};

// Outcome of the open panel: the file's bytes, nothing when the user cancelled, or the
// read error.
struct JsonFileOpenResult
{
    std::optional<QByteArray> data;
    std::optional<JsonFileError> error;
};

// Who may read a written file: the umask's default, or its owner alone (0600, for
// files that hold everything the user configured, scripts and notes included).
enum class JsonFileAccess { usual, ownerOnly };

// Shows a save panel that offers only JSON files, with the suggested name in its name
// field, folder creation allowed and the given title. On confirmation the bytes are
// written atomically to the chosen file (no backup copy, no folder creation).
JsonFileSaveResult saveJSONFileWithPanel(const QByteArray &data, const QString &suggestedFileName,
                                         const QString &title, QWidget *parent = nullptr,
                                         JsonFileAccess access = JsonFileAccess::usual);

// Shows an open panel for one JSON file (files only, single selection) with the given
// title: the chosen file's path, or none when the panel was cancelled. The caller reads
// it with readJSONFile (away from the window when it may be large).
std::optional<QString> chooseJSONFileToOpen(const QString &title, QWidget *parent = nullptr);

// The steps after the panels, for callers that already know the path.
JsonFileSaveResult writeJSONFileAtomically(const QByteArray &data, const QString &path,
                                           JsonFileAccess access = JsonFileAccess::usual);
JsonFileOpenResult readJSONFile(const QString &path, qint64 limitBytes = maximumJSONFileBytes);
