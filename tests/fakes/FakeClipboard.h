#pragma once
// Test double of Clipboard: an in-memory clipboard with a change counter. A pending
// restoreAfterPaste() is applied by finishPendingRestore() (the test stands in for time).

#include "platform/Clipboard.h"

#include <QStringList>

class FakeClipboard : public Clipboard
{
public:
    using Clipboard::Clipboard;

    struct RestoreRequest
    {
        ClipboardSnapshot snapshot;
        quint64 expectedChangeCount = 0;
        int minDelayMs = 0;
        int maxWaitMs = 0;
    };

    // What it was asked.
    QStringList writtenTexts;
    QList<ClipboardSnapshot> restored;       // every restore(), also from finishPendingRestore()
    QList<RestoreRequest> restoreRequests;   // every restoreAfterPaste()
    mutable int snapshotCount = 0;
    // What it answers.
    bool snapshotFails = false;              // snapshot() gives none (unless skipUnreadable)
    quint64 deliveries = 0;

    quint64 changeCount() const override { return m_count; }
    std::optional<ClipboardSnapshot> snapshot(bool skipUnreadable = false) const override
    {
        ++snapshotCount;
        if (snapshotFails && !skipUnreadable)
            return std::nullopt;
        return m_content;
    }
    void restore(const ClipboardSnapshot &s) override
    {
        restored << s;
        m_content = s;
        bump();
    }
    void writeText(const QString &text) override
    {
        writtenTexts << text;
        m_content.items = {{{QStringLiteral("text/plain"), text.toUtf8()}}};
        deliveries = 0;
        bump();
    }
    QString text() const override
    {
        if (m_content.items.isEmpty())
            return {};
        return QString::fromUtf8(m_content.items.first().value(QStringLiteral("text/plain")));
    }
    bool hasFileUrls() const override
    {
        for (const auto &item : m_content.items)
            if (item.contains(QStringLiteral("text/uri-list")))
                return true;
        return false;
    }
    quint64 deliveryCount() const override { return deliveries; }
    void restoreAfterPaste(const ClipboardSnapshot &s, quint64 expected, int minDelayMs,
                           int maxWaitMs) override
    {
        restoreRequests << RestoreRequest{s, expected, minDelayMs, maxWaitMs};
    }

    // Simulated other application writing the clipboard.
    void setContent(const ClipboardSnapshot &s)
    {
        m_content = s;
        bump();
    }
    void setText(const QString &text) { setContent({{{{QStringLiteral("text/plain"), text.toUtf8()}}}}); }

    // Applies the oldest pending restoreAfterPaste() as the real one does when its time has
    // come: restores only when the change count did not move. Returns whether it restored.
    bool finishPendingRestore()
    {
        if (restoreRequests.isEmpty())
            return false;
        const RestoreRequest r = restoreRequests.takeFirst();
        const bool ok = r.expectedChangeCount == m_count;
        if (ok)
            restore(r.snapshot);
        Q_EMIT restoreDone(ok);
        return ok;
    }

private:
    void bump()
    {
        ++m_count;
        Q_EMIT changed(m_count);
    }
    ClipboardSnapshot m_content;
    quint64 m_count = 0;
};
