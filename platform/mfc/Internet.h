#pragma once
// The framework's WinINet classes: a session, an HTTP connection, an HTTP
// file (a request whose reply is read like a file) and the exception they
// throw, over the WinINet calls of platform/wininet.

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/StdioFile.h"
#include "platform/mfc/String.h"
#include "platform/wininet/WinInet.h"

#define AFX_INET_SERVICE_FTP 1
#define AFX_INET_SERVICE_GOPHER 2
#define AFX_INET_SERVICE_HTTP 3
#define AFX_INET_SERVICE_UNK 0x1000
#define AFX_INET_SERVICE_FILE (AFX_INET_SERVICE_UNK + 1)
#define AFX_INET_SERVICE_MAILTO (AFX_INET_SERVICE_UNK + 2)
#define AFX_INET_SERVICE_NEWS (AFX_INET_SERVICE_UNK + 5)
#define AFX_INET_SERVICE_HTTPS (AFX_INET_SERVICE_UNK + 11)
#define HTTP_VERB_POST 0
#define HTTP_VERB_GET 1
#define HTTP_VERB_HEAD 2
#define HTTP_VERB_PUT 3
#define HTTP_VERB_LINK 4
#define HTTP_VERB_DELETE 5
#define HTTP_VERB_UNLINK 6

// A WinINet error code (m_dwError) with the context of the call.
class CInternetException : public CException {
 public:
  DECLARE_DYNAMIC(CInternetException)
  explicit CInternetException(DWORD error) : m_dwError(error) {}
  // "WinINet error NNNNN" with the error's name where it is one of the
  // common ones.
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  DWORD_PTR m_dwContext = 0;
  DWORD m_dwError;
};

[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);

// Splits a URL into its service, server, object (path and extra
// information, "/" when both are empty) and port (the scheme's default
// when none is given). Leading and trailing blanks are ignored. FALSE, with
// the service AFX_INET_SERVICE_UNK, for an empty text, one that is not a
// URL, or a scheme that is not a known service. flags go to
// InternetCrackUrlW (ICU_DECODE unescapes the parts).
BOOL AfxParseURL(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port);
BOOL AfxParseURLEx(LPCWSTR url, DWORD& serviceType, CString& server, CString& object, INTERNET_PORT& port,
                   CString& userName, CString& password, DWORD flags = 0);

class CHttpFile;
class CHttpConnection;

class CInternetSession : public CObject {
 public:
  DECLARE_DYNAMIC(CInternetSession)
  // Opens the WinINet session; throws CInternetException* when it cannot.
  explicit CInternetSession(LPCWSTR agent = nullptr, DWORD_PTR context = 1,
                            DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCWSTR proxyName = nullptr,
                            LPCWSTR proxyBypass = nullptr, DWORD flags = 0);
  ~CInternetSession() override;
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // http and https URLs only; the reply's headers have arrived. The caller
  // deletes the file. Throws CInternetException*.
  CStdioFile* OpenURL(LPCWSTR url, DWORD_PTR context = 1, DWORD flags = INTERNET_FLAG_TRANSFER_ASCII,
                      LPCWSTR headers = nullptr, DWORD headersLength = 0);
  CHttpConnection* GetHttpConnection(LPCWSTR server, INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                     LPCWSTR userName = nullptr, LPCWSTR password = nullptr);
  CHttpConnection* GetHttpConnection(LPCWSTR server, DWORD flags, INTERNET_PORT port, LPCWSTR userName = nullptr,
                                     LPCWSTR password = nullptr);
  BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);
  BOOL QueryOption(DWORD option, DWORD& value) const;
  DWORD_PTR GetContext() const { return m_dwContext; }
  // Routes WinINet's status notifications of this session and of the
  // connections and files opened through it to OnStatusCallback. Enable it
  // before opening them. FALSE when the session is closed.
  BOOL EnableStatusCallback(BOOL enable = TRUE);
  virtual void Close();
  operator HINTERNET() const { return m_hSession; }

  // Called on the thread whose call made the progress, with the context of
  // the handle the status is about and WinINet's status code and data.
  virtual void OnStatusCallback(DWORD_PTR context, DWORD internetStatus, LPVOID statusInformation,
                                DWORD statusInformationLength);

 protected:
  HINTERNET m_hSession = nullptr;
  DWORD_PTR m_dwContext;
  BOOL m_bCallbackEnabled = FALSE;

 private:
  friend class CHttpConnection;
  friend class CInternetFile;
};

