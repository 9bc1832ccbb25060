/*
 * Runs each capture as a chain of short asynchronous steps on the service's thread. The path goes
 * from start() through a first probe, the wait for released modifiers and a second probe to a
 * posted copy command and the clipboard poll, and any step may end it early through finish().
 * Captures share the service's m_isCapturing flag, which start() sets and finish() clears, so a
 * second capture fails as busy meanwhile. From the snapshot on, the order matters: snapshot, input
 * monitor, change count, copy command, and at the end restore before the monitor stops.
 */
#include "actions/SelectionCaptureService.h"

#include "actions/SelectionCaptureClock.h"
#include "platform/Clipboard.h"
#include "platform/FrontApplicationProvider.h"
#include "platform/KeyPoster.h"
#include "platform/ModifierWatch.h"
#include "platform/Platform.h"
#include "platform/SelectionReader.h"
#include "platform/TrustProbe.h"
#include "platform/UserInputMonitor.h"

SelectionCaptureService::SelectionCaptureService(const Services &services,
                                                 SelectionCaptureClock &clock, Probe probe,
                                                 QObject *parent)
    : QObject(parent), m_s(services), m_clock(clock), m_probe(std::move(probe))
{
    // The default probe needs services.selection to be set; with a probe passed in, that pointer
    // is not used here.
    if (!m_probe) {
        SelectionReader *reader = m_s.selection;
        m_probe = [reader](qint32 pid, bool enableEnhanced, QObject *context,
                           std::function<void(const SelectionAccessibilityProbe &)> done) {
            SelectionAccessibilityProbe::read(*reader, pid, enableEnhanced, context,
                                              std::move(done));
        };
    }
}

SelectionCaptureService::SelectionCaptureService(const Platform &platform, QObject *parent)
    : SelectionCaptureService(
          Services{&platform.clipboard(), &platform.selection(), &platform.frontApplication(),
                   &platform.trust(), &platform.modifiers(), &platform.keyPoster(),
                   &platform.userInput()},
          SelectionCaptureClock::steady(), {}, parent)
{
}

SelectionCaptureService::~SelectionCaptureService() = default;

std::shared_ptr<SelectionCaptureService::Capture> SelectionCaptureService::capture(
    const std::optional<SelectionSourceContext> &source, Completion done)
{
    // The capture must be owned by a shared_ptr before start(), because probe() and after() call
    // shared_from_this().
    auto run = std::make_shared<Capture>(*this, source, std::move(done));
    run->start();
    return run;
}

// --- one capture ---------------------------------------------------------------------

SelectionCaptureService::Capture::Capture(SelectionCaptureService &service,
                                          std::optional<SelectionSourceContext> source,
                                          Completion done)
    : m_service(service), m_source(std::move(source)), m_done(std::move(done))
{
}

void SelectionCaptureService::Capture::start()
{
    if (m_service.m_isCapturing) {
        // Not ours to clear: the running capture owns the flag.
        m_finished = true;
        m_phase = Phase::done;
        if (m_done)
            m_done(SelectionCaptureOutcome::failed(SelectionCaptureError::busy));
        return;
    }
    m_service.m_isCapturing = true;
    // The copied text is read first, so a later copy command never changes it.
    m_copied = m_service.m_s.clipboard->text();
    // Without a source there is nothing to probe, so the result is the copied text alone.
    if (!m_source) {
        finish(SelectionCaptureOutcome::captured(QString(), m_copied));
        return;
    }
    if (!sourceIsFrontmost()) {
        finish(SelectionCaptureOutcome::failed(SelectionCaptureError::sourceChanged));
        return;
    }
    if (!m_service.m_s.trust->isTrusted()) {
        finish(SelectionCaptureOutcome::captured(QString(), m_copied));
        return;
    }
    // The richer interface is requested once per process id: the first probe of pid 4321 passes
    // true, later captures of it pass false.
    const bool enableEnhanced = !m_service.m_enhancedPIDs.contains(m_source->pid);
    m_service.m_enhancedPIDs.insert(m_source->pid);
    m_phase = Phase::probing;
    probe(enableEnhanced, &Capture::afterFirstProbe);
}

