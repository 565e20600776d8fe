#include "playlists/FormatDebug.h"

#include <string>

#include "playlists/detail/PlaylistFiles.h"
#include "platform/win32/base/Text.h"

namespace OvPlaylist {

namespace {

// A line is read into a buffer of 2000 characters: a longer one comes as
// several lines of at most 1999.
constexpr size_t kLineCharacters = 1999;

}  // namespace

bool CFormatDebug::Write(const OvOSAL::OvURL& url, CPlaylist& playlist) {
  CPerformanceLogger logger(playlist);
  std::wstring path;
  if (!detail::LocalPathOfUrl(url, path)) return false;
  std::string bytes = " ";
  for (int i = 0; i < playlist.GetCount(); ++i) {
    bytes += sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(playlist.GetItem(i).GetLocation()));
    bytes += "\r\n";
  }
  return detail::ReplaceFile(path, bytes);
}

bool CFormatDebug::Read(const OvOSAL::OvURL& url, CPlaylist& playlist) {
  CPerformanceLogger logger(playlist);
  std::wstring path;
  if (!detail::LocalPathOfUrl(url, path)) return false;
  std::string bytes;
  if (!detail::ReadWholeFile(path, bytes)) return false;
  if (bytes.empty()) return true;
  const std::wstring text = sonvera::win32::Utf8ToWide(std::string_view(bytes).substr(1));
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && end - at < kLineCharacters) {
      if (text[end++] == L'\n') break;
    }
    // A line cut at the limit right before its end (or between its CR and
    // LF) would leave the end as an empty line of its own: it belongs to the
    // line before, so that a saved list reads back with as many items.
    if (end - at == kLineCharacters && text[end - 1] != L'\n') {
      if (text[end - 1] != L'\r' && end < text.size() && text[end] == L'\r') ++end;
      if (end < text.size() && text[end] == L'\n') ++end;
    }
    std::wstring line = text.substr(at, end - at);
    at = end;
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    CItem item;
    item.SetLocation(OvOSAL::OvURL(OvOSAL::OvString(line.c_str(), static_cast<int>(line.size()))));
    playlist.AddItem(item, -1);
  }
  return true;
}

}  // namespace OvPlaylist
