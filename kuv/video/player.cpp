/*
 * Plays a movie out of a window of a file. FFmpeg reads through ReadWindow and SeekWindow;
 * ThreadBody sorts the packets into two queues, decodes pictures into frames_ and sound into the
 * mixer's ring, and the caller collects pictures with TakeDueFrame once the clock reaches them.
 * The clock follows the sound consumed when there is a voice, and the host clock otherwise. mutex_
 * guards the frames, the clock and the seek request, while the codecs and packet queues belong to
 * the worker as long as it runs. Halt is final: Run refuses afterwards.
 */
#include "kuv/video/player.h"

#include <algorithm>
#include <cstring>

#include "host/clock.h"
#include "host/file.h"
#include "kuv/sound/system/sound_system.h"
#include "kuv/video/ffmpeg_api.h"

namespace kuv::video {

namespace {

constexpr int kIoBytes = 32768;
constexpr size_t kMaxQueuedPackets = 20000;  // a stream whose other half never comes stops reading here
constexpr int kOutRate = 44100;
// Pixels of room after a frame's last row: the scaler's vector loops may
// store a little past the end of the picture it writes.
constexpr size_t kFrameSlack = 64;

// Negative switches the forced failure off; otherwise reads that begin at or past this window
// offset return EIO.
std::atomic<int64_t> g_failReadsFrom{-1};

// Positions count from the window's start, and the request is cut to what the window has left, so
// bytes behind it in the same file are not read. In a window of 100000 bytes at position 90000, a
// request for 32768 becomes 10000.
int ReadWindow(void* opaque, uint8_t* buf, int size) {
  auto* s = static_cast<WindowSource*>(opaque);
  if (s->position >= s->size) return AVERROR_EOF;
  if (const int64_t from = g_failReadsFrom.load(); from >= 0 && s->position >= from) return AVERROR(EIO);
  const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(size, s->size - s->position));
  if (host::SetFilePointer(s->file, static_cast<int64_t>(s->start) + s->position, host::kFileBegin) < 0)
    return AVERROR(EIO);
  uint32_t got = 0;
  if (!host::ReadFile(s->file, buf, want, &got)) return AVERROR(EIO);
  if (got == 0) return AVERROR_EOF;
  s->position += got;
  return static_cast<int>(got);
}

// Only moves position; the file itself is positioned by the next ReadWindow. AVSEEK_SIZE asks for
// the length and moves nothing. A target equal to size is allowed, and the read after it reports
// the end.
int64_t SeekWindow(void* opaque, int64_t offset, int whence) {
  auto* s = static_cast<WindowSource*>(opaque);
  // AVSEEK_FORCE is a flag mixed into whence and would spoil the comparisons below.
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return s->size;
  int64_t to = offset;
  if (whence == SEEK_CUR) to += s->position;
  if (whence == SEEK_END) to += s->size;
  if (to < 0 || to > s->size) return AVERROR(EINVAL);
  s->position = to;
  return to;
}

std::mutex g_registryMutex;
std::vector<Player*> g_players;

}  // namespace

void Player::Registry(Player* p, bool add) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (add)
    g_players.push_back(p);
  else
    std::erase(g_players, p);
}

void test::FailReadsFrom(int64_t byte) { g_failReadsFrom.store(byte); }

// The registry lock is held through every Halt, so a player being destroyed on another thread
// waits in Registry until this loop is done with it.
void PlayersHalt() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  for (Player* p : g_players) p->Halt();
}

AVIOContext* NewWindowIo(WindowSource* source) {
  auto* buffer = static_cast<uint8_t*>(Ff().av_malloc(kIoBytes));
  if (!buffer) return nullptr;
  AVIOContext* io = Ff().avio_alloc_context(buffer, kIoBytes, 0, source, ReadWindow, nullptr, SeekWindow);
  if (!io) Ff().av_free(buffer);
  return io;
}

