#include "ui/AlertLayout.h"

#include "ui/PhraseBreaks.h"
#include "ui/TextLines.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QFontMetricsF>
#include <QGridLayout>

#include <cmath>

namespace {

constexpr const char *kTextLabelName = "kestavonAlertText";
constexpr const char *kQtTextLabelName = "qt_msgbox_informativelabel";

qreal advance(const QFontMetricsF &metrics, QStringView text)
{
    // Spaces at the end of a line take no room.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return metrics.horizontalAdvance(text.first(end).toString());
}

// Appends the lines of one paragraph (no line breaks in it).
void wrapParagraph(QStringView paragraph, const QString &whole, qsizetype offset, const QFontMetricsF &metrics,
                   qreal width, QStringList &out)
{
    if (paragraph.isEmpty()) {
        out.append(QString());
        return;
    }
    // The phrases: pieces between two places where a line may end.
    QList<QStringView> phrases;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= paragraph.size(); ++i) {
        if (i == paragraph.size() || PhraseBreaks::isBoundary(whole, offset + i)) {
            phrases.append(paragraph.mid(start, i - start));
            start = i;
        }
    }
    QString line;
    for (QStringView phrase : phrases) {
        if (line.isEmpty() || advance(metrics, line + phrase.toString()) <= width) {
            line += phrase;
        } else {
            out.append(line);
            line = phrase.toString();
        }
        // A phrase wider than a line (a long path): broken where it has to be, as a label
        // would break it.
        while (advance(metrics, line) > width && line.size() > 1) {
            qsizetype fit = line.size() - 1;
            while (fit > 1 && advance(metrics, QStringView(line).first(fit)) > width)
                --fit;
            if (line.at(fit - 1).isHighSurrogate())
                --fit;
            out.append(line.left(fit));
            line = line.mid(fit);
        }
    }
    out.append(line);
}

QStyle::StandardPixmap standardPixmapOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information: return QStyle::SP_MessageBoxInformation;
    case QMessageBox::Warning: return QStyle::SP_MessageBoxWarning;
    case QMessageBox::Critical: return QStyle::SP_MessageBoxCritical;
    case QMessageBox::Question: return QStyle::SP_MessageBoxQuestion;
    case QMessageBox::NoIcon: break;
    }
    return QStyle::SP_CustomBase;
}

// Lays the box out again each time it is shown, before it takes its size.
class LayOutOnShow : public QObject
{
public:
    explicit LayOutOnShow(QMessageBox &box) : QObject(&box), m_box(box) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_box && event->type() == QEvent::Show)
            AlertLayout::layOut(m_box);
        return false;
    }

private:
    QMessageBox &m_box;
};

} // namespace

QStringList AlertLayout::lines(const QString &text, const QFont &font, int width)
{
    const QFontMetricsF metrics(font);
    QStringList out;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !TextLines::isLineBreak(text.at(end)))
            ++end;
        wrapParagraph(QStringView(text).mid(start, end - start), text, start, metrics, width, out);
        start = end + 1;
    }
    return out;
}

QPixmap AlertLayout::iconPixmap(const QIcon &icon, int size, qreal devicePixelRatio)
{
    const QPixmap picture = icon.pixmap(QSize(size, size), devicePixelRatio);
    if (picture.isNull() || picture.devicePixelRatio() >= devicePixelRatio - 0.001)
        return picture;
    // Too few pixels for this ratio: the picture's own pixels, one for one, centred in the
    // icon's place.
    const int side = int(std::ceil(size * devicePixelRatio));
    QPixmap crisp(side, side);
    crisp.setDevicePixelRatio(devicePixelRatio);
    crisp.fill(Qt::transparent);
    QPixmap source = picture;
    source.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&crisp);
    const int left = (side - source.width()) / 2;
    const int top = (side - source.height()) / 2;
    painter.drawPixmap(QPointF(left / devicePixelRatio, top / devicePixelRatio), source);
    return crisp;
}

void AlertLayout::apply(QMessageBox &box)
{
    box.installEventFilter(new LayOutOnShow(box));
}

QLabel *AlertLayout::textLabel(const QMessageBox &box)
{
    return box.findChild<QLabel *>(QLatin1String(kTextLabelName), Qt::FindDirectChildrenOnly);
}

namespace {

void layOutText(QMessageBox &box)
{
    auto *qtLabel = box.findChild<QLabel *>(QLatin1String(kQtTextLabelName));
    QLabel *ours = AlertLayout::textLabel(box);
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!qtLabel || qtLabel->text().isEmpty() || !grid) {
        if (ours && !ours->isHidden())
            ours->hide();
        return;
    }
    if (!ours) {
        ours = new QLabel(&box);
        ours->setObjectName(QLatin1String(kTextLabelName));
        ours->setTextFormat(Qt::PlainText);
        ours->setWordWrap(false);
        ours->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    }
    ours->setTextInteractionFlags(qtLabel->textInteractionFlags() & ~Qt::LinksAccessibleByMouse);
    if (ours->font() != qtLabel->font())
        ours->setFont(qtLabel->font());
    const QString shown = AlertLayout::lines(qtLabel->text(), qtLabel->font()).join(QLatin1Char('\n'));
    if (ours->text() != shown)
        ours->setText(shown);
    // Read out as one text, as the box's own label would be.
    if (ours->accessibleName() != qtLabel->text())
        ours->setAccessibleName(qtLabel->text());
    // In the place of the box's label, which the box may have laid out anew.
    if (grid->indexOf(ours) < 0) {
        const int index = grid->indexOf(qtLabel);
        if (index < 0)
            return;
        int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(ours, row, column, rowSpan, columnSpan);
    }
    if (!qtLabel->isHidden())
        qtLabel->hide();
    if (ours->isHidden())
        ours->show();
}

} // namespace

void AlertLayout::layOut(QMessageBox &box)
{
    layOutText(box);
    const QStyle::StandardPixmap standard = standardPixmapOf(box.icon());
    auto *iconLabel = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    if (standard != QStyle::SP_CustomBase && iconLabel) {
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        iconLabel->setPixmap(iconPixmap(box.style()->standardIcon(standard, nullptr, &box), size,
                                        box.devicePixelRatioF()));
    }
}
