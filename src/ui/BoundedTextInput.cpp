#include "ui/BoundedTextInput.h"

#include "ui/CtrlTabFocus.h"
#include "ui/SchemeColours.h"

#include <QAccessible>
#include <QApplication>
#include <algorithm>
#include <limits>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <memory>
#include <optional>

BoundedPlainTextEdit::BoundedPlainTextEdit(QWidget *parent, qsizetype maximumCharacters)
    : QPlainTextEdit(parent), m_maximum(maximumCharacters)
{
    // Before the document lays the change out, so a long paragraph is never laid out
    // wrapping at word boundaries.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { followParagraphs(from, added); });
}

std::optional<bool> BoundedPlainTextEdit::focusStepOf(const QKeyEvent *event) const
{
    const int key = event->key();
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool backward = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Ctrl+Tab and Ctrl+Shift+Tab always; Shift+Tab where Tab types a tab (Qt would
    // otherwise keep it), so that going back never changes the text.
    if ((modifiers & Qt::ControlModifier) || (backward && !tabChangesFocus()))
        return !backward;
    return std::nullopt;
}

qsizetype BoundedPlainTextEdit::room(qsizetype wanted) const
{
    const QTextCursor cursor = textCursor();
    const qsizetype units = document()->characterCount() - 1; // without the last paragraph's end
    const qsizetype keptUnits = units - (cursor.selectionEnd() - cursor.selectionStart());
    // A text never has more characters than UTF-16 units: most of the time that settles it.
    if (wanted <= m_maximum - keptUnits)
        return wanted;
    const qsizetype kept = TextBounds::characterCount(toPlainText())
                           - TextBounds::characterCount(cursor.selectedText());
    return std::clamp<qsizetype>(m_maximum - kept, 0, wanted);
}

void BoundedPlainTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (const std::optional<bool> forward = focusStepOf(event)) {
        event->accept();
        // Past this editor's own answer, which keeps the focus while Tab types a tab.
        CtrlTabFocus::moveFrom(this, *forward);
        return;
    }
    if (!isReadOnly()) {
        // The keys that the editor turns into text.
        qsizetype adds = 0;
        const QString text = event->text();
        if (event == QKeySequence::InsertParagraphSeparator || event == QKeySequence::InsertLineSeparator)
            adds = 1;
        else if (!text.isEmpty() && (text.at(0).isPrint() || (text.at(0) == u'\t' && !tabChangesFocus())))
            adds = TextBounds::characterCount(text);
        if (adds > 0 && room(adds) < adds) {
            event->accept();
            Q_EMIT inputCut();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void BoundedPlainTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (isReadOnly() || commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    const qsizetype characters = TextBounds::characterCount(commit);
    const qsizetype fits = room(characters);
    if (fits == characters) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(commit.left(TextBounds::unitsOfFirstCharacters(commit, fits)), event->replacementStart(),
                        event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    Q_EMIT inputCut();
}

void BoundedPlainTextEdit::insertFromMimeData(const QMimeData *source)
{
    // A plain-text field inserts the plain text of what is pasted or dropped, read from
    // the source once and handed on in a copy of our own. An X11 clipboard can change
    // under a second look: the program that owned it may quit once it has served the
    // text, and then offers no format at all, and Qt 6.4 reads the first of a source's
    // formats unchecked (a paste crashed the program).
    if (isReadOnly() || !source)
        return;
    const QString text = source->text();
    if (text.isEmpty())
        return;
    const qsizetype characters = TextBounds::characterCount(text);
    const qsizetype fits = room(characters);
    if (fits > 0) {
        QMimeData plain;
        plain.setText(fits == characters ? text : text.left(TextBounds::unitsOfFirstCharacters(text, fits)));
        QPlainTextEdit::insertFromMimeData(&plain);
    }
    if (fits < characters)
        Q_EMIT inputCut();
}

void BoundedPlainTextEdit::followParagraphs(int from, int added)
{
    QTextDocument *doc = document();
    const bool wholeText = from == 0 && added >= doc->characterCount() - 1;
    bool longOne = false;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= from + added; b = b.next()) {
        if (b.length() > longParagraph) {
            // Painting the cursor and answering where it is would otherwise lay the
            // paragraph out again each time.
            b.layout()->setCacheEnabled(true);
            longOne = true;
        }
    }
    // Once wrapping anywhere, the field keeps to it until it is given a new text.
    if (longOne)
        setWordWrapMode(QTextOption::WrapAnywhere);
    else if (wholeText)
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

BoundedLineValidator::BoundedLineValidator(qsizetype maximumCharacters, QObject *parent)
    : QValidator(parent), m_maximum(maximumCharacters)
{
}

QValidator::State BoundedLineValidator::validate(QString &input, int &pos) const
{
    if (TextBounds::fitsCharacters(input, m_maximum))
        return Acceptable;
    // What the edit added ends at the cursor: the excess goes from there backwards, then
    // (for a whole text set at once) from the end.
    qsizetype excess = TextBounds::characterCount(input) - m_maximum;
    qsizetype start = std::clamp<qsizetype>(pos, 0, input.size());
    const qsizetype end = start;
    for (; excess > 0 && start > 0; --excess) {
        const bool pair = start >= 2 && input.at(start - 1).isLowSurrogate() && input.at(start - 2).isHighSurrogate();
        start -= pair ? 2 : 1;
    }
    input.remove(start, end - start);
    pos = int(start);
    if (excess > 0)
        input.truncate(TextBounds::unitsOfFirstCharacters(input, m_maximum));
    Q_EMIT const_cast<BoundedLineValidator *>(this)->inputCut();
    return Acceptable;
}

namespace BoundedTextInput {

QString cutNotice(qsizetype maximumCharacters)
{
    return QStringLiteral("已达 %1的上限，超出的部分没有加入。").arg(TextBounds::characterBoundText(maximumCharacters));
}

QColor noticeColour(const QPalette &around)
{
    const QColor text = around.color(QPalette::WindowText);
    const QColor window = around.color(QPalette::Window);
    constexpr double share = 0.6;
    return QColor::fromRgbF(float(share * text.redF() + (1 - share) * window.redF()),
                            float(share * text.greenF() + (1 - share) * window.greenF()),
                            float(share * text.blueF() + (1 - share) * window.blueF()));
}

void bound(QLineEdit *field, qsizetype maximumCharacters)
{
    // Qt's own bound counts UTF-16 units: room for the characters at two units each, the
    // validator cuts to the characters.
    field->setMaxLength(int(std::min<qsizetype>(2 * maximumCharacters, std::numeric_limits<int>::max())));
    field->setValidator(new BoundedLineValidator(maximumCharacters, field));
}

namespace {

// Shows the notice on a cut and hides it at the next change of the text that came
// without one (the change that a cut makes comes in the same turn of the event loop).
template<typename Field, typename Source, typename CutSignal>
QLabel *noticeFor(Field *field, Source *source, CutSignal cutSignal, qsizetype maximumCharacters, QWidget *parent)
{
    auto *notice = new QLabel(cutNotice(maximumCharacters), parent);
    notice->setFont(noticeFont());
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    notice->setAccessibleName(notice->text());
    notice->setForegroundRole(QPalette::WindowText);
    SchemeColours::follow(notice, QPalette::WindowText, noticeColour);
    notice->hide();
    auto justCut = std::make_shared<bool>(false);
    QObject::connect(source, cutSignal, notice, [notice, justCut] {
        *justCut = true;
        QTimer::singleShot(0, notice, [justCut] { *justCut = false; });
        notice->show();
        QAccessibleEvent shown(notice, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
    });
    QObject::connect(field, &Field::textChanged, notice, [notice, justCut] {
        if (!*justCut)
            notice->hide();
    });
    return notice;
}

} // namespace

QFont noticeFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

QLabel *makeNotice(BoundedPlainTextEdit *field, QWidget *parent)
{
    return noticeFor(field, field, &BoundedPlainTextEdit::inputCut, field->maximumCharacters(), parent);
}

QLabel *makeNotice(QLineEdit *field, QWidget *parent)
{
    auto *validator = qobject_cast<const BoundedLineValidator *>(field->validator());
    if (!validator) {
        bound(field);
        validator = qobject_cast<const BoundedLineValidator *>(field->validator());
    }
    auto *source = const_cast<BoundedLineValidator *>(validator);
    return noticeFor(field, source, &BoundedLineValidator::inputCut, validator->maximumCharacters(), parent);
}

} // namespace BoundedTextInput
