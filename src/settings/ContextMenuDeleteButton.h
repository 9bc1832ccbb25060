#pragma once
// The red "删除" entry that ends the context menus of the profile rows and the library
// rows.
#include <functional>

class QAction;
class QMenu;

namespace ContextMenuDeleteButton {
// Appends the entry to the menu; choosing it runs the action.
QAction *addTo(QMenu *menu, std::function<void()> action);
} // namespace ContextMenuDeleteButton
