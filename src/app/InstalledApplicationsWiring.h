#pragma once
// Keeps what the program knows of the installed applications current while it runs: when
// an application is installed, removed or updated, the catalogue is read again (the
// application pickers offer what is there now) and the wheel's quick-open sectors show the
// icons of what they open now.
namespace InstalledApplicationsWiring {
// Starts watching the applications folders (once).
void install();
}
