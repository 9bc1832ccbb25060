#pragma once
// What became of a sticky note's text handed to the configuration store: saved, not saved
// because no note has that id any more (it was deleted meanwhile), or kept in memory but
// not written (the message is the store's text for the failed write).
#include <QString>

struct StickyNoteSaveResult
{
    enum class Status { saved, noteMissing, writeFailed };

    Status status = Status::saved;
    QString message;

    bool isSaved() const { return status == Status::saved; }
    static StickyNoteSaveResult saved() { return {}; }
    static StickyNoteSaveResult noteMissing() { return {Status::noteMissing, QString()}; }
    static StickyNoteSaveResult writeFailed(const QString &message) { return {Status::writeFailed, message}; }
};
