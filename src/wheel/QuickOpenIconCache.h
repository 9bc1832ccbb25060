#pragma once
// The icons of what the wheel's quick-open actions open (an application's own icon, a
// folder's or a file's), looked up once per target by whoever draws a wheel and handed to
// the canvas: painting, and above all a step of the pointer, never asks the desktop.
#include "model/AppConfiguration.h"
#include "model/WheelSlotContent.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QUuid>

#include <functional>

class QuickOpenIconCache
{
public:
    // The desktop's icon for an action's target; a null icon when it has none.
    using Lookup = std::function<QIcon(const ActionItem &)>;

    explicit QuickOpenIconCache(Lookup lookup = {}) : m_lookup(std::move(lookup)) {}
    void setLookup(Lookup lookup);
    bool hasLookup() const { return bool(m_lookup); }

    // The icons of the quick-open actions with a target among these contents (a folder's
    // items are given as contents of their own), by action id. A target without an icon
    // has no entry: its sector shows the action's symbol.
    QHash<QUuid, QIcon> iconsFor(const QList<WheelSlotContent> &contents);
    // The same for everything the configuration's active preset can show: its ring and
    // the items of its folders.
    QHash<QUuid, QIcon> iconsFor(const AppConfiguration &configuration);
    // Forgets every icon (the next request looks them up again).
    void clear() { m_icons.clear(); }
    // How many targets were looked up so far.
    int lookupCount() const { return m_lookups; }

    // Asks the lookup once for an application and a folder that the wheel will not show,
    // so that the desktop's icon machinery (theme index, image readers) is loaded before
    // the first wheel with quick-open sectors opens.
    static void warmUp(const Lookup &lookup);

    // What an action opens, as a key ("app:<id>", "folder:<path>", "file:<path>"); empty
    // for an action that is not a quick-open action with a target.
    static QString targetKey(const ActionItem &action);

private:
    void add(const ActionItem &action, QHash<QUuid, QIcon> &icons);

    Lookup m_lookup;
    QHash<QString, QIcon> m_icons; // by target key; null: looked up, none found
    int m_lookups = 0;
};
