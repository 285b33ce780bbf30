// Buffers, voices and their parameters, notifications and the event queue.
#include "kuv/sound/mixer/mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "kuv/sound/mixer/mixer_state.h"

namespace kuv::sound {

namespace {

constexpr size_t kMaxQueuedEvents = 4096;  // nobody waiting: the oldest go

void UpdateGains(Voice& v) {
  // Pan attenuates one side only, on top of the volume.
  v.gainLeft = GainOf(v.volume + (v.pan > 0 ? -v.pan : 0));
  // Volume -600 with pan -1000 leaves the left at -600 (gain about 0.50) and puts the right at
  // -1600 (about 0.16).
  v.gainRight = GainOf(v.volume + (v.pan < 0 ? v.pan : 0));
}

void UpdateStep(Voice& v) {
  // The voice's own frequency wins, then the buffer's rate; a stream voice has no buffer and gets
  // the output rate, a step of exactly one frame.
  const uint32_t rate = v.frequency ? v.frequency : v.buffer ? v.buffer->format.rate : kOutputRate;
  v.step = StepOf(rate);
}

}  // namespace

bool PcmFormat::Valid() const {
  return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && rate >= kMinFrequency &&
         rate <= kMaxFrequency;
}

// Hundredths of a decibel to amplitude: -2000 is -20 dB, a gain of 0.1. The lower cut-off makes
// silence exact, where the power would leave a small remainder.
float GainOf(int32_t attenuation) {
  if (attenuation <= kSilence) return 0.0f;
  if (attenuation >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, attenuation / 2000.0));
}

// The rate is widened before the shift to keep its upper bits. 22,050 Hz gives 0x80000000, half a
// source frame per output frame.
uint64_t StepOf(uint32_t rate) { return (static_cast<uint64_t>(rate) << 32) / kOutputRate; }

// The low 16 bits of an id are the slot number counted from 1, the high ones its generation, so an
// id kept after its slot was reused finds nothing. Call it with the mixer mutex held, and drop the
// pointer with the lock: a new voice can move the table.
Voice* Mixer::Impl::Find(VoiceId id) {
  const size_t index = (id & 0xFFFFu);
  if (index == 0 || index > voices.size()) return nullptr;
  Voice& v = voices[index - 1];
  if (!v.used || v.generation != (id >> 16)) return nullptr;
  return &v;
}

const Voice* Mixer::Impl::Find(VoiceId id) const { return const_cast<Impl*>(this)->Find(id); }

// A voice that is not playing raises nothing, so stopping twice gives one event. The event goes to
// the caller's list because the mixer mutex is held here; the caller posts it after unlocking.
void Mixer::Impl::StopVoice(VoiceId id, Voice& v, uint64_t frame, std::vector<MixEvent>& out) {
  if (!v.playing) return;
  v.playing = false;
  if (v.notify && v.stopIndex >= 0) out.push_back(MixEvent{MixEvent::kStop, id, v.cookie, v.stopIndex, frame});
}

void Mixer::Impl::Post(const std::vector<MixEvent>& list) {
  if (list.empty()) return;
  {
    std::lock_guard<std::mutex> lock(eventMutex);
    for (const MixEvent& e : list) {
      // Each event beyond the maximum pushes out the oldest, so a queue without a reader stays
      // bounded.
      if (events.size() >= kMaxQueuedEvents) events.pop_front();
      events.push_back(e);
    }
  }
  // Notified after the queue's lock is released, so a waiter does not wake just to block on it.
  eventCv.notify_all();
}

Mixer::Mixer() : impl_(std::make_unique<Impl>()) {}
Mixer::~Mixer() = default;

