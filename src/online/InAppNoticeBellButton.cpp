/*
 * Draws the bell in two layers, a replaceable face and a red unread badge over it, and runs the
 * given action on a click. No count is stored: symbol, badge and accessible description each ask
 * the store again, so a store signal only has to refresh the description and schedule a repaint.
 * The store is held by reference and must outlive the button.
 */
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
    Face plain;
    plain.size = QSize(28, 28);
    // Centred in the 28 by 28 button, (28 - 18) / 2 = 5; the 16 pixel glyph painted below is
    // centred the same way, at 6.
    plain.symbolFrame = QRect(5, 5, 18, 18);
    plain.paint = [](QPainter &p, const InAppNoticeBellButton &bell) {
        const bool dark = InAppNoticeDesign::isDark();
        if (bell.isHovered() || bell.isDown() || bell.hasFocus()) {
            QPainterPath bg;
            // The half-pixel inset keeps the antialiased edge of the rounded shape within the
            // button.
            bg.addRoundedRect(QRectF(bell.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
            p.fillPath(bg, InAppNoticeDesign::hoverFill(dark));
        }
        const QPixmap glyph = InAppNoticeDesign::symbol(bell.symbolName(), 16, InAppNoticeDesign::primaryText(dark),
                                                        bell.devicePixelRatioF());
        p.drawPixmap(QRect(6, 6, 16, 16), glyph);
    };
    setFace(plain);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    // Each of these signals leads to the same full refresh, so the order in which the store emits
    // them does not matter.
    for (auto signal : {&InAppNoticeStore::noticesChanged, &InAppNoticeStore::acknowledgedIDsChanged,
                        &InAppNoticeStore::presentedNoticeChanged, &InAppNoticeStore::isLoadingChanged,
                        &InAppNoticeStore::errorMessageChanged, &InAppNoticeStore::latestNoticeChanged})
        connect(&m_store, signal, this, &InAppNoticeBellButton::storeChanged);
    // Sets the description for a store that already holds notices, since no signal tells of that
    // state.
    storeChanged();
}

QSize InAppNoticeBellButton::sizeHint() const
{
    return m_face.size;
}

void InAppNoticeBellButton::setFace(Face face)
{
    // The new face is stored first because sizeHint() and the fixed size are both read from it.
    m_face = std::move(face);
    setFixedSize(m_face.size);
    updateGeometry();
    update();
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
    // Cleared at zero, so a screen reader does not go on announcing an old count.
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

QRectF InAppNoticeBellButton::badgeRect() const
{
    const QString text = badgeText(unreadCount());
    if (text.isEmpty())
        return {};
    const QFontMetricsF fm(InAppNoticeDesign::systemFont(8, QFont::Bold));
    // At least as wide as it is high, so a single digit sits in a circle; wider text gets 4 of
    // padding on each side.
    const qreal w = std::max<qreal>(14, fm.horizontalAdvance(text) + 8);
    const qreal h = 14;
    // Aligned to the symbol frame's top-trailing corner and moved 7 right and 7 up from
    // it, but kept inside the button so no part of it is cut off.
    const QRect &frame = m_face.symbolFrame;
    // With the plain face the right edge would be 5 + 18 + 7 = 30 and is held at 28, and the top
    // would be 5 - 7 = -2 and is held at 0. A badge 14 wide then covers x 14 to 28 and y 0 to 14.
    QRectF badge(0, 0, w, h);
    badge.moveRight(std::min<qreal>(frame.x() + frame.width() + 7, width()));
    badge.moveTop(std::max<qreal>(frame.y() - 7, 0));
    return badge;
}

void InAppNoticeBellButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_face.paint)
        m_face.paint(p, *this);
    const QRectF badge = badgeRect();
    if (badge.isEmpty())
        return;
    // The face painted with this same painter and may have left it translucent; the badge is drawn
    // fully opaque.
    p.setOpacity(1);
    QPainterPath capsule;
    capsule.addRoundedRect(badge, badge.height() / 2, badge.height() / 2);
    p.fillPath(capsule, InAppNoticeDesign::red(InAppNoticeDesign::isDark()));
    p.setPen(Qt::white);
    p.setFont(InAppNoticeDesign::systemFont(8, QFont::Bold));
    p.drawText(badge, Qt::AlignCenter, badgeText(unreadCount()));
}
