#pragma once
// While the wheel editor shows a folder's contents, a click on the header rows, the
// context bar, the preset bar or the top bar only ends that editing: a transparent layer
// over the view takes the click, so the control under it does not act. The next click
// acts normally. Without editing there is no layer.
#include <QWidget>

#include <functional>

class FolderEditingOutsideTapDismiss : public QWidget
{
    Q_OBJECT
public:
    // Lays the catcher over `view` (it follows the view's size); onDismiss runs on a click.
    FolderEditingOutsideTapDismiss(QWidget *view, std::function<void()> onDismiss);
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_onDismiss;
    bool m_active = false;
};
