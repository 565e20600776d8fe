#include "online/links/LinkDownloadQueue.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

#include "online/transfer/OrvelHttpTransfer.h"
#include "platform/win32/files/FileSystem.h"

namespace {

bool EqualNoCase(const CString& a, const CString& b) {
  const std::wstring x = static_cast<LPCWSTR>(a), y = static_cast<LPCWSTR>(b);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::towlower(x[i]) != std::towlower(y[i])) return false;
  return true;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  const wchar_t last = folder.back();
  return last == L'\\' || last == L'/' ? folder + name : folder + L"\\" + name;
}

// The folder's file for the name, or "name (n).ext" for the first n from 2
// on whose file is not there.
std::wstring FreePath(const std::wstring& folder, const std::wstring& name) {
  std::wstring path = Join(folder, name);
  if (!Exists(path)) return path;
  const size_t dot = name.rfind(L'.');
  const std::wstring stem = dot == std::wstring::npos || dot == 0 ? name : name.substr(0, dot);
  const std::wstring extension = dot == std::wstring::npos || dot == 0 ? L"" : name.substr(dot);
  for (int n = 2; n < 10000; ++n) {
    path = Join(folder, stem + L" (" + std::to_wstring(n) + L")" + extension);
    if (!Exists(path)) return path;
  }
  return {};
}

}  // namespace

// One running download: a copy of its link, where it goes, and its
// transfer's thread.
struct CLinkDownloadQueue::CActive {
  CWebBrowserLink link;
  std::wstring path;
  std::atomic<bool> abort{false};
  bool ok = false;
  std::thread thread;
};

namespace {

// The transfer of a download: progress after every block, and the abort
// flag asked between blocks.
class CLinkTransfer : public COrvelHttpTransfer, private IOrvelHttpTransferObserver {
 public:
  CLinkTransfer(std::atomic<bool>& abort, std::function<void(int64_t, int64_t)> progress)
      : m_abort(abort), m_progress(std::move(progress)) {
    observer = this;
    askUser = false;
    saveErrorBody = false;
  }
  bool Write(const void* bytes, DWORD count) override {
    if (!COrvelHttpTransfer::Write(bytes, count)) return false;
    m_progress(bytesWritten, static_cast<int64_t>(GetContentLength()));
    return true;
  }

 private:
  void Status(const wchar_t*) override {}
  void Begin(const wchar_t*, int, int) override {}
  void Progress(int) override {}
  bool ShouldContinue() override { return !m_abort.load(); }
  void Error(const wchar_t*) override {}

  std::atomic<bool>& m_abort;
  std::function<void(int64_t, int64_t)> m_progress;
};

}  // namespace

CLinkDownloadQueue::CLinkDownloadQueue(Folders folders) : m_folders(std::move(folders)) {
  m_worker = std::thread([this] { Run(); });
}

CLinkDownloadQueue::~CLinkDownloadQueue() {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_worker.joinable()) m_worker.join();
  std::unique_ptr<CActive> active;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    active = std::move(m_active);
  }
  if (active) {
    active->abort = true;
    if (active->thread.joinable()) active->thread.join();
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

template <class F>
void CLinkDownloadQueue::Tell(F&& call) {
  std::lock_guard<std::mutex> lock(m_listenersLock);
  for (ILinkDownloadListener* listener : m_listeners) call(listener);
}

bool CLinkDownloadQueue::SameLink(const CWebBrowserLink& a, const CWebBrowserLink& b) {
  if (!a.GetGuid().IsNil() || !b.GetGuid().IsNil()) return a.GetGuid() == b.GetGuid();
  return EqualNoCase(a.GetURL(), b.GetURL());
}

bool CLinkDownloadQueue::Contains(const std::deque<CWebBrowserLink>& links, const CWebBrowserLink& link) {
  return std::any_of(links.begin(), links.end(), [&](const CWebBrowserLink& l) { return SameLink(l, link); });
}

void CLinkDownloadQueue::RequestDownload(const CWebBrowserLink& link) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (Contains(m_requests, link)) return;
    m_requests.push_back(link);
  }
  m_wake.notify_all();
}

void CLinkDownloadQueue::RequestCancel(const CWebBrowserLink& link) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (!Contains(m_cancellations, link)) m_cancellations.push_back(link);
  }
  m_wake.notify_all();
}

bool CLinkDownloadQueue::ToggleDownload(const CWebBrowserLink& link) {
  bool known;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    known = Contains(m_requests, link) || (m_active && SameLink(m_active->link, link));
  }
  if (known) {
    RequestCancel(link);
    return false;
  }
  RequestDownload(link);
  return true;
}

std::wstring CLinkDownloadQueue::DefaultFolder() {
  std::wstring folder = m_folders.lastFolder ? m_folders.lastFolder() : std::wstring();
  if (folder.empty() && m_folders.musicFolder) {
    folder = m_folders.musicFolder();
    if (m_folders.setLastFolder) m_folders.setLastFolder(folder);
  }
  return folder;
}

