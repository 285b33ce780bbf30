// The movie player shared by movie sprites and the window video: a movie
// read through the file layer (so it may lie inside a .pac archive), one
// decoder thread that keeps a queue of three BGRA frames and feeds the
// sound into an external stream voice of the mixer, and the clock that says
// which frame is due.
//
// The clock is the voice's consumed frames while the movie has sound (so
// the picture follows what is heard), else the host clock from the start
// of play; it holds while the player is stopped. Times are milliseconds
// from the start of the stream.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/thread.h"
#include "kuv/include/kuv.h"
#include "kuv/sound/mixer/mixer.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct SwsContext;
struct SwrContext;
struct AVFrame;
struct AVPacket;

namespace kuv::video {

// A window of an open file (start and size in bytes) read as a whole file.
struct WindowSource {
  KuvFile file = KUV_INVALID_FILE;
  uint32_t start = 0;
  uint32_t size = 0;
  int64_t position = 0;
};

// The demuxer's input over a window source; null when memory runs short.
// Free with FreeWindowIo.
AVIOContext* NewWindowIo(WindowSource* source);
void FreeWindowIo(AVIOContext** io);

// One decoded picture: width x height BGRA pixels, top row first, alpha 255.
struct VideoFrame {
  std::vector<uint32_t> pixels;
  int64_t ms = 0;
};

// Converts a decoded picture into BGRA rows width pixels apart, reading the
// decoder's own line sizes. Reuses *sws.
bool ConvertPicture(SwsContext** sws, const AVFrame* frame, uint32_t* out);

class Player {
 public:
  static constexpr size_t kQueueFrames = 3;
  static constexpr uint32_t kRingFrames = 22050;  // half a second of sound

  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Opens the movie through KuvFileCreateEx; null with *error set when it
  // cannot be opened or holds no video stream. With sound off the audio
  // stream is not decoded.
  static std::unique_ptr<Player> Open(const char* name, bool sound, std::string* error);
  // The same over a file the player takes over (closed with it); with a
  // budget the demuxer gives up after that many ms of the host clock.
  static std::unique_ptr<Player> OpenFile(KuvFile file, const FileWindow& window, bool sound, std::string* error,
                                          uint32_t budgetMs = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The container's duration (an estimate for MPEG system streams).
  int64_t DurationMs() const { return durationMs_; }
  bool HasAudio() const { return voice_ != 0; }

  // Starts the decoder on first use and runs the clock and the sound; false
  // when the thread cannot be started.
  bool Run();
  // Holds the clock and the sound; the position is kept.
  void Stop();
  bool Running() const { return running_; }

  // Seeks to startMs; the movie then ends at stopMs (0, or past the stream:
  // the stream's end). False when the demuxer refused the seek (the player
  // then stands at its end).
  bool Seek(int64_t startMs, int64_t stopMs);

  int64_t ClockMs() const;
  // Moves the newest due frame into *out (older due frames are dropped);
  // false when none is due.
  bool TakeDueFrame(VideoFrame* out);
  // Whether the clock has passed the end (the stop position or the last
  // frame, and the sound has run out).
  bool Ended() const;
  // Whether the decoder has what the clock asks for: a frame later than the
  // clock is queued, or the picture has ended (tests wait on it).
  bool CaughtUp() const;
  // Frames of sound waiting in the voice's ring.
  uint32_t BufferedAudio() const;
  bool AudioDone() const { return audioDone_.load(); }
  // Whether reading the file failed (the movie then ends where it is).
  bool Failed() const { return failed_.load(); }

  // Decodes and converts up to max frames on the calling thread (no decoder
  // thread may run), giving up after budgetMs of the host clock (0: none);
  // the number decoded, the last of them in *last when not null.
  int DecodeFrames(int max, uint32_t budgetMs, VideoFrame* last);

  // Stops the decoder for good and gives back the voice (before the mixer
  // goes); the player then stands still.
  void Halt();

  // The voice's attenuation (hundredths of a dB).
  void SetAttenuation(int32_t attenuation);
  sound::VoiceId Voice() const { return voice_; }

 private:
  Player() = default;
  bool OpenStreams(bool sound, std::string* error);
  void ThreadBody();
  bool DemuxOne();
  bool DecodeVideo();
  bool DecodeAudio();
  bool WriteAudio();
  void DoSeek(int64_t ms);
  int64_t PtsMs(int64_t pts, int stream) const;
  int64_t AudioClockMs() const;
  int64_t ClockLocked() const;                   // mutex_ held
  void DropLateLocked();                         // mutex_ held
  void Recycle(std::vector<uint32_t>&& pixels);  // mutex_ held
  static int Interrupt(void* self);
  static void Registry(Player* p, bool add);

  WindowSource source_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  int width_ = 0, height_ = 0;
  int64_t durationMs_ = 0;
  int64_t startUs_ = 0;    // the container's start time
  int64_t frameMs_ = 40;   // one frame's duration
  uint32_t deadline_ = 0;  // host time after which the demuxer gives up, 0 for none
  bool deadlineSet_ = false;

  // Decoder-thread state.
  std::deque<AVPacket*> videoPackets_, audioPackets_;
  std::vector<int16_t> pendingAudio_;
  size_t pendingAt_ = 0;
  int64_t discardBeforeMs_ = 0;
  int64_t audioNextMs_ = -1;  // where the next written sample lies, -1 before the first
  bool demuxEnd_ = false, videoDrained_ = false, audioDrainSent_ = false, videoDrainSent_ = false;
  bool audioDecoded_ = false;  // the decoder gave its last samples

  // Shared with the game thread under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<VideoFrame> frames_;
  std::vector<std::vector<uint32_t>> spare_;  // stores of frames gone, for the next ones
  bool quit_ = false;
  bool seekPending_ = false;
  int64_t seekMs_ = 0;
  int64_t stopMs_ = 0;
  bool videoEnd_ = false;  // no frame will come any more
  int64_t lastFrameEndMs_ = 0;
  bool atEnd_ = false;  // a refused seek
  std::atomic<bool> audioDone_{false};
  std::atomic<bool> failed_{false};

  host::Thread thread_;
  bool started_ = false;
  bool running_ = false;

  // Clock.
  sound::Mixer* mixer_ = nullptr;
  sound::VoiceId voice_ = 0;
  int64_t heldMs_ = 0;      // the clock while stopped
  uint32_t hostStart_ = 0;  // host time of the run (no sound), or of the sound's drain
  int64_t baseMs_ = 0;      // the clock at hostStart_ / at consumedBase_
  uint64_t consumedBase_ = 0;
  mutable bool drained_ = false;
  mutable int64_t drainedMs_ = 0;
  mutable uint32_t drainedAt_ = 0;
};

// Halts every player (the sound's end, before the mixer goes).
void PlayersHalt();

namespace test {
// Reads of every window source fail from this byte of the window on; -1
// for never.
void FailReadsFrom(int64_t byte);
}  // namespace test

}  // namespace kuv::video