namespace {

// Puts the voice in the first free slot, or grows the table when there is none, and returns its
// id. The caller holds the mixer mutex.
VoiceId NewVoice(Mixer::Impl& m, Voice&& fresh) {
  size_t index = 0;
  while (index < m.voices.size() && m.voices[index].used) ++index;
  if (index == m.voices.size()) {
    // The slot number plus one must fit the low 16 bits of an id, which limits the table to 65,535
    // voices.
    if (index >= 0xFFFF) return 0;
    m.voices.emplace_back();
  }
  Voice& v = m.voices[index];
  // Taken from the slot before the new voice overwrites it, so that the former voice's id stops
  // matching.
  const uint16_t generation = static_cast<uint16_t>(v.generation + 1 ? v.generation + 1 : 1);
  v = std::move(fresh);
  v.used = true;
  v.generation = generation;
  // Gains and step are derived here, so the creating methods fill in just the plain settings.
  UpdateGains(v);
  UpdateStep(v);
  return IdOf(index, generation);
}

}  // namespace

VoiceId Mixer::Create(const PcmFormat& format, uint32_t bytes, bool globalFocus) {
  if (!format.Valid() || bytes < format.BlockAlign()) return 0;
  auto buffer = std::make_shared<PcmBuffer>();
  buffer->format = format;
  // Rounds down: 1003 bytes of 4-byte frames play as 250 frames, though Size still reports 1003.
  buffer->frames = bytes / format.BlockAlign();
  // Silence: zero for 16-bit samples (the pages stay unbacked until written),
  // the midpoint for 8-bit ones.
  buffer->data = host::ZeroedArray<uint8_t>(bytes);
  if (format.bits == 8) std::memset(buffer->data.data(), 0x80, bytes);
  Voice v;
  v.buffer = std::move(buffer);
  v.globalFocus = globalFocus;
  // The buffer is allocated and filled before this point, so that a large one does not hold up the
  // mix.
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return NewVoice(*impl_, std::move(v));
}

VoiceId Mixer::Duplicate(VoiceId id) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* source = impl_->Find(id);
  // A stream voice has no buffer and is refused: its ring is emptied as it is mixed, so two voices
  // could not share it. Notifications are not carried over to the copy.
  if (!source || !source->buffer) return 0;
  Voice v;
  v.buffer = source->buffer;
  v.globalFocus = source->globalFocus;
  v.volume = source->volume;
  v.pan = source->pan;
  v.frequency = source->frequency;
  return NewVoice(*impl_, std::move(v));
}

bool Mixer::Release(VoiceId id) {
  std::vector<MixEvent> fired;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Voice* v = impl_->Find(id);
    if (!v) return false;
    impl_->StopVoice(id, *v, impl_->mixedFrames, fired);
    // The generation outlives the reset, so NewVoice counts on from it when the slot is used
    // again.
    const uint16_t generation = v->generation;
    *v = Voice{};
    v->generation = generation;
  }
  impl_->Post(fired);
  return true;
}

bool Mixer::Lock(VoiceId id, uint32_t offset, uint32_t bytes, Region* out) {
  if (!out) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v || !v->buffer) return false;
  host::ZeroedArray<uint8_t>& data = v->buffer->data;
  const uint32_t size = static_cast<uint32_t>(data.size());
  // Zero bytes selects the whole buffer and ignores the offset given.
  if (bytes == 0) bytes = size, offset = 0;
  // A region of at most the buffer's size cannot overlap itself after wrapping.
  if (offset >= size || bytes > size) return false;
  *out = Region{};
  out->first = data.data() + offset;
  // In a 1000-byte buffer, 300 bytes from 900 give 100 here and 200 from the start. The pointers
  // last as long as some voice holds the buffer.
  out->firstBytes = std::min(bytes, size - offset);
  if (out->firstBytes < bytes) {
    out->second = data.data();
    out->secondBytes = bytes - out->firstBytes;
  }
  return true;
}

void Mixer::Unlock(VoiceId) {
  // Taking the lock orders the caller's writes before the next mix.
  std::lock_guard<std::mutex> lock(impl_->mutex);
}

