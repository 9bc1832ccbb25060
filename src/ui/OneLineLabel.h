#pragma once
// One line of text that takes the room its layout leaves it and ends in an ellipsis when
// that is too little: a long name (line breaks shown as spaces) never widens its row.
// Only the start of the text is measured, so a name of any length costs no more than a
// short one.
#include <QLabel>
#include <QStringList>

class OneLineLabel : public QLabel
{
public:
    explicit OneLineLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as drawn at the label's width.
    QString shownText() const;
    // A text as such a line draws it in `width` with these metrics (also for rows that a
    // list's delegate draws).
    static QString shownText(const QString &text, const QFontMetrics &metrics, int width);
    // A text wrapped at word ends into at most `maxLines` lines of `width` (line breaks shown
    // as spaces), the last line, or a word wider than the width, drawn as such a line draws
    // it: cut with "…" where the text goes on.
    static QStringList shownLines(const QString &text, const QFont &font, int width, int maxLines);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int PreferredWidthLimit = 400;
};
