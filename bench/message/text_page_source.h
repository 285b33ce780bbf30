// The text the message benchmarks lay out: kana and kanji with a line break
// every 70 characters, up to limit bytes.
#pragma once
#include <string>

#include "host/sjis.h"

inline std::string TextPageSource(size_t limit) {
  const std::string words = SJ("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。");
  std::string page;
  int characters = 0;
  for (size_t i = 0; page.size() + 6 < limit; i = (i + 2) % words.size()) {
    page += words.substr(i, 2);
    if (++characters % 70 == 0) page += "<br>";
  }
  return page;
}
