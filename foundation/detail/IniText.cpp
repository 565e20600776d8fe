#include "foundation/detail/IniText.h"

#include <atomic>

#include "foundation/TextCase.h"
#include "foundation/detail/ConfigFolders.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/nls/Nls.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/security/Security.h"

namespace OvOSAL::detail {
namespace {

std::atomic<const IniFileSource*> g_source{nullptr};

bool SameNoCase(const std::wstring& a, const wchar_t* b) { return sonvera::text::EqualsNoCase(a, b); }

std::wstring Trim(const std::wstring& s) {
  size_t first = s.find_first_not_of(L" \t\r");
  if (first == std::wstring::npos) return {};
  size_t last = s.find_last_not_of(L" \t\r");
  return s.substr(first, last - first + 1);
}

std::wstring AnsiToWide(std::string_view text) {
  std::wstring wide;
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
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

// Writes bytes to a new file beside `path` and moves it over `path` only
// when everything reached the disk; the original stays on any failure.
bool ReplaceFile(const std::wstring& path, const std::string& bytes, bool ownerOnly) {
  static std::atomic<unsigned> serial{0};
  const std::wstring temp = path + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(serial.fetch_add(1)) + L".tmp";
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = !ownerOnly || MakeOwnerOnly(temp);
  DWORD wrote = 0;
  ok = ok && (bytes.empty() ||
              (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size()));
  ok = FlushFileBuffers(h) && ok;
  CloseHandle(h);
  if (ok) ok = MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    SetLastError(error);
  }
  return ok;
}

}  // namespace

void SetIniFileSource(const IniFileSource* source) { g_source.store(source); }

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[8192];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return ok;
}

bool IniText::Load(const std::wstring& path) {
  m_sections.clear();
  m_encoding = Encoding::Utf16Le;
  if (const IniFileSource* source = g_source.load()) return source->load(path, m_sections);

  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  std::wstring text;
  const auto* raw = reinterpret_cast<const BYTE*>(bytes.data());
  if (bytes.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
    text = sonvera::win32::Utf16LeBytesToWide(raw + 2, bytes.size() - 2);
  } else if (bytes.size() >= 2 && bytes.size() % 2 == 0 && raw[0] != 0 && raw[1] == 0) {
    // UTF-16LE without byte order mark (as the crash description is
    // written): text whose odd bytes are zeros.
    text = sonvera::win32::Utf16LeBytesToWide(raw, bytes.size());
  } else {
    std::string_view view(bytes);
    const bool mark = view.substr(0, 3) == "\xEF\xBB\xBF";
    if (mark) view.remove_prefix(3);
    if (sonvera::win32::Utf8ToWideStrict(view, text) && (mark || !view.empty())) {
      // Pure ASCII reads the same either way; keep it 8-bit as it was.
      bool ascii = true;
      for (unsigned char c : view) ascii = ascii && c < 0x80;
      m_encoding = mark ? Encoding::Utf8WithMark : ascii ? Encoding::Ansi : Encoding::Utf8;
    } else {
      // Not UTF-8: the ANSI code page, as the Windows profile functions read it.
      text = AnsiToWide(view);
      m_encoding = Encoding::Ansi;
    }
  }

  IniSectionData* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      size_t close = line.find(L']');
      std::wstring name = Trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
      current = &Make(name.c_str());
      continue;
    }
    size_t eq = line.find(L'=');
    if (!current || eq == std::wstring::npos) continue;
    std::wstring key = Trim(line.substr(0, eq));
    std::wstring value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') value = value.substr(1, value.size() - 2);
    bool found = false;
    for (auto& entry : current->entries) found = found || SameNoCase(entry.first, key.c_str());
    if (!found) current->entries.emplace_back(key, value);
  }
  return true;
}

bool IniText::Save(const std::wstring& path, bool ownerOnly) const {
  if (const IniFileSource* source = g_source.load()) return source->save(path, m_sections, ownerOnly);

  std::wstring text;
  for (const IniSectionData& s : m_sections) {
    text += L"[" + s.name + L"]\r\n";
    for (const auto& entry : s.entries) text += entry.first + L"=" + entry.second + L"\r\n";
  }
  std::string bytes;
  switch (m_encoding) {
    case Encoding::Utf16Le: {
      bytes = "\xFF\xFE";
      std::vector<BYTE> units = sonvera::win32::WideToUtf16LeBytes(text);
      bytes.append(reinterpret_cast<const char*>(units.data()), units.size());
      break;
    }
    case Encoding::Utf8:
    case Encoding::Utf8WithMark:
      bytes = (m_encoding == Encoding::Utf8WithMark ? "\xEF\xBB\xBF" : "") + sonvera::win32::WideToUtf8(text);
      break;
    case Encoding::Ansi: {
      int n = text.empty() ? 0
                           : WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                                 nullptr, nullptr);
      bytes.resize(static_cast<size_t>(n > 0 ? n : 0));
      if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                            nullptr);
      break;
    }
  }
  return ReplaceFile(path, bytes, ownerOnly);
}

