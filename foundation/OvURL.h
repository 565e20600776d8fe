#pragma once
// OvURL: a URL held both as its text and as its components (protocol, user,
// password, host, domain, top-level domain, port, path, query parameters,
// fragment). Assigning a text splits it; setting a component rebuilds the
// text from all components. Exported by decorated name: the fields and
// their order are an interface.

#include <map>

#include "foundation/OvPath.h"
#include "foundation/OvString.h"

namespace OvOSAL {

// Orders parameter names by UTF-16 code units, descending ('b' before 'a',
// 'a' before 'B').
struct OvURLParameterOrder {
  bool operator()(const OvString& a, const OvString& b) const;
};

class OvURL {
 public:
  enum EProtocol {
    eProtocolUnknown = 0,
    eProtocolAbout = 1,
    eProtocolFile = 2,
    eProtocolHttp = 3,
    eProtocolHttps = 4,
    eProtocolJavascript = 5,
  };
  enum EComponent {
    eComponentURL = 1,
    eComponentParameters = 2,
    eComponentFragment = 3,
  };

  static constexpr const wchar_t* m_sComponentSeparator = L"/";

  OvURL();
  OvURL(const OvPath& path);
  OvURL(const OvString& text);
  OvURL(const wchar_t* text);
  OvURL(const OvURL& other);
  virtual ~OvURL();

  OvURL& operator=(const OvPath& path);
  OvURL& operator=(const OvString& text);
  OvURL& operator=(const OvURL& other);
  bool operator==(const OvURL& other) const;
  bool operator==(const wchar_t* text) const;
  operator wchar_t const*() const;

  bool IsEmpty() const;
  void Empty();

  OvString GetUser() const;
  void SetUser(const OvString& user);
  OvString GetPassword() const;
  void SetPassword(const OvString& password);
  OvString GetHost() const;
  void SetHost(const OvString& host);
  OvString GetDomain() const;
  void SetDomain(const OvString& domain);
  OvString GetTLD() const;
  void SetTLD(OvString tld);
  unsigned short GetPort() const;
  void SetPort(unsigned short port);
  OvString GetPath() const;
  void SetPath(const OvString& path);
  OvString GetFragment() const;
  void SetFragment(const OvString& fragment);
  // The text of a protocol value; empty outside 1 to 5.
  OvString GetProtocol(EProtocol protocol) const;
  // Setting eProtocolUnknown drops the scheme; rebuilding then begins with "://".
  void SetProtocol(EProtocol protocol);

  OvString GetFQDN() const;
  // The protocol whose text the URL text begins with (case matters; "https"
  // wins over "http").
  EProtocol GetProtocol() const;
  // The protocol a scheme text names (trailing ':' and '/' ignored, case ignored).
  EProtocol GetProtocol(const OvString& scheme) const;

  unsigned GetParameterCount() const;
  void GetParameter(unsigned index, OvString& name, OvString& value) const;
  void AddParameter(const OvString& name, const OvString& value);
  void RemoveParameter(unsigned index);

  static OvString Escaping(const OvString& text);
  static OvString UnEscaping(const OvString& text);
  void EscapeOrUnescape(EComponent component, bool escape);
  void Escaping(EComponent component);
  void UnEscaping(EComponent component);
  void Escaping();
  void UnEscaping();

  bool ConvertToOvPath(OvPath& out, bool unescape) const;

 protected:
  void SplitURL();
  void BuildURL();
  void ConvertFromOvPath(const OvPath& path);

 private:
  // The scheme the text begins with (before "://"), kept for rebuilding a
  // URL of a scheme that is not one of the five.
  OvString SchemeOfText() const;
  void Rebuild(const OvString& scheme);

  std::map<OvString, OvString, OvURLParameterOrder> m_parameters;
  EProtocol m_eProtocol;
  OvString m_sHost;
  OvString m_sDomain;
  OvString m_sFragment;
  OvString m_sPassword;
  OvString m_sPath;
  OvString m_sTLD;
  OvString m_sUser;
  OvString m_sURL;
  unsigned short m_nPort;
};

}  // namespace OvOSAL
