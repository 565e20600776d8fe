// The picture loader thread and the bitmaps it loads.

#include "visuals/pictures/ThreadedBitmap.h"

#include <chrono>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "platform/win32/process/Threads.h"
#include "visuals/pictures/PictureImport.h"

namespace {

constexpr auto kQueueWait = std::chrono::milliseconds(300000);
std::mutex g_managerLock;
CThreadManager* g_manager = nullptr;
std::atomic<PicturePreviewSource> g_previewSource{DefaultPicturePreview};
std::atomic<PictureRedrawRequest> g_redraw{nullptr};

}  // namespace

PicturePreviewSource SetPicturePreviewSource(PicturePreviewSource source) {
  return g_previewSource.exchange(source != nullptr ? source : DefaultPicturePreview);
}

PictureRedrawRequest SetPictureRedrawRequest(PictureRedrawRequest request) { return g_redraw.exchange(request); }

// The caller receives the preview with a reference it must release. A picture passes when either
// side exceeds the target: with 1920 x 1080 wanted, 1600 x 1200 qualifies because of its height.
// Open and Describe return 0 on failure, whereas Read returns 0 on success.
int DefaultPicturePreview(const std::wstring& path, const SPictureSettings& settings, CTzBitmapAllocator* allocator,
                          CTzBitmapWrapper** preview) {
  *preview = nullptr;
  CImageImport import;
  SPictureDescription d;
  if (import.Open(path) == 0 || import.Describe(&d) == 0 || !d.jpeg || (d.reductions & kPictureReduceEighth) == 0)
    return 0;
  // Worth a preview only when the eighth still covers a good part of the
  // frame and the full picture is larger than it.
  if (d.width <= settings.targetWidth && d.height <= settings.targetHeight) return 0;
  const int width = ReducedSide(d.width, kPictureReduceEighth);
  const int height = ReducedSide(d.height, kPictureReduceEighth);
  CTzBitmapWrapper* holder = nullptr;
  if (allocator->Allocate(&holder, width, height) == 0) return 0;
  if (import.Read(holder->GetPackedDIB(), kPictureReduceEighth) != 0) {
    holder->Release();
    return 0;
  }
  *preview = holder;
  return 1;
}

CThreadManager& CThreadManager::GetInstance() {
  std::lock_guard<std::mutex> hold(g_managerLock);
  if (g_manager == nullptr) g_manager = new CThreadManager;
  return *g_manager;
}

void CThreadManager::ShutdownInstance() {
  CThreadManager* manager = nullptr;
  {
    // Only the pointer is taken under the lock. Deleting waits for the running action, which may
    // itself call GetInstance through CTzThreadedBitmap::Load and would deadlock if the lock were
    // still held.
    std::lock_guard<std::mutex> hold(g_managerLock);
    manager = g_manager;
    g_manager = nullptr;
  }
  delete manager;
}

CThreadManager::CThreadManager() {
  m_thread = std::thread([this] {
    SetThreadDescription(GetCurrentThread(), L"Foto Display HQ Thread");
    SetThreadPriority(GetCurrentThread(), -2);
    ThreadBody();
  });
}

CThreadManager::~CThreadManager() {
  m_stop.store(true);
  {
    std::lock_guard<std::mutex> hold(m_wakeLock);
    m_woken = true;
  }
  m_wake.notify_all();
  // The thread finishes the action it runs; nothing is freed before it
  // has left its loop.
  if (m_thread.joinable()) m_thread.join();
  m_current.Reset(nullptr);
  // Dropping queued loads runs their destructors, which call AbandonLoad and so end a Publish that
  // waits for them.
  m_queue.clear();
}

bool CThreadManager::AddAction(ITzThreadAction* action) {
  if (action == nullptr) return false;
  CTzRef<ITzThreadAction> keep(action);
  {
    std::unique_lock<std::timed_mutex> hold(m_lock, kQueueWait);
    if (!hold.owns_lock()) return false;
    const void* target = action->Target();
    for (CTzRef<ITzThreadAction>& queued : m_queue) {
      // Replaced and unwanted entries become empty slots, which ThreadBody skips. Releasing a load
      // here can take its bitmap's m_eventLock while m_lock is held, so the two must not be taken
      // in the opposite order.
      if (queued && (!queued->IsWanted() || queued->Target() == target)) queued.Reset(nullptr);
    }
    // A picture load that already runs is not interrupted by this: CTzThreadedLoadInitialImage
    // keeps the empty default Abort.
    if (m_current && m_current->Target() == target) m_current->Abort(1);
    m_queue.push_back(keep);
  }
  {
    std::lock_guard<std::mutex> hold(m_wakeLock);
    // The flag remembers a wake-up that comes while the thread is busy. Several requests can share
    // one, since ThreadBody works through the queue before it waits again.
    m_woken = true;
  }
  m_wake.notify_all();
  return true;
}

