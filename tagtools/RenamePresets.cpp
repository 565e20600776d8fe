/*
 * Reads the preset file into the inherited map when the object is made and writes the map back
 * when it ends. Load and Save mirror each other: both treat the file as pairs of lines, and both
 * stop at once when the path is empty. GetFirst and GetNext walk the map by a position kept in the
 * object, so one object serves one walk at a time.
 */
#include "tagtools/RenamePresets.h"

#include <vector>

#include "config/ConfigurationManager.h"
#include "platform/win32/Windows.h"

using OvOSAL::OvString;

OvString CRenamePresetMap::DefaultPath() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return OvString();
  return manager->GetUserFilePath(L"RenPresets.svd", 2).ToString();
}

CRenamePresetMap::CRenamePresetMap() : m_sPath(DefaultPath()) { Load(); }

// Null counts as an empty path, and either one falls back to the default path before Load reads
// it.
CRenamePresetMap::CRenamePresetMap(const wchar_t* path) : m_sPath(path != nullptr ? path : L"") {
  if (m_sPath.IsEmpty()) m_sPath = DefaultPath();
  Load();
}

CRenamePresetMap::~CRenamePresetMap() {
  if (!m_bNoSave) Save();
}

bool CRenamePresetMap::GetFirst(OvString& name, OvString& mask) {
  if (IsEmpty()) return false;
  m_nPosition = 0;
  return GetNext(name, mask);
}

bool CRenamePresetMap::GetNext(OvString& name, OvString& mask) {
  // The position moves on only after a successful read, so a call past the end fails without
  // moving it.
  if (IsEmpty() || !GetAt(m_nPosition, name, mask)) return false;
  ++m_nPosition;
  return true;
}

bool CRenamePresetMap::LookupPreset(const wchar_t* name, OvString& mask) const {
  return name != nullptr && Lookup(OvString(name), mask);
}

void CRenamePresetMap::Load() {
  RemoveAll();
  if (m_sPath.IsEmpty()) return;
  HANDLE file = ::CreateFileW(m_sPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  std::vector<BYTE> bytes;
  bool ok = ::GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart < (64 << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes.empty() || (::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  ::CloseHandle(file);
  if (!ok) return;
  // Two bytes make one UTF-16 unit, low byte first: 41 00 becomes 0x0041. The division drops an
  // odd last byte.
  std::vector<wchar_t> text(bytes.size() / 2);
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  size_t i = 0;
  const size_t n = text.size();
  auto isEnd = [&](size_t at) { return text[at] == L'\r' || text[at] == L'\n'; };
  auto takeLine = [&]() {
    const size_t start = i;
    while (i < n && !isEnd(i)) ++i;
    OvString line;
    for (size_t k = start; k < i; ++k) line += text[k];
    return line;
  };
  for (;;) {
    while (i < n && isEnd(i)) ++i;
    if (i >= n) break;
    const OvString name = takeLine();
    // The text ended with the name, so there is no mask to pair it with.
    if (i >= n) break;
    while (i < n && isEnd(i)) ++i;
    if (i >= n) break;
    const OvString mask = takeLine();
    SetAt(name, mask);
  }
}

bool CRenamePresetMap::Save() {
  if (m_sPath.IsEmpty()) return false;
  std::vector<BYTE> bytes;
  auto put = [&bytes](const OvString& line) {
    for (int k = 0; k < line.GetLength(); ++k) {
      const unsigned c = static_cast<uint16_t>(line[k]);
      bytes.push_back(static_cast<BYTE>(c & 0xFF));
      bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    for (BYTE b : {0x0D, 0x00, 0x0A, 0x00}) bytes.push_back(b);
  };
  for (const auto& entry : Entries()) {
    put(entry.first);
    put(entry.second);
  }
  const OvString temporary = m_sPath + L".new";
  HANDLE file = ::CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = bytes.empty() || (::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size());
  // The flush runs even after a failed write, and it must succeed too before the new file may
  // replace the old one.
  ok = ::FlushFileBuffers(file) && ok;
  ::CloseHandle(file);
  // The handle was opened without delete sharing, so it has to be closed before the file can be
  // renamed.
  if (ok) ok = ::MoveFileExW(temporary, m_sPath, MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) {
    // The half-written file goes; the presets of the last good write stay.
    ::DeleteFileW(temporary);
  }
  return ok;
}
