// A game that cannot go on: its data did not load, or its script stopped on
// a fault. The first reason is kept and the platform is asked to end; once
// the platform has returned, start-up tells the player the reason and ends
// the program with a non-zero exit code.
#pragma once
#include <string>
#include <string_view>

enum class GameFailure {
  kNone,
  kNotStarted,  // the script data did not load: nothing of this run is saved
  kStopped,     // the script stopped during play
};

// Records the failure (the first one wins) and calls KuvEnd (UI or game
// thread).
void AdvGameFail(GameFailure kind, std::string_view sjisReason);
// Records it without ending (any thread); whoever sees the failure ends.
void AdvGameFailNote(GameFailure kind, std::string_view sjisReason);
// The recorded failure and its reason (Shift-JIS).
GameFailure AdvGameFailure(std::string* reason = nullptr);
void AdvGameFailureReset();
