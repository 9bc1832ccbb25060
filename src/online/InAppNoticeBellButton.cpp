#include "online/InAppNoticeBellButton.h"

#include <QPainter>
#include <QPainterPath>

#include "online/InAppNoticeDesign.h"
#include "online/InAppNoticeStore.h"

InAppNoticeBellButton::InAppNoticeBellButton(InAppNoticeStore &store, std::function<void()> action,
                                             QWidget *parent)
    : QAbstractButton(parent)
    , m_store(store)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("in-app-notice-bell"));
    setToolTip(QStringLiteral("站内信"));
    setAccessibleName(QStringLiteral("站内信"));
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    for (auto signal : {&InAppNoticeStore::noticesChanged, &InAppNoticeStore::acknowledgedIDsChanged,
                        &InAppNoticeStore::presentedNoticeChanged, &InAppNoticeStore::isLoadingChanged,
                        &InAppNoticeStore::errorMessageChanged, &InAppNoticeStore::latestNoticeChanged})
        connect(&m_store, signal, this, &InAppNoticeBellButton::storeChanged);
    storeChanged();
}

QSize InAppNoticeBellButton::sizeHint() const
{
    return {28, 28};
}

int InAppNoticeBellButton::unreadCount() const
{
    return int(m_store.unreadNotices().size());
}

QString InAppNoticeBellButton::badgeText(int n)
{
    if (n <= 0)
        return {};
    if (n < 10)
        return QString::number(n);
    return QStringLiteral("9+");
}

QString InAppNoticeBellButton::symbolName() const
{
    return unreadCount() > 0 ? QStringLiteral("bell.badge.fill") : QStringLiteral("bell");
}

void InAppNoticeBellButton::storeChanged()
{
    const int n = unreadCount();
    setAccessibleDescription(n > 0 ? QStringLiteral("%1 条未读").arg(n) : QString());
    update();
}

void InAppNoticeBellButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void InAppNoticeBellButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void InAppNoticeBellButton::paintEvent(QPaintEvent *)
{
    const bool dark = InAppNoticeDesign::isDark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown() || hasFocus()) {
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.fillPath(bg, InAppNoticeDesign::hoverFill(dark));
    }
    // The 18 by 18 symbol frame, centred.
    const QRect frame((width() - 18) / 2, (height() - 18) / 2, 18, 18);
    const QPixmap glyph = InAppNoticeDesign::symbol(symbolName(), 16, InAppNoticeDesign::primaryText(dark),
                                                    devicePixelRatioF());
    p.drawPixmap(frame.adjusted(1, 1, -1, -1), glyph);

    const QString text = badgeText(unreadCount());
    if (text.isEmpty())
        return;
    const QFont f = InAppNoticeDesign::systemFont(8, QFont::Bold);
    const QFontMetricsF fm(f);
    const qreal w = std::max<qreal>(14, fm.horizontalAdvance(text) + 8);
    const qreal h = 14;
    // Aligned to the frame's top-trailing corner and moved 7 right and 7 up from it, but
    // kept inside the button so no part of it is cut off.
    QRectF badge(0, 0, w, h);
    badge.moveRight(std::min<qreal>(frame.x() + frame.width() + 7, width()));
    badge.moveTop(std::max<qreal>(frame.y() - 7, 0));
    QPainterPath capsule;
    capsule.addRoundedRect(badge, h / 2, h / 2);
    p.fillPath(capsule, InAppNoticeDesign::red(dark));
    p.setPen(Qt::white);
    p.setFont(f);
    p.drawText(badge, Qt::AlignCenter, text);
}
