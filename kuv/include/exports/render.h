/* Render lists, the render lock and the target render list. No include guard. */
KUV_FN(KuvHandle, KuvRenderInit, (void), ())
KUV_FN(void, KuvRenderUninit, (KuvHandle list), (list))
KUV_FN(void, KuvRenderSetActive, (KuvHandle list), (list))
KUV_FN(KuvHandle, KuvRenderGetActive, (void), ())
KUV_FN(RenderNode*, KuvRenderInsert, (KuvHandle list, void* object, RenderFunc draw, int priority), (list, object, draw, priority))
KUV_FN(RenderNode*, KuvRenderInsertNext, (KuvHandle list, void* object, RenderFunc draw, int priority, void* before), (list, object, draw, priority, before))

KUV_FN(int, KuvRenderLockEnter, (void), ())
KUV_FN(int, KuvRenderLockLeave, (void), ())
KUV_FN(int, KuvRenderLockIsBusy, (void), ())
KUV_FN(int, KuvRenderLockWait, (void), ())
KUV_FN(int, KuvRenderLock, (void), ())
KUV_FN(int, KuvRenderUnlock, (void), ())
KUV_FN(int, KuvRenderMainLock, (int value), (value))
KUV_FN(int, KuvRenderGetState, (void), ())

KUV_FN(void, KuvTargetRenderListAdd, (KuvHandle sprite), (sprite))
KUV_FN(void, KuvTargetRenderListClear, (void), ())
KUV_FN(int, KuvTargetRenderListDraw, (void), ())

/* This port's additions: the active device's limits (0 throughout on the
 * software device); the number of displays, and the current mode of one
 * (0 for a display that is not there). */
KUV_FN(int, KuvDeviceGetCaps, (KuvDeviceCaps* out), (out))
KUV_FN(int, KuvDisplayGetMode, (int display, KuvDisplayMode* out), (display, out))
