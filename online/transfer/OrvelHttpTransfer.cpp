/*
 * Downloads one web address into a file through WinINet. Download, DownloadToFile and Fetch each
 * split the address into members with Crack and hand over to Run, which opens session, connection
 * and request, judges the status and lets Receive store the body. Receive writes to a ".part" file
 * beside the target and moves it into place only when the body is complete. Settings, results and
 * handles are all members, so one object can carry only one transfer at a time. Fetch adds size,
 * time and cancel limits and reports why it ended, where the other two only tell success from
 * failure.
 */
#include "online/transfer/OrvelHttpTransfer.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "foundation/TextCase.h"
#include "platform/shlwapi/WinInetUrl.h"
#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/wininet/WinInet.h"

namespace {

// The transfer's texts.
const wchar_t kNoInternet[] = L"Keine Verbindung zum Internet.";                              // 62142
const wchar_t kInvalidTarget[] = L"Invalid server or file specified.";                        // 62144
const wchar_t kOpenFailed[] = L"Opening internet subsystem failed.";                          // 62143
const wchar_t kConnecting[] = L"Verbindung zum Server wird hergestellt";                      // 62145
const wchar_t kNoServer[] = L"Keine Verbindung zum Server.";                                  // 62141
const wchar_t kSending[] = L"Anfrage senden";                                                 // 62146
const wchar_t kRequestFailed[] = L"\u00d6ffnen der Datei auf dem Server fehlgeschlagen!";     // 62140
const wchar_t kTransferring[] = L"Datei wird \u00fcbertragen...";                             // 62137
const wchar_t kDone[] = L"Fertig.";                                                           // 62148
const wchar_t kTransferFailed[] = L"Datei\u00fcbertragung fehlgeschlagen!";                   // 62138
const wchar_t kAnswerTransfer[] = L"Antwort wird \u00fcbertragen";                            // 62147
const wchar_t kServerFailed[] = L"Serverfehler! Datei\u00fcbertragung fehlgeschlagen!";       // 62139
const wchar_t kOverwrite[] = L"Die Datei \n'%ls' \nexistiert bereits! Soll sie \u00fcberschrieben werden?";  // 62150
const wchar_t kLoading[] = L"Lade vom HTTP-Server";                                           // 62615
const wchar_t kUserAgent[] = L"sonvera";

// Goes to the asker with the question, so that a replacement can recognise it without comparing
// texts; DefaultAsker ignores it.
constexpr UINT kOverwriteId = 62150;

// Shared by all objects: while one Download or DownloadToFile runs, a second one anywhere in the
// process returns as failed at once instead of waiting. Fetch neither reads nor sets it.
std::atomic<bool> g_busy{false};

int DefaultAsker(UINT, const wchar_t* text, UINT flags) { return MessageBoxW(nullptr, text, L"", flags); }
// Null selects DefaultAsker, so SetAsker(nullptr) brings the message box back.
COrvelHttpTransfer::Asker g_asker = nullptr;

int Ask(UINT id, const wchar_t* text, UINT flags) { return (g_asker != nullptr ? g_asker : DefaultAsker)(id, text, flags); }

// A directory of that name does not count as an existing file.
bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The temporary file beside the target.
std::wstring TemporaryPath(const std::wstring& target) { return target + L".part"; }

using sonvera::text::Lower;

// The path with its extension (after the last dot of the file name)
// replaced.
std::wstring WithExtension(const std::wstring& path, const wchar_t* extension) {
  // A dot before the last separator belongs to a folder: "C:\a.b\song" becomes "C:\a.b\song.mp3",
  // while "C:\a.b\song.tmp" loses its ".tmp" first.
  const size_t slash = path.find_last_of(L"\\/");
  const size_t dot = path.rfind(L'.');
  const std::wstring stem = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)
                                ? path.substr(0, dot)
                                : path;
  return stem + L"." + extension;
}

}  // namespace

void COrvelHttpTransfer::SetAsker(Asker asker) { g_asker = asker; }

COrvelHttpTransfer::COrvelHttpTransfer() = default;

COrvelHttpTransfer::~COrvelHttpTransfer() {
  CloseHandles();
  if (m_hFile != nullptr) CloseHandle(m_hFile);
}