namespace sonvera::mfc::detail {
// Which session a handle opened through the classes belongs to, for the
// status notifications; Forget when the handle is closed.
void AttachToSession(HINTERNET handle, CInternetSession* session);
void ForgetHandle(HINTERNET handle);
}  // namespace sonvera::mfc::detail

class CHttpConnection : public CObject {
 public:
  DECLARE_DYNAMIC(CHttpConnection)
  CHttpConnection(CInternetSession* session, HINTERNET connection, DWORD flags, DWORD_PTR context);
  ~CHttpConnection() override;
  CHttpConnection(const CHttpConnection&) = delete;
  CHttpConnection& operator=(const CHttpConnection&) = delete;

  // The caller deletes the file. Throws CInternetException*.
  CHttpFile* OpenRequest(LPCWSTR verb, LPCWSTR objectName, LPCWSTR referer = nullptr, DWORD_PTR context = 1,
                         LPCWSTR* acceptTypes = nullptr, LPCWSTR version = nullptr,
                         DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
  CHttpFile* OpenRequest(int verb, LPCWSTR objectName, LPCWSTR referer = nullptr, DWORD_PTR context = 1,
                         LPCWSTR* acceptTypes = nullptr, LPCWSTR version = nullptr,
                         DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);
  virtual void Close();
  operator HINTERNET() const { return m_hConnection; }

 protected:
  CInternetSession* m_pSession;
  HINTERNET m_hConnection;
  DWORD m_dwFlags;
  DWORD_PTR m_dwContext;
};

// Reading goes through InternetReadFile; the file has no position to seek
// to and no length beyond what the reply announced.
class CInternetFile : public CStdioFile {
 public:
  DECLARE_DYNAMIC(CInternetFile)
  CInternetFile(HINTERNET file, DWORD_PTR context);
  ~CInternetFile() override;

  // Reads up to `count` bytes, waiting for at least one; 0 at the end.
  // Throws CInternetException*.
  UINT Read(void* buffer, UINT count) override;
  // Lines of the body (UTF-8, else Latin-1), without the line end.
  BOOL ReadString(CString& text) override;
  LPWSTR ReadString(LPWSTR buffer, UINT maxChars) override;
  void Write(const void* buffer, UINT count) override;  // CNotSupportedException*
  ULONGLONG Seek(LONGLONG offset, UINT from) override;  // CNotSupportedException*
  ULONGLONG GetPosition() const override { return m_position; }
  ULONGLONG GetLength() const override;
  void Close() override;
  void Abort() override;
  operator HINTERNET() const { return m_hFile2; }

 protected:
  int GetByte();
  HINTERNET m_hFile2;
  DWORD_PTR m_dwContext;
  ULONGLONG m_position = 0;
  std::vector<unsigned char> m_pending;
  size_t m_pendingPos = 0;
};

class CHttpFile : public CInternetFile {
 public:
  DECLARE_DYNAMIC(CHttpFile)
  CHttpFile(HINTERNET request, DWORD_PTR context) : CInternetFile(request, context) {}

  BOOL AddRequestHeaders(LPCWSTR headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW, int headersLength = -1);
  BOOL AddRequestHeaders(const CString& headers, DWORD flags = HTTP_ADDREQ_FLAG_ADD_IF_NEW);
  // Throws CInternetException* when the request cannot be sent.
  BOOL SendRequest(LPCWSTR headers = nullptr, DWORD headersLength = 0, LPVOID optional = nullptr,
                   DWORD optionalLength = 0);
  BOOL SendRequest(const CString& headers, LPVOID optional = nullptr, DWORD optionalLength = 0);
  BOOL QueryInfo(DWORD infoLevel, CString& text, LPDWORD index = nullptr) const;
  BOOL QueryInfo(DWORD infoLevel, DWORD& value, LPDWORD index = nullptr) const;
  BOOL QueryInfoStatusCode(DWORD& statusCode) const;
};
