/*
 * Builds one known AppConfiguration from scratch and offers small read helpers, so that a test can
 * start from a fresh value, edit it and compare the result by id. The action builders and slots8
 * turn ids into actions and padded slot lists, and fixture() assembles these into two presets. The
 * slot lookups read the active preset, so their answer changes with activeWheelPresetID; the
 * action lookups search the list that the presets share.
 */
#pragma once
// A small configuration for the editing tests, with readable fixed ids.
//
// actions (in type order): copy (shortcut), paste (shortcut), note (text),
//                          cpu monitor (built-in id), run (Apple Shortcut "Run")
// preset A (active): ring [copy, FOLDER, note, run, cpu, -, -, paste]
//                    FOLDER "Tools": [paste, cpu, -, -, -, -, -, -]
// preset B:          ring [run, -, -, -, -, -, -, -], no folders
#include "model/AppConfiguration.h"
#include "model/MonitorMetric.h"

#include <QUuid>

namespace editing {

// Zero-pads n in decimal to twelve digits, so fixedID(10) ends in 000000000010 and a failed
// comparison shows which item it was.
inline QUuid fixedID(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

inline const QUuid kCopy = fixedID(1);
inline const QUuid kPaste = fixedID(2);
inline const QUuid kNote = fixedID(3);
inline const QUuid kRun = fixedID(4);
inline const QUuid kFolder = fixedID(10);
inline const QUuid kPresetA = fixedID(20);
inline const QUuid kPresetB = fixedID(21);
inline const QUuid kUnknown = fixedID(99);
// Asks MonitorMetric instead of fixing an id here, so the id belongs to the built-in action that
// fixture() adds.
inline QUuid cpuID()
{
    return MonitorMetric(MonitorMetric::cpuUsage).builtInActionID();
}

inline ActionItem shortcutAction(const QUuid &id, const QString &label, const QString &keys)
{
    ActionItem a;
    a.id = id;
    a.type = ActionType::shortcut;
    a.label = label;
    a.shortcut = keys;
    return a;
}

inline ActionItem textAction(const QUuid &id, const QString &label, const QString &text)
{
    ActionItem a;
    a.id = id;
    a.type = ActionType::text;
    a.label = label;
    a.content = text;
    return a;
}

inline ActionItem macShortcutAction(const QUuid &id, const QString &name)
{
    ActionItem a;
    a.id = id;
    a.type = ActionType::macShortcut;
    a.label = name;
    a.workflowName = name;
    a.icon = QStringLiteral("wand.and.stars");
    return a;
}

// Pads with empty slots up to eight: slots8({kRun}) is Run and seven empties, slots8({}) eight
// empties. A longer head is not shortened.
inline SlotList slots8(std::initializer_list<std::optional<QUuid>> head)
{
    SlotList s(head);
    while (s.size() < 8)
        s.append(std::nullopt);
    return s;
}

// Paste and the CPU monitor stand in both A's ring and its folder, and Run in both presets. A test
// about an action's last slot must therefore empty the others first.
inline AppConfiguration fixture()
{
    AppConfiguration c;
    c.actions = {shortcutAction(kCopy, QStringLiteral("复制"), QStringLiteral("cmd+c")),
                 shortcutAction(kPaste, QStringLiteral("粘贴"), QStringLiteral("cmd+v")),
                 textAction(kNote, QStringLiteral("总结"), QStringLiteral("请总结。")),
                 MonitorMetric(MonitorMetric::cpuUsage).builtInAction(),
                 macShortcutAction(kRun, QStringLiteral("Run"))};
    WheelFolder folder;
    folder.id = kFolder;
    folder.label = QStringLiteral("Tools");
    folder.icon = QStringLiteral("folder.fill");
    folder.slotIDs = slots8({kPaste, cpuID()});

    WheelPreset a;
    a.id = kPresetA;
    a.name = QStringLiteral("默认");
    a.layout.sectorCount = 8;
    a.layout.slotIDs = slots8({kCopy, kFolder, kNote, kRun, cpuID(), std::nullopt, std::nullopt, kPaste});
    a.folders = {folder};

    WheelPreset b;
    b.id = kPresetB;
    b.name = QStringLiteral("预设 2");
    b.layout.sectorCount = 8;
    b.layout.slotIDs = slots8({kRun});

    c.wheelPresets = {a, b};
    c.activeWheelPresetID = kPresetA;
    c.wheelEnabled = true;
    return c;
}

inline SlotList ring(const AppConfiguration &c)
{
    return c.activeWheelPreset().layout.slotIDs;
}

// An unknown folder gives an empty list, so index the result only when the folder is known to
// exist.
inline SlotList folderSlots(const AppConfiguration &c, const QUuid &folderID)
{
    for (const WheelFolder &f : c.activeWheelPreset().folders) {
        if (f.id == folderID)
            return f.slotIDs;
    }
    return {};
}

inline bool hasAction(const AppConfiguration &c, const QUuid &id)
{
    for (const ActionItem &a : c.actions) {
        if (a.id == id)
            return true;
    }
    return false;
}

inline int countAction(const AppConfiguration &c, const QUuid &id)
{
    int n = 0;
    for (const ActionItem &a : c.actions)
        n += a.id == id ? 1 : 0;
    return n;
}

} // namespace editing
