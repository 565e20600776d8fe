#include "foundation/OvURL.h"

#include <vector>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"

namespace OvOSAL {

namespace {

const wchar_t* const kProtocolTexts[] = {L"", L"about", L"file", L"http", L"https", L"javascript"};

// The first UTF-16 unit of a code point, and the second (0 for one unit).
void Utf16Units(wchar_t c, unsigned& first, unsigned& second) {
  const auto cp = static_cast<unsigned>(c);
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    first = 0xD800 | ((cp - 0x10000) >> 10);
    second = 0xDC00 | ((cp - 0x10000) & 0x3FF);
  } else {
    first = cp;
    second = 0;
  }
}

// -1, 0, 1 as a compares with b in UTF-16 code units.
int CompareUtf16(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (*a == 0) return 0;
      continue;
    }
    unsigned a1, a2, b1, b2;
    Utf16Units(*a, a1, a2);
    Utf16Units(*b, b1, b2);
    if (a1 != b1) return a1 < b1 ? -1 : 1;
    // Same high surrogate; a text that ends compares lower (a2 != b2 here).
    return a2 < b2 ? -1 : 1;
  }
}

int FirstOf(const OvString& text, const wchar_t* set) { return text.FindOneOf(set); }

// An unsigned decimal read up to the first non-digit (none: 0), kept in 16 bits.
unsigned short ReadPort(const OvString& text) {
  unsigned value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    value = value * 10u + static_cast<unsigned>(text[i] - L'0');
  return static_cast<unsigned short>(value & 0xFFFFu);
}

}  // namespace

bool OvURLParameterOrder::operator()(const OvString& a, const OvString& b) const { return CompareUtf16(a, b) > 0; }

OvURL::OvURL() : m_eProtocol(eProtocolUnknown), m_nPort(0) {}

OvURL::OvURL(const OvPath& path) : OvURL() { ConvertFromOvPath(path); }

OvURL::OvURL(const OvString& text) : OvURL() {
  m_sURL = text;
  SplitURL();
}

OvURL::OvURL(const wchar_t* text) : OvURL(OvString(text)) {}

OvURL::OvURL(const OvURL& other)
    : m_parameters(other.m_parameters),
      m_eProtocol(other.m_eProtocol),
      m_sHost(other.m_sHost),
      m_sDomain(other.m_sDomain),
      m_sFragment(other.m_sFragment),
      m_sPassword(other.m_sPassword),
      m_sPath(other.m_sPath),
      m_sTLD(other.m_sTLD),
      m_sUser(other.m_sUser),
      m_sURL(other.m_sURL),
      m_nPort(other.m_nPort) {}

OvURL::~OvURL() = default;

OvURL& OvURL::operator=(const OvPath& path) {
  ConvertFromOvPath(path);
  return *this;
}

OvURL& OvURL::operator=(const OvString& text) {
  m_sURL = text;
  SplitURL();
  return *this;
}

OvURL& OvURL::operator=(const OvURL& other) {
  if (this == &other) return *this;
  m_parameters = other.m_parameters;
  m_eProtocol = other.m_eProtocol;
  m_sHost = other.m_sHost;
  m_sDomain = other.m_sDomain;
  m_sFragment = other.m_sFragment;
  m_sPassword = other.m_sPassword;
  m_sPath = other.m_sPath;
  m_sTLD = other.m_sTLD;
  m_sUser = other.m_sUser;
  m_sURL = other.m_sURL;
  m_nPort = other.m_nPort;
  return *this;
}

bool OvURL::operator==(const OvURL& other) const { return m_sURL.Compare(other.m_sURL) == 0; }
bool OvURL::operator==(const wchar_t* text) const { return m_sURL.Compare(text ? text : L"") == 0; }
OvURL::operator wchar_t const*() const { return m_sURL; }

bool OvURL::IsEmpty() const { return m_sURL.IsEmpty(); }

void OvURL::Empty() {
  m_sURL.Empty();
  SplitURL();
}

