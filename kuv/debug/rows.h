// Formatting of the debug windows' rows (under the model's lock).
#pragma once
#include <vector>

#include "kuv/debug/model.h"

namespace kuv::debug {

// The 13 status rows of the main debug window, from the live core; vram is
// the GPU device's free texture memory in MiB, -1 without one.
std::vector<Row> StatusRows(const MainWindow& m, int vram);

// Says once that a family the rows read is not built (without the model's lock).
void ReportMissingSources();

}  // namespace kuv::debug
