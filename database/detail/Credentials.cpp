#include "database/detail/Credentials.h"

#include <sstream>
#include <vector>

#include "config/SecurityAttributes.h"
#include "platform/win32/Windows.h"

namespace ovdba::detail {

namespace {
std::string NarrowName(const wchar_t* name) {
  std::string out;
  for (const wchar_t* p = name; p && *p; ++p) out += static_cast<char>(*p & 0x7f);
  return out;
}
}  // namespace

CCredentialStore::CCredentialStore(const OvOSAL::OvString& folder) {
  m_path = static_cast<const wchar_t*>(folder);
  if (!m_path.empty() && m_path.back() != L'\\') m_path += L'\\';
  m_path += L"Credentials.ini";
}

bool CCredentialStore::Load(std::string& content) const {
  content.clear();
  HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) content.append(buffer, read);
  CloseHandle(file);
  return ok;
}

bool CCredentialStore::Save(const std::string& content) {
  const std::wstring temp = m_path + L".new";
  CSecurityAttributes sa;
  if (!CSecurityAttributes::PrivateFile(sa)) return false;
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, sa.Get(), CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // CreateFileW does not apply a descriptor here: the owner-only DACL is set
  // on the new, still empty file before anything is written into it.
  if (!sa.ApplyToHandle(file, SE_FILE_OBJECT, 2)) {
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    return false;
  }
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size() && FlushFileBuffers(file);
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

bool CCredentialStore::Read(const wchar_t* name, std::string& value) const {
  std::string content;
  if (!Load(content)) return false;
  const std::string key = NarrowName(name) + "=";
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) == 0) {
      value = line.substr(key.size());
      return !value.empty();
    }
  }
  return false;
}

bool CCredentialStore::Write(const wchar_t* name, const std::string& value) {
  if (value.find('\n') != std::string::npos) return false;
  std::string content;
  Load(content);
  const std::string key = NarrowName(name) + "=";
  std::istringstream lines(content);
  std::string line, out;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) != 0 && !line.empty()) out += line + "\n";
  }
  out += key + value + "\n";
  return Save(out);
}

bool CCredentialStore::Remove(const wchar_t* name) {
  std::string content;
  if (!Load(content)) return false;
  const std::string key = NarrowName(name) + "=";
  std::istringstream lines(content);
  std::string line, out;
  bool found = false;
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) == 0) {
      found = true;
    } else if (!line.empty()) {
      out += line + "\n";
    }
  }
  return found && Save(out);
}

}  // namespace ovdba::detail
