#pragma once
// The wake-gesture state machine. It watches the wake mouse button, receives the
// modifier-drag steps, opens the wheel of the front application's configuration once the
// pointer has travelled far enough, follows the pointer, and on release hands the chosen
// action to the action services after hiding the wheel. Main thread only.
#include "model/AppConfiguration.h"
#include "model/DebounceTimer.h"
#include "model/WheelWakeSettings.h"
#include "wheel/WakeWatchFailureAlert.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class MouseWakeWatch;
class PointerState;
class WheelOverlayController;

class GestureController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isWheelVisible READ isWheelVisible NOTIFY isWheelVisibleChanged)

public:
    enum class Source { middleMouse, modifierDrag };
    enum class Phase { idle, pending, active };

    // The wheel's centre texts.
    struct IdentityNames
    {
        QString appName;
        QString presetName;
    };

    // What one opening knows of the application in front, read once when the gesture
    // first needs it (the press of the wake button, or the drag that crosses the
    // threshold) and handed along to the wheel and the action: the wheel reflects the
    // configuration as it stood at its opening.
    struct OpeningContext
    {
        AppConfiguration configuration; // of the front application's profile
        IdentityNames names;
        bool ownApplicationInFront = false; // one of our windows is active
        QVariant selectionSource;           // the text capture's view of it (opaque here)
    };

    struct State
    {
        Phase phase = Phase::idle;
        QPointF origin;                     // pending and active
        Source source = Source::middleMouse; // pending and active
        std::optional<OpeningContext> context; // active; pending once read
    };

    // The result of reading the selected and copied text for a script.
    struct CaptureOutcome
    {
        std::optional<QString> selectedText;
        std::optional<QString> copiedText;
        std::optional<QString> error; // user-readable description of a failure
        bool cancelled = false;
    };

    // What the controller uses of the rest of the program.
    struct Environment
    {
        MouseWakeWatch *mouseWake = nullptr;
        PointerState *pointer = nullptr;
        WheelOverlayController *overlay = nullptr;
        std::function<WheelWakeSettings()> wakeSettings;
        // The front application's context, asked once per opening.
        std::function<OpeningContext()> frontmostContext;
        // Starts reading the text of source; done is called once (not after cancel);
        // returns a function that cancels the read.
        std::function<std::function<void()>(const QVariant &source,
                                            std::function<void(CaptureOutcome)> done)>
            captureSelection;
        // The error description when a captured text may not be given to a script.
        std::function<std::optional<QString>(const std::optional<QString> &,
                                             const std::optional<QString> &)>
            validateShellTextContext;
        // Starts looking up the front file-manager folder; done is called once with the
        // folder or nothing (within the lookup's own time limit, never after cancel);
        // returns a function that cancels the lookup.
        std::function<std::function<void()>(std::function<void(std::optional<QString>)> done)>
            lookUpFinderFolder;
        std::function<QSet<QUuid>()> runningShellScripts;
        std::function<QSet<QUuid>()> runningShortcuts;
        std::function<void(const ActionItem &)> stopShellScript;
        std::function<void(const ActionItem &)> cancelShortcut;
        std::function<void(const ActionItem &)> executeAction;
        std::function<void(const ActionItem &, const std::optional<QString> &workingDirectory,
                           const std::optional<QString> &selected, const std::optional<QString> &copied)>
            runShellScript;
        std::function<void(const QString &key)> countUsage;
        // Shows a failure alert (title, text).
        std::function<void(const QString &title, const QString &text)> showFailureAlert;
        // Pins a released sticky note beside its label.
        std::function<void(const ActionItem &note, bool placeLeft, QPointF anchor)> pinStickyNote;
        // The wait between the wheel's hide and the hand-over of the chosen action; none:
        // a timer of the event loop.
        DebounceTimerFactory handOverTimer;
    };

    // How long after the release the chosen action is handed over: after the wheel's fade,
    // or at once for a script that asks something first.
    static constexpr std::chrono::milliseconds handOverDelay{120};
    static constexpr std::chrono::milliseconds immediateHandOverDelay{20};

    // The title of the alert that tells the user the wake button cannot be watched.
    static const QString MouseWakeFailureTitle;

    static GestureController &shared();
    explicit GestureController(Environment environment, QObject *parent = nullptr);

    void start();
    void stop();
    bool isStarted() const { return m_started; }

    void beginModifierDrag(QPointF point);
    void updateModifierDrag(QPointF point);
    void endModifierDrag(QPointF point);
    void resetIfMouseWakeDisabled();
    // Tries again to watch the wake button after the grab was refused (another client,
    // often the window manager while it starts, held the button) or the watch was lost
    // (its display connection broke). The retry timer calls it with a growing interval
    // until watching succeeds or mouse wake is switched off. A loss is told to the user at
    // once, a refusal when it outlasts the first retries; each run of failures once.
    void retryMouseWake();
    bool isRetryingMouseWake() const { return m_mouseWakeRetry.isActive(); }

    bool isWheelVisible() const { return m_isWheelVisible; }
    const State &state() const { return m_state; }
    int generation() const { return m_generation; }
    bool isCapturingText() const { return bool(m_cancelCapture); }
    bool isLookingUpFinderFolder() const { return bool(m_cancelFolderLookup); }
    // Whether a chosen action waits for its hand-over.
    bool isHandingOver() const { return m_handOver->isActive(); }

    // The mouse steps as the input watch reports them (public for tests and wiring).
    void handlePress(QPointF position);
    void handleDrag(QPointF position);
    void handleRelease(QPointF position);

