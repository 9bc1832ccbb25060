#pragma once
// Clipboard on X11: QClipboard plus our own change counter. On the xcb platform the
// selection requests of other applications are counted (a native event filter looks at
// them before Qt answers), so a restore after a paste can wait until the target fetched
// the pasted text.

#include "platform/Clipboard.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QTimer>

class X11Clipboard : public Clipboard, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11Clipboard(QObject *parent = nullptr);
    ~X11Clipboard() override;

    quint64 changeCount() const override;
    std::optional<ClipboardSnapshot> snapshot(bool skipUnreadable = false) const override;
    void restore(const ClipboardSnapshot &snapshot) override;
    void writeText(const QString &text) override;
    QString text() const override;
    bool hasFileUrls() const override;
    quint64 deliveryCount() const override;
    void restoreAfterPaste(const ClipboardSnapshot &snapshot, quint64 expectedChangeCount,
                           int minDelayMs, int maxWaitMs) override;

    // True when fetches by other applications can be seen (xcb platform).
    bool seesDeliveries() const { return m_clipboardAtom != 0; }

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void bump();
    void checkPending();

    struct Pending
    {
        ClipboardSnapshot snapshot;
        quint64 expected;
        int minDelayMs;
        int maxWaitMs;
        QElapsedTimer since;
    };
    QList<Pending> m_pending;
    QTimer m_poll;
    quint64 m_count = 0;
    quint64 m_deliveries = 0;
    bool m_selfWrite = false;
    quint32 m_clipboardAtom = 0;
    quint32 m_ignoredTargets[3] = {0, 0, 0}; // TARGETS, TIMESTAMP, MULTIPLE
};
