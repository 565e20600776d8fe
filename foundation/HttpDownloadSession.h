#pragma once
// CHttpDownloadSession: fetches one HTTP resource at a time on a worker
// thread of its own ("HttpDownloadSession") and hands the bytes to its
// listeners chunk by chunk, optionally into a target file as well.
//
// Every WinINet handle is used on the worker only: StartDownload,
// StopDownload and Cancel set flags and wait for the worker, which reads
// without blocking in short steps, so a cancel is seen within one step and
// a stalled server within the session's time-out.
//
// A transfer ends exactly once per accepted StartDownload (OnDownloadFinished):
// - status 200 read to its end: success. With a Content-Length the body must
//   reach it (a shorter body is a failure, "Die Übertragung wurde
//   unterbrochen."); without one it is read until the server closes.
// - another status: failure with the status table's text, no data.
// - more bytes than the cap (SetMaxBytes; 64 MiB by default): failure.
// - no byte for the time-out: failure.
// An aborted transfer (StopDownload, a new StartDownload) is not told.
// http and https are fetched; https certificates are always verified by
// the internet layer.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/Internet.h"

class CHttpDownloadSession;

class IHttpDownloadSessionListener {
 public:
  virtual ~IHttpDownloadSessionListener() = default;
  // The transfer ended; `message` is empty on success, else the error text.
  virtual void OnDownloadFinished(CHttpDownloadSession* session, bool success, std::wstring message) = 0;
  // One chunk arrived: `total` counts this transfer's bytes with it,
  // `contentLength` is the reply's Content-Length (0 without one).
  virtual void OnDataReceived(CHttpDownloadSession* session, const BYTE* data, DWORD count, DWORD total,
                              DWORD contentLength) = 0;
};

class CHttpDownloadSession : public CInternetSession, public CListenerAccu<IHttpDownloadSessionListener> {
 public:
  static constexpr DWORD kSmallBuffer = 4096;
  static constexpr DWORD kLargeBuffer = 65536;
  static constexpr DWORD kDefaultMaxBytes = 64u << 20;

  // Opens the internet session ("OrvelWebRadio") with the access type,
  // proxy and bypass given; throws CInternetException* when it cannot.
  CHttpDownloadSession(DWORD context, DWORD timeoutMs, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass,
                       bool smallBuffer);
  ~CHttpDownloadSession() override;

  // Aborts a running transfer, then starts this one on the worker. False
  // (nothing told) for an address that is not http(s) or a target file that
  // cannot be made.
  bool StartDownload(const std::wstring& url, const std::wstring& targetPath, bool post,
                     const std::wstring& headers, const BYTE* body, DWORD bodyLength);
  // Ends a running transfer without telling; true when none ran or it
  // ended within 10 s.
  bool StopDownload();
  // Marks the transfer cancelled: the worker stops reading after its
  // current step and ends it as a failure ("Die Übertragung wurde
  // abgebrochen.").
  void Cancel();
  bool IsCancelled() const { return m_cancelled.load(); }

  // The most bytes one transfer may bring; more is a failure.
  void SetMaxBytes(DWORD maxBytes) { m_maxBytes = maxBytes; }
  DWORD GetBufferSize() const { return m_bufferSize; }
  DWORD GetTimeout() const { return m_timeoutMs; }
  DWORD GetContextValue() const { return m_context; }

  // The failure text of a reply above the cap.
  static const wchar_t* TooLargeText();
  // The user text of an HTTP status other than 200.
  static std::wstring StatusText(DWORD status);

 private:
  struct Job {
    std::wstring url;
    std::wstring targetPath;
    bool post = false;
    std::wstring headers;
    std::vector<BYTE> body;
  };

  void OnStatusCallback(DWORD_PTR context, DWORD status, LPVOID information, DWORD length) override;
  void Run();
  void Transfer(const Job& job);
  // Tells the end once; closes the target file first.
  void End(bool success, const std::wstring& message);

  const DWORD m_context;
  const DWORD m_timeoutMs;
  const DWORD m_bufferSize;
  std::vector<BYTE> m_buffer;
  std::atomic<DWORD> m_maxBytes{kDefaultMaxBytes};

  std::mutex m_lock;  // guards the job hand-over and the state below
  std::condition_variable m_wake;
  std::unique_ptr<Job> m_pending;
  bool m_quit = false;
  bool m_running = false;       // a transfer is on the worker
  std::atomic<bool> m_abort{false};
  std::atomic<bool> m_cancelled{false};
  std::atomic<HINTERNET> m_hRequest{nullptr};  // the running request, for a cancel from outside

  // the worker's own
  std::unique_ptr<CFile> m_target;
  bool m_ended = false;
  bool m_closedSeen = false;
  DWORD m_total = 0;

  std::thread m_worker;
};
