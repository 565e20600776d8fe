#pragma once
// Web links of the online section: one link record (CWebBrowserLink) and
// the serialisable list of links (CWebBrowserLinkList, element "WebLinkList"
// with one "WebLink" per link), and the rules for what the section takes
// from outside: only http and https addresses, names without separators.
// The browser collects a page's links into the list; the navigation's
// online section stores it (navigation/navigator/WebLink.h).

#include <deque>
#include <string>

#include "appgui/Serializer.h"
#include "foundation/Guid.h"

class CWebBrowserLink : public CSerializer {
 public:
  CWebBrowserLink() = default;
  CWebBrowserLink(const CWebBrowserLink& other) = default;
  CWebBrowserLink& operator=(const CWebBrowserLink& other) = default;
  ~CWebBrowserLink() override;

  // Element "WebLink" with "URL", "Titel", "Guid", "DownloadLocation" and
  // "MimeType", in this order.
  Node Write(Document& doc, const Node& parent) override;
  // Takes the five attributes (a missing one leaves its field empty). A
  // link whose address is not a web address is refused: false, the link
  // unchanged.
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"WebLink"; }

  const CString& GetURL() const { return m_url; }
  void SetURL(const wchar_t* url) { m_url = url != nullptr ? url : L""; }
  const CString& GetTitle() const { return m_title; }
  void SetTitle(const wchar_t* title) { m_title = title != nullptr ? title : L""; }
  // The title, or the address when the title is empty: the text a node shows.
  CString GetDisplayText() const { return m_title.IsEmpty() ? m_url : m_title; }
  const CGuid& GetGuid() const { return m_guid; }
  void SetGuid(const CGuid& guid) { m_guid = guid; }
  const CString& GetMimeType() const { return m_mimeType; }
  void SetMimeType(const wchar_t* type) { m_mimeType = type != nullptr ? type : L""; }
  const CString& GetDownloadLocation() const { return m_downloadLocation; }
  void SetDownloadLocation(const wchar_t* path) { m_downloadLocation = path != nullptr ? path : L""; }

  unsigned char m_flag = 0;
  int m_value1 = 0;
  int m_value2 = 0;
  int m_extra[3] = {0, 0, 0};

 private:
  CGuid m_guid;
  CString m_url;
  CString m_title;
  CString m_mimeType;
  CString m_downloadLocation;
};

class CWebBrowserLinkList : public CSerializer {
 public:
  ~CWebBrowserLinkList() override;

  // One "WebLinkList" element under parent with every link, front to back.
  Node Write(Document& doc, const Node& parent) override;
  // Empties the list, then appends every "WebLink" child element that reads
  // as a link; links that are refused are left out. Always true.
  bool Read(const Node& element) override;
  CString GetElementName() const override { return L"WebLinkList"; }

  std::deque<CWebBrowserLink>& Links() { return m_links; }
  const std::deque<CWebBrowserLink>& Links() const { return m_links; }
  size_t Refused() const { return m_refused; }

 private:
  std::deque<CWebBrowserLink> m_links;
  size_t m_refused = 0;  // left out by the last Read
};

namespace weblink {

// The longest address taken (the browser's own limit).
constexpr int kMaxUrlLength = 2083;

// True for an "http://" or "https://" address (scheme in any case) with a
// host, at most kMaxUrlLength characters, without control characters.
bool IsWebUrl(const wchar_t* url);

// The host name of a web address, in lower case, without the user part and
// the port ("https://Name@Www.Example.org:8080/x" gives "www.example.org");
// empty for an address that is no web address.
std::wstring HostOf(const wchar_t* url);

// A name typed into a dialog as the section stores it: path separators and
// control characters taken out, blanks trimmed at both ends; "." and ".."
// become empty. Empty means "no name".
CString CleanName(const wchar_t* name);

}  // namespace weblink
