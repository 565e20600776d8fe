#include "foundation/URLEncode.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/OvURL.h"
#include "platform/shlwapi/WinInetUrl.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/ShellExecute.h"

namespace OvOSAL {

namespace {

// The reserved bytes in the order the set is kept.
constexpr char kReserved[] = {0x24, 0x2B, 0x2C, 0x2F, 0x3A, 0x3B, 0x40, 0x22,
                              0x3C, 0x3E, 0x23, 0x5C, 0x5E, 0x5B, 0x5D, 0x60};

bool IsReserved(unsigned char b) { return std::memchr(kReserved, b, sizeof kReserved) != nullptr; }

constexpr DWORD kSchemeChars = 32, kHostChars = 256, kUserChars = 128, kPasswordChars = 128, kPathChars = 2048,
                kExtraChars = 4096;
constexpr int kShowNormal = 1;

}  // namespace

CURLEncode::CURLEncode(const wchar_t* address, bool encodeQuery) : m_bEncodeQuery(encodeQuery) { Encode(address); }

CURLEncode::CURLEncode(bool encodeQuery) : m_bEncodeQuery(encodeQuery) {}

CURLEncode::~CURLEncode() = default;

OvString CURLEncode::EncodeExtraInfo(const OvString& extra) {
  const std::string bytes = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(extra));
  std::wstring out;
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  for (unsigned char b : bytes) {
    if (b >= 0x21 && b <= 0x7A && !IsReserved(b)) {
      out.push_back(static_cast<wchar_t>(b));
    } else {
      out.push_back(L'%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return OvString(out.c_str());
}

OvString CURLEncode::Encode(const wchar_t* address) {
  const OvString original(address ? address : L"");
  OvString work = original;

  if (m_bEncodeQuery) {
    std::vector<wchar_t> scheme(kSchemeChars), host(kHostChars), user(kUserChars), password(kPasswordChars),
        path(kPathChars), extra(kExtraChars);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszScheme = scheme.data();
    parts.dwSchemeLength = kSchemeChars;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = kHostChars;
    parts.lpszUserName = user.data();
    parts.dwUserNameLength = kUserChars;
    parts.lpszPassword = password.data();
    parts.dwPasswordLength = kPasswordChars;
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = kPathChars;
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = kExtraChars;
    if (InternetCrackUrlW(original, 0, 0, &parts)) {
      if (parts.dwExtraInfoLength > 0) {
        const OvString encoded = EncodeExtraInfo(OvString(extra.data()));
        const size_t needed = static_cast<size_t>(encoded.GetLength()) + 1;
        if (needed > extra.size()) extra.resize(needed);
        std::wmemcpy(extra.data(), encoded, needed);
        parts.lpszExtraInfo = extra.data();
        parts.dwExtraInfoLength = static_cast<DWORD>(encoded.GetLength());
      }
      DWORD length = 0;
      if (!InternetCreateUrlW(&parts, 0, nullptr, &length) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<wchar_t> built(static_cast<size_t>(length) + 1);
        DWORD size = length + 1;
        if (InternetCreateUrlW(&parts, 0, built.data(), &size)) work = built.data();
      }
    }
  }

  std::vector<wchar_t> canonical(1);
  DWORD size = 1;
  if (InternetCanonicalizeUrlW(work, canonical.data(), &size, ICU_BROWSER_MODE)) {
    m_sEncoded = canonical.data();
  } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    canonical.assign(static_cast<size_t>(size) + 1, L'\0');
    size += 1;
    m_sEncoded = InternetCanonicalizeUrlW(work, canonical.data(), &size, ICU_BROWSER_MODE) ? OvString(canonical.data())
                                                                                          : work;
  } else {
    m_sEncoded = work;
  }
  return m_sEncoded;
}

bool IsWebAddress(const OvString& encoded) {
  const int schemeEnd = encoded.Find(L"://");
  if (schemeEnd <= 0) return false;
  const OvString scheme = encoded.Left(schemeEnd);
  if (scheme.CompareNoCase(L"http") != 0 && scheme.CompareNoCase(L"https") != 0) return false;
  // A web address names a host; "http:///x" does not.
  return !OvURL(encoded).GetFQDN().IsEmpty();
}

bool OpenWebAddress(const wchar_t* address) {
  CURLEncode encoder(address, true);
  const OvString& encoded = encoder.GetEncodedURL();
  // Judged on exactly what would be handed over.
  if (!IsWebAddress(encoded)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const INT_PTR result =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", encoded, nullptr, nullptr, kShowNormal));
  return result > 32;
}

}  // namespace OvOSAL
