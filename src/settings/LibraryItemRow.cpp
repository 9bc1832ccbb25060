/*
 * Builds a library row from a symbol, a title and an optional second line, and turns a left press
 * followed by enough movement into a drag of the row's payload. Enter and leave events set a hover
 * target, an animation moves m_hoverLevel towards it, and paintEvent draws the plate at that
 * strength. Colours are applied once at construction and again whenever the palette changes. The
 * title label works out its visible lines itself, and the same lines serve both painting and the
 * texts the row reports.
 */
#include "settings/LibraryItemRow.h"

#include "settings/ActionLibraryDragPicture.h"
#include "settings/OverlayScrollView.h"
#include "settings/SettingsDesign.h"
#include "ui/OneLineLabel.h"
#include "ui/TooltipText.h"
#include "ui/WheelSymbolIcon.h"
#include "wheel/WheelGeometry.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The row's title in the lines it has room for, the last one cut with "…" where the
// title goes on; never wider than the room the row leaves it. Only the start of a long
// title is laid out: no row shows more.
class LibraryRowTitle : public QLabel
{
public:
    LibraryRowTitle(const QString &text, int maxLines, QWidget *parent)
        : QLabel(text, parent), m_maxLines(maxLines)
    {
        setTextFormat(Qt::PlainText);
        // Ignored horizontally, so a long title's size hint cannot widen the row; the layout alone
        // decides the width.
        setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    }

    QStringList shownLines() const
    {
        // Without word wrap the limit is one line, whatever m_maxLines says.
        return OneLineLabel::shownLines(WheelGeometry::shownText(text()), font(), contentsRect().width(),
                                        wordWrap() ? m_maxLines : 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QStringList lines = shownLines();
        const int spacing = fontMetrics().lineSpacing();
        QRect line = contentsRect();
        // Centres the block of lines vertically: two lines of 16 in a height of 40 start (40 - 32)
        // / 2 = 4 below the top. The full height is read here, before the rectangle shrinks to one
        // line.
        line.setTop(line.top() + (line.height() - spacing * int(lines.size())) / 2);
        line.setHeight(spacing);
        for (const QString &text : lines) {
            p.drawText(line, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, text);
            line.translate(0, spacing);
        }
    }

private:
    int m_maxLines;
};

} // namespace

LibraryItemRow::LibraryItemRow(const QString &symbolName, QColor (*symbolColour)(bool dark),
                               const QString &title, const QString &subtitle, int titleMaxLines,
                               const DragPayload &payload, const QString &previewText, QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_symbolColour(symbolColour)
    , m_symbol(new QLabel(this))
    , m_title(new LibraryRowTitle(title, std::max(1, titleMaxLines), this))
    , m_payload(payload)
    , m_previewText(previewText)
    , m_hoverAnimation(new QVariantAnimation(this))
{
    m_hoverAnimation->setDuration(120);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hoverLevel = v.toReal();
        update();
    });
    setAttribute(Qt::WA_Hover);
    setAccessibleDescription(QStringLiteral("拖到轮盘添加"));
    setToolTip(TooltipText::excerpt({subtitle.isEmpty() ? title : subtitle}));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, OverlayScrollView::overlayScrollerTrailingPadding(6), 6);
    row->setSpacing(10);
    m_symbol->setFixedWidth(20);
    m_symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(m_symbol);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    text->setContentsMargins(0, 0, 0, 0);
    m_title->setFont(SettingsDesign::systemFont(12, QFont::DemiBold));
    if (titleMaxLines > 1) {
        m_title->setWordWrap(true);
        // Caps the label at its line limit: two lines with a spacing of 15 give at most 30.
        m_title->setMaximumHeight(QFontMetrics(m_title->font()).lineSpacing() * titleMaxLines);
    }
    text->addWidget(m_title);
    if (!subtitle.isEmpty()) {
        m_subtitle = new OneLineLabel(this);
        m_subtitle->setText(subtitle);
        m_subtitle->setFont(SettingsDesign::systemFont(11));
        text->addWidget(m_subtitle);
    }
    row->addLayout(text, 1);
    // Runs last, because it colours the second line only if that label already exists.
    applyColours();
}

