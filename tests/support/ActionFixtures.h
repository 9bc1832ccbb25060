#pragma once
// Actions the tests fill stores and wheels with.
#include <QUuid>

#include "model/ActionItem.h"

namespace kvtest {

// A sticky note with its usual icon.
inline ActionItem stickyNote(const QString &label, const QString &content, QUuid id = QUuid::createUuid())
{
    ActionItem a;
    a.id = id;
    a.type = ActionType::stickyNote;
    a.label = label;
    a.content = content;
    a.icon = QStringLiteral("note.text");
    return a;
}

} // namespace kvtest
