#pragma once
// The text of a note window: plain text kept 8 points from the window's left and right
// edges (4 from the view's document margin, 4 more around the view) and 4 from its top and
// bottom. Its caret stands in the point just before the character it precedes: Qt draws
// a caret over the first column of that character, which covers a Chinese character that
// starts at its very edge. It takes at most TextBounds::maximumTextCharacters, as the
// sheets' content fields do (what comes in past that is cut; the window shows the notice).
#include "ui/BoundedTextInput.h"

class StickyNoteTextView : public BoundedPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int horizontalInset = 4; // around the view, beside the document margin
    static constexpr int caretWidth = 1;

    explicit StickyNoteTextView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
