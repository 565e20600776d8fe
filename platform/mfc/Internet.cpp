/*
 * Wraps WinINet handles in session, connection and file objects and turns most failures into
 * thrown CInternetException pointers. A session opens URLs directly or through a connection, and
 * both ways end in a CHttpFile that reads the response as bytes or lines. Status notifications are
 * routed by a process-wide, mutex-guarded map from handle to session, filled as handles are opened
 * while callbacks are enabled. Handles leave that map before they are closed. Files and
 * connections are returned as new objects that the caller must delete.
 */
#include "platform/mfc/Internet.h"

#include <cwchar>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/base/Text.h"

IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CHttpConnection, CObject)
IMPLEMENT_DYNAMIC(CInternetFile, CStdioFile)
IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)

namespace {

// Null means there is no text for the code; GetErrorMessage then shows the number alone.
const wchar_t* ErrorName(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_TIMEOUT: return L"The operation timed out";
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return L"The server name could not be resolved";
    case ERROR_INTERNET_CANNOT_CONNECT: return L"The connection to the server could not be established";
    case ERROR_INTERNET_CONNECTION_ABORTED: return L"The connection with the server was terminated";
    case ERROR_INTERNET_CONNECTION_RESET: return L"The connection with the server was reset";
    case ERROR_INTERNET_INVALID_URL: return L"The URL is invalid";
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: return L"The URL scheme could not be recognized";
    case ERROR_INTERNET_INVALID_CA: return L"The certificate authority is invalid or incorrect";
    case ERROR_INTERNET_SEC_CERT_CN_INVALID: return L"The certificate's host name is invalid";
    case ERROR_INTERNET_SEC_CERT_DATE_INVALID: return L"The certificate's date is invalid";
    case ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR: return L"A redirect from https to http was refused";
    case ERROR_HTTP_REDIRECT_FAILED: return L"The redirection failed";
    case ERROR_HTTP_HEADER_NOT_FOUND: return L"The requested header could not be located";
    default: return nullptr;
  }
}

// Must directly follow the failed call, before anything else can change the thread's last error.
void ThrowLast(DWORD_PTR context) { AfxThrowInternetException(context, GetLastError()); }

}  // namespace

BOOL CInternetException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (error == nullptr || maxError == 0) return FALSE;
  std::wstring text = L"WinINet error " + std::to_wstring(m_dwError);
  // With a known code both parts appear: 12002 gives "The operation timed out (WinINet error
  // 12002)".
  if (const wchar_t* name = ErrorName(m_dwError)) text = std::wstring(name) + L" (" + text + L")";
  std::wcsncpy(error, text.c_str(), maxError - 1);
  // wcsncpy leaves no terminator when the text fills its limit, so the last slot is set by hand
  // and long messages are cut.
  error[maxError - 1] = 0;
  return TRUE;
}

void AfxThrowInternetException(DWORD_PTR context, DWORD error) {
  // Zero stands for "use the last error", so it is read before the allocation below can disturb
  // it.
  if (error == 0) error = GetLastError();
  auto* e = new CInternetException(error);
  e->m_dwContext = context;
  // Thrown as a pointer in the MFC manner: handlers catch CInternetException* and release it with
  // Delete().
  throw e;
}

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD accessType, LPCWSTR proxyName,
                                   LPCWSTR proxyBypass, DWORD flags)
    : m_dwContext(context) {
  m_hSession = InternetOpenW(agent ? agent : L"sonvera", accessType, proxyName, proxyBypass, flags);
  // Throwing from the constructor means the destructor never runs; there is no handle to close at
  // this point.
  if (m_hSession == nullptr) ThrowLast(context);
}

CInternetSession::~CInternetSession() { Close(); }

// ---- status notifications ----

namespace {

std::mutex& SessionLock() {
  static std::mutex m;
  return m;
}
std::map<HINTERNET, CInternetSession*>& SessionOf() {
  // The map is deliberately left allocated, so objects destroyed late in process exit do not find
  // it gone.
  static auto* map = new std::map<HINTERNET, CInternetSession*>;
  return *map;
}
// The session whose OpenURL runs on this thread: its file's handle is not
// known yet while the first notifications come.
thread_local CInternetSession* t_opening = nullptr;

// The callback WinINet calls for notifications. It looks up the handle's session and falls back to
// the one opening a URL on this thread; with neither, the notification is dropped.
void SessionStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  CInternetSession* session = nullptr;
  {
    // The lock covers the lookup only. The handler may open or close files, which takes the same
    // non-recursive mutex and would deadlock if it were still held.
    std::lock_guard<std::mutex> g(SessionLock());
    auto it = SessionOf().find(handle);
    if (it != SessionOf().end()) session = it->second;
  }
  if (!session) session = t_opening;
  if (session) session->OnStatusCallback(context, status, info, length);
}

