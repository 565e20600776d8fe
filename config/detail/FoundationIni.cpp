#include "config/detail/FoundationIni.h"

#include <algorithm>

#include "config/IniFile.h"
#include "config/SecurityAttributes.h"
#include "foundation/TextCase.h"
#include "foundation/detail/IniText.h"
#include "platform/win32/files/FileSystem.h"

namespace config_detail {
namespace {

using OvOSAL::detail::IniSectionData;
using OvOSAL::detail::IniSections;

bool SameNoCase(const std::wstring& a, const wchar_t* b) { return b != nullptr && sonvera::text::EqualsNoCase(a, b); }

const IniSectionData* FindSection(const IniSections& sections, const wchar_t* name) {
  for (const IniSectionData& s : sections)
    if (SameNoCase(s.name, name)) return &s;
  return nullptr;
}

bool HasKey(const IniSectionData& section, const wchar_t* key) {
  return std::any_of(section.entries.begin(), section.entries.end(),
                     [&](const auto& entry) { return SameNoCase(entry.first, key); });
}

bool Load(const std::wstring& path, IniSections& sections) {
  sections.clear();
  // A missing file is an error to the foundation, as its own reader says.
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  COVIniFile ini(path.c_str());
  if (!ini.IsLoaded()) return false;
  IniStringArray names;
  if (!ini.GetSectionNames(names)) return true;  // an empty file
  for (const auto& name : names) {
    IniSectionData section{static_cast<const wchar_t*>(name), {}};
    IniStringArray keys, values;
    if (ini.GetSectionEntries(name, keys, values))
      for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
        section.entries.emplace_back(static_cast<const wchar_t*>(keys[i]), static_cast<const wchar_t*>(values[i]));
    sections.push_back(std::move(section));
  }
  return true;
}

bool Save(const std::wstring& path, const IniSections& sections, bool ownerOnly) {
  CSecurityAttributes privateFile;
  if (ownerOnly && !CSecurityAttributes::PrivateFile(privateFile)) return false;
  COVIniFile ini(path.c_str(), 0u, ownerOnly ? privateFile.Get() : nullptr);
  if (!ini.IsLoaded()) return false;
  // Sections and keys that are gone go from the file; the rest is written
  // over, so the file keeps its order, comments and encoding.
  IniStringArray names;
  if (ini.GetSectionNames(names)) {
    for (const auto& name : names) {
      const IniSectionData* wanted = FindSection(sections, name);
      if (!wanted) {
        ini.WriteString(name, nullptr, nullptr);
        continue;
      }
      IniStringArray keys, values;
      if (ini.GetSectionEntries(name, keys, values))
        for (const auto& key : keys)
          if (!HasKey(*wanted, key)) ini.WriteString(name, key, nullptr);
    }
  }
  for (const IniSectionData& section : sections)
    for (const auto& entry : section.entries)
      if (!ini.WriteString(section.name.c_str(), entry.first.c_str(), entry.second.c_str())) return false;
  if (!ini.Save()) return false;
  // The content may have been cached before with other rights: the file is
  // the owner's alone whatever wrote it first.
  return !ownerOnly || privateFile.ApplyToObject(path.c_str(), SE_FILE_OBJECT, 0);
}

const OvOSAL::detail::IniFileSource kSource{&Load, &Save};

}  // namespace

void InstallFoundationIniSource() { OvOSAL::detail::SetIniFileSource(&kSource); }

}  // namespace config_detail
