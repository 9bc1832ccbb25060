// A note's window: its text keeps a margin from the window's edges, the text caret
// stands clear of the character after it, and a pinned note's text keeps to its bound.
#include "wheel/StickyNoteWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace {

// Columns where two pictures of the same size differ, within rows [top, bottom].
QList<int> differingColumns(const QImage &a, const QImage &b, int *top = nullptr, int *bottom = nullptr)
{
    QList<int> columns;
    int first = -1, last = -1;
    for (int x = 0; x < a.width(); ++x) {
        bool differs = false;
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                differs = true;
                first = first < 0 ? y : std::min(first, y);
                last = std::max(last, y);
            }
        }
        if (differs)
            columns.append(x);
    }
    if (top)
        *top = first;
    if (bottom)
        *bottom = last;
    return columns;
}

TEST(StickyNoteWindow, TheTextKeepsClearOfTheEdgeAndTheCaretOfTheFirstCharacter)
{
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0); // the caret stays on
    for (const QString &text : {QStringLiteral("待办事项"), QStringLiteral("Hello"), QStringLiteral("| 竖线")}) {
        SCOPED_TRACE(text.toStdString());
        StickyNoteWindow window(StickyNoteWindow::Mode::pinned);
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        font.setPixelSize(13);
        window.textView()->setFont(font);
        window.textView()->setPlainText(text);
        window.resize(300, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        window.textView()->setFocus();
        window.textView()->moveCursor(QTextCursor::Start);
        QApplication::processEvents();
        ASSERT_TRUE(window.textView()->hasFocus());
        const QImage withCaret = window.grab().toImage();
        window.textView()->clearFocus();
        QApplication::processEvents();
        const QImage text = window.grab().toImage();
        window.textView()->setPlainText(QString());
        QApplication::processEvents();
        const QImage empty = window.grab().toImage();

        int top = 0, bottom = 0;
        const QList<int> caret = differingColumns(withCaret, text, &top, &bottom);
        ASSERT_FALSE(caret.isEmpty()) << "no caret drawn";
        const QList<int> ink = differingColumns(text, empty);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.first(), 8) << "the text starts " << ink.first() << " px from the window's edge";
        EXPECT_LT(caret.last(), ink.first()) << "the caret (columns " << caret.first() << "-" << caret.last()
                                             << ") covers the first character (from column " << ink.first() << ")";
        EXPECT_LE(ink.last(), window.width() - 8);
    }
    QApplication::setCursorFlashTime(flashTime);
}

// A pinned note's text takes what a sheet's content field takes, 1,000,000 characters:
// a paste past it is cut, a key at the bound adds nothing, and the line under the text
// says so until the text next changes without a cut. A preview (read-only) has no such line.
TEST(StickyNoteWindow, APinnedNoteTakesItsBoundAndSaysSoUnderTheText)
{
    const QString said = QStringLiteral("已达 100 万个字符的上限，超出的部分没有加入。");
    const auto noticeOf = [&said](const StickyNoteWindow &window) -> QLabel * {
        for (QLabel *label : window.findChildren<QLabel *>())
            if (label->text() == said)
                return label;
        return nullptr;
    };
    StickyNoteWindow preview(StickyNoteWindow::Mode::preview);
    EXPECT_EQ(noticeOf(preview), nullptr);

    StickyNoteWindow window(StickyNoteWindow::Mode::pinned);
    QPlainTextEdit *text = window.textView();
    text->setPlainText(QStringLiteral("会议要点"));
    QLabel *notice = noticeOf(window);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisibleTo(&window));
    // Under the text.
    auto *layout = window.layout();
    EXPECT_GT(layout->indexOf(notice), layout->indexOf(text));

    // 1,000,001 characters in lines of 50 (lays out faster than one paragraph).
    const QString line = QString(49, QChar(0x654F)) + QLatin1Char('\n');
    text->selectAll();
    QApplication::clipboard()->setText(line.repeated(20'000) + QStringLiteral("敏"));
    text->paste();
    EXPECT_EQ(text->document()->characterCount() - 1, 1'000'000);
    EXPECT_TRUE(notice->isVisibleTo(&window));
    QCoreApplication::processEvents();

    QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    QApplication::sendEvent(text, &key);
    EXPECT_EQ(text->document()->characterCount() - 1, 1'000'000);
    EXPECT_TRUE(notice->isVisibleTo(&window));
    QCoreApplication::processEvents();

    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(text, &backspace);
    EXPECT_EQ(text->document()->characterCount() - 1, 999'999);
    EXPECT_FALSE(notice->isVisibleTo(&window));
}

} // namespace
