#include "playlists/detail/PlaylistFiles.h"

#include "config/detail/IniFileIo.h"
#include "foundation/OvURL.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

namespace OvPlaylist::detail {

bool LocalPathOfUrl(const OvOSAL::OvURL& url, std::wstring& path) {
  const std::wstring text = static_cast<const wchar_t*>(url);
  if (text.empty()) return false;
  if (url.GetProtocol() == OvOSAL::OvURL::eProtocolFile) {
    OvOSAL::OvPath local;
    if (!url.ConvertToOvPath(local, true)) return false;
    path = static_cast<const wchar_t*>(local.ToString());
    return !path.empty();
  }
  if (text.find(L"://") != std::wstring::npos) return false;
  path = text;
  return true;
}

std::wstring FileUrlOfPath(const std::wstring& path) {
  std::wstring full = path;
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed > 0) {
    std::wstring buffer(needed, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    if (got > 0 && got < needed) full.assign(buffer.c_str(), got);
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::wstring url = L"file://localhost/";
  for (unsigned char c : sonvera::win32::WideToUtf8(full)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == ':' || c == '\\' || c == '/';
    if (plain) {
      url.push_back(static_cast<wchar_t>(c));
    } else {
      url.push_back(L'%');
      url.push_back(static_cast<wchar_t>(kHex[c >> 4]));
      url.push_back(static_cast<wchar_t>(kHex[c & 15]));
    }
  }
  return url;
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  return ini_detail::ReadFileBytes(path.c_str(), bytes, 0);
}

bool ReplaceFile(const std::wstring& path, const std::string& bytes) {
  return ini_detail::WriteFileAtomically(path.c_str(), bytes, nullptr);
}

}  // namespace OvPlaylist::detail
