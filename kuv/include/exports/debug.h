/* Trace lines, debug windows and the error log. No include guard. */
KUV_FN_VARARGS(int, KuvDebugPrintf, (int id, const char* label, const char* format, ...))
KUV_FN_VARARGS(int, KuvErrorLogPrintf, (const char* format, ...))
