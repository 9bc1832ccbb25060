#pragma once
// What a screen reader reads of a part that Qt hands the focus of on to a control (a focus
// proxy): the inner area of a scrolling control (the part of a text field or a scroll area
// that its content is drawn in), handing it to the control, and a dialog's row of buttons,
// handing it to the default button. Qt reads such a part as focused whenever the control
// is: a content or script field, or a sheet's "保存", made two focused objects, the control
// and an unnamed part. The part is a plain part: never focused or focusable itself.
#include <QAccessibleWidget>

class FocusProxyAccessible : public QAccessibleWidget
{
public:
    FocusProxyAccessible(QWidget *part, QAccessible::Role role);

    // The factory by which the areas of every scrolling control and every row of dialog
    // buttons read as this. Installed with the program's other interfaces at start-up
    // (app/AccessibilityWiring).
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QAccessible::State state() const override;
};