void SelectionCaptureService::Capture::afterFirstProbe(const SelectionAccessibilityProbe &found)
{
    if (!sourceIsFrontmost())
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::sourceChanged));
    if (found.text)
        return finish(SelectionCaptureOutcome::captured(*found.text, m_copied));
    if (!found.allowsCopy)
        return finish(SelectionCaptureOutcome::captured(QString(), m_copied));
    if (m_source->bundleID == QStringLiteral("com.apple.finder"))
        return finish(SelectionCaptureOutcome::captured(QString(), m_copied));
    m_phase = Phase::waitingForModifiers;
    // Taken once before the first pass, so the limit covers the whole wait and not each pass.
    m_modifierWaitStart = m_service.m_clock.nowMs();
    modifierPass();
}

void SelectionCaptureService::Capture::modifierPass()
{
    const bool held = modifiersHeld();
    if (!sourceIsFrontmost())
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::sourceChanged));
    // Tested before the time limit, so keys released just before a late pass still let the capture
    // go on.
    if (!held) {
        m_phase = Phase::probingAgain;
        probe(false, &Capture::afterSecondProbe);
        return;
    }
    // At 795 ms another pass is scheduled; if that one runs at 805 ms with a key still held, the
    // capture fails.
    if (m_service.m_clock.nowMs() - m_modifierWaitStart < modifierWaitLimitMs)
        return after(modifierPollMs, &Capture::modifierPass);
    finish(SelectionCaptureOutcome::failed(SelectionCaptureError::modifiersHeld));
}

// Up to 800 ms may have passed since the first probe, so its answer is not reused: text found now
// ends the capture without touching the clipboard.
void SelectionCaptureService::Capture::afterSecondProbe(const SelectionAccessibilityProbe &found)
{
    if (!sourceIsFrontmost())
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::sourceChanged));
    if (found.text)
        return finish(SelectionCaptureOutcome::captured(*found.text, m_copied));
    if (!found.allowsCopy)
        return finish(SelectionCaptureOutcome::captured(QString(), m_copied));
    // The probe was asynchronous, so a modifier may have been pressed since the wait ended, and it
    // could change the meaning of the posted shortcut.
    if (modifiersHeld())
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::modifiersHeld));

    Clipboard &clipboard = *m_service.m_s.clipboard;
    m_snapshot = clipboard.snapshot();
    // Without a snapshot the user's clipboard could not be put back, so no copy command is sent.
    if (!m_snapshot)
        return finish(SelectionCaptureOutcome::captured(QString(), m_copied));
    if (!m_service.m_s.input->start().ok())
        return finish(SelectionCaptureOutcome::captured(QString(), m_copied));
    m_monitorRunning = true;
    // The baseline must be read before the copy command, or a fast copy would go unnoticed in
    // pollPass().
    m_countBefore = clipboard.changeCount();
    if (!sourceIsFrontmost()) {
        stopMonitor();
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::sourceChanged));
    }
    if (!postCopyCommand()) {
        stopMonitor();
        return finish(SelectionCaptureOutcome::captured(QString(), m_copied));
    }
    m_phase = Phase::polling;
    m_pollStart = m_service.m_clock.nowMs();
    after(pollIntervalMs, &Capture::pollPass);
}

void SelectionCaptureService::Capture::pollPass()
{
    Clipboard &clipboard = *m_service.m_s.clipboard;
    if (!sourceIsFrontmost()) {
        stopMonitor();
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::sourceChanged));
    }
    if (m_service.m_s.input->hasInput()) {
        stopMonitor();
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::inputChanged));
    }
    const quint64 count = clipboard.changeCount();
    // The copy should change the clipboard once. With a count of 7 before and 8 after the copy, a
    // later 9 means something else wrote to it.
    if (m_changeSeen && count != m_seenCount) {
        stopMonitor();
        return finish(SelectionCaptureOutcome::failed(SelectionCaptureError::inputChanged));
    }
    const qint64 now = m_service.m_clock.nowMs();
    if (!m_changeSeen && count != m_countBefore) {
        m_changeSeen = true;
        m_seenCount = count;
        m_changeTime = now;
    }
    if (m_changeSeen) {
        // Read again on each pass, since the content may still be arriving during the settle time.
        m_fileURLSeen = clipboard.hasFileUrls();
        m_latestText = clipboard.text();
        // A change seen at 40 ms is accepted from 65 ms on. Empty text does not end the poll,
        // which then goes on until the overall limit.
        if (now - m_changeTime >= settleMs) {
            // Copied files give an empty selection, even if the clipboard also offers text for
            // them.
            if (m_fileURLSeen)
                return finishPoll(QString());
            if (!m_latestText.isEmpty())
                return finishPoll(m_latestText);
        }
    }
    // If the clipboard never changed, m_latestText is still empty, and the capture succeeds with
    // no selected text.
    if (now - m_pollStart >= pollLimitMs)
        return finishPoll(m_fileURLSeen ? QString() : m_latestText);
    after(pollIntervalMs, &Capture::pollPass);
}

