#pragma once
// The window manager's records. One process-wide object holds the HWND
// table, the classes, the window tree, focus, activation, capture and the
// per-thread queues, all under one mutex (Lock()).
//
// Lock order: the kernel's wait hub mutex may be held when Lock() is taken
// (queue waitables are checked under the hub), never the other way round:
// code holding Lock() must not wait, signal kernel objects or call
// NotifyWaiters(); it calls WakeWaiters() after unlocking. Window
// procedures, backends' callers and providers are never called with Lock()
// held, except the backend methods themselves (see Backend.h).

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Timers.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/detail/Region.h"

namespace sonvera::win32::user {

struct Queue;

// Requests carried by notify records that are no window message
// (above 0xFFFF, where no message number lives).
constexpr UINT kInternalShowWindow = 0x80000001u;

struct WindowClass {
  std::wstring name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCWSTR menuName = nullptr;
  std::wstring menuNameText;  // what menuName points at when it is a string
  std::vector<BYTE> extra;
  int windows = 0;
  bool system = false;
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  DWORD tid = 0;
  std::shared_ptr<Queue> queue;
  Window* parent = nullptr;
  HWND owner = nullptr;
  std::vector<Window*> children;  // z-order, topmost first
  DWORD style = 0;
  DWORD exStyle = 0;
  std::wstring text;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<BYTE> extra;
  // Both in the parent's client coordinates (the screen for top-levels).
  RECT rcWindow{};
  RECT rcClient{};
  RECT normalRect{};  // the restored position (parent coordinates)
  POINT minPos{-1, -1};
  POINT maxPos{-1, -1};
  bool restoreToMaximized = false;
  Region update;  // client coordinates
  bool erase = false;       // the background still needs erasing (BeginPaint's fErase)
  bool eraseSent = false;   // WM_ERASEBKGND for it was sent already (and not handled)
  bool ncPaint = false;
  bool internalPaint = false;
  int painting = 0;     // BeginPaint calls not yet ended by EndPaint
  bool exposed = false;  // its update (not empty) holds an expose it has not painted yet
  // Ticks of the paint clock: when its update last became not empty, and
  // when it last began to paint.
  unsigned long long pendingSince = 0;
  unsigned long long paintedAt = 0;
  // The windows whose WM_PAINT handling invalidated it since then.
  std::vector<HWND> askedBy;
  bool needSizeMove = true;  // WM_SIZE/WM_MOVE still due at the first ShowWindow
  bool destroying = false;
  bool destroyed = false;
  bool isDesktop = false;
  bool isMessageRoot = false;
  HICON iconBig = nullptr;
  HICON iconSmall = nullptr;
  // SetWindowRgn: where the window exists, in window coordinates.
  bool hasWindowRgn = false;
  Region windowRgn;
  // RegisterTouchWindow: contacts come as WM_TOUCH.
  bool touchWindow = false;
  ULONG touchFlags = 0;
  // UISF_HIDEFOCUS, UISF_HIDEACCEL, UISF_ACTIVE: what the window's focus
  // and keyboard cues show (WM_QUERYUISTATE). A child starts with its
  // parent's.
  WORD uiState = 0;
};

struct SentRecord {
  enum Kind { Send, Notify, Callback, CallbackReply };
  Kind kind = Send;
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  std::shared_ptr<Queue> sender;
  SENDASYNCPROC callback = nullptr;
  ULONG_PTR callbackData = 0;
  LRESULT result = 0;
  bool started = false;
  bool replied = false;
};

// Raw input waiting in a thread's queue; turned into a message when the
// thread reaches it, so hit testing runs in the receiving thread.
struct InputEvent {
  enum Kind { MouseMove, MouseButton, Wheel, Key, Leave };
  Kind kind = MouseMove;
  HWND target = nullptr;
  bool captured = false;
  POINT pt{};
  UINT button = 0;  // VK_ of the button
  bool down = false;
  int delta = 0;
  bool horizontal = false;
  UINT vk = 0;
  UINT scan = 0;
  bool extended = false;
  WCHAR ch = 0;
  DWORD time = 0;
  WORD keysDown = 0;  // MK_ flags as of the event
  BYTE keyStateAfter[256];  // async state right after the event, for GetKeyState
  uint64_t seq = 0;
  bool converted = false;
  bool dropped = false;
  MSG msg{};
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct Queue {
  DWORD tid = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentRecord>> sent;
  std::deque<InputEvent> input;
  std::vector<std::shared_ptr<SentRecord>> receiving;  // records this thread is handling now
  bool quit = false;
  int quitCode = 0;
  DWORD changed = 0;  // QS_ bits that arrived since the thread last looked
  std::vector<Timer> timers;
  MSG last{};
  BYTE keyState[256] = {};
  // Double-click detection
  HWND clickHwnd = nullptr;
  UINT clickButton = 0;
  DWORD clickTime = 0;
  POINT clickPt{};
  bool clickArmed = false;
  // The character the backend gave for the last key message retrieved.
  LPARAM charKeyLParam = 0;
  UINT charKeyVk = 0;
  WCHAR charKeyCh = 0;
  uint64_t lastLookMs = 0;
  int waitingForMessages = 0;
};

struct DeferInfo {
  struct Entry {
    HWND hwnd;
    HWND insertAfter;
    int x, y, cx, cy;
    UINT flags;
  };
  std::vector<Entry> entries;
};

class WindowManager {
 public:
  static WindowManager& Get();
  std::mutex& Lock() { return lock_; }

