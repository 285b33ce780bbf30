// Every module of the game program joins the engine here: its command groups
// go into the command table and its functions into its hook table. A module
// that arrives adds its lines to modules.cpp and edits nothing else.
#pragma once

// Registers every command group and installs every module's hooks. Start-up
// calls it once, before the platform starts its threads.
void AdvModulesInstall();
