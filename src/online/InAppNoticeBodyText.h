#pragma once
#include <QTextEdit>

// The body of a notice: read-only, selectable plain text at 14 with 5 of line spacing in
// a scroll view whose bar shows when the body scrolls. The text is set as plain text, so markup in a
// notice shows as the characters it is made of, and nothing in it is a link. A very long
// body shows its beginning with a line that says so, and an endless paragraph is shown
// in pieces, so laying the text out never holds the window (at its start, or scrolled to
// its end).
class InAppNoticeBodyText : public QTextEdit
{
    Q_OBJECT
public:
    // The most characters shown: about a hundred pages of the notice window.
    static constexpr int MaxShownCharacters = 100000;
    // The longest paragraph laid out in one piece; a longer one is broken where it has a
    // space or punctuation, else at this length.
    static constexpr int MaxParagraphCharacters = 2000;

    explicit InAppNoticeBodyText(const QString &text, QWidget *parent = nullptr);
    // The text as it is shown for a body.
    static QString displayText(const QString &body);
    void setBodyText(const QString &text);
    QString bodyText() const { return toPlainText(); }
    // The height the text needs at the current width (for the pop-up's 170 to 260 range).
    int contentHeight() const;
    // The height the body asks for in a layout (a text box's usual one until set).
    void setPreferredHeight(int height);
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void contentHeightChanged();

private:
    int m_preferredHeight = -1;
};
