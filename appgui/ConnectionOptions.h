#pragma once
// How the web-radio downloads and streams reach the internet: through the
// system's settings, directly, or through a named proxy server. Kept as
// the element "ConnectionOptions" of the station manager's options document.

#include "appgui/Serializer.h"

class CConnectionOptions : public CSerializer {
 public:
  enum ConnType { ConnSystem = 0, ConnDirect = 1, ConnProxy = 2 };

  CConnectionOptions() = default;
  ~CConnectionOptions() override;

  Node Write(Document& doc, const Node& parent) override;
  // A missing attribute leaves its member as it was; always true.
  bool Read(const Node& element) override;
  CString GetElementName() const override;

  // The InternetOpen arguments: access type, proxy list (owned by this
  // object, valid until the proxy server changes) and bypass list (always
  // null). For a proxy connection the stored proxy server is trimmed.
  void GetInternetOpenParams(DWORD& accessType, const wchar_t*& proxy, const wchar_t*& proxyBypass);

  int m_connType = ConnSystem;
  CString m_proxyServer;
};
