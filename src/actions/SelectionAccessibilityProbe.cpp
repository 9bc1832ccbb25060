/*
 * Runs the blocking selection read on a single worker thread and sends the answer back as a queued
 * call, so `done` never runs inside read() itself.
 */
#include "actions/SelectionAccessibilityProbe.h"

#include "platform/SelectionReader.h"

#include <QPointer>
#include <QThreadPool>

namespace {

// One serial queue for every read.
QThreadPool &probeQueue()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setObjectName(QStringLiteral("Kestavon.selection-accessibility"));
        return p;
    }();
    return *pool;
}

} // namespace

void SelectionAccessibilityProbe::read(SelectionReader &reader, qint32 pid, bool enableEnhanced,
                                       QObject *context,
                                       std::function<void(const SelectionAccessibilityProbe &)> done)
{
    Q_UNUSED(enableEnhanced);
    QPointer<QObject> target(context);
    // The job keeps a plain pointer, so the reader must outlive every read still queued or
    // running.
    SelectionReader *source = &reader;
    probeQueue().start([source, pid, target, done = std::move(done)] {
        const SelectionProbeResult found = source->read(pid, deadlineMs);
        SelectionAccessibilityProbe result;
        // Empty text counts as no text; only then is allowsCopy passed on, otherwise it keeps its
        // default of false.
        if (found.text && !found.text->isEmpty())
            result.text = found.text;
        else
            result.allowsCopy = found.allowsCopy;
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, result] {
                if (target)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}