// Removes every handle that leads to this session, its requests included. The loop continues from
// the iterator erase returns, since the erased one is no longer valid.
void ForgetSession(CInternetSession* session) {
  std::lock_guard<std::mutex> g(SessionLock());
  for (auto it = SessionOf().begin(); it != SessionOf().end();)
    it = it->second == session ? SessionOf().erase(it) : std::next(it);
}

}  // namespace

namespace sonvera::mfc::detail {
void AttachToSession(HINTERNET handle, CInternetSession* session) {
  if (!handle || !session) return;
  std::lock_guard<std::mutex> g(SessionLock());
  // Assignment, not insert: if the system reuses a handle value, the new session replaces the old
  // entry.
  SessionOf()[handle] = session;
}
// Callers run this before InternetCloseHandle. Afterwards the value could already belong to a
// handle opened on another thread, and the erase would remove that one's entry.
void ForgetHandle(HINTERNET handle) {
  if (!handle) return;
  std::lock_guard<std::mutex> g(SessionLock());
  SessionOf().erase(handle);
}
}  // namespace sonvera::mfc::detail

BOOL CInternetSession::EnableStatusCallback(BOOL enable) {
  if (m_hSession == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (InternetSetStatusCallbackW(m_hSession, enable ? &SessionStatus : nullptr) == INTERNET_INVALID_STATUS_CALLBACK)
    return FALSE;
  // The flag changes only once WinINet has accepted the callback. Later opens read it to decide
  // whether to register their handle. Disabling forgets all handles of the session, and enabling
  // again registers the session handle alone.
  m_bCallbackEnabled = enable;
  if (enable) sonvera::mfc::detail::AttachToSession(m_hSession, this);
  else ForgetSession(this);
  return TRUE;
}

void CInternetSession::OnStatusCallback(DWORD_PTR, DWORD, LPVOID, DWORD) {}

// Forgetting comes first so that notifications raised by the close no longer find the session in
// the map. A repeated call does no harm, as the handle is null by then.
void CInternetSession::Close() {
  ForgetSession(this);
  if (m_hSession != nullptr) InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
  m_bCallbackEnabled = FALSE;
}

// ---- URLs ----

BOOL AfxParseURLEx(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port,
                   CString& userName, CString& password, DWORD flags) {
  // Outputs are reset before any test and filled only after the last one, so each FALSE return
  // leaves an unknown service, empty strings and the invalid port.
  serviceType = AFX_INET_SERVICE_UNK;
  server.Empty();
  object.Empty();
  userName.Empty();
  password.Empty();
  port = INTERNET_INVALID_PORT_NUMBER;
  if (!url) return FALSE;
  std::wstring text(url);
  const wchar_t* blanks = L" \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::wstring::npos) return FALSE;
  // Cuts surrounding blanks: for two spaces, five characters and a newline, first is 2, the last
  // index is 6, and the length is 6 - 2 + 1 = 5.
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

  // Every component fits in a buffer as long as the whole text.
  const DWORD size = static_cast<DWORD>(text.size() + 1);
  std::wstring scheme(size, L'\0'), host(size, L'\0'), user(size, L'\0'), pass(size, L'\0'), path(size, L'\0'),
      extra(size, L'\0');
  URL_COMPONENTSW uc{};
  uc.dwStructSize = sizeof uc;
  uc.lpszScheme = scheme.data();
  uc.dwSchemeLength = size;
  uc.lpszHostName = host.data();
  uc.dwHostNameLength = size;
  uc.lpszUserName = user.data();
  uc.dwUserNameLength = size;
  uc.lpszPassword = pass.data();
  uc.dwPasswordLength = size;
  uc.lpszUrlPath = path.data();
  uc.dwUrlPathLength = size;
  uc.lpszExtraInfo = extra.data();
  uc.dwExtraInfoLength = size;
  // Only the decode and escape flags reach WinINet; other bits in flags are ignored.
  if (!InternetCrackUrlW(text.c_str(), static_cast<DWORD>(text.size()), flags & (ICU_DECODE | ICU_ESCAPE), &uc))
    return FALSE;
  switch (uc.nScheme) {
    case INTERNET_SCHEME_FTP: serviceType = AFX_INET_SERVICE_FTP; break;
    case INTERNET_SCHEME_GOPHER: serviceType = AFX_INET_SERVICE_GOPHER; break;
    case INTERNET_SCHEME_HTTP: serviceType = AFX_INET_SERVICE_HTTP; break;
    case INTERNET_SCHEME_HTTPS: serviceType = AFX_INET_SERVICE_HTTPS; break;
    case INTERNET_SCHEME_FILE: serviceType = AFX_INET_SERVICE_FILE; break;
    case INTERNET_SCHEME_MAILTO: serviceType = AFX_INET_SERVICE_MAILTO; break;
    case INTERNET_SCHEME_NEWS: serviceType = AFX_INET_SERVICE_NEWS; break;
    // A URL that splits correctly still fails if its scheme has no service type here.
    default: return FALSE;
  }
  server = host.c_str();
  userName = user.c_str();
  password = pass.c_str();
  // The object is the path with the query or fragment joined on: "/a" and "?b=1" give "/a?b=1". If
  // both are empty it becomes "/", so a request always has a target.
  std::wstring obj = std::wstring(path.c_str()) + extra.c_str();
  if (obj.empty()) obj = L"/";
  object = obj.c_str();
  port = uc.nPort;
  return TRUE;
}

BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port) {
  CString user, password;
  return AfxParseURLEx(url, serviceType, server, object, port, user, password, 0);
}

