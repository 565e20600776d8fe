#include "foundation/detail/IniText.h"

#include <cwctype>

#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/nls/Nls.h"

namespace OvOSAL::detail {
namespace {

bool SameNoCase(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && !b[i];
}

std::wstring Trim(const std::wstring& s) {
  size_t first = s.find_first_not_of(L" \t\r");
  if (first == std::wstring::npos) return {};
  size_t last = s.find_last_not_of(L" \t\r");
  return s.substr(first, last - first + 1);
}

std::wstring Decode(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    return sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()) + 2, bytes.size() - 2);
  // UTF-16LE without byte-order mark (as the crash description is
  // written): text whose odd bytes are zeros.
  if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[0] != 0 && bytes[1] == 0)
    return sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  std::string_view text(bytes);
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::wstring wide;
  if (sonvera::win32::Utf8ToWideStrict(text, wide)) return wide;
  // Not UTF-8: the ANSI code page, as the Windows profile functions read it.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  wide.assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return true;
}

bool IniText::Load(const std::wstring& path) {
  m_sections.clear();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  std::wstring text = Decode(bytes);
  Section* current = nullptr;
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
    bool found = false;
    for (auto& entry : current->entries)
      if (SameNoCase(entry.first, key.c_str())) found = true;  // the first entry of a key wins
    if (!found) current->entries.emplace_back(key, value);
  }
  return true;
}

bool IniText::Save(const std::wstring& path) const {
  std::wstring text;
  for (const Section& s : m_sections) {
    text += L"[" + s.name + L"]\r\n";
    for (const auto& entry : s.entries) text += entry.first + L"=" + entry.second + L"\r\n";
  }
  std::string bytes = sonvera::win32::WideToUtf8(text);
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() ||
            (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
             written == bytes.size());
  CloseHandle(file);
  return ok;
}

const IniText::Section* IniText::Find(const wchar_t* section) const {
  for (const Section& s : m_sections)
    if (SameNoCase(s.name, section)) return &s;
  return nullptr;
}

IniText::Section& IniText::Make(const wchar_t* section) {
  for (Section& s : m_sections)
    if (SameNoCase(s.name, section)) return s;
  m_sections.push_back(Section{section, {}});
  return m_sections.back();
}

bool IniText::HasKey(const wchar_t* section, const wchar_t* key) const {
  if (const Section* s = Find(section))
    for (const auto& entry : s->entries)
      if (SameNoCase(entry.first, key)) return true;
  return false;
}

std::wstring IniText::GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) const {
  if (const Section* s = Find(section))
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

void IniText::SetString(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  Section& s = Make(section);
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

void IniText::RemoveSection(const wchar_t* section) {
  for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
    if (SameNoCase(it->name, section)) {
      m_sections.erase(it);
      return;
    }
}

}  // namespace OvOSAL::detail