// FFmpeg may have replaced the buffer given to it in NewWindowIo, so the one freed is the one the
// context holds now. avio_context_free does not free it.
void FreeWindowIo(AVIOContext** io) {
  if (!*io) return;
  Ff().av_freep(&(*io)->buffer);
  Ff().avio_context_free(io);
}

// Converts at the same size, so out needs width * height pixels plus the slack. The scaler context
// is kept in *sws and rebuilt only when the frame's size or format changes.
bool ConvertPicture(SwsContext** sws, const AVFrame* f, uint32_t* out) {
  *sws = Ff().sws_getCachedContext(*sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                   f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  if (!*sws) return false;
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out), nullptr, nullptr, nullptr};
  int lines[4] = {f->width * 4, 0, 0, 0};
  if (Ff().sws_scale(*sws, f->data, f->linesize, 0, f->height, dst, lines) != f->height) return false;
  const size_t n = static_cast<size_t>(f->width) * f->height;
  // Forces the alpha byte to opaque, whatever the scaler stored there.
  for (size_t i = 0; i < n; ++i) out[i] |= 0xFF000000u;
  return true;
}

// FFmpeg polls this during blocking work; 1 makes it give up. The signed difference survives a
// wrap of the 32-bit clock: with the deadline at 5 and now at 0xFFFFFFF0 it is -21, not yet due.
int Player::Interrupt(void* self) {
  auto* p = static_cast<Player*>(self);
  return p->deadlineSet_ && static_cast<int32_t>(host::NowMs() - p->deadline_) >= 0 ? 1 : 0;
}

std::unique_ptr<Player> Player::Open(const char* name, bool sound, std::string* error) {
  if (!name || !*name) {
    *error = "no name";
    return nullptr;
  }
  FileWindow window{};
  KuvFile file =
      KuvFileCreateEx(name, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0x08000000u, &window);
  if (file == KUV_INVALID_FILE) {
    *error = "CreateFile";
    return nullptr;
  }
  return OpenFile(file, window, sound, error);
}

// Takes over the file: it is closed here when FFmpeg cannot be loaded, and by the player's
// destructor in every later case. A budgetMs of 0 sets no deadline; otherwise the deadline covers
// the opening only. error must not be null.
std::unique_ptr<Player> Player::OpenFile(KuvFile file, const FileWindow& window, bool sound, std::string* error,
                                         uint32_t budgetMs) {
  if (!FfmpegLoad(error)) {
    host::CloseHandle(file);
    return nullptr;
  }
  std::unique_ptr<Player> p(new Player());
  if (budgetMs) {
    p->deadline_ = host::NowMs() + budgetMs;
    p->deadlineSet_ = true;
  }
  Registry(p.get(), true);
  p->source_.file = file;
  p->source_.start = window.start;
  p->source_.size = window.size;
  if (!p->OpenStreams(sound, error)) return nullptr;
  p->deadlineSet_ = false;
  return p;
}