QString LibraryItemRow::shownTitle() const
{
    // The cast holds because the constructor always makes m_title a LibraryRowTitle. The lines are
    // joined with nothing between them.
    return static_cast<const LibraryRowTitle *>(m_title)->shownLines().join(QString());
}

QString LibraryItemRow::shownName() const
{
    const QString title = shownTitle();
    if (!m_subtitle)
        return title;
    return title + QStringLiteral("，") + static_cast<const OneLineLabel *>(m_subtitle)->shownText();
}

void LibraryItemRow::applyColours()
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    const bool dark = scheme == ColorScheme::Dark;
    // Tint and pixel ratio are baked into the pixmap, so a change of scheme needs a new one.
    m_symbol->setPixmap(WheelSymbolIcon::pixmap(m_symbolName, 16, m_symbolColour(dark), devicePixelRatioF()));
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, SettingsDesign::primary(scheme));
    m_title->setPalette(title);
    if (m_subtitle) {
        QPalette sub = m_subtitle->palette();
        sub.setColor(QPalette::WindowText, SettingsDesign::secondary(scheme));
        m_subtitle->setPalette(sub);
    }
}

void LibraryItemRow::changeEvent(QEvent *event)
{
    // The flag stops a palette change that arrives while colours are being applied from starting
    // another round.
    if (event->type() == QEvent::PaletteChange && !m_inPaletteChange) {
        m_inPaletteChange = true;
        applyColours();
        m_inPaletteChange = false;
    }
    QWidget::changeEvent(event);
}

void LibraryItemRow::paintEvent(QPaintEvent *)
{
    if (m_hoverLevel <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    QColor fill = SettingsDesign::accentBlue();
    // The full plate is 10% opaque; halfway through the fade, at level 0.5, the alpha is 0.05.
    fill.setAlphaF(float(0.1 * m_hoverLevel));
    p.fillPath(path, fill);
}

void LibraryItemRow::setHovered(bool hovered)
{
    // An unchanged state returns early, so a repeated call does not restart a running fade.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    // Starts from the level reached so far: leaving at 0.4 fades from 0.4 to 0 without a jump.
    m_hoverAnimation->setStartValue(m_hoverLevel);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
}

void LibraryItemRow::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void LibraryItemRow::leaveEvent(QEvent *event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void LibraryItemRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Only remembers the press; mouseMoveEvent decides whether it becomes a drag.
        m_pressed = true;
        m_pressPos = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

QPixmap LibraryItemRow::dragPicture(qreal devicePixelRatio) const
{
    return ActionLibraryDragPicture::make(m_previewText, devicePixelRatio,
                                         SettingsDesign::schemeOf(this) == ColorScheme::Dark);
}

void LibraryItemRow::mouseMoveEvent(QMouseEvent *event)
{
    // The held button is checked too, as m_pressed stays set after a click that never became a
    // drag. With a start distance of 10, a move of 6 across and 4 down is just enough.
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag runs, so one press starts one drag at most.
    m_pressed = false;
    auto *drag = new QDrag(this);
    drag->setMimeData(DragPayload::toMimeData(m_payload));
    const QPixmap pm = dragPicture(devicePixelRatioF());
    drag->setPixmap(pm);
    // The pixmap's size is in device pixels while the hot spot is in logical ones: 200 pixels at
    // ratio 2 are 100 wide, which puts the pointer at 50, the middle.
    drag->setHotSpot(QPoint(int(pm.width() / pm.devicePixelRatio() / 2), int(pm.height() / pm.devicePixelRatio() / 2)));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    // The pointer may have left the row during the drag without a leave event, so the hover state
    // is taken from where it is now.
    setHovered(rect().contains(mapFromGlobal(QCursor::pos())));
}
