#pragma once
// Auto numbering: numbers a set of titles in order, as a track number and,
// by choice, in front of or behind the title and the file name, replacing
// the numbers already there.

#include <string>
#include <utility>
#include <vector>

struct SAutoNumberingOptions {
  bool changeTitle = false;        // the number goes into the title
  bool changeFileName = true;      // the number goes into the file name
  bool fileNameToTitle = true;     // the numbered file name becomes the title
  bool removeOtherNumbers = true;  // numbers at both ends are removed first
  int position = 0;                // 0 in front, 1 behind
  bool continueNumbering = false;  // the numbers get at least three digits
};

// The digits the numbers of a set get: the whole part of
// log10(records + start) + 1, in single precision.
int AutoNumberDigits(int records, unsigned start);
// The text without its leading number (and the blanks after it) or its
// trailing number (and the blanks before it).
std::wstring TrimNumber(const std::wstring& text, bool leading);
// The text with the number (16 bits, zero-padded to `digits`) in front of
// or behind it, after one blank.
std::wstring FormatAutoNumber(const std::wstring& text, unsigned number, int digits,
                              const SAutoNumberingOptions& options);

enum { eAutoFileNameBuilt = 1, eAutoTitleBuilt = 2 };
// Builds the numbered file name (with extension) and title of one file of
// a set of `records` numbered from `start`; a changed path (ignoring case)
// is added to `renames` as (old, new). Returns the built parts' bits.
int MakeAutoNumberNames(const SAutoNumberingOptions& options, const std::wstring& path, const std::wstring& title,
                        int records, unsigned start, unsigned number, std::wstring& fileName,
                        std::wstring& newTitle, std::vector<std::pair<std::wstring, std::wstring>>* renames);
