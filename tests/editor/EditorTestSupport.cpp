/*
 * Builds an in-memory setting for the editor's tests: one draft configuration, fake script
 * callbacks and the model that works on them. The model reads and writes the draft through its
 * binding, while script state comes from the set of running ids, which the guard's callbacks
 * share. A preset switch goes back through the draft, which then signals the change. The helpers
 * below supply fixed ids, a sample configuration and canvas points to aim at.
 */
#include "EditorTestSupport.h"

#include "model/WheelFolder.h"

#include <cmath>
#include <numbers>

// The guard takes the shortcut service and the model takes the guard and monitor as raw pointers,
// so they are made in that order and the model last.
EditorFixture::EditorFixture(const AppConfiguration &config)
{
    draft.value = config;
    shortcuts = std::make_unique<ShortcutExecutionService>([](const QString &, PlaybackControl &) {});
    RunningShellWheelGuard::ScriptService scripts;
    scripts.isRunning = [this](const QUuid &id) { return runningScripts.contains(id); };
    scripts.stop = [this](const QUuid &id) {
        stopped.append(id);
        // Dropping the id at once makes the next isRunning call answer false, with no process
        // involved.
        runningScripts.remove(id);
    };
    guard = std::make_unique<RunningShellWheelGuard>(*shortcuts, scripts);
    monitor = std::make_unique<SystemMonitorService>();
    rebuild();
}

void EditorFixture::rebuild()
{
    // The old model goes before its successor is made, so two never work on the draft together;
    // draft, guard and monitor carry over.
    model.reset();
    WheelEditorModel::Services services;
    services.configuration = draft.binding();
    services.guard = guard.get();
    services.monitor = monitor.get();
    services.running.ids = [this] { return runningScripts; };
    services.onSwitchPreset = [this](int offset) {
        // Recorded even when no preset lies at that offset and the draft stays unchanged.
        switchRequests.append(offset);
        if (const auto id = draft.value.presetIDAtOffset(offset)) {
            AppConfiguration c = draft.value;
            c.activeWheelPresetID = *id;
            // set() signals the change without raising the write count, so a switch isn't counted
            // as a write through the binding.
            draft.set(c);
        }
    };
    model = std::make_unique<WheelEditorModel>(services);
}

namespace editortest {

QUuid actionA()
{
    return QUuid(QStringLiteral("{AAAAAAAA-0000-4000-8000-000000000001}"));
}
QUuid actionB()
{
    return QUuid(QStringLiteral("{BBBBBBBB-0000-4000-8000-000000000002}"));
}
QUuid scriptS()
{
    return QUuid(QStringLiteral("{5C5C5C5C-0000-4000-8000-000000000003}"));
}
QUuid folderF()
{
    return QUuid(QStringLiteral("{F0F0F0F0-0000-4000-8000-000000000004}"));
}

AppConfiguration sampleConfiguration()
{
    AppConfiguration c;
    ActionItem a;
    a.id = actionA();
    a.type = ActionType::text;
    a.label = QStringLiteral("问候");
    a.content = QStringLiteral("你好");
    ActionItem b;
    b.id = actionB();
    b.type = ActionType::shortcut;
    b.label = QStringLiteral("复制");
    b.shortcut = QStringLiteral("cmd+c");
    ActionItem s;
    s.id = scriptS();
    s.type = ActionType::shellScript;
    s.label = QStringLiteral("备份");
    s.content = QStringLiteral("sleep 10");
    // The list order differs from the slot order, so slots must be resolved by id, not by
    // position.
    c.actions = {b, a, s};

    WheelFolder folder;
    folder.id = folderF();
    folder.label = QStringLiteral("工具");
    folder.icon = QStringLiteral("folder.fill");
    folder.slotIDs = SlotList(8);
    folder.slotIDs[0] = actionB();

    WheelPreset first;
    first.id = QUuid(QStringLiteral("{11111111-0000-4000-8000-000000000010}"));
    first.name = QStringLiteral("默认");
    first.layout = WheelLayout::empty();
    first.layout.slotIDs[0] = actionA();
    first.layout.slotIDs[1] = scriptS();
    first.layout.slotIDs[2] = folderF();
    first.folders = {folder};

    WheelPreset second;
    second.id = QUuid(QStringLiteral("{22222222-0000-4000-8000-000000000020}"));
    second.name = QStringLiteral("预设 2");
    second.layout = WheelLayout::empty();

    c.wheelPresets = {first, second};
    c.activeWheelPresetID = first.id;
    return c;
}

QPointF ringPoint(const WheelEditorGeometry &g, int sector, double distance, int count)
{
    // Half a sector is added to hit the middle, and a quarter turn taken off to start at the top.
    // With 8 sectors, sector 0 gives 22.5 - 90 = -67.5 degrees, up and to the right since y grows
    // downwards.
    const double angle = (sector + 0.5) * 2 * std::numbers::pi / count - std::numbers::pi / 2;
    return g.centre() + distance * QPointF(std::cos(angle), std::sin(angle));
}

} // namespace editortest
