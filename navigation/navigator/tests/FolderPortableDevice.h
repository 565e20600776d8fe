/*
 * Requests become action objects in a queue that one worker thread drains in batches. An action
 * changes the host folder or is just logged; after a change the folder's cached listing is read
 * again if the cache holds it. Device listeners hear the start, progress and end of a batch, while
 * an action's own listener hears its result, both on the worker thread. The call queue and the
 * manager further down let a test move work back to its own thread and swap the list of devices.
 * Wait with WaitIdle before checking the host folder or the log, because queueing returns before
 * anything has run.
 */
#pragma once
// A portable player for the tests: a host folder stands for the device's
// storage, with a capacity the test sets. Its actions run on a thread of
// its own, as a real device's do, and its listener events come from that
// thread. A manager over a list of such devices serves the section and the
// page. No player exists on the machines the tests run on.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "media/GuiThreadCalls.h"
#include "media/PlaylistSource.h"
#include "navigation/navigator/DeviceNodesSeams.h"
#include "navigation/navigator/PortableActions.h"
#include "platform/win32/base/Text.h"
#include "portable/devices/PortableFileList.h"

namespace navtest {

class FolderPortableDevice : public IPortableDevice {
 public:
  // create_directories is called without an error code, so a root that cannot be made throws here,
  // before a thread exists.
  FolderPortableDevice(std::filesystem::path root, const wchar_t* name, const wchar_t* id, CPortableIdentity identity)
      : m_root(std::move(root)), m_name(name), m_id(id), m_identity(identity) {
    std::filesystem::create_directories(m_root);
    // Started in the body, when the lock, queue and flags that Work uses are all constructed.
    m_worker = std::thread([this] { Work(); });
  }
  // The action being run is finished, those still queued are dropped unrun. The join has to come
  // before the members go, since the worker uses them until it returns.
  ~FolderPortableDevice() override {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
  }

  // The count is only kept for tests to compare; reaching zero deletes nothing, so whoever created
  // the device must destroy it.
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  CString GetName() override { return m_name; }
  CString GetDeviceId() override { return m_id; }
  CPortableIdentity GetIdentity() override { return m_identity; }
  // True means the action was queued, not that the folder exists; a failure on the host shows up
  // later, on the worker.
  bool CreateDirectory(const wchar_t* parent, const wchar_t* name) override {
    return QueueAction(std::make_unique<CPDACreateDirectory>(parent, name));
  }
  void ShowPath(const wchar_t* path) override {
    std::lock_guard<std::mutex> hold(m_lock);
    shown.push_back(path != nullptr ? path : L"");
  }

