// Plain routines for paths, Shift-JIS texts and numbers. A byte of 0x80 or
// more starts a two-byte character and takes the next byte with it;
// separators and sets are single bytes and match only one-byte characters.
#pragma once
#include <cstdint>

// 0 when nothing matches the path (wildcards in its last part are honoured),
// 1 a file, 2 a folder.
int UtilFileKind(const char* path);

// Rewrites the 260-byte buffer text without the bytes of set (byte by byte),
// taking the first length bytes; the buffer stays NUL-terminated. Returns the
// number of bytes kept.
int UtilRemoveChars(char* text, const char* set, int length, int setLength);

// Copies field n (fields are separated by the one-byte separator; field 0 is
// the text before the first one) into dest of capacity bytes, NUL-terminated.
// Returns the bytes copied + 1, or 0 (dest untouched) when the text has fewer
// than n separators.
int UtilGetField(char* dest, int capacity, const char* text, int n, char separator);

// Copies characters of text into dest until a one-byte character of set, the
// end of the text, or until more than limit bytes are taken (the last
// character may pass the limit, so dest holds limit + 3 bytes). Returns the
// bytes taken + 1.
int UtilCopyUntil(char* dest, const char* text, const char* set, int limit);

// Bytes up to and including the first line end (CR, CR LF or LF); the length
// of a text without one; 0 for an empty text.
int UtilLineLength(const char* text);

// The value of the leading run of 0-9, a-f, A-F and x, read from its end
// back to an x; *count (optional) gets the run's length.
int32_t UtilHexToInt(const char* text, int* count);

// A decimal number with an optional sign; *count gets the digits read.
int32_t UtilDecToInt(const char* text, int* count);

// 1 when a path starts with a drive letter, a colon and a backslash, or with
// two backslashes.
int UtilAbsolutePathIs(const char* path);

// Upper-cases a-z in a Shift-JIS text (two-byte characters untouched).
void UtilUpperCase(char* text);
// Lower-cases A-Z byte by byte.
void UtilLowerCase(char* text);