// Each object goes into its member as soon as it exists, so a failure can simply return false and
// leave the freeing to the destructor.
bool Player::OpenStreams(bool sound, std::string* error) {
  io_ = NewWindowIo(&source_);
  format_ = Ff().avformat_alloc_context();
  frame_ = Ff().av_frame_alloc();
  packet_ = Ff().av_packet_alloc();
  if (!io_ || !format_ || !frame_ || !packet_) {
    *error = "memory";
    return false;
  }
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  format_->interrupt_callback = {Interrupt, this};
  if (Ff().avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
    // The context is freed by a failed open.
    *error = "open";
    return false;
  }
  if (Ff().avformat_find_stream_info(format_, nullptr) < 0) {
    *error = "stream info";
    return false;
  }
  auto openCodec = [&](int index, AVCodecContext** out) {
    const AVCodecParameters* par = format_->streams[index]->codecpar;
    const AVCodec* codec = Ff().avcodec_find_decoder(par->codec_id);
    if (!codec) return false;
    *out = Ff().avcodec_alloc_context3(codec);
    if (!*out || Ff().avcodec_parameters_to_context(*out, par) < 0) return false;
    (*out)->thread_count = 1;
    return Ff().avcodec_open2(*out, codec, nullptr) == 0;
  };
  videoStream_ = Ff().av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (videoStream_ < 0 || !openCodec(videoStream_, &video_) || video_->width <= 0 || video_->height <= 0 ||
      video_->width > 8192 || video_->height > 8192) {
    *error = "video stream";
    return false;
  }
  width_ = video_->width;
  height_ = video_->height;
  const AVStream* vs = format_->streams[videoStream_];
  AVRational rate = vs->avg_frame_rate.num > 0 ? vs->avg_frame_rate : vs->r_frame_rate;
  // Used to give a frame an end and to place frames without a time. 25/1 gives 40 ms, 30000/1001
  // gives 33, and rates too high for a whole millisecond are held at 1.
  if (rate.num > 0 && rate.den > 0) frameMs_ = std::max<int64_t>(1, Ff().av_rescale(1000, rate.den, rate.num));
  // In microseconds. PtsMs subtracts it, so that the movie's own time starts at 0 even when its
  // timestamps do not.
  startUs_ = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
  if (format_->duration > 0)
    durationMs_ = format_->duration / 1000;
  else if (vs->duration > 0)
    durationMs_ = Ff().av_rescale_q(vs->duration, vs->time_base, AVRational{1, 1000});

  sound::Mixer* mixer = sound::TheMixer();
  if (sound && mixer) {
    mixer_ = mixer;
    audioStream_ = Ff().av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    if (audioStream_ >= 0 && openCodec(audioStream_, &audio_)) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      AVChannelLayout in = audio_->ch_layout;
      if (in.order == AV_CHANNEL_ORDER_UNSPEC) Ff().av_channel_layout_default(&in, in.nb_channels);
      if (Ff().swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_S16, kOutRate, &in, audio_->sample_fmt,
                                   audio_->sample_rate, 0, nullptr) == 0 &&
          Ff().swr_init(swr_) == 0)
        voice_ = mixer->CreateStream(kRingFrames, true);
    }
    // After this block audio_ and voice_ are either both set or both empty. DemuxOne relies on it
    // to drop sound packets nobody would decode.
    if (!voice_) {
      // A sound that cannot be played: the movie plays without it.
      Ff().avcodec_free_context(&audio_);
      Ff().swr_free(&swr_);
      audioStream_ = -1;
    }
  }
  if (!voice_) audioDone_ = true;
  return true;
}

// May run twice, from PlayersHalt and then from the destructor; the second pass finds no thread
// and no voice. The voice is released only after the join, since the worker writes to it without
// holding mutex_.
void Player::Halt() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  // Joined with mutex_ free, because the worker needs it to see quit_.
  if (started_) thread_.Join();
  started_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (voice_ && mixer_) mixer_->Release(voice_);
  voice_ = 0;
  mixer_ = nullptr;
  running_ = false;
}

// Leaves the registry first, so that PlayersHalt cannot reach a player half destroyed. Once Halt
// has joined the worker, nothing else uses the FFmpeg objects. The format context is closed before
// the I/O context and file it reads through.
Player::~Player() {
  Registry(this, false);
  Halt();
  for (AVPacket* p : videoPackets_) Ff().av_packet_free(&p);
  for (AVPacket* p : audioPackets_) Ff().av_packet_free(&p);
  Ff().avcodec_free_context(&video_);
  Ff().avcodec_free_context(&audio_);
  Ff().sws_freeContext(sws_);
  Ff().swr_free(&swr_);
  Ff().av_frame_free(&frame_);
  Ff().av_packet_free(&packet_);
  Ff().avformat_close_input(&format_);
  FreeWindowIo(&io_);
  if (source_.file != KUV_INVALID_FILE) host::CloseHandle(source_.file);
}

