#pragma once
// Edit fields that take at most a number of characters (code points, TextBounds), and the
// notice under a field that says when it cut what came in. Past the bound, a paste, a
// drop, an input method's text or a typed key is cut to what fits (a typed key at the
// bound adds nothing), and the field's notice shows "已达 … 的上限，超出的部分没有加入。"
// until the field's text next changes without a cut.
//
// The multi-line field also stays responsive with a long paragraph: Qt lays out a changed
// paragraph whole on every keystroke, and wrapping at word boundaries costs, per line,
// the rest of a run without a break opportunity, so a paragraph of 1,000,000 letters
// without a space took minutes. A field whose paragraph passes longParagraph characters
// wraps anywhere instead (each line then costs its own length) and keeps that
// paragraph's layout between paints, so a keystroke costs one layout of it
// (bench/text_field_keystroke_bench).
//
// In the multi-line field Tab types a tab unless the owner makes Tab move the focus
// (setTabChangesFocus), as in GTK's text views; Ctrl+Tab and Ctrl+Shift+Tab always leave
// the field for the next and the previous control, and so does Shift+Tab where Tab types
// a tab (it types nothing).
#include "model/TextBounds.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QValidator>

#include <optional>

class QLabel;
class QLineEdit;

class BoundedPlainTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    // A paragraph longer than this wraps the field anywhere.
    static constexpr int longParagraph = 10'000;

    explicit BoundedPlainTextEdit(QWidget *parent = nullptr,
                                  qsizetype maximumCharacters = TextBounds::maximumTextCharacters);
    qsizetype maximumCharacters() const { return m_maximum; }

Q_SIGNALS:
    // Some input did not fit and was cut (or, at the bound, not added at all).
    void inputCut();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Where a key moves the focus out of the field (true: forward), none when it does not.
    std::optional<bool> focusStepOf(const QKeyEvent *event) const;
    // How many of `wanted` characters fit in place of the selection.
    qsizetype room(qsizetype wanted) const;
    void followParagraphs(int from, int added);

    qsizetype m_maximum;
};

// A single-line field's bound: the validator cuts what an edit added past it (keeping the
// text before and after the cursor), so the field holds at most `maximum` characters. A
// cut clears the field's undo history (Qt starts it anew when a validator changes the
// text). A longer text that the program sets is cut the same way.
class BoundedLineValidator : public QValidator
{
    Q_OBJECT
public:
    explicit BoundedLineValidator(qsizetype maximumCharacters, QObject *parent = nullptr);
    State validate(QString &input, int &pos) const override;
    qsizetype maximumCharacters() const { return m_maximum; }

Q_SIGNALS:
    void inputCut();

private:
    qsizetype m_maximum;
};

namespace BoundedTextInput {

// The bound of the single-line fields (names): the 32,767 that these fields always took,
// now counted in characters; a line that long still answers every keystroke at once.
inline constexpr qsizetype maximumLineCharacters = 32'767;

// "已达 100 万个字符的上限，超出的部分没有加入。"
QString cutNotice(qsizetype maximumCharacters);

// Gives a line field its bound (maximumLineCharacters).
void bound(QLineEdit *field, qsizetype maximumCharacters = maximumLineCharacters);

// The colour of every field's notice: the window's text colour at 60 % over the window
// of the palette around it, a grey that stands about 5.5:1 against the window in light
// and in dark.
QColor noticeColour(const QPalette &around);

// The notice's one font, under every field of every window: the program's text at 11
// pixels, medium (the sheets' subheadline).
QFont noticeFont();

// A word-wrapped label under a field, hidden until the field cuts an input; it then
// shows cutNotice until the field's text changes without a cut, in noticeColour (as the
// scheme changes) and noticeFont. The caller places it.
QLabel *makeNotice(BoundedPlainTextEdit *field, QWidget *parent);
QLabel *makeNotice(QLineEdit *field, QWidget *parent); // the field is bound first

} // namespace BoundedTextInput