  // Table (Lock() held)
  Window* Find(HWND hwnd);  // null for stale, foreign and destroyed handles
  Window* FindOrFail(HWND hwnd);  // also sets ERROR_INVALID_WINDOW_HANDLE
  std::shared_ptr<Window> Hold(Window* w);
  HWND Insert(std::shared_ptr<Window> w);
  void Remove(Window* w);
  Window* Desktop() { return desktop_; }
  Window* MessageRoot() { return messageRoot_; }
  std::vector<Window*> WindowsOfThread(DWORD tid);

  // Classes (Lock() held)
  std::shared_ptr<WindowClass> FindClass(LPCWSTR name);
  std::map<std::wstring, std::shared_ptr<WindowClass>> classes;
  std::map<std::wstring, UINT> atoms;  // registered messages and class atoms share 0xC000..0xFFFF
  UINT NewAtom(const std::wstring& key);

  // Queues
  std::shared_ptr<Queue> CurrentQueue();  // creates it on first use; takes Lock() itself
  std::shared_ptr<Queue> QueueOfThreadLocked(DWORD tid);
  void ThreadExit(const std::shared_ptr<Queue>& q);

  // Input context
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  POINT cursor{};
  HWND lastMouseWindow = nullptr;
  HWND trackLeave = nullptr;  // TrackMouseEvent(TME_LEAVE)
  bool trackLeaveNonClient = false;
  // TrackMouseEvent(TME_HOVER): due when the pointer has rested long enough.
  HWND trackHover = nullptr;
  bool trackHoverNonClient = false;
  UINT hoverMs = 400;
  uint64_t hoverDue = 0;
  POINT hoverPt{};
  BYTE asyncKeys[256] = {};
  bool altUsed = false;  // another key went down while Alt was held
  // The last key press or mouse press a thread took from its queue was a
  // key press (UIS_INITIALIZE decides by it).
  bool lastInputKeyboard = false;

  // Timers: ids for thread timers
  UINT_PTR nextThreadTimerId = 1;

  std::map<HDWP, std::shared_ptr<DeferInfo>> defers;
  uintptr_t nextDefer = 0x100;

