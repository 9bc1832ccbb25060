#pragma once
#include <QTextEdit>

// The body of a notice: read-only, selectable plain text at 14 with 5 of line spacing in
// a scroll view with visible scroll bars. The text is set as plain text, so markup in a
// notice shows as the characters it is made of, and nothing in it is a link.
class InAppNoticeBodyText : public QTextEdit
{
    Q_OBJECT
public:
    explicit InAppNoticeBodyText(const QString &text, QWidget *parent = nullptr);
    void setBodyText(const QString &text);
    QString bodyText() const { return toPlainText(); }
    // The height the text needs at the current width (for the pop-up's 170 to 260 range).
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void contentHeightChanged();
};
