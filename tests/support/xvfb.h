// A private X server for tests of a real window: started on a free display
// number, ready once it accepts a connection, stopped when the object goes.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/clock.h"

// Last: its macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class XvfbServer {
 public:
  // Tries display numbers first, first + 1, ... (count of them, from the pid).
  XvfbServer(int first, int count) {
    const int number = first + static_cast<int>(getpid() % count);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    struct stat st;
    if (stat(socket.c_str(), &st) == 0) return;  // taken
    display_ = ":" + std::to_string(number);
    pid_t pid = fork();
    if (pid < 0) return;
    if (pid == 0) {
      // The server must not hold the test runner's output pipes open.
      int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      // No reset when the last client leaves: a client that connects just
      // then (the next step of a start-up) would be refused.
      execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1920x1080x24", "-wr", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 500; ++i) {  // up to 5 s until it accepts a client
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      if (Display* d = XOpenDisplay(display_.c_str())) {
        XCloseDisplay(d);
        ready_ = true;
        return;
      }
      host::SleepMs(10);
    }
  }
  ~XvfbServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Ready() const { return ready_; }
  const std::string& DisplayName() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// The root window's pixels in (x, y, w, h) as 0xRRGGBB; false when the
// server cannot be read.
inline bool CaptureRoot(const std::string& display, int x0, int y0, int w, int h, std::vector<uint32_t>& out) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          AllPlanes, ZPixmap);
  if (!img) {
    XCloseDisplay(d);
    return false;
  }
  out.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  XCloseDisplay(d);
  return true;
}

// Writes the root window's top-left w x h pixels as a binary PPM; false when
// the server cannot be read or the file not written.
inline bool WriteRootPpm(const std::string& display, int w, int h, const std::string& path) {
  std::vector<uint32_t> px;
  if (!CaptureRoot(display, 0, 0, w, h, px)) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (uint32_t p : px) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                            static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}
