#include "config/detail/IniFileIo.h"

#include <atomic>
#include <vector>

#include "foundation/TextCase.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/security/ObjectSecurity.h"
#include "platform/win32/security/Token.h"
#include "platform/win32/system/Time.h"

namespace ini_detail {

std::wstring FoldName(const wchar_t* text, size_t length) {
  return sonvera::text::Lower(std::wstring_view(text, length));
}

std::wstring FolderOfPath(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) {
    // "C:name" has the drive as its folder part.
    if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
    return std::wstring();
  }
  return path.substr(0, cut + 1);
}

bool FileExists(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadFileBytes(const wchar_t* path, std::string& bytes, DWORD retryMs) {
  bytes.clear();
  DWORD start = GetTickCount();
  HANDLE file;
  for (;;) {
    // Delete sharing lets another process replace the file (its saves
    // rename a finished copy over it) while this one reads its snapshot.
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    DWORD error = GetLastError();
    // Another program writing the file holds it without read sharing: wait
    // for it rather than reading half a file (bounded, unlike Windows' own
    // callers which wait forever).
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) || GetTickCount() - start > retryMs) {
      SetLastError(error);
      return false;
    }
    Sleep(1);
  }
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      DWORD error = GetLastError();
      CloseHandle(file);
      SetLastError(error);
      return false;
    }
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return true;
}

namespace {

bool IsValidUtf8(const std::string& bytes, size_t from, bool& hasNonAscii) {
  hasNonAscii = false;
  std::wstring ignored;
  for (size_t i = from; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
      hasNonAscii = true;
      break;
    }
  }
  if (!hasNonAscii) return true;
  size_t end = bytes.find('\0', from);
  if (end == std::string::npos) end = bytes.size();
  return sonvera::win32::Utf8ToWideStrict(std::string_view(bytes).substr(from, end - from), ignored);
}

}  // namespace

bool DecodeIniBytes(const std::string& bytes, std::wstring& text, int& encoding) {
  text.clear();
  encoding = eEncUnknown;
  if (bytes.empty()) return true;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    bool little = b[0] == 0xFF;
    encoding = little ? eEncUtf16LE : eEncUtf16BE;
    if (n == 2) return true;
    std::vector<BYTE> le(b + 2, b + n - ((n - 2) % 2));
    if (!little) {
      for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
    }
    // The text ends at its first zero character.
    size_t units = le.size() / 2;
    for (size_t i = 0; i < units; ++i) {
      if (le[2 * i] == 0 && le[2 * i + 1] == 0) {
        units = i;
        break;
      }
    }
    text = sonvera::win32::Utf16LeBytesToWide(le.data(), units * 2);
    return !text.empty();
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    encoding = eEncUtf8Bom;
    if (n == 3) return true;
    std::string_view body(bytes.data() + 3, n - 3);
    body = body.substr(0, body.find('\0'));
    text = sonvera::win32::Utf8ToWide(body);
    return !text.empty();
  }
  bool hasNonAscii = false;
  size_t end = bytes.find('\0');
  if (end == std::string::npos) end = n;
  if (end == 0) return false;
  if (IsValidUtf8(bytes, 0, hasNonAscii) && hasNonAscii) {
    encoding = eEncUtf8;
    text = sonvera::win32::Utf8ToWide(std::string_view(bytes.data(), end));
    return !text.empty();
  }
  encoding = eEncAnsi;
  int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(end), nullptr, 0);
  if (needed <= 0) return false;
  text.resize(static_cast<size_t>(needed));
  int got = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(end), text.data(), needed);
  if (got <= 0) return false;
  text.resize(static_cast<size_t>(got));
  return true;
}

