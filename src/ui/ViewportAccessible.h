#pragma once
// What a screen reader reads of the inner area of a scrolling control (the part of a text
// field or a scroll area that its content is drawn in). Qt hands the focus of that area on
// to the control, and so read it as focused whenever the control was: a content or script
// field made two focused objects, the field and an unnamed part. The area is a plain part
// of its control: never focused or focusable itself.
#include <QAccessibleWidget>

class ViewportAccessible : public QAccessibleWidget
{
public:
    explicit ViewportAccessible(QWidget *viewport);

    // The factory by which the areas of every scrolling control read as this. Installed
    // with the program's other interfaces at start-up (app/AccessibilityWiring).
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QAccessible::State state() const override;
};
