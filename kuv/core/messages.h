// Message numbers of the platform's window and thread queues. The private
// messages mean one thing on the window and another on the threads' queues.
#pragma once
#include <cstdint>

namespace kuv {

// Window messages of the host layer's window, numbered as the system's own.
enum : uint32_t {
  kWmCreate = 0x0001,
  kWmDestroy = 0x0002,
  kWmClose = 0x0010,
  kWmQuit = 0x0012,  // ends the UI thread's pump; wParam is the exit code
  kWmMove = 0x0003,        // lParam: client origin, x low 16 bits, y high
  kWmSize = 0x0005,        // wParam: kind; lParam: client width low, height high
  kWmActivate = 0x0006,    // wParam low word: 0 inactive, else active
  kWmPaint = 0x000F,
  kWmEraseBkgnd = 0x0014,
  kWmActivateApp = 0x001C,
  kWmGetMinMaxInfo = 0x0024,
  kWmTouch = 0x0240,       // wParam: contact index; lParam: PackTouch()
  kWmNcMouseMove = 0x00A0,
  kWmNcLButtonDblClk = 0x00A3,
  kWmSysKeyDown = 0x0104,  // lParam bit 29: Alt held
  kWmSysCommand = 0x0112,
  kWmTimer = 0x0113,
  // Mouse messages: lParam client x low 16 bits, y high 16 bits (signed);
  // wParam the extra info (the pen/touch signature or 0).
  kWmMouseMove = 0x0200,
  kWmLButtonDown = 0x0201,
  kWmLButtonDblClk = 0x0203,
  kWmRButtonDown = 0x0204,
  kWmRButtonUp = 0x0205,
  kWmRButtonDblClk = 0x0206,
  kWmMButtonDown = 0x0207,
  kWmMButtonDblClk = 0x0209,
  kWmMouseWheel = 0x020A,  // wParam high word: signed delta, positive away from the user
  kWmSizing = 0x0214,      // wParam: edge; lParam: int32_t[4] outer rect, adjusted in place
  kWmExitSizeMove = 0x0232,
  kWmTaskbarMenu = 0x0313, // the system menu of the taskbar button
};

// WM_SIZE kinds, WM_SYSCOMMAND ids, sizing edges and virtual keys.
enum : uint32_t {
  kSizeRestored = 0,
  kSizeMinimized = 1,
  kSizeMaximized = 2,
  kScRestoreItem = 1,  // "元のサイズに戻す", put where SC_RESTORE was
  kScMaximize = 0xF030,
  kScKeyMenu = 0xF100,
  kScScreenSave = 0xF140,
  kScMonitorPower = 0xF170,
  kWmszLeft = 1, kWmszRight = 2, kWmszTop = 3, kWmszTopLeft = 4, kWmszTopRight = 5,
  kWmszBottom = 6, kWmszBottomLeft = 7, kWmszBottomRight = 8,
  kVkReturn = 0x0D,
  kVkF4 = 0x73,
  kAutoHideTimer = 10000,
  // Extra info of mouse messages that came from a pen or touch; bit 7 = touch.
  kPenSignatureMask = 0xFF515700,
  kTouchSignature = 0xFF515780,
};

// Private messages, WM_APP + 100 onward.
enum : uint32_t {
  KUV_MSG_STOP = 0x8064,
  KUV_MSG_REQ_MODE = 0x8065,
  KUV_MSG_DEVICE_LOST = 0x8066,
  KUV_MSG_REQ_SIZE = 0x8067,
  KUV_MSG_REQ_ASPECT = 0x8068,
  KUV_MSG_END = 0x8069,
  KUV_MSG_CALL = 0x806A,
  KUV_MSG_SET_SIZE = 0x806B,
  KUV_MSG_SET_ASPECT = 0x806C,
  KUV_MSG_APPLY_CURSOR = 0x806D,
  KUV_MSG_SHOW_CURSOR = 0x806E,
};

// One contact of a touch message: position in hundredths of a screen pixel
// and the event flags (move 1, down 2, up 4), packed into an lParam.
enum : uint32_t { kTouchMove = 1, kTouchDown = 2, kTouchUp = 4 };
inline intptr_t PackTouch(int32_t x100, int32_t y100, uint32_t flags) {
  uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(x100)) & 0xFFFFFFu) |
               ((static_cast<uint64_t>(static_cast<uint32_t>(y100)) & 0xFFFFFFu) << 24) |
               (static_cast<uint64_t>(flags & 0xFFu) << 48);
  return static_cast<intptr_t>(v);
}
inline int32_t TouchX100(intptr_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p) << 8) >> 8; }
inline int32_t TouchY100(intptr_t p) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p) >> 24) << 8) >> 8;
}
inline uint32_t TouchFlags(intptr_t p) { return static_cast<uint32_t>(static_cast<uint64_t>(p) >> 48) & 0xFFu; }

inline intptr_t PackPoint(int32_t x, int32_t y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFFu) | ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
inline int32_t PointX(intptr_t p) { return static_cast<int16_t>(static_cast<uint32_t>(p) & 0xFFFFu); }
inline int32_t PointY(intptr_t p) { return static_cast<int16_t>((static_cast<uint32_t>(p) >> 16) & 0xFFFFu); }

}  // namespace kuv
