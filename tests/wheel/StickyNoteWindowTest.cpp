// A note's window: its text keeps a margin from the window's edges, and the text caret
// stands clear of the character after it.
#include "wheel/StickyNoteWindow.h"

#include <QApplication>
#include <QImage>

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

} // namespace
