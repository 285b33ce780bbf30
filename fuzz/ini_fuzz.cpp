// The INI reader and writer, and System.ini's fields, over arbitrary text.
//
// Input: one length byte each for a section, a key and a value, those
// bytes, then the text of the file. The file reader and the in-memory
// reader must agree on every key the file lists; a key written reads back
// as written (when the names and value can be stored as a line) and is
// gone once deleted.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "host/ini.h"
#include "host/path.h"
#include "program/engine/system/startup_settings.h"
#include "program/main/startup.h"
#include "tests/support/fake_kuv.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// Texts a line can hold and give back unchanged.
bool Storable(std::string_view s, std::string_view forbidden, bool mayBeEmpty) {
  if (s.empty()) return mayBeEmpty;
  if (s.find_first_of(forbidden) != std::string_view::npos) return false;
  return !Blank(s.front()) && !Blank(s.back());
}

bool Quoted(std::string_view v) {
  return v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\''));
}

std::string NoNul(std::string_view s) {
  std::string out(s);
  out.resize(std::strlen(out.c_str()));
  return out;
}

void CheckFields(const char* field, size_t size) {
  if (!std::memchr(field, 0, size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const size_t sectionLength = in.U8() & 31, keyLength = in.U8() & 31, valueLength = in.U8() & 63;
  const std::string section = NoNul(in.Take(sectionLength));
  const std::string key = NoNul(in.Take(keyLength));
  const std::string value = NoNul(in.Take(valueLength));
  const std::string_view text = in.Rest();

  const std::string path = fuzz::PathOf("test.ini");
  fuzz::Write("test.ini", text);
  int listed = 0;
  for (const std::string& s : host::IniSectionNames(path)) {
    for (const std::string& k : host::IniKeyNames(path, s)) {
      if (++listed > 64) break;
      if (host::IniGetString(path, s, k, "-") != host::IniGetStringFromText(text, s, k, "-")) __builtin_trap();
    }
  }
  host::IniGetInt(path, section, key, 7);
  // A key listed twice in its section shows its second line once the first
  // is deleted.
  int copies = 0;
  for (const std::string& k : host::IniKeyNames(path, section)) copies += host::SjisEqualNoCase(k, key);

  if (host::IniWriteString(path, section, key.c_str(), value.c_str()) &&
      Storable(section, "]\r\n", false) && Storable(key, "=\r\n", false) && key[0] != '[' && key[0] != ';' &&
      Storable(value, "\r\n", true) && !Quoted(value)) {
    if (host::IniGetString(path, section, key, "-") != value) __builtin_trap();
    host::IniWriteString(path, section, key.c_str(), nullptr);
    if (copies <= 1 && host::IniGetString(path, section, key, "-") != "-") __builtin_trap();
  }
  host::IniWriteString(path, section, nullptr, nullptr);

  // System.ini as start-up reads it through the platform's files.
  FakeKuv kuv;
  kuv.ServeFilesFrom(fuzz::Folder());
  fuzz::Write("System.ini", text);
  StartupEnvironment e;
  e.programFileName = "Game";
  AdvSystemIniRead(e);
  const StartupSettings& s = AdvStartupSettings();
  CheckFields(s.productName, sizeof s.productName);
  CheckFields(s.companyName, sizeof s.companyName);
  CheckFields(s.companySubName, sizeof s.companySubName);
  AdvStartupSettingsReset();
  return 0;
}