// Stream time to movie time: a pts of 180000 at 1/90000 is 2000 ms, and with startUs_ at 1400000
// the result is 600. The decoders treat any negative result as no timestamp.
int64_t Player::PtsMs(int64_t pts, int stream) const {
  if (pts == AV_NOPTS_VALUE) return -1;
  return Ff().av_rescale_q(pts, format_->streams[stream]->time_base, AVRational{1, 1000}) - startUs_ / 1000;
}

// The first call starts the worker, which then lives until Halt; Stop only holds the clock.
bool Player::Run() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (quit_) return false;
  }
  if (!started_) {
    if (!thread_.Start([this] { ThreadBody(); })) return false;
    started_ = true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) return true;
  running_ = true;
  // The clock resumes where Stop or Seek left it, and the time spent stopped does not count.
  baseMs_ = heldMs_;
  hostStart_ = host::NowMs();
  // The tail measured by the host clock needs a new anchor too, or the pause would be added to it.
  if (drained_) {
    drainedMs_ = heldMs_;
    drainedAt_ = hostStart_;
  }
  if (voice_) {
    sound::Mixer* m = mixer_;
    consumedBase_ = m->StreamConsumed(voice_);
    m->Play(voice_, true);
  }
  return true;
}

void Player::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) return;
  if (voice_) mixer_->Stop(voice_);
  // Read after the voice stopped: nothing is consumed after this value.
  heldMs_ = ClockLocked();
  running_ = false;
}

// Needs mutex_ held, as it may set the drained_ anchor. Sound consumed since consumedBase_ is
// added to baseMs_: from a base of 1000, 22050 frames at 44100 Hz give 1500 ms.
int64_t Player::AudioClockMs() const {
  sound::Mixer* m = mixer_;
  const uint64_t consumed = m ? m->StreamConsumed(voice_) : consumedBase_;
  const int64_t ms = baseMs_ + static_cast<int64_t>((consumed - consumedBase_) * 1000 / kOutRate);
  // Once the sound has run out the host clock carries the picture on.
  if (audioDone_.load() && m && m->StreamSpace(voice_) == kRingFrames) {
    // The ring is empty and no more sound will come, so ms stands still from here. The anchor is
    // set once: drained at 5000 ms, the clock reads 5200 after another 200 ms of host time.
    if (!drained_) {
      drained_ = true;
      drainedMs_ = ms;
      drainedAt_ = host::NowMs();
    }
    return std::max(ms, drainedMs_ + static_cast<int64_t>(host::NowMs() - drainedAt_));
  }
  return ms;
}

int64_t Player::ClockMs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ClockLocked();
}

int64_t Player::ClockLocked() const {
  if (!running_) return heldMs_;
  if (voice_) return AudioClockMs();
  return baseMs_ + static_cast<int64_t>(host::NowMs() - hostStart_);
}

// Resets the clock and the queue at once, so that Ended and TakeDueFrame stop acting on the old
// position, then has DoSeek move the demuxer. False means the seek was refused.
bool Player::Seek(int64_t startMs, int64_t stopMs) {
  startMs = std::max<int64_t>(0, startMs);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seekPending_ = true;
    seekMs_ = startMs;
    // A stop at or before the start means none: a start of 2000 with a stop of 1500 plays to the
    // end of the movie.
    stopMs_ = stopMs > startMs ? stopMs : 0;
    frames_.clear();
    videoEnd_ = false;
    atEnd_ = false;
    lastFrameEndMs_ = startMs;
    heldMs_ = baseMs_ = startMs;
    hostStart_ = host::NowMs();
    drained_ = false;
    audioDone_ = voice_ == 0;
    if (voice_) {
      sound::Mixer* m = mixer_;
      m->StreamFlush(voice_);
      consumedBase_ = m->StreamConsumed(voice_);
    }
  }
  wake_.notify_all();
  if (!started_) {
    // No thread yet: seek here, so that a refusal is known at once.
    DoSeek(startMs);
  } else {
    // Wait for the thread's answer (it seeks before anything else).
    std::unique_lock<std::mutex> lock(mutex_);
    // If the wait runs out, atEnd_ is still false and the result is true, with the request left
    // pending for the worker.
    wake_.wait_for(lock, std::chrono::milliseconds(3000), [&] { return !seekPending_ || quit_; });
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return !atEnd_;
}