bool Mixer::Peek(VoiceId id, uint32_t offset, void* dst, uint32_t bytes) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  if (!v || !v->buffer || !dst) return false;
  const host::ZeroedArray<uint8_t>& data = v->buffer->data;
  // Written as a subtraction because offset + bytes could overflow. Unlike Lock, a range past the
  // end is refused instead of wrapped.
  if (offset > data.size() || bytes > data.size() - offset) return false;
  std::memcpy(dst, data.data() + offset, bytes);
  return true;
}

bool Mixer::Play(VoiceId id, bool loop) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v) return false;
  // The cursor is left alone, so a stopped voice resumes where it was, and a playing one just
  // takes the new loop setting.
  v->playing = true;
  v->looping = loop;
  return true;
}

bool Mixer::Stop(VoiceId id) {
  std::vector<MixEvent> fired;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Voice* v = impl_->Find(id);
    if (!v) return false;
    // The cursor stays in place; going back to the start takes a SetPosition(0).
    impl_->StopVoice(id, *v, impl_->mixedFrames, fired);
  }
  impl_->Post(fired);
  return true;
}

bool Mixer::Playing(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  return v && v->playing;
}

bool Mixer::SetPosition(VoiceId id, uint32_t byte) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v || !v->buffer) return false;
  // Rounds down to a whole frame: byte 4003 with 4-byte frames is frame 1000. The fraction of the
  // old cursor is dropped too.
  const uint32_t frame = byte / v->buffer->format.BlockAlign();
  if (frame >= v->buffer->frames) return false;
  v->pos = static_cast<uint64_t>(frame) << 32;
  SeekNotes(*v);
  return true;
}

int64_t Mixer::Position(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  // Stream voices have no byte cursor and also give -1; StreamConsumed is their measure of
  // progress.
  if (!v || !v->buffer) return -1;
  return static_cast<int64_t>(v->pos >> 32) * v->buffer->format.BlockAlign();
}

bool Mixer::SetVolume(VoiceId id, int32_t attenuation) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v) return false;
  v->volume = std::clamp(attenuation, kSilence, 0);
  UpdateGains(*v);
  return true;
}

bool Mixer::SetPan(VoiceId id, int32_t pan) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v) return false;
  v->pan = std::clamp(pan, -kPanMax, kPanMax);
  UpdateGains(*v);
  return true;
}

bool Mixer::SetFrequency(VoiceId id, uint32_t hz) {
  if (hz != 0 && (hz < kMinFrequency || hz > kMaxFrequency)) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  // Stream voices are refused, since the mix takes their frames one for one and would ignore a
  // step.
  if (!v || !v->buffer) return false;
  v->frequency = hz;
  UpdateStep(*v);
  return true;
}

int32_t Mixer::Volume(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  return v ? v->volume : kSilence;
}

int32_t Mixer::Pan(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  return v ? v->pan : 0;
}

uint32_t Mixer::Frequency(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  if (!v) return 0;
  // The same order of choice as in UpdateStep, so the answer is the rate in use.
  return v->frequency ? v->frequency : v->buffer ? v->buffer->format.rate : kOutputRate;
}

bool Mixer::Format(VoiceId id, PcmFormat* out) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  if (!v || !out) return false;
  *out = v->buffer ? v->buffer->format : PcmFormat{};
  return true;
}

uint32_t Mixer::Size(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  return v && v->buffer ? static_cast<uint32_t>(v->buffer->data.size()) : 0;
}

