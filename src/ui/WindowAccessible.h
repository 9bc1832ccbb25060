#pragma once
// What a screen reader reads of one of our top-level windows. Qt names a minimised window
// by its icon text, which none of ours has, so a minimised "高级设置" was listed as a frame
// with no name; and it said "showing" and "visible" while the window was iconified. A
// window is named by its title whatever its state (its accessible name where it has one),
// and while it is minimised it is neither visible nor on the screen. Screen readers hear of
// the change when the window is minimised or brought back.
#include <QAccessibleWidget>

class WindowAccessible : public QAccessibleWidget
{
public:
    WindowAccessible(QWidget *window, QAccessible::Role role);

    // The factory by which our windows (main windows, dialogs, plain widgets made as
    // windows) read as this, with the roles Qt gives them; Qt's own kinds (message boxes,
    // file dialogs) keep theirs. The same widgets placed in a window read as Qt reads them.
    // Installed with the program's other interfaces at start-up (app/AccessibilityWiring).
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // Tells screen readers that the window stopped showing (minimised) or shows again.
    static void announceMinimising(QWidget *window);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // In a main window, what is at a point is found as Qt finds it in its own main
    // windows (its interface for them is not one a program can derive from): only inside
    // the window while it shows, the first shown part whose place holds the point. Other
    // windows find it as Qt's plain widgets do.
    QAccessibleInterface *childAt(int x, int y) const override;
};
