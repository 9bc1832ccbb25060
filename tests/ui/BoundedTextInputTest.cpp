// The bounded edit fields: what comes in past the bound is cut, counted in characters,
// the notice says so and goes at the next change; a long paragraph wraps anywhere.
#include "model/TextBounds.h"
#include "ui/BoundedTextInput.h"
#include "app/AccessibilityWiring.h"
#include "support/KeyboardStops.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// One character outside the Basic Multilingual Plane, stored by QString as a surrogate pair. Three
// of them have a size() of 6 but are 3 characters, so a count of units taken for a count of
// characters shows up in the tests below.
const QString kEmoji = QStringLiteral("\U0001F600");

TEST(TextBounds, CountsCharactersNotUnits)
{
    EXPECT_EQ(TextBounds::characterCount(u"abc"), 3);
    EXPECT_EQ(TextBounds::characterCount(kEmoji.repeated(3)), 3);
    EXPECT_EQ(TextBounds::characterCount(QString(QChar(0xD800)) + QStringLiteral("x")), 2); // a lone surrogate is one
    // Ten units but five characters, so the text exactly fills a bound of 5; the added letter in
    // the next check makes it six.
    EXPECT_TRUE(TextBounds::fitsCharacters(kEmoji.repeated(5), 5));
    EXPECT_FALSE(TextBounds::fitsCharacters(kEmoji.repeated(5) + QStringLiteral("a"), 5));
    // A cut never splits a pair.
    EXPECT_EQ(TextBounds::unitsOfFirstCharacters(QStringLiteral("a") + kEmoji + QStringLiteral("b"), 2), 3);
    // 万 is 10,000, so 1,000,000 reads as 100 of them, while 32,767 keeps its digits, grouped in
    // threes.
    EXPECT_EQ(TextBounds::characterBoundText(1'000'000), QStringLiteral("100 万个字符"));
    EXPECT_EQ(TextBounds::characterBoundText(32'767), QStringLiteral("32,767 个字符"));
    EXPECT_EQ(TextBounds::byteBoundText(4 * 1024 * 1024), QStringLiteral("4 MiB（4,194,304 字节）"));
    EXPECT_EQ(BoundedTextInput::cutNotice(1'000'000), QStringLiteral("已达 100 万个字符的上限，超出的部分没有加入。"));
}

// What an X11 clipboard offers when the program that owns it serves one paste and quits
// (xclip -loops 1, a terminal closed after a copy): its text once, then no format at all.
class ServedOnceMimeData : public QMimeData
{
public:
    explicit ServedOnceMimeData(QString text) : m_text(std::move(text)) {}
    QStringList formats() const override
    {
        // Once the text has been served the list is empty, so a later paste finds no text format
        // to ask for.
        return m_served ? QStringList() : QStringList{QStringLiteral("text/plain")};
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType) const override
    {
        // A second request for the data gets an invalid QVariant, even from a caller that looked
        // at formats() before the first one. A paste that fetched the text twice, say to measure
        // it and then to insert it, would lose it here.
        if (m_served || mimeType != QStringLiteral("text/plain"))
            return {};
        m_served = true;
        return m_text;
    }

private:
    QString m_text;
    // Mutable because QMimeData declares both overrides const, yet serving the text has to be
    // remembered.
    mutable bool m_served = false;
};

// A multi-line field of 10 characters holding "abcdef", the cursor at the end.
struct PlainField
{
    // Declared before the field and the notice, whose initialisers take its address. It lives on
    // the stack and deletes its child widgets when the struct goes.
    QWidget window;
    BoundedPlainTextEdit *field = new BoundedPlainTextEdit(&window, 10);
    QLabel *notice = BoundedTextInput::makeNotice(field, &window);
    PlainField()
    {
        field->setPlainText(QStringLiteral("abcdef"));
        // setPlainText leaves the cursor at the start, where a paste would land before "abcdef"
        // instead of after it.
        field->moveCursor(QTextCursor::End);
        window.show();
        field->setFocus();
    }
    // The turn of the event loop in which a cut came ends.
    void settle() { QCoreApplication::processEvents(); }
};

// Runs each way text can come in on a fresh field with room for four more characters, then checks
// the text, the bound and the notice. For a row that cuts something, one further change has to
// hide the notice again.
TEST(BoundedPlainTextEdit, CutsWhatComesInPastTheBoundAndSaysSo)
{
    const struct
    {
        const char *what;
        std::function<void(BoundedPlainTextEdit *)> input;
        // A null string means the exact text is not checked, only that it keeps to the bound.
        QString expected;
        bool noticed;
    } rows[] = {
        {"a paste that fits",
         [](BoundedPlainTextEdit *f) {
             QApplication::clipboard()->setText(QStringLiteral("ghij"));
             f->paste();
         },
         QStringLiteral("abcdefghij"), false},
        {"a paste past the bound",
         [](BoundedPlainTextEdit *f) {
             // Six characters are there and eight come in, so the first four, "ghij", fit and
             // "klmn" is cut.
             QApplication::clipboard()->setText(QStringLiteral("ghijklmn"));
             f->paste();
         },
         QStringLiteral("abcdefghij"), true},
        {"emoji count once",
         [](BoundedPlainTextEdit *f) {
             // Six emoji are twelve units. Four characters are free, so four whole emoji go in; a
             // count by units would let in only two.
             QApplication::clipboard()->setText(kEmoji.repeated(6));
             f->paste();
         },
         QStringLiteral("abcdef") + kEmoji.repeated(4), true},
        {"a paste over a selection",
         [](BoundedPlainTextEdit *f) {
             // The selected text is replaced, so its six characters no longer count: all ten
             // places are free, and only "XYZ" is cut from the thirteen characters.
             f->selectAll();
             QApplication::clipboard()->setText(QStringLiteral("0123456789XYZ"));
             f->paste();
         },
         QStringLiteral("0123456789"), true},
        // An X11 clipboard whose owner has gone offers no format at all.
        {"a paste of an empty clipboard",
         [](BoundedPlainTextEdit *f) {
             // The clipboard takes ownership of the data, which is why it is allocated here and
             // not deleted.
             QApplication::clipboard()->setMimeData(new QMimeData);
             f->paste();
         },
         QStringLiteral("abcdef"), false},
        {"a paste from a program that quits once it has served it",
         [](BoundedPlainTextEdit *f) {
             QApplication::clipboard()->setMimeData(new ServedOnceMimeData(QStringLiteral("ghi")));
             // The first paste takes the text and makes nine characters. The second finds no
             // format and must change nothing, nor show the notice, as nothing was cut.
             f->paste();
             f->paste();
         },
         QStringLiteral("abcdefghi"), false},
        {"a paste of a picture alone",
         [](BoundedPlainTextEdit *f) {
             auto *picture = new QMimeData;
             // The data offers image/png and no text, so there is nothing to insert and nothing to
             // cut.
             picture->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
             QApplication::clipboard()->setMimeData(picture);
             f->paste();
         },
         QStringLiteral("abcdef"), false},
        {"a drop",
         [](BoundedPlainTextEdit *f) {
             // Eight characters dropped on six make fourteen, so a cut is certain. Where they land
             // depends on the text position under the point (5, 5), so the row leaves the expected
             // text null.
             QMimeData data;
             data.setText(QStringLiteral("ghijklmn"));
             QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(f->viewport(), &enter);
             QCoreApplication::sendEvent(f->viewport(), &drop);
         },
         QString(), true},
        {"typing at the bound",
         [](BoundedPlainTextEdit *f) {
             // These four keys fill the field to ten. The K and the Return after them must both be
             // refused: a line break counts as a character too.
             QTest::keyClicks(f, QStringLiteral("ghij"));
             QTest::keyClick(f, Qt::Key_K);
             QTest::keyClick(f, Qt::Key_Return);
         },
         QStringLiteral("abcdefghij"), true},
        {"an input method's text",
         [](BoundedPlainTextEdit *f) {
             // An input method commits its text in one event and not key by key. Of these six
             // characters the first four fit.
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("你好世界再见"));
             QCoreApplication::sendEvent(f, &commit);
         },
         QStringLiteral("abcdef你好世界"), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // A new field for each row, so that neither text nor notice carries over from the row
        // before.
        PlainField f;
        row.input(f.field);
        if (!row.expected.isNull()) {
            EXPECT_EQ(f.field->toPlainText(), row.expected);
        }
        EXPECT_LE(TextBounds::characterCount(f.field->toPlainText()), 10);
        // isVisibleTo asks whether the notice is hidden within its window, so the answer does not
        // hang on the window itself being on screen.
        EXPECT_EQ(f.notice->isVisibleTo(&f.window), row.noticed);
        if (row.noticed) {
            EXPECT_EQ(f.notice->text(), QStringLiteral("已达 10 个字符的上限，超出的部分没有加入。"));
            // The next change that comes without a cut takes the notice away.
            f.settle();
            // Takes the text below the bound, a change in which nothing is cut.
            QTest::keyClick(f.field, Qt::Key_Backspace);
            EXPECT_FALSE(f.notice->isVisibleTo(&f.window));
        }
    }
}

// A screen reader meets one focused object in a focused field, the field with its name;
// the area its text is drawn in said it was focused too, unnamed.
TEST(BoundedPlainTextEdit, AScreenReaderFindsOneFocusedObject)
{
    // As the program reads every scrolling control's inner area from its start.
    AccessibilityWiring::install();
    const struct
    {
        const char *what;
        bool readOnly;
    } cases[] = {{"a field that takes typing", false}, {"a field that only shows", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PlainField f;
        f.field->setAccessibleName(QStringLiteral("脚本内容"));
        f.field->setReadOnly(c.readOnly);
        f.field->setFocusPolicy(Qt::StrongFocus);
        QApplication::setActiveWindow(&f.window);
        f.field->setFocus();
        // A widget has the keyboard focus only while its window is active, so the checks below
        // mean nothing until activation has come through.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
        ASSERT_TRUE(f.field->hasFocus());
        const QList<QAccessibleInterface *> focused = kvtest::focusedUnder(QAccessible::queryAccessibleInterface(&f.window));
        // Fatal on a mismatch, because first() on an empty list is invalid.
        ASSERT_EQ(focused.size(), 1);
        EXPECT_EQ(focused.first()->object(), f.field);
        EXPECT_EQ(focused.first()->text(QAccessible::Name), QStringLiteral("脚本内容"));
        // The viewport is a widget of its own inside the scroll area, so it has an accessible
        // object besides the field's.
        QAccessibleInterface *area = QAccessible::queryAccessibleInterface(f.field->viewport());
        ASSERT_TRUE(area);
        EXPECT_FALSE(area->state().focusable);
    }
}

TEST(BoundedPlainTextEdit, ALongParagraphWrapsAnywhere)
{
    BoundedPlainTextEdit field;
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Prose wraps at word boundaries, whatever its length.
    field.setPlainText(QStringLiteral("The quick brown fox jumps over the lazy dog.\n").repeated(2000));
    // The text has 90,000 characters in all but only 44 in a paragraph: the length of a paragraph
    // decides, not that of the document.
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // One paragraph past the threshold: wrapping anywhere, from the change on.
    QTextCursor end = field.textCursor();
    // The prose ends in a line break, so the last paragraph is empty and the inserted run becomes
    // a paragraph of exactly longParagraph + 1 characters.
    end.movePosition(QTextCursor::End);
    end.insertText(QString(BoundedPlainTextEdit::longParagraph + 1, QLatin1Char('a')));
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAnywhere);
    // With its cache enabled, a QTextLayout keeps its layout information instead of working it out
    // again, which counts most for a very long paragraph.
    EXPECT_TRUE(field.document()->lastBlock().layout()->cacheEnabled());
    // A new text of short paragraphs wraps at word boundaries again.
    field.setPlainText(QStringLiteral("short"));
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The same length set as a whole text must switch the mode as well, not just an insertion
    // through a cursor.
    field.setPlainText(QString(BoundedPlainTextEdit::longParagraph + 1, QLatin1Char('a')));
    EXPECT_EQ(field.wordWrapMode(), QTextOption::WrapAnywhere);
}

// Does for a plain QLineEdit, bounded from outside by BoundedTextInput::bound, what the table
// above does for the multi-line field.
TEST(BoundedLineValidator, CutsWhatAnEditAddedPastTheBound)
{
    const struct
    {
        const char *what;
        std::function<void(QLineEdit *)> input;
        QString expected;
        bool noticed;
    } rows[] = {
        {"a paste past the bound, in the middle",
         [](QLineEdit *f) {
             // Four of the six pasted characters fit after "abc". The cut takes "56" from the
             // pasted text and leaves "def" behind it whole; cutting the end of the line would
             // have given "abc123456d".
             f->setCursorPosition(3);
             QApplication::clipboard()->setText(QStringLiteral("123456"));
             f->paste();
         },
         QStringLiteral("abc1234def"), true},
        {"emoji count once",
         [](QLineEdit *f) {
             f->end(false);
             QApplication::clipboard()->setText(kEmoji.repeated(5));
             f->paste();
         },
         QStringLiteral("abcdef") + kEmoji.repeated(4), true},
        {"typing at the bound",
         [](QLineEdit *f) {
             f->end(false);
             // "ghij" brings the line to ten characters, and the "k" is refused.
             QTest::keyClicks(f, QStringLiteral("ghijk"));
         },
         QStringLiteral("abcdefghij"), true},
        {"a text set whole",
         [](QLineEdit *f) { f->setText(QStringLiteral("0123456789ABC")); },
         QStringLiteral("0123456789"), true},
        {"a paste that fits", [](QLineEdit *f) {
             f->end(false);
             QApplication::clipboard()->setText(QStringLiteral("gh"));
             f->paste();
         },
         QStringLiteral("abcdefgh"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        QWidget window;
        auto *field = new QLineEdit(QStringLiteral("abcdef"), &window);
        BoundedTextInput::bound(field, 10);
        QLabel *notice = BoundedTextInput::makeNotice(field, &window);
        window.show();
        field->setFocus();
        row.input(field);
        EXPECT_EQ(field->text(), row.expected);
        EXPECT_EQ(notice->isVisibleTo(&window), row.noticed);
        if (row.noticed) {
            // Ends the event loop turn in which the cut came, as settle() does for the multi-line
            // field, so that the Backspace counts as a new change.
            QCoreApplication::processEvents();
            // The paste in the middle leaves the cursor inside the text; from the end, Backspace
            // removes the last character in every row.
            field->end(false);
            QTest::keyClick(field, Qt::Key_Backspace);
            EXPECT_FALSE(notice->isVisibleTo(&window));
        }
    }
}

} // namespace
