// Shift+F10 asks the focused control for its context menu, as the Menu key does.
#include "ui/KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Remembers the context-menu events it is given, and takes them when it has a menu.
class MenuProbe : public QWidget
{
public:
    explicit MenuProbe(bool hasMenu, QWidget *parent = nullptr) : QWidget(parent), m_hasMenu(hasMenu)
    {
        // A plain QWidget has no focus policy, so Tab and clicks would pass it by.
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(120, 40);
    }
    // Filled together with points, one entry in each per event, so equal indexes belong to the
    // same request.
    QList<QContextMenuEvent::Reason> reasons;
    QList<QPoint> points;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        reasons << event->reason();
        points << event->pos();
        // An ignored context-menu event goes on to the parent widget, with its position moved into
        // the parent's coordinates. That is how a probe without a menu hands the request over.
        event->setAccepted(m_hasMenu);
    }

private:
    bool m_hasMenu;
};

} // namespace

TEST(KeyboardContextMenu, ShiftF10OpensTheFocusedControlsMenu)
{
    KeyboardContextMenu::installForApplication();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *holder = new MenuProbe(true);
    auto *withMenu = new MenuProbe(true);
    // A child of holder and not in the layout, so a request it ignores reaches holder next.
    auto *withoutMenu = new MenuProbe(false, holder);
    auto *refusing = new MenuProbe(true);
    // With this policy QWidget ignores the event without calling contextMenuEvent, so the probe
    // records nothing.
    refusing->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(holder);
    layout->addWidget(withMenu);
    layout->addWidget(refusing);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case
    {
        const char *what;
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        MenuProbe *asked; // the probe that is asked for its menu, or none
    } cases[] = {
        {"Shift+F10 on a control with a menu", withMenu, Qt::Key_F10, Qt::ShiftModifier, withMenu},
        {"F10 alone is no request", withMenu, Qt::Key_F10, Qt::NoModifier, nullptr},
        {"Ctrl+Shift+F10 is no request", withMenu, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier, nullptr},
        {"a control without a menu lets its parent answer", withoutMenu, Qt::Key_F10, Qt::ShiftModifier, holder},
        {"a control that refuses menus is not asked", refusing, Qt::Key_F10, Qt::ShiftModifier, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The probes serve all the cases, so what the last one recorded must go first.
        for (MenuProbe *p : {holder, withMenu, withoutMenu, refusing}) {
            p->reasons.clear();
            p->points.clear();
        }
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.focus);
        QTest::keyClick(c.focus, c.key, c.modifiers);
        // withoutMenu is left out because it is asked without being the one that answers: in its
        // case it records one event although c.asked is holder. The check after the loop covers
        // it.
        for (MenuProbe *p : {holder, withMenu, refusing}) {
            if (p == c.asked) {
                // Exactly one event: a second would mean the request was delivered twice, and with
                // none first() would be invalid.
                ASSERT_EQ(p->reasons.size(), 1);
                EXPECT_EQ(p->reasons.first(), QContextMenuEvent::Keyboard);
                // Within the control (its own middle, or the child's, moved into the parent).
                EXPECT_TRUE(p->rect().contains(p->points.first()));
            } else {
                EXPECT_TRUE(p->reasons.isEmpty());
            }
        }
        if (c.asked == holder) {
            EXPECT_EQ(withoutMenu->reasons.size(), 1) << "the focused control is asked first";
        }
    }
}
