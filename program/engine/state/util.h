// Plain routines for paths, Shift-JIS texts and numbers. A byte of 0x80 or
// more starts a two-byte character and takes the next byte with it;
// separators and sets are single bytes and match only one-byte characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The largest number of bytes, at most limit, of the first length bytes of
// text that ends between characters.
int UtilCharacterCut(const char* text, int length, int limit);

// 1 for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC), else 0.
int UtilLeadByteIs(uint8_t c);

// Creates each folder level of a path of at most 260 bytes in turn
// (separators '\' or '/', Shift-JIS aware; a drive part such as "X:" is not
// made), accepting folders that exist. 0 on the first failure.
int UtilCreateFolderPath(const char* path);

// 1 when the path's extension (after its last '.') equals ext without letter
// case.
int UtilExtensionIs(const char* path, const char* ext);
// Cuts a path before its extension: the last '.' after the last separator
// (a '.' in a folder name is not one).
void UtilExtensionCut(char* path);

// The folder (drive and folders, with the last separator) and the name (file
// name and extension) of a path into dest of 260 bytes; 0 and dest empty
// for a path of 260 bytes or more.
int UtilPathFolder(char* dest, const char* path);
int UtilPathName(char* dest, const char* path);

// The running program's folder (its file name without the last part).
std::string UtilProgramFolder();

// The number in "%d" form with each digit full-width (0x824F + digit), a
// minus as 0x817C and any other character as two spaces.
std::string UtilFullWidthNumber(int32_t value);

// Byte routines over buffers of length bytes: the first and the last index
// of a byte (-1 when absent); replacing one byte value by another (the count
// replaced); copying without one byte value (the count copied).
int UtilByteFind(const char* buffer, int length, char byte);
int UtilByteFindLast(const char* buffer, int length, char byte);
int UtilByteReplace(char* buffer, int length, char from, char to);
int UtilByteRemove(char* dest, const char* buffer, int length, char byte);

// Set routines: the count of bytes of a buffer in set, a copy without them
// (the count copied), the index of the first one (-1 when none).
int UtilSetCount(const char* buffer, int length, const char* set);
int UtilSetRemove(char* dest, const char* buffer, int length, const char* set);
int UtilSetFind(const char* buffer, int length, const char* set);

// Substring routines: the text with every occurrence of from replaced by to
// (an empty from changes nothing); the index of the last occurrence (-1);
// the text between the first open byte and the last close byte after it
// (empty when either is missing); the text inside the first pair of double
// quotes, at most 511 bytes (empty without a pair).
std::string UtilReplaceAll(std::string_view text, std::string_view from, std::string_view to);
int UtilFindLast(std::string_view text, std::string_view sub);
std::string UtilBetween(std::string_view text, char open, char close);
std::string UtilQuoted(std::string_view text);

// The 32 bits of a value as '0' and '1', most significant first.
std::string UtilBitsText(uint32_t value);

// Small math: a and not b; the greatest common divisor (of the magnitudes;
// gcd(0, 0) = 0); the next power of two (a power of two gives itself, 0
// gives 1, 0 when none fits in 32 bits); the angle of (x, y) in 512 steps
// counted from the x axis towards y.
uint32_t UtilAndNot(uint32_t a, uint32_t b);
uint32_t UtilGcd(int32_t a, int32_t b);
uint32_t UtilNextPowerOfTwo(uint32_t v);
int32_t UtilAngle512(int32_t x, int32_t y);

// Quoted fields: separators count only outside double quotes and outside
// bracket pairs, an opener being a byte of openers and a closer a byte of
// closers (nesting counted across all pairs); two-byte characters are passed
// over whole. The number of such separators; field n by the same rule into
// dest of capacity bytes (bytes copied + 1, or 0 and dest untouched when
// there are fewer fields); the index after the closer that balances the
// first opener (-1 when there is none or it is not balanced).
int UtilQuotedSeparatorCount(const char* text, char separator, const char* openers, const char* closers);
int UtilQuotedFieldGet(char* dest, int capacity, const char* text, int n, char separator, const char* openers,
                       const char* closers);
int UtilBalancedEnd(const char* text, const char* openers, const char* closers);

// Zeroes size bytes of heap or static memory at p (memory that came zero-
// filled, not a file's pages), writing only the 4 KiB pages that
// hold a non-zero byte: pages of a large zero-filled block that were never
// used stay unbacked, so a reset costs no memory for them, and where the
// system tells which pages were never written those are not read either.
void UtilZeroSparse(void* p, size_t size);
// Whether no byte of the heap or static memory at p was ever written since
// it came zero-filled (false when the system cannot tell): it reads as zero.
bool UtilUntouched(const void* p, size_t size);