Q_SIGNALS:
    void isWheelVisibleChanged();
    // An action was handed over (for measurements and tests).
    void actionDispatched(const ActionItem &action);

private:
    // The parts of an opening made ahead, in this order.
    enum class Preparation { backdrop, firstFrame };
    // The gesture of generation, still pending: the overlay prepares that part of its
    // opening.
    void prepareOpening(int generation, Preparation step);
    void updateDrag(QPointF point, Source source);
    void completeGesture(QPointF point);
    std::optional<OpeningContext> readContext() const;
    // The pending gesture's context, read now if it has none yet; null when its wheel may
    // not open (switched off for the application in front, or no context to read).
    const OpeningContext *pendingContext();
    void captureTextThenExecute(const ActionItem &action);
    void execute(const std::optional<ActionItem> &action, const std::optional<QString> &selected,
                 const std::optional<QString> &copied);
    static bool needsFinderFolder(const ActionItem &action);
    void dispatch(const std::optional<ActionItem> &action, const std::optional<QString> &workingDirectory,
                  const std::optional<QString> &selected, const std::optional<QString> &copied);
    bool needsImmediateHide(const ActionItem &action, const std::optional<QString> &workingDirectory) const;
    void performAction(int generation, const ActionItem &action,
                       const std::optional<QString> &workingDirectory,
                       const std::optional<QString> &selected, const std::optional<QString> &copied);
    void reset();
    void cancelCapture();
    void setWheelVisible(bool visible);
    QPointF pointerLocation() const;
    WheelWakeSettings settings() const;
    void applyMouseWake(const WheelWakeSettings &settings);
    void mouseWakeFailed(const QString &message, bool tellNow);
    void handleMouseWakeLost(const QString &message);
    void stopMouseWakeRetry();

    Environment m_env;
    bool m_isWheelVisible = false;
    State m_state;
    // Read by the press filter for the press that handlePress takes next.
    std::optional<OpeningContext> m_pressContext;
    std::function<void()> m_cancelCapture;
    // Cancels the file-manager folder lookup of a released wheel (and takes that wheel off
    // the screen); empty when none runs.
    std::function<void()> m_cancelFolderLookup;
    int m_generation = 0;
    bool m_started = false;
    // Whether the current mouse press opened the wheel (else its click is replayed).
    bool m_pressOpenedWheel = false;
    // The part of its opening the pending gesture has asked for last (none yet).
    std::optional<Preparation> m_prepared;
    QList<QMetaObject::Connection> m_monitors;
    // Retrying a refused or lost wake button watch (and whether the user was told), and
    // whether the failure is in the log: each once per run of failures.
    WakeWatchRetry m_mouseWakeRetry;
    bool m_mouseWakeFailureReported = false;
    // The hand-over of the released wheel's action. One at a time: an action still waiting
    // belongs to an older gesture, which a newer one has already dropped.
    std::unique_ptr<DebounceTimer> m_handOver;
};
