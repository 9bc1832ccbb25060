/*
 * Assembles the window's top bar from a drag region, a centred title group, a trailing button
 * group and a bottom divider. These four are placed by hand in placeChildren, because the title is
 * centred on the whole bar whatever the buttons take. Placement runs on resize, and again when the
 * bell is swapped or the permission button appears or disappears, since both change a group's size
 * hint. Clicks leave as signals, and colours are worked out again when the palette changes.
 */
#include "settings/SettingsTopBar.h"

#include "settings/SettingsDesign.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsTopBarButton.h"
#include "settings/SettingsTopBarIconButton.h"
#include "settings/SettingsWindowDragRegion.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

SettingsTopBar::SettingsTopBar(PermissionMenuButton::Permission permission, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsTopBar"));
    setFixedHeight(int(SettingsDesign::topBarHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_dragRegion = new SettingsWindowDragRegion(this);

    m_titleGroup = new QWidget(this);
    auto *titleRow = new QHBoxLayout(m_titleGroup);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    m_title = new QLabel(QStringLiteral("Kestavon"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(SettingsDesign::systemFont(17, QFont::DemiBold));
    m_title->setAccessibleName(QStringLiteral("Kestavon"));
    m_permission = new PermissionMenuButton(std::move(permission));
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_permission);
    // Presses on the title fall through to the drag region below it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_trailingGroup = new QWidget(this);
    m_trailingRow = new QHBoxLayout(m_trailingGroup);
    // The buttons draw their shadows inside their own margins of 6 px.
    m_trailingRow->setContentsMargins(0, 0, 0, 0);
    // The result is 0: two neighbouring 6 px shadow margins already make a visible gap of 12.
    m_trailingRow->setSpacing(12 - 2 * 6);
    auto *bell = new SettingsTopBarIconButton(QStringLiteral("bell"), QStringLiteral("通知"));
    bell->setObjectName(QStringLiteral("noticeBell"));
    connect(bell, &QAbstractButton::clicked, this, &SettingsTopBar::noticesRequested);
    m_bell = bell;
    m_settingsButton = new SettingsTopBarButton(QStringLiteral("设置"), QStringLiteral("gearshape"));
    m_settingsButton->setObjectName(QStringLiteral("generalSettingsButton"));
    connect(m_settingsButton, &QAbstractButton::clicked, this, &SettingsTopBar::settingsRequested);
    m_trailingRow->addWidget(bell);
    m_trailingRow->addWidget(m_settingsButton);

    m_divider = new SettingsDivider(SettingsDivider::Axis::horizontal, this);
    applyColours();
}

void SettingsTopBar::setBellWidget(QWidget *bell)
{
    // Null is ignored, so the bar keeps the bell it has; the same widget again must not be deleted
    // below.
    if (!bell || bell == m_bell)
        return;
    // The old position is read before removal so the new bell takes the same place; indexOf gives
    // -1 for a widget outside the row, which is raised to 0 at the insertion.
    const int index = m_bell ? m_trailingRow->indexOf(m_bell) : 0;
    if (m_bell) {
        m_trailingRow->removeWidget(m_bell);
        // Gone from sight and from Tab at once, not only when the loop deletes it.
        m_bell->hide();
        m_bell->deleteLater();
    }
    m_trailingRow->insertWidget(std::max(index, 0), bell);
    m_bell = bell;
    placeChildren();
}

QList<QWidget *> SettingsTopBar::focusRegions() const
{
    // Reads the current bell, so a list fetched before setBellWidget still holds the old one.
    return {m_permission, m_bell.data(), m_settingsButton};
}

void SettingsTopBar::permissionChanged()
{
    // Lay out again only when the button came or went.
    const bool wasHidden = m_permission->isHidden();
    m_permission->updateFromPermission();
    if (m_permission->isHidden() != wasHidden)
        placeChildren();
}

void SettingsTopBar::placeChildren()
{
    const int w = width();
    const int h = height();
    const int padding = int(SettingsDesign::contentPadding);
    // The trailing inset stays free of the drag region, and a bar narrower than the inset gets
    // width 0 instead of a negative one.
    m_dragRegion->setGeometry(0, 0, std::max(w - dragRegionTrailingInset, 0), h);
    m_dragRegion->lower();

    const QSize title = m_titleGroup->sizeHint();
    // In a bar 1260 wide, a group 200 wide starts at (1260 - 200) / 2 = 530.
    m_titleGroup->setGeometry((w - title.width()) / 2, (h - title.height()) / 2, title.width(), title.height());

    // The buttons' faces end 16 px before the trailing edge; their shadow margins overlap it.
    const QSize trailing = m_trailingGroup->sizeHint();
    // With a padding of 16, a bar 1260 wide and a group 120 wide, x is 1260 - 16 + 6 - 120 = 1130.
    // The group ends at 1250 and the button face 6 before that, at 1244.
    m_trailingGroup->setGeometry(w - padding + 6 - trailing.width(), (h - trailing.height()) / 2,
                                 trailing.width(), trailing.height());
    m_divider->setGeometry(0, h - 1, w, 1);
    // Raised so the line stays visible over the drag region, which covers the full height.
    m_divider->raise();
}

void SettingsTopBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void SettingsTopBar::applyColours()
{
    QPalette p = m_title->palette();
    // The new palette goes to the label and not to the bar, so the bar's own PaletteChange
    // handling is not set off again.
    p.setColor(QPalette::WindowText, SettingsDesign::topBarTitle(SettingsDesign::schemeOf(this)));
    m_title->setPalette(p);
}

void SettingsTopBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColours();
        update();
    }
}

void SettingsTopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), SettingsDesign::topBarGradient(SettingsDesign::schemeOf(this), QRectF(rect())));
}