bool Mixer::SetNotifications(VoiceId id, const uint32_t* offsets, int count, uint32_t cookie) {
  if (count < 0 || (count > 0 && !offsets)) return false;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v || !v->buffer) return false;
  const uint32_t size = static_cast<uint32_t>(v->buffer->data.size());
  // Gathered in locals first, so one bad offset returns false with the voice's earlier
  // notifications intact.
  std::vector<std::pair<uint32_t, int>> notes;
  int stopIndex = -1;
  for (int i = 0; i < count; ++i) {
    // Tested before the size, which the stop marker would fail as an ordinary offset.
    if (offsets[i] == kStopOffset) {
      stopIndex = i;
    } else if (offsets[i] < size) {
      notes.emplace_back(offsets[i] / v->buffer->format.BlockAlign(), i);
    } else {
      return false;
    }
  }
  // The mix walks the notifications in frame order. With 4-byte frames, offsets 8000 and 4000
  // become frame 1000 with index 1, then frame 2000 with index 0; equal frames keep their list
  // order.
  std::stable_sort(notes.begin(), notes.end());
  v->noteFrames.clear();
  v->noteIndex.clear();
  for (const auto& [frame, index] : notes) {
    v->noteFrames.push_back(frame);
    v->noteIndex.push_back(index);
  }
  v->stopIndex = stopIndex;
  // An empty list turns events off altogether, the stop event included.
  v->notify = count > 0;
  v->cookie = cookie;
  SeekNotes(*v);
  return true;
}

bool Mixer::WaitEvent(MixEvent* out, uint32_t ms) {
  std::unique_lock<std::mutex> lock(impl_->eventMutex);
  // The condition is tested again after each wake-up, so a spurious one does not end the wait
  // early.
  if (!impl_->eventCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !impl_->events.empty(); }))
    return false;
  // A null out still removes the event from the queue.
  if (out) *out = impl_->events.front();
  impl_->events.pop_front();
  return true;
}

// A default event is a kWake. It queues behind those already waiting, so they are delivered first.
void Mixer::Wake() { impl_->Post({MixEvent{}}); }

// The flag is atomic and needs no mixer lock; a voice reads it once per block, so a change can
// take effect from the next voice mixed.
void Mixer::SetFocus(bool active) { impl_->focus.store(active); }

VoiceId Mixer::CreateStream(uint32_t capacity, bool globalFocus) {
  if (capacity == 0) return 0;
  Voice v;
  v.ring = std::make_unique<FrameRing>();
  v.ring->capacity = capacity;
  v.ring->samples.assign(static_cast<size_t>(capacity) * 2, 0);
  v.globalFocus = globalFocus;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return NewVoice(*impl_, std::move(v));
}

uint32_t Mixer::StreamWrite(VoiceId id, const int16_t* frames, uint32_t count) {
  if (!frames) return 0;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v || !v->ring) return 0;
  FrameRing& r = *v->ring;
  // Limited to the free space, so unplayed frames are not overwritten.
  const uint32_t n = std::min(count, r.capacity - r.count);
  for (uint32_t done = 0; done < n;) {
    const uint32_t tail = (r.head + r.count) % r.capacity;
    // Copies up to the ring's physical end, then goes round. With capacity 10, head 6 and 2 frames
    // held, writing 5 puts 2 at index 8 and 3 at index 0.
    const uint32_t run = std::min(n - done, r.capacity - tail);
    std::memcpy(&r.samples[static_cast<size_t>(tail) * 2], frames + static_cast<size_t>(done) * 2,
                static_cast<size_t>(run) * 4);
    r.count += run;
    done += run;
  }
  return n;
}

uint32_t Mixer::StreamSpace(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  return v && v->ring ? v->ring->capacity - v->ring->count : 0;
}

uint64_t Mixer::StreamConsumed(VoiceId id) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  const Voice* v = impl_->Find(id);
  return v && v->ring ? v->ring->consumed : 0;
}

bool Mixer::StreamFlush(VoiceId id) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  Voice* v = impl_->Find(id);
  if (!v || !v->ring) return false;
  // The consumed count is left as it is, so the producer's clock does not jump back on a flush.
  v->ring->head = 0;
  v->ring->count = 0;
  return true;
}

uint64_t Mixer::MixedFrames() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Counts finished blocks: the lock keeps a reader out until a running Mix has added its frames.
  return impl_->mixedFrames;
}

}  // namespace kuv::sound
