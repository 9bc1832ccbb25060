#include "wheel/GestureController.h"

#include "wheel/WakeWatchFailureAlert.h"

#include "platform/MouseWakeWatch.h"
#include "platform/PointerState.h"
#include "wheel/WheelMetrics.h"
#include "wheel/WheelOverlayController.h"

#include <QCursor>

#include <cmath>
#include <utility>

const QString GestureController::MouseWakeFailureTitle = QStringLiteral("无法监听唤醒鼠标按键");

GestureController::GestureController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)), m_mouseWakeRetry(this, [this] { retryMouseWake(); }),
      m_handOver(m_env.handOverTimer ? m_env.handOverTimer() : std::make_unique<QtDebounceTimer>())
{
}

WheelWakeSettings GestureController::settings() const
{
    return m_env.wakeSettings ? m_env.wakeSettings() : WheelWakeSettings();
}

QPointF GestureController::pointerLocation() const
{
    return m_env.pointer ? m_env.pointer->position() : QPointF(QCursor::pos());
}

void GestureController::setWheelVisible(bool visible)
{
    if (m_isWheelVisible == visible)
        return;
    m_isWheelVisible = visible;
    Q_EMIT isWheelVisibleChanged();
}

void GestureController::start()
{
    if (m_started)
        return;
    m_started = true;
    MouseWakeWatch *watch = m_env.mouseWake;
    if (watch) {
        // The watch reports on the main thread; each step is handled on a later turn of
        // the event loop, in order of arrival, like the event monitors it stands for.
        m_monitors << connect(watch, &MouseWakeWatch::pressed, this, &GestureController::handlePress,
                              Qt::QueuedConnection)
                   << connect(watch, &MouseWakeWatch::dragged, this, &GestureController::handleDrag,
                              Qt::QueuedConnection)
                   << connect(watch, &MouseWakeWatch::released, this,
                              &GestureController::handleRelease, Qt::QueuedConnection)
                   << connect(watch, &MouseWakeWatch::watchFailed, this,
                              &GestureController::handleMouseWakeLost, Qt::QueuedConnection);
        // A press over an application whose wheel is switched off goes to it at once, so
        // it gets its normal drag.
        watch->setPressFilter([this](QPointF) {
            const WheelWakeSettings s = settings();
            m_pressContext.reset();
            if (!s.mouseWakeEnabled)
                return MouseWakeWatch::PressDecision::ReplayNow;
            // The press begins an opening: its context is read here, once.
            m_pressContext = readContext();
            if (m_pressContext && !m_pressContext->configuration.wheelEnabled)
                return MouseWakeWatch::PressDecision::ReplayNow;
            return MouseWakeWatch::PressDecision::Capture;
        });
    }
    resetIfMouseWakeDisabled();
}

void GestureController::stop()
{
    for (const auto &c : m_monitors)
        disconnect(c);
    m_monitors.clear();
    if (m_env.mouseWake && m_started) {
        m_env.mouseWake->stop();
        m_env.mouseWake->setPressFilter({});
    }
    m_started = false;
    stopMouseWakeRetry();
    reset();
}

void GestureController::resetIfMouseWakeDisabled()
{
    const WheelWakeSettings s = settings();
    if (m_started && m_env.mouseWake)
        applyMouseWake(s);
    if (!s.mouseWakeEnabled && m_state.phase != Phase::idle && m_state.source == Source::middleMouse)
        reset();
}

void GestureController::applyMouseWake(const WheelWakeSettings &s)
{
    // The wake button is grabbed only while mouse wake is on, so that it works as usual
    // otherwise; a change of the button moves the grab.
    MouseWakeWatch *watch = m_env.mouseWake;
    const int button = int(s.mouseButton.rawValue());
    if (!s.mouseWakeEnabled) {
        stopMouseWakeRetry();
        if (watch->isActive())
            watch->stop();
        return;
    }
    if (watch->isActive() && watch->buttonNumber() == button) {
        stopMouseWakeRetry();
        return;
    }
    const PlatformResult result = watch->start(button);
    if (result.ok()) {
        stopMouseWakeRetry();
        return;
    }
    // An unknown button does not heal by waiting. Another client holding the button lets
    // go of it sooner or later (a window manager grabs while it starts, at login together
    // with us), and a lost display connection is opened again by the next start.
    if (result.code() == PlatformError::Code::InvalidArgument) {
        m_mouseWakeRetry.stopTimer();
        mouseWakeFailed(result.message(), true);
        return;
    }
    m_mouseWakeRetry.scheduleNext();
    // A refusal is often over within the first short retries: the user hears of it only
    // when it lasts.
    mouseWakeFailed(result.message(), result.code() != PlatformError::Code::GrabFailed
                                          || m_mouseWakeRetry.reachedLongestInterval());
}

