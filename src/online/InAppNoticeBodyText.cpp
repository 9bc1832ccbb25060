#include "online/InAppNoticeBodyText.h"

#include <QTextBlock>
#include <QTextCursor>

#include "online/InAppNoticeDesign.h"

InAppNoticeBodyText::InAppNoticeBodyText(const QString &text, QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // A bar only when there is something to scroll: a body that fits shows none.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(InAppNoticeDesign::systemFont(14));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    setAccessibleName(QStringLiteral("正文"));
    setBodyText(text);
}

namespace {

// A body this long is surely taller than any place that shows it, so its height is not
// measured (that would lay the whole text out at once).
constexpr int kMeasuredCharacters = 4000;

// Where a paragraph piece of at most `limit` characters from `from` best ends: after the
// last space or punctuation in its final tenth, else at the limit (never inside a
// surrogate pair).
qsizetype pieceEnd(const QString &text, qsizetype from, qsizetype limit)
{
    const qsizetype hardEnd = from + limit;
    for (qsizetype i = hardEnd; i > hardEnd - limit / 10; --i) {
        const QChar c = text.at(i - 1);
        if (c.isSpace() || c.isPunct())
            return i;
    }
    return text.at(hardEnd - 1).isHighSurrogate() ? hardEnd - 1 : hardEnd;
}

} // namespace

QString InAppNoticeBodyText::displayText(const QString &body)
{
    QString shown = body;
    QString note;
    if (body.size() > MaxShownCharacters) {
        qsizetype cut = MaxShownCharacters;
        if (body.at(cut - 1).isHighSurrogate())
            --cut;
        shown = body.left(cut);
        note = QStringLiteral("\n\n……（正文过长，仅显示前 %1 字，共 %2 字）").arg(cut).arg(body.size());
    }
    QString out;
    out.reserve(shown.size() + shown.size() / MaxParagraphCharacters + note.size());
    qsizetype start = 0;
    while (start <= shown.size()) {
        qsizetype end = shown.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = shown.size();
        qsizetype from = start;
        while (end - from > MaxParagraphCharacters) {
            const qsizetype to = pieceEnd(shown, from, MaxParagraphCharacters);
            out += QStringView(shown).mid(from, to - from);
            out += QLatin1Char('\n');
            from = to;
        }
        out += QStringView(shown).mid(from, end - from);
        if (end < shown.size())
            out += QLatin1Char('\n');
        start = end + 1;
    }
    return out + note;
}

void InAppNoticeBodyText::setBodyText(const QString &text)
{
    setPlainText(displayText(text));
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    moveCursor(QTextCursor::Start);
    emit contentHeightChanged();
}

int InAppNoticeBodyText::contentHeight() const
{
    if (document()->characterCount() > kMeasuredCharacters)
        return QWIDGETSIZE_MAX;
    return int(document()->size().height()) + 2 * frameWidth();
}

void InAppNoticeBodyText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    emit contentHeightChanged();
}

void InAppNoticeBodyText::setPreferredHeight(int height)
{
    if (height == m_preferredHeight)
        return;
    m_preferredHeight = height;
    updateGeometry();
}

QSize InAppNoticeBodyText::sizeHint() const
{
    const QSize usual = QTextEdit::sizeHint();
    return m_preferredHeight < 0 ? usual : QSize(usual.width(), m_preferredHeight);
}
