/*
 * Runs link downloads one after another on a worker thread. Callers append requests and
 * cancellations, the transfers' threads append finish reports, and the worker takes one entry at a
 * time and does the starting and ending itself. One lock guards these lists, the active downloads
 * and the stop flag; the worker lets go of it while it starts, stops or reports. Listeners have a
 * lock of their own and are called on the worker's or a transfer's thread.
 */
#include "online/links/LinkDownloadQueue.h"

#include <algorithm>
#include <chrono>

#include "foundation/TextCase.h"
#include "platform/win32/files/FileSystem.h"

using Lock = std::lock_guard<std::timed_mutex>;

// The thread starts in the body, when all members are constructed, because Run uses the lock and
// the lists at once.
CLinkDownloadQueue::CLinkDownloadQueue(Folders folders) : m_folders(std::move(folders)) {
  m_worker = std::thread([this] { Run(); });
}

// The flag is set under the lock so that the worker cannot miss it between testing its condition
// and going to sleep. After the join nothing can be added to the active downloads any more, so
// they can be taken over and stopped here.
CLinkDownloadQueue::~CLinkDownloadQueue() {
  {
    Lock lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  std::deque<std::unique_ptr<CHttpDownloadLink>> active;
  {
    Lock lock(m_lock);
    // Moved out so that stopping happens without the lock, which a transfer's thread may be
    // waiting for in a report.
    active.swap(m_active);
  }
  // Detached first, so the aborted transfers report nothing more here.
  for (auto& download : active) {
    download->RemoveListener(this);
    download->StopDownload();
    DeleteFileW(download->GetFilePath().c_str());  // a partial file is no download
  }
}

void CLinkDownloadQueue::AddListener(ILinkDownloadListener* listener) {
  std::lock_guard<std::mutex> lock(m_listenersLock);
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CLinkDownloadQueue::RemoveListener(ILinkDownloadListener* listener) {
  std::lock_guard<std::mutex> lock(m_listenersLock);
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// The listeners' lock is held during the calls. A listener therefore must not add or remove
// listeners from inside a report, and once RemoveListener has returned, no report to that listener
// is still running.
template <class F>
void CLinkDownloadQueue::Tell(F&& call) {
  std::lock_guard<std::mutex> lock(m_listenersLock);
  for (ILinkDownloadListener* listener : m_listeners) call(listener);
}

// As soon as one link has an identity, only the identities count: a link with one and a link
// without differ even at the same address. Addresses decide when both have none.
bool CLinkDownloadQueue::SameLink(const CWebBrowserLink& a, const CWebBrowserLink& b) {
  if (!a.GetGuid().IsNil() || !b.GetGuid().IsNil()) return a.GetGuid() == b.GetGuid();
  return sonvera::text::EqualsNoCase(std::wstring(static_cast<LPCWSTR>(a.GetURL())),
                                     std::wstring(static_cast<LPCWSTR>(b.GetURL())));
}

bool CLinkDownloadQueue::Contains(const std::deque<CWebBrowserLink>& links, const CWebBrowserLink& link) {
  return std::any_of(links.begin(), links.end(), [&](const CWebBrowserLink& l) { return SameLink(l, link); });
}

// The caller holds m_lock, and the pointer is good only while it does, since the worker removes
// downloads from this list.
CHttpDownloadLink* CLinkDownloadQueue::FindActive(const CWebBrowserLink& link) {
  for (auto& download : m_active)
    if (SameLink(*download, link)) return download.get();
  return nullptr;
}

// Compared with the waiting requests only: a second request for a waiting link is dropped, one for
// a link already being transferred is queued.
void CLinkDownloadQueue::RequestDownload(const CWebBrowserLink& link) {
  {
    Lock lock(m_lock);
    if (Contains(m_requests, link)) return;
    m_requests.push_back(link);
  }
  m_wake.notify_all();
}

// Only notes the wish; the worker stops the transfer and tells the listeners, so the download may
// still be active when this returns.
void CLinkDownloadQueue::RequestCancel(const CWebBrowserLink& link) {
  {
    Lock lock(m_lock);
    if (!Contains(m_cancellations, link)) m_cancellations.push_back(link);
  }
  m_wake.notify_all();
}

// The lock is given up before the request or cancellation is made, because both take it again and
// it is not recursive. True means that a download was requested, false that one was cancelled.
bool CLinkDownloadQueue::ToggleDownload(const CWebBrowserLink& link) {
  bool known;
  {
    Lock lock(m_lock);
    known = Contains(m_requests, link) || FindActive(link) != nullptr;
  }
  if (known) {
    RequestCancel(link);
    return false;
  }
  RequestDownload(link);
  return true;
}

void CLinkDownloadQueue::DownloadAll(const std::vector<CWebBrowserLink>& links) {
  // The dialog runs without the lock: the worker may need it meanwhile.
  std::wstring folder = CHttpDownloadLink::DefaultFolder(m_folders);
  std::wstring chosen;
  // Closing the dialog does not give up the downloads: the links then go to the default folder.
  if (m_folders.choose && m_folders.choose(folder, chosen) && !chosen.empty()) {
    folder = chosen;
    if (m_folders.setLastFolder) m_folders.setLastFolder(folder);
  }
  {
    Lock lock(m_lock);
    for (const CWebBrowserLink& link : links) {
      if (Contains(m_requests, link)) continue;
      CWebBrowserLink copy = link;
      // A location together with a cleared flag keeps StartDownload from showing the folder dialog
      // for each link; it still asks if the folder is empty. The caller's links stay unchanged.
      copy.SetDownloadLocation(folder.c_str());
      copy.m_flag = 0;
      m_requests.push_back(copy);
    }
  }
  m_wake.notify_all();
}

size_t CLinkDownloadQueue::GetWaitingCount() {
  Lock lock(m_lock);
  return m_requests.size();
}

bool CLinkDownloadQueue::IsActive(const CWebBrowserLink& link) {
  Lock lock(m_lock);
  return FindActive(link) != nullptr;
}

// With A active and B waiting, B alone does not wake the loop. When A's finish report arrives, the
// first branch is passed over because A is still listed; End removes A, and the next turn starts
// B. Each entry is copied and popped before the lock is released, since the lists may change
// meanwhile.
void CLinkDownloadQueue::Run() {
  std::unique_lock<std::timed_mutex> lock(m_lock);
  for (;;) {
    // One download runs at a time: the next request waits for its end.
    m_wake.wait(lock, [this] {
      return m_stop || (!m_requests.empty() && m_active.empty()) || !m_cancellations.empty() || !m_finished.empty();
    });
    if (m_stop) return;
    if (!m_requests.empty() && m_active.empty()) {
      const CWebBrowserLink request = m_requests.front();
      m_requests.pop_front();
      // StartNext may wait for the folder dialog and takes the lock itself, so the worker must not
      // hold it.
      lock.unlock();
      StartNext(request);
      lock.lock();
    } else if (!m_cancellations.empty()) {
      const CWebBrowserLink link = m_cancellations.front();
      m_cancellations.pop_front();
      lock.unlock();
      End(link, true);
      lock.lock();
    } else if (!m_finished.empty()) {
      const CWebBrowserLink link = m_finished.front();
      m_finished.pop_front();
      lock.unlock();
      End(link, false);
      lock.lock();
    }
  }
}

void CLinkDownloadQueue::StartNext(const CWebBrowserLink& request) {
  std::unique_ptr<CHttpDownloadLink> download;
  try {
    download = std::make_unique<CHttpDownloadLink>(request);
  } catch (CException* e) {  // no internet session: the start fails
    e->Delete();
    Tell([&](ILinkDownloadListener* l) { l->OnDownloadEnded(request, true, std::wstring()); });
    return;
  }
  // Registered before the start, so that a transfer ending at once is still reported.
  download->AddListener(this);
  // Not listed while its folder dialog runs; its transfer's reports before
  // it is listed are progress only (the worker serves its end after this).
  if (!download->StartDownload(m_folders)) {
    download->RemoveListener(this);
    // A closed folder dialog gives two reports, first given up and then ended; other failed starts
    // give only the second.
    if (download->GivenUp()) Tell([&](ILinkDownloadListener* l) { l->OnDownloadGivenUp(request); });
    Tell([&](ILinkDownloadListener* l) { l->OnDownloadEnded(request, true, std::wstring()); });
    return;
  }
  {
    Lock lock(m_lock);
    // The destructor may have set the flag during the dialog. It is then waiting for this thread,
    // and the download stays here to be stopped and removed below.
    if (!m_stop) {
      m_active.push_back(std::move(download));
      download = nullptr;
    }
  }
  if (download) {  // the queue ends meanwhile: no report
    download->RemoveListener(this);
    download->StopDownload();
    DeleteFileW(download->GetFilePath().c_str());
    return;
  }
  // The download is listed already, so a progress report from its transfer can reach the listeners
  // before this one.
  Tell([&](ILinkDownloadListener* l) { l->OnDownloadStarted(request); });
}

void CLinkDownloadQueue::OnDownloadFinished(CHttpDownloadSession* session, bool success, std::wstring) {
  // Stored before the finish is queued, because End reads it to decide whether the file is kept.
  if (auto* download = dynamic_cast<CHttpDownloadLink*>(session)) download->SetSucceeded(success);
  OnSessionFinished(session);
}

void CLinkDownloadQueue::OnDataReceived(CHttpDownloadSession* session, const BYTE*, DWORD, DWORD total,
                                        DWORD contentLength) {
  // The session's running total becomes the bytes received, and its content length becomes the
  // total.
  OnSessionProgress(session, total, contentLength);
}

void CLinkDownloadQueue::OnSessionFinished(CHttpDownloadSession* session) {
  std::unique_lock<std::timed_mutex> lock(m_lock, std::chrono::milliseconds(1000));
  if (!lock.owns_lock()) return;
  auto* download = dynamic_cast<CHttpDownloadLink*>(session);
  if (download == nullptr) return;
  // Only the link part is copied, so the entry holds no pointer to a download that End may destroy
  // first.
  if (!Contains(m_finished, *download)) m_finished.push_back(*download);
  lock.unlock();
  m_wake.notify_all();
}

void CLinkDownloadQueue::OnSessionProgress(CHttpDownloadSession* session, uint64_t received, uint64_t total) {
  CWebBrowserLink link;
  {
    // Waits a second at most, so that a report cannot hold up the transfer for long. A skipped one
    // matters little, as a later one carries the whole count again.
    std::unique_lock<std::timed_mutex> lock(m_lock, std::chrono::milliseconds(1000));
    if (!lock.owns_lock()) return;
    const auto it = std::find_if(m_active.begin(), m_active.end(), [&](const auto& d) { return d.get() == session; });
    if (it == m_active.end()) return;
    (*it)->m_value1 = static_cast<int>(std::min<uint64_t>(total, INT32_MAX));
    (*it)->m_value2 = static_cast<int>(std::min<uint64_t>(received, INT32_MAX));
    // Copied under the lock, because the worker may remove the download as soon as the lock is
    // free.
    link = **it;
  }
  // 512 of 2048 bytes give 25; an unknown length (0) gives 0 instead of a division by zero.
  const float percent =
      total == 0 ? 0.0f : static_cast<float>(static_cast<double>(received) * 100.0 / static_cast<double>(total));
  // Told outside the queue's lock: a listener may call the queue.
  Tell([&](ILinkDownloadListener* l) {
    l->OnDownloadProgress(link, percent, static_cast<int64_t>(received), static_cast<int64_t>(total));
  });
}

// Serves both a cancellation and a finish report. The download is taken off the list under the
// lock but stopped without it, since its thread may be waiting for the lock in a report. A link
// that was only waiting is removed from the requests and reported as cancelled with an empty path.
void CLinkDownloadQueue::End(const CWebBrowserLink& link, bool cancel) {
  std::unique_ptr<CHttpDownloadLink> ended;
  {
    Lock lock(m_lock);
    const auto it = std::find_if(m_active.begin(), m_active.end(), [&](const auto& d) { return SameLink(*d, link); });
    if (it != m_active.end()) {
      ended = std::move(*it);
      m_active.erase(it);
    }
    if (cancel) {
      const auto waiting = std::find_if(m_requests.begin(), m_requests.end(),
                                        [&](const CWebBrowserLink& l) { return SameLink(l, link); });
      if (waiting != m_requests.end()) m_requests.erase(waiting);
    }
  }
  std::wstring path;
  bool cancelled = cancel;
  CWebBrowserLink reported = link;
  if (ended) {
    ended->RemoveListener(this);
    // A finished transfer's thread is idle already; a running one is
    // stopped (within 10 s).
    ended->StopDownload();
    reported = *ended;
    // A cancellation wins over a success that came just before it: the complete file is deleted
    // too and the path stays empty.
    const bool whole = ended->Succeeded() && !cancel;
    if (whole)
      path = ended->GetFilePath();
    else
      DeleteFileW(ended->GetFilePath().c_str());  // a partial or failed file is no download
    // Listeners get a failed transfer marked as cancelled as well; only a whole file comes with a
    // path.
    if (!ended->Succeeded()) cancelled = true;
    // A finish report of a download ended by its cancellation is stale.
    Lock lock(m_lock);
    // Left in the list, the report would match a new download of the same link and end it early.
    m_finished.erase(std::remove_if(m_finished.begin(), m_finished.end(),
                                    [&](const CWebBrowserLink& l) { return SameLink(l, reported); }),
                     m_finished.end());
  } else if (!cancel) {
    return;  // a finish report with no download: already ended
  }
  Tell([&](ILinkDownloadListener* l) { l->OnDownloadEnded(reported, cancelled, path); });
  m_wake.notify_all();
}
