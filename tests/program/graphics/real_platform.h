// The platform double's table bound to the real platform in-process, but for
// the trace lines, which the double keeps.
#pragma once
#include "kuv/include/kuv.h"
#include "tests/support/fake_kuv.h"

inline void BindRealPlatform(FakeKuv& kuv) {
#define KUV_FN(ret, name, params, args) kuv.table.name = &::name;
#define KUV_FN_VARARGS(ret, name, params)
#include "kuv/include/kuv_exports.h"
#undef KUV_FN
#undef KUV_FN_VARARGS
}
