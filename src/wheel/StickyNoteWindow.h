#pragma once
// The window of one sticky note: a scrolling plain-text view under a title bar. A pinned
// note is an ordinary, editable window that saves with Ctrl+S (the Command-S of the
// stored shortcut table), whose text takes at most 1,000,000 characters; a preview floats
// above the wheel, read-only, never focused and never taking the pointer.
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class StickyNoteWindow : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { preview, pinned };

    explicit StickyNoteWindow(Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QPlainTextEdit *textView() const { return m_textView; }
    // A line above the text that tells what happened to the note (pinned windows only);
    // empty: hidden.
    void setNotice(const QString &text);
    QString notice() const;
    // The height the notice takes at the window's width (0 while hidden).
    int noticeHeight() const;

    // Asked when Ctrl+S is pressed in a pinned note.
    std::function<void()> onSaveRequested;
    // Asked before the window closes; false keeps it open.
    std::function<bool()> shouldClose;
    // Told once the window has closed.
    std::function<void()> onClosed;

    // Whether a key event is the save key (Ctrl held, "s" ignoring other modifiers).
    static bool isSaveKey(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Mode m_mode;
    QPlainTextEdit *m_textView;
    QLabel *m_titleLabel = nullptr; // the preview draws its own title bar
    QLabel *m_notice = nullptr;
};
