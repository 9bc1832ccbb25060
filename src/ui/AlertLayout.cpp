#include "ui/AlertLayout.h"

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

char32_t codePointBefore(const QString &text, qsizetype position)
{
    const QChar c = text.at(position - 1);
    if (c.isLowSurrogate() && position >= 2 && text.at(position - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(position - 2), c);
    return c.unicode();
}

char32_t codePointAt(const QString &text, qsizetype position)
{
    const QChar c = text.at(position);
    if (c.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(position + 1));
    return c.unicode();
}

// Chinese, Japanese and Korean writing: words with no spaces between them.
bool isCJK(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

// Punctuation a line may end after: closing brackets and quotes, commas, full stops and
// the like, dashes.
bool endsAPhrase(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Punctuation_Dash:
        return true;
    default:
        return false;
    }
}

// Opening brackets and quotes: a line may end before them.
bool startsAPhrase(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

constexpr const char *kTextLabelName = "kestavonAlertText";
constexpr const char *kQtTextLabelName = "qt_msgbox_informativelabel";

// A line may not start with a comma, a full stop or a closing bracket.
bool mayStartALine(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return false;
    default:
        return true;
    }
}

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
        if (i == paragraph.size() || AlertLayout::isPhraseBoundary(whole, offset + i)) {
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

bool AlertLayout::isPhraseBoundary(const QString &text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    const char32_t before = codePointBefore(text, position);
    const char32_t after = codePointAt(text, position);
    if (TextLines::isLineBreak(text.at(position - 1)))
        return true;
    if (!mayStartALine(after))
        return false;
    if (QChar::isSpace(before)) {
        // The last character before the spaces: a number or a Latin word stays with the
        // Chinese word that follows it ("10 秒").
        qsizetype start = position - 1;
        while (start > 0 && text.at(start - 1).isSpace())
            --start;
        if (start == 0)
            return true;
        const char32_t word = codePointBefore(text, start);
        return !(isCJK(after) && QChar::isLetterOrNumber(word) && !isCJK(word));
    }
    return endsAPhrase(before) || startsAPhrase(after);
}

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
