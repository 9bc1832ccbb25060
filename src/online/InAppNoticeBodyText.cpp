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
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(InAppNoticeDesign::systemFont(14));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    setAccessibleName(QStringLiteral("正文"));
    setBodyText(text);
}

void InAppNoticeBodyText::setBodyText(const QString &text)
{
    setPlainText(text);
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
    return int(document()->size().height()) + 2 * frameWidth();
}

void InAppNoticeBodyText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    emit contentHeightChanged();
}
