/* Every export of the platform library, listed once. The declarations in
 * kuv.h, the game program's lazily bound function table and the test double
 * of that table are all made from this list.
 *
 *   KUV_FN(return type, name, (parameters), (argument names))
 *   KUV_FN_VARARGS(return type, name, (parameters ending in a format and ...))
 *
 * No include guard: the list is expanded several times. */

/* Life cycle */
KUV_FN(void, KuvDefaultCreate, (StartupParams* out), (out))
KUV_FN(int, KuvInit, (StartupParams* p), (p))
KUV_FN(int, KuvRun, (void), ())
KUV_FN(void, KuvEnd, (void), ())
KUV_FN(void, KuvGetSystemParameters, (StartupParams* out), (out))
KUV_FN(int, KuvUninit, (void), ())
KUV_FN(int, KuvDebugIs, (void), ())

/* Trace lines and the error log */
KUV_FN_VARARGS(int, KuvDebugPrintf, (int id, const char* label, const char* format, ...))
KUV_FN_VARARGS(int, KuvErrorLogPrintf, (const char* format, ...))
