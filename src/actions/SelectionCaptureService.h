#pragma once
// Obtains, for one source application, the text selected there ("KV_SELECTED") and the
// plain text on the clipboard ("KV_COPIED"). The selection reader is asked first; when it
// finds nothing but judges that a copy command could work, the service waits until the
// user has let go of the modifier keys, posts Ctrl+C (the stored Command-C) to the
// application in front, watches the clipboard for the copied text, and afterwards puts the
// user's earlier clipboard back when nothing else has touched the clipboard meanwhile.
//
// One capture at a time; main thread only. Every step rechecks that the source is still in
// front, that the user gave no input and that the clipboard changed only once.
#include "actions/SelectionAccessibilityProbe.h"
#include "actions/SelectionCaptureError.h"
#include "actions/SelectionSourceContext.h"
#include "model/ModifierFlags.h"
#include "platform/ClipboardSnapshot.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class Clipboard;
class FrontApplicationProvider;
class KeyPoster;
class ModifierWatch;
class Platform;
class SelectionCaptureClock;
class SelectionReader;
class TrustProbe;
class UserInputMonitor;

struct SelectionCaptureOutcome
{
    enum class Status { captured, failed, cancelled };
    Status status = Status::cancelled;
    QString selected;
    QString copied;
    SelectionCaptureError error = SelectionCaptureError::busy;

    static SelectionCaptureOutcome captured(QString selected, QString copied)
    {
        return {Status::captured, std::move(selected), std::move(copied), {}};
    }
    static SelectionCaptureOutcome failed(SelectionCaptureError error)
    {
        return {Status::failed, {}, {}, error};
    }
    static SelectionCaptureOutcome cancelledOutcome() { return {}; }
};

class SelectionCaptureService : public QObject
{
Q_OBJECT
public:
    struct Services
    {
        Clipboard *clipboard = nullptr;
        SelectionReader *selection = nullptr;
        FrontApplicationProvider *front = nullptr;
        TrustProbe *trust = nullptr;
        ModifierWatch *modifiers = nullptr;
        KeyPoster *keys = nullptr;
        UserInputMonitor *input = nullptr;
    };
    // How the selection is probed: (pid, enableEnhanced, context, done).
    using Probe = std::function<void(qint32, bool, QObject *,
                                     std::function<void(const SelectionAccessibilityProbe &)>)>;
    using Completion = std::function<void(const SelectionCaptureOutcome &)>;

    // Flags that count as a held modifier: Shift, Control, Option, Command and Fn.
    static constexpr quint64 heldModifierMask = 0x9E0000;
    static constexpr int modifierWaitLimitMs = 800;
    static constexpr int modifierPollMs = 10;
    static constexpr int pollIntervalMs = 5;
    static constexpr int settleMs = 25;
    static constexpr int pollLimitMs = 400;
    static constexpr quint16 copyKeyCode = ModifierFlags::CKeyCode;
    static constexpr quint64 copyFlags = ModifierFlags::Command; // Ctrl on Linux

    static SelectionCaptureService &shared();

    SelectionCaptureService(const Services &services, SelectionCaptureClock &clock,
                            Probe probe = {}, QObject *parent = nullptr);
    explicit SelectionCaptureService(const Platform &platform, QObject *parent = nullptr);
    ~SelectionCaptureService() override;

    class Capture;
    // Starts a capture for `source` (may be none). `done` runs exactly once, on the main
    // thread, possibly before capture() returns. Cancelling the returned capture ends it
    // with the cancelled status (the clipboard is put back when that is safe).
    std::shared_ptr<Capture> capture(const std::optional<SelectionSourceContext> &source,
                                     Completion done);

    bool isCapturing() const { return m_isCapturing; }
    const QSet<qint32> &enhancedPIDs() const { return m_enhancedPIDs; }

private:
    friend class Capture;
    Services m_s;
    SelectionCaptureClock &m_clock;
    Probe m_probe;
    bool m_isCapturing = false;
    QSet<qint32> m_enhancedPIDs;
};

class SelectionCaptureService::Capture : public std::enable_shared_from_this<Capture>
{
public:
    Capture(SelectionCaptureService &service, std::optional<SelectionSourceContext> source,
            Completion done);
    void cancel();
    bool isFinished() const { return m_finished; }

private:
    friend class SelectionCaptureService;
    enum class Phase { starting, probing, waitingForModifiers, probingAgain, polling, done };

    void start();
    void afterFirstProbe(const SelectionAccessibilityProbe &probe);
    void modifierPass();
    void afterSecondProbe(const SelectionAccessibilityProbe &probe);
    void pollPass();
    void finishPoll(const QString &text);
    void restoreIfUntouched();
    void stopMonitor();
    bool sourceIsFrontmost() const;
    bool modifiersHeld() const;
    bool postCopyCommand();
    void after(int ms, void (Capture::*step)());
    void probe(bool enableEnhanced, void (Capture::*step)(const SelectionAccessibilityProbe &));
    void finish(const SelectionCaptureOutcome &outcome);

    SelectionCaptureService &m_service;
    std::optional<SelectionSourceContext> m_source;
    Completion m_done;
    Phase m_phase = Phase::starting;
    bool m_finished = false;
    QString m_copied;
    // Modifier wait.
    qint64 m_modifierWaitStart = 0;
    // Copy attempt.
    std::optional<ClipboardSnapshot> m_snapshot;
    bool m_monitorRunning = false;
    quint64 m_countBefore = 0;
    qint64 m_pollStart = 0;
    bool m_changeSeen = false;
    quint64 m_seenCount = 0;
    qint64 m_changeTime = 0;
    QString m_latestText;
    bool m_fileURLSeen = false;
};
