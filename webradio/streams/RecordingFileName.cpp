/*
 * Turns raw text into a file name in one pass of steps: replace characters, collapse double dots,
 * trim the ends, then handle empty and overlong results.
 */
#include "webradio/streams/RecordingFileName.h"

#include <cwchar>

std::wstring CleanRecordingFileName(const std::wstring& raw) {
  std::wstring name;
  for (wchar_t c : raw) {
    if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
    name += c;
  }
  // Runs before the trimming, so "a..." becomes "a_." here and ends as "a_", not "a".
  for (size_t at = name.find(L".."); at != std::wstring::npos; at = name.find(L"..")) name.replace(at, 2, L"_");
  while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.pop_back();
  while (!name.empty() && name.front() == L' ') name.erase(name.begin());
  if (name.empty()) name = L"Webradio";
  if (name.size() > 200) name.resize(200);
  return name;
}
