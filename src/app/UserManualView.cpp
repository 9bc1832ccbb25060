/*
 * Pages through the manual with buttons, Return and horizontal drags. Each turn ends in
 * showPage(), which builds a fresh page view, refreshes it, updates the controls and either swaps
 * the pages at once or slides them. m_pageIndex is the shared state behind the dots, the counter
 * and the buttons, and the go methods set m_direction before showPage() reads it. Mouse events of
 * the page area come in through eventFilter(), which measures the drag and hands it to
 * dragChanged() and dragEnded(). Leaving the manual runs the callbacks given to the constructor.
 */
#include "app/UserManualView.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

class PageDots : public QWidget
{
public:
    PageDots(const UserManualView *view, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
    {
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int count = m_view->pageCount();
        // Five dots of 6 with gaps of 6 take 54, so in a width of 720 the first starts at x = 333
        // and the last ends at 387.
        const int total = count * 6 + (count - 1) * 6;
        int x = (width() - total) / 2;
        for (int i = 0; i < count; ++i) {
            QColor c = i == m_view->pageIndex() ? palette().color(QPalette::Highlight)
                                                : palette().color(QPalette::PlaceholderText);
            if (i != m_view->pageIndex())
                c.setAlphaF(0.28f);
            p.setPen(Qt::NoPen);
            p.setBrush(c);
            p.drawEllipse(QRectF(x, 0, 6, 6));
            x += 12;
        }
    }

private:
    const UserManualView *m_view;
};

} // namespace

UserManualView::UserManualView(bool showsDismissButton, std::function<void()> onDismiss,
                               Actions actions, UserManualPageView::Sources pageSources,
                               QWidget *parent)
    : QWidget(parent)
    , m_showsDismissButton(showsDismissButton)
    , m_onDismiss(std::move(onDismiss))
    , m_actions(std::move(actions))
    , m_pageSources(std::move(pageSources))
{
    setFixedSize(Width, Height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The page area has no layout, so pages can be placed and slid by hand; the filter lets this
    // class see its mouse and resize events.
    m_pageArea = new QWidget(this);
    m_pageArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_pageArea->installEventFilter(this);
    layout->addWidget(m_pageArea, 1);

    layout->addSpacing(2);
    m_dots = new PageDots(this, this);
    layout->addWidget(m_dots);
    layout->addSpacing(8);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette dp = divider->palette();
    QColor dc = dp.color(QPalette::WindowText);
    // setAlphaF() replaces the alpha, so the line gets 0.35 * 0.3 = 0.105 of full opacity.
    dc.setAlphaF(0.35f * 0.3f);
    dp.setColor(QPalette::WindowText, dc);
    divider->setPalette(dp);
    layout->addWidget(divider);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 10, 20, 10);
    buttons->setSpacing(12);
    m_previous = new QPushButton(QStringLiteral("上一页"), this);
    m_counter = new QLabel(this);
    m_counter->setForegroundRole(QPalette::PlaceholderText);
    QFont cf = m_counter->font();
    cf.setStyleHint(QFont::Monospace);
    cf.setPointSizeF(cf.pointSizeF() * 0.9);
    m_counter->setFont(cf);
    m_next = new QPushButton(QStringLiteral("下一页"), this);
    buttons->addWidget(m_previous);
    buttons->addStretch();
    buttons->addWidget(m_counter);
    buttons->addStretch();
    buttons->addWidget(m_next);
    layout->addLayout(buttons);

    connect(m_previous, &QPushButton::clicked, this, &UserManualView::goToPreviousPage);
    // On the last page the button goes through finish(), which also records the completion;
    // goToNextPage() would leave that out.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_showsDismissButton && m_pageIndex >= pageCount() - 1)
            finish();
        else
            goToNextPage();
    });
    // Return and the keypad's Enter are separate keys in Qt. Both press the button itself, so they
    // follow its last-page case too.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *sc = new QShortcut(QKeySequence(key), this);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, m_next, &QPushButton::click);
    }
    // Needs the buttons, counter and dots made above, since updateControls() writes to them.
    showPage(0, false);
}

int UserManualView::pageCount() const
{
    return int(UserManualPage::pages().size());
}

QString UserManualView::counterText() const
{
    return QStringLiteral("%1 / %2").arg(m_pageIndex + 1).arg(pageCount());
}

QString UserManualView::dotsAccessibilityLabel() const
{
    return QStringLiteral("第 %1 页，共 %2 页").arg(m_pageIndex + 1).arg(pageCount());
}

void UserManualView::updateControls()
{
    m_previous->setEnabled(m_pageIndex >= 1);
    const bool last = m_showsDismissButton && m_pageIndex >= pageCount() - 1;
    m_next->setText(last ? QStringLiteral("知道了") : QStringLiteral("下一页"));
    m_next->setDefault(true);
    m_counter->setText(counterText());
    m_dots->setAccessibleName(dotsAccessibilityLabel());
    m_dots->update();
}

