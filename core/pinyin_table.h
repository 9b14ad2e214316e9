#pragma once
// The reading table of the pinyin quick codes, generated at build time by tools/pinyin_gen.
// Entry (b1 - 0x81) * 191 + (b2 - 0x40) of kPinyinReading is the reading number of the GBK
// code b1 b2 (0 for none); reading n is kPinyinSyllables[n] (1 .. kPinyinSyllableCount).
extern const char* const kPinyinSyllables[];
extern const int kPinyinSyllableCount;
extern const unsigned short kPinyinReading[126 * 191];
