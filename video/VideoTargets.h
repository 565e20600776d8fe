#pragma once
// The windows that show the engine's pictures (video targets) and the GUI
// objects that want to hear that the engine changed what they show
// (refresh listeners).

#include <mutex>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/base/Types.h"

class CVideoEngine;

class IVideoTarget {
 public:
  virtual ~IVideoTarget() = default;
  // The window exists, is visible and is enabled for video.
  virtual int IsActive() = 0;
  // Composes the engine's next frame into the target's buffers; whether a
  // new frame was made.
  virtual int RenderFrame(CVideoEngine* engine) = 0;
  // Hands the current frame to the other target's ReceiveFrame.
  virtual void PassFrameTo(IVideoTarget* other) = 0;
  // Scales the given packed frame into the target's buffer and repaints.
  virtual void ReceiveFrame(const BITMAPINFOHEADER* frame) = 0;
  // 0 or more for a window that may compose; below 0 never composes.
  virtual int GetPriority() = 0;
  virtual HWND GetWindowHandle() = 0;
  // Drops the target's buffers and repaints when enabled.
  virtual void Refresh() = 0;
};

// The base of every target: registers with the target manager for its
// whole life. Answers "inactive", priority -1, no window.
class CVideoTarget : public IVideoTarget {
 public:
  CVideoTarget();
  ~CVideoTarget() override;
  CVideoTarget(const CVideoTarget&) = delete;
  CVideoTarget& operator=(const CVideoTarget&) = delete;

  int IsActive() override { return 0; }
  int RenderFrame(CVideoEngine*) override { return 0; }
  void PassFrameTo(IVideoTarget*) override {}
  void ReceiveFrame(const BITMAPINFOHEADER*) override {}
  int GetPriority() override { return -1; }
  HWND GetWindowHandle() override { return nullptr; }
  void Refresh() override {}
};

// One per process, made on first use and kept for the process's life. The
// list is guarded by the manager's lock (10 s at most); a target's Render,
// PassFrameTo and ReceiveFrame run on the engine thread under it, so a target must
// not wait for the GUI thread inside them.
class CVideoTargetManager {
 public:
  virtual ~CVideoTargetManager() = default;

  // Null when the manager cannot be had within 10 s.
  static CVideoTargetManager* GetInstance();

  void AddTarget(IVideoTarget* target);
  // Removes the first entry of the target. Always done, also when the lock
  // was not had in time: a destroyed target must not stay in the list.
  void RemoveTarget(IVideoTarget* target);
  // The active target of highest priority (a later one wins a tie; a
  // negative priority never composes) renders; when it made a frame every
  // other active target gets a copy, in list order.
  void Render(CVideoEngine* engine);
  int HasActiveTarget();
  HWND GetPrimaryWindow();
  void InvalidateAll();
  int GetTargetCount();

 private:
  CVideoTargetManager() = default;
  std::timed_mutex m_lock;
  std::vector<IVideoTarget*> m_targets;
};

class IVideoRefreshListener {
 public:
  virtual ~IVideoRefreshListener() = default;
  // On the GUI thread: `flags` bit 0 shown content changed, bit 1 picture
  // settings changed.
  virtual void OnVideoRefresh(int flags) = 0;
};

// The application's list of refresh listeners.
class CVideoRefreshListenerAccu : public CListenerAccu<IVideoRefreshListener> {
 public:
  // Calls every listener with the word, in list order, on the calling thread.
  void NotifyAll(int flags);
};
// The application installs its list at start; null for none.
CVideoRefreshListenerAccu* SetVideoRefreshListenerAccu(CVideoRefreshListenerAccu* accu);
CVideoRefreshListenerAccu* GetVideoRefreshListenerAccu();

// Registration only: adds itself to the application's list for its whole
// life. Classes that want the notice derive and implement OnVideoRefresh.
class CVideoRefreshListener : public IVideoRefreshListener {
 public:
  CVideoRefreshListener();
  ~CVideoRefreshListener() override;
  CVideoRefreshListener(const CVideoRefreshListener&) = delete;
  CVideoRefreshListener& operator=(const CVideoRefreshListener&) = delete;

 private:
  CVideoRefreshListenerAccu* m_pAccu;
};
