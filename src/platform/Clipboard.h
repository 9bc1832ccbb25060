#pragma once
// The clipboard ("pasteboard") with a change counter. The counter grows by at least one on
// every change, ours or another application's. Main thread only.

#include "platform/ClipboardSnapshot.h"

#include <QObject>

#include <optional>

class Clipboard : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Clipboard() override = default;

    // Grows on every change of the clipboard's content or owner.
    virtual quint64 changeCount() const = 0;
    // Everything on the clipboard now. A type that yields no data is left out when
    // skipUnreadable is true; otherwise it makes the whole snapshot none. None too when the
    // clipboard changed while it was read. An empty clipboard gives an empty snapshot.
    virtual std::optional<ClipboardSnapshot> snapshot(bool skipUnreadable = false) const = 0;
    // Clears the clipboard, then writes the snapshot's items (an empty one leaves it empty).
    virtual void restore(const ClipboardSnapshot &snapshot) = 0;
    // Clears the clipboard and puts the text on it as plain text.
    virtual void writeText(const QString &text) = 0;
    // The plain text on the clipboard ("" when none).
    virtual QString text() const = 0;
    // Whether the clipboard carries file URLs (text/uri-list).
    virtual bool hasFileUrls() const = 0;
    // How many times another application fetched the content we wrote last (0 after each
    // write of ours).
    virtual quint64 deliveryCount() const = 0;
    // After a paste: puts the snapshot back no sooner than minDelayMs after this call and not
    // before another application fetched the pasted content (waiting at most maxWaitMs),
    // and only when the change count still equals expectedChangeCount then. restoreDone()
    // tells what happened.
    virtual void restoreAfterPaste(const ClipboardSnapshot &snapshot, quint64 expectedChangeCount,
                                   int minDelayMs = 200, int maxWaitMs = 2000) = 0;

Q_SIGNALS:
    // The clipboard changed; count is the new change count.
    void changed(quint64 count);
    // A restoreAfterPaste() finished: restored true when the snapshot was put back.
    void restoreDone(bool restored);
};