OvString OvURL::GetUser() const { return m_sUser; }
void OvURL::SetUser(const OvString& user) {
  m_sUser = user;
  BuildURL();
}
OvString OvURL::GetPassword() const { return m_sPassword; }
void OvURL::SetPassword(const OvString& password) {
  m_sPassword = password;
  BuildURL();
}
OvString OvURL::GetHost() const { return m_sHost; }
void OvURL::SetHost(const OvString& host) {
  m_sHost = host;
  BuildURL();
}
OvString OvURL::GetDomain() const { return m_sDomain; }
void OvURL::SetDomain(const OvString& domain) {
  m_sDomain = domain;
  BuildURL();
}
OvString OvURL::GetTLD() const { return m_sTLD; }
void OvURL::SetTLD(OvString tld) {
  m_sTLD = tld;
  BuildURL();
}
unsigned short OvURL::GetPort() const { return m_nPort; }
void OvURL::SetPort(unsigned short port) {
  m_nPort = port;
  BuildURL();
}
OvString OvURL::GetPath() const { return m_sPath; }
void OvURL::SetPath(const OvString& path) {
  m_sPath = path;
  BuildURL();
}
OvString OvURL::GetFragment() const { return m_sFragment; }
void OvURL::SetFragment(const OvString& fragment) {
  m_sFragment = fragment;
  BuildURL();
}

OvString OvURL::GetProtocol(EProtocol protocol) const {
  if (protocol < eProtocolAbout || protocol > eProtocolJavascript) return OvString();
  return OvString(kProtocolTexts[protocol]);
}

void OvURL::SetProtocol(EProtocol protocol) {
  m_eProtocol = (protocol >= eProtocolAbout && protocol <= eProtocolJavascript) ? protocol : eProtocolUnknown;
  Rebuild(m_eProtocol == eProtocolUnknown ? OvString() : GetProtocol(m_eProtocol));
}

OvString OvURL::GetFQDN() const {
  OvString name(m_sHost);
  if (!m_sDomain.IsEmpty()) name += OvString(L".") + m_sDomain;
  if (!m_sTLD.IsEmpty()) name += OvString(L".") + m_sTLD;
  return name;
}

OvURL::EProtocol OvURL::GetProtocol() const {
  EProtocol found = eProtocolUnknown;
  for (int p = eProtocolAbout; p <= eProtocolJavascript; ++p)
    if (m_sURL.StartsWith(kProtocolTexts[p])) {
      // "https" begins with "http" too; the longer one wins.
      if (found == eProtocolUnknown || p == eProtocolHttps) found = static_cast<EProtocol>(p);
    }
  return found;
}

OvURL::EProtocol OvURL::GetProtocol(const OvString& scheme) const {
  OvString text(scheme);
  text.TrimRight(L":/");
  for (int p = eProtocolAbout; p <= eProtocolJavascript; ++p)
    if (text.CompareNoCase(kProtocolTexts[p]) == 0) return static_cast<EProtocol>(p);
  return eProtocolUnknown;
}

unsigned OvURL::GetParameterCount() const { return static_cast<unsigned>(m_parameters.size()); }

void OvURL::GetParameter(unsigned index, OvString& name, OvString& value) const {
  if (index >= m_parameters.size()) return;
  auto it = m_parameters.begin();
  std::advance(it, index);
  name = it->first;
  value = it->second;
}

void OvURL::AddParameter(const OvString& name, const OvString& value) {
  m_parameters.emplace(name, value);  // a present name keeps its value
  BuildURL();
}

void OvURL::RemoveParameter(unsigned index) {
  if (index >= m_parameters.size()) return;
  auto it = m_parameters.begin();
  std::advance(it, index);
  m_parameters.erase(it);
}

OvString OvURL::Escaping(const OvString& text) {
  if (text.IsEmpty()) return OvString();
  DWORD size = static_cast<DWORD>(text.GetLength()) + 1;
  std::vector<wchar_t> buffer(size);
  HRESULT hr = UrlEscapeW(text, buffer.data(), &size, URL_ESCAPE_SEGMENT_ONLY);
  if (hr == E_POINTER) {
    buffer.assign(size, L'\0');
    hr = UrlEscapeW(text, buffer.data(), &size, URL_ESCAPE_SEGMENT_ONLY);
  }
  return SUCCEEDED(hr) ? OvString(buffer.data()) : OvString();
}

