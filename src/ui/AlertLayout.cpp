#include "ui/AlertLayout.h"

#include "ui/PhraseBreaks.h"
#include "ui/RoomScrollArea.h"
#include "ui/ScreenRoom.h"
#include "ui/TextLines.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kGivenTextProperty = "kestavonAlertText";
constexpr const char *kGivenIconProperty = "kestavonAlertIcon";

// Where one line lies in the text: [start, end).
struct LineRange
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// One paragraph (no line breaks in it) cut into lines, given as places in the whole text
// (the paragraph starts at `offset`).
class ParagraphLines
{
public:
    ParagraphLines(QStringView paragraph, qsizetype offset, const QFontMetricsF &metrics, qreal width)
        : m_text(paragraph), m_offset(offset), m_metrics(metrics), m_width(width)
    {
    }

    // Appends the lines; `ends` says where a line may end in the paragraph (0 to its size).
    // The paragraph's end ends its last phrase, whatever comes after it in the text (a
    // word that goes on past a line break is two).
    void wrap(const QList<bool> &ends, QList<LineRange> &out)
    {
        if (m_text.isEmpty()) {
            append(0, 0, out);
            return;
        }
        // The line [m_lineStart, m_lineEnd); its text up to m_contentEnd is what takes
        // room (spaces at the end of a line take none).
        qsizetype phraseStart = 0;
        for (qsizetype end = 1; end <= m_text.size(); ++end) {
            if (!ends.at(end) && end < m_text.size())
                continue;
            addPhrase(phraseStart, end, out);
            phraseStart = end;
        }
        append(m_lineStart, m_lineEnd, out);
    }

private:
    void append(qsizetype start, qsizetype end, QList<LineRange> &out) const
    {
        out.append({m_offset + start, m_offset + end});
    }

    qreal widthOf(qsizetype from, qsizetype to) const
    {
        return to > from ? m_metrics.horizontalAdvance(m_text.mid(from, to - from).toString()) : 0;
    }

    void addPhrase(qsizetype start, qsizetype end, QList<LineRange> &out)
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
            append(m_lineStart, m_lineEnd, out);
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
    void cutOverlong(QList<LineRange> &out)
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
            // Nor before a mark no line starts with (a comma, a full stop, a closing bracket):
            // the character before it goes to the next line with it (unless the line holds
            // nothing else).
            auto startsNoLine = [&](qsizetype at) {
                return at < m_contentEnd && !PhraseBreaks::mayStartALine(m_text.at(at).unicode());
            };
            qsizetype cut = m_lineStart + std::max<qsizetype>(fits, 1);
            qsizetype before = cut;
            while (before > m_lineStart + 1 && (inside(before) || startsNoLine(before)))
                --before;
            if (!startsNoLine(before))
                cut = before;
            while (cut > m_lineStart + 1 && inside(cut))
                --cut;
            while (cut < m_contentEnd && inside(cut))
                ++cut;
            append(m_lineStart, cut, out);
            m_lineStart = cut;
        }
    }

    QStringView m_text;
    qsizetype m_offset;
    const QFontMetricsF &m_metrics;
    qreal m_width;
    qsizetype m_lineStart = 0;
    qsizetype m_lineEnd = 0;
    qsizetype m_contentEnd = 0;
};

// The lines of the text at most `width` wide, as places in the text.
QList<LineRange> lineRanges(const QString &text, const QFont &font, int width)
{
    const QFontMetricsF metrics(font);
    const QList<bool> ends = PhraseBreaks::boundaries(text);
    QList<LineRange> out;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && !TextLines::isLineBreak(text.at(end)))
            ++end;
        ParagraphLines(QStringView(text).mid(start, end - start), start, metrics, width)
            .wrap(ends.mid(start, end - start + 1), out);
        // CR LF ends one line.
        const bool crlf = end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n';
        start = end + (crlf ? 2 : 1);
    }
    return out;
}

// The text as an alert shows it, and for each place of it (its size included) the place
// of the given text it stands for: a character put in (a joiner, a line break between
// the lines of a paragraph) stands for the place of the next given character.
struct ShownText
{
    QString text;
    QList<qsizetype> places;

    void add(QChar c, qsizetype place)
    {
        text += c;
        places.append(place);
    }
};

