#include "foundation/detail/IniDocument.h"

#include <cwctype>
#include <string>
#include <vector>

#include "foundation/UnicodeFile.h"
#include "foundation/detail/ConfigFolders.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/security/Security.h"

namespace OvOSAL::detail {

namespace {

bool SameName(const std::wstring& a, const wchar_t* b) { return OvString(a.c_str()).CompareNoCase(b) == 0; }

std::wstring Trimmed(const std::wstring& s) {
  size_t from = 0, to = s.size();
  while (from < to && iswspace(s[from])) ++from;
  while (to > from && iswspace(s[to - 1])) --to;
  return s.substr(from, to - from);
}

// Leaves the file to its owner alone: a protected DACL with one entry.
bool MakeOwnerOnly(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  const DWORD size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(owner);
  std::vector<BYTE> acl(size);
  bool ok = InitializeAcl(reinterpret_cast<PACL>(acl.data()), size, ACL_REVISION) &&
            AddAccessAllowedAce(reinterpret_cast<PACL>(acl.data()), ACL_REVISION,
                                FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE, owner);
  if (ok) {
    std::wstring name = path;
    ok = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               reinterpret_cast<PACL>(acl.data()), nullptr) == ERROR_SUCCESS;
  }
  LocalFree(descriptor);
  return ok;
}

}  // namespace

bool IniDocument::Load(const wchar_t* path) {
  m_sections.clear();
  CUnicodeFile file;
  if (!file.Open(path, CUnicodeFile::modeRead | CUnicodeFile::shareDenyWrite)) return false;
  OvString line;
  Section* current = nullptr;
  while (file.ReadString(line)) {
    std::wstring text = Trimmed(static_cast<const wchar_t*>(line));
    if (text.empty() || text[0] == L';') continue;
    if (text.front() == L'[') {
      size_t close = text.find(L']');
      std::wstring name = Trimmed(text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
      current = Find(name.c_str());
      if (current == nullptr) {
        m_sections.push_back({name, {}});
        current = &m_sections.back();
      }
      continue;
    }
    size_t eq = text.find(L'=');
    if (current == nullptr || eq == std::wstring::npos) continue;
    std::wstring key = Trimmed(text.substr(0, eq)), value = Trimmed(text.substr(eq + 1));
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    bool replaced = false;
    for (auto& kv : current->values) {
      if (SameName(kv.first, key.c_str())) {
        replaced = true;  // the first one counts, as GetPrivateProfileString reads it
        break;
      }
    }
    if (!replaced) current->values.emplace_back(key, value);
  }
  return true;
}

bool IniDocument::Save(const wchar_t* path, bool ownerOnly) const {
  std::wstring text;
  for (const auto& s : m_sections) {
    text += L"[" + s.name + L"]\r\n";
    for (const auto& kv : s.values) text += kv.first + L"=" + kv.second + L"\r\n";
  }
  std::string bytes;
  if (!text.empty()) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    bytes.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  }
  const std::wstring temp = std::wstring(path) + L".new";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = !ownerOnly || MakeOwnerOnly(temp);
  DWORD wrote = 0;
  ok = ok && (bytes.empty() ||
              (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size()));
  ok = FlushFileBuffers(h) && ok;
  CloseHandle(h);
  if (ok) ok = MoveFileExW(temp.c_str(), path, MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

IniDocument::Section* IniDocument::Find(const wchar_t* section) {
  for (auto& s : m_sections)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

const IniDocument::Section* IniDocument::Find(const wchar_t* section) const {
  for (const auto& s : m_sections)
    if (SameName(s.name, section)) return &s;
  return nullptr;
}

OvString IniDocument::Get(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) const {
  if (const Section* s = Find(section)) {
    for (const auto& kv : s->values)
      if (SameName(kv.first, key)) return OvString(kv.second.c_str());
  }
  return OvString(fallback ? fallback : L"");
}

bool IniDocument::Has(const wchar_t* section, const wchar_t* key) const {
  if (const Section* s = Find(section)) {
    for (const auto& kv : s->values)
      if (SameName(kv.first, key)) return true;
  }
  return false;
}

int IniDocument::GetInt(const wchar_t* section, const wchar_t* key, int fallback) const {
  if (!Has(section, key)) return fallback;
  return Get(section, key).ToInt();
}

void IniDocument::Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  Section* s = Find(section);
  if (s == nullptr) {
    m_sections.push_back({section, {}});
    s = &m_sections.back();
  }
  for (auto& kv : s->values) {
    if (SameName(kv.first, key)) {
      kv.second = value ? value : L"";
      return;
    }
  }
  s->values.emplace_back(key, value ? value : L"");
}

void IniDocument::Remove(const wchar_t* section, const wchar_t* key) {
  Section* s = Find(section);
  if (s == nullptr) return;
  for (auto it = s->values.begin(); it != s->values.end(); ++it) {
    if (SameName(it->first, key)) {
      s->values.erase(it);
      return;
    }
  }
}

std::vector<std::wstring> IniDocument::SectionNames() const {
  std::vector<std::wstring> names;
  for (const auto& s : m_sections) names.push_back(s.name);
  return names;
}

OvString UserConfigFile(const wchar_t* name) {
  const std::wstring folder = UserConfigDir();  // with its trailing "\"
  if (folder.empty()) return OvString(name);
  const std::wstring path = folder + name;
  if (!FileExists(path)) {
    const std::wstring shipped = ProgramFolder() + name;
    if (shipped.size() == std::wstring(name).size() || !CopyFileW(shipped.c_str(), path.c_str(), TRUE)) {
      HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
  return OvString(path.c_str());
}

}  // namespace OvOSAL::detail
