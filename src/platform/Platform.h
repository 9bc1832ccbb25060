#pragma once
// The desktop services Kestavon uses, in one place. Platform::shared() gives the real
// (X11 + XDG) services; tests build a Platform from fakes (tests/fakes/FakePlatform.h) and
// hand the single services to the objects they test.

#include "platform/ApplicationCatalogue.h"
#include "platform/Clipboard.h"
#include "platform/DesktopLauncher.h"
#include "platform/FrontApplicationProvider.h"
#include "platform/KeyPoster.h"
#include "platform/KeyRecorderTap.h"
#include "platform/ModifierWatch.h"
#include "platform/MouseWakeWatch.h"
#include "platform/PointerMotionWatch.h"
#include "platform/PointerState.h"
#include "platform/SelectionReader.h"
#include "platform/TrustProbe.h"
#include "platform/UserInputMonitor.h"

class Platform
{
public:
    // The services, not owned by Platform (shared() keeps its own alive for the process).
    struct Services
    {
        MouseWakeWatch *mouseWake = nullptr;
        ModifierWatch *modifiers = nullptr;
        PointerMotionWatch *pointerMotion = nullptr;
        PointerState *pointer = nullptr;
        KeyPoster *keyPoster = nullptr;
        KeyRecorderTap *keyRecorder = nullptr;
        Clipboard *clipboard = nullptr;
        SelectionReader *selection = nullptr;
        FrontApplicationProvider *frontApplication = nullptr;
        ApplicationCatalogue *applications = nullptr;
        DesktopLauncher *launcher = nullptr;
        TrustProbe *trust = nullptr;
        UserInputMonitor *userInput = nullptr;
    };

    explicit Platform(const Services &services) : m_s(services) {}

    // The real services of this desktop, made on first use (main thread, after the
    // QApplication exists) and kept for the life of the process.
    static Platform &shared();

    MouseWakeWatch &mouseWake() const { return *m_s.mouseWake; }
    ModifierWatch &modifiers() const { return *m_s.modifiers; }
    PointerMotionWatch &pointerMotion() const { return *m_s.pointerMotion; }
    PointerState &pointer() const { return *m_s.pointer; }
    KeyPoster &keyPoster() const { return *m_s.keyPoster; }
    KeyRecorderTap &keyRecorder() const { return *m_s.keyRecorder; }
    Clipboard &clipboard() const { return *m_s.clipboard; }
    SelectionReader &selection() const { return *m_s.selection; }
    FrontApplicationProvider &frontApplication() const { return *m_s.frontApplication; }
    ApplicationCatalogue &applications() const { return *m_s.applications; }
    DesktopLauncher &launcher() const { return *m_s.launcher; }
    TrustProbe &trust() const { return *m_s.trust; }
    UserInputMonitor &userInput() const { return *m_s.userInput; }

private:
    Services m_s;
};
