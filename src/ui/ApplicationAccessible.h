#pragma once
// What a screen reader finds under the program: its windows that are shown. Qt lists
// every window it has made, shown or not, and ours are hidden, never destroyed, when the
// user closes them: a closed manual stayed in the tree with its menus. As the desktop's
// own toolkits do, a window joins the program's children when it shows and leaves them
// when it hides, and screen readers are told so (a child added, a child removed).
#include <QAccessibleApplication>
#include <QList>

class ApplicationAccessible : public QAccessibleApplication
{
public:
    // The factory by which the program reads as one of these. Installed with the
    // program's other interfaces at start-up (app/AccessibilityWiring).
    static QAccessibleInterface *factory(const QString &className, QObject *object);
    // From now on screen readers hear of each window that shows or hides. Called once at
    // start-up, after the application object is made and before any window is shown.
    static void announceWindows();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    static QList<QAccessibleInterface *> shownWindows();
};
