#pragma once

// Calls from the application shell into services of other parts of the program, kept in
// one place so the shell's windows can be built and tested on their own.
namespace AppShellHooks {
// Re-reads the Accessibility (input) trust.
void refreshPermission();
// The settings window closed: the wheel no longer shows the profile it edited.
void clearSettingsProfileSelection();
// Re-reads the launch-at-login state before the general settings show.
void refreshLaunchAtLogin();
}
