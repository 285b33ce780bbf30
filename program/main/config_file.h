// config.dat: the window and display settings, nine little-endian 32-bit
// copies of StartupParams fields, 36 bytes without header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/bytes.h"
#include "kuv/include/kuv.h"

struct ConfigRecord {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  uint32_t flags;
  int32_t deviceOption;
  int32_t aspect;
  int32_t pacing;
  int32_t wmvFromFile;
};
static_assert(sizeof(ConfigRecord) == 36);
static_assert(offsetof(ConfigRecord, flags) == 16 && offsetof(ConfigRecord, wmvFromFile) == 32);

ConfigRecord AdvConfigFromParams(const StartupParams& p);
void AdvConfigToParams(const ConfigRecord& r, StartupParams* p);
// The one layout of the 36 bytes, for reading and writing.
void AdvConfigLayout(host::ByteCursor& c, ConfigRecord& r);
std::string AdvConfigBytes(const ConfigRecord& r);

// Reads config.dat; true only when 36 bytes were read.
bool AdvConfigRead(const std::string& sjisPath, ConfigRecord* out);
// Writes a fresh config.dat: the window of p's size centred on the desktop
// (the position goes into p too) and the window-video flag 1. 0 when the
// file cannot be created.
int AdvConfigWrite(const std::string& sjisPath, StartupParams* p);