OvString OvURL::UnEscaping(const OvString& text) {
  if (text.IsEmpty()) return OvString();
  std::vector<wchar_t> input(static_cast<const wchar_t*>(text), static_cast<const wchar_t*>(text) + text.GetLength() + 1);
  DWORD size = static_cast<DWORD>(text.GetLength()) + 1;
  std::vector<wchar_t> buffer(size);
  HRESULT hr = UrlUnescapeW(input.data(), buffer.data(), &size, URL_DONT_UNESCAPE_EXTRA_INFO);
  if (hr == E_POINTER) {
    buffer.assign(size, L'\0');
    hr = UrlUnescapeW(input.data(), buffer.data(), &size, URL_DONT_UNESCAPE_EXTRA_INFO);
  }
  return SUCCEEDED(hr) ? OvString(buffer.data()) : OvString();
}

void OvURL::EscapeOrUnescape(EComponent component, bool escape) {
  auto convert = [escape](const OvString& text) {
    OvString converted = escape ? Escaping(text) : UnEscaping(text);
    // A conversion that failed keeps the text rather than losing it.
    return converted.IsEmpty() ? text : converted;
  };
  switch (component) {
    case eComponentParameters: {
      std::vector<OvString> converted;
      for (const auto& [name, value] : m_parameters) {
        OvString pair;
        pair.Format(L"%s=%s", static_cast<const wchar_t*>(name), static_cast<const wchar_t*>(value));
        converted.push_back(convert(pair));
      }
      m_parameters.clear();
      for (const OvString& pair : converted) {
        const int eq = pair.Find(L'=');
        if (pair.IsEmpty() || eq < 0) continue;
        m_parameters.emplace(pair.Left(eq), pair.Mid(eq + 1));
      }
      break;
    }
    case eComponentFragment:
      m_sFragment = convert(m_sFragment);
      break;
    case eComponentURL:
      // The components follow the converted text, and the text is then
      // rebuilt from them like after any other conversion.
      m_sURL = convert(m_sURL);
      SplitURL();
      break;
    default:
      break;
  }
  BuildURL();
}

void OvURL::Escaping(EComponent component) { EscapeOrUnescape(component, true); }
void OvURL::UnEscaping(EComponent component) { EscapeOrUnescape(component, false); }

void OvURL::Escaping() {
  EscapeOrUnescape(eComponentParameters, true);
  EscapeOrUnescape(eComponentFragment, true);
}

void OvURL::UnEscaping() {
  EscapeOrUnescape(eComponentParameters, false);
  EscapeOrUnescape(eComponentFragment, false);
}

bool OvURL::ConvertToOvPath(OvPath& out, bool unescape) const {
  if (GetProtocol() != eProtocolFile || m_sPath.IsEmpty()) return false;
  OvString path = unescape ? UnEscaping(m_sPath) : m_sPath;
  path.Replace(L'/', L'\\');
  const OvString host = GetFQDN();
  if (!host.IsEmpty()) path = OvString(L"\\\\") + host + OvString(L"\\") + path;
  out = path;
  return true;
}

void OvURL::ConvertFromOvPath(const OvPath& path) {
  OvString text(path.ToString());
  const bool urlOrUnc = PathIsURLW(text) || PathIsUNCW(text);
  if (urlOrUnc) text.TrimLeft(L'\\');
  text = Escaping(text);
  text.Replace(static_cast<const wchar_t*>(Escaping(OvString(L"\\"))), m_sComponentSeparator);
  m_sURL = GetProtocol(eProtocolFile) + OvString(urlOrUnc ? L"://" : L":///") + text;
  SplitURL();
}

OvString OvURL::SchemeOfText() const {
  const int at = m_sURL.Find(L"://");
  return at > 0 ? m_sURL.Left(at) : OvString();
}