// Runs on the worker, or on the caller before there is one, so the codecs and packet queues need
// no lock.
void Player::DoSeek(int64_t ms) {
  const int64_t target = startUs_ + ms * 1000;
  // The seek lands on a key frame at or before the target. Only a return to the start has a second
  // way, by byte offset, for data that cannot be sought by time.
  bool ok = ms == 0 ? (Ff().av_seek_frame(format_, -1, startUs_, AVSEEK_FLAG_BACKWARD) >= 0 ||
                       Ff().av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE) >= 0)
                    : Ff().av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
  // Without the flush a codec that was drained at the end would accept no more packets.
  Ff().avcodec_flush_buffers(video_);
  if (audio_) Ff().avcodec_flush_buffers(audio_);
  for (AVPacket* p : videoPackets_) Ff().av_packet_free(&p);
  for (AVPacket* p : audioPackets_) Ff().av_packet_free(&p);
  videoPackets_.clear();
  audioPackets_.clear();
  pendingAudio_.clear();
  pendingAt_ = 0;
  // Decoding restarts at the earlier key frame; what lies before ms is decoded but not shown or
  // heard.
  discardBeforeMs_ = ms;
  audioNextMs_ = -1;
  demuxEnd_ = videoDrained_ = audioDrainSent_ = videoDrainSent_ = audioDecoded_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  frames_.clear();
  audioDone_ = voice_ == 0;
  if (voice_) {
    sound::Mixer* m = mixer_;
    // The worker may have written old sound after Seek's own flush, so the ring is emptied and the
    // base read again.
    m->StreamFlush(voice_);
    consumedBase_ = m->StreamConsumed(voice_);
  }
  // Marks every stage as finished: the worker goes idle and Ended answers true.
  if (!ok) {
    atEnd_ = true;
    videoEnd_ = true;
    audioDone_ = true;
    demuxEnd_ = videoDrained_ = audioDecoded_ = true;
  }
  if (seekMs_ == ms) seekPending_ = false;  // a later request is still to come
  wake_.notify_all();
}

// Returns true whenever the state moved on, the end of the data included, because the decoders can
// only start draining after that.
bool Player::DemuxOne() {
  if (demuxEnd_ || videoPackets_.size() + audioPackets_.size() >= kMaxQueuedPackets) return false;
  int rc = Ff().av_read_frame(format_, packet_);
  if (rc < 0) {
    // The end of the data, or a read that failed: what was read still plays.
    if (format_->pb && format_->pb->error < 0) failed_ = true;
    demuxEnd_ = true;
    return true;
  }
  if (packet_->stream_index == videoStream_ || (audio_ && packet_->stream_index == audioStream_)) {
    AVPacket* copy = Ff().av_packet_alloc();
    if (!copy) {
      Ff().av_packet_unref(packet_);
      return true;
    }
    Ff().av_packet_move_ref(copy, packet_);
    (copy->stream_index == videoStream_ ? videoPackets_ : audioPackets_).push_back(copy);
  } else {
    Ff().av_packet_unref(packet_);
  }
  return true;
}