 private:
  WindowManager();
  std::mutex lock_;
  std::vector<std::shared_ptr<Window>> slots_;
  std::vector<WORD> generations_;
  std::vector<size_t> free_;
  std::map<DWORD, std::shared_ptr<Queue>> queues_;
  Window* desktop_ = nullptr;
  Window* messageRoot_ = nullptr;
};

inline WindowManager& WM() { return WindowManager::Get(); }

// Tells threads waiting on queues (and kernel waits including a queue) that
// something changed. Call without Lock() held.
void WakeWaiters();

// Geometry (Lock() held)
POINT ClientOriginOnScreen(const Window* w);
RECT WindowRectOnScreen(const Window* w);
bool IsVisibleLocked(const Window* w);
bool IsChildLocked(const Window* parent, const Window* w);
Window* TopLevelOf(Window* w);
bool IsTopLevel(const Window* w);
Window* WindowFromPointLocked(POINT screen, bool skipDisabled);
// The windows under the point that hit testing asks after `first` (which
// answered HTTRANSPARENT): the rest of its top-level's tree in hit order,
// then the trees of the top-levels below it. Every thread's windows.
std::vector<HWND> HitOrderBelowLocked(HWND first, POINT screen);
DWORD MessageTime();
uint64_t NowMs();

// Calling window procedures (Lock() not held). SendTo picks a direct call
// or a cross-thread send.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendTo(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Handles messages other threads sent to the calling thread's windows.
// Returns true when at least one was handled.
bool ProcessSentMessages(const std::shared_ptr<Queue>& q);

// Input (Input.cpp). ConvertInput turns a copy of a raw event into the
// message it stands for (hit testing, double clicks, activation by click);
// called without Lock(). OnInputRetrieved updates the thread's key state.
void ConvertInput(InputEvent& e, const std::shared_ptr<Queue>& q);
void OnInputRetrievedLocked(Queue& q, const InputEvent& e);
bool NeedsPaintLocked(const Window* w);
uint64_t NextInputSeq();

// Window operations shared between source files (Lock() not held)
BOOL SetWindowPosImpl(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void ActivateWindowImpl(HWND hwnd, int how);
void ActivateOtherWindow(HWND leaving);
HWND SetFocusImpl(HWND hwnd);
void ReleaseCaptureImpl(HWND newCapture);
// An owned top-level stays above its owner: placed below its owner, `w`
// goes just above it; the windows `w` owns that lie below it come in front
// of it, in their order (windows of `w`'s topmost band only). `siblings`
// are the desktop's children. `placedBehindOwner`: the caller put `w` right
// behind its owner on purpose, and it stays there.
void KeepOwnedAboveLocked(std::vector<Window*>& siblings, Window* w, bool placedBehindOwner = false);
void InvalidateLocked(Window* w, const RECT* clientRect, bool erase, bool children, bool frame);
// Whether an InvalidateLocked of this thread since ResetPaintForWaiter gave
// paint to a queue whose thread may be waiting for it (another thread's, or
// one in a wait); a change that only gave this thread paint wakes nobody.
void ResetPaintForWaiter();
bool PaintForWaiter();
// While a window procedure handles WM_PAINT on this thread: the windows
// whose paint asks a parent to paint again are told apart by it.
class PaintHandlingScope {
 public:
  PaintHandlingScope(HWND hwnd, UINT msg);
  ~PaintHandlingScope();
  PaintHandlingScope(const PaintHandlingScope&) = delete;
  PaintHandlingScope& operator=(const PaintHandlingScope&) = delete;

 private:
  bool active_;
};
void EraseNow(HWND hwnd, bool children);
void PaintLockedCleanup(Window* w);
void KillTimersOfWindowLocked(Window* w);
void DefaultMinMaxInfo(HWND hwnd, MINMAXINFO* mmi);
void NcCalcRect(DWORD style, DWORD exStyle, bool iconic, RECT& rect);
int DefaultHitTest(HWND hwnd, POINT screen);
void SetClientFromWindowLocked(Window* w);

}  // namespace sonvera::win32::user
