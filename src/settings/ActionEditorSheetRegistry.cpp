/*
 * Maps each kind, by its enum value as an int, to the function that makes its sheet; registration
 * must precede the lookups that rely on it.
 */
#include "settings/ActionEditorSheetRegistry.h"

#include "settings/ActionEditorSheet.h"

ActionEditorSheetRegistry &ActionEditorSheetRegistry::shared()
{
    static ActionEditorSheetRegistry registry;
    return registry;
}

void ActionEditorSheetRegistry::registerSheet(ActionType type, Factory factory)
{
    m_factories.insert(int(ActionType::Value(type)), std::move(factory));
}

bool ActionEditorSheetRegistry::hasSheet(ActionType type) const
{
    const auto it = m_factories.constFind(int(ActionType::Value(type)));
    // An empty function counts as no sheet, the same test as in makeSheet.
    return it != m_factories.constEnd() && bool(*it);
}

ActionEditorSheet *ActionEditorSheetRegistry::makeSheet(ActionType type, QWidget *parent) const
{
    const auto it = m_factories.constFind(int(ActionType::Value(type)));
    if (it == m_factories.constEnd() || !*it)
        return nullptr;
    return (*it)(parent);
}