void CLinkDownloadQueue::DownloadAll(const std::vector<CWebBrowserLink>& links) {
  // The dialog runs without the lock: the worker may need it meanwhile.
  std::wstring folder = DefaultFolder();
  std::wstring chosen;
  if (m_folders.choose && m_folders.choose(folder, chosen) && !chosen.empty()) {
    folder = chosen;
    if (m_folders.setLastFolder) m_folders.setLastFolder(folder);
  }
  {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const CWebBrowserLink& link : links) {
      if (Contains(m_requests, link)) continue;
      CWebBrowserLink copy = link;
      copy.SetDownloadLocation(folder.c_str());
      copy.m_flag = 0;
      m_requests.push_back(copy);
    }
  }
  m_wake.notify_all();
}

size_t CLinkDownloadQueue::GetWaitingCount() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_requests.size();
}

bool CLinkDownloadQueue::IsActive(const CWebBrowserLink& link) {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_active && SameLink(m_active->link, link);
}

std::wstring CLinkDownloadQueue::FileNameFor(const CWebBrowserLink& link) {
  std::wstring name = static_cast<LPCWSTR>(weblink::CleanName(link.GetTitle()));
  if (name.empty()) {
    // The address's last step, without query and fragment.
    std::wstring address = static_cast<LPCWSTR>(link.GetURL());
    address = address.substr(0, address.find_first_of(L"?#"));
    const size_t slash = address.find_last_of(L'/');
    const size_t host = address.find(L"://");
    if (slash != std::wstring::npos && (host == std::wstring::npos || slash > host + 2))
      name = static_cast<LPCWSTR>(weblink::CleanName(address.substr(slash + 1).c_str()));
  }
  return name.empty() ? L"Download" : name;
}

void CLinkDownloadQueue::Run() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] {
      return m_stop || (!m_requests.empty() && !m_active) || !m_cancellations.empty() || !m_finished.empty();
    });
    if (m_stop) return;
    if (!m_requests.empty() && !m_active) {
      const CWebBrowserLink request = m_requests.front();
      m_requests.pop_front();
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
  std::wstring folder;
  if (request.m_flag != 0 || request.GetDownloadLocation().IsEmpty()) {
    std::wstring chosen;
    const bool picked = m_folders.choose && m_folders.choose(DefaultFolder(), chosen) && !chosen.empty();
    if (!picked) {
      Tell([&](ILinkDownloadListener* l) { l->OnDownloadGivenUp(request); });
      Tell([&](ILinkDownloadListener* l) { l->OnDownloadEnded(request, true, std::wstring()); });
      return;
    }
    if (m_folders.setLastFolder) m_folders.setLastFolder(chosen);
    folder = chosen;
  } else {
    folder = static_cast<LPCWSTR>(request.GetDownloadLocation());
  }
  const std::wstring path = FreePath(folder, FileNameFor(request));
  if (!weblink::IsWebUrl(request.GetURL()) || path.empty()) {
    Tell([&](ILinkDownloadListener* l) { l->OnDownloadEnded(request, true, std::wstring()); });
    return;
  }
  auto active = std::make_unique<CActive>();
  active->link = request;
  active->path = path;
  CActive* raw = active.get();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stop) return;
    m_active = std::move(active);
    raw->thread = std::thread([this, raw] { Transfer(raw); });
  }
  Tell([&](ILinkDownloadListener* l) { l->OnDownloadStarted(request); });
}

void CLinkDownloadQueue::Transfer(CActive* active) {
  CLinkTransfer transfer(active->abort, [this, active](int64_t received, int64_t total) {
    const float percent =
        total <= 0 ? 0.0f : static_cast<float>(static_cast<double>(received) * 100.0 / static_cast<double>(total));
    CWebBrowserLink link;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      active->link.m_value1 = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
      active->link.m_value2 = static_cast<int>(std::min<int64_t>(received, INT32_MAX));
      link = active->link;
    }
    Tell([&](ILinkDownloadListener* l) { l->OnDownloadProgress(link, percent, received, total); });
  });
  const bool ok = transfer.Download(active->link.GetURL(), 0, active->path.c_str(), 0, false, 0, 0, false) == 1 &&
                  !active->abort.load();
  {
    std::lock_guard<std::mutex> lock(m_lock);
    active->ok = ok;
    if (!Contains(m_finished, active->link)) m_finished.push_back(active->link);
  }
  m_wake.notify_all();
}

void CLinkDownloadQueue::End(const CWebBrowserLink& link, bool cancel) {
  std::unique_ptr<CActive> ended;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_active && SameLink(m_active->link, link)) ended = std::move(m_active);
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
    if (cancel) ended->abort = true;
    if (ended->thread.joinable()) ended->thread.join();
    reported = ended->link;
    if (ended->ok && !cancel) path = ended->path;
    if (!ended->ok) cancelled = true;
    // A finish report of a download ended by its cancellation is stale.
    std::lock_guard<std::mutex> lock(m_lock);
    m_finished.erase(std::remove_if(m_finished.begin(), m_finished.end(),
                                    [&](const CWebBrowserLink& l) { return SameLink(l, reported); }),
                     m_finished.end());
  } else if (!cancel) {
    return;  // a finish report with no download: already ended
  }
  Tell([&](ILinkDownloadListener* l) { l->OnDownloadEnded(reported, cancelled, path); });
  m_wake.notify_all();
}
