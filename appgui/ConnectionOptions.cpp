/*
 * Keeps the user's choice of connection as two attributes of one XML element and translates it
 * into the access type and proxy arguments of WinINet's InternetOpen.
 */
#include "appgui/ConnectionOptions.h"

namespace {
constexpr DWORD kOpenPreconfig = 0;  // INTERNET_OPEN_TYPE_PRECONFIG
constexpr DWORD kOpenDirect = 1;     // INTERNET_OPEN_TYPE_DIRECT
constexpr DWORD kOpenProxy = 3;      // INTERNET_OPEN_TYPE_PROXY
}  // namespace

CConnectionOptions::~CConnectionOptions() = default;

CSerializer::Node CConnectionOptions::Write(Document& doc, const Node& parent) {
  Node element = CSerializer::CreateElement(doc, GetElementName());
  AppendChild(parent, element);
  SetAttributeInt(element, L"ConnType", m_connType);
  SetAttribute(element, L"ProxyServer", m_proxyServer);
  return element;
}

bool CConnectionOptions::Read(const Node& element) {
  GetAttributeInt(element, L"ConnType", m_connType);
  GetAttribute(element, L"ProxyServer", m_proxyServer);
  return true;
}

CString CConnectionOptions::GetElementName() const { return CString(L"ConnectionOptions"); }

void CConnectionOptions::GetInternetOpenParams(DWORD& accessType, const wchar_t*& proxy,
                                               const wchar_t*& proxyBypass) {
  proxy = nullptr;
  proxyBypass = nullptr;
  switch (m_connType) {
    case ConnDirect: accessType = kOpenDirect; break;
    case ConnProxy:
      accessType = kOpenProxy;
      // Trimmed in the member itself, since the pointer handed out below points into that string;
      // a server of blanks only then counts as empty and leaves the proxy null.
      m_proxyServer.Trim();
      if (!m_proxyServer.IsEmpty()) proxy = m_proxyServer.GetString();
      break;
    // ConnSystem and any number not named above end here, so a stored 7 behaves like the system's
    // settings.
    default: accessType = kOpenPreconfig; break;
  }
}
