/*
 * Wraps the system clipboard with a change number and delayed restores. Foreign changes arrive
 * through QClipboard's signal and our own writes through restore() and writeText(); both end in
 * bump(), so one number identifies the current content. A native event filter counts how often the
 * content is fetched. restoreAfterPaste() queues a snapshot, and a timer runs checkPending(),
 * which compares both counters with the queued entry to decide whether to restore, wait or give
 * up.
 */
#include "platform/x11/X11Clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Waits for the server's answer and creates the atom if it does not exist yet. Returns 0 when no
// reply comes; the reply is allocated by xcb and must be freed here.
quint32 internAtom(xcb_connection_t *c, const char *name)
{
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return 0;
    const quint32 a = reply->atom;
    free(reply);
    return a;
}

} // namespace

X11Clipboard::X11Clipboard(QObject *parent) : Clipboard(parent)
{
    QClipboard *cb = QGuiApplication::clipboard();
    connect(cb, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // Our own writes set m_selfWrite and call bump() themselves, so counting the signal as
        // well would advance the number twice for one write.
        if (mode == QClipboard::Clipboard && !m_selfWrite)
            bump();
    });
    // On another platform the atom stays 0, which makes seesDeliveries() false, and no filter is
    // installed.
    if (auto *x11App = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (xcb_connection_t *c = x11App->connection()) {
            m_clipboardAtom = internAtom(c, "CLIPBOARD");
            m_ignoredTargets[0] = internAtom(c, "TARGETS");
            m_ignoredTargets[1] = internAtom(c, "TIMESTAMP");
            m_ignoredTargets[2] = internAtom(c, "MULTIPLE");
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    m_poll.setInterval(10);
    connect(&m_poll, &QTimer::timeout, this, &X11Clipboard::checkPending);
}

X11Clipboard::~X11Clipboard()
{
    if (m_clipboardAtom && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Clipboard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((ev->response_type & ~0x80) != XCB_SELECTION_REQUEST)
        return false;
    auto *req = reinterpret_cast<xcb_selection_request_event_t *>(ev);
    if (req->selection != m_clipboardAtom)
        return false;
    for (quint32 t : m_ignoredTargets)
        if (req->target == t)
            return false; // asking what we offer is not fetching it
    ++m_deliveries;
    return false; // Qt answers the request as usual
}

void X11Clipboard::bump()
{
    ++m_count;
    Q_EMIT changed(m_count);
}

quint64 X11Clipboard::changeCount() const
{
    return m_count;
}

// No value means the content could not be captured faithfully: a format came back empty without
// skipUnreadable, or the clipboard changed during the reading. An empty clipboard is a valid,
// empty snapshot, and restore() turns that into clearing the clipboard.
std::optional<ClipboardSnapshot> X11Clipboard::snapshot(bool skipUnreadable) const
{
    // Remembered before the first read; the comparison after the loop relies on it.
    const quint64 before = m_count;
    ClipboardSnapshot snap;
    const QMimeData *md = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!md)
        return snap;
    const QStringList formats = md->formats();
    if (formats.isEmpty())
        return snap;
    QMap<QString, QByteArray> item;
    for (const QString &f : formats) {
        // X11 lists its own conversion targets (TARGETS, TIMESTAMP, MULTIPLE, ...) among the
        // formats; they are no content.
        if (!f.contains(QLatin1Char('/')))
            continue;
        const QByteArray data = md->data(f);
        if (data.isEmpty()) {
            if (skipUnreadable)
                continue;
            return std::nullopt;
        }
        item.insert(f, data);
    }
    // Reading may have taken a while (another application answered): the content must
    // still be the one we started with.
    if (m_count != before)
        return std::nullopt;
    snap.items << item;
    return snap;
}

void X11Clipboard::restore(const ClipboardSnapshot &snapshot)
{
    QClipboard *cb = QGuiApplication::clipboard();
    m_selfWrite = true;
    if (snapshot.items.isEmpty()) {
        cb->clear(QClipboard::Clipboard);
    } else {
        // X11 clipboards carry one item; the first one is put back.
        auto *md = new QMimeData;
        const auto &item = snapshot.items.first();
        for (auto it = item.constBegin(); it != item.constEnd(); ++it)
            md->setData(it.key(), it.value());
        cb->setMimeData(md, QClipboard::Clipboard);
    }
    m_selfWrite = false;
    // Fetches of the previous content must not count for the new one, so the counter restarts with
    // each write made here.
    m_deliveries = 0;
    bump();
}

void X11Clipboard::writeText(const QString &text)
{
    QClipboard *cb = QGuiApplication::clipboard();
    m_selfWrite = true;
    auto *md = new QMimeData;
    md->setText(text);
    cb->setMimeData(md, QClipboard::Clipboard);
    m_selfWrite = false;
    // Reset before bump(), so a receiver of changed() sees the new number together with a delivery
    // count of zero.
    m_deliveries = 0;
    bump();
}

QString X11Clipboard::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

bool X11Clipboard::hasFileUrls() const
{
    const QMimeData *md = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return md && md->hasFormat(QStringLiteral("text/uri-list"));
}

quint64 X11Clipboard::deliveryCount() const
{
    return m_deliveries;
}

// expectedChangeCount is the number the clipboard has while the pasted text is on it. If
// writeText() made it 7, pass 7; a copy elsewhere makes it 8 and cancels the restore.
void X11Clipboard::restoreAfterPaste(const ClipboardSnapshot &snapshot, quint64 expectedChangeCount,
                                     int minDelayMs, int maxWaitMs)
{
    // The longest wait is never below the shortest: 100 and 50 become 100 and 100.
    Pending p{snapshot, expectedChangeCount, minDelayMs, std::max(minDelayMs, maxWaitMs), {}};
    p.since.start();
    m_pending << p;
    if (!m_poll.isActive())
        m_poll.start();
}

void X11Clipboard::checkPending()
{
    // The index advances only when an entry stays, because removeAt() moves the next one into its
    // place.
    for (int i = 0; i < m_pending.size();) {
        Pending &p = m_pending[i];
        const qint64 elapsed = p.since.elapsed();
        if (m_count != p.expected) {
            // Someone else wrote the clipboard meanwhile: their content wins.
            m_pending.removeAt(i);
            Q_EMIT restoreDone(false);
            continue;
        }
        // Where fetches cannot be seen, the text counts as fetched and only the minimum delay
        // matters.
        const bool fetched = m_deliveries > 0 || !seesDeliveries();
        // With limits of 150 and 1000 ms, a fetch after 40 ms leads to a restore at the first tick
        // from 150 ms on; without any fetch it comes from 1000 ms on.
        if (elapsed >= p.minDelayMs && (fetched || elapsed >= p.maxWaitMs)) {
            // p refers into the list and is invalid after removeAt(), so the snapshot is copied
            // first.
            const ClipboardSnapshot snap = p.snapshot;
            m_pending.removeAt(i);
            // This advances the change number, so other entries still waiting for the old one are
            // dropped with restoreDone(false).
            restore(snap);
            Q_EMIT restoreDone(true);
            continue;
        }
        ++i;
    }
    if (m_pending.isEmpty())
        m_poll.stop();
}
