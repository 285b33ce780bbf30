// The dialogs that script commands show over the game window: the text
// entry with its live counter, message boxes and the open and save file
// choosers. The game keeps their rules (counting, the OK switch, the
// filter); a provider shows them. The default provider shows the text entry
// in the platform's dialog layer over the game frame, and the file choosers
// through the desktop's zenity or kdialog when one is installed, else in
// the same dialog layer. Where no dialog can be shown (no display) the
// message-box layer answers, and headless runs take its test hook's answer:
// OK or Yes confirms the entry as it stands (or the initial file name),
// anything else cancels. Tests replace the provider to type into the entry.
#pragma once
#include <cstdint>
#include <string>

// The text entry: Shift-JIS text, CR LF line ends.
struct TextEntry {
  std::string title;
  std::string text;
  int32_t maximum = 0;
  int32_t count = 0;
  std::string counter;  // "%d/%d", or "%d/%d(over %d)"
  bool okEnabled = false;

  // Recounts the text and sets the counter and the OK switch.
  void Update();
  // Replaces the text (as an edit does) and recounts.
  void SetText(const std::string& sjis);
};

// Half-width units: a double-byte character 2, CR 0, every other byte 1.
int32_t TextEntryCount(const std::string& sjis);
// The initial text of an entry: "\n" (backslash, n) becomes CR LF.
std::string TextEntryInitial(const std::string& sjis);

struct FileDialogRequest {
  bool save = false;
  std::string extension, title, initialName, folder;  // Shift-JIS
  uint32_t flags = 0;
  // "%sファイル(*.%s)\0*.%s\0全てのファイル(*.*)\0*.*\0\0"
  std::string filter;
};
std::string FileDialogFilter(const std::string& extension);

struct DialogProvider {
  // Shows the entry until it is confirmed (true) or cancelled (false); on
  // confirm entry->text holds the text.
  bool (*edit)(TextEntry* entry);
  // The button pressed: IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7 ...
  int (*messageBox)(const std::string& text, const std::string& caption, uint32_t type);
  // The chosen path (Shift-JIS), or false.
  bool (*file)(const FileDialogRequest& request, std::string* path);
};

DialogProvider& AdvDialogs();
void AdvDialogsReset();