void CThreadManager::ThreadBody() {
  while (!m_stop.load()) {
    {
      std::unique_lock<std::mutex> hold(m_wakeLock);
      m_wake.wait(hold, [this] { return m_woken; });
      m_woken = false;
    }
    for (;;) {
      if (m_stop.load()) {
        m_ended.store(true);
        return;
      }
      CTzRef<ITzThreadAction> action;
      {
        std::unique_lock<std::timed_mutex> hold(m_lock, kQueueWait);
        if (!hold.owns_lock()) break;
        while (!m_queue.empty() && !action) {
          // Taken from the back: with A, B and C queued in that order, C runs first, then B and A.
          action = m_queue.back();
          m_queue.pop_back();
        }
        if (!action) break;
        m_current = action;
      }
      // m_lock is free during Run, so new actions can be queued meanwhile. IsWanted is asked again
      // because Cancel may have come after queueing.
      if (action->IsWanted()) action->Run();
      // m_current is shared with AddAction, hence the lock. The local action is declared before
      // hold and so released after it, which lets a last reference go outside m_lock.
      std::unique_lock<std::timed_mutex> hold(m_lock, kQueueWait);
      if (hold.owns_lock()) m_current.Reset(nullptr);
    }
  }
  m_ended.store(true);
}

CTzThreadedBitmap::CTzThreadedBitmap() = default;

CTzThreadedBitmap::~CTzThreadedBitmap() {
  // Only a published picture commits (the base's destructor commits
  // whatever is pending).
  if (m_published.load() == 0) m_settings.changeRequest.fileName.clear();
}

int CTzThreadedBitmap::LoadPreview(const std::wstring& path, const SPictureSettings& settings) {
  m_path = path;
  m_settings = settings;
  m_loaded[0] = 0;
  CTzBitmapWrapper* preview = nullptr;
  if (g_previewSource.load()(path, settings, m_allocator.Get(), &preview) == 0 || preview == nullptr) return 0;
  // Reset takes a reference of its own; the Release gives back the one the preview source handed
  // over.
  m_holder[0].Reset(preview);
  preview->Release();
  m_loaded[0] = 1;
  PostPictureLoadNotice(kMsgPictureLoadEnd);
  return 1;
}

int CTzThreadedBitmap::Load(const std::wstring& path, const SPictureSettings& settings) {
  // On the loader thread the picture is loaded directly, as a queued load could not start before
  // the current action returns.
  const bool onLoader = std::this_thread::get_id() == CThreadManager::GetInstance().GetThreadId();
  if (!onLoader && settings.loadAtOnce == 0) {
    if (LoadPreview(path, settings) == 1) {
      {
        std::lock_guard<std::mutex> hold(m_eventLock);
        // This flag and m_published are reset before queueing, because the loader may finish
        // before AddAction returns.
        m_loadFinished = false;
      }
      m_published.store(0);
      CTzRef<ITzThreadAction> action(new CTzThreadedLoadInitialImage(this));
      if (CThreadManager::GetInstance().AddAction(action.Get())) return 1;
      // Not queued: the preview stays what is shown until a load at once.
      m_published.store(1);
      return 1;
    }
    m_path.clear();
  }
  if (CTzBitmap::Load(path, settings) == 1) {
    m_published.store(1);
    return 1;
  }
  return 0;
}

void CTzThreadedBitmap::LoadInitialImage() {
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_Video_LoadBitmap));
  PostPictureLoadNotice(kMsgPictureLoadStart);
  // The loader works in slot 1 until it sets m_loadFinished; slot 0 keeps the preview meanwhile.
  m_holder[1].Reset(nullptr);
  LoadFromFile(m_path, 1);
  PostPictureLoadNotice(kMsgPictureLoadEnd);
  {
    std::lock_guard<std::mutex> hold(m_eventLock);
    m_loadFinished = true;
    // A queued load replaced by this one may have set m_abandoned; left set, it would make Publish
    // turn this picture down.
    m_abandoned = false;
  }
  m_eventChanged.notify_all();
  if (PictureRedrawRequest redraw = g_redraw.load()) redraw();
}

void CTzThreadedBitmap::AbandonLoad() {
  {
    std::lock_guard<std::mutex> hold(m_eventLock);
    m_loadFinished = true;
    m_abandoned = true;
  }
  m_eventChanged.notify_all();
}

int CTzThreadedBitmap::Publish(int wait) {
  {
    std::unique_lock<std::mutex> hold(m_eventLock);
    if (wait != 0) m_eventChanged.wait(hold, [this] { return m_loadFinished; });
    if (!m_loadFinished) return 0;
    m_loadFinished = false;
    if (m_abandoned) {
      m_abandoned = false;
      return 0;
    }
  }
  m_holder[0] = m_holder[1];
  m_loaded[0] = m_loaded[1];
  m_holder[1].Reset(nullptr);
  m_loaded[1] = 0;
  m_published.store(1);
  if (PictureRedrawRequest redraw = g_redraw.load()) redraw();
  return 1;
}

int CTzThreadedBitmap::LoadPath(const std::wstring& path) {
  // Waits so that an earlier load cannot be published over the new picture later.
  if (m_published.load() == 0) Publish(1);
  return CTzBitmap::LoadPath(path);
}

const BITMAPINFOHEADER* CTzThreadedBitmap::ApplySettings(SPictureSettings& settings, SPictureGeometry* geometry,
                                                         SPhotoEdits* edits) {
  // Does not wait: while the load still runs, the frame is made from the preview.
  if (m_published.load() == 0) Publish(0);
  return CTzBitmap::ApplySettings(settings, geometry, edits);
}

void CTzThreadedBitmap::CommitChanges() {
  if (m_published.load() != 0) CTzBitmap::CommitChanges();
}
