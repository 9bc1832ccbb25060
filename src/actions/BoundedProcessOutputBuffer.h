#pragma once
// Keeps at most a fixed number of the newest bytes a child process wrote. Once output had
// to be dropped, a snapshot starts with the truncation marker and the marker plus the kept
// bytes never exceed the maximum. Safe to use from the drain thread and the finisher.
#include <QByteArray>

#include <mutex>

class BoundedProcessOutputBuffer
{
public:
    explicit BoundedProcessOutputBuffer(qsizetype maxBytes);

    // The UTF-8 marker that starts the output of a truncated run.
    static QByteArray markerData();

    qsizetype maxBytes() const { return m_maxBytes; }

    void append(const char *bytes, qsizetype size);
    void append(const QByteArray &chunk) { append(chunk.constData(), chunk.size()); }
    QByteArray snapshot() const;
    bool wasTruncated() const;
    // Bytes held right now (without the marker); for tests and measurements.
    qsizetype heldBytes() const;

private:
    mutable std::mutex m_lock;
    const qsizetype m_maxBytes;
    const QByteArray m_marker;
    QByteArray m_data;
    bool m_wasTruncated = false;
};
