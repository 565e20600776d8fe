#pragma once
// The foundation's own settings files (debug.ini, the performance monitor's
// section of the all-users program ini, the stored network shares) are read
// before the configuration library is up and by code below it. IniText is
// their one reader and writer: while no configuration library has installed
// itself (SetIniFileSource), files are parsed and written here; afterwards
// they go through the library's ini files, so both share one cached content
// and the same encoding rules.
//
// Sections and keys are matched without regard to case and the first entry
// of a key counts, as the Windows profile functions read them; a value in
// double quotes loses its quotes. Files are read as UTF-16LE (with or
// without its byte order mark), UTF-8 or the ANSI code page, and written back
// in the encoding they were read in (new files as UTF-16LE with its mark),
// through a temporary file that replaces the original only when complete.

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/base/Types.h"

namespace OvOSAL::detail {

struct IniSectionData {
  std::wstring name;
  std::vector<std::pair<std::wstring, std::wstring>> entries;
};
using IniSections = std::vector<IniSectionData>;

// How the configuration library takes over the files. `load` fills the
// sections in file order (false when the file can't be read); `save`
// replaces the file's sections by the given ones (ownerOnly: only the
// owner may read and write the file afterwards).
struct IniFileSource {
  bool (*load)(const std::wstring& path, IniSections& sections);
  bool (*save)(const std::wstring& path, const IniSections& sections, bool ownerOnly);
};
// Null returns to the built-in reader. The source must outlive its use.
void SetIniFileSource(const IniFileSource* source);

class IniText {
 public:
  // False (and an empty content) when the file can't be read.
  bool Load(const std::wstring& path);
  // With ownerOnly the file is the owner's alone before any content is in it.
  bool Save(const std::wstring& path, bool ownerOnly = false) const;

  bool HasKey(const wchar_t* section, const wchar_t* key) const;
  std::wstring GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) const;
  // The decimal number at the start of the text (blanks and a sign
  // allowed), 0 when it does not start with one; the default when absent.
  int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const;
  // A rectangle stored as "%i,%i,%i,%i"; false when absent or malformed.
  bool GetRect(const wchar_t* section, const wchar_t* key, RECT* rect) const;
  std::vector<std::wstring> SectionNames() const;

  void SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value);
  void SetInt(const wchar_t* section, const wchar_t* key, long long value);
  void SetRect(const wchar_t* section, const wchar_t* key, const RECT& rect);
  void RemoveKey(const wchar_t* section, const wchar_t* key);
  void RemoveSection(const wchar_t* section);

  const IniSections& Sections() const { return m_sections; }

 private:
  enum class Encoding { Utf16Le, Utf8, Utf8WithMark, Ansi };
  const IniSectionData* Find(const wchar_t* section) const;
  IniSectionData& Make(const wchar_t* section);

  IniSections m_sections;
  Encoding m_encoding = Encoding::Utf16Le;
};

// Reads a whole file (Windows path); false when it can't be opened.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

// "name" in the user's configuration folder (ConfigFolders.h). When the file
// is not there a file of that name in the program's folder is copied into
// its place, else an empty one is made.
std::wstring UserConfigFile(const wchar_t* name);

}  // namespace OvOSAL::detail
