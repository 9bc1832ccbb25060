/*
 * Shrinks the backing store of a hidden window to one pixel and then runs a single process-wide
 * hook. An event filter owned by the window sees the hide and leaves the work to a zero timer,
 * which looks at the window again before it acts.
 */
#include "ui/HiddenWindowMemory.h"

#include <QBackingStore>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
std::function<void()> &afterWindowHidden()
{
    static std::function<void()> hook;
    return hook;
}

class HideWatcher : public QObject
{
public:
    explicit HideWatcher(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide) {
            QPointer<QWidget> window = m_window;
            QTimer::singleShot(0, this, [window] {
                // A window shown again before the timer fires keeps its buffer, and the hook is
                // not run.
                if (!window || window->isVisible())
                    return;
                if (QBackingStore *store = window->backingStore())
                    store->resize(QSize(1, 1));
                if (afterWindowHidden())
                    afterWindowHidden()();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

void releaseDrawingBufferWhileHidden(QWidget *window)
{
    if (window)
        new HideWatcher(window);
}

void setAfterWindowHidden(std::function<void()> hook)
{
    afterWindowHidden() = std::move(hook);
}
