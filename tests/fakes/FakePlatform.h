/*
 * Bundles one fake per platform service, so that a test can set answers and simulate input on the
 * same objects the code under test reaches through Platform. The fakes are held by value and
 * platform() passes only their addresses. Calling it twice therefore gives two Platforms that
 * share one set of fakes, with their counters and settings, and a test that needs a fresh state
 * needs a new FakePlatform.
 */
#pragma once
// All platform fakes together, and a Platform that hands them out.

#include "fakes/FakeApplicationCatalogue.h"
#include "fakes/FakeClipboard.h"
#include "fakes/FakeDesktopLauncher.h"
#include "fakes/FakeFrontApplicationProvider.h"
#include "fakes/FakeKeyPoster.h"
#include "fakes/FakeKeyRecorderTap.h"
#include "fakes/FakeModifierWatch.h"
#include "fakes/FakeMouseWakeWatch.h"
#include "fakes/FakePointerMotionWatch.h"
#include "fakes/FakePointerState.h"
#include "fakes/FakeSelectionReader.h"
#include "fakes/FakeTrustProbe.h"
#include "fakes/FakeUserInputMonitor.h"
#include "platform/Platform.h"

class FakePlatform
{
public:
    FakeMouseWakeWatch mouseWake;
    FakeModifierWatch modifiers;
    FakePointerMotionWatch pointerMotion;
    FakePointerState pointer;
    FakeKeyPoster keyPoster;
    FakeKeyRecorderTap keyRecorder;
    FakeClipboard clipboard;
    FakeSelectionReader selection;
    FakeFrontApplicationProvider frontApplication;
    FakeApplicationCatalogue applications;
    FakeDesktopLauncher launcher;
    FakeTrustProbe trust;
    FakeUserInputMonitor userInput;

    // A Platform whose services are the fakes above (valid while this object lives).
    Platform platform()
    {
        // A further fake needs both a member above and an assignment here: the member alone is not
        // handed to the Platform.
        Platform::Services s;
        s.mouseWake = &mouseWake;
        s.modifiers = &modifiers;
        s.pointerMotion = &pointerMotion;
        s.pointer = &pointer;
        s.keyPoster = &keyPoster;
        s.keyRecorder = &keyRecorder;
        s.clipboard = &clipboard;
        s.selection = &selection;
        s.frontApplication = &frontApplication;
        s.applications = &applications;
        s.launcher = &launcher;
        s.trust = &trust;
        s.userInput = &userInput;
        return Platform(s);
    }
};
