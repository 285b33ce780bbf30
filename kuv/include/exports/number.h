/* Number rows: digit sprites that show a number; element 0 is the rightmost
 * digit. A null element sets ERROR_INVALID_HANDLE and is skipped. No include guard. */
KUV_FN(int, KuvNumberCreate, (KuvHandle list, const char* name, KuvHandle* out, int count, int priority), (list, name, out, count, priority))
KUV_FN(int, KuvNumberSet, (const KuvHandle* row, int x, int y, int count), (row, x, y, count))
KUV_FN(int, KuvNumberSetEx, (const KuvHandle* row, int x, int y, int spacing, int count), (row, x, y, spacing, count))
KUV_FN(int, KuvNumberDraw, (const KuvHandle* row, int value, int count, int flags), (row, value, count, flags))
KUV_FN(int, KuvSameNumberDraw, (const KuvHandle* row, int count, int digit), (row, count, digit))
KUV_FN(int, KuvNumberDrawCtrl, (const KuvHandle* row, int count, int visible), (row, count, visible))
KUV_FN(int, KuvNumberAlphaType, (const KuvHandle* row, int count, uint32_t colour), (row, count, colour))
KUV_FN(int, KuvNumberGetPlace, (int value), (value))
