// A private X server for tests of a real window: started on a free display
// number, ready once it accepts a connection, stopped when the object goes.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "host/clock.h"

// Last: its macros would break the headers above.
#include <X11/Xlib.h>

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
      execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1920x1080x24", "-wr", "-nolisten", "tcp",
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
