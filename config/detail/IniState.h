#pragma once
// The in-memory model behind COVIniFileReader: sections and their entries
// in order, each with a hash index of its folded names.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/base/Types.h"

namespace ini_detail {

struct IniEntry {
  std::wstring key;
  std::wstring value;
  bool IsVerbatim() const { return !key.empty() && key[0] == L'#'; }
};

struct IniSection {
  std::wstring name;
  std::vector<IniEntry> entries;
  std::unordered_map<std::wstring, size_t> index;  // folded key -> position

  long Find(const std::wstring& foldedKey) const {
    auto it = index.find(foldedKey);
    return it == index.end() ? -1 : static_cast<long>(it->second);
  }
  void Append(std::wstring key, std::wstring value, std::wstring foldedKey);
  void RemoveAt(size_t position);
};

// The origin of a line that came from an included file.
struct IniMark {
  int depth = 0;
  std::wstring name;
  std::wstring directive;  // the directive line of the main file, as written
};

// One change made through WriteString (or the operations built on it),
// kept until the next save so that it can be applied again on top of a
// file another process saved meanwhile.
struct IniChange {
  std::wstring section;
  bool hasKey = false;
  std::wstring key;
  bool hasValue = false;
  std::wstring value;
};

struct IniState {
  std::wstring path;
  std::wstring folder;
  int encoding = 0;
  bool loaded = false;
  bool changed = false;
  bool hasSecurity = false;
  SECURITY_ATTRIBUTES security{};
  std::vector<BYTE> securityDescriptor;
  IniSection header;
  std::vector<std::unique_ptr<IniSection>> sections;
  std::unordered_map<std::wstring, size_t> sectionIndex;  // folded name -> position
  std::unordered_map<std::wstring, IniMark> marks;          // folded item name -> origin
  std::wstring cursorSection;                               // folded
  long cursorPosition = -1;
  wchar_t scratch[260] = {};
  bool lfLineEnds = false;
  std::shared_ptr<const std::wstring> baseText;  // the file text this content stands on
  std::vector<IniChange> changes;
  bool changesOverflow = false;

  IniSection* FindSection(const std::wstring& folded) const {
    auto it = sectionIndex.find(folded);
    return it == sectionIndex.end() ? nullptr : sections[it->second].get();
  }
  long SectionPosition(const std::wstring& folded) const {
    auto it = sectionIndex.find(folded);
    return it == sectionIndex.end() ? -1 : static_cast<long>(it->second);
  }
  IniSection* AppendSection(const std::wstring& name, const std::wstring& folded);
  void RemoveSectionAt(size_t position);
  void ClearContent();
};

}  // namespace ini_detail
