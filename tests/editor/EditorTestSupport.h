#pragma once
// A configuration held in memory that the editor reads and writes, with a change count,
// and the guard and monitor the editor's commands use, for the editor's tests.
#include "actions/RunningShellWheelGuard.h"
#include "actions/ShortcutExecutionService.h"
#include "actions/SystemMonitorService.h"
#include "editor/WheelEditorModel.h"
#include "model/AppConfiguration.h"

#include <QObject>
#include <QSet>

#include <memory>

class EditorDraft : public QObject
{
Q_OBJECT

public:
    AppConfiguration value;
    int writes = 0;

    WheelConfigurationBinding binding()
    {
        WheelConfigurationBinding b;
        b.read = [this] { return value; };
        b.write = [this](const AppConfiguration &c) {
            value = c;
            ++writes;
            Q_EMIT changed();
        };
        b.observe = [this](QObject *context, std::function<void()> f) {
            QObject::connect(this, &EditorDraft::changed, context, [f] { f(); });
        };
        return b;
    }
    void set(const AppConfiguration &c)
    {
        value = c;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();
};

// Everything one editor model needs, made for a test.
struct EditorFixture
{
    EditorDraft draft;
    QSet<QUuid> runningScripts;
    QList<QUuid> stopped;
    std::unique_ptr<ShortcutExecutionService> shortcuts;
    std::unique_ptr<RunningShellWheelGuard> guard;
    std::unique_ptr<SystemMonitorService> monitor;
    QList<int> switchRequests;
    std::unique_ptr<WheelEditorModel> model;

    explicit EditorFixture(const AppConfiguration &config);
    void rebuild();
};

namespace editortest {
// Ids of the fixed configuration below.
QUuid actionA();
QUuid actionB();
QUuid scriptS();
QUuid folderF();
// Two presets: "默认" (slot 0 action A, slot 1 script S, slot 2 folder F holding action B
// in its slot 0, the rest empty) and "预设 2" (empty).
AppConfiguration sampleConfiguration();
// The point of the canvas at the middle of a main-ring sector at a distance.
QPointF ringPoint(const WheelEditorGeometry &g, int sector, double distance, int count = 8);
}
