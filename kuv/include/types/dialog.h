/* This port's additions: the game's dialogs drawn over the game window by
 * the platform. Texts are Shift-JIS; rectangles are window pixels. */

/* The single-line name field: no border, the font at its pixel height, the
 * input method's composition and candidates at the field; it takes at most
 * capacity bytes of Shift-JIS. */
typedef struct KuvNameField {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t fontHeight;
  uint32_t capacity;
} KuvNameField;

/* The name-and-line dialog: a caption, a label line, a name field with a
 * list of names to choose from, and a multi-line field for the line (CR LF
 * line ends). name and line hold what the fields show first and receive
 * what was typed. On OK, accept (when set) is called with them: 1 closes
 * the dialog, 0 keeps it open (the caller has said why). */
typedef struct KuvNameLineDialog {
  const char* caption;
  const char* label;
  const char* const* names;
  uint32_t nameCount;
  char* name;
  uint32_t nameCapacity;
  char* line;
  uint32_t lineCapacity;
  int (*accept)(void* user, const char* name, const char* line);
  void* user;
} KuvNameLineDialog;

/* The file chooser: a caption, the folder it starts in (a path of this
 * system, Shift-JIS), the extension of its first filter ("" for none) and
 * whether it saves; path holds the initial file name and receives the
 * chosen file's full path. */
typedef struct KuvFileChooser {
  const char* caption;
  const char* folder;
  const char* extension;
  int32_t save;
  char* path;
  uint32_t capacity;
} KuvFileChooser;
