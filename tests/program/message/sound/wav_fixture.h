// A 16-bit stereo 44,100 Hz RIFF/WAVE file of a sine tone, as bytes.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "host/bytes.h"

// Half a second gives 22050 frames of two 16-bit samples, 88200 data bytes. A fraction of a frame
// is dropped.
inline std::string Wav(double frequency, double seconds) {
  const uint32_t frames = uint32_t(44100 * seconds), bytes = frames * 4;
  std::string w = "RIFF    WAVEfmt ";
  auto le32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(char(v >> (8 * i)));
  };
  auto le16 = [&](uint16_t v) {
    w.push_back(char(v));
    w.push_back(char(v >> 8));
  };
  // Fills the four spaces after RIFF. The size leaves out the first 8 bytes: a 44-byte header less
  // 8 is 36, plus the data.
  host::StoreLe32(w.data() + 4, 36 + bytes);
  le32(16);
  le16(1);
  le16(2);
  le32(44100);
  le32(44100 * 4);
  le16(4);
  le16(16);
  w += "data";
  le32(bytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = uint16_t(int16_t(std::lround(32767 * std::sin(2.0 * M_PI * frequency * i / 44100.0))));
    le16(v);
    le16(v);
  }
  return w;
}