// Closes from the inside out, request before connection before session, and clears the members so
// that a repeated call does nothing. Run calls this only at its start, so the handles of a
// finished transfer stay open until the next run or the destructor.
void COrvelHttpTransfer::CloseHandles() {
  if (m_hRequest != nullptr) InternetCloseHandle(m_hRequest);
  if (m_hConnection != nullptr) InternetCloseHandle(m_hConnection);
  if (m_hSession != nullptr) InternetCloseHandle(m_hSession);
  m_hRequest = m_hConnection = m_hSession = nullptr;
}

void COrvelHttpTransfer::ReportStatus(const wchar_t* text) {
  if (observer != nullptr) observer->Status(text);
}

void COrvelHttpTransfer::ReportError(const wchar_t* text) {
  if (observer != nullptr) observer->Error(text);
}

// The members are cleared first, so a failed call leaves no host or password of an earlier address
// behind.
bool COrvelHttpTransfer::Crack(const wchar_t* url) {
  m_scheme.clear();
  m_host.clear();
  m_user.clear();
  m_password.clear();
  m_path.clear();
  m_extra.clear();
  m_port = 0;
  m_bSecure = false;
  if (url == nullptr) return false;
  wchar_t scheme[260] = {}, host[260] = {}, user[260] = {}, password[260] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 260;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 260;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 260;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 260;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 2048;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 2048;
  // Decoding needs the caller's own buffers, because the decoded text cannot be pointed to inside
  // the address. A part that does not fit its buffer makes the call fail, and the address counts
  // as invalid.
  if (!InternetCrackUrlW(url, 0, ICU_DECODE, &parts)) return false;
  m_scheme = scheme;
  m_host = host;
  m_user = user;
  m_password = password;
  m_path = path;
  m_extra = extra;
  m_port = parts.nPort;
  m_bSecure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

int COrvelHttpTransfer::Download(const wchar_t* url, int size, const wchar_t* target, int, bool limit,
                                 DWORD resumeLow, DWORD resumeHigh, bool ask) {
  // Claims the flag and tests it in one step. Every path after this must reach the release below;
  // an early return in between would block all later downloads.
  if (g_busy.exchange(true)) return 0;
  // A size of 0 or a null target keeps the value the object already has.
  if (size != 0) expectedSize = size;
  if (target != nullptr) targetPath = target;
  limitToExpected = limit;
  m_resumeLow = resumeLow;
  m_resumeHigh = resumeHigh;
  askUser = ask;
  int result = 0;
  if (Crack(url)) result = Run();
  g_busy = false;
  return result;
}

bool COrvelHttpTransfer::DownloadToFile(const wchar_t* url, std::wstring& target, bool noQuestions,
                                        bool skipExistingFile) {
  if (g_busy.exchange(true)) return false;
  targetPath = target;
  askUser = !noQuestions;
  skipExisting = skipExistingFile;
  setExtensionFromType = true;
  limitToExpected = false;
  m_resumeLow = m_resumeHigh = 0;
  int result = 0;
  if (Crack(url)) result = Run();
  // Handed back even after a failure, since SendRequest may have changed the extension to suit the
  // content type.
  target = targetPath;
  g_busy = false;
  return result != 0;
}

bool COrvelHttpTransfer::IsWebAddress(const std::wstring& url) {
  const std::wstring lower = Lower(url);
  size_t hostStart = 0;
  if (lower.rfind(L"http://", 0) == 0)
    hostStart = 7;
  else if (lower.rfind(L"https://", 0) == 0)
    hostStart = 8;
  else
    return false;
  if (url.size() <= hostStart || url[hostStart] == L'/' || url[hostStart] == L':') return false;
  for (wchar_t c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

bool COrvelHttpTransfer::HasListedExtension(const std::vector<std::wstring>& extensions) const {
  if (extensions.empty()) return true;
  // Only the path is lowered and the dot stays in the compared part, so the list must hold entries
  // like ".mp3" in lower case. A slash after the last dot, as in "/dir.mp3/file", means the file
  // has no extension. The query does not disturb this, as Crack keeps it in m_extra.
  const std::wstring path = Lower(m_path);
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || path.find(L'/', dot) != std::wstring::npos) return false;
  const std::wstring extension = path.substr(dot);
  for (const std::wstring& known : extensions)
    if (extension == known) return true;
  return false;
}

EHttpFetch COrvelHttpTransfer::Fetch(const wchar_t* url, const std::wstring& target, const SHttpFetchLimits& limits) {
  // The order matters: the host and extension checks read members that Crack fills. As with every
  // result other than ok, the target is deleted, even a file that was there before the call.
  if (url == nullptr || !IsWebAddress(url) || !Crack(url) || m_host.empty() || !HasListedExtension(limits.extensions)) {
    DeleteFileW(target.c_str());
    return EHttpFetch::refused;
  }
  // Resets what an earlier Download or DownloadToFile on this object may have left, such as a
  // resume position or skipExisting.
  targetPath = target;
  askUser = false;
  skipExisting = false;
  setExtensionFromType = false;
  limitToExpected = false;
  saveErrorBody = false;
  expectedSize = 0;
  blockSize = 16384;
  m_resumeLow = m_resumeHigh = 0;
  // Borrowed from the caller for the duration of Run. A non-null pointer is also what switches the
  // limit checks on in Run and Receive.
  m_limits = &limits;
  // The assumed reason; Run and Receive replace it only when a limit or the cancel flag ends the
  // transfer.
  m_fetchEnd = EHttpFetch::failed;
  const int done = Run();
  m_limits = nullptr;
  EHttpFetch result = done != 0 ? EHttpFetch::ok : m_fetchEnd;
  if (result == EHttpFetch::ok && bytesWritten == 0) result = EHttpFetch::empty;
  if (result != EHttpFetch::ok) DeleteFileW(target.c_str());
  return result;
}

int COrvelHttpTransfer::Run() {
  errorBodyWritten = false;
  DWORD flags = 0;
  if (autoDial && !InternetGetConnectedState(&flags, 0)) InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr);
  // Asked again because dialling may have helped. With reportNoConnection off, the transfer is
  // attempted even if the system reports no connection.
  if (!InternetGetConnectedState(&flags, 0) && reportNoConnection) {
    ReportError(kNoInternet);
    return 0;
  }
  if (m_host.empty() || m_path.empty()) {
    ReportError(kInvalidTarget);
    return 0;
  }
  CloseHandles();
  m_hSession = InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (m_hSession == nullptr) {
    ReportError(kOpenFailed);
    return 0;
  }
  // Set before connecting, because the connection and request handles take their options from the
  // session. The time applies to the connecting and to each receive, not to the whole transfer.
  if (m_limits != nullptr && m_limits->timeoutMs != 0) {
    DWORD timeout = m_limits->timeoutMs;
    InternetSetOptionW(m_hSession, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    InternetSetOptionW(m_hSession, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  }
  ReportStatus(kConnecting);
  const WORD port = m_port != 0 ? m_port : (m_bSecure ? INTERNET_DEFAULT_HTTPS_PORT : 80);
  // Credentials only when the address names them.
  const bool login = !m_user.empty();
  m_hConnection = InternetConnectW(m_hSession, m_host.c_str(), port, login ? m_user.c_str() : nullptr,
                                   login ? m_password.c_str() : nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (m_hConnection == nullptr) {
    ReportError(kNoServer);
    return 0;
  }
  ReportStatus(kSending);
  const std::wstring object = m_path + m_extra;
  LPCWSTR accept[] = {L"*/*", nullptr};
  m_hRequest = HttpOpenRequestW(m_hConnection, nullptr, object.c_str(), nullptr, nullptr, accept,
                                INTERNET_FLAG_NO_CACHE_WRITE | (m_bSecure ? INTERNET_FLAG_SECURE : 0), 0);
  if (m_hRequest == nullptr || !SendRequest()) {
    ReportError(kRequestFailed);
    return 0;
  }
  if (CheckStatus()) {
    // Spares reading a body already announced as too large. A missing length leaves
    // m_nContentLength at 0 and passes here, so Receive counts the bytes as well.
    if (m_limits != nullptr && m_limits->maxBytes != 0 && m_nContentLength > m_limits->maxBytes) {
      m_fetchEnd = EHttpFetch::tooLarge;
      return 0;
    }
    ReportStatus(kTransferring);
    if (Receive()) {
      ReportStatus(kDone);
      return 1;
    }
    ReportError(kTransferFailed);
    return 0;
  }
  if (!saveErrorBody || statusCode < 0) return 0;
  // Must be set before Receive, which then leaves an existing target alone. Even a stored error
  // answer makes Run return 0.
  errorBodyWritten = true;
  ReportStatus(kAnswerTransfer);
  if (Receive()) {
    ReportStatus(kDone);
  } else {
    ReportError(kServerFailed);
  }
  return 0;
}

bool COrvelHttpTransfer::SendRequest() {
  m_nContentLength = 0;
  if (m_resumeLow != 0 || m_resumeHigh != 0) {
    wchar_t range[64];
    std::swprintf(range, 64, L"Range: bytes=%u-\r\n", static_cast<unsigned>(m_resumeLow));
    // A length of -1 tells WinINet that the header is null-terminated. For a resume position of
    // 1000 the line asks for "bytes=1000-", everything from that byte on.
    HttpAddRequestHeadersW(m_hRequest, range, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);
  }
  if (!HttpSendRequestW(m_hRequest, nullptr, 0, nullptr, 0)) return false;
  wchar_t text[64] = {};
  DWORD size = sizeof(text);
  if (HttpQueryInfoW(m_hRequest, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) {
    m_nContentLength = std::wcstoull(text, nullptr, 10);
  }
  wchar_t type[64] = {};
  // The previous query overwrote size with the length of its own result, so the full buffer size
  // is given again.
  size = sizeof(type);
  contentType = HttpQueryInfoW(m_hRequest, HTTP_QUERY_CONTENT_TYPE, type, &size, nullptr) ? type : L"";
  // Has to happen before Receive, which derives the existence check and the temporary name from
  // targetPath. The whole type is compared, so any other type, or one with parameters after it,
  // keeps the extension.
  if (setExtensionFromType) {
    const std::wstring lower = Lower(contentType);
    const wchar_t* extension = nullptr;
    if (lower == L"audio/mpeg") extension = L"mp3";
    if (lower == L"audio/ogg") extension = L"ogg";
    if (lower == L"audio/x-ms-wma") extension = L"wma";
    if (extension != nullptr) targetPath = WithExtension(targetPath, extension);
  }
  return true;
}

// A statusCode of -1 means no readable status was received; Run then does not try to store an
// error body.
bool COrvelHttpTransfer::CheckStatus() {
  wchar_t text[128] = {};
  DWORD size = sizeof(text);
  if (!HttpQueryInfoW(m_hRequest, HTTP_QUERY_STATUS_CODE, text, &size, nullptr)) {
    statusCode = -1;
    return false;
  }
  int code = 0;
  if (std::swscanf(text, L"%i", &code) != 1) {
    statusCode = -1;
    wchar_t message[256];
    std::swprintf(message, 256, L" Unable to parse ReturnCode from server, server answer was \"%ls\"", text);
    ReportError(message);
    return false;
  }
  statusCode = code;
  if ((code >= 200 && code <= 203) || code == 206) return true;
  if (reportServerError) {
    wchar_t message[256];
    std::swprintf(message, 256, L"Server error occured,\"%ls\"", text);
    ReportError(message);
  }
  return false;
}

// The first resumeLow bytes of the existing target into the new file.
bool COrvelHttpTransfer::StartResumedFile(HANDLE file) {
  HANDLE source = CreateFileW(targetPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) return false;
  std::vector<char> buffer(65536);
  uint64_t left = m_resumeLow;
  bool ok = true;
  while (ok && left > 0) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(left < buffer.size() ? left : buffer.size());
    // A target shorter than the resume position is a failure, since the new bytes would otherwise
    // follow at the wrong offset. For 100000 bytes the loop copies 65536 and then 34464.
    if (!ReadFile(source, buffer.data(), want, &read, nullptr) || read == 0) {
      ok = false;
      break;
    }
    DWORD written = 0;
    ok = WriteFile(file, buffer.data(), read, &written, nullptr) && written == read;
    left -= read;
  }
  CloseHandle(source);
  return ok;
}

bool COrvelHttpTransfer::Receive() {
  if (m_hRequest == nullptr) return false;
  if (m_hFile != nullptr) {
    CloseHandle(m_hFile);
    m_hFile = nullptr;
  }
  const bool exists = FileExists(targetPath);
  // An error answer never replaces a file that is there.
  if (errorBodyWritten && exists) return false;
  // Only a 206 answer continues the old file. A server that ignores the range sends 200 with the
  // whole body, which is then handled as a fresh download, including the question about
  // overwriting.
  const bool resumed = statusCode == 206 && m_resumeLow != 0;
  if (exists && !resumed) {
    if (askUser) {
      std::vector<wchar_t> question(targetPath.size() + 256);
      std::swprintf(question.data(), question.size(), kOverwrite, targetPath.c_str());
      if (Ask(kOverwriteId, question.data(), MB_YESNO) != IDYES) return false;
    }
    // Counts as success although nothing is read from the server.
    if (skipExisting) return true;
  }
  const std::wstring temporary = TemporaryPath(targetPath);
  // CREATE_ALWAYS discards what an interrupted run left under this name. The target itself stays
  // untouched until the move at the end.
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  m_hFile = file;
  bool ok = true;
  if (resumed) ok = StartResumedFile(file);
  // Counts received bytes only, without those copied from the old file.
  bytesWritten = 0;
  if (ok && observer != nullptr && expectedSize != 0) observer->Begin(kLoading, 0, expectedSize);
  std::vector<char> buffer(static_cast<size_t>(blockSize > 0 ? blockSize : 1024));
  int read = 0;
  uint64_t received = 0;
  while (ok) {
    // Looked at once per block, so a cancel takes effect after the read in progress has returned.
    if (m_limits != nullptr && m_limits->cancel != nullptr && m_limits->cancel->load()) {
      m_fetchEnd = EHttpFetch::cancelled;
      ok = false;
      break;
    }
    DWORD want = static_cast<DWORD>(buffer.size());
    // Shortens the last read: with 2500 bytes expected and blocks of 1024, full reads ask for
    // 1024, 1024 and then 452. Without the limit an answer may run past the expected size.
    if (limitToExpected && expectedSize > 0) {
      const int left = expectedSize - read;
      if (left <= 0) break;
      if (static_cast<DWORD>(left) < want) want = static_cast<DWORD>(left);
    }
    DWORD got = 0;
    if (!InternetReadFile(m_hRequest, buffer.data(), want, &got)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes is the regular end of the body; a failed read is a broken
    // transfer.
    if (got == 0) break;
    received += got;
    // Checked before writing, so the block that passes the limit does not reach the file.
    if (m_limits != nullptr && m_limits->maxBytes != 0 && received > m_limits->maxBytes) {
      m_fetchEnd = EHttpFetch::tooLarge;
      ok = false;
      break;
    }
    if (!Write(buffer.data(), got)) {
      ok = false;
      break;
    }
    read += static_cast<int>(got);
    if (expectedSize > 0 && read == expectedSize) break;
    // A refusal by the observer is treated like a failure, and the partial file is deleted.
    if (observer != nullptr && !observer->ShouldContinue()) ok = false;
  }
  // Closed before the move, because the file was opened without sharing and could not be renamed
  // while open.
  CloseHandle(m_hFile);
  m_hFile = nullptr;
  if (ok) ok = MoveFileExW(temporary.c_str(), targetPath.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  if (!ok) DeleteFileW(temporary.c_str());
  return ok;
}

bool COrvelHttpTransfer::Write(const void* bytes, DWORD count) {
  if (m_hFile == nullptr) return false;
  DWORD written = 0;
  // A short write, for example on a full disk, counts as a failure too.
  if (!WriteFile(m_hFile, bytes, count, &written, nullptr) || written != count) return false;
  bytesWritten += static_cast<int>(count);
  // Follows the same condition as Begin in Receive, so progress is reported only when a size is
  // known.
  if (observer != nullptr && expectedSize != 0) observer->Progress(bytesWritten);
  return true;
}
