/*
 * Stores web links as XML elements, reads them back, and holds the rules for addresses and names
 * taken from outside. A link is accepted on reading only if IsWebUrl approves its address, and the
 * list counts those it turns away. HostOf builds on the same check, while CleanName works on names
 * alone.
 */
#include "online/WebLink.h"

#include <cwchar>
#include <cwctype>
#include <string>

#include "foundation/TextCase.h"

namespace {

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// `length` is set even without a match, so it is meaningful only after a true result.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix, size_t& length) {
  length = std::wcslen(prefix);
  return sonvera::text::StartsWithNoCase(text, prefix);
}

}  // namespace

// ---- CWebBrowserLink ---------------------------------------------------------------------------

CWebBrowserLink::~CWebBrowserLink() = default;

CSerializer::Node CWebBrowserLink::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  SetAttribute(element, L"URL", m_url);
  SetAttribute(element, L"Titel", m_title);
  SetAttribute(element, L"Guid", m_guid.ToString());
  SetAttribute(element, L"DownloadLocation", m_downloadLocation);
  SetAttribute(element, L"MimeType", m_mimeType);
  return element;
}

// The address is checked before any member is written, so a refused element leaves the link as it
// was. The attribute names must stay identical to those in Write.
bool CWebBrowserLink::Read(const Node& element) {
  CString url, title, guid, location, mime;
  GetAttribute(element, L"URL", url);
  if (!weblink::IsWebUrl(url)) return false;
  GetAttribute(element, L"Titel", title);
  GetAttribute(element, L"Guid", guid);
  GetAttribute(element, L"DownloadLocation", location);
  GetAttribute(element, L"MimeType", mime);
  m_url = url;
  m_title = title;
  CGuid read;
  // Text that does not parse gives a default Guid and does not refuse the link.
  m_guid = read.FromString(guid) ? read : CGuid();
  m_downloadLocation = location;
  m_mimeType = mime;
  return true;
}

// ---- CWebBrowserLinkList -----------------------------------------------------------------------

CWebBrowserLinkList::~CWebBrowserLinkList() = default;

CSerializer::Node CWebBrowserLinkList::Write(Document& doc, const Node& parent) {
  Node element = CreateElement(doc, &parent);
  for (CWebBrowserLink& link : m_links) link.Write(doc, element);
  return element;
}

// Replaces the current content. Elements of other names are skipped without being counted, and
// refused links do not make the read fail.
bool CWebBrowserLinkList::Read(const Node& element) {
  m_links.clear();
  m_refused = 0;
  for (Node n = element.GetFirstChild(); !n.IsNull(); n = n.GetNextSibling()) {
    if (n.GetNodeName() != L"WebLink") continue;
    CWebBrowserLink link;
    if (link.Read(n))
      m_links.push_back(link);
    else
      ++m_refused;
  }
  return true;
}

// ---- rules -------------------------------------------------------------------------------------

namespace weblink {

bool IsWebUrl(const wchar_t* url) {
  if (url == nullptr) return false;
  const size_t length = std::wcslen(url);
  if (length == 0 || length > static_cast<size_t>(kMaxUrlLength)) return false;
  for (size_t i = 0; i < length; ++i)
    if (IsControl(url[i])) return false;
  size_t scheme = 0;
  if (!StartsWithNoCase(url, L"https://", scheme) && !StartsWithNoCase(url, L"http://", scheme)) return false;
  // A host: something before the path, the query or the fragment.
  const wchar_t first = url[scheme];
  return first != 0 && first != L'/' && first != L'\\' && first != L'?' && first != L'#' && first != L' ';
}

CString CleanName(const wchar_t* name) {
  std::wstring out;
  if (name != nullptr)
    for (const wchar_t* p = name; *p != 0; ++p)
      if (*p != L'/' && *p != L'\\' && !IsControl(*p)) out.push_back(*p);
  const size_t begin = out.find_first_not_of(L" \t");
  if (begin == std::wstring::npos) return CString();
  out = out.substr(begin, out.find_last_not_of(L" \t") - begin + 1);
  // Tested after the removal and trimming, because these can create such a name: "./." loses its
  // slash and becomes "..".
  if (out == L"." || out == L"..") return CString();
  return CString(out.c_str());
}

// Reduces "me@Host.:80" to "Host.:80", then "Host.", then "host". Empty for a refused address, or
// when nothing precedes the port.
std::wstring HostOf(const wchar_t* url) {
  if (!IsWebUrl(url)) return {};
  size_t start = 0;
  if (!StartsWithNoCase(url, L"https://", start)) StartsWithNoCase(url, L"http://", start);
  std::wstring authority;
  for (const wchar_t* c = url + start; *c != 0 && *c != L'/' && *c != L'\\' && *c != L'?' && *c != L'#'; ++c)
    authority += *c;
  // Must come before the port is cut: in "a:b@host" the first colon belongs to the user part.
  if (const size_t at = authority.rfind(L'@'); at != std::wstring::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == L'[') {
    // An IPv6 literal keeps its brackets; the port follows them.
    const size_t close = authority.find(L']');
    // For "[::1]:80" the bracket closes at 4, and erasing from 5 leaves "[::1]".
    if (close != std::wstring::npos) authority.erase(close + 1);
  } else if (const size_t colon = authority.find(L':'); colon != std::wstring::npos) {
    authority.erase(colon);
  }
  while (!authority.empty() && authority.back() == L'.') authority.pop_back();  // the root label
  return sonvera::text::Lower(authority);
}

}  // namespace weblink