void GestureController::mouseWakeFailed(const QString &message, bool tellNow)
{
    if (!m_mouseWakeFailureReported) {
        m_mouseWakeFailureReported = true;
        qWarning("Kestavon: the wake button cannot be watched: %s", qPrintable(message));
    }
    if (!tellNow || !m_mouseWakeRetry.tellOnce())
        return;
    showWakeWatchFailure(this, m_env.showFailureAlert, MouseWakeFailureTitle, message, QStringLiteral("鼠标唤醒"));
}

void GestureController::handleMouseWakeLost(const QString &message)
{
    if (!m_started || !m_env.mouseWake || m_env.mouseWake->isActive())
        return;
    // A gesture under way has lost its button: its wheel must not stay on screen.
    if (m_state.phase != Phase::idle && m_state.source == Source::middleMouse)
        reset();
    if (!settings().mouseWakeEnabled)
        return;
    mouseWakeFailed(message, true);
    m_mouseWakeRetry.scheduleFirst();
}

void GestureController::retryMouseWake()
{
    m_mouseWakeRetry.stopTimer();
    if (!m_started || !m_env.mouseWake)
        return;
    applyMouseWake(settings());
}

void GestureController::stopMouseWakeRetry()
{
    m_mouseWakeRetry.reset();
    m_mouseWakeFailureReported = false;
}

void GestureController::handlePress(QPointF position)
{
    const WheelWakeSettings s = settings();
    if (!s.mouseWakeEnabled)
        return;
    ++m_generation;
    cancelCapture();
    // The origin is where the button went down, as the input watch reports it: by the time
    // this step runs the pointer may already have moved on.
    m_state = State{Phase::pending, position, Source::middleMouse, std::exchange(m_pressContext, std::nullopt)};
    m_pressOpenedWheel = false;
    m_prepared.reset();
}

void GestureController::prepareOpening(int generation, Preparation step)
{
    // Only while the gesture is still held and has not become a wheel yet.
    if (generation != m_generation || m_state.phase != Phase::pending || !m_env.overlay)
        return;
    const OpeningContext *context = pendingContext();
    if (!context)
        return;
    if (step == Preparation::backdrop)
        m_env.overlay->prepareBackdrop(m_state.origin);
    else
        m_env.overlay->prepareFirstFrame(context->configuration, context->names.appName, context->names.presetName);
}

const GestureController::OpeningContext *GestureController::pendingContext()
{
    if (!m_state.context)
        m_state.context = readContext();
    if (!m_state.context || !m_state.context->configuration.wheelEnabled)
        return nullptr;
    return &*m_state.context;
}

void GestureController::handleDrag(QPointF position)
{
    if (!settings().mouseWakeEnabled)
        return;
    // Where the drag step went, as the input watch reports it: asking the pointer would
    // cost round trips to the display server on every step.
    updateDrag(position, Source::middleMouse);
}

void GestureController::handleRelease(QPointF)
{
    if (!settings().mouseWakeEnabled)
        return;
    const QPointF p = pointerLocation();
    if (m_state.source != Source::middleMouse)
        return;
    if (m_state.phase == Phase::active) {
        completeGesture(p);
    } else if (m_state.phase == Phase::pending) {
        reset();
        // No wheel opened: the application under the pointer gets its ordinary click.
        if (m_env.mouseWake && m_env.mouseWake->isActive()) {
            const PlatformResult result = m_env.mouseWake->replayClick();
            if (!result.ok())
                qWarning("Kestavon: the click could not be replayed: %s", qPrintable(result.message()));
            // The grab is lifted for the replay; when another client took the button in
            // that moment, watch it again as soon as it is free.
            if (m_started && !m_env.mouseWake->isActive())
                applyMouseWake(settings());
        }
    }
}

void GestureController::updateModifierDrag(QPointF point)
{
    updateDrag(point, Source::modifierDrag);
}

