#pragma once
// SIGTERM, SIGINT and SIGHUP turned into an orderly quit through a self-pipe, so that the
// shut-down sequence runs on the GUI thread like any other event. Nobody is there to
// answer a question then: the notes' texts are stored without asking. The handler never
// blocks (however many signals come before the loop takes them) and leaves errno as it
// found it.
class QCoreApplication;

namespace QuitSignals {

// Once, after the application object exists.
void install(QCoreApplication &app);

} // namespace QuitSignals
