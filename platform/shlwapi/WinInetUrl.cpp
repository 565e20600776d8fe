// InternetCrackUrlW, InternetCreateUrlW and InternetCanonicalizeUrlW.

#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/shlwapi/WinInetUrl.h"
#include "platform/shlwapi/detail/UrlParts.h"

using namespace sonvera::shlwapi::detail;

namespace {

// Cracks, builds and canonicalises URL text. Cracking runs the text through Locate, which yields
// positions rather than strings, then hands the components out through Deliver, either copied into
// a buffer or as pointers into the caller's own URL. Building goes the other way: components
// become strings, the scheme table decides the shape and the port, and PutText writes the result,
// as it does for canonicalising, whose real work is CanonicalizeUrl's. The calls share nothing but
// the constant scheme table. A FALSE return comes with the last error set.
struct SchemeInfo {
  const wchar_t* name;
  INTERNET_SCHEME scheme;
  INTERNET_PORT port;
  bool opaque;  // "scheme:data" without an authority
};
// Port 0 marks a scheme without a default port. The opaque flag matters for building; cracking
// looks for "//" in the text instead.
const SchemeInfo kSchemes[] = {
    {L"ftp", INTERNET_SCHEME_FTP, INTERNET_DEFAULT_FTP_PORT, false},
    {L"gopher", INTERNET_SCHEME_GOPHER, INTERNET_DEFAULT_GOPHER_PORT, false},
    {L"http", INTERNET_SCHEME_HTTP, INTERNET_DEFAULT_HTTP_PORT, false},
    {L"https", INTERNET_SCHEME_HTTPS, INTERNET_DEFAULT_HTTPS_PORT, false},
    {L"file", INTERNET_SCHEME_FILE, 0, false},
    {L"news", INTERNET_SCHEME_NEWS, 0, true},
    {L"mailto", INTERNET_SCHEME_MAILTO, 0, true},
    {L"socks", INTERNET_SCHEME_SOCKS, 0, false},
    {L"javascript", INTERNET_SCHEME_JAVASCRIPT, 0, true},
    {L"vbscript", INTERNET_SCHEME_VBSCRIPT, 0, true},
    {L"res", INTERNET_SCHEME_RES, 0, false},
};

const SchemeInfo* FindScheme(const std::wstring& name) {
  for (const auto& s : kSchemes)
    if (wcscasecmp(s.name, name.c_str()) == 0) return &s;
  return nullptr;
}
// INTERNET_SCHEME_DEFAULT, UNKNOWN and PARTIAL have no row and give null, so a caller that accepts
// DEFAULT must map it first.
const SchemeInfo* FindScheme(INTERNET_SCHEME scheme) {
  for (const auto& s : kSchemes)
    if (s.scheme == scheme) return &s;
  return nullptr;
}

struct Span {
  size_t pos = 0;
  size_t len = 0;
  bool present = false;
};

// Splits with positions into the text, so components can be handed out as
// pointers into the caller's URL.
bool Locate(const std::wstring& url, Span& scheme, Span& user, Span& pass, Span& host, Span& port, Span& path,
            Span& extra, bool& hierarchical) {
  // A missing colon or a bad character before it is the one way to fail; whatever follows the
  // scheme is accepted here.
  size_t colon = url.find(L':');
  if (colon == std::wstring::npos || !ValidSchemeChars(url.substr(0, colon))) return false;
  scheme = {0, colon, true};
  size_t pos = colon + 1;
  hierarchical = url.compare(pos, 2, L"//") == 0;
  if (hierarchical) {
    pos += 2;
    // The authority ends at the first of these characters, so an '@' or ':' in the path is not
    // taken for user information or a port.
    size_t end = url.find_first_of(L"/?#", pos);
    if (end == std::wstring::npos) end = url.size();
    size_t at = url.rfind(L'@', end == 0 ? 0 : end - 1);
    size_t hostStart = pos;
    if (at != std::wstring::npos && at >= pos && at < end) {
      size_t c = url.find(L':', pos);
      if (c != std::wstring::npos && c < at) {
        user = {pos, c - pos, true};
        pass = {c + 1, at - c - 1, true};
      } else {
        user = {pos, at - pos, true};
      }
      hostStart = at + 1;
    }
    size_t portColon = std::wstring::npos;
    if (hostStart < end && url[hostStart] == L'[') {
      size_t close = url.find(L']', hostStart);
      if (close != std::wstring::npos && close + 1 < end && url[close + 1] == L':') portColon = close + 1;
    } else {
      size_t c = url.find(L':', hostStart);
      if (c != std::wstring::npos && c < end) portColon = c;
    }
    if (portColon != std::wstring::npos) {
      host = {hostStart, portColon - hostStart, true};
      port = {portColon + 1, end - portColon - 1, true};
    } else {
      host = {hostStart, end - hostStart, true};
    }
    pos = end;
  }
  // Without "//" a '?' or '#' stays in the path: "mailto:a@b?subject=x" has the path
  // "a@b?subject=x" and an empty extra part.
  size_t extraStart = hierarchical ? url.find_first_of(L"?#", pos) : std::wstring::npos;
  if (extraStart == std::wstring::npos) extraStart = url.size();
  // Path and extra count as present even when empty, so pointer mode yields a valid position with
  // length 0. Extra starts exactly where path ends, which InternetCrackUrlW relies on to join
  // them.
  path = {pos, extraStart - pos, true};
  extra = {extraStart, url.size() - extraStart, true};
  return true;
}

// Hands one component to the caller as the structure asks for it.
bool Deliver(const std::wstring& url, const Span& span, LPWSTR& pointer, DWORD& length, bool decode,
             const std::wstring* override = nullptr) {
  if (!length && !pointer) return true;  // not wanted
  std::wstring text = override ? *override : url.substr(span.pos, span.len);
  if (!pointer) {
    // Pointer mode: into the caller's own text.
    if (!span.present) {
      // The pointer stays null for a missing component, which tells the caller it was not in the
      // URL.
      length = 0;
      return true;
    }
    pointer = const_cast<LPWSTR>(url.c_str()) + span.pos;
    length = static_cast<DWORD>(override ? override->size() : span.len);
    return true;
  }
  // Decoding happens after the pointer-mode return, because unescaping changes the length and a
  // pointer can only show the text as written.
  if (decode) text = Unescape(text);
  // The buffer must hold the null too: "host" needs a length of at least 5 and reports 4. A
  // missing component arrives as an empty string.
  if (text.size() + 1 > length) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  wmemcpy(pointer, text.c_str(), text.size() + 1);
  length = static_cast<DWORD>(text.size());
  return true;
}

// Length 0 means null-terminated text, and a null pointer gives an empty string whatever the
// length says.
std::wstring Component(LPCWSTR text, DWORD length) {
  if (!text) return L"";
  return length ? std::wstring(text, length) : std::wstring(text);
}

BOOL PutText(const std::wstring& text, LPWSTR out, LPDWORD len) {
  if (!len) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!out || *len < text.size() + 1) {
    *len = static_cast<DWORD>(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  wmemcpy(out, text.c_str(), text.size() + 1);
  *len = static_cast<DWORD>(text.size());
  return TRUE;
}

}  // namespace

// The scheme and port fields are filled before the components are delivered, so after a failure
// the structure may be partly written.
BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTSW uc) {
  if (!lpszUrl || !uc || uc->dwStructSize != sizeof(URL_COMPONENTSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Pointers handed out must point into the caller's text: parse a copy,
  // then rebase the positions onto lpszUrl.
  std::wstring url = dwUrlLength ? std::wstring(lpszUrl, dwUrlLength) : std::wstring(lpszUrl);
  Span scheme, user, pass, host, port, path, extra;
  bool hierarchical = false;
  if (!Locate(url, scheme, user, pass, host, port, path, extra, hierarchical)) {
    SetLastError(url.find(L':') == std::wstring::npos ? ERROR_INTERNET_UNRECOGNIZED_SCHEME : ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  std::wstring schemeName = url.substr(scheme.pos, scheme.len);
  const SchemeInfo* info = FindScheme(schemeName);
  uc->nScheme = info ? info->scheme : INTERNET_SCHEME_UNKNOWN;
  uc->nPort = info ? info->port : 0;
  if (port.present && port.len) {
    unsigned long value = 0;
    for (size_t i = port.pos; i < port.pos + port.len; ++i) {
      if (!std::iswdigit(url[i])) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
      value = value * 10 + static_cast<unsigned long>(url[i] - L'0');
      // Checked after every digit, so a long run of digits fails before the value can overflow:
      // 65535 passes, 65536 does not.
      if (value > 65535) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
      }
    }
    uc->nPort = static_cast<INTERNET_PORT>(value);
  }
  bool decode = (dwFlags & (ICU_DECODE | ICU_ESCAPE)) != 0;
  // Without a place for the extra information it stays in the path.
  bool wantExtra = uc->lpszExtraInfo || uc->dwExtraInfoLength;
  Span fullPath = path;
  if (!wantExtra) fullPath.len += extra.len;

  // Deliver into a temporary view of the caller's text for pointer mode.
  std::wstring view(lpszUrl, url.size());
  // Deliver sets the pointer into the local view, which is gone after the return, so the same
  // offset is applied to lpszUrl. The mode must be noted before the call, since Deliver overwrites
  // the pointer it is judged by.
  auto deliver = [&](const Span& s, LPWSTR& p, DWORD& l, bool dec) {
    bool pointerMode = !p && l;
    if (!Deliver(view, s, p, l, dec)) return false;
    if (pointerMode && p) p = const_cast<LPWSTR>(lpszUrl) + s.pos;
    return true;
  };
  if (!deliver(scheme, uc->lpszScheme, uc->dwSchemeLength, false)) return FALSE;
  if (!deliver(host, uc->lpszHostName, uc->dwHostNameLength, decode)) return FALSE;
  if (!deliver(user, uc->lpszUserName, uc->dwUserNameLength, decode)) return FALSE;
  if (!deliver(pass, uc->lpszPassword, uc->dwPasswordLength, decode)) return FALSE;
  if (!deliver(fullPath, uc->lpszUrlPath, uc->dwUrlPathLength, decode)) return FALSE;
  if (wantExtra && !deliver(extra, uc->lpszExtraInfo, uc->dwExtraInfoLength, decode)) return FALSE;
  return TRUE;
}

BOOL InternetCreateUrlW(LPURL_COMPONENTSW uc, DWORD dwFlags, LPWSTR lpszUrl, LPDWORD lpdwUrlLength) {
  if (!uc || !lpdwUrlLength || uc->dwStructSize != sizeof(URL_COMPONENTSW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring scheme = Component(uc->lpszScheme, uc->dwSchemeLength);
  // Scheme text wins over nScheme. Text that is not in the table leaves info null, and the URL is
  // then built with "//" and any non-zero port.
  const SchemeInfo* info = scheme.empty() ? FindScheme(uc->nScheme == INTERNET_SCHEME_DEFAULT ? INTERNET_SCHEME_HTTP : uc->nScheme)
                                          : FindScheme(scheme);
  if (scheme.empty()) {
    if (!info) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    scheme = info->name;
  }
  std::wstring host = Component(uc->lpszHostName, uc->dwHostNameLength);
  std::wstring user = Component(uc->lpszUserName, uc->dwUserNameLength);
  std::wstring pass = Component(uc->lpszPassword, uc->dwPasswordLength);
  std::wstring path = Component(uc->lpszUrlPath, uc->dwUrlPathLength);
  std::wstring extra = Component(uc->lpszExtraInfo, uc->dwExtraInfoLength);
  if (dwFlags & ICU_ESCAPE) path = EscapeChars(path, IsUnsafe);

  std::wstring url = scheme + L":";
  // Opaque schemes take just path and extra; host, user and port are ignored.
  if (info && info->opaque) {
    url += path + extra;
  } else {
    url += L"//";
    // A password without a user name is dropped.
    if (!user.empty()) {
      url += user;
      if (!pass.empty()) url += L":" + pass;
      url += L"@";
    }
    url += host;
    // The port is written only when it is not the scheme's own.
    if (uc->nPort && (!info || uc->nPort != info->port)) url += L":" + std::to_wstring(uc->nPort);
    // Keeps the path from running into the host: "h" and "a" become "h/a". An empty path gets no
    // slash, so an extra part follows the host directly.
    if (!path.empty() && path[0] != L'/' && !host.empty()) url += L"/";
    url += path + extra;
  }
  return PutText(url, lpszUrl, lpdwUrlLength);
}

BOOL InternetCanonicalizeUrlW(LPCWSTR lpszUrl, LPWSTR lpszBuffer, LPDWORD lpdwBufferLength, DWORD dwFlags) {
  if (!lpszUrl || !lpdwBufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  UrlParts parts;
  // The split serves as a check for a scheme; the parts are not used further, and CanonicalizeUrl
  // gets the whole text.
  if (!SplitUrl(lpszUrl, parts)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return FALSE;
  }
  DWORD flags = 0;
  if (dwFlags & ICU_DECODE) flags |= URL_UNESCAPE;
  if (dwFlags & ICU_NO_META) flags |= URL_DONT_SIMPLIFY;
  if (dwFlags & ICU_ENCODE_SPACES_ONLY) flags |= URL_ESCAPE_SPACES_ONLY;
  if (dwFlags & ICU_ENCODE_PERCENT) flags |= URL_ESCAPE_PERCENT;
  if (dwFlags & ICU_BROWSER_MODE) flags |= URL_DONT_ESCAPE_EXTRA_INFO;
  // Decoding turns escaping off as well, otherwise a character just unescaped could be escaped
  // again.
  bool escape = !(dwFlags & ICU_NO_ENCODE) && !(dwFlags & ICU_DECODE);
  return PutText(CanonicalizeUrl(lpszUrl, flags, escape), lpszBuffer, lpdwBufferLength);
}