// Sends one packet and takes every frame it yields. The queue limit is checked only on entry, so
// such a packet can carry frames_ past kQueueFrames.
bool Player::DecodeVideo() {
  if (videoDrained_) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    DropLateLocked();
    if (frames_.size() >= kQueueFrames) return false;
  }
  if (!videoPackets_.empty()) {
    AVPacket* p = videoPackets_.front();
    videoPackets_.pop_front();
    Ff().avcodec_send_packet(video_, p);  // a broken packet is skipped
    Ff().av_packet_free(&p);
  } else if (demuxEnd_ && !videoDrainSent_) {
    Ff().avcodec_send_packet(video_, nullptr);
    videoDrainSent_ = true;
  } else {
    return false;
  }
  for (;;) {
    int rc = Ff().avcodec_receive_frame(video_, frame_);
    // EAGAIN only asks for more input. While draining, any other error counts as the end, since no
    // further packet could bring the decoder to it.
    if (rc == AVERROR_EOF || (rc < 0 && rc != AVERROR(EAGAIN) && videoDrainSent_)) {
      videoDrained_ = true;
      std::lock_guard<std::mutex> lock(mutex_);
      videoEnd_ = true;
      return true;
    }
    if (rc < 0) return true;
    int64_t ms = PtsMs(frame_->best_effort_timestamp, videoStream_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (ms < 0) ms = lastFrameEndMs_;
    lastFrameEndMs_ = std::max(lastFrameEndMs_, ms + frameMs_);
    // Half a frame of tolerance: after a seek to 1000 with 40 ms frames, the one at 980 is kept
    // and the one at 979 dropped. A frame of another size would not fit the store, which is sized
    // by width_ and height_.
    const bool keep = ms + frameMs_ / 2 >= discardBeforeMs_ && frame_->width == width_ && frame_->height == height_;
    lock.unlock();
    if (keep) {
      VideoFrame f;
      f.ms = ms;
      {
        std::lock_guard<std::mutex> spare(mutex_);
        if (!spare_.empty()) {
          f.pixels = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      f.pixels.resize(static_cast<size_t>(width_) * height_ + kFrameSlack);
      if (ConvertPicture(&sws_, frame_, f.pixels.data())) {
        lock.lock();
        // The conversion ran without the lock, and a Seek may have cleared the queue meanwhile;
        // this frame would belong to the old position.
        if (!seekPending_) frames_.push_back(std::move(f));
        lock.unlock();
      }
    }
    Ff().av_frame_unref(frame_);
  }
}

// pendingAudio_ is interleaved stereo, two samples to a frame. With 3000 samples waiting and room
// for 1000 frames, pendingAt_ moves to 2000 and the rest waits. A full ring returns false, which
// lets the worker sleep.
bool Player::WriteAudio() {
  if (pendingAt_ >= pendingAudio_.size()) return false;
  sound::Mixer* m = mixer_;
  const uint32_t frames = static_cast<uint32_t>((pendingAudio_.size() - pendingAt_) / 2);
  const uint32_t n = m->StreamWrite(voice_, pendingAudio_.data() + pendingAt_, frames);
  pendingAt_ += static_cast<size_t>(n) * 2;
  if (pendingAt_ >= pendingAudio_.size()) {
    pendingAudio_.clear();
    pendingAt_ = 0;
  }
  return n > 0;
}

// Decodes nothing while earlier sound still waits for the ring, which keeps pendingAudio_ small.
bool Player::DecodeAudio() {
  if (!audio_ || audioDecoded_ || pendingAt_ < pendingAudio_.size()) return false;
  if (!audioPackets_.empty()) {
    AVPacket* p = audioPackets_.front();
    audioPackets_.pop_front();
    Ff().avcodec_send_packet(audio_, p);
    Ff().av_packet_free(&p);
  } else if (demuxEnd_ && !audioDrainSent_) {
    Ff().avcodec_send_packet(audio_, nullptr);
    audioDrainSent_ = true;
  } else {
    return false;
  }
  for (;;) {
    int rc = Ff().avcodec_receive_frame(audio_, frame_);
    if (rc == AVERROR_EOF || (rc < 0 && rc != AVERROR(EAGAIN) && audioDrainSent_)) {
      audioDecoded_ = true;
      return true;
    }
    if (rc < 0) return true;
    const int64_t ms = PtsMs(frame_->best_effort_timestamp, audioStream_);
    const int room = Ff().swr_get_out_samples(swr_, frame_->nb_samples);
    if (room > 0) {
      std::vector<int16_t> out(static_cast<size_t>(room) * 2);
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
      int got =
          Ff().swr_convert(swr_, dst, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
      if (got > 0) {
        out.resize(static_cast<size_t>(got) * 2);
        // A block without a timestamp follows the one before it, or starts at the seek target if
        // it is the first.
        int64_t at = ms >= 0 ? ms : (audioNextMs_ >= 0 ? audioNextMs_ : discardBeforeMs_);
        size_t skip = 0;
        // Cuts off what precedes the target: a block at 980 after a seek to 1000 loses 20 ms, or
        // 882 frames.
        if (at < discardBeforeMs_) skip = static_cast<size_t>((discardBeforeMs_ - at) * kOutRate / 1000);
        // Only for the first block after the opening or a seek. The clock counts consumed frames,
        // so sound starting at 100 ms needs 4410 frames of silence before it, or it would be heard
        // early.
        if (audioNextMs_ < 0 && at > discardBeforeMs_) {
          // The sound starts after the picture: silence until it does.
          pendingAudio_.insert(pendingAudio_.end(), static_cast<size_t>((at - discardBeforeMs_) * kOutRate / 1000) * 2,
                               0);
        }
        if (skip < static_cast<size_t>(got)) {
          pendingAudio_.insert(pendingAudio_.end(), out.begin() + static_cast<ptrdiff_t>(skip * 2), out.end());
          audioNextMs_ = at + got * 1000 / kOutRate;
        }
      }
    }
    Ff().av_frame_unref(frame_);
  }
}

// A pending seek goes before all other work, so nothing more is decoded from the old position.
// Sound is written before it is decoded, as DecodeAudio waits for an empty pendingAudio_.
void Player::ThreadBody() {
  for (;;) {
    int64_t seekTo = -1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (quit_) return;
      if (seekPending_) seekTo = seekMs_;
    }
    if (seekTo >= 0) {
      DoSeek(seekTo);
      continue;
    }
    bool progress = false;
    if (voice_) progress |= WriteAudio();
    progress |= DecodeAudio();
    // The sound is done once the last of it is in the ring.
    if (audioDecoded_ && pendingAt_ >= pendingAudio_.size() && !audioDone_.load()) audioDone_ = true;
    progress |= DecodeVideo();
    bool videoStarves, audioStarves;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      DropLateLocked();
      videoStarves = !videoDrained_ && videoPackets_.empty() && frames_.size() < kQueueFrames;
    }
    audioStarves = audio_ && !audioDecoded_ && audioPackets_.empty() && pendingAt_ >= pendingAudio_.size();
    // Reads only when a decoder has run out of input, which keeps the file from being read far
    // ahead. The packet may belong to the other stream; it then waits in that queue.
    if (videoStarves || audioStarves) progress |= DemuxOne();
    if (!progress) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Nothing announces new room in the ring, so the worker looks again every 5 ms. A halt or a
      // seek ends the wait early.
      wake_.wait_for(lock, std::chrono::milliseconds(5), [&] { return quit_ || seekPending_; });
    }
  }
}

