/* Records of the sound family. */
#pragma once

/* A loaded sound: channel index | kind << 28; 0 is none. */
typedef uint32_t SoundHandle;

/* Where a music stream starts, where a loop continues and where it ends,
 * in bytes of the 44,100 Hz 16-bit stereo stream; end 0 is the end of the
 * data. Used only when enabled is non-zero. */
typedef struct SoundLoopRecord {
  uint32_t enabled;
  uint32_t start;
  uint32_t loopStart;
  uint32_t end;
} SoundLoopRecord;

/* A sound buffer's wave format, 18 bytes as stored in wave files. */
#pragma pack(push, 1)
typedef struct SoundWaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
} SoundWaveFormat;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(SoundLoopRecord) == 16, "SoundLoopRecord layout");
static_assert(sizeof(SoundWaveFormat) == 18, "SoundWaveFormat layout");
#endif
