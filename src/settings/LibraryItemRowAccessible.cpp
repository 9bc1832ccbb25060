/*
 * Gives a library row the list-item role and, when the widget has no accessible name of its own,
 * the name that the row shows.
 */
#include "settings/LibraryItemRowAccessible.h"

#include "settings/LibraryItemRow.h"

LibraryItemRowAccessible::LibraryItemRowAccessible(LibraryItemRow *row)
    : QAccessibleWidget(row, QAccessible::ListItem)
{
}

QAccessibleInterface *LibraryItemRowAccessible::factory(const QString &className, QObject *object)
{
    // A null answer lets Qt go on to the other installed factories.
    if (className == QLatin1String("LibraryItemRow") && object && object->isWidgetType())
        return new LibraryItemRowAccessible(static_cast<LibraryItemRow *>(object));
    return nullptr;
}

QString LibraryItemRowAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<LibraryItemRow *>(widget())->shownName();
    return QAccessibleWidget::text(t);
}
