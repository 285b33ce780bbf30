// The game program reaches the platform library only through this table of
// function pointers. The loaded table binds each export on its first call;
// tests install a double of the same table.
#pragma once
#include <string>

#include "kuv/include/kuv.h"

struct KuvApi {
#define KUV_FN(ret, name, params, args) ret(*name) params;
#define KUV_FN_VARARGS(ret, name, params) ret(*name) params;
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
};

// The table in use.
KuvApi& Kuv();
// Replaces the table in use (tests); null restores the loaded one.
void KuvApiInstall(KuvApi* table);

// Whether the verbose trace lines (the call traces of window 10) have a
// reader, so are worth formatting: the platform echoes them (KUV_TRACE set
// to anything but "" or "0"), or an installed table records them. The
// game runs with debug mode off, so its debug windows never show them.
bool KuvTracesRead();
// Overrides the answer until the next install (benchmarks whose table reads
// nothing).
void KuvTracesReadSet(bool read);

// Loads the platform library from an absolute path, checks that it has every
// export of the table and makes its lazily bound table the one in use. On
// failure (no library, or an export missing), *error says why.
bool KuvApiLoad(const std::string& libraryPath, std::string* error);