void SelectionCaptureService::Capture::finishPoll(const QString &text)
{
    // Must come before stopMonitor(), because the restore still asks the monitor about input.
    // finish() comes last, since its callback may start another capture.
    restoreIfUntouched();
    stopMonitor();
    finish(SelectionCaptureOutcome::captured(text, m_copied));
}

void SelectionCaptureService::Capture::restoreIfUntouched()
{
    Clipboard &clipboard = *m_service.m_s.clipboard;
    const quint64 count = clipboard.changeCount();
    const bool input = m_service.m_s.input->hasInput();
    const bool front = sourceIsFrontmost();
    // Restores only over the one change this capture saw. A different count means newer content,
    // which the old snapshot would overwrite.
    if (m_snapshot && m_changeSeen && count == m_seenCount && !input && front)
        clipboard.restore(*m_snapshot);
}

void SelectionCaptureService::Capture::stopMonitor()
{
    // The flag pairs each successful start with one stop, so this may be called on any path,
    // including cancel() before the monitor ran.
    if (!m_monitorRunning)
        return;
    m_monitorRunning = false;
    m_service.m_s.input->stop();
}

void SelectionCaptureService::Capture::cancel()
{
    if (m_finished)
        return;
    // Only the polling phase has a posted copy command that may need undoing. Timers and probes
    // still pending find m_finished set and do nothing.
    if (m_phase == Phase::polling)
        restoreIfUntouched();
    stopMonitor();
    finish(SelectionCaptureOutcome::cancelledOutcome());
}

bool SelectionCaptureService::Capture::sourceIsFrontmost() const
{
    // Without a source this is false, so a step that requires the front application cannot go on.
    return m_source && m_source->isFrontmost(*m_service.m_s.front);
}

bool SelectionCaptureService::Capture::modifiersHeld() const
{
    return (m_service.m_s.modifiers->currentFlags() & heldModifierMask) != 0;
}

bool SelectionCaptureService::Capture::postCopyCommand()
{
    KeyPoster &keys = *m_service.m_s.keys;
    if (!keys.availability().ok())
        return false;
    std::unique_ptr<KeyPostSession> session = keys.openSession();
    if (!session)
        return false;
    if (!session->post(copyKeyCode, true, copyFlags).ok())
        return false; // the session releases whatever it pressed
    const bool up = session->post(copyKeyCode, false, copyFlags).ok();
    // Runs even when posting the release failed, so the key is not left pressed. The result is
    // true only when both press and release were posted.
    session->releaseAll();
    return up;
}

void SelectionCaptureService::Capture::after(int ms, void (Capture::*step)())
{
    // The capture keeps itself alive while it waits, whoever else holds it.
    auto self = shared_from_this();
    // The service is the context, so a waiting step is dropped when the service is destroyed and
    // never uses a dangling m_service.
    m_service.m_clock.after(ms, &m_service, [self, step] {
        if (!self->m_finished)
            ((*self).*step)();
    });
}

void SelectionCaptureService::Capture::probe(
    bool enableEnhanced, void (Capture::*step)(const SelectionAccessibilityProbe &))
{
    // The capture keeps itself alive until the probe answers.
    auto self = shared_from_this();
    m_service.m_probe(m_source->pid, enableEnhanced, &m_service,
                      [self, step](const SelectionAccessibilityProbe &found) {
                          if (!self->m_finished)
                              ((*self).*step)(found);
                      });
}

void SelectionCaptureService::Capture::finish(const SelectionCaptureOutcome &outcome)
{
    // Makes completion happen once: whichever of a step and cancel() comes second returns here.
    if (m_finished)
        return;
    m_finished = true;
    m_phase = Phase::done;
    // Cleared before the callback, so `done` can start the next capture without getting busy.
    m_service.m_isCapturing = false;
    // Moved out first, so the capture no longer holds the callback or what it captured once this
    // returns.
    Completion done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(outcome);
}