CStdioFile* CInternetSession::OpenURL(LPCWSTR url, DWORD_PTR context, DWORD flags, LPCWSTR headers,
                                      DWORD headersLength) {
  // A header string given without a length is passed as -1, which tells WinINet to measure it up
  // to its terminator.
  if (headers != nullptr && headersLength == 0) headersLength = static_cast<DWORD>(-1);
  // Notifications come before the file's handle is known.
  struct Opening {
    // Saves the earlier value and restores it in the destructor, so t_opening is right again even
    // when ThrowLast leaves the function, or when a handler itself calls OpenURL. With callbacks
    // off it is null, so an outer session does not receive this one's notifications.
    explicit Opening(CInternetSession* s) : previous(t_opening) { t_opening = s->m_bCallbackEnabled ? s : nullptr; }
    ~Opening() { t_opening = previous; }
    CInternetSession* previous;
  } opening(this);
  // The ASCII and binary transfer bits are masked out, so passing them has no effect on the
  // request.
  HINTERNET h = InternetOpenUrlW(m_hSession, url, headers, headersLength,
                                 flags & ~(INTERNET_FLAG_TRANSFER_ASCII | INTERNET_FLAG_TRANSFER_BINARY), context);
  if (h == nullptr) ThrowLast(context);
  if (m_bCallbackEnabled) sonvera::mfc::detail::AttachToSession(h, this);
  return new CHttpFile(h, context);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, INTERNET_PORT port, LPCWSTR userName,
                                                     LPCWSTR password) {
  return GetHttpConnection(server, 0, port, userName, password);
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, DWORD flags, INTERNET_PORT port,
                                                     LPCWSTR userName, LPCWSTR password) {
  // WinINet gets 0 for flags; the caller's flags are stored in the connection, where OpenRequest
  // consults them.
  HINTERNET h = InternetConnectW(m_hSession, server, port, userName, password, INTERNET_SERVICE_HTTP, 0, m_dwContext);
  if (h == nullptr) ThrowLast(m_dwContext);
  if (m_bCallbackEnabled) sonvera::mfc::detail::AttachToSession(h, this);
  return new CHttpConnection(this, h, flags, m_dwContext);
}

// Handles only options whose value is a DWORD; the last parameter is ignored.
BOOL CInternetSession::SetOption(DWORD option, DWORD value, DWORD) {
  return InternetSetOptionW(m_hSession, option, &value, sizeof(value));
}

BOOL CInternetSession::QueryOption(DWORD option, DWORD& value) const {
  DWORD size = sizeof(value);
  return InternetQueryOptionW(m_hSession, option, &value, &size);
}

