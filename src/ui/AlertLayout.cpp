#include "ui/AlertLayout.h"

#include "ui/PhraseBreaks.h"
#include "ui/TextLines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kGivenTextProperty = "kestavonAlertText";
constexpr const char *kGivenIconProperty = "kestavonAlertIcon";

// One paragraph (no line breaks in it) cut into lines.
class ParagraphLines
{
public:
    ParagraphLines(QStringView paragraph, const QFontMetricsF &metrics, qreal width)
        : m_text(paragraph), m_metrics(metrics), m_width(width)
    {
    }

    // Appends the lines; `ends` says where a line may end in the paragraph (0 to its size).
    void wrap(const QList<bool> &ends, QStringList &out)
    {
        if (m_text.isEmpty()) {
            out.append(QString());
            return;
        }
        // The line [m_lineStart, m_lineEnd); its text up to m_contentEnd is what takes
        // room (spaces at the end of a line take none).
        qsizetype phraseStart = 0;
        for (qsizetype end = 1; end <= m_text.size(); ++end) {
            if (!ends.at(end))
                continue;
            addPhrase(phraseStart, end, out);
            phraseStart = end;
        }
        out.append(m_text.mid(m_lineStart, m_lineEnd - m_lineStart).toString());
    }

private:
    qreal widthOf(qsizetype from, qsizetype to) const
    {
        return to > from ? m_metrics.horizontalAdvance(m_text.mid(from, to - from).toString()) : 0;
    }

    void addPhrase(qsizetype start, qsizetype end, QStringList &out)
    {
        qsizetype content = end;
        while (content > start && m_text.at(content - 1).isSpace())
            --content;
        if (m_lineEnd == m_lineStart) {
            // An empty line takes the phrase, whatever its width.
            m_contentEnd = content > start ? content : m_lineStart;
            m_lineEnd = end;
            cutOverlong(out);
        } else if (content == start) {
            // Spaces only: they take no room at the end of the line.
            m_lineEnd = end;
        } else if (widthOf(m_lineStart, content) <= m_width) {
            m_contentEnd = content;
            m_lineEnd = end;
        } else {
            out.append(m_text.mid(m_lineStart, m_lineEnd - m_lineStart).toString());
            m_lineStart = start;
            m_contentEnd = content;
            m_lineEnd = end;
            cutOverlong(out);
        }
    }

    // A phrase wider than a line (a long path, a long name) is broken where it has to be,
    // as a label would break it: each piece the most that fits, found by doubling then
    // halving the length tried, so a piece costs about what its own characters cost to
    // measure, however long the rest is.
    void cutOverlong(QStringList &out)
    {
        while (m_contentEnd - m_lineStart > 1) {
            const qsizetype left = m_contentEnd - m_lineStart;
            qsizetype fits = 0; // known to fit
            qsizetype tried = 1;
            while (tried < left && widthOf(m_lineStart, m_lineStart + tried) <= m_width) {
                fits = tried;
                tried = std::min(tried * 2, left);
            }
            if (tried == left && widthOf(m_lineStart, m_contentEnd) <= m_width)
                return; // the rest fits
            // fits < cut <= tried: the longest that fits.
            qsizetype over = tried;
            while (over - fits > 1) {
                const qsizetype middle = fits + (over - fits) / 2;
                if (widthOf(m_lineStart, m_lineStart + middle) <= m_width)
                    fits = middle;
                else
                    over = middle;
            }
            // Never inside a character (between the halves of a surrogate pair, before a
            // combining mark); a first character wider than a line goes whole.
            auto inside = [&](qsizetype at) { return m_text.at(at).isLowSurrogate() || m_text.at(at).isMark(); };
            qsizetype cut = m_lineStart + std::max<qsizetype>(fits, 1);
            while (cut > m_lineStart + 1 && inside(cut))
                --cut;
            while (cut < m_contentEnd && inside(cut))
                ++cut;
            out.append(m_text.mid(m_lineStart, cut - m_lineStart).toString());
            m_lineStart = cut;
        }
    }

    QStringView m_text;
    const QFontMetricsF &m_metrics;
    qreal m_width;
    qsizetype m_lineStart = 0;
    qsizetype m_lineEnd = 0;
    qsizetype m_contentEnd = 0;
};

// One line kept whole: a word joiner wherever a label could end a line inside it, its
// spaces inside no-break spaces (a label ends a line at any plain space).
QString keptWhole(const QString &line)
{
    qsizetype content = line.size();
    while (content > 0 && line.at(content - 1).isSpace())
        --content;
    QString out;
    out.reserve(line.size() * 2);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (i > 0 && i < content) {
            breaks.setPosition(i);
            if (breaks.isAtBoundary())
                out += QChar(PhraseBreaks::joiner);
        }
        const QChar c = line.at(i);
        out += (c == QLatin1Char(' ') && i < content) ? QChar(QChar::Nbsp) : c;
        // Never taken for markup: a box shows its informative text as rich text when it
        // looks like some ("<b>", "&lt;"), and a joiner after "<" or "&" makes it look
        // like none.
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            out += QChar(PhraseBreaks::joiner);
    }
    return out;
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

} // namespace

QStringList AlertLayout::lines(const QString &text, const QFont &font, int width)
{
    const QFontMetricsF metrics(font);
    const QList<bool> ends = PhraseBreaks::boundaries(text);
    QStringList out;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !TextLines::isLineBreak(text.at(end)))
            ++end;
        ParagraphLines(QStringView(text).mid(start, end - start), metrics, width)
            .wrap(ends.mid(start, end - start + 1), out);
        start = end + 1;
    }
    return out;
}

QString AlertLayout::shownText(const QString &text, const QFont &font, int width)
{
    QStringList shown = lines(text, font, width);
    for (QString &line : shown)
        line = keptWhole(line);
    return shown.join(QLatin1Char('\n'));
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

void AlertLayout::setInformativeText(QMessageBox &box, const QString &text)
{
    box.setProperty(kGivenTextProperty, text);
    box.setInformativeText(text.isEmpty() ? QString() : shownText(text, box.font()));
    box.setAccessibleDescription(text);
}

QString AlertLayout::informativeText(const QMessageBox &box)
{
    return box.property(kGivenTextProperty).toString();
}

void AlertLayout::setIcon(QMessageBox &box, QMessageBox::Icon icon)
{
    box.setProperty(kGivenIconProperty, int(icon));
    const QStyle::StandardPixmap standard = standardPixmapOf(icon);
    if (standard == QStyle::SP_CustomBase) {
        box.setIcon(QMessageBox::NoIcon);
        return;
    }
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    box.setIconPixmap(iconPixmap(box.style()->standardIcon(standard, nullptr, &box), size, box.devicePixelRatioF()));
}

QMessageBox::Icon AlertLayout::icon(const QMessageBox &box)
{
    const QVariant given = box.property(kGivenIconProperty);
    return given.isValid() ? QMessageBox::Icon(given.toInt()) : box.icon();
}
