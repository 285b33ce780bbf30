// The platform targets' search folder: the process's scratch folder, so that
// files written there are found by name as the game's files are.
#pragma once
#include <cstdlib>

#include "fuzz/support/fuzz_support.h"
#include "kuv/include/kuv.h"

namespace fuzz {

inline void SearchScratchFolder() {
  if (!KuvSystemPathInit() || !KuvSystemPathSet(Folder().c_str())) std::abort();
}

}  // namespace fuzz