// Keeps a plain pointer to the session, which OpenRequest follows, so the session must outlive the
// connection.
CHttpConnection::CHttpConnection(CInternetSession* session, HINTERNET connection, DWORD flags, DWORD_PTR context)
    : m_pSession(session), m_hConnection(connection), m_dwFlags(flags), m_dwContext(context) {}

CHttpConnection::~CHttpConnection() { Close(); }

void CHttpConnection::Close() {
  sonvera::mfc::detail::ForgetHandle(m_hConnection);
  if (m_hConnection != nullptr) InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

CHttpFile* CHttpConnection::OpenRequest(LPCWSTR verb, LPCWSTR objectName, LPCWSTR referer, DWORD_PTR context,
                                        LPCWSTR* acceptTypes, LPCWSTR version, DWORD flags) {
  // Of the connection's flags only INTERNET_FLAG_SECURE is added, so every request on a secure
  // connection is secure even if the caller leaves the flag out.
  HINTERNET h = HttpOpenRequestW(m_hConnection, verb, objectName, version, referer, acceptTypes,
                                 flags | (m_dwFlags & INTERNET_FLAG_SECURE), context);
  if (h == nullptr) ThrowLast(context);
  if (m_pSession && m_pSession->m_bCallbackEnabled) sonvera::mfc::detail::AttachToSession(h, m_pSession);
  return new CHttpFile(h, context);
}

CHttpFile* CHttpConnection::OpenRequest(int verb, LPCWSTR objectName, LPCWSTR referer, DWORD_PTR context,
                                        LPCWSTR* acceptTypes, LPCWSTR version, DWORD flags) {
  // Indexed directly by the HTTP_VERB_ constants, so the order must match their values, starting
  // with POST at 0. The range test below guards the index.
  static const wchar_t* const verbs[] = {L"POST", L"GET", L"HEAD", L"PUT", L"LINK", L"DELETE", L"UNLINK"};
  if (verb < HTTP_VERB_POST || verb > HTTP_VERB_UNLINK) AfxThrowInvalidArgException();
  return OpenRequest(verbs[verb], objectName, referer, context, acceptTypes, version, flags);
}

CInternetFile::CInternetFile(HINTERNET file, DWORD_PTR context) : m_hFile2(file), m_dwContext(context) {}

CInternetFile::~CInternetFile() { Abort(); }

// Bytes that GetByte fetched ahead are handed out first, so Read and ReadString can be mixed
// without losing data.
UINT CInternetFile::Read(void* buffer, UINT count) {
  UINT done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < count && m_pendingPos < m_pending.size()) out[done++] = m_pending[m_pendingPos++];
  // Returns what was buffered without topping it up: with 10 bytes pending, a request for 100
  // yields 10. Callers should loop until a nonzero request returns 0, which marks the end.
  if (done > 0 || count == 0) {
    m_position += done;
    return done;
  }
  DWORD n = 0;
  if (!InternetReadFile(m_hFile2, buffer, count, &n)) ThrowLast(m_dwContext);
  m_position += n;
  return n;
}

// Fetches up to 4096 bytes at a time and returns one as 0 to 255, or -1 at the end. m_position
// advances per byte handed out, not per byte fetched.
int CInternetFile::GetByte() {
  if (m_pendingPos >= m_pending.size()) {
    m_pending.resize(4096);
    m_pendingPos = 0;
    DWORD n = 0;
    if (!InternetReadFile(m_hFile2, m_pending.data(), static_cast<DWORD>(m_pending.size()), &n)) {
      // The buffer was already enlarged for the read; clearing it keeps a later call from
      // returning those filler zeros as data.
      m_pending.clear();
      ThrowLast(m_dwContext);
    }
    m_pending.resize(n);
    if (n == 0) return -1;
  }
  ++m_position;
  return m_pending[m_pendingPos++];
}

BOOL CInternetFile::ReadString(CString& text) {
  std::string line;
  int c = GetByte();
  // FALSE only when no byte is left. A blank line returns TRUE with empty text, so loops must test
  // the result and not the string.
  if (c < 0) {
    text.Empty();
    return FALSE;
  }
  for (; c >= 0 && c != '\n'; c = GetByte()) line.push_back(static_cast<char>(c));
  // Strips the carriage return of a CRLF pair: "ab\r\n" gives "ab".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::wstring w;
  // Decoding waits for the whole line, so a multi-byte character split between two fetches stays
  // intact. If the line is not valid UTF-8, each byte becomes the character of the same value: a
  // lone 0xE9 becomes U+00E9.
  if (!sonvera::win32::Utf8ToWideStrict(line, w)) {
    w.clear();
    for (unsigned char b : line) w.push_back(static_cast<wchar_t>(b));
  }
  text = w.c_str();
  return TRUE;
}

