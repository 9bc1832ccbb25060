#pragma once
// The text of a note window: plain text kept 8 points from the window's left and right
// edges (4 from the view's document margin, 4 more around the view) and 4 from its top and
// bottom. Its caret stands in the point just before the character it precedes: Qt draws
// a caret over the first column of that character, which covers a Chinese character that
// starts at its very edge.
#include <QPlainTextEdit>

class StickyNoteTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int horizontalInset = 4; // around the view, beside the document margin
    static constexpr int caretWidth = 1;

    explicit StickyNoteTextView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
