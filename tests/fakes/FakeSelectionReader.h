#pragma once
// Test double of SelectionReader: answers per process id; records every read. Thread-safe.

#include "platform/SelectionReader.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

class FakeSelectionReader : public SelectionReader
{
public:
    struct Read
    {
        qint64 pid;
        int deadlineMs;
    };

    void setResult(qint64 pid, const SelectionProbeResult &r)
    {
        QMutexLocker lock(&m_mutex);
        m_results.insert(pid, r);
    }
    QList<Read> reads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_reads;
    }

    // Unknown pids give no text and no copy.
    SelectionProbeResult read(qint64 pid, int deadlineMs) override
    {
        QMutexLocker lock(&m_mutex);
        m_reads << Read{pid, deadlineMs};
        return m_results.value(pid);
    }

private:
    mutable QMutex m_mutex;
    QHash<qint64, SelectionProbeResult> m_results;
    QList<Read> m_reads;
};
