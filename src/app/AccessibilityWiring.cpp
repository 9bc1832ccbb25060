#include "app/AccessibilityWiring.h"

#include "editor/WheelUnifiedSectorInteraction.h"
#include "editors/AppProfileListAccessible.h"
#include "editors/MenuChipButton.h"
#include "settings/ActionLibraryListView.h"
#include "settings/ActionLibraryRowDelegate.h"
#include "settings/ActionLibraryView.h"
#include "settings/LibraryItemRowAccessible.h"
#include "ui/ApplicationAccessible.h"
#include "ui/FocusProxyAccessible.h"
#include "ui/ListViewAccessible.h"
#include "ui/MenuOwnerAccessible.h"
#include "ui/MenuToolButton.h"
#include "ui/WindowAccessible.h"

#include <QAccessible>
#include <QMenu>

namespace {

// The classes read through the shared interfaces of ui/, by their Q_OBJECT class names.
void registerClasses()
{
    // The library's rows under its list, the current one focused only while the list has
    // the focus, each named as it is drawn (a long label cut with "…").
    ListViewAccessible::registerClass("ActionLibraryListView", [](const QListView *view, const QModelIndex &row) {
        const auto *list = static_cast<const ActionLibraryListView *>(view);
        return list->rowDelegate()->shownName(row, list->visualRect(row));
    });
    // The list a drop-down list (a QComboBox) pops up reads as ours too: Qt's said its
    // current entry was focused and shown after it had closed, while another control had
    // the focus.
    ListViewAccessible::registerClass("QComboBoxListView");
    // A library row's context menu pops up as a window of its own: while it is open, it is
    // found under the library it belongs to.
    MenuOwnerAccessible::Kind library;
    library.menus = [](QWidget *owner) {
        return QList<QMenu *>{static_cast<ActionLibraryView *>(owner)->listView()->openContextMenu()};
    };
    MenuOwnerAccessible::registerClass("ActionLibraryView", library);
    // A sector's context menu, while open, is found under the sectors.
    MenuOwnerAccessible::registerClass("WheelUnifiedSectorInteraction", MenuOwnerAccessible::contextMenusOfOwner());
    // Buttons that open a menu: a menu button with its open menu under it.
    MenuOwnerAccessible::registerClass("MenuChipButton", MenuOwnerAccessible::buttonWithMenu<MenuChipButton>());
    MenuOwnerAccessible::registerClass("MenuToolButton", MenuOwnerAccessible::buttonWithMenu<MenuToolButton>());
}

} // namespace

void AccessibilityWiring::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    registerClasses();
    // Qt asks the factory installed last first; none of these answers for a class another
    // one answers for.
    for (QAccessible::InterfaceFactory factory :
         {&ApplicationAccessible::factory, &WindowAccessible::factory, &FocusProxyAccessible::factory,
          &ListViewAccessible::factory, &MenuOwnerAccessible::factory, &AppProfileListAccessible::factory,
          &LibraryItemRowAccessible::factory})
        QAccessible::installFactory(factory);
    // Screen readers find the windows that are shown, not the closed ones kept hidden.
    ApplicationAccessible::announceWindows();
}