void GestureController::updateDrag(QPointF point, Source source)
{
    if (m_state.phase == Phase::idle || m_state.source != source)
        return;
    if (m_state.phase == Phase::active) {
        // The view model holds this opening's wheel: the step needs only the point.
        if (m_env.overlay)
            m_env.overlay->updatePointer(point);
        return;
    }
    const QPointF origin = m_state.origin;
    const double travelled = std::hypot(point.x() - origin.x(), point.y() - origin.y());
    if (travelled < WheelMetrics::dragThreshold) {
        // The gesture is on its way: what its wheel needs is made ahead (the wheel is
        // centred on the origin, so its window's place is known), each part on the loop's
        // turn after a step, behind the steps and the release that have come already: the
        // copy of the screen, frosted, after the first step that travelled a quarter of
        // the way, the wheel's first frame over it after one that travelled three
        // quarters. A press that slips short of that and is let go pays for the copy
        // alone; the step that crosses the threshold opens the wheel without waiting for
        // either (steps that came while the copy was taken go first).
        std::optional<Preparation> step;
        if (m_env.overlay) {
            if (!m_prepared && travelled >= WheelMetrics::openingPreparationDistance)
                step = Preparation::backdrop;
            else if (m_prepared == Preparation::backdrop && travelled >= WheelMetrics::firstFramePreparationDistance
                     && m_env.overlay->preparedFrame())
                step = Preparation::firstFrame;
        }
        if (step) {
            m_prepared = step;
            const int generation = m_generation;
            QMetaObject::invokeMethod(
                this, [this, generation, step] { prepareOpening(generation, *step); }, Qt::QueuedConnection);
        }
        return;
    }
    const OpeningContext *context = pendingContext();
    if (!context)
        return;
    const int level = context->ownApplicationInFront ? WheelOverlayController::frontmostOverlayLevel
                                                     : WheelOverlayController::overlayLevel;
    if (m_env.overlay)
        m_env.overlay->present(context->configuration, context->names.appName, context->names.presetName, level,
                               origin);
    setWheelVisible(true);
    m_state.phase = Phase::active;
    if (source == Source::middleMouse)
        m_pressOpenedWheel = true;
    if (m_env.overlay)
        m_env.overlay->updatePointer(point);
}

std::optional<GestureController::OpeningContext> GestureController::readContext() const
{
    if (!m_env.frontmostContext)
        return std::nullopt;
    return m_env.frontmostContext();
}

void GestureController::beginModifierDrag(QPointF point)
{
    if (m_state.phase != Phase::idle)
        return;
    ++m_generation;
    cancelCapture();
    m_state = State{Phase::pending, point, Source::modifierDrag, std::nullopt};
    m_prepared.reset();
}

void GestureController::endModifierDrag(QPointF point)
{
    if (m_state.source != Source::modifierDrag)
        return;
    if (m_state.phase == Phase::pending) {
        reset();
    } else if (m_state.phase == Phase::active) {
        completeGesture(point);
    }
}

void GestureController::cancelCapture()
{
    if (m_cancelCapture) {
        auto cancel = std::move(m_cancelCapture);
        m_cancelCapture = nullptr;
        cancel();
    }
    if (m_cancelFolderLookup) {
        auto cancel = std::move(m_cancelFolderLookup);
        m_cancelFolderLookup = nullptr;
        cancel();
    }
}

void GestureController::reset()
{
    ++m_generation;
    cancelCapture();
    if (m_env.overlay) {
        m_env.overlay->hide();
        // A press that did not become a wheel leaves nothing behind.
        m_env.overlay->dropPreparedOpening();
    }
    setWheelVisible(false);
    m_state = State{};
}

void GestureController::completeGesture(QPointF point)
{
    const std::optional<ActionItem> selected =
        m_env.overlay ? m_env.overlay->viewModel().selectedAction() : std::nullopt;
    if (selected && selected->type == ActionType::stickyNote) {
        if (m_env.overlay) {
            m_env.overlay->setLastPointerScreenPoint(point);
            if (const auto note = m_env.overlay->highlightedStickyNote()) {
                if (const auto anchor = m_env.overlay->stickyNoteAnchor(*note); anchor && m_env.pinStickyNote)
                    m_env.pinStickyNote(*note, anchor->second, anchor->first);
            }
            m_env.overlay->hide();
        }
        setWheelVisible(false);
        m_state = State{};
        return;
    }
    const QSet<QUuid> runningScripts = m_env.runningShellScripts ? m_env.runningShellScripts() : QSet<QUuid>();
    if (selected && selected->type == ActionType::shellScript && selected->shellUsesTextContext.value_or(false)
        && !runningScripts.contains(selected->id)) {
        captureTextThenExecute(*selected);
        return;
    }
    execute(selected, std::nullopt, std::nullopt);
}

void GestureController::captureTextThenExecute(const ActionItem &action)
{
    const QVariant source = m_state.context ? m_state.context->selectionSource : QVariant();
    if (m_env.overlay)
        m_env.overlay->hide();
    setWheelVisible(false);
    m_state = State{};
    ++m_generation;
    cancelCapture();
    const int g = m_generation;
    if (!m_env.captureSelection) {
        execute(action, std::nullopt, std::nullopt);
        return;
    }
    QPointer<GestureController> self(this);
    auto finished = std::make_shared<bool>(false);
    auto cancel = m_env.captureSelection(source, [self, g, action, finished](CaptureOutcome outcome) {
        if (*finished)
            return;
        *finished = true;
        if (!self || outcome.cancelled)
            return;
        std::optional<QString> error = outcome.error;
        if (!error && self->m_env.validateShellTextContext)
            error = self->m_env.validateShellTextContext(outcome.selectedText, outcome.copiedText);
        if (self->m_generation != g)
            return; // a newer gesture began: the result no longer counts
        self->m_cancelCapture = nullptr;
        if (error) {
            if (self->m_env.overlay)
                self->m_env.overlay->hideImmediately();
            if (self->m_env.showFailureAlert)
                self->m_env.showFailureAlert(action.label, *error);
            return;
        }
        self->execute(action, outcome.selectedText, outcome.copiedText);
    });
    if (!*finished)
        m_cancelCapture = [finished, cancel] {
            *finished = true;
            if (cancel)
                cancel();
        };
}

