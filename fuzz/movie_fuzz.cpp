// Arbitrary bytes as a movie through the player's source over a file
// window: open, stream info and up to three decoded and converted frames,
// within a time budget.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "kuv/video/ffmpeg_api.h"
#include "kuv/video/player.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (kuv::video::FfmpegLoad(nullptr)) kuv::video::Ff().av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 22) return 0;
  const int fd = memfd_create("movie", 0);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const FileWindow window{0, static_cast<uint32_t>(size), static_cast<uint32_t>(size)};
  std::string error;
  std::unique_ptr<kuv::video::Player> p = kuv::video::Player::OpenFile(fd, window, false, &error, 2000);
  if (p) p->DecodeFrames(3, 2000, nullptr);
  return 0;  // the player closes the descriptor
}
