/* Records of the file family. */
#pragma once

/* Where the data that KuvFileCreate opened lies in the opened file. */
typedef struct FileWindow {
  uint32_t start;
  uint32_t end;
  uint32_t size;
} FileWindow;

/* An open file: a descriptor of the process, read and closed by the caller
 * through the host layer; KUV_INVALID_FILE when nothing was opened. */
typedef int32_t KuvFile;
#define KUV_INVALID_FILE (-1)
