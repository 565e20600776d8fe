#pragma once
// Threaded picture loading: a picture bitmap shows a quick preview at once
// and has its full-quality picture decoded on the one loader thread "Foto
// Display HQ Thread"; the consumer swaps the finished picture in the next
// time it asks for the bitmap. Work for the thread is a stack of counted
// actions, newest first; a new request for a bitmap replaces the older
// queued ones.

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "visuals/pictures/TzBitmap.h"

class ITzThreadAction : public CTzCounted {
 public:
  virtual void Run() = 0;
  // The object the action works on, compared by identity.
  virtual const void* Target() = 0;
  virtual void Abort(int) {}
  virtual bool IsWanted() { return true; }
};

class CThreadManager {
 public:
  // The one manager, made on first use; its thread runs until
  // ShutdownInstance.
  static CThreadManager& GetInstance();
  // Ends the thread (after the action it runs) and drops the queue; a later
  // GetInstance makes a new manager.
  static void ShutdownInstance();
  // Queues an action and wakes the thread; false when the queue cannot be
  // had within 300,000 ms.
  bool AddAction(ITzThreadAction* action);
  std::thread::id GetThreadId() const { return m_thread.get_id(); }

  CThreadManager();
  ~CThreadManager();
  CThreadManager(const CThreadManager&) = delete;
  CThreadManager& operator=(const CThreadManager&) = delete;

 private:
  void ThreadBody();

  std::timed_mutex m_lock;
  std::mutex m_wakeLock;
  std::condition_variable m_wake;
  bool m_woken = false;
  std::vector<CTzRef<ITzThreadAction>> m_queue;
  CTzRef<ITzThreadAction> m_current;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_ended{false};
  std::thread m_thread;
};

// How a preview is made: a packed picture for the path through the
// bitmap's allocator, or nothing (the picture then loads at once). The
// default decodes JPEG pictures larger than the target at an eighth.
using PicturePreviewSource = int (*)(const std::wstring& path, const SPictureSettings& settings,
                                     CTzBitmapAllocator* allocator, CTzBitmapWrapper** preview);
PicturePreviewSource SetPicturePreviewSource(PicturePreviewSource source);
int DefaultPicturePreview(const std::wstring& path, const SPictureSettings& settings, CTzBitmapAllocator* allocator,
                          CTzBitmapWrapper** preview);
// Set when a full-quality picture has arrived, so that the next frame is
// composed anew (the application points it at the video engine).
using PictureRedrawRequest = void (*)();
PictureRedrawRequest SetPictureRedrawRequest(PictureRedrawRequest request);

class CTzThreadedBitmap : public CTzBitmap {
 public:
  CTzThreadedBitmap();
  ~CTzThreadedBitmap() override;
  // A preview and the full-quality load queued, or a load at once (with
  // `loadAtOnce`, on the loader thread, or when there is no preview); 1
  // when something is shown.
  int Load(const std::wstring& path, const SPictureSettings& settings) override;
  // Waits for a running full-quality load first.
  int LoadPath(const std::wstring& path) override;
  // Takes a finished full-quality picture first (without waiting).
  const BITMAPINFOHEADER* ApplySettings(SPictureSettings& settings, SPictureGeometry* geometry,
                                        SPhotoEdits* edits) override;
  using CTzBitmap::ApplySettings;
  // Only a published picture commits: a preview's settings are not the
  // picture's yet.
  void CommitChanges() override;
  int LoadPreview(const std::wstring& path, const SPictureSettings& settings);
  // The loader thread's full-quality load into slot 1.
  void LoadInitialImage();
  // Moves a finished full-quality picture into slot 0; with `wait` waits
  // for it. 1 when one was moved.
  int Publish(int wait);
  // A queued load that will never run (replaced, cancelled, or the thread
  // ended): a wait for it ends, and the preview stays.
  void AbandonLoad();
  bool IsWanted() const { return !m_cancelled.load(); }
  void Cancel() { m_cancelled.store(true); }
  int IsPublished() const override { return m_published.load(); }

 private:
  std::mutex m_eventLock;
  std::condition_variable m_eventChanged;
  bool m_loadFinished = false;  // auto-reset: a publish consumes it
  bool m_abandoned = false;
  // 0 while a full-quality load is queued or runs and is not taken yet.
  std::atomic<int> m_published{1};
  std::atomic<bool> m_cancelled{false};
};

class CTzThreadedLoadInitialImage : public ITzThreadAction {
 public:
  explicit CTzThreadedLoadInitialImage(CTzThreadedBitmap* bitmap) : m_bitmap(bitmap) {}
  ~CTzThreadedLoadInitialImage() override {
    if (!m_ran && m_bitmap) m_bitmap->AbandonLoad();
  }
  void Run() override {
    m_ran = true;
    if (m_bitmap) m_bitmap->LoadInitialImage();
  }
  const void* Target() override { return m_bitmap.Get(); }
  bool IsWanted() override { return m_bitmap && m_bitmap->IsWanted(); }

 private:
  CTzRef<CTzThreadedBitmap> m_bitmap;
  bool m_ran = false;
};