bool GestureController::needsFinderFolder(const ActionItem &action)
{
    return action.type == ActionType::shellScript
           && action.effectiveShellWorkingDirectoryMode() == ShellWorkingDirectoryMode::finderAtRuntime;
}

bool GestureController::needsImmediateHide(const ActionItem &action,
                                           const std::optional<QString> &workingDirectory) const
{
    if (action.type != ActionType::shellScript)
        return false;
    if (action.shellConfirmsBeforeRun.value_or(false))
        return true;
    const ShellWorkingDirectoryMode mode = action.effectiveShellWorkingDirectoryMode();
    if (mode == ShellWorkingDirectoryMode::pickAtRuntime)
        return true;
    return mode == ShellWorkingDirectoryMode::finderAtRuntime && !workingDirectory;
}

void GestureController::execute(const std::optional<ActionItem> &action, const std::optional<QString> &selected,
                                const std::optional<QString> &copied)
{
    if (!action || !needsFinderFolder(*action) || !m_env.lookUpFinderFolder) {
        dispatch(action, std::nullopt, selected, copied);
        return;
    }
    // The wheel stays on screen while the file manager is asked, but the program does not
    // wait for the answer: the event loop goes on, the gesture has ended (pointer moves no
    // longer steer the wheel), and a new gesture drops this one. The lookup answers within
    // its own time limit; running out of time is "no folder found".
    m_state = State{};
    const int g = m_generation;
    const ActionItem chosen = *action;
    QPointer<GestureController> self(this);
    auto finished = std::make_shared<bool>(false);
    auto cancel = m_env.lookUpFinderFolder([self, g, chosen, selected, copied, finished](std::optional<QString> folder) {
        if (*finished)
            return;
        *finished = true;
        if (!self || self->m_generation != g)
            return;
        self->m_cancelFolderLookup = nullptr;
        self->dispatch(chosen, folder, selected, copied);
    });
    if (*finished)
        return;
    m_cancelFolderLookup = [self, finished, cancel] {
        *finished = true;
        if (cancel)
            cancel();
        // The release this wheel belonged to will not act any more.
        if (self) {
            if (self->m_env.overlay)
                self->m_env.overlay->hideImmediately();
            self->setWheelVisible(false);
        }
    };
}

void GestureController::dispatch(const std::optional<ActionItem> &action,
                                 const std::optional<QString> &workingDirectory,
                                 const std::optional<QString> &selected, const std::optional<QString> &copied)
{
    const bool immediate = action && needsImmediateHide(*action, workingDirectory);
    if (m_env.overlay) {
        if (immediate)
            m_env.overlay->hideImmediately();
        else
            m_env.overlay->hide();
    }
    setWheelVisible(false);
    m_state = State{};
    if (!action || action->type == ActionType::monitor || action->type == ActionType::stickyNote)
        return;
    const int g = m_generation;
    const ActionItem chosen = *action;
    m_handOver->start(immediate ? immediateHandOverDelay : handOverDelay,
                      [this, g, chosen, workingDirectory, selected, copied] {
                          performAction(g, chosen, workingDirectory, selected, copied);
                      });
}

void GestureController::performAction(int generation, const ActionItem &action,
                                      const std::optional<QString> &workingDirectory,
                                      const std::optional<QString> &selected,
                                      const std::optional<QString> &copied)
{
    if (m_generation != generation)
        return;
    if (action.type == ActionType::shellScript && m_env.runningShellScripts
        && m_env.runningShellScripts().contains(action.id)) {
        if (m_env.stopShellScript)
            m_env.stopShellScript(action);
        return;
    }
    if (action.type == ActionType::shortcut && m_env.runningShortcuts
        && m_env.runningShortcuts().contains(action.id)) {
        if (m_env.cancelShortcut)
            m_env.cancelShortcut(action);
        return;
    }
    if (action.type != ActionType::shellScript) {
        if (m_env.executeAction)
            m_env.executeAction(action);
        Q_EMIT actionDispatched(action);
        return;
    }
    if (m_env.countUsage)
        m_env.countUsage(QStringLiteral("shell_script"));
    if (m_env.runShellScript)
        m_env.runShellScript(action, workingDirectory, selected, copied);
    Q_EMIT actionDispatched(action);
}
