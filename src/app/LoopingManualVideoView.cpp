/*
 * Plays one looping video from the program's resources, or shows a text placeholder in its place;
 * both sit in a stacked layout. Loading a name only checks the resource; playback needs the view
 * to be on the screen, and the first playback also waits for the window's expose before it makes
 * the player. From then on, show, hide and window state changes only resume or pause that player.
 * A failure brings the placeholder back and blocks playback until a name is loaded anew.
 */
#include "app/LoopingManualVideoView.h"

#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QWindow>

#include "app/LoopingVideoModule.h"
#include "app/UserManualMediaFrame.h"

LoopingManualVideoView::LoopingManualVideoView(const QString &resourceName,
                                               const QString &accessibilityLabel, QWidget *parent,
                                               LoopingVideoFactory makeVideo)
    : QWidget(parent)
    , m_makeVideo(makeVideo ? std::move(makeVideo) : LoopingVideoModule::shared())
    , m_label(accessibilityLabel)
{
    setAccessibleName(accessibilityLabel);
    auto *layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_placeholder = UserManualMediaFrame::makePlaceholder(accessibilityLabel, this);
    layout->addWidget(m_placeholder);
    // The view is not visible yet, so this records the name and checks the resource; showEvent
    // starts the playback.
    loadVideo(resourceName);
}

LoopingManualVideoView::~LoopingManualVideoView()
{
    // Runs while the child widgets still exist, since the base class deletes them after this body,
    // so the player can still be stopped.
    stopPlayback();
}

QString LoopingManualVideoView::resourcePath() const
{
    return QStringLiteral(":/manual/") + m_currentResourceName + QStringLiteral(".webm");
}

bool LoopingManualVideoView::isShowingLabel() const
{
    return static_cast<QStackedLayout *>(layout())->currentWidget() == m_placeholder;
}

void LoopingManualVideoView::loadVideo(const QString &resourceName)
{
    // After a failure m_playing is false, so the same name does nothing here. stopPlayback clears
    // the name, so loading it after a stop counts as a new load.
    if (m_currentResourceName == resourceName && !resourceName.isEmpty()) {
        if (m_playing && isOnScreen())
            m_videoObject->play(resourcePath());
        return;
    }
    // Must come before the name is set, because it clears the name and the resource flag.
    // resourcePath below then reads the new name.
    stopPlayback();
    m_currentResourceName = resourceName;
    m_failed = false;
    m_hasResource = !resourceName.isEmpty() && QFile::exists(resourcePath());
    auto *layout = static_cast<QStackedLayout *>(this->layout());
    if (!m_hasResource) {
        layout->setCurrentWidget(m_placeholder);
        return;
    }
    if (m_video) {
        // The player is kept for the next video; clearing it comes before its widget is shown
        // again.
        m_videoObject->clear();
        layout->setCurrentWidget(m_video);
    }
    if (isOnScreen())
        startPlaybackSoon();
}

void LoopingManualVideoView::startPlaybackSoon()
{
    // A player exists: playing costs little. The first one loads the media libraries and
    // starts a decoder, which must not hold back the first paint of a window that is just
    // being shown: it comes on a later turn of the loop, once the window is on the screen
    // (its expose paints it at once).
    if (m_video) {
        startPlayback();
        return;
    }
    QWindow *shownIn = window()->windowHandle();
    if (shownIn && !shownIn->isExposed()) {
        // Repeated calls for the same window keep the one filter; when the view has moved to
        // another window, the wait moves with it.
        if (m_waitingFor != shownIn) {
            if (m_waitingFor)
                m_waitingFor->removeEventFilter(this);
            m_waitingFor = shownIn;
            shownIn->installEventFilter(this);
        }
        return;
    }
    QTimer::singleShot(0, this, [this] {
        // The view may have been hidden or minimised since the timer was set, so this is asked
        // again. If several timers are queued, startPlayback returns on m_playing and only the
        // first has an effect.
        if (isOnScreen())
            startPlayback();
    });
}

bool LoopingManualVideoView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_waitingFor && event->type() == QEvent::Expose && m_waitingFor->isExposed()) {
        m_waitingFor->removeEventFilter(this);
        m_waitingFor = nullptr;
        // The expose paints the window; playback starts after it.
        QTimer::singleShot(0, this, [this] {
            if (isOnScreen())
                startPlayback();
        });
    }
    // Minimised and restored: the view stays "visible" to Qt all along.
    if (watched == m_topLevel && event->type() == QEvent::WindowStateChange && isVisible()) {
        if (isOnScreen())
            resumeOrStart();
        else
            pausePlayback();
    }
    return QWidget::eventFilter(watched, event);
}

bool LoopingManualVideoView::isOnScreen() const
{
    return isVisible() && !window()->isMinimized();
}

void LoopingManualVideoView::watchTopLevel()
{
    QWidget *top = window();
    // Called at each show, as the view may have been moved into another window; the filter on the
    // former one is removed.
    if (top == m_topLevel)
        return;
    if (m_topLevel)
        m_topLevel->removeEventFilter(this);
    m_topLevel = top;
    if (top != this)
        top->installEventFilter(this);
}

void LoopingManualVideoView::startPlayback()
{
    if (m_playing || !m_hasResource || m_failed)
        return;
    if (!m_video) {
        // A failure may be reported after the view is gone; the guarded pointer is null by then
        // and the report is dropped.
        QPointer<LoopingManualVideoView> self(this);
        m_videoObject = m_makeVideo(this, [self](const QString &reason) {
            if (self)
                self->fallBackToLabel(reason);
        });
        if (!m_videoObject) {
            fallBackToLabel(QStringLiteral("no media player"));
            return;
        }
        m_video = m_videoObject->widget();
        m_video->setAccessibleName(m_label);
        m_videoObject->setCornerRadius(UserManualMediaFrame::CornerRadius);
        static_cast<QStackedLayout *>(layout())->addWidget(m_video);
    }
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(m_video);
    // Set before play, so that a failure reported from inside play can set it back to false and
    // have that stand.
    m_playing = true;
    m_videoObject->play(resourcePath());
}

void LoopingManualVideoView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchTopLevel();
    if (isOnScreen())
        resumeOrStart();
}

void LoopingManualVideoView::resumeOrStart()
{
    // m_playing stays true through a pause: it means started and not stopped, so play here resumes
    // a paused video.
    if (m_playing)
        m_videoObject->play(resourcePath());
    else
        startPlaybackSoon();
}

void LoopingManualVideoView::pausePlayback()
{
    if (m_playing)
        m_videoObject->pause();
}

void LoopingManualVideoView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    pausePlayback();
}

void LoopingManualVideoView::stopPlayback()
{
    if (m_playing && m_video)
        m_videoObject->stop();
    m_playing = false;
    m_currentResourceName.clear();
    m_hasResource = false;
}

void LoopingManualVideoView::fallBackToLabel(const QString &reason)
{
    qWarning("Kestavon: the manual's video %s cannot play: %s", qPrintable(m_currentResourceName),
             qPrintable(reason));
    // The name stays loaded, so asking for the same video again does not retry a
    // backend that has just failed on it.
    m_failed = true;
    m_playing = false;
    if (m_video) {
        m_videoObject->stop();
        m_videoObject->clear();
    }
    static_cast<QStackedLayout *>(layout())->setCurrentWidget(m_placeholder);
}
