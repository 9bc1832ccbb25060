/*
 * Gives each desktop service an inert implementation and hands the set out through
 * Platform::shared(). Calls that return a PlatformResult fail with one common error, while state
 * queries answer with empty, zero or false values. None of the classes keeps state or emits a
 * signal, so a failed start() leaves isActive() false and stop() has nothing to undo.
 */
#include "platform/Platform.h"

// Placeholder services until the X11 backend is wired in: everything reports that the
// desktop is not available, nothing crashes.
namespace {

// Callers must test ok() before code(): NotAvailable is also what code() returns for a success.
PlatformResult unavailable()
{
    return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                   QStringLiteral("桌面服务不可用。"));
}

class NoMouseWake : public MouseWakeWatch
{
public:
    PlatformResult start(int) override { return unavailable(); }
    void stop() override {}
    bool isActive() const override { return false; }
    // 0 is the interface's value for an inactive watch, in step with isActive() above.
    int buttonNumber() const override { return 0; }
    void setPressFilter(PressFilter) override {}
    PlatformResult replayClick() override { return unavailable(); }
};
class NoModifiers : public ModifierWatch
{
public:
    PlatformResult start() override { return unavailable(); }
    void stop() override {}
    bool isActive() const override { return false; }
    quint64 currentFlags() const override { return 0; }
};
class NoMotion : public PointerMotionWatch
{
public:
    PlatformResult start() override { return unavailable(); }
    void stop() override {}
    bool isActive() const override { return false; }
};
class NoPointer : public PointerState
{
public:
    QPointF position() const override { return {}; }
    QList<int> heldButtons() const override { return {}; }
};
class NoSession : public KeyPostSession
{
public:
    // No key ever goes down here, which is why releaseAll() can be empty and heldKeys() has
    // nothing to list.
    PlatformResult post(quint16, bool, quint64) override { return unavailable(); }
    void releaseAll() override {}
    QList<quint16> heldKeys() const override { return {}; }
};
class NoKeys : public KeyPoster
{
public:
    PlatformResult availability() const override { return unavailable(); }
    // Hands out a real session object because openSession() promises never to return null; the
    // failure shows at the first post().
    std::unique_ptr<KeyPostSession> openSession() override { return std::make_unique<NoSession>(); }
};
class NoRecorder : public KeyRecorderTap
{
public:
    PlatformResult start() override { return unavailable(); }
    void stop() override {}
    bool isRecording() const override { return false; }
};
class NoClipboard : public Clipboard
{
public:
    // This count and deliveryCount() stay at 0, so comparing two readings never shows a change,
    // even after writeText().
    quint64 changeCount() const override { return 0; }
    std::optional<ClipboardSnapshot> snapshot() const override { return std::nullopt; }
    void restore(const ClipboardSnapshot &) override {}
    void writeText(const QString &) override {}
    QString text() const override { return {}; }
    bool hasFileUrls() const override { return false; }
    quint64 deliveryCount() const override { return 0; }
    void restoreAfterPaste(const ClipboardSnapshot &, quint64, int, int) override {}
};
class NoSelection : public SelectionReader
{
public:
    // The default result has no text and allowsCopy false, so it does not invite a synthetic copy
    // either.
    SelectionProbeResult read(qint64, int) override { return {}; }
};
class NoFront : public FrontApplicationProvider
{
public:
    std::optional<FrontApplicationInfo> frontmost() const override { return std::nullopt; }
};
class NoApps : public ApplicationCatalogue
{
public:
    QList<DesktopApplication> applications() const override { return {}; }
    std::optional<DesktopApplication> find(const QString &) const override { return std::nullopt; }
    QString applicationIdForWindowClass(const QString &i, const QString &c) const override
    {
        // Prefers the second argument and falls back to the first: ("xterm", "XTerm") gives
        // "XTerm", ("xterm", "") gives "xterm", and two empty strings give an empty one.
        return c.isEmpty() ? i : c;
    }
    QIcon icon(const QString &) const override { return {}; }
    void reload() override {}
};
class NoLauncher : public DesktopLauncher
{
public:
    PlatformResult launchApplication(const QString &) override { return unavailable(); }
    PlatformResult openPath(const QString &) override { return unavailable(); }
    PlatformResult openUrl(const QString &) override { return unavailable(); }
};
class NoTrust : public TrustProbe
{
public:
    bool isTrusted() const override { return false; }
};
class NoUserInput : public UserInputMonitor
{
public:
    PlatformResult start() override { return unavailable(); }
    void stop() override {}
    bool hasInput() const override { return false; }
};

} // namespace

Platform &Platform::shared()
{
    // Runs once, on the first call. The objects are never deleted, so references handed out stay
    // valid until the process ends. Every field of Services has to be set here, because the
    // Platform accessors dereference the pointers without a null check.
    static Services services = [] {
        Services s;
        s.mouseWake = new NoMouseWake;
        s.modifiers = new NoModifiers;
        s.pointerMotion = new NoMotion;
        s.pointer = new NoPointer;
        s.keyPoster = new NoKeys;
        s.keyRecorder = new NoRecorder;
        s.clipboard = new NoClipboard;
        s.selection = new NoSelection;
        s.frontApplication = new NoFront;
        s.applications = new NoApps;
        s.launcher = new NoLauncher;
        s.trust = new NoTrust;
        s.userInput = new NoUserInput;
        return s;
    }();
    // Copies only the pointers, so it must be initialised after services is filled.
    static Platform platform(services);
    return platform;
}
