// Url* functions of shlwapi.

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/shlwapi/detail/UrlParts.h"
#include "platform/win32/base/Text.h"

namespace sonvera::shlwapi::detail {

namespace {
// Splits URLs into parts, escapes, simplifies and joins them, and converts between file paths and
// "file:" URLs. Most calls follow one path: the text is split into a UrlParts, the parts are
// changed one by one, put together again as text, and copied out by a single helper that keeps the
// size protocol. Query and fragment carry their leading '?' and '#' inside UrlParts, so rebuilding
// is plain joining. Which characters get escaped is decided by small predicates passed as function
// pointers. Nothing is shared between calls except constant tables.
bool IsAlpha(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}
}  // namespace

bool ValidSchemeChars(const std::wstring& scheme) {
  // At least two characters are required, so the drive letter of "C:\x" is not taken for a scheme.
  if (scheme.size() < 2 || !IsAlpha(scheme[0])) return false;
  for (wchar_t c : scheme)
    if (!IsAlpha(c) && !IsDigit(c) && c != L'+' && c != L'-' && c != L'.') return false;
  return true;
}

// Cuts from the outside in: scheme, authority, then fragment and query off the tail, which leaves
// the path. On false `parts` may already hold the text before the colon, so callers must go by the
// result.
bool SplitUrl(const std::wstring& url, UrlParts& parts) {
  parts = UrlParts{};
  size_t colon = url.find(L':');
  if (colon == std::wstring::npos) return false;
  parts.scheme = url.substr(0, colon);
  if (!ValidSchemeChars(parts.scheme)) return false;
  std::wstring rest = url.substr(colon + 1);
  if (rest.compare(0, 2, L"//") != 0) {
    // Query and fragment are not split off here; a '?' or '#' in such a URL stays part of `path`.
    parts.path = rest;  // opaque: everything after the scheme
    return true;
  }
  parts.hierarchical = true;
  // The search starts behind the "//", so `end` is at least 2. An authority ends at the first of
  // these characters, which lets a query or fragment follow a host without any path.
  size_t end = rest.find_first_of(L"/?#", 2);
  if (end == std::wstring::npos) end = rest.size();
  std::wstring authority = rest.substr(2, end - 2);
  std::wstring tail = rest.substr(end);
  // The last '@' divides, so an earlier one stays in the user info, while the first ':' within
  // that info starts the password: "a@b:c:d@h" gives user "a@b", password "c:d" and host "h".
  size_t at = authority.rfind(L'@');
  if (at != std::wstring::npos) {
    parts.hasUserInfo = true;
    std::wstring info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t c = info.find(L':');
    if (c != std::wstring::npos) {
      parts.hasPassword = true;
      parts.user = info.substr(0, c);
      parts.password = info.substr(c + 1);
    } else {
      parts.user = info;
    }
  }
  size_t portColon = std::wstring::npos;
  // A bracketed host has colons of its own, so only one directly after the ']' starts a port:
  // "[::1]:80" gives host "[::1]" and port "80".
  if (!authority.empty() && authority[0] == L'[') {
    size_t close = authority.find(L']');
    if (close != std::wstring::npos && close + 1 < authority.size() && authority[close + 1] == L':')
      portColon = close + 1;
  } else {
    portColon = authority.rfind(L':');
  }
  if (portColon != std::wstring::npos) {
    parts.host = authority.substr(0, portColon);
    parts.port = authority.substr(portColon + 1);
  } else {
    parts.host = authority;
  }
  // The fragment has to go before the query is looked for, as a '?' behind the '#' belongs to the
  // fragment.
  size_t hash = tail.find(L'#');
  if (hash != std::wstring::npos) {
    parts.fragment = tail.substr(hash);
    tail = tail.substr(0, hash);
  }
  size_t q = tail.find(L'?');
  if (q != std::wstring::npos) {
    parts.query = tail.substr(q);
    tail = tail.substr(0, q);
  }
  parts.path = tail;
  return true;
}

// '%' is left out on purpose of the table: escapes already in a text pass through unchanged unless
// a caller picks a predicate that adds it.
bool IsUnsafe(wchar_t c) {
  if (c < 0x20 || c >= 0x7F) return true;
  switch (c) {
    case L' ': case L'"': case L'<': case L'>': case L'\\': case L'^': case L'`':
    case L'{': case L'|': case L'}': case L'[': case L']':
      return true;
    default:
      return false;
  }
}

std::wstring EscapeChars(const std::wstring& text, bool (*mustEscape)(wchar_t)) {
  static const wchar_t hex[] = L"0123456789ABCDEF";
  std::wstring out;
  for (wchar_t c : text) {
    if (!mustEscape(c)) {
      out += c;
      continue;
    }
    // Characters beyond ASCII are escaped as their UTF-8 bytes.
    std::string bytes = sonvera::win32::WideToUtf8(std::wstring_view(&c, 1));
    for (unsigned char b : bytes) {
      out += L'%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

// Decodes in a single pass; what comes out is not looked at again, so "%2541" becomes "%41" and
// not "A". A '%' without two hex digits after it is kept as text.
std::wstring Unescape(const std::wstring& text) {
  auto escapeAt = [&](size_t k) {
    return k + 2 < text.size() && text[k] == L'%' && HexValue(text[k + 1]) >= 0 && HexValue(text[k + 2]) >= 0;
  };
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    if (!escapeAt(i)) {
      out += text[i++];
      continue;
    }
    // Gather a run of escaped bytes and take it as UTF-8 when it is valid.
    std::string bytes;
    // The run is decoded as a whole because a character may span several escapes. If the strict
    // conversion refuses it, every byte of the run becomes a character of its own, also those that
    // would have been valid alone.
    while (escapeAt(i)) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 3;
    }
    std::wstring decoded;
    if (sonvera::win32::Utf8ToWideStrict(bytes, decoded)) {
      out += decoded;
    } else {
      for (unsigned char b : bytes) out += static_cast<wchar_t>(b);
    }
  }
  return out;
}

// Moves one segment at a time from `in` to `out`, and each ".." takes the last one back. For
// "/a/b/../c" `out` grows to "/a/b", falls back to "/a" and ends as "/a/c". A ".." above the root
// finds nothing to remove and is dropped.
std::wstring RemoveDotSegments(const std::wstring& path) {
  std::wstring in = path, out;
  while (!in.empty()) {
    if (in.compare(0, 3, L"../") == 0) in.erase(0, 3);
    else if (in.compare(0, 2, L"./") == 0) in.erase(0, 2);
    else if (in.compare(0, 3, L"/./") == 0) in.erase(0, 2);
    else if (in == L"/.") in = L"/";
    else if (in.compare(0, 4, L"/../") == 0 || in == L"/..") {
      in = in == L"/.." ? L"/" : in.substr(3);
      size_t last = out.rfind(L'/');
      out.erase(last == std::wstring::npos ? 0 : last);
    } else if (in == L"." || in == L"..") {
      in.clear();
    } else {
      // The search skips a leading '/', so that the slash travels with the segment behind it.
      // `next` is therefore at least 1 and the loop moves forward each time.
      size_t next = in.find(L'/', in[0] == L'/' ? 1 : 0);
      if (next == std::wstring::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

}  // namespace sonvera::shlwapi::detail

using namespace sonvera::shlwapi::detail;

namespace {

// Called with a null buffer it serves as a size query. On E_POINTER the buffer is not written, so
// a caller can allocate and call again.
HRESULT PutUrl(const std::wstring& text, LPWSTR out, DWORD* pcch) {
  if (!pcch) return E_INVALIDARG;
  if (!out || *pcch < text.size() + 1) {
    *pcch = static_cast<DWORD>(text.size() + 1);
    return E_POINTER;
  }
  wmemcpy(out, text.c_str(), text.size() + 1);
  *pcch = static_cast<DWORD>(text.size());
  return S_OK;
}

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// UrlEscape's table of unsafe characters has '&' besides the common ones.
bool EscapeUnsafeAmp(wchar_t c) { return IsUnsafe(c) || c == L'&'; }
// These predicates share one signature so that EscapeChars can take any of them. The variants with
// '%' escape it as well, which turns an existing "%20" into "%2520".
bool EscapeUnsafeAmpPercent(wchar_t c) { return EscapeUnsafeAmp(c) || c == L'%'; }
bool EscapeSpace(wchar_t c) { return c == L' '; }
bool EscapeSpacePercent(wchar_t c) { return c == L' ' || c == L'%'; }
bool EscapeUnsafePercent(wchar_t c) { return IsUnsafe(c) || c == L'%'; }
bool EscapeSegment(wchar_t c) { return EscapeUnsafeAmp(c) || c == L'/' || c == L'?' || c == L'#'; }
bool EscapeSegmentPercent(wchar_t c) { return EscapeSegment(c) || c == L'%'; }
// In a file path '%', '#' and '?' are ordinary characters; left bare in a URL they would read as
// an escape, a fragment or a query.
bool EscapeFilePath(wchar_t c) { return IsUnsafe(c) || c == L'%' || c == L'#' || c == L'?'; }

// Only the scheme is lowered, so the names have to be given in lower case.
bool IsOneOf(const std::wstring& scheme, std::initializer_list<const wchar_t*> names) {
  std::wstring s = Lower(scheme);
  for (const wchar_t* n : names)
    if (s == n) return true;
  return false;
}

// The inverse of SplitUrl, except that the ':' of an empty port is dropped. The flags keep what
// the texts alone would lose: an empty password still gets its ':', and empty user info its '@'.
std::wstring Rebuild(const UrlParts& p) {
  std::wstring url = p.scheme + L":";
  if (p.hierarchical) {
    url += L"//";
    if (p.hasUserInfo) {
      url += p.user;
      if (p.hasPassword) url += L":" + p.password;
      url += L"@";
    }
    url += p.host;
    if (!p.port.empty()) url += L":" + p.port;
  }
  return url + p.path + p.query + p.fragment;
}

}  // namespace

namespace sonvera::shlwapi::detail {

// The order matters: unescaping comes first, so that an escaped "%2E%2E" is simplified like a
// plain "..", and escaping comes last, so that it covers what the earlier steps produced. A text
// without a valid scheme is returned as it is, not even escaped. With `escape` false the last step
// is left out.
std::wstring CanonicalizeUrl(const std::wstring& url, DWORD flags, bool escape) {
  UrlParts p;
  if (!SplitUrl(url, p)) return url;
  p.scheme = Lower(p.scheme);
  if (flags & URL_UNESCAPE) {
    p.path = Unescape(p.path);
    if (!(flags & URL_DONT_ESCAPE_EXTRA_INFO)) {
      p.query = Unescape(p.query);
      p.fragment = Unescape(p.fragment);
    }
  }
  if (p.hierarchical) {
    bool web = IsOneOf(p.scheme, {L"http", L"https", L"ftp", L"file"});
    if (web) {
      for (auto& c : p.path)
        if (c == L'\\') c = L'/';
      // For "file" the host keeps its case and an empty path stays empty; the other three schemes
      // get a lower-case host and at least "/".
      if (!IsOneOf(p.scheme, {L"file"})) p.host = Lower(p.host);
      if (p.path.empty() && !IsOneOf(p.scheme, {L"file"})) p.path = L"/";
    }
    if (!(flags & URL_DONT_SIMPLIFY)) p.path = RemoveDotSegments(p.path);
  }
  // URL_UNESCAPE alone must not be undone right away, so escaping then needs URL_ESCAPE_UNSAFE as
  // well.
  if (escape && (!(flags & URL_UNESCAPE) || (flags & URL_ESCAPE_UNSAFE))) {
    bool (*esc)(wchar_t) = IsUnsafe;
    if (flags & URL_ESCAPE_SPACES_ONLY) esc = (flags & URL_ESCAPE_PERCENT) ? EscapeSpacePercent : EscapeSpace;
    else if (flags & URL_ESCAPE_PERCENT) esc = EscapeUnsafePercent;
    // The path of an opaque URL is left alone, whatever the flags.
    if (p.hierarchical) p.path = EscapeChars(p.path, esc);
    if (!(flags & URL_DONT_ESCAPE_EXTRA_INFO)) {
      p.query = EscapeChars(p.query, esc);
      if (!p.fragment.empty()) p.fragment = L"#" + EscapeChars(p.fragment.substr(1), esc);
    }
  }
  return Rebuild(p);
}

}  // namespace sonvera::shlwapi::detail

namespace {
std::wstring Canonicalize(const std::wstring& url, DWORD flags) { return CanonicalizeUrl(url, flags, true); }
}  // namespace

HRESULT UrlEscapeW(LPCWSTR pszUrl, LPWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags) {
  if (!pszUrl || !pcchEscaped) return E_INVALIDARG;
  std::wstring url = pszUrl;
  std::wstring body = url, extra;
  bool segment = (dwFlags & URL_ESCAPE_SEGMENT_ONLY) != 0;
  bool spacesOnly = (dwFlags & URL_ESCAPE_SPACES_ONLY) != 0;
  // Text from the first '?' or '#' on is the extra information, left as it
  // is; only URL_ESCAPE_SPACES_ONLY reaches into it, unless
  // URL_DONT_ESCAPE_EXTRA_INFO keeps it out too. SEGMENT_ONLY takes the
  // whole text as one segment.
  if (!segment && !(spacesOnly && !(dwFlags & URL_DONT_ESCAPE_EXTRA_INFO))) {
    size_t cut = url.find_first_of(L"?#");
    if (cut != std::wstring::npos) {
      body = url.substr(0, cut);
      extra = url.substr(cut);
    }
  }
  bool percent = (dwFlags & URL_ESCAPE_PERCENT) != 0;
  bool (*esc)(wchar_t);
  // Spaces-only takes precedence over segment-only when both flags are set. By default "a b?c d"
  // becomes "a%20b?c d"; with URL_ESCAPE_SPACES_ONLY it becomes "a%20b?c%20d".
  if (dwFlags & URL_ESCAPE_SPACES_ONLY) esc = percent ? EscapeSpacePercent : EscapeSpace;
  else if (segment) esc = percent ? EscapeSegmentPercent : EscapeSegment;
  else esc = percent ? EscapeUnsafeAmpPercent : EscapeUnsafeAmp;
  return PutUrl(EscapeChars(body, esc) + extra, pszEscaped, pcchEscaped);
}

HRESULT UrlUnescapeW(LPWSTR pszUrl, LPWSTR pszUnescaped, DWORD* pcchUnescaped, DWORD dwFlags) {
  if (!pszUrl) return E_INVALIDARG;
  std::wstring url = pszUrl, body = url, extra;
  if (dwFlags & URL_DONT_UNESCAPE_EXTRA_INFO) {
    size_t cut = url.find_first_of(L"?#");
    if (cut != std::wstring::npos) {
      body = url.substr(0, cut);
      extra = url.substr(cut);
    }
  }
  std::wstring result = Unescape(body) + extra;
  // This exit comes before the check of pcchUnescaped, so in-place calls may pass null for the
  // output buffer and its size; pszUrl must then be writable.
  if (dwFlags & URL_UNESCAPE_INPLACE) {
    // Never longer than the input, so it fits where the input was.
    wmemcpy(pszUrl, result.c_str(), result.size() + 1);
    return S_OK;
  }
  if (!pcchUnescaped) return E_INVALIDARG;
  return PutUrl(result, pszUnescaped, pcchUnescaped);
}

HRESULT UrlCanonicalizeW(LPCWSTR pszUrl, LPWSTR pszCanonicalized, DWORD* pcchCanonicalized, DWORD dwFlags) {
  if (!pszUrl || !pcchCanonicalized) return E_INVALIDARG;
  std::wstring url = pszUrl;
  if ((dwFlags & URL_CONVERT_IF_DOSPATH) && !PathIsURLW(pszUrl)) {
    wchar_t buffer[2048];
    DWORD size = 2048;
    // The conversion is an attempt: a text that is neither a drive nor a UNC path, or whose URL
    // does not fit the buffer, goes on unchanged.
    if (UrlCreateFromPathW(pszUrl, buffer, &size, 0) == S_OK) url = buffer;
  }
  return PutUrl(Canonicalize(url, dwFlags), pszCanonicalized, pcchCanonicalized);
}

// Resolves pszRelative by its first characters and then sends the result through the same
// canonicalising as UrlCanonicalizeW. A text with a scheme of its own wins over the base, and if
// the base is no URL the relative text is used alone.
HRESULT UrlCombineW(LPCWSTR pszBase, LPCWSTR pszRelative, LPWSTR pszCombined, DWORD* pcchCombined, DWORD dwFlags) {
  if (!pszBase || !pszRelative || !pcchCombined) return E_INVALIDARG;
  std::wstring rel = pszRelative;
  UrlParts base, r;
  std::wstring result;
  if (SplitUrl(rel, r)) {
    result = rel;  // already absolute
  } else if (!SplitUrl(pszBase, base)) {
    result = rel;
  } else {
    for (auto& c : rel)
      if (c == L'\\' && base.hierarchical) c = L'/';
    // Starts from the whole base and replaces only what the relative text supplies. The base's
    // fragment never carries over.
    UrlParts t = base;
    t.fragment.clear();
    if (rel.empty()) {
      // the base without its fragment
    } else if (rel.compare(0, 2, L"//") == 0) {
      UrlParts n;
      // Takes just the scheme from the base. The result needs no check, because that scheme was
      // already found valid.
      SplitUrl(base.scheme + L":" + rel, n);
      t = n;
    } else if (rel[0] == L'#') {
      t.fragment = rel;
    } else if (rel[0] == L'?') {
      size_t hash = rel.find(L'#');
      // The path of the base stays. Without a '#', `hash` is npos and substr takes the whole text.
      t.query = rel.substr(0, hash);
      if (hash != std::wstring::npos) t.fragment = rel.substr(hash);
    } else {
      size_t hash = rel.find(L'#');
      if (hash != std::wstring::npos) {
        t.fragment = rel.substr(hash);
        rel = rel.substr(0, hash);
      }
      size_t q = rel.find(L'?');
      // A new path makes the query of the base meaningless, so it goes even when the relative text
      // brings none.
      t.query.clear();
      if (q != std::wstring::npos) {
        t.query = rel.substr(q);
        rel = rel.substr(0, q);
      }
      if (!rel.empty() && rel[0] == L'/') {
        t.path = rel;
      } else {
        // The relative path replaces what follows the last '/' of the base: "/a/b/c" with "../d"
        // gives "/a/b/../d" and then "/a/d". A hierarchical base without a path counts as "/", so
        // the host and the new path stay apart.
        size_t slash = base.path.rfind(L'/');
        std::wstring dir = slash == std::wstring::npos ? (base.hierarchical ? L"/" : L"") : base.path.substr(0, slash + 1);
        t.path = dir + rel;
      }
      // Done here whatever the flags say, so URL_DONT_SIMPLIFY does not keep dot segments in a
      // joined path.
      if (t.hierarchical) t.path = RemoveDotSegments(t.path);
    }
    result = Rebuild(t);
  }
  return PutUrl(Canonicalize(result, dwFlags), pszCombined, pcchCombined);
}

BOOL UrlIsW(LPCWSTR pszUrl, URLIS UrlIs) {
  if (!pszUrl) return FALSE;
  UrlParts p;
  bool ok = SplitUrl(pszUrl, p);
  switch (UrlIs) {
    case URLIS_URL: return ok;
    case URLIS_FILEURL: return ok && IsOneOf(p.scheme, {L"file"});
    // Opaque are the listed schemes, even when written with "//", and every other URL without "//"
    // except "file:".
    case URLIS_OPAQUE:
      return ok && (IsOneOf(p.scheme, {L"mailto", L"news", L"javascript", L"vbscript", L"about", L"shell"}) ||
                    (!p.hierarchical && !IsOneOf(p.scheme, {L"file"})));
    case URLIS_NOHISTORY:
      return ok && IsOneOf(p.scheme, {L"mailto", L"news", L"snews", L"javascript", L"vbscript", L"about", L"shell"});
    case URLIS_APPLIABLE:
      return ok && IsOneOf(p.scheme, {L"http", L"https", L"ftp", L"file", L"gopher", L"mailto", L"news", L"snews",
                                      L"nntp", L"telnet", L"wais", L"javascript", L"vbscript", L"about", L"res",
                                      L"shell", L"local", L"mk"});
    case URLIS_DIRECTORY: return ok && !p.path.empty() && (p.path.back() == L'/' || p.path.back() == L'\\');
    // Looks at the raw text and not at p.query, since SplitUrl leaves the '?' of an opaque URL in
    // its path.
    case URLIS_HASQUERY: return ok && wcschr(pszUrl, L'?') != nullptr;
  }
  return FALSE;
}

BOOL UrlIsOpaqueW(LPCWSTR pszURL) { return UrlIsW(pszURL, URLIS_OPAQUE); }
BOOL UrlIsNoHistoryW(LPCWSTR pszURL) { return UrlIsW(pszURL, URLIS_NOHISTORY); }

HRESULT UrlGetPartW(LPCWSTR pszIn, LPWSTR pszOut, DWORD* pcchOut, DWORD dwPart, DWORD dwFlags) {
  // Unlike the calls that accept a null buffer to ask for the size, this one needs a real buffer
  // of at least one character; the S_FALSE exit below writes a null into it.
  if (!pszIn || !pszOut || !pcchOut || !*pcchOut) return E_INVALIDARG;
  UrlParts p;
  if (!SplitUrl(pszIn, p)) return E_FAIL;
  std::wstring part;
  bool present = true;
  switch (dwPart) {
    case URL_PART_SCHEME: part = p.scheme; break;
    case URL_PART_HOSTNAME:
      if (!p.hierarchical) return E_FAIL;
      part = p.host;
      present = !p.host.empty();
      break;
    case URL_PART_USERNAME: part = p.user; present = p.hasUserInfo && !p.user.empty(); break;
    // Present as soon as the ':' is there: "u:@h" gives an empty password with S_OK, while "u@h"
    // gives S_FALSE.
    case URL_PART_PASSWORD: part = p.password; present = p.hasPassword; break;
    case URL_PART_PORT: part = p.port; present = !p.port.empty(); break;
    case URL_PART_QUERY: part = p.query.empty() ? L"" : p.query.substr(1); present = !p.query.empty(); break;
    default: return E_INVALIDARG;
  }
  if (!present) {
    pszOut[0] = 0;
    *pcchOut = 0;
    return S_FALSE;
  }
  if ((dwFlags & URL_PARTFLAG_KEEPSCHEME) && dwPart != URL_PART_SCHEME) part = p.scheme + L":" + part;
  return PutUrl(part, pszOut, pcchOut);
}

HRESULT UrlCreateFromPathW(LPCWSTR pszPath, LPWSTR pszUrl, DWORD* pcchUrl, DWORD dwFlags) {
  (void)dwFlags;
  if (!pszPath || !pcchUrl) return E_INVALIDARG;
  std::wstring path = pszPath;
  if (PathIsURLW(pszPath)) {
    HRESULT hr = PutUrl(path, pszUrl, pcchUrl);
    // Only success turns into S_FALSE; E_POINTER has to reach the caller together with the size
    // needed.
    return hr == S_OK ? S_FALSE : hr;
  }
  std::wstring url;
  if (PathIsUNCW(pszPath)) {
    url = L"file://" + path.substr(2);
  } else if (path.size() >= 2 && path[1] == L':') {
    url = L"file:///" + path;
  } else {
    return E_INVALIDARG;
  }
  std::wstring head = url.substr(0, 7), tail = url.substr(7);
  for (auto& c : tail)
    if (c == L'\\') c = L'/';
  return PutUrl(head + EscapeChars(tail, EscapeFilePath), pszUrl, pcchUrl);
}

HRESULT PathCreateFromUrlW(LPCWSTR pszUrl, LPWSTR pszPath, DWORD* pcchPath, DWORD dwFlags) {
  (void)dwFlags;
  if (!pszUrl || !pcchPath) return E_INVALIDARG;
  std::wstring url = pszUrl;
  if (url.size() < 5 || Lower(url.substr(0, 5)) != L"file:") return E_INVALIDARG;
  std::wstring rest = url.substr(5);
  std::wstring path;
  // True for a letter followed by ':' or by '|', the older spelling of a drive in file URLs; the
  // '|' is changed to ':' further down.
  auto isDrive = [](const std::wstring& s, size_t at) {
    return s.size() > at + 1 && std::iswalpha(s[at]) && (s[at + 1] == L':' || s[at + 1] == L'|');
  };
  // The URL is taken apart by hand and not with SplitUrl, so a '?' or '#' stays in the path. With
  // "//" there are three cases: no host or "localhost" means a local path, a drive in the host's
  // place starts the path itself, and any other host leads to a UNC path.
  if (rest.compare(0, 2, L"//") == 0) {
    size_t slash = rest.find(L'/', 2);
    std::wstring host = rest.substr(2, slash == std::wstring::npos ? std::wstring::npos : slash - 2);
    std::wstring after = slash == std::wstring::npos ? L"" : rest.substr(slash);
    if (host.empty() || Lower(host) == L"localhost") {
      // Drops the '/' in front of a drive, so "/C:/x" becomes "C:/x"; a path without a drive keeps
      // it.
      path = after.size() > 1 && isDrive(after, 1) ? after.substr(1) : after;
    } else if (isDrive(rest, 2)) {
      path = rest.substr(2);  // "file://C:/x"
    } else {
      path = L"\\\\" + host + after;
    }
  } else {
    path = rest.size() > 1 && rest[0] == L'/' && isDrive(rest, 1) ? rest.substr(1) : rest;
  }
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  if (path.size() >= 2 && path[1] == L'|') path[1] = L':';
  // Unescaping comes after the slashes are turned, so an escaped "%2F" ends up as '/' and not as a
  // backslash.
  return PutUrl(Unescape(path), pszPath, pcchPath);
}
