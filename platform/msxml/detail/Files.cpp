/*
 * Turns file URLs into Windows paths and moves whole files between disk and memory.
 * WindowsPathOfUrl only rewrites text and opens nothing; its result has the form that
 * ReadWholeFile and WriteWholeFile hand to CreateFileW. Both file functions loop over partial
 * transfers, close their handle before returning and report failures as HRESULTs. No state is kept
 * between calls.
 */
#include "platform/msxml/detail/Files.h"

#include <cwchar>
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/base/Handles.h"

namespace sonvera::xml::detail {

namespace {

constexpr LONGLONG kMaxFile = 1LL << 30;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Percent escapes stand for UTF-8 bytes.
std::wstring Unescape(const std::wstring& text) {
  // Decoded bytes gather here until a plain character or the end of the text, because one
  // character may span several escapes: %C3%A4 gives the bytes C3 A4, which only together decode
  // to U+00E4.
  std::string bytes;
  std::wstring out;
  auto flush = [&] {
    if (!bytes.empty()) out += win32::Utf8ToWide(bytes);
    bytes.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the sign; anything else, such as %zz or a % at the very
    // end, passes through as it stands.
    if (text[i] == L'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
      continue;
    }
    flush();
    out.push_back(text[i]);
  }
  flush();
  return out;
}

}  // namespace

// The path is written only when the result is true.
bool WindowsPathOfUrl(const std::wstring& url, std::wstring* path) {
  const std::wstring scheme = L"file://";
  if (url.size() >= 2 && url[1] == L':') {
    *path = url;
    return true;
  }
  if (url.size() >= 2 && url[0] == L'\\' && url[1] == L'\\') {
    *path = url;
    return true;
  }
  if (url.size() < scheme.size() || wcsncasecmp(url.c_str(), scheme.c_str(), scheme.size()) != 0) return false;
  std::wstring rest = url.substr(scheme.size());
  if (wcsncasecmp(rest.c_str(), L"localhost/", 10) == 0) {
    rest = rest.substr(10);
  } else if (!rest.empty() && rest[0] == L'/') {
    rest = rest.substr(1);
  } else {
    rest = L"\\\\" + rest;  // file://server/share/...
  }
  rest = Unescape(rest);
  for (wchar_t& c : rest)
    if (c == L'/') c = L'\\';
  if (rest.size() < 2 || !((rest[1] == L':' && std::iswalpha(rest[0])) || (rest[0] == L'\\' && rest[1] == L'\\')))
    return false;
  *path = rest;
  return true;
}

HRESULT ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  LARGE_INTEGER size{};
  HRESULT hr = S_OK;
  if (!GetFileSizeEx(file, &size)) {
    hr = HRESULT_FROM_WIN32(GetLastError());
  } else if (size.QuadPart > kMaxFile) {
    hr = E_OUTOFMEMORY;
  } else {
    bytes->assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes->size()) {
      DWORD got = 0;
      if (!ReadFile(file, bytes->data() + done, static_cast<DWORD>(bytes->size() - done), &got, nullptr)) {
        hr = HRESULT_FROM_WIN32(GetLastError());
        break;
      }
      // The file ended before its measured size; the buffer is cut to what was read and the result
      // stays S_OK.
      if (got == 0) break;
      done += got;
    }
    bytes->resize(done);
  }
  CloseHandle(file);
  return hr;
}

HRESULT WriteWholeFile(const std::wstring& path, const void* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
  HRESULT hr = S_OK;
  size_t done = 0;
  const char* p = static_cast<const char*>(data);
  while (done < size) {
    DWORD wrote = 0;
    if (!WriteFile(file, p + done, static_cast<DWORD>(size - done), &wrote, nullptr) || wrote == 0) {
      hr = HRESULT_FROM_WIN32(GetLastError());
      break;
    }
    done += wrote;
  }
  // A failed close counts as a failed write, unless an earlier error is already recorded.
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(GetLastError());
  return hr;
}

}  // namespace sonvera::xml::detail
