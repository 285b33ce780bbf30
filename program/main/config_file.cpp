#include "program/main/config_file.h"

#include <cstring>

#include "program/engine/state/data_format.h"
#include "host/file.h"
#include "program/kuvapi/kuv_api.h"

ConfigRecord AdvConfigFromParams(const StartupParams& p) {
  return ConfigRecord{p.x, p.y, p.width, p.height, p.flags, p.deviceOption, p.aspect, p.pacing, p.wmvFromFile};
}

void AdvConfigToParams(const ConfigRecord& r, StartupParams* p) {
  p->x = r.x;
  p->y = r.y;
  p->width = r.width;
  p->height = r.height;
  p->flags = r.flags;
  p->deviceOption = r.deviceOption;
  p->aspect = r.aspect;
  p->pacing = r.pacing;
  p->wmvFromFile = r.wmvFromFile;
}

std::string AdvConfigBytes(const ConfigRecord& r) {
  const uint32_t words[9] = {uint32_t(r.x),           uint32_t(r.y),      uint32_t(r.width),
                             uint32_t(r.height),      r.flags,            uint32_t(r.deviceOption),
                             uint32_t(r.aspect),      uint32_t(r.pacing), uint32_t(r.wmvFromFile)};
  std::string out(sizeof words, '\0');
  for (int i = 0; i < 9; ++i) StoreLe32(reinterpret_cast<uint8_t*>(out.data()) + 4 * i, words[i]);
  return out;
}

bool AdvConfigRead(const std::string& sjisPath, ConfigRecord* out) {
  host::FileHandle h = host::CreateFile(sjisPath, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
  if (h == host::kInvalidFile) return false;
  uint8_t bytes[36];
  uint32_t got = 0;
  bool ok = host::GetFileSize(h) > 0 && host::ReadFile(h, bytes, sizeof bytes, &got) && got == sizeof bytes;
  host::CloseHandle(h);
  if (!ok) return false;
  int32_t w[9];
  for (int i = 0; i < 9; ++i) w[i] = static_cast<int32_t>(LoadLe32(bytes + 4 * i));
  *out = ConfigRecord{w[0], w[1], w[2], w[3], uint32_t(w[4]), w[5], w[6], w[7], w[8]};
  return true;
}

int AdvConfigWrite(const std::string& sjisPath, StartupParams* p) {
  StartupParams centred = *p;
  int pos[2] = {centred.x, centred.y};
  Kuv().KuvWindowGetPosCenter(pos, centred.width, centred.height);
  centred.x = pos[0];
  centred.y = pos[1];
  ConfigRecord r = AdvConfigFromParams(centred);
  r.wmvFromFile = 1;
  // The position is taken over only once the file could be created.
  if (host::WriteWholeFileAtomic(sjisPath, AdvConfigBytes(r)) == host::AtomicWrite::kCreateFailed) return 0;
  p->x = centred.x;
  p->y = centred.y;
  return 1;
}
