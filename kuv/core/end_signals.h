// SIGINT, SIGTERM and SIGHUP while the game runs: the first one asks for the
// normal end (as KuvEnd does, without the close question), so that the game
// writes what it keeps; a second one ends the process at once.
#pragma once

namespace kuv {

// Installs the handlers (KuvRun) and restores the previous ones (KuvUninit).
void EndSignalsInstall();
void EndSignalsRestore();
// True once a signal asked for the end; the UI thread then ends the run.
bool EndSignalled();

}  // namespace kuv
