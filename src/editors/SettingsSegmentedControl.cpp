/*
 * A track with a row of checkable buttons that do not check themselves. A click travels from the
 * segment's nextCheckState through its callback to segmentRequested, and the picture changes when
 * setCurrentIndex is called in answer. Segments paint only their own face, text and focus ring;
 * the track behind them belongs to the control.
 */
#include "editors/SettingsSegmentedControl.h"

#include "editors/GeneralSettingsPalette.h"
#include "ui/FocusRing.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int Height = 24;

// One segment: draws its face and passes a request up instead of checking itself.
class Segment final : public QAbstractButton
{
public:
    Segment(const QString &text, std::function<void()> requested, QWidget *parent)
        : QAbstractButton(parent), m_requested(std::move(requested))
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(GeneralSettingsPalette::bodyFont());
        setMinimumHeight(Height - 4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Leaves 12 pixels on each side of the text; the height is the control's 24 less its 2-pixel
    // margins above and below.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 24, Height - 4); }

protected:
    // Replaces the base class's toggle, which would check the segment at once on a click. The
    // request is sent for an already checked segment too.
    void nextCheckState() override { m_requested(); }
    void paintEvent(QPaintEvent *) override
    {
        const GeneralSettingsPalette colours = GeneralSettingsPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, so the one-pixel outline falls on whole pixels instead of being smeared
        // across two.
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Checked wins over pressed, so pressing the selected segment does not change its face.
        if (isChecked()) {
            p.setPen(QPen(colours.dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25), 1));
            p.setBrush(colours.dark ? QColor(255, 255, 255, 64) : QColor(Qt::white));
            p.drawRoundedRect(face, 5, 5);
        } else if (isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(GeneralSettingsPalette::faded(colours.secondary, 0.15));
            p.drawRoundedRect(face, 5, 5);
        }
        if (FocusRing::isShown(this))
            FocusRing::paint(p, QRectF(rect()), 5.5, FocusRing::colour(colours.dark ? ColorScheme::Dark : ColorScheme::Light));
        p.setPen(colours.primary);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    std::function<void()> m_requested;
};

} // namespace

SettingsSegmentedControl::SettingsSegmentedControl(const QString &accessibleLabel, const QStringList &segments,
                                                   QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(accessibleLabel);
    setFixedHeight(Height);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (int i = 0; i < segments.size(); ++i) {
        auto *segment = new Segment(segments[i], [this, i] { Q_EMIT segmentRequested(i); }, this);
        row->addWidget(segment, 1);
        m_segments << segment;
    }
}

void SettingsSegmentedControl::setCurrentIndex(int index)
{
    // setChecked bypasses nextCheckState, so no request goes out from here. An index without a
    // segment, such as -1, leaves them all unchecked.
    m_current = index;
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    update();
}

void SettingsSegmentedControl::paintEvent(QPaintEvent *)
{
    const GeneralSettingsPalette colours = GeneralSettingsPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours.dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 15));
    p.drawRoundedRect(QRectF(rect()), 7, 7);
}
