#pragma once
// Which editor sheet edits which kind of action. The settings window only knows the
// seam; the program (app/) registers the real sheets at wiring time: the shell-script
// and quick-open sheets for their kinds, the common action sheet for the others.
#include "model/ActionType.h"

#include <QHash>

#include <functional>

class ActionEditorSheet;
class QWidget;

class ActionEditorSheetRegistry
{
public:
    using Factory = std::function<ActionEditorSheet *(QWidget *parent)>;

    static ActionEditorSheetRegistry &shared();

    // Replaces the factory of the kind.
    void registerSheet(ActionType type, Factory factory);
    bool hasSheet(ActionType type) const;
    // A new sheet for the kind, owned by the parent; null when none is registered.
    ActionEditorSheet *makeSheet(ActionType type, QWidget *parent) const;

private:
    QHash<int, Factory> m_factories;
};