// Each line kept whole: a word joiner wherever a label could end a line inside it, its
// spaces inside no-break spaces (a label ends a line at any plain space); the lines
// separated by line breaks.
ShownText shownWithPlaces(const QString &text, const QFont &font, int width)
{
    ShownText shown;
    shown.text.reserve(text.size() * 2);
    shown.places.reserve(text.size() * 2 + 1);
    const QList<LineRange> ranges = lineRanges(text, font, width);
    for (qsizetype n = 0; n < ranges.size(); ++n) {
        const auto [start, end] = ranges.at(n);
        if (n > 0) {
            // The text's own line break, else one put in where the paragraph wraps.
            const bool own = ranges.at(n - 1).end < start;
            shown.add(QLatin1Char('\n'), own ? start - 1 : start);
        }
        const QString line = text.mid(start, end - start);
        qsizetype content = line.size();
        while (content > 0 && line.at(content - 1).isSpace())
            --content;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
        for (qsizetype i = 0; i < line.size(); ++i) {
            if (i > 0 && i < content) {
                breaks.setPosition(i);
                if (breaks.isAtBoundary())
                    shown.add(QChar(PhraseBreaks::joiner), start + i);
            }
            const QChar c = line.at(i);
            shown.add((c == QLatin1Char(' ') && i < content) ? QChar(QChar::Nbsp) : c, start + i);
            // Never taken for markup: a box shows its informative text as rich text when it
            // looks like some ("<b>", "&lt;"), and a joiner after "<" or "&" makes it look
            // like none.
            if (c == QLatin1Char('<') || c == QLatin1Char('&'))
                shown.add(QChar(PhraseBreaks::joiner), start + i + 1);
        }
    }
    shown.places.append(text.size());
    return shown;
}

// What a copy of the label that shows an alert's text gives: the text as given. The label
// shows it with joiners, no-break spaces and line breaks put in, and Qt copies what it
// shows (the clipboard, and on X11 the selection as soon as the mouse has selected): so
// once a copy of the label's selection is made, the copy is made again of the given
// text that the selection shows.
class GivenTextCopy : public QObject
{
public:
    explicit GivenTextCopy(QLabel *label)
        : QObject(label), m_label(label)
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, &GivenTextCopy::copied);
    }

    void setText(const QString &given, const ShownText &shown)
    {
        m_given = given;
        m_shown = shown;
    }

private:
    // A copy as Qt makes it: paragraph and line separators as line breaks, no-break spaces
    // as spaces.
    static QString asCopied(QString text)
    {
        for (QChar &c : text) {
            if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
                c = QLatin1Char('\n');
            else if (c == QChar::Nbsp)
                c = QLatin1Char(' ');
        }
        return text;
    }

    void copied(QClipboard::Mode mode)
    {
        // Only while the label has a selection: the copy is read only then (another
        // program's copy may have to be fetched from it).
        if (!m_label->hasSelectedText() || m_label->text() != m_shown.text)
            return;
        QClipboard *clipboard = QGuiApplication::clipboard();
        const qsizetype start = m_label->selectionStart();
        const qsizetype end = start + m_label->selectedText().size();
        if (start < 0 || end > m_shown.text.size())
            return;
        const QMimeData *data = clipboard->mimeData(mode);
        if (!data || data->text() != asCopied(m_shown.text.mid(start, end - start)))
            return; // a copy of something else
        const qsizetype from = m_shown.places.at(start);
        const QString given = m_given.mid(from, m_shown.places.at(end) - from);
        if (given != data->text())
            clipboard->setText(given, mode);
    }

    QLabel *m_label;
    QString m_given;
    ShownText m_shown;
};

// The label of the box that shows `shown` (the last made, should the box's own text read
// the same).
QLabel *labelShowing(QMessageBox &box, const QString &shown)
{
    const QList<QLabel *> labels = box.findChildren<QLabel *>();
    for (auto it = labels.crbegin(); it != labels.crend(); ++it)
        if ((*it)->text() == shown)
            return *it;
    return nullptr;
}

// Keeps an alert's text in a scroll area of its own (the box lays its labels out anew when
// given an icon or a text for the first time, and takes the label back then) and the box
// wide enough for its title. It acts when the box shows, before the box takes its size.
class AlertKeeper : public QObject
{
public:
    explicit AlertKeeper(QMessageBox &box) : QObject(&box), m_box(box) { box.installEventFilter(this); }

    static AlertKeeper *of(QMessageBox &box)
    {
        for (QObject *child : box.children())
            if (auto *keeper = dynamic_cast<AlertKeeper *>(child))
                return keeper;
        return new AlertKeeper(box);
    }

    // The label that shows the text goes into the text's scroll area, in the label's place.
    void wrap(QLabel *label)
    {
        if (!m_area) {
            m_area = new RoomScrollArea(nullptr, &m_box);
            m_area->setObjectName(QStringLiteral("kestavonAlertText"));
            m_area->setKeysScroll(true);
        }
        if (!label) {
            m_area->hide();
            return;
        }
        auto *grid = qobject_cast<QGridLayout *>(m_box.layout());
        if (m_area->widget() == label && label->parentWidget() == m_area->viewport())
            return;
        if (!grid || grid->indexOf(label) < 0)
            return;
        delete grid->replaceWidget(label, m_area);
        if (m_area->widget() == label)
            m_area->takeWidget();
        m_area->setContent(label);
        label->show();
        m_area->show();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_box && event->type() == QEvent::Show) {
            if (QLabel *label = m_label)
                wrap(label);
            fitTitle();
            watchScreen();
        } else if (watched == &m_box && event->type() == QEvent::Move && m_box.isVisible()) {
            fitTitle();
        }
        return false;
    }

    void setLabel(QLabel *label) { m_label = label; }

