#pragma once
// CLinkDownloadQueue: downloads what web links point to, one after another,
// into folders the user chooses. Requests, cancellations and batches come
// from the GUI thread and return at once; the queue's worker starts each
// download as a CHttpDownloadLink: a copy of its link with the HTTP session
// (CHttpDownloadSession) that fetches it on the session's own thread. The
// session's reports reach the queue there (OnSessionProgress after every
// block, OnSessionFinished at the end); the worker then ends the download.
// Listeners hear a download's start, progress and end.
//
// Links are told apart by their identity (their GUID; a link without one
// by its address, case aside). A link asks for its folder when its
// ask-for-folder flag (m_flag) is set or it has no download location; the
// folder chooser runs on the GUI thread (the owner's Folders.choose takes it
// there) while the worker waits. The file is the link's title made one
// file-name component (the address's last step when the title gives none);
// an existing file of that name is kept and the download takes
// "name (2)", "name (3)", ... instead.
//
// A transfer that fails (no web address, an error answer, a broken
// connection) ends as cancelled with no path, like one the user cancelled:
// only a file that arrived whole is reported with its path, and the file
// of a failed or stopped download is removed. A cancellation
// of a link that is still waiting takes it out of the queue.
//
// Listeners are called under the listeners' lock (so one that was removed
// is never called again) and never under the queue's lock: they may call
// the queue's requests, but not add or remove listeners. Lock order: the
// listeners' lock before the queue's.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/WebLink.h"
#include "online/links/HttpDownloadLink.h"

class ILinkDownloadListener {
 public:
  virtual void OnDownloadStarted(const CWebBrowserLink& link) = 0;
  // percent: received * 100 / total (0 while the total is not known).
  virtual void OnDownloadProgress(const CWebBrowserLink& link, float percent, int64_t received, int64_t total) = 0;
  // path: the downloaded file, empty unless it arrived whole.
  virtual void OnDownloadEnded(const CWebBrowserLink& link, bool cancelled, const std::wstring& path) = 0;
  // The folder dialog of a single download was closed without a choice.
  virtual void OnDownloadGivenUp(const CWebBrowserLink&) {}

 protected:
  ~ILinkDownloadListener() = default;
};

class CLinkDownloadQueue : private IHttpDownloadSessionListener {
 public:
  // Where the folders come from (the folder dialog runs on the worker for
  // single downloads and on the caller's thread for batches).
  using Folders = CHttpDownloadLink::Folders;

  explicit CLinkDownloadQueue(Folders folders);
  // Stops the worker, then aborts and forgets running downloads (no end is
  // reported for them).
  ~CLinkDownloadQueue();
  CLinkDownloadQueue(const CLinkDownloadQueue&) = delete;
  CLinkDownloadQueue& operator=(const CLinkDownloadQueue&) = delete;

  void AddListener(ILinkDownloadListener* listener);
  void RemoveListener(ILinkDownloadListener* listener);

  // Queues a copy unless a request of the same identity is waiting.
  void RequestDownload(const CWebBrowserLink& link);
  // Stops the link's download, or takes it out of the queue; ends as
  // cancelled in any case (with no path when nothing was running).
  void RequestCancel(const CWebBrowserLink& link);
  // Waiting or running: cancels it and answers false; else requests it and
  // answers true.
  bool ToggleDownload(const CWebBrowserLink& link);
  // One folder dialog for all; the links not waiting already are queued
  // with the folder shown, whatever the user chose.
  void DownloadAll(const std::vector<CWebBrowserLink>& links);

  // Waiting and running downloads (tests and the status display).
  size_t GetWaitingCount();
  bool IsActive(const CWebBrowserLink& link);

  // The file name a link downloads to in a folder (before the " (n)" of an
  // existing file).
  static std::wstring FileNameFor(const CWebBrowserLink& link) { return CHttpDownloadLink::FileNameFor(link); }

  // The running downloads' transfers report here, on their own threads. A
  // report that cannot take the queue's lock within a second is dropped.
  void OnSessionFinished(CHttpDownloadSession* session);
  void OnSessionProgress(CHttpDownloadSession* session, uint64_t received, uint64_t total);

 private:
  // The session's reports: its end with its result, and every block.
  void OnDownloadFinished(CHttpDownloadSession* session, bool success, std::wstring message) override;
  void OnDataReceived(CHttpDownloadSession* session, const BYTE* data, DWORD count, DWORD total,
                      DWORD contentLength) override;

 private:
  static bool SameLink(const CWebBrowserLink& a, const CWebBrowserLink& b);
  static bool Contains(const std::deque<CWebBrowserLink>& links, const CWebBrowserLink& link);
  CHttpDownloadLink* FindActive(const CWebBrowserLink& link);
  void Run();
  void StartNext(const CWebBrowserLink& request);
  void End(const CWebBrowserLink& link, bool cancel);
  template <class F>
  void Tell(F&& call);

  Folders m_folders;
  std::timed_mutex m_lock;  // guards the queues and the active downloads
  std::condition_variable_any m_wake;
  bool m_stop = false;
  std::deque<CWebBrowserLink> m_requests;
  std::deque<CWebBrowserLink> m_cancellations;
  std::deque<CWebBrowserLink> m_finished;
  std::deque<std::unique_ptr<CHttpDownloadLink>> m_active;
  std::mutex m_listenersLock;
  std::vector<ILinkDownloadListener*> m_listeners;
  std::thread m_worker;
};
