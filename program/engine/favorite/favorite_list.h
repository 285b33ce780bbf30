// The favourite-voice list: lines the player marked, each with its speaker,
// text and voice, a number and a flag byte for the script. It lives for the
// whole run (not saved, not reset) and is kept on disk as a comma-separated
// text file at a path the script chooses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct FavoriteEntry {
  int32_t number;  // -1 marks a deleted entry
  char name[255];
  char text[255];
  char voice[128];
  int8_t flag;
};

constexpr int32_t kFavoriteEntryMax = 1024;

struct FavoriteList {
  int32_t count = 0;
  FavoriteEntry entries[kFavoriteEntryMax] = {};
  std::string path;

  // Count 0, every entry and the path cleared.
  void Clear();
  // The new entry's number (a negative number becomes one more than the
  // largest, 0 for an empty list), or -1 when the list is at 1024 or at the
  // capacity. Tags are stripped from the text; fields are cut to their size.
  int32_t Add(int32_t number, const std::string& name, const std::string& voice, const std::string& text,
              int32_t capacity);
  bool Delete(int32_t index);
  bool Swap(int32_t a, int32_t b);
  int32_t FindNumber(int32_t number) const;
  // The voice field of an entry becomes the set, cut to its size.
  void VoiceSetStore(int32_t index, const std::string& set);
  bool IndexOk(int32_t index) const { return index >= 0 && index < count; }

  // The list file's bytes: one line per entry that is not deleted.
  std::string Format() const;
  // Entries from list-file bytes; the number read (at most 1024). Entries
  // beyond it keep what they held.
  int32_t Parse(const char* data, size_t size);

  // Writes the file through a temporary one renamed over it, so a failed
  // write keeps the old list; reads it back: the count, or -1.
  bool Write() const;
  int32_t Read();
};

FavoriteList& AdvFavoriteList();

// The text with every tag (from '<' to the next '>') removed; an unclosed tag
// drops the rest.
std::string AdvFavoriteStripTags(const std::string& text);

// The voice followed by "|" and each name of its ".mix" records (32 bytes,
// NUL-terminated, ASCII letters upper-cased), at most 8 records and no more
// than the file's size.
std::string AdvFavoriteVoiceSet(const std::string& voice, const std::string& mix);