private:
    // The window manager shows the title in its title bar between its buttons, centred in
    // the bar (openbox, GNOME's): the box is at least as wide as the title in a bold font
    // and three squares of a title bar's height, at least 24 pixels, on either side of it
    // (the three buttons on one side take as much room on the other), through the button
    // row, which spans the box. Again once the window manager has framed the box (it
    // moves it then): its title bar may be taller than the guess.
    void fitTitle()
    {
        auto *buttons = m_box.findChild<QDialogButtonBox *>();
        const QLayout *layout = m_box.layout();
        if (!buttons || !layout)
            return;
        QFont bold = m_box.font();
        bold.setBold(true);
        const int square = std::max(24, ScreenRoom::frameMargins(&m_box).top());
        const QMargins margins = layout->contentsMargins();
        const int title = QFontMetrics(bold).horizontalAdvance(m_box.windowTitle()) + 6 * square;
        buttons->setMinimumWidth(std::min(title, ScreenRoom::room(&m_box).width()) - margins.left() - margins.right());
    }

    // A change of the screen's room gives the text another height: the box takes its size
    // anew (ScreenRoom puts it back into the screen).
    void watchScreen()
    {
        QScreen *screen = m_box.screen();
        if (!screen || screen == m_screen)
            return;
        if (m_screen)
            disconnect(m_screen, nullptr, this, nullptr);
        m_screen = screen;
        connect(screen, &QScreen::availableGeometryChanged, this, [this] {
            if (!m_box.isVisible() || !m_area || !m_area->widget())
                return;
            m_area->fit();
            // setText sizes the box anew; setInformativeText would lay its grid out anew
            // and take the label back out of the area.
            m_box.setText(m_box.text());
        });
    }

    QMessageBox &m_box;
    QPointer<QLabel> m_label;
    QPointer<RoomScrollArea> m_area;
    QPointer<QScreen> m_screen;
};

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
    QStringList out;
    for (const auto &[start, end] : lineRanges(text, font, width))
        out.append(text.mid(start, end - start));
    return out;
}

QString AlertLayout::cutToLines(const QString &text, const QFont &font, int maximumLines, int width)
{
    maximumLines = std::max(maximumLines, 2);
    // Only as much of the text is laid out as the lines can hold: a line holds about one
    // character per pixel of its width at most, and each line break ends one. Marks on a
    // letter take no width: a text of them is laid out further, a doubling at a time.
    qsizetype looked = std::min<qsizetype>(text.size(), qsizetype(maximumLines + 1) * (width + 1));
    QList<LineRange> ranges;
    for (;;) {
        ranges = lineRanges(text.left(looked), font, width);
        if (looked == text.size()) {
            if (ranges.size() <= maximumLines)
                return text;
            break;
        }
        // The last line laid out may go on past what was looked at (even inside a
        // character): only the lines before it are whole.
        if (ranges.size() >= maximumLines)
            break;
        looked = std::min(text.size(), looked * 2);
    }
    // What is left out: the lines from the first one not shown, in characters as a person
    // counts them (a letter with its marks, CR LF: one each).
    const qsizetype rest = ranges.at(maximumLines - 1).start;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text.constData() + rest, text.size() - rest);
    qsizetype left = 0;
    while (characters.toNextBoundary() != -1)
        ++left;
    return text.left(ranges.at(maximumLines - 2).end) + QStringLiteral("\n……（后面还有 ") + QString::number(left)
        + QStringLiteral(" 个字未显示）");
}

QString AlertLayout::shownText(const QString &text, const QFont &font, int width)
{
    return shownWithPlaces(text, font, width).text;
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

void AlertLayout::setInformativeText(QMessageBox &box, const QString &given)
{
    box.setProperty(kGivenTextProperty, given);
    // A text of any length: as much as an alert holds, scrolling inside it.
    const QString text = given.isEmpty() ? given : cutToLines(given, box.font(), mostLines);
    box.setAccessibleDescription(text);
    AlertKeeper *keeper = AlertKeeper::of(box);
    if (text.isEmpty()) {
        keeper->wrap(nullptr);
        box.setInformativeText(QString());
        return;
    }
    const ShownText shown = shownWithPlaces(text, box.font(), maximumTextWidth);
    box.setInformativeText(shown.text);
    QLabel *label = labelShowing(box, shown.text);
    keeper->setLabel(label);
    keeper->wrap(label);
    // The label reads out, and copies, the text as given.
    if (label) {
        label->setAccessibleName(text);
        GivenTextCopy *copy = nullptr;
        for (QObject *child : label->children())
            if (!copy)
                copy = dynamic_cast<GivenTextCopy *>(child);
        if (!copy)
            copy = new GivenTextCopy(label);
        copy->setText(text, shown);
    }
}

QString AlertLayout::informativeText(const QMessageBox &box)
{
    return box.property(kGivenTextProperty).toString();
}

void AlertLayout::setIcon(QMessageBox &box, QMessageBox::Icon icon)
{
    AlertKeeper::of(box);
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
