/*
 * Builds the texts of the preview and keeps them until the next load. Each load empties its text
 * first, so an early return leaves an empty view and not an old one. GetText only hands out what
 * was loaded.
 */
#include "config/CRMDataPreview.h"

#include <string>

#include "config/CRMDataManager.h"
#include "platform/crt/Printf.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/nls/CodePage.h"

using OvOSAL::OvString;

void CCRMDataPreviewModel::LoadUsageText() {
  CCRMDataManager* manager = CCRMDataManager::GetInstance();
  m_usage.Empty();
  if (!manager) return;
  // The survey runs before the file is opened, so the text includes its values.
  manager->UpdateSurvey(true);
  HANDLE file = CreateFileW(manager->GetIniPath(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string bytes;
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  // The statistics file is written as UTF-16 with its byte order mark;
  // read as 8-bit text it would show only its first characters, so the
  // mark decides, and only a file without one is taken as ANSI text.
  const auto* raw = reinterpret_cast<const BYTE*>(bytes.data());
  // The bytes FF FE 41 00 42 00 pass on four bytes after the mark and give "AB".
  if (bytes.size() >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
    m_usage = sonvera::win32::Utf16LeTextToWide(raw + 2, bytes.size() - 2).c_str();
    return;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    // Takes the text between the mark and the first NUL: with a NUL at index 10, seven bytes.
    // Without one, the count stays huge and substr stops at the end.
    m_usage = sonvera::win32::Utf8ToWide(bytes.substr(3, bytes.find('\0') - 3)).c_str();
    return;
  }
  bytes = bytes.substr(0, bytes.find('\0'));
  // MultiByteToWideChar treats a length of 0 as an error, so empty text leaves here.
  if (bytes.empty()) return;
  // The first call only measures; the length is explicit, so no terminator is counted.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring text(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  m_usage = text.c_str();
}

void CCRMDataPreviewModel::LoadPlayedTitles(ICRMPlayedTitlesSource* source) {
  m_playedTitles.Empty();
  std::vector<CRMPlayedTitle> entries;
  if (!source || !source->GetPlayedTitles(entries)) return;
  for (const CRMPlayedTitle& entry : entries) {
    if ((entry.flags & 1) || !entry.filled) continue;
    OvString line;
    // An empty title or artist drops its tab too: title "A", no artist, "a.mp3" and 40 give "A",
    // tab, "a.mp3", tab, "(40%)".
    if (!entry.title.IsEmpty()) line += entry.title + L"\t";
    if (!entry.artist.IsEmpty()) line += entry.artist + L"\t";
    line += entry.fileName;
    wchar_t percent[32];
    sonvera::crt::swprintf_win(percent, 32, L"\t(%u%%)", entry.percentage);
    line += percent;
    line += L"\r\n";
    m_playedTitles += line;
  }
}

const OvString& CCRMDataPreviewModel::GetText(EView view) const {
  switch (view) {
    case eUsage: return m_usage;
    case ePlayedTitles: return m_playedTitles;
    // Any other value also ends here. The reference points into the model, so a later load changes
    // its text.
    default: return m_soundProperties;
  }
}
