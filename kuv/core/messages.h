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

}  // namespace kuv