void Player::Recycle(std::vector<uint32_t>&& pixels) {
  // Frame stores are reused rather than allocated for every frame.
  if (pixels.size() == static_cast<size_t>(width_) * height_ + kFrameSlack && spare_.size() < kQueueFrames)
    spare_.push_back(std::move(pixels));
}

void Player::DropLateLocked() {
  // A frame whose successor is due already will never be shown.
  const int64_t clock = ClockLocked();
  // With the clock at 100 and frames at 40, 80 and 120, the one at 40 goes and the one at 80
  // stays. The last frame is never dropped here.
  while (frames_.size() > 1 && frames_[1].ms <= clock) {
    Recycle(std::move(frames_.front().pixels));
    frames_.pop_front();
  }
}

// Passes over older due frames and leaves the newest in out, whose former pixels go back for
// reuse. When nothing is due, out is untouched.
bool Player::TakeDueFrame(VideoFrame* out) {
  // ClockMs locks mutex_ itself, and a std::mutex cannot be taken twice by one thread, so the
  // clock is read first.
  const int64_t clock = ClockMs();
  std::lock_guard<std::mutex> lock(mutex_);
  bool took = false;
  while (!frames_.empty() && frames_.front().ms <= clock) {
    Recycle(std::move(out->pixels));
    *out = std::move(frames_.front());
    frames_.pop_front();
    took = true;
  }
  if (took) wake_.notify_all();
  return took;
}

