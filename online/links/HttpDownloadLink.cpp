/*
 * Decides where a linked file is stored and starts its transfer there. A start takes the link's
 * own folder or the one the user confirms, derives a file name from title and address, and looks
 * for a path that is not taken before the HTTP session gets address and path. The path is
 * remembered only once the session has accepted the start, so an empty path means that nothing was
 * started.
 */
#include "online/links/HttpDownloadLink.h"

#include <algorithm>
#include <cwctype>

#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/win32/files/FileSystem.h"

namespace {

// A folder has attributes too, so a folder of the wanted name also counts as taken.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  const wchar_t last = folder.back();
  return last == L'\\' || last == L'/' ? folder + name : folder + L"\\" + name;
}

// The folder's file for the name, or "name (n).ext" for the first n from 2
// on whose file is not there.
std::wstring FreePath(const std::wstring& folder, const std::wstring& name) {
  std::wstring path = Join(folder, name);
  if (!Exists(path)) return path;
  // "Lied.mp3" becomes "Lied (2).mp3". A name whose only dot comes first, such as ".mp3", counts
  // as having no extension and becomes ".mp3 (2)".
  const size_t dot = name.rfind(L'.');
  const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
  const std::wstring extension = dot == std::wstring::npos || dot == 0 ? L"" : name.substr(dot);
  for (int n = 2; n < 10000; ++n) {
    path = Join(folder, stem + L" (" + std::to_wstring(n) + L")" + extension);
    if (!Exists(path)) return path;
  }
  // Reached when all numbers up to 9999 are taken; StartDownload turns the empty path into a
  // failed start.
  return {};
}

}  // namespace

CHttpDownloadLink::CHttpDownloadLink(const CWebBrowserLink& link)
    : CWebBrowserLink(link),
      CHttpDownloadSession(GetTickCount(), 20000, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, false) {}

std::wstring CHttpDownloadLink::DefaultFolder(const Folders& folders) {
  std::wstring folder = folders.lastFolder ? folders.lastFolder() : std::wstring();
  if (folder.empty() && folders.musicFolder) {
    folder = folders.musicFolder();
    if (folders.setLastFolder) folders.setLastFolder(folder);
  }
  return folder;
}

bool CHttpDownloadLink::ChooseDownloadFolder(const Folders& folders) {
  std::wstring chosen;
  if (folders.choose && folders.choose(m_folder, chosen) && !chosen.empty()) {
    m_chosen = 1;
    m_folder = chosen;
  }
  return m_chosen == 1;
}

bool CHttpDownloadLink::StartDownload(const Folders& folders) {
  std::wstring folder;
  if (m_flag != 0 || GetDownloadLocation().IsEmpty()) {
    m_askedFolder = true;
    // Reset before the dialog, because ChooseDownloadFolder leaves m_chosen alone on a cancel and
    // an earlier 1 would pass for a new choice.
    m_chosen = 0;
    m_folder = DefaultFolder(folders);
    if (!ChooseDownloadFolder(folders)) return false;
    if (folders.setLastFolder) folders.setLastFolder(m_folder);
    folder = m_folder;
  } else {
    folder = static_cast<LPCWSTR>(GetDownloadLocation());
  }
  const std::wstring path = FreePath(folder, FileNameFor(*this));
  if (path.empty() || !weblink::IsWebUrl(GetURL())) return false;
  if (!CHttpDownloadSession::StartDownload(static_cast<LPCWSTR>(GetURL()), path, false, std::wstring(), nullptr, 0))
    return false;
  m_path = path;
  return true;
}

std::wstring CHttpDownloadLink::FileNameFor(const CWebBrowserLink& link) {
  std::wstring name = static_cast<LPCWSTR>(weblink::CleanName(link.GetTitle()));
  // The address's last step, without query and fragment.
  std::wstring address = static_cast<LPCWSTR>(link.GetURL());
  // Cut before the last slash is searched, since a query may contain slashes itself.
  address = address.substr(0, address.find_first_of(L"?#"));
  const size_t slash = address.find_last_of(L'/');
  const size_t host = address.find(L"://");
  const std::wstring step = slash != std::wstring::npos && (host == std::wstring::npos || slash > host + 2)
                                ? address.substr(slash + 1)
                                : std::wstring();
  if (name.empty()) {
    name = static_cast<LPCWSTR>(weblink::CleanName(step.c_str()));
  } else {
    // A title names the file, the address its type: a title without the
    // address's extension gets it, so that the file is known as what it is.
    const size_t dot = step.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos || dot == 0 ? std::wstring() : step.substr(dot);
    // The limits include the dot: title "Lied" and step "x.mp3" give "Lied.mp3", while a title
    // "Lied.MP3" stays as it is.
    const bool plain = extension.size() >= 2 && extension.size() <= 6 &&
                       std::all_of(extension.begin() + 1, extension.end(), [](wchar_t c) { return std::iswalnum(c); });
    if (plain && !sonvera::text::EndsWithNoCase(name, extension)) name += extension;
  }
  // One name the file system takes (":" and the other forbidden characters
  // replaced, trailing dots dropped).
  OvOSAL::OvString component(name.c_str());
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(component);
  name = static_cast<const wchar_t*>(component);
  return name.empty() || name == L"." || name == L".." ? L"Download" : name;
}
