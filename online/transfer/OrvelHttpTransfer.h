#pragma once
// COrvelHttpTransfer: fetches one file over HTTP(S) into a local file. It
// checks the Internet connection, connects, sends one GET request
// (optionally resuming at an offset), checks the status code and streams
// the answer in blocks. The answer is written into a temporary file beside
// the target, which replaces the target only when the transfer succeeded:
// a failed or refused transfer leaves an existing target as it was. https
// addresses are fetched over TLS with verified certificates.
//
// One transfer runs at a time in the process; a second one started
// meanwhile fails at once. Transfers run on the calling thread.
//
// Fetch takes an address that came from outside (a service's answer) under
// limits: http(s) only, through redirects too; a size cap on what is
// announced and what arrives; the address's file extensions; a cancel flag.
// It asks nothing and keeps no error page.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"

typedef void* HINTERNET;

// The optional listener of a transfer.
class IOrvelHttpTransferObserver {
 public:
  virtual void Status(const wchar_t* text) = 0;
  virtual void Begin(const wchar_t* text, int start, int expectedSize) = 0;
  virtual void Progress(int bytesWritten) = 0;
  // False stops the transfer.
  virtual bool ShouldContinue() = 0;
  virtual void Error(const wchar_t* text) = 0;

 protected:
  ~IOrvelHttpTransferObserver() = default;
};

// The limits of a Fetch.
struct SHttpFetchLimits {
  // The most bytes of the answer's body; 0 for no cap.
  std::uint64_t maxBytes = 0;
  // The extensions (lower case, with the dot) the address's path must end
  // in; empty for any.
  std::vector<std::wstring> extensions;
  // The connect and receive time-outs; 0 keeps the layer's.
  DWORD timeoutMs = 0;
  // Set, it stops the transfer before its next block.
  const std::atomic<bool>* cancel = nullptr;
};

// How a Fetch ended.
enum class EHttpFetch { ok, refused, failed, tooLarge, empty, cancelled };

class COrvelHttpTransfer {
 public:
  // The questions of a transfer (the overwrite question: MB_YESNO,
  // answered IDYES or IDNO). By default the program's message box; tests
  // answer them. Null restores the default.
  using Asker = int (*)(UINT id, const wchar_t* text, UINT flags);
  static void SetAsker(Asker asker);

  COrvelHttpTransfer();
  virtual ~COrvelHttpTransfer();
  COrvelHttpTransfer(const COrvelHttpTransfer&) = delete;
  COrvelHttpTransfer& operator=(const COrvelHttpTransfer&) = delete;

  // 1 success, 0 failure. A non-zero expectedSize replaces the stored one,
  // a null targetPath keeps the stored one. A resume offset asks for the
  // bytes from there on: a 206 answer continues the first `offset` bytes
  // of the existing target, a 200 answer replaces it whole.
  int Download(const wchar_t* url, int expectedSize, const wchar_t* targetPath, int unused, bool limitToExpected,
               DWORD resumeLow, DWORD resumeHigh, bool askUser);
  // No resume, the extension from the content type ("audio/mpeg" mp3,
  // "audio/ogg" ogg, "audio/x-ms-wma" wma); targetPath receives the final
  // target path.
  bool DownloadToFile(const wchar_t* url, std::wstring& targetPath, bool noQuestions, bool skipExisting);
  uint64_t GetContentLength() const { return m_nContentLength; }
  // Fetches an http(s) address into `target` under `limits`. Refused
  // without a request: another scheme, no host, blanks or control
  // characters, an extension not listed. Refused or failed (a status other
  // than 2xx, a body above the cap, announced or delivered, an empty body, a
  // transfer error, the cancel flag), no file is left at `target`. Not counted as the one
  // running transfer: a lookup runs beside a download.
  // The fetch sets the transfer's own fields (no questions, no error page,
  // no resume, no extension from the type).
  EHttpFetch Fetch(const wchar_t* url, const std::wstring& target, const SHttpFetchLimits& limits);
  // An address Fetch takes: http:// or https://, a host, no blanks or
  // control characters.
  static bool IsWebAddress(const std::wstring& url);

  virtual int Run();
  // Writes bytes to the file being received.
  virtual bool Write(const void* bytes, DWORD count);

  bool saveErrorBody = true;
  bool autoDial = false;
  bool reportServerError = false;
  bool reportNoConnection = false;
  bool askUser = true;
  std::wstring targetPath = L"OrvelHttpTransferFile.dat";
  int statusCode = 0;
  int bytesWritten = 0;
  int expectedSize = 0;
  int blockSize = 1024;
  IOrvelHttpTransferObserver* observer = nullptr;
  bool errorBodyWritten = false;
  bool setExtensionFromType = false;
  bool skipExisting = false;
  bool limitToExpected = false;
  std::wstring contentType;

  // The parts of the last cracked address.
  const std::wstring& GetHostName() const { return m_host; }
  const std::wstring& GetUrlPath() const { return m_path; }

 private:
  bool Crack(const wchar_t* url);
  // Whether the cracked path ends in one of the extensions (any without).
  bool HasListedExtension(const std::vector<std::wstring>& extensions) const;
  bool SendRequest();
  bool CheckStatus();
  bool Receive();
  bool StartResumedFile(HANDLE file);
  void CloseHandles();
  void ReportStatus(const wchar_t* text);
  void ReportError(const wchar_t* text);

  const SHttpFetchLimits* m_limits = nullptr;  // during a Fetch
  EHttpFetch m_fetchEnd = EHttpFetch::ok;       // why a limited fetch stopped
  std::wstring m_scheme, m_host, m_user, m_password, m_path, m_extra;
  WORD m_port = 0;
  bool m_bSecure = false;
  uint64_t m_nContentLength = 0;
  DWORD m_resumeLow = 0;
  DWORD m_resumeHigh = 0;
  HINTERNET m_hSession = nullptr;
  HINTERNET m_hConnection = nullptr;
  HINTERNET m_hRequest = nullptr;
  HANDLE m_hFile = nullptr;
};
