/* Life cycle, threads, frame cycle, tasks, lists and memory. No include guard. */
KUV_FN(void, KuvDefaultCreate, (StartupParams* out), (out))
KUV_FN(int, KuvInit, (StartupParams* p), (p))
KUV_FN(int, KuvRun, (void), ())
KUV_FN(void, KuvEnd, (void), ())
KUV_FN(void, KuvGetSystemParameters, (StartupParams* out), (out))
KUV_FN(int, KuvUninit, (void), ())
KUV_FN(int, KuvDebugIs, (void), ())
