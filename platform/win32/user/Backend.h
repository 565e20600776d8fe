#pragma once
// The interface between the window manager and what shows its windows.
// Two implementations: headless (surfaces in memory, input injected by
// tests; chosen without a display or with SONVERA_HEADLESS=1) and X11.
// Only top-level windows reach the backend; children are drawn into their
// top-level's surface by the layer.
//
// The window manager calls these with its lock held: a backend never calls
// back into the window manager from inside them. Input goes the other way,
// through the Deliver* functions, from any thread the backend likes.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/user/UserTypes.h"

namespace sonvera::win32::user {

// The pointer's picture: premultiplied 0xAARRGGBB pixels, rows top-down,
// and the hotspot (the pixel that is the pointer's position).
struct CursorImage {
  int width = 0;
  int height = 0;
  POINT hotspot{0, 0};
  std::vector<uint32_t> pixels;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;

  // Screen
  virtual RECT ScreenRect() = 0;
  virtual RECT WorkArea() = 0;
  virtual int Dpi() = 0;
  // Milliseconds on a monotonic clock, for message times and timers.
  virtual uint64_t NowMs() = 0;

  // Top-level windows; rectangles are in screen coordinates.
  virtual void CreateTopLevel(HWND hwnd, const RECT& rect, DWORD style, DWORD exStyle) = 0;
  virtual void DestroyTopLevel(HWND hwnd) = 0;
  virtual void ShowTopLevel(HWND hwnd, bool show, bool activate) = 0;
  virtual void MoveTopLevel(HWND hwnd, const RECT& rect) = 0;
  virtual void SetTitle(HWND hwnd, const std::wstring& title) = 0;
  // owner null: no owner. Topmost and tool-window hints follow exStyle.
  virtual void SetHints(HWND hwnd, HWND owner, DWORD style, DWORD exStyle) = 0;
  // Shows what was painted into the surface inside rect (window coordinates).
  virtual void Present(HWND hwnd, const RECT& rect) = 0;
  // One alpha for the whole top-level (SetLayeredWindowAttributes), 255 opaque.
  virtual void SetOpacity(HWND hwnd, BYTE alpha) {
    (void)hwnd;
    (void)alpha;
  }
  // The window's shape (SetWindowRgn) in window coordinates; null: the whole rectangle.
  virtual void SetShape(HWND hwnd, const std::vector<RECT>* rects) {
    (void)hwnd;
    (void)rects;
  }
  // The pointer over the program's top-levels (one cursor for the whole
  // screen, as on Windows); null hides it (SetCursor(NULL), ShowCursor).
  virtual void SetCursorImage(const CursorImage* image) { (void)image; }
  // The top-level's icon as pictures of one or more sizes (its WM_SETICON
  // icons, else its class's), for the desktop's task bar and switcher;
  // empty: none.
  virtual void SetIcon(HWND hwnd, const std::vector<CursorImage>& pictures) {
    (void)hwnd;
    (void)pictures;
  }
  // The top-level's state as the desktop shows it, told after every
  // change of position or showing (the backend acts on changes only): a
  // minimised window is iconified, a maximised one marked maximised. A
  // minimised window keeps its place on the screen for the desktop; the
  // layer's own rectangle of it is the far-off one Windows gives it.
  enum class State { Normal, Minimized, Maximized };
  virtual void SetTopLevelState(HWND hwnd, State state) {
    (void)hwnd;
    (void)state;
  }
};

// The process's backend, made on first use.
Backend& CurrentBackend();
// Replaces the backend (tests; before any window exists). Null restores the default.
void SetBackend(Backend* backend);

// Input from the backend. Points are in screen coordinates; time 0 means
// now on the backend's clock. Buttons are VK_LBUTTON, VK_RBUTTON,
// VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2. For keys, `ch` is the character the
// keyboard layout gives for the press (0: none or let TranslateMessage
// work it out from the US layout).
void DeliverMouseMove(POINT screen, DWORD time = 0);
// The pointer left the top-level `topLevel` for a place that is none of
// its windows (the desktop, another program, another top-level); `screen`
// is where it is now. A tracked leave inside that top-level is due.
void DeliverPointerLeft(HWND topLevel, POINT screen);
void DeliverMouseButton(UINT button, bool down, POINT screen, DWORD time = 0);
void DeliverMouseWheel(int delta, bool horizontal, POINT screen, DWORD time = 0);
void DeliverKey(UINT virtualKey, UINT scanCode, bool extended, bool down, WCHAR ch = 0, DWORD time = 0);
// The display's keyboard layout, for MapVirtualKeyW: indexed by scan code
// (the keys without the E0 prefix), the virtual key of the key there and
// the character it types unshifted. An entry without a virtual key keeps
// the US layout's answer; an empty layout (the default, and headless)
// answers all from the US layout.
struct LayoutKey {
  UINT vk = 0;
  WCHAR ch = 0;
};
void SetKeyboardLayout(const std::vector<LayoutKey>& keysByScan);
// The user asked to close a top-level (title-bar close): WM_SYSCOMMAND SC_CLOSE.
void DeliverCloseRequest(HWND hwnd);
// The desktop showed a minimised top-level again (a task bar's click on an
// iconified window): WM_SYSCOMMAND SC_RESTORE.
void DeliverRestoreRequest(HWND hwnd);
// Something outside the program (a window manager, a tool) gave a top-level
// another size: posted to the window as kHostSizeRequest, whose default
// handling sizes it through SetWindowPos, so that its tracking limits hold
// and its children follow; a size the limits refuse is given back to the
// backend.
void DeliverSizeRequest(HWND hwnd, int width, int height);
// Below WM_USER and unused by the system's messages.
constexpr UINT kHostSizeRequest = 0x03FE;
// Something outside the program destroyed a top-level's host window (X:
// another client's XDestroyWindow, or an error that names the window as
// gone): posted to the window as kHostDestroyed, whose default handling
// destroys it with DestroyWindow, so that it gets its WM_DESTROY as on
// Windows and the program's own close path runs when it was the main window.
void DeliverHostDestroyed(HWND hwnd);
constexpr UINT kHostDestroyed = 0x03FD;

}  // namespace sonvera::win32::user
