/*
 * Carries nine window and display settings between StartupParams and the 36 bytes of config.dat.
 * AdvConfigLayout fixes the byte order for both directions, so saving and loading cannot drift
 * apart. At start-up the settings are read and laid over the defaults; when the read fails,
 * AdvConfigWrite stores a first file instead.
 */
#include "program/main/config_file.h"

#include <cstring>

#include "host/bytes.h"
#include "host/file.h"
#include "program/kuvapi/kuv_api.h"

ConfigRecord AdvConfigFromParams(const StartupParams& p) {
  return ConfigRecord{p.x, p.y, p.width, p.height, p.flags, p.deviceOption, p.aspect, p.pacing, p.wmvFromFile};
}

// Fields of p outside the record, such as title, fps and fullScreen, keep their values.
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

void AdvConfigLayout(host::ByteCursor& c, ConfigRecord& r) {
  host::Field(c, r.x);
  host::Field(c, r.y);
  host::Field(c, r.width);
  host::Field(c, r.height);
  host::Field(c, r.flags);
  host::Field(c, r.deviceOption);
  host::Field(c, r.aspect);
  host::Field(c, r.pacing);
  host::Field(c, r.wmvFromFile);
}

std::string AdvConfigBytes(const ConfigRecord& r) { return host::RecordBytes(r, AdvConfigLayout); }

bool AdvConfigRead(const std::string& sjisPath, ConfigRecord* out) {
  host::FileHandle h = host::CreateFile(sjisPath, host::kGenericRead, host::kFileShareRead, host::kOpenExisting, 0);
  if (h == host::kInvalidFile) return false;
  uint8_t bytes[36];
  uint32_t got = 0;
  // A short file fails and leaves *out untouched; a longer one passes on its first 36 bytes.
  bool ok = host::GetFileSize(h) > 0 && host::ReadFile(h, bytes, sizeof bytes, &got) && got == sizeof bytes;
  host::CloseHandle(h);
  return ok && host::ReadRecord(bytes, sizeof bytes, *out, AdvConfigLayout);
}

int AdvConfigWrite(const std::string& sjisPath, StartupParams* p) {
  StartupParams centred = *p;
  int pos[2] = {centred.x, centred.y};
  Kuv().KuvWindowGetPosCenter(pos, centred.width, centred.height);
  centred.x = pos[0];
  centred.y = pos[1];
  ConfigRecord r = AdvConfigFromParams(centred);
  // Set in the record alone: p keeps its own wmvFromFile for the current run.
  r.wmvFromFile = 1;
  // The position is taken over only once the file could be created.
  if (host::WriteWholeFileAtomic(sjisPath, AdvConfigBytes(r)) == host::AtomicWrite::kCreateFailed) return 0;
  p->x = centred.x;
  p->y = centred.y;
  return 1;
}
