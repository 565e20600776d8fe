#pragma once
// A small ini document for the share store until the configuration layer's
// ini file class exists: sections and keys in file order, names compared
// without case, read with CUnicodeFile (ANSI or UTF-16 with a mark) and
// written as 8-bit text with CR LF line ends.

#include <string>
#include <vector>

#include "foundation/OvString.h"

namespace OvOSAL::detail {

class IniDocument {
 public:
  // False when the file cannot be read (a missing file is an error too).
  bool Load(const wchar_t* path);
  // Writes through a temporary file and a rename; with ownerOnly the file
  // is readable and writable by its owner alone (mode 0600) before any
  // content is written.
  bool Save(const wchar_t* path, bool ownerOnly) const;

  OvString Get(const wchar_t* section, const wchar_t* key, const wchar_t* fallback = L"") const;
  int GetInt(const wchar_t* section, const wchar_t* key, int fallback) const;
  bool Has(const wchar_t* section, const wchar_t* key) const;
  void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value);
  void Remove(const wchar_t* section, const wchar_t* key);
  std::vector<std::wstring> SectionNames() const;

 private:
  struct Section {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> values;
  };
  Section* Find(const wchar_t* section);
  const Section* Find(const wchar_t* section) const;
  std::vector<Section> m_sections;
};

// "name" in the user's configuration folder (detail/ConfigFolders.h, as the
// configuration manager will give it). When the file is not there a file of
// that name in the program's folder is copied into its place, else an empty
// one is made.
OvString UserConfigFile(const wchar_t* name);

}  // namespace OvOSAL::detail