  // Takes ownership in every case: a refused action is destroyed with the parameter and leaves no
  // trace in the kinds. A held one is recorded like a queued one, so Kinds() tells what was asked
  // for, not what ran.
  bool QueueAction(std::unique_ptr<CPortableDeviceAction> action) override {
    if (!acceptActions) return false;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      kinds.push_back(action->GetKind());
      if (holdActions) {
        m_held.push_back(std::move(action));
        return true;
      }
      m_queue.push_back(std::move(action));
    }
    m_wake.notify_all();
    return true;
  }
  // Lets the held actions run.
  void ReleaseHeld() {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      holdActions = false;
      for (auto& a : m_held) m_queue.push_back(std::move(a));
      m_held.clear();
    }
    m_wake.notify_all();
  }
  // With reportsCapacity off both numbers are 0 and the result is capacityQueryWorks, which
  // separates "answered, but unknown" from "query failed". Otherwise the used bytes are measured
  // anew from the host folder on each call.
  bool GetCapacity(ULONGLONG& total, ULONGLONG& used) override {
    ++capacityQueries;
    if (!reportsCapacity) {
      total = used = 0;
      return capacityQueryWorks;
    }
    total = capacity;
    used = UsedBytes();
    return true;
  }
  void AddDeviceListener(IPortableDeviceListener* listener) override {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    m_listeners.push_back(listener);
  }
  // Waits for an event in progress, as Tell keeps this lock while it calls the listeners. Once
  // this returns, the listener gets no further device events and may be destroyed.
  void RemoveDeviceListener(IPortableDeviceListener* listener) override {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    std::erase(m_listeners, listener);
  }
  int GetDriveNumber() override { return drive; }
  // Drops queued and held actions without telling their listeners. The action already taken off
  // the queue still runs to its end.
  void CancelPendingActions() override {
    std::lock_guard<std::mutex> hold(m_lock);
    ++cancels;
    m_queue.clear();
    m_held.clear();
  }
  double GetProgress() override { return progress.load(); }
  void Refresh() override { ++refreshes; }
  // The reference added here belongs to the caller, who must release it. Null when the device
  // keeps no cache.
  portable::IPortableFileList* GetFileList() override {
    if (!keepsCache) return nullptr;
    m_cache->AddRef();
    return m_cache.Get();
  }
  // Reads on the calling thread, not on the worker, so the cache is up to date on return. True is
  // returned even for an unreadable folder, which is then taken out of the cache.
  bool ScanDirectory(const wchar_t* path) override {
    if (!keepsCache || !acceptActions) return false;
    ++listings;
    ReadIntoCache(path);
    return true;
  }
  // Also runs on the caller's thread and leaves the cache alone. The counters go up before the
  // folder is opened, so a failed listing counts too; it returns false with the list empty.
  bool ListDirectory(const wchar_t* path, std::vector<CPortableObject>& objects) override {
    objects.clear();
    ++listings;
    ++directListings;
    std::error_code error;
    std::filesystem::directory_iterator it(HostPath(path), error);
    if (error) return false;
    for (const auto& entry : it) {
      CPortableObject o;
      o.name = sonvera::win32::Utf8ToWide(entry.path().filename().string()).c_str();
      if (entry.is_directory()) {
        o.kind = CPortableObject::kFolder;
      } else {
        o.kind = 1;
        o.size = entry.file_size();
      }
      objects.push_back(o);
    }
    return true;
  }

  // The host path of a device path.
  std::filesystem::path HostPath(const wchar_t* devicePath) const {
    std::filesystem::path out = m_root;
    std::wstring p = devicePath != nullptr ? devicePath : L"";
    std::wstring part;
    // The added separator flushes the last part. Empty parts are skipped, so a leading backslash
    // cannot turn the path absolute and replace the root: "\\A\\\\B" gives root/A/B, and null, ""
    // or "\\" give the root itself.
    for (wchar_t c : p + L"\\") {
      if (c == L'\\' || c == L'/') {
        if (!part.empty()) out /= sonvera::win32::WideToUtf8(part.c_str());
        part.clear();
      } else {
        part += c;
      }
    }
    return out;
  }
  // Adds up regular files at any depth. An error ends the walk and returns the sum so far, 0 if
  // the root cannot be opened.
  ULONGLONG UsedBytes() const {
    ULONGLONG sum = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(m_root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      if (it->is_regular_file()) sum += it->file_size();
    return sum;
  }
  // Waits (bounded) until every queued action ran.
  bool WaitIdle() {
    std::unique_lock<std::mutex> hold(m_lock);
    return m_idle.wait_for(hold, std::chrono::seconds(20), [this] { return m_queue.empty() && !m_running; });
  }
  size_t ListenerCount() {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    return m_listeners.size();
  }
  std::vector<CPortableDeviceAction::EKind> Kinds() {
    std::lock_guard<std::mutex> hold(m_lock);
    return kinds;
  }
  std::vector<std::wstring> Shown() {
    std::lock_guard<std::mutex> hold(m_lock);
    return shown;
  }
  // What the actions did, in order ("mkdir \\A", "copy x -> \\A" ...).
  std::vector<std::wstring> Log() {
    std::lock_guard<std::mutex> hold(m_lock);
    return log;
  }

  portable::IPortable* GetPortable() override { return managersDevice; }

  std::atomic<int> refs{1};
  // The manager's device behind this one; null: there is none.
  portable::IPortable* managersDevice = nullptr;
  // Off: the device keeps no folder cache and is listed by ListDirectory.
  std::atomic<bool> keepsCache{true};
  std::atomic<bool> reportsCapacity{true};
  std::atomic<bool> capacityQueryWorks{true};
  std::atomic<bool> acceptActions{true};
  std::atomic<bool> holdActions{false};
  std::atomic<bool> failDirectories{false};
  // The extension (".ogg") of the files the player refuses to take, as it
  // cannot play them; empty: it takes every file. Set before actions run.
  std::string unplayable;
  // In bytes: 1 << 20 is 1,048,576, so a test can fill the player with small files.
  std::atomic<ULONGLONG> capacity{1 << 20};
  std::atomic<int> capacityQueries{0};
  std::atomic<int> cancels{0};
  std::atomic<int> refreshes{0};
  std::atomic<int> listings{0};
  std::atomic<int> directListings{0};  // by ListDirectory
  std::atomic<int> drive{-1};
  std::atomic<double> progress{0.0};
  // The thread the listener events came from, last time.
  std::thread::id eventThread;

 private:
  // The listener lock is held through the calls, so a handler must not add or remove device
  // listeners or ask for ListenerCount: the mutex is not recursive. The queue lock is free here,
  // so a handler may queue or cancel actions.
  void Tell(const std::function<void(IPortableDeviceListener*)>& event) {
    std::lock_guard<std::mutex> hold(m_listenerLock);
    eventThread = std::this_thread::get_id();
    for (IPortableDeviceListener* l : m_listeners) event(l);
  }
  // One pass of the outer loop is one batch, framed by BusyStarted and BusyEnded. Actions queued
  // while it runs join it; one that arrives after the inner loop has ended starts the next batch.
  void Work() {
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
      m_wake.wait(hold, [this] { return m_stop || !m_queue.empty(); });
      if (m_stop) return;
      m_running = true;
      const int total = static_cast<int>(m_queue.size());
      // Released before events and actions: handlers may queue more, and Run takes this lock
      // itself to write the log.
      hold.unlock();
      Tell([](IPortableDeviceListener* l) { l->BusyStarted(); });
      Tell([total](IPortableDeviceListener* l) { l->ProgressChanged(0.0, total); });
      int done = 0;
      for (;;) {
        hold.lock();
        if (m_queue.empty() || m_stop) break;
        std::unique_ptr<CPortableDeviceAction> action = std::move(m_queue.front());
        m_queue.pop_front();
        // Taken before the action runs, so what is queued during it counts only from the next
        // step.
        const int pending = static_cast<int>(m_queue.size());
        hold.unlock();
        Run(*action);
        ++done;
        if (pending > 0)
          Tell([done, total, pending](IPortableDeviceListener* l) {
            // The divisor grows with late arrivals, which keeps the fraction at or below 1. With 3
            // queued at the start, the first step gives 1/3; if 2 more came before that action was
            // taken, pending is 4 and it gives 1/5. The last action sends nothing here, as 1.0
            // follows after the loop.
            l->ProgressChanged(static_cast<double>(done) / std::max(total, done + pending), pending);
          });
      }
      hold.unlock();
      Tell([](IPortableDeviceListener* l) { l->ProgressChanged(1.0, 0); });
      Tell([](IPortableDeviceListener* l) { l->BusyEnded(); });
      hold.lock();
      // Cleared only after BusyEnded was delivered, so a test returning from WaitIdle has all
      // events of the batch behind it.
      m_running = false;
      m_idle.notify_all();
    }
  }
  // The folder's records into the cache (the folder goes from it when it
  // cannot be read).
  void ReadIntoCache(const wchar_t* path) {
    std::error_code error;
    std::filesystem::directory_iterator it(HostPath(path), error);
    if (error) {
      m_cache->RemoveDirectory(path != nullptr ? path : L"\\");
      return;
    }
    std::vector<portable::CRCPtr<CPortableFileInfo>> records;
    for (const auto& entry : it) {
      portable::CRCPtr<CPortableFileInfo> r(new CPortableFileInfo);
      r->CFileInfo::SetName(sonvera::win32::Utf8ToWide(entry.path().filename().string()).c_str());
      if (entry.is_directory()) {
        r->SetFileType(CFileInfo::eTypeFolder);
      } else {
        r->CItemBase::SetFileSize(entry.file_size());
      }
      records.push_back(r);
    }
    portable::IThreadedPortableDirectory* folder = nullptr;
    if (!m_cache->GetOrCreateDirectory(path != nullptr ? path : L"\\", &folder)) return;
    folder->ReplaceAll(records);
    folder->Release();
  }
  // After an action: the folder it changed, when the cache knows it.
  void Reread(const wchar_t* path) {
    portable::IThreadedPortableDirectory* known = nullptr;
    if (!m_cache->FindDirectory(path != nullptr ? path : L"\\", &known)) return;
    known->Release();
    ReadIntoCache(path);
  }
  void Note(std::wstring text) {
    std::lock_guard<std::mutex> hold(m_lock);
    log.push_back(std::move(text));
  }
  // Works without the queue lock, on the worker thread. Each case does the host operation and then
  // logs it, even when it failed; what the action's listener is told depends on the kind.
  void Run(CPortableDeviceAction& action) {
    std::error_code error;
    switch (action.GetKind()) {
      case CPortableDeviceAction::eCreateDirectory: {
        auto& a = static_cast<CPDACreateDirectory&>(action);
        // failDirectories is tested first, so nothing is created when it is set. A folder that
        // already exists also counts as failed, because create_directory returns false for it.
        const bool failed = failDirectories || !std::filesystem::create_directory(
                                                   HostPath(a.GetParent()) / sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(a.GetName())), error);
        Note(L"mkdir " + std::wstring(static_cast<LPCWSTR>(a.GetParent())) + L" " + static_cast<LPCWSTR>(a.GetName()));
        Reread(a.GetParent());
        if (a.GetListener()) a.GetListener()->DirectoryCreated(failed, a.GetParent(), a.GetName());
        break;
      }
      case CPortableDeviceAction::eCopyFiles: {
        auto& a = static_cast<CPDACopyFiles&>(action);
        // Each file gets its own result: 1 copied, 0 failed, 2 refused. The extension is compared
        // with its case, so ".ogg" does not refuse "x.OGG". A refused file is not logged, and one
        // failure does not stop the rest. The cache is read again once, after the last file, so
        // FileTransferred comes before it.
        for (const CString& f : a.GetFiles()) {
          const std::filesystem::path from = HostFile(f);
          // A player that does not play the file's kind refuses it (2),
          // as a device's plug-in does.
          int result = 2;
          if (unplayable.empty() || from.extension().string() != unplayable) {
            std::filesystem::copy_file(from, HostPath(a.GetTarget()) / from.filename(),
                                       std::filesystem::copy_options::overwrite_existing, error);
            result = error ? 0 : 1;
            Note(L"copy " + std::wstring(static_cast<LPCWSTR>(f)) + L" -> " + static_cast<LPCWSTR>(a.GetTarget()));
          }
          if (a.GetListener())
            a.GetListener()->FileTransferred(result, a.GetTarget(),
                                             sonvera::win32::Utf8ToWide(from.filename().string()).c_str());
        }
        Reread(a.GetTarget());
        break;
      }
      case CPortableDeviceAction::eTransferPlaylist: {
        // Only noted: nothing is written to the host folder and no listener is called.
        auto& a = static_cast<CPDATransferPlaylist&>(action);
        Note(L"playlist -> " + std::wstring(static_cast<LPCWSTR>(a.GetTarget())));
        break;
      }
      case CPortableDeviceAction::eCreateMTPPlaylist: {
        auto& a = static_cast<CPDACreateMTPPlaylist&>(action);
        Note(L"mtp " + std::wstring(static_cast<LPCWSTR>(a.GetEntry())) + (a.IsStart() ? L" start" : L"") +
             (a.IsLast() ? L" last" : L""));
        break;
      }
      case CPortableDeviceAction::eDeleteObject: {
        auto& a = static_cast<CPDADeleteObject&>(action);
        std::filesystem::path target = HostPath(a.GetParent()) / sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(a.GetObject().name));
        // Asked beforehand because remove_all does not treat a missing target as an error; without
        // it, deleting something absent would be reported as 0, success, instead of 1.
        const bool there = std::filesystem::exists(target, error);
        std::filesystem::remove_all(target, error);
        Note(L"delete " + std::wstring(static_cast<LPCWSTR>(a.GetParent())) + L" " +
             static_cast<LPCWSTR>(a.GetObject().name));
        Reread(a.GetParent());
        if (a.GetListener()) {
          CString path = a.GetParent();
          // Keeps the root from giving a doubled separator: parent "\\" is trimmed to "" and
          // yields "\\x", parent "\\A" yields "\\A\\x".
          path.TrimRight(L'\\');
          a.GetListener()->OnObjectDeleted(there && !error ? 0 : 1, path + L"\\" + a.GetObject().name);
        }
        break;
      }
      case CPortableDeviceAction::eCopyFromPortable: {
        auto& a = static_cast<CPDACopyFromPortable&>(action);
        const std::filesystem::path from =
            HostPath(a.GetFolder()) / sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(a.GetObject().name));
        const std::filesystem::path to = HostFile(a.GetLocalFolder()) / from.filename();
        // Folders are copied with their contents. No overwrite option is given, so a file already
        // at the target sets the error and the listener hears 1.
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, error);
        Note(L"fetch " + std::wstring(static_cast<LPCWSTR>(a.GetObject().name)));
        CString local = a.GetLocalFolder();
        if (local.GetLength() > 0 && local[local.GetLength() - 1] != L'\\') local += L'\\';
        local += a.GetObject().name;
        if (a.GetListener()) a.GetListener()->CopiedFromPortable(error ? 1 : 0, local);
        break;
      }
      case CPortableDeviceAction::eRenameObject: {
        auto& a = static_cast<CPDARenameObject&>(action);
        // The host may tell "a" from "A" and its rename replaces an existing file, so the clash is
        // looked for first. With "b.mp3" present, renaming "a.mp3" to "B.mp3" is refused. The
        // object's own entry is left out, so "a.mp3" to "A.mp3" passes.
        const std::filesystem::path parent = HostPath(a.GetParent());
        // As a player's file system: a name in use, in any letters, is refused.
        bool taken = false;
        for (const auto& e : std::filesystem::directory_iterator(parent, error))
          if (CString(sonvera::win32::Utf8ToWide(e.path().filename().string()).c_str()).CompareNoCase(a.GetNewName()) == 0 &&
              CString(sonvera::win32::Utf8ToWide(e.path().filename().string()).c_str()).CompareNoCase(a.GetObject().name) != 0)
            taken = true;
        if (taken)
          error = std::make_error_code(std::errc::file_exists);
        else
          std::filesystem::rename(parent / sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(a.GetObject().name)),
                                  parent / sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(a.GetNewName())), error);
        // Only a failure is reported, with the old name; a successful rename shows in the log and
        // the reread folder.
        if (error && a.GetListener()) a.GetListener()->OnRenameFailed(1, a.GetObject().name);
        Note(L"rename " + std::wstring(static_cast<LPCWSTR>(a.GetObject().name)) + L" " +
             static_cast<LPCWSTR>(a.GetNewName()));
        Reread(a.GetParent());
        break;
      }
    }
  }
  // A host file named in the program's path form ("Z:\\tmp\\x" is "/tmp/x").
  static std::filesystem::path HostFile(const CString& path) {
    std::wstring p = static_cast<LPCWSTR>(path);
    if (p.size() >= 2 && (p[0] == L'Z' || p[0] == L'z') && p[1] == L':') p = p.substr(2);
    for (wchar_t& c : p)
      if (c == L'\\') c = L'/';
    return std::filesystem::path(sonvera::win32::WideToUtf8(p.c_str()));
  }

  std::filesystem::path m_root;
  portable::CRCPtr<portable::CThreadedPortableFileList> m_cache{new portable::CThreadedPortableFileList};
  CString m_name, m_id;
  CPortableIdentity m_identity;
  // Guards the queue, the held actions, both flags and the three records below. Never call Tell or
  // take the listener lock while holding it, since handlers take the two in the opposite order.
  std::mutex m_lock;
  std::condition_variable m_wake, m_idle;
  std::deque<std::unique_ptr<CPortableDeviceAction>> m_queue;
  std::vector<std::unique_ptr<CPortableDeviceAction>> m_held;
  bool m_stop = false;
  bool m_running = false;
  std::vector<CPortableDeviceAction::EKind> kinds;
  std::vector<std::wstring> shown;
  std::vector<std::wstring> log;
  std::mutex m_listenerLock;
  std::vector<IPortableDeviceListener*> m_listeners;
  std::thread m_worker;
};