void OvURL::SplitURL() {
  m_parameters.clear();
  m_eProtocol = eProtocolUnknown;
  m_nPort = 0;
  m_sHost.Empty();
  m_sDomain.Empty();
  m_sFragment.Empty();
  m_sPassword.Empty();
  m_sPath.Empty();
  m_sTLD.Empty();
  m_sUser.Empty();

  OvString w(m_sURL);
  const int schemeEnd = w.Find(L"://");
  if (schemeEnd < 0) return;  // about: and javascript: texts have no components
  m_eProtocol = GetProtocol(w.Left(schemeEnd));
  w = w.Mid(schemeEnd + 3);

  // User information belongs to the authority: an "@" in the path, query
  // or fragment is not one.
  const int at = w.Find(L'@');
  const int authorityEnd = FirstOf(w, L"/?#");
  if (at >= 0 && (authorityEnd < 0 || at < authorityEnd)) {
    const OvString info = w.Left(at);
    w = w.Mid(at + 1);
    const int colon = info.Find(L':');
    if (colon >= 0) {
      m_sUser = info.Left(colon);
      m_sPassword = info.Mid(colon + 1);
    } else {
      m_sUser = info;
    }
  }

  // The host part ends at the first "/" or ":", and also at a "?" or "#"
  // that follows the host directly.
  OvString hostPart;
  const int hostEnd = FirstOf(w, L"/:?#");
  if (hostEnd < 0) {
    hostPart = w;
    w.Empty();
  } else {
    hostPart = w.Left(hostEnd);
    w = w.Mid(hostEnd);
  }
  const int lastDot = hostPart.ReverseFind(L'.');
  if (lastDot < 0) {
    m_sHost = hostPart;
  } else {
    m_sTLD = hostPart.Mid(lastDot + 1);
    const OvString before = hostPart.Left(lastDot);
    const int dot = before.ReverseFind(L'.');
    if (dot < 0) {
      m_sHost = before;  // one dot: host and TLD, no domain
    } else {
      m_sDomain = before.Mid(dot + 1);
      m_sHost = before.Left(dot);
    }
  }

  // Port: the digits after the ":" up to the path, query or fragment (or
  // the end of the text).
  if (!w.IsEmpty() && w[0] == L':') {
    const int portEnd = FirstOf(w, L"/?#");
    OvString portText = portEnd < 0 ? w : w.Left(portEnd);
    portText.TrimLeft(L':');
    m_nPort = ReadPort(portText);
    w = portEnd < 0 ? OvString() : w.Mid(portEnd);
  }

  // Path: after the one leading "/" up to "?" or "#"; without either, every
  // leading "/" goes.
  if (!w.IsEmpty() && w.Find(L'/') >= 0) {
    const int cut = FirstOf(w, L"?#");
    if (cut < 0) {
      OvString path(w);
      path.TrimLeft(L'/');
      m_sPath = path;
      return;
    }
    m_sPath = cut > 0 ? w.Mid(1, cut - 1) : OvString();
    w = w.Mid(cut);
  }

  // Query: between "?" and "#"; pieces without "=" are ignored, a repeated
  // name keeps its first value.
  const int question = w.Find(L'?');
  int hash = w.Find(L'#');
  if (hash < 0) hash = w.GetLength();
  if (question >= 0 && question < hash) {
    const OvString query = w.Mid(question + 1, hash - question - 1);
    w = w.Mid(hash);
    OvStringList pieces;
    query.Tokenize(L"&", pieces);
    for (const OvString& piece : pieces) {
      const int eq = piece.Find(L'=');
      if (piece.IsEmpty() || eq < 0) continue;
      m_parameters.emplace(piece.Left(eq), piece.Mid(eq + 1));
    }
  }

  if (!w.IsEmpty() && w[0] == L'#') m_sFragment = w.Mid(1);
}

void OvURL::BuildURL() {
  Rebuild(m_eProtocol == eProtocolUnknown ? SchemeOfText() : GetProtocol(m_eProtocol));
}

void OvURL::Rebuild(const OvString& scheme) {
  OvString text(scheme);
  text += L"://";
  text += m_sUser;
  if (!m_sPassword.IsEmpty()) text += OvString(L":") + m_sPassword;
  if (!m_sUser.IsEmpty() || !m_sPassword.IsEmpty()) text += L'@';
  text += GetFQDN();
  if (m_nPort != 0) {
    OvString port;
    port.Format(L":%u", static_cast<unsigned>(m_nPort));
    text += port;
  }
  if (!m_sPath.IsEmpty()) text += OvString(m_sComponentSeparator) + m_sPath;
  bool first = true;
  for (const auto& [name, value] : m_parameters) {
    text += first ? L'?' : L'&';
    first = false;
    text += name;
    text += L'=';
    text += value;
  }
  if (!m_sFragment.IsEmpty()) text += OvString(L"#") + m_sFragment;
  m_sURL = text;
}

}  // namespace OvOSAL
