#pragma once
// What the help popover beside "启用文字变量" says: the two text variables, what each
// holds, and a two-line sample that prints them. 360 wide, at its natural height.
#include <QWidget>

#include <functional>

class QToolButton;

class ShellTextContextHelpContent : public QWidget
{
Q_OBJECT
public:
    explicit ShellTextContextHelpContent(std::function<void()> close, QWidget *parent = nullptr);

    // The sample exactly as shown (55 characters, "\n" being a backslash and an n).
    static QString sampleText();
    QToolButton *closeButton() const { return m_close; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void tintCloseButton();

    std::function<void()> m_closeAction;
    QToolButton *m_close = nullptr;
};
