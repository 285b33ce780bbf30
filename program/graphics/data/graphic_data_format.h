// The byte format of graphic.dat, shared by the game that reads it and the
// tool that writes it: the side tables' 16-byte header, 255 buckets of 8
// bytes (one per value 0-254 of a name's first byte: u16 count, u16 unused,
// u32 offset of the first record from the records area), then the records,
// grouped by bucket. Header only.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kGraphicBucketCount = 255;
constexpr uint32_t kGraphicBucketSize = 8;
constexpr uint32_t kGraphicBucketsAt = 16;
constexpr uint32_t kGraphicRecordsAt = kGraphicBucketsAt + kGraphicBucketCount * kGraphicBucketSize;
static_assert(kGraphicRecordsAt == 2056);

// Record flags.
constexpr uint32_t kInfoRenderMode = 0x2000;
constexpr uint32_t kInfoAnime = 0x4000;
constexpr uint32_t kInfoCentre = 0x18000;
constexpr uint32_t kInfoPosition = 0x60000;
constexpr uint32_t kInfoColour = 0x80000;
constexpr uint32_t kInfoScale = 0x100000;
constexpr uint32_t kInfoAll = 0xFFFFFFFFu;

// Each step of a record's priority offset.
constexpr int32_t kInfoPriorityStep = 134;

// A graphic.dat record, kept in the object and in save files as it is.
struct GraphicInfo {
  char name[32];
  uint32_t flags;
  char file[32];
  char anime[32];
  int32_t priorityOffset;  // steps of 134
  int32_t renderMode;      // the platform receives this + 1
  int32_t x;
  int32_t y;
  int32_t scale;    // percent
  uint32_t colour;  // 0xAARRGGBB
  int32_t centreX;
  int32_t centreY;
};
static_assert(sizeof(GraphicInfo) == 132 && offsetof(GraphicInfo, flags) == 32);
static_assert(offsetof(GraphicInfo, file) == 36 && offsetof(GraphicInfo, anime) == 68);
static_assert(offsetof(GraphicInfo, priorityOffset) == 100 && offsetof(GraphicInfo, colour) == 120);
static_assert(offsetof(GraphicInfo, centreY) == 128);
