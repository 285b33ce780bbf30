/*
 * Turns comma-separated script data into 32-bit values in two passes. Cleaning removes blanks,
 * comments and empty lines but leaves quoted text alone, and parsing then cuts the result into
 * tokens. Strings share one byte area and leave a flagged offset among the values, so numbers and
 * strings stay in file order.
 */
#include "program/engine/state/data_file.h"

#include "program/engine/state/util.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

void AppendString(DataFileContent* out, std::string_view text) {
  if (text.size() > kDataFileTokenLimit) text = text.substr(0, kDataFileTokenLimit);
  uint32_t offset = uint32_t(out->strings.size());
  out->strings += char(text.size() & 0xFF);
  out->strings += char(text.size() >> 8);
  out->strings.append(text);
  // If "ab" is the first string, its value is 0x80000000 and its record takes 4 bytes, so the next
  // string gets 0x80000004.
  out->values.push_back(int32_t(kDataFileStringFlag | offset));
}

void AddToken(DataFileContent* out, std::string_view token) {
  if (token.size() > kDataFileTokenLimit) token = token.substr(0, kDataFileTokenLimit);
  if (!token.empty() && token[0] == '"') {
    std::string_view inner = token.substr(1);
    AppendString(out, inner.substr(0, inner.find('"')));
    return;
  }
  const std::string number(token);
  int digits = 0;
  out->values.push_back(UtilDecToInt(number.c_str(), &digits));
}

}  // namespace

std::string AdvDataFileClean(std::string_view in) {
  std::string out;
  bool copied = false;  // since the last line-feed separator
  for (size_t i = 0; i < in.size();) {
    char c = in[i];
    if (c == '"') {
      size_t close = in.find('"', i + 1);
      size_t end = close == std::string_view::npos ? in.size() : close + 1;
      out.append(in.substr(i, end - i));
      copied = true;
      i = end;
    } else if (c == '/' && i + 1 < in.size() && in[i + 1] == '/') {
      size_t lf = in.find('\n', i);
      // The line feed goes with the comment and separates nothing: a 1, a comment and a 2 on the
      // next line clean to 12.
      i = lf == std::string_view::npos ? in.size() : lf + 1;
    } else if (c == '\n') {
      if (copied) out += '\n';
      copied = false;
      ++i;
    } else if (IsBlank(c)) {
      ++i;
    } else {
      out += c;
      copied = true;
      ++i;
    }
  }
  return out;
}

DataFileContent AdvDataFileParse(std::string_view bytes) {
  const std::string clean = AdvDataFileClean(bytes);
  DataFileContent out;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < clean.size(); ++i) {
    char c = clean[i];
    // A quote opens a string only as the first character of a token; after a quote elsewhere,
    // commas still cut.
    if (c == '"' && (quoted || i == start)) quoted = !quoted;
    if (quoted || (c != ',' && c != '\n')) continue;
    AddToken(&out, std::string_view(clean).substr(start, i - start));
    start = i + 1;
  }
  // A separator at the very end adds no value, while two commas in a row do.
  if (start < clean.size()) AddToken(&out, std::string_view(clean).substr(start));
  return out;
}
