#pragma once
// A small ini-file reader and writer for the foundation's own settings
// files (debug.ini, the performance monitor's section of the all-users
// program ini), which are read before the configuration library is up.
// Sections and keys are matched without regard to case, as the Windows
// profile functions match them. Files are read as UTF-16LE (with its byte
// order mark), UTF-8 or Windows-1252 and written as UTF-8.

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"

namespace OvOSAL::detail {

class IniText {
 public:
  // False (and an empty content) when the file can't be opened.
  bool Load(const std::wstring& path);
  bool Save(const std::wstring& path) const;

  bool HasKey(const wchar_t* section, const wchar_t* key) const;
  std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) const;
  // The decimal number at the start of the text (blanks and a sign
  // allowed), 0 when it does not start with one; the default when absent.
  int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const;
  // A rectangle stored as "%i,%i,%i,%i"; false when absent or malformed.
  bool GetRect(const wchar_t* section, const wchar_t* key, RECT* rect) const;

  void SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value);
  void SetInt(const wchar_t* section, const wchar_t* key, long long value);
  void SetRect(const wchar_t* section, const wchar_t* key, const RECT& rect);
  void RemoveSection(const wchar_t* section);

 private:
  struct Section {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> entries;
  };
  const Section* Find(const wchar_t* section) const;
  Section& Make(const wchar_t* section);

  std::vector<Section> m_sections;
};

// Reads a whole file (Windows path); false when it can't be opened.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

}  // namespace OvOSAL::detail
