#include "settings/ContextMenuDeleteButton.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWidgetAction>

namespace {
// A menu entry's text takes the menu's colour; this entry draws its own, in red, and
// triggers its action on a click (the keyboard path is the menu's own).
class RedMenuEntry : public QLabel
{
public:
    RedMenuEntry(QAction *action)
        : QLabel(QStringLiteral("删除")), m_action(action)
    {
        setTextFormat(Qt::PlainText);
        setMouseTracking(true);
        setStyleSheet(QStringLiteral("QLabel { color: #ff3b30; padding: 4px 20px; }"
                                     "QLabel:hover { background: palette(highlight); }"));
        setAccessibleName(QStringLiteral("删除"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action->trigger();
    }

private:
    QAction *m_action;
};
} // namespace

QAction *ContextMenuDeleteButton::addTo(QMenu *menu, std::function<void()> action)
{
    auto *entry = new QWidgetAction(menu);
    entry->setText(QStringLiteral("删除"));
    entry->setDefaultWidget(new RedMenuEntry(entry));
    QObject::connect(entry, &QAction::triggered, menu, [menu, action] {
        menu->close();
        if (action)
            action();
    });
    menu->addAction(entry);
    return entry;
}
