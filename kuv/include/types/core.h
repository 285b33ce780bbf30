/* Records of the life-cycle, task, list and memory family. */
#pragma once

/* The start-up record: defaults from KuvDefaultCreate, filled by the host,
 * passed to KuvInit and read back with KuvGetSystemParameters. The window
 * position is that of the client area, in and out. */
typedef struct StartupParams {
  uintptr_t instance;
  int32_t fullScreen;
  int32_t debug;
  const char* title;
  const char* className;
  uintptr_t icon;
  uintptr_t menu;
  const char* commandLine;
  uint32_t style;
  int32_t fps;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t virtualWidth;
  int32_t virtualHeight;
  int32_t surfaceCount;
  int32_t reserved;
  int32_t randomCount;
  StartCallback startCallback;
  EndCallback endCallback;
  int32_t deviceOption;
  uint32_t windowFlags;
  uint32_t flags;
  int32_t pacing;
  int32_t aspect;
  int32_t wmvFromFile;
} StartupParams;

/* One node of a platform list; a list handle is a head node of the same
 * shape whose next is the first node. data usually carries a pointer that
 * the caller owns, so it is pointer-wide. */
typedef struct ListNode {
  uintptr_t data;
  int32_t id;
  struct ListNode* next;
} ListNode;

/* A rectangle: left, top, right, bottom (right and bottom exclusive). */
typedef struct KuvRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} KuvRect;

/* This port's addition: the text-entry dialog. The caller keeps the rules:
 * update is called with the text (Shift-JIS, CR LF line ends) whenever it
 * changes, writes the counter line and answers 1 when OK may be pressed. */
typedef struct KuvTextEntry {
  const char* title; /* Shift-JIS */
  char* text;        /* Shift-JIS: the initial text; the confirmed text */
  uint32_t capacity; /* bytes of text, its terminator included */
  int (*update)(void* user, const char* text, char* counter, uint32_t counterSize);
  void* user;
} KuvTextEntry;