// A refused seek ends the movie, and a pending one keeps it going. Otherwise it ends at the stop
// point, or when the last frame has had its full time and the ring has played out.
bool Player::Ended() const {
  const int64_t clock = ClockMs();
  std::lock_guard<std::mutex> lock(mutex_);
  if (atEnd_) return true;
  if (seekPending_) return false;
  if (stopMs_ > 0 && clock >= stopMs_) return true;
  if (!videoEnd_ || clock < lastFrameEndMs_) return false;
  return !voice_ || (audioDone_.load() && mixer_->StreamSpace(voice_) == kRingFrames);
}

// True when a frame later than the clock is queued, or no more frames will come.
bool Player::CaughtUp() const {
  const int64_t clock = ClockMs();
  std::lock_guard<std::mutex> lock(mutex_);
  if (videoEnd_ || atEnd_) return true;
  return !frames_.empty() && frames_.back().ms > clock;
}

uint32_t Player::BufferedAudio() const {
  sound::Mixer* m = mixer_;
  return voice_ && m ? kRingFrames - m->StreamSpace(voice_) : 0;
}

void Player::SetAttenuation(int32_t attenuation) {
  if (voice_)
    if (mixer_) mixer_->SetVolume(voice_, attenuation);
}

// Decodes on the calling thread, past the queues and the clock. It shares format_, packet_ and
// frame_ with the worker, so it must not be used once Run has started it. Ends at max frames, the
// end of the data or the budget.
int Player::DecodeFrames(int max, uint32_t budgetMs, VideoFrame* last) {
  if (budgetMs) {
    deadline_ = host::NowMs() + budgetMs;
    deadlineSet_ = true;
  }
  int count = 0;
  std::vector<uint32_t> pixels(static_cast<size_t>(width_) * height_ + kFrameSlack);
  bool drain = false;
  while (count < max && !(deadlineSet_ && Interrupt(this))) {
    if (!drain) {
      int rc = Ff().av_read_frame(format_, packet_);
      if (rc < 0) {
        drain = true;
        Ff().avcodec_send_packet(video_, nullptr);
      } else {
        if (packet_->stream_index == videoStream_) Ff().avcodec_send_packet(video_, packet_);
        Ff().av_packet_unref(packet_);
      }
    }
    bool more = true;
    while (count < max && more) {
      int rc = Ff().avcodec_receive_frame(video_, frame_);
      if (rc < 0) {
        more = false;
        if (drain) return count;
        break;
      }
      if (frame_->width == width_ && frame_->height == height_ && ConvertPicture(&sws_, frame_, pixels.data())) {
        ++count;
        if (last) {
          last->pixels = pixels;
          last->ms = PtsMs(frame_->best_effort_timestamp, videoStream_);
        }
      }
      Ff().av_frame_unref(frame_);
    }
  }
  deadlineSet_ = false;
  return count;
}

}  // namespace kuv::video