// The callers keep index within the page list, since at() does not accept one outside it.
void UserManualView::showPage(int index, bool animated)
{
    // A page turned while the last turn still slides ends that turn first: its page takes
    // its place and the page it pushed out goes, so only the page shown and the one now
    // pushed out remain (quick Return presses left several pages drawn over each other).
    if (m_transition) {
        QAbstractAnimation *running = m_transition;
        m_transition = nullptr;
        // Jumping to the end puts both pages at their final positions and lets the group finish as
        // usual.
        running->setCurrentTime(running->totalDuration());
        running->stop();
    }
    // The finished signal merely schedules the old page's deletion, so leftovers are deleted here
    // at once.
    for (UserManualPageView *page : m_pageArea->findChildren<UserManualPageView *>(QString(), Qt::FindDirectChildrenOnly))
        if (page != m_page)
            delete page;
    if (m_page)
        m_page->move(0, 0);
    m_pageIndex = index;
    QPointer<UserManualPageView> old = m_page;
    m_page = new UserManualPageView(UserManualPage::pages().at(index), m_pageSources, m_pageArea);
    // For an empty page area 720 by 490 is assumed; the Resize case of eventFilter() fits the page
    // to the real size later.
    const QRect area(QPoint(0, 0), m_pageArea->size().isEmpty() ? QSize(Width, Height - 60)
                                                                : m_pageArea->size());
    // Called before the page refresh, so that the page reads the permission after this update.
    if (m_actions.refreshPermission)
        m_actions.refreshPermission();
    m_page->refresh();
    updateControls();
    if (!animated || !old || !isVisible()) {
        delete old;
        m_page->setGeometry(area);
        m_page->show();
        return;
    }
    const int w = area.width();
    const bool forward = m_direction == NavigationDirection::Forward;
    // Forward, in an area 720 wide, the new page starts at x = 720 and slides to 0 while the old
    // one goes to -720; backward mirrors this. No start value is set, so each animation begins
    // from the page's position when it starts.
    m_page->setGeometry(area.translated(forward ? w : -w, 0));
    m_page->show();
    auto *group = new QParallelAnimationGroup(this);
    auto *in = new QPropertyAnimation(m_page, "pos", group);
    in->setEndValue(area.topLeft());
    in->setDuration(280);
    in->setEasingCurve(QEasingCurve::InOutQuad);
    auto *out = new QPropertyAnimation(old, "pos", group);
    out->setEndValue(QPoint(forward ? -w : w, 0));
    out->setDuration(280);
    out->setEasingCurve(QEasingCurve::InOutQuad);
    // The pushed-out page has to live until the slide ends, as the animation still moves it.
    connect(group, &QAbstractAnimation::finished, old, &QObject::deleteLater);
    m_transition = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void UserManualView::goToPreviousPage()
{
    if (m_pageIndex <= 0)
        return;
    m_direction = NavigationDirection::Backward;
    showPage(m_pageIndex - 1, true);
}

void UserManualView::goToNextPage()
{
    if (m_pageIndex < pageCount() - 1) {
        m_direction = NavigationDirection::Forward;
        showPage(m_pageIndex + 1, true);
        return;
    }
    if (m_showsDismissButton) {
        if (m_actions.markSeen)
            m_actions.markSeen();
        if (m_onDismiss)
            m_onDismiss();
    }
}

void UserManualView::finish()
{
    if (m_actions.markSeen)
        m_actions.markSeen();
    if (m_actions.recordManualCompleted)
        m_actions.recordManualCompleted();
    // Comes last because the callback may close the window that holds this view.
    if (m_onDismiss)
        m_onDismiss();
}

void UserManualView::refreshPage()
{
    if (m_page)
        m_page->refresh();
}

void UserManualView::dragChanged(QPointF t)
{
    // Horizontal movement has to lead by more than 8: (30, 20) qualifies, (30, 25) does not. Once
    // set, the flag holds until the drag ends, however the pointer moves after.
    if (!m_isHorizontalPagingDrag && std::abs(t.x()) > std::abs(t.y()) + 8)
        m_isHorizontalPagingDrag = true;
}

void UserManualView::dragEnded(QPointF t)
{
    if (m_isHorizontalPagingDrag) {
        // The bounds are tested here as well, because goToNextPage() on the last page can dismiss
        // the manual, and a swipe must not. A distance of exactly 48 turns nothing.
        if (t.x() < -SwipeDistance && m_pageIndex < pageCount() - 1)
            goToNextPage();
        else if (t.x() > SwipeDistance && m_pageIndex > 0)
            goToPreviousPage();
    }
    m_isHorizontalPagingDrag = false;
}

bool UserManualView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pageArea) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (e->button() == Qt::LeftButton) {
                m_pressed = true;
                m_dragStarted = false;
                m_pressPoint = e->position();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (m_pressed) {
                const QPointF t = e->position() - m_pressPoint;
                // A drag begins after 24 points of movement.
                if (!m_dragStarted && std::hypot(t.x(), t.y()) >= 24)
                    m_dragStarted = true;
                if (m_dragStarted)
                    dragChanged(t);
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (m_pressed && e->button() == Qt::LeftButton) {
                m_pressed = false;
                if (m_dragStarted)
                    dragEnded(e->position() - m_pressPoint);
                m_dragStarted = false;
            }
            break;
        }
        case QEvent::Resize:
            // No layout manages the page, so it is fitted to the area by hand.
            if (m_page)
                m_page->setGeometry(QRect(QPoint(0, 0), m_pageArea->size()));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
