/*
 * Collects a child's output under a lock that append and the readers share. Chunks are added whole
 * until one would pass the maximum; from then on the data is a sliding tail, and snapshot puts the
 * marker in front of it.
 */
#include "actions/BoundedProcessOutputBuffer.h"

#include <QString>

#include <algorithm>

BoundedProcessOutputBuffer::BoundedProcessOutputBuffer(qsizetype maxBytes)
    : m_maxBytes(std::max<qsizetype>(maxBytes, 1)), m_marker(markerData())
{
}

QByteArray BoundedProcessOutputBuffer::markerData()
{
    return QStringLiteral("[输出已截断，仅保留末尾]\n").toUtf8();
}

void BoundedProcessOutputBuffer::append(const char *bytes, qsizetype size)
{
    if (size <= 0)
        return;
    std::lock_guard guard(m_lock);
    // The marker's room is set aside first: it takes 36 bytes in UTF-8, so a maximum of 100 keeps
    // a tail of 64, and a maximum of 36 or less keeps none.
    const qsizetype keep = std::max<qsizetype>(
        0, m_maxBytes - std::min<qsizetype>(m_maxBytes, m_marker.size()));
    if (!m_wasTruncated && m_data.size() + size <= m_maxBytes) {
        m_data.append(bytes, size);
        return;
    }
    // Never reset, so later small chunks obey the smaller bound too.
    m_wasTruncated = true;
    // Only the newest `keep` bytes of (data + chunk) survive. Work out what is needed
    // before copying, so a large chunk never makes the buffer grow past the bound.
    if (size >= keep) {
        m_data = QByteArray(bytes + (size - keep), keep);
        return;
    }
    // With keep 64, 64 bytes held and a chunk of 10, the oldest 10 go and 54 stay.
    const qsizetype fromOld = std::min<qsizetype>(m_data.size(), keep - size);
    if (fromOld < m_data.size())
        m_data.remove(0, m_data.size() - fromOld);
    m_data.append(bytes, size);
}

QByteArray BoundedProcessOutputBuffer::snapshot() const
{
    std::lock_guard guard(m_lock);
    if (!m_wasTruncated)
        return m_data;
    if (m_marker.size() < m_maxBytes)
        return m_marker + m_data;
    return m_marker.left(m_maxBytes);
}

bool BoundedProcessOutputBuffer::wasTruncated() const
{
    std::lock_guard guard(m_lock);
    return m_wasTruncated;
}

qsizetype BoundedProcessOutputBuffer::heldBytes() const
{
    std::lock_guard guard(m_lock);
    return m_data.size();
}