const IniSectionData* IniText::Find(const wchar_t* section) const {
  for (const IniSectionData& s : m_sections)
    if (SameNoCase(s.name, section)) return &s;
  return nullptr;
}

IniSectionData& IniText::Make(const wchar_t* section) {
  for (IniSectionData& s : m_sections)
    if (SameNoCase(s.name, section)) return s;
  m_sections.push_back(IniSectionData{section, {}});
  return m_sections.back();
}

bool IniText::HasKey(const wchar_t* section, const wchar_t* key) const {
  if (const IniSectionData* s = Find(section))
    for (const auto& entry : s->entries)
      if (SameNoCase(entry.first, key)) return true;
  return false;
}

std::wstring IniText::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) const {
  if (const IniSectionData* s = Find(section))
    for (const auto& entry : s->entries)
      if (SameNoCase(entry.first, key)) return entry.second;
  return defaultValue ? defaultValue : L"";
}

int IniText::GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) const {
  if (!HasKey(section, key)) return defaultValue;
  std::wstring text = GetString(section, key, L"");
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  long long value = 0;
  while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
    value = value * 10 + (text[i++] - L'0');
    if (value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  }
  return static_cast<int>(static_cast<uint32_t>(negative ? -value : value));
}

bool IniText::GetRect(const wchar_t* section, const wchar_t* key, RECT* rect) const {
  if (!HasKey(section, key) || !rect) return false;
  std::wstring text = GetString(section, key, L"");
  long values[4];
  int count = 0;
  const wchar_t* p = text.c_str();
  while (count < 4) {
    wchar_t* end = nullptr;
    values[count] = std::wcstol(p, &end, 10);
    if (end == p) return false;
    ++count;
    p = end;
    if (count < 4) {
      if (*p != L',') return false;
      ++p;
    }
  }
  rect->left = static_cast<LONG>(values[0]);
  rect->top = static_cast<LONG>(values[1]);
  rect->right = static_cast<LONG>(values[2]);
  rect->bottom = static_cast<LONG>(values[3]);
  return true;
}

std::vector<std::wstring> IniText::SectionNames() const {
  std::vector<std::wstring> names;
  for (const IniSectionData& s : m_sections) names.push_back(s.name);
  return names;
}

void IniText::SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  IniSectionData& s = Make(section);
  for (auto& entry : s.entries)
    if (SameNoCase(entry.first, key)) {
      entry.second = value;
      return;
    }
  s.entries.emplace_back(key, value);
}

void IniText::SetInt(const wchar_t* section, const wchar_t* key, long long value) {
  SetString(section, key, std::to_wstring(value));
}

void IniText::SetRect(const wchar_t* section, const wchar_t* key, const RECT& rect) {
  SetString(section, key,
            std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," + std::to_wstring(rect.right) +
                L"," + std::to_wstring(rect.bottom));
}

void IniText::RemoveKey(const wchar_t* section, const wchar_t* key) {
  for (IniSectionData& s : m_sections)
    if (SameNoCase(s.name, section)) {
      for (auto it = s.entries.begin(); it != s.entries.end(); ++it)
        if (SameNoCase(it->first, key)) {
          s.entries.erase(it);
          return;
        }
      return;
    }
}

void IniText::RemoveSection(const wchar_t* section) {
  for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
    if (SameNoCase(it->name, section)) {
      m_sections.erase(it);
      return;
    }
}

std::wstring UserConfigFile(const wchar_t* name) {
  const std::wstring folder = UserConfigDir();  // with its trailing "\"
  if (folder.empty()) return name;
  const std::wstring path = folder + name;
  if (!FileExists(path)) {
    const std::wstring shipped = ProgramFolder() + name;
    if (shipped.size() == std::wstring(name).size() || !CopyFileW(shipped.c_str(), path.c_str(), TRUE)) {
      HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
  return path;
}

}  // namespace OvOSAL::detail
