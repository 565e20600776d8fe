// The links of the guided tour's pages: which are tour commands, which web
// addresses, and the address a tour page is shown under.

#include "navigation/shell/TourLinks.h"

#include <cwctype>

#include "foundation/TextCase.h"
#include "navigation/shell/BobbelInfoDlg.h"

namespace {

using sonvera::text::StartsWithNoCase;

void RemoveAll(std::wstring& text, const std::wstring& what) {
  for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at)) text.erase(at, what.size());
}

bool IsWebAddress(const std::wstring& url) {
  return StartsWithNoCase(url, L"http://") || StartsWithNoCase(url, L"https://");
}

bool IsLocalAddress(const std::wstring& url) {
  if (StartsWithNoCase(url, L"file:")) return true;
  return url.size() >= 3 && std::iswalpha(url[0]) && url[1] == L':' && (url[2] == L'\\' || url[2] == L'/');
}

// The address with forward slashes, without query, fragment and trailing
// blanks and slashes.
std::wstring Normalised(const std::wstring& url) {
  std::wstring out = url.substr(0, url.find_first_of(L"?#"));
  for (wchar_t& c : out)
    if (c == L'\\') c = L'/';
  while (!out.empty() && (out.back() == L' ' || out.back() == L'/' || out.back() == L'\t')) out.pop_back();
  return out;
}

// The folder part of a local address, up to its last slash, in lower case
// and with "file:" and its slashes taken off, so that "file:///C:/x/" and
// "C:\x\" compare equal.
std::wstring FolderOf(const std::wstring& normalised) {
  const size_t slash = normalised.find_last_of(L'/');
  std::wstring folder = slash == std::wstring::npos ? std::wstring() : normalised.substr(0, slash + 1);
  if (StartsWithNoCase(folder, L"file:")) folder.erase(0, 5);
  while (!folder.empty() && folder.front() == L'/') folder.erase(0, 1);
  for (wchar_t& c : folder) c = static_cast<wchar_t>(std::towlower(c));
  return folder;
}

}  // namespace

namespace tourlinks {

std::wstring PageAddress(const std::wstring& url) {
  std::wstring path;
  if (StartsWithNoCase(url, L"file:")) {
    path = url.substr(5);
    while (!path.empty() && (path.front() == L'/' || path.front() == L'\\')) path.erase(0, 1);
  } else if (url.size() >= 3 && std::iswalpha(url[0]) && url[1] == L':' && (url[2] == L'\\' || url[2] == L'/')) {
    path = url;
  } else {
    return url;
  }
  if (!(path.size() >= 2 && std::iswalpha(path[0]) && path[1] == L':')) return url;
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return L"file:///" + path;
}

}  // namespace tourlinks

bool CBobbelInfoDlg::ParseTourLink(const std::wstring& url, std::wstring& command) {
  std::wstring rest = url;
  RemoveAll(rest, L"http://");
  const bool local = StartsWithNoCase(rest, L"localhost/cmd.");
  if (!local && !StartsWithNoCase(rest, L"cmd.")) return false;
  RemoveAll(rest, local ? L"localhost/cmd." : L"cmd.");
  while (!rest.empty() && (rest.back() == L' ' || rest.back() == L'/' || rest.back() == L'\t')) rest.pop_back();
  command = rest;
  return true;
}

CBobbelInfoDlg::LinkKind CBobbelInfoDlg::ClassifyLink(const std::wstring& url, const std::wstring& page,
                                                     std::wstring& command) {
  command.clear();
  if (IsLocalAddress(page)) {
    if (ParseTourLink(url, command)) return LinkKind::Command;
    if (IsLocalAddress(url)) {
      // A relative "cmd." link, resolved against the page: a name in the
      // page's own folder.
      const std::wstring target = Normalised(url);
      const size_t slash = target.find_last_of(L'/');
      const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);
      if (StartsWithNoCase(name, L"cmd.") && name.size() > 4 && FolderOf(target) == FolderOf(Normalised(page))) {
        command = name.substr(4);
        return LinkKind::Command;
      }
      return LinkKind::Refused;
    }
  }
  return IsWebAddress(url) ? LinkKind::Web : LinkKind::Refused;
}
