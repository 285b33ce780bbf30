/*
 * Keeps traced lines in one queue per window id, behind a single mutex that writing, reading and
 * clearing all take. TraceWrite copies the text in and may echo it to stderr; TraceLines returns
 * copies, so a result stays valid after later writes or a clear.
 */
#include "kuv/core/debug/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "host/sjis.h"

namespace kuv {

namespace {
constexpr size_t kKeepPerWindow = 4096;

// Only a value other than empty and "0" turns the echo on.
bool EchoWanted(const char* value) { return value && *value && std::strcmp(value, "0") != 0; }

struct Sink {
  std::mutex mutex;
  std::map<int, std::deque<std::string>> lines;
  bool echo = EchoWanted(std::getenv("KUV_TRACE"));
};

Sink& TheSink() {
  static Sink* sink = new Sink;  // lives until exit; traces may come from any thread late
  return *sink;
}
}  // namespace

void TraceWrite(int window, std::string_view label, std::string_view text) {
  Sink& s = TheSink();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& q = s.lines[window];
  q.emplace_back(text);
  // The 4097th line pushes out the oldest, so a queue is back at 4096 before the lock is released.
  if (q.size() > kKeepPerWindow) q.pop_front();
  if (s.echo) {
    std::string l = host::SjisToUtf8(label);
    std::fprintf(stderr, "trace[%d]%s%s %s\n", window, l.empty() ? "" : " ", l.c_str(),
                 host::SjisToUtf8(text).c_str());
  }
}

std::vector<std::string> TraceLines(int window) {
  Sink& s = TheSink();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Uses find rather than [], so asking about an unknown window adds no empty queue.
  auto it = s.lines.find(window);
  if (it == s.lines.end()) return {};
  return {it->second.begin(), it->second.end()};
}

void TraceClear() {
  Sink& s = TheSink();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.lines.clear();
}

}  // namespace kuv
