#include "playlists/FormatXSPF.h"

#include <climits>
#include <cwchar>
#include <string>

#include "playlists/FormatOv.h"
#include "playlists/detail/PlaylistFiles.h"
#include "platform/win32/files/FileSystem.h"

using OvOSAL::OvString;

namespace OvPlaylist {

namespace {

const wchar_t kXspfNamespace[] = L"http://xspf.org/ns/0/";

// A path without a scheme, a drive or a leading backslash.
bool IsRelativePath(const std::wstring& path) {
  if (path.empty() || path[0] == L'\\') return false;
  const size_t colon = path.find(L':');
  return colon == std::wstring::npos || path.find(L'\\') < colon;
}

// The folder of the playlist file `url` names, with its trailing backslash;
// empty when the URL names no local file.
std::wstring FolderOf(const OvOSAL::OvURL& url) {
  std::wstring path;
  if (!detail::LocalPathOfUrl(url, path)) return std::wstring();
  DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed > 0) {
    std::wstring full(needed, L'\0');
    DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (got > 0 && got < needed) path.assign(full.c_str(), got);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// `relative` below `base`, with "." and ".." steps taken.
std::wstring Resolve(const std::wstring& base, const std::wstring& relative) {
  const std::wstring joined = base + relative;
  DWORD needed = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return joined;
  std::wstring full(needed, L'\0');
  DWORD got = GetFullPathNameW(joined.c_str(), needed, full.data(), nullptr);
  return got > 0 && got < needed ? full.substr(0, got) : joined;
}

}  // namespace

BOOL CFormatXSPF::CLocation::OnEndElement(const OvString&) {
  if (m_pItem) {
    std::wstring path = detail::LocationOfUri(static_cast<const wchar_t*>(GetText()));
    // XSPF takes a relative location relative to the playlist itself, not to
    // whatever folder the program happens to work in.
    if (!m_Base.empty() && IsRelativePath(path)) path = Resolve(m_Base, path);
    m_pItem->SetLocation(OvOSAL::OvURL(OvString(path.c_str(), static_cast<int>(path.size()))));
  }
  return 1;
}

BOOL CFormatXSPF::CDuration::OnEndElement(const OvString&) {
  if (m_pItem == nullptr) return 1;
  // Milliseconds past what 100-ns units can hold end at the largest length.
  constexpr long long kLimit = LLONG_MAX / 10000;
  long long ms = wcstoll(GetText(), nullptr, 10);
  if (ms > kLimit) ms = kLimit;
  if (ms < -kLimit) ms = -kLimit;
  m_pItem->SetLength(static_cast<LONGLONG>(ms) * 10000);
  return 1;
}

IMsXmlElement* CFormatXSPF::CTrack::CreateChild(const OvString& name) {
  if (name.Compare(L"duration") == 0) {
    m_Duration.SetItem(m_pItem);
    return &m_Duration;
  }
  if (name.Compare(L"location") == 0) {
    m_Location.SetItem(m_pItem);
    return &m_Location;
  }
  if (IMsXmlElement* known = CTrackBase::CreateChild(name)) return known;
  return &m_Skipped;
}

bool CFormatXSPF::CTrack::WriteChildren() {
  if (m_pItem == nullptr) return true;
  // 100-ns units to milliseconds; a negative length counts as none.
  const LONGLONG length = m_pItem->GetLength();
  wchar_t text[32];
  swprintf(text, 32, L"%llu", static_cast<unsigned long long>(length > 0 ? length / 10000 : 0));
  CTagSimple duration(L"duration", text);
  WriteChild(duration);
  return CTrackBase::WriteChildren();
}

OvString CFormatXSPF::CTrack::LocationText() const {
  const std::wstring uri = detail::UriOfLocation(static_cast<const wchar_t*>(m_pItem->GetLocation()));
  return OvString(uri.c_str(), static_cast<int>(uri.size()));
}

CFormatXSPF::CTrackList::CTrackList(CPlaylist& document, const std::wstring& base)
    : CTrackListBase(document, L"trackList", std::make_unique<CTrack>(base)), m_Base(base) {}

IMsXmlElement* CFormatXSPF::CTrackList::CreateChild(const OvString& name) {
  if (IMsXmlElement* known = CTrackListBase::CreateChild(name)) return known;
  return &m_Skipped;
}

CFormatXSPF::CDocumentRoot::CDocumentRoot(CPlaylist& document, const std::wstring& base)
    : CDocumentRootBase(document, std::make_unique<CTrackList>(document, base), kXspfNamespace), m_Base(base) {}

IMsXmlElement* CFormatXSPF::CDocumentRoot::CreateChild(const OvString& name) {
  if (IMsXmlElement* known = CDocumentRootBase::CreateChild(name)) return known;
  return &m_Skipped;
}

bool CFormatXSPF::Read(const OvOSAL::OvURL& url, CPlaylist& playlist) {
  CPerformanceLogger logger(playlist);
  bool ok;
  {
    CDocumentRoot root(playlist, FolderOf(url));
    ok = ReadXmlPlaylist(url, root);
  }  // the last track is appended as the track list goes
  if (!ok) playlist.RemoveAll();
  return ok;
}

bool CFormatXSPF::Write(const OvOSAL::OvURL& url, CPlaylist& playlist) {
  CPerformanceLogger logger(playlist);
  CDocumentRoot root(playlist);
  return WriteXmlPlaylist(url, root);
}

}  // namespace OvPlaylist
