/* Random numbers: the generator and the replayable table. No include guard. */
KUV_FN(int, KuvRandom, (void), ())
KUV_FN(int, KuvRandomEx, (void), ())
KUV_FN(void, KuvRandomReset, (void), ())
KUV_FN(int, KuvRandomSetSeed, (const int* values, int n), (values, n))
KUV_FN(int, KuvRandomGetSeed, (int* out, int n), (out, n))
