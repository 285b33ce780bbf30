#include "script_vars.h"

// The entry-file list lives on a platform list that the system-file module
// creates at start-up (with access.dat); until that module and the platform's
// list family exist there is no list to add to, so an unknown name is only
// resolved, not recorded.
void AdvEntryFileMark(GameState* /*gs*/, const char* /*name*/) {}
