#pragma once
// The gesture manager: a per-window gesture source that turns a window's
// touch contacts (WM_TOUCH) into pan callbacks with a phase and a delta.
//
// Use: OvGestureCreateManager, Initialize, CreateGesture for a window,
// SetContacts (1, 0) and SetPanOptions (1, 0, 0), EnableGesture
// (OVGESTURE_PAN, TRUE), RegisterCallback; release the manager. The gesture
// object lives until it is released (or its window is destroyed, after
// which it does nothing).
//
// A pan follows the first contact on the window once it has moved more
// than the system's drag distance from where it went down: OnPan phase 0
// (begin, delta 0), then 1 for each move, 2 when the contact lifts. The
// delta's vertical distance counts from where the pan began; its
// horizontal distance is the move since the previous callback. A contact
// that lifts before it moved that far is a tap: a left click where it went
// down. Further contacts while one pans are ignored.

#include "platform/win32/base/Types.h"
#include "platform/win32/user/UserTypes.h"

struct OVGesturePanDelta {
  int reserved[3];
  int dy;  // vertical distance since the pan began
  int dx;  // horizontal distance since the previous callback
};

// The pan phases.
constexpr int OVGESTURE_PHASE_BEGIN = 0;
constexpr int OVGESTURE_PHASE_MOVE = 1;
constexpr int OVGESTURE_PHASE_END = 2;
// The one gesture kind there is: panning with one finger.
constexpr int OVGESTURE_PAN = 3;

// Called by a gesture object; a client keeps its own reference count.
class IOVGestureCallback {
 public:
  virtual HRESULT QueryInterface(const void* iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // phase 0 begin, 2 end, anything else a move.
  virtual void OnPan(int unused1, int unused2, const OVGesturePanDelta* delta, int phase) = 0;
  virtual void OnGestureReserved1(int, int, int, int, int, int) = 0;
  virtual void OnGestureReserved2(int, int, int, int, int, int) = 0;
  virtual void OnGestureReserved3(int) = 0;
  virtual void OnGestureReserved4(int) = 0;
  virtual void OnGestureReserved5(int, int) = 0;

 protected:
  virtual ~IOVGestureCallback() = default;
};

// A callback's registration; releasing it keeps the callback registered
// (UnregisterCallback ends it).
class IOVGestureRegistration {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IOVGestureRegistration() = default;
};

class IOVGesture {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // How many contacts pan (only 1 is known) and flags (none: 0).
  // E_INVALIDARG otherwise.
  virtual HRESULT SetContacts(int count, int flags) = 0;
  // Axes (1: both), inertia (0: none; gliding is the client's) and a
  // reserved 0. E_INVALIDARG for axes other than 1, E_NOTIMPL for inertia.
  virtual HRESULT SetPanOptions(int axes, int inertia, int reserved) = 0;
  // Switches a gesture kind on or off; E_INVALIDARG for an unknown kind.
  // While the pan is on the window takes its contacts as touch input, off
  // they are the mouse again.
  virtual HRESULT EnableGesture(int kind, BOOL enable) = 0;
  virtual BOOL IsGestureEnabled(int kind) = 0;
  // Adds a callback (order 0 first; mask -1 all gestures). The gesture
  // holds no reference to the callback: a client unregisters it (or
  // releases the gesture) before it goes. `registration` may be null.
  virtual HRESULT RegisterCallback(int order, IOVGestureCallback* callback, int mask,
                                   IOVGestureRegistration** registration) = 0;
  virtual HRESULT UnregisterCallback(IOVGestureCallback* callback) = 0;
  virtual HWND GetWindow() = 0;

 protected:
  virtual ~IOVGesture() = default;
};

class IOVGestureManager {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  // *state (preset by the caller) receives 1 once the manager is ready.
  virtual BOOL Initialize(int* state) = 0;
  // 0 and a gesture object for the window; E_INVALIDARG for a window that
  // does not exist, E_FAIL before Initialize. `flags` must be 1.
  virtual HRESULT CreateGesture(HWND hwnd, IOVGesture** gesture, int flags) = 0;

 protected:
  virtual ~IOVGestureManager() = default;
};

// A new manager with one reference; false (and null) when none can be made.
bool OvGestureCreateManager(IOVGestureManager** manager);