// The GUI thread's call queue: the test thread runs what others post.
class PostedCalls : public IGuiThreadCalls {
 public:
  // The constructing thread becomes the GUI thread, so create this on the test's own thread.
  PostedCalls() : m_gui(std::this_thread::get_id()) {}
  bool IsGuiThread() override { return std::this_thread::get_id() == m_gui; }
  bool Post(std::function<void()> call) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_calls.push_back(std::move(call));
    return true;
  }
  // Runs the call in place on the GUI thread. From another thread it is neither run nor queued,
  // and the result is false at once, whatever the timeout.
  bool Send(std::function<void()> call, DWORD) override {
    if (IsGuiThread()) call();
    return IsGuiThread();
  }
  // Runs what was posted so far here; the number run.
  size_t RunPosted() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      // Swapped out so the calls run without the lock and may post again. What they post waits for
      // the next round: if one of two calls posts a third, this returns 2 and Waiting() gives 1.
      calls.swap(m_calls);
    }
    for (auto& c : calls) c();
    return calls.size();
  }
  size_t Waiting() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_calls.size();
  }

 private:
  std::thread::id m_gui;
  std::mutex m_lock;
  std::deque<std::function<void()>> m_calls;
};

// A manager over the devices the test plugs in; several listeners.
class FolderPortableManager : public IPortableDeviceManager {
 public:
  void AddListener(IPortableManagerListener* l) override {
    std::lock_guard<std::mutex> hold(lock);
    listeners.push_back(l);
  }
  void RemoveListener(IPortableManagerListener* l) override {
    std::lock_guard<std::mutex> hold(lock);
    std::erase(listeners, l);
  }
  // Adds a reference for each device handed out, which the caller must release; the devices' refs
  // counters show whether it did.
  void EnumerateDevices(std::vector<IPortableDevice*>& out) override {
    std::lock_guard<std::mutex> hold(lock);
    for (FolderPortableDevice* d : devices) {
      d->AddRef();
      out.push_back(d);
    }
  }
  void SearchForDevices() override { ++searches; }
  // Only records the request and answers with the removable flag. The device stays listed until
  // Report passes a list without it.
  bool RemoveDevice(IPortableDevice* device) override {
    removed.push_back(device);
    return removable;
  }
  void Report(std::vector<FolderPortableDevice*> now) {
    std::vector<IPortableManagerListener*> copy;
    {
      std::lock_guard<std::mutex> hold(lock);
      devices = std::move(now);
      copy = listeners;
    }
    // Called on the reporting thread with the lock free, because a listener may enumerate the
    // devices from here, which takes the lock again. The new list is already in place by then.
    for (IPortableManagerListener* l : copy) l->DevicesChanged();
  }

  std::mutex lock;
  std::vector<FolderPortableDevice*> devices;
  std::vector<IPortableManagerListener*> listeners;
  std::vector<IPortableDevice*> removed;
  bool removable = true;
  int searches = 0;
};

}  // namespace navtest