// Unlike the CString overload, this keeps the line ending and widens each byte without decoding
// UTF-8. With maxChars 4, "abcdef" comes back as "abc" and then "def"; one slot is kept for the
// terminator.
LPWSTR CInternetFile::ReadString(LPWSTR buffer, UINT maxChars) {
  if (buffer == nullptr || maxChars == 0) return nullptr;
  UINT n = 0;
  while (n + 1 < maxChars) {
    const int c = GetByte();
    if (c < 0) break;
    buffer[n++] = static_cast<wchar_t>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n == 0 ? nullptr : buffer;
}

// The response is a forward-only stream, so writing and seeking throw.
void CInternetFile::Write(const void*, UINT) { AfxThrowNotSupportedException(); }

ULONGLONG CInternetFile::Seek(LONGLONG, UINT) { AfxThrowNotSupportedException(); }

// Gives the Content-Length header as a 32-bit number. Zero can also mean that the header is
// absent, so it does not prove an empty body.
ULONGLONG CInternetFile::GetLength() const {
  DWORD value = 0, size = sizeof(value);
  if (HttpQueryInfoW(m_hFile2, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &value, &size, nullptr))
    return value;
  return 0;
}

void CInternetFile::Close() { Abort(); }

// Shared by Close and the destructor. Clearing the handle makes repeated calls harmless; the
// object itself still has to be deleted.
void CInternetFile::Abort() {
  sonvera::mfc::detail::ForgetHandle(m_hFile2);
  if (m_hFile2 != nullptr) InternetCloseHandle(m_hFile2);
  m_hFile2 = nullptr;
}

BOOL CHttpFile::AddRequestHeaders(LPCWSTR headers, DWORD flags, int headersLength) {
  return HttpAddRequestHeadersW(m_hFile2, headers, static_cast<DWORD>(headersLength), flags);
}

BOOL CHttpFile::AddRequestHeaders(const CString& headers, DWORD flags) {
  return AddRequestHeaders(headers.GetString(), flags, headers.GetLength());
}

BOOL CHttpFile::SendRequest(LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength) {
  if (headers != nullptr && headersLength == 0) headersLength = static_cast<DWORD>(-1);
  // Failure throws, so the BOOL result is TRUE whenever the call returns. This reports sending
  // only; the server's verdict comes from QueryInfoStatusCode.
  if (!HttpSendRequestW(m_hFile2, headers, headersLength, optional, optionalLength)) ThrowLast(m_dwContext);
  return TRUE;
}

BOOL CHttpFile::SendRequest(const CString& headers, LPVOID optional, DWORD optionalLength) {
  return SendRequest(headers.GetString(), static_cast<DWORD>(headers.GetLength()), optional, optionalLength);
}

BOOL CHttpFile::QueryInfo(DWORD infoLevel, CString& text, LPDWORD index) const {
  DWORD size = 0;
  // The size probe works on a copy of the index, so only the real query below can advance the
  // caller's value.
  DWORD probeIndex = index ? *index : 0;
  // A probe without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the
  // size in bytes; any other outcome means there is nothing to fetch.
  if (HttpQueryInfoW(m_hFile2, infoLevel, nullptr, &size, index ? &probeIndex : nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FALSE;
  std::wstring buffer(size / sizeof(wchar_t), L'\0');
  if (!HttpQueryInfoW(m_hFile2, infoLevel, buffer.data(), &size, index)) return FALSE;
  // After success, size no longer counts the terminator, so this trims the buffer to the text
  // itself.
  buffer.resize(size / sizeof(wchar_t));
  // RAW_HEADERS separates its lines with nulls: keep them all
  text = CString(buffer.data(), static_cast<int>(buffer.size()));
  return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD infoLevel, DWORD& value, LPDWORD index) const {
  DWORD size = sizeof(value);
  // The number flag makes WinINet convert the header to a DWORD; a header that is not numeric
  // makes the call fail.
  return HttpQueryInfoW(m_hFile2, infoLevel | HTTP_QUERY_FLAG_NUMBER, &value, &size, index);
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& statusCode) const { return QueryInfo(HTTP_QUERY_STATUS_CODE, statusCode); }
