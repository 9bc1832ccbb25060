#pragma once
// The question mark beside "启用文字变量": its popover explains the text variables. It
// opens while the pointer rests on the button, closes 300 ms after the pointer has left
// both the button and the popover, and stays open once clicked (pinned) until a second
// click, its close button or a click elsewhere closes it.
#include <QPointer>
#include <QTimer>
#include <QToolButton>

class ShellTextContextHelpContent;

class ShellTextContextHelpButton : public QToolButton
{
Q_OBJECT
public:
    explicit ShellTextContextHelpButton(QWidget *parent = nullptr);
    ~ShellTextContextHelpButton() override;

    bool isPresented() const { return m_isPresented; }
    bool isPinned() const { return m_isPinned; }
    QWidget *popover() const;

    // The events of the behaviour table (the widget's own events call them).
    void handleClick();
    void pointerEnteredButton();
    void pointerLeftButton();
    void pointerEnteredPopover();
    void pointerLeftPopover();
    void setPresented(bool presented);

    static constexpr int dismissDelayMs = 300;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleDismiss();
    void showPopover();
    void restyle();

    bool m_isPresented = false;
    bool m_isPinned = false;
    bool m_isButtonHovered = false;
    bool m_isPopoverHovered = false;
    QTimer m_dismissTask;
    QPointer<QWidget> m_popover;
};
