// The level meter of a playing sound: one process-wide analyser that takes
// the 4096 sample frames at the sound's play cursor, windows them
// (Blackman-Harris), runs a 4096-point real FFT and turns the RMS of each of
// 31 logarithmic bands (20 Hz to 20 kHz) into a level 0..100. All arithmetic
// is single precision.
#pragma once
#include <cstdint>

#include "kuv/include/kuv.h"

constexpr int kSpectrumFftSize = 4096;
constexpr int kSpectrumBandCount = 31;

// Replaces the analyser with a new one; true when it was made.
bool AdvSpectrumInit();
// Deletes the analyser (the levels keep their values).
void AdvSpectrumRelease();
bool AdvSpectrumExists();
// How many bands AdvSpectrumBand accepts, held to 0..31; false without an
// analyser.
bool AdvSpectrumSetBandCount(int32_t count);
// Watches the sound: its buffer must be 16-bit PCM, mono or stereo. False
// for handle 0, a failed format query, another format or no analyser.
bool AdvSpectrumSetSound(SoundHandle handle);
// Copies the frames at the play cursor and analyses them; false for handle
// 0, no analyser or no sound set.
bool AdvSpectrumUpdate(SoundHandle handle);
// The level of band n truncated, or false for a band outside the count.
bool AdvSpectrumBand(int32_t band, int32_t* level);

// The analysis of 4096 interleaved frames of 1 or 2 channels into the 31
// levels (0..100); the analyser's buffers, without the platform.
void AdvSpectrumAnalyse(const int16_t* samples, int channels, float levels[kSpectrumBandCount]);
