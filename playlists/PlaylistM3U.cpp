#include "playlists/PlaylistM3U.h"

#include <algorithm>
#include <cwctype>

#include "media/FileInfoArray.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/CodePage.h"
#include "playlists/detail/PlaylistFiles.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr UINT kTypePictureA = 13;
constexpr UINT kTypePictureB = 27;

bool HasAnyRoot(const OvPath& path) { return path.IsURL() || path.IsUNC() || !path.GetRoot().IsEmpty(); }

bool ExistsAsItem(const OvString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The ANSI bytes of the text, or false when a character has no place in
// the code page.
bool ToAnsi(const std::wstring& text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, &usedDefault);
  return !usedDefault;
}

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// A line break inside a title or a location would start a line of its own.
std::wstring OneLine(const wchar_t* text) {
  std::wstring out = text ? text : L"";
  std::replace(out.begin(), out.end(), L'\r', L' ');
  std::replace(out.begin(), out.end(), L'\n', L' ');
  return out;
}

void Collect(std::vector<UINT>* messages, UINT id) {
  if (messages && std::find(messages->begin(), messages->end(), id) == messages->end()) messages->push_back(id);
}

}  // namespace

bool CPlaylistM3U::Load(const CFileInfo& source, UINT openFlags, CProgressMessageUI* progress, bool showProgress) {
  if (!CPlaylistenDocument::Load(source, openFlags, progress, showProgress)) return false;
  return Read();
}

bool CPlaylistM3U::Read() {
  m_bRelativeResolved = false;
  SeekToBegin();
  CPlaylistenDocument::Read();
  OvString line;
  while (ReadLine(line)) {
    ReportPosition();
    int first = 0;
    while (first < line.GetLength() && std::iswspace(line[first])) ++first;
    if (first == line.GetLength() || line[first] == L'#') continue;
    const OvString location = first ? line.Mid(first) : line;
    const OvPath given(location);
    OvString path = location;
    if (!HasAnyRoot(given)) {
      OvString root = GetFolder().GetRoot();
      OvPath::VerifyTrailingBackSlash(root);
      OvString rest = location;
      while (!rest.IsEmpty() && (rest[0] == L'\\' || rest[0] == L'/')) rest = rest.Mid(1);
      const OvString candidate = root + rest;
      if (ExistsAsItem(candidate)) {
        path = candidate;
      } else {
        m_bRelativeResolved = true;
        path = InFolder(location);
      }
    }
    CFileInfo record;
    record.SetPath(OvPath(path));
    AddFile(record);
  }
  EndProgress();
  return true;
}

std::string CPlaylistM3U::Format(const CFileInfoArray& records, bool namesOnly, std::vector<UINT>* messages) {
  std::wstring text;
  bool any = false;
  for (int i = 0; i < records.GetCount(); ++i) {
    const CFileInfo* record = records.GetAt(i);
    if (!record) continue;
    if (record->IsRegion()) {
      Collect(messages, kStrRegionsSkipped);
      continue;
    }
    if (record->GetFileType() == kTypePictureA || record->GetFileType() == kTypePictureB) {
      Collect(messages, kStrPicturesSkipped);
      continue;
    }
    if (!any) text += L"#EXTM3U\r\n";
    any = true;
    const long long seconds = record->GetStreamLengthMs() / 1000;
    text += L"#EXTINF:" + std::to_wstring(seconds) + L",";
    text += OneLine(record->GetTitle());
    text += L"\r\n";
    const OvPath& path = record->GetPath();
    const OvString location = namesOnly ? path.GetFileNameAndExt() : path.ToString();
    text += OneLine(location);
    text += L"\r\n";
  }
  std::string bytes;
  if (ToAnsi(text, bytes)) return bytes;
  return "\xEF\xBB\xBF" + ToUtf8(text);
}

bool CPlaylistM3U::Write(const wchar_t* path, const CFileInfoArray& records, bool namesOnly,
                         std::vector<UINT>* messages) {
  if (!path || !*path) return false;
  return OvPlaylist::detail::ReplaceFile(path, Format(records, namesOnly, messages));
}