bool EncodeIniText(const std::wstring& fullText, int encoding, std::string& bytes) {
  bytes.clear();
  std::wstring_view text(fullText);
  text = text.substr(0, text.find(L'\0'));
  switch (encoding) {
    case eEncAnsi: {
      if (text.empty()) return true;
      int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
      if (needed <= 0) return false;
      bytes.resize(static_cast<size_t>(needed));
      int got = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), needed,
                                    nullptr, nullptr);
      if (got <= 0) return false;
      bytes.resize(static_cast<size_t>(got));
      return true;
    }
    case eEncUtf8Bom:
      bytes = "\xEF\xBB\xBF";
      bytes += sonvera::win32::WideToUtf8(text);
      return true;
    case eEncUtf8:
      bytes = sonvera::win32::WideToUtf8(text);
      return true;
    case eEncUtf16BE:
    case eEncUtf16LE:
    default: {
      std::vector<BYTE> le = sonvera::win32::WideToUtf16LeBytes(text);
      bool big = encoding == eEncUtf16BE;
      bytes.reserve(le.size() + 2);
      bytes += big ? "\xFE\xFF" : "\xFF\xFE";
      if (big) {
        for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
      }
      bytes.append(reinterpret_cast<const char*>(le.data()), le.size());
      return true;
    }
  }
}

// How long a save waits for a reader that holds the file without delete
// sharing.
constexpr DWORD kReplaceRetryMs = 3000;

bool WriteFileAtomically(const wchar_t* path, const std::string& bytes, const SECURITY_ATTRIBUTES* security) {
  static std::atomic<unsigned> counter{0};
  std::wstring target(path);
  wchar_t suffix[64];
  swprintf(suffix, 64, L".~%lx.%x.tmp", static_cast<unsigned long>(GetCurrentProcessId()), counter.fetch_add(1) + 1u);
  std::wstring temporary = target + suffix;

  // An existing file keeps its permissions across the rename.
  std::vector<BYTE> keptDescriptor;
  if (!security && FileExists(path)) {
    DWORD needed = 0;
    GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed > 0) {
      keptDescriptor.resize(needed);
      if (!GetFileSecurityW(path, DACL_SECURITY_INFORMATION, keptDescriptor.data(), needed, &needed))
        keptDescriptor.clear();
    }
  }

  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, const_cast<LPSECURITY_ATTRIBUTES>(security),
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD error = ERROR_SUCCESS;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD part = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, part, &written, nullptr)) {
      error = GetLastError();
      break;
    }
    if (written == 0) {
      error = ERROR_WRITE_FAULT;
      break;
    }
    done += written;
  }
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == ERROR_SUCCESS) error = GetLastError();
  if (error == ERROR_SUCCESS && !keptDescriptor.empty())
    SetFileSecurityW(temporary.c_str(), DACL_SECURITY_INFORMATION, keptDescriptor.data());
  if (error == ERROR_SUCCESS) {
    // A program that reads the file without delete sharing blocks the
    // replace for as long as it holds it open: wait a bounded time.
    DWORD start = GetTickCount();
    while (!MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = GetLastError();
      if (error != ERROR_SHARING_VIOLATION || GetTickCount() - start > kReplaceRetryMs) break;
      error = ERROR_SUCCESS;
      Sleep(2);
    }
  }
  if (error != ERROR_SUCCESS) {
    DeleteFileW(temporary.c_str());
    SetLastError(error);
    return false;
  }
  return true;
}

std::wstring NamedFileMutex::NameFor(const std::wstring& path) {
  std::wstring folded = FoldName(path);
  for (wchar_t& c : folded)
    if (c == L'/') c = L'\\';
  uint64_t hash = 1469598103934665603ull;
  for (wchar_t c : folded) {
    hash ^= static_cast<uint32_t>(c);
    hash *= 1099511628211ull;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\sonvera.ini.%016llx", static_cast<unsigned long long>(hash));
  return name;
}

NamedFileMutex::NamedFileMutex(const std::wstring& path, DWORD timeoutMs) {
  m_mutex = CreateMutexW(nullptr, FALSE, NameFor(path).c_str());
  if (!m_mutex) return;
  DWORD result = WaitForSingleObject(m_mutex, timeoutMs);
  // An abandoned mutex means a writer died while saving; its temporary file
  // never replaced the ini, so the file is whole and the mutex is ours.
  m_acquired = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  if (!m_acquired) SetLastError(result == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError());
}

NamedFileMutex::~NamedFileMutex() {
  if (m_mutex) {
    if (m_acquired) ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
  }
}

}  // namespace ini_detail
