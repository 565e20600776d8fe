// Metrics, colours, system parameters and monitors.

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/DcProvider.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/Window.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {
// The single monitor's handle.
HMONITOR PrimaryMonitor() { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001)); }

// The classic scheme's colours (what a Windows classic theme reports).
const COLORREF kSysColors[] = {
    0x00C8C8C8, 0x00000000, 0x00D1B499, 0x00DBCDBF, 0x00F0F0F0, 0x00FFFFFF, 0x00646464, 0x00000000,
    0x00000000, 0x00000000, 0x00B4B4B4, 0x00FCF7F4, 0x00ABABAB, 0x00FF9933, 0x00FFFFFF, 0x00F0F0F0,
    0x00A0A0A0, 0x006D6D6D, 0x00000000, 0x00000000, 0x00FFFFFF, 0x00696969, 0x00E3E3E3, 0x00000000,
    0x00E1FFFF, 0x00B5B5B5, 0x00CC6600, 0x00EAD1B9, 0x00F2E4D7, 0x00FF9933, 0x00F0F0F0};
}  // namespace

// Sizes that follow the screen or the work area are computed from the backend's rectangles on
// every call; the others are constants. An index that is not listed gives 0 without setting an
// error, so a caller cannot tell it from a metric whose value is 0.
int GetSystemMetrics(int index) {
  Backend& b = CurrentBackend();
  RECT s = b.ScreenRect();
  RECT w = b.WorkArea();
  int cx = s.right - s.left, cy = s.bottom - s.top;
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return cx;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return cy;
    case SM_XVIRTUALSCREEN: return s.left;
    case SM_YVIRTUALSCREEN: return s.top;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME: case SM_CYFIXEDFRAME: return 3;
    case SM_CXSIZEFRAME: case SM_CYSIZEFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 18;
    case SM_CXFULLSCREEN: return w.right - w.left;
    // Takes off the same 19 that SM_CYCAPTION reports, so the two must change together: a work
    // area 1040 high gives 1021.
    case SM_CYFULLSCREEN: return w.bottom - w.top - 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    // The largest tracking size starts from the whole screen, while the maximized size below
    // starts from the work area. A screen 1920 wide gives 1932 here.
    case SM_CXMAXTRACK: return cx + 12;
    case SM_CYMAXTRACK: return cy + 12;
    case SM_CXMAXIMIZED: return (w.right - w.left) + 8;
    case SM_CYMAXIMIZED: return (w.bottom - w.top) + 8;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXMINSPACING: return 160;
    case SM_CYMINSPACING: return 24;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    case SM_CXPADDEDBORDER: return 0;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: return 1;
    case SM_CMOUSEBUTTONS: return 5;
    case SM_CMONITORS: case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_SWAPBUTTON: case SM_DEBUG: case SM_SECURE: case SM_CLEANBOOT: case SM_SLOWMACHINE:
    case SM_MIDEASTENABLED: case SM_REMOTESESSION: case SM_MENUDROPALIGNMENT: case SM_SHOWSOUNDS:
    case SM_CYKANJIWINDOW: case SM_NETWORK: case SM_ARRANGE:
      return 0;
    default:
      return 0;
  }
}

DWORD GetSysColor(int index) {
  // The limit comes from the table itself, so adding a colour needs no change here. With its 31
  // entries, 0 to 30 are valid; any other index gives 0, which is also the value of black entries.
  if (index < 0 || index >= static_cast<int>(sizeof(kSysColors) / sizeof(kSysColors[0]))) return 0;
  return kSysColors[index];
}

HBRUSH GetSysColorBrush(int index) { return CurrentDcProvider().SysColorBrush(index); }

// Answers queries only and ignores the second and fourth arguments. The action decides the type
// written through data, so the caller's variable must match it: RECT, UINT, int, DWORD or BOOL.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID data, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      // A null pointer leaves the switch and ends in the shared failure at the bottom, as it does
      // for the other actions.
      if (!data) break;
      *static_cast<RECT*>(data) = CurrentBackend().WorkArea();
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      if (!data) break;
      *static_cast<UINT*>(data) = 3;
      return TRUE;
    case SPI_GETKEYBOARDDELAY:
      if (!data) break;
      *static_cast<int*>(data) = 1;
      return TRUE;
    case SPI_GETKEYBOARDSPEED:
      if (!data) break;
      *static_cast<DWORD*>(data) = 31;
      return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      if (!data) break;
      *static_cast<UINT*>(data) = 4;
      return TRUE;
    case SPI_GETMOUSEHOVERTIME:
      if (!data) break;
      *static_cast<UINT*>(data) = 400;
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETFONTSMOOTHING:
      if (!data) break;
      *static_cast<BOOL*>(data) = TRUE;
      return TRUE;
    case SPI_GETSCREENREADER:
      if (!data) break;
      *static_cast<BOOL*>(data) = FALSE;
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r;
  // From here on only the window's rectangle counts; MonitorFromRect applies the flags.
  if (!GetWindowRect(hwnd, &r)) return nullptr;
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT s = CurrentBackend().ScreenRect();
  // The comparisons are strict, so a rectangle that merely touches the screen's edge is outside:
  // on a screen from 0 to 1920, one that starts at 1920 does not count.
  bool inside = rect->left < s.right && rect->right > s.left && rect->top < s.bottom && rect->bottom > s.top;
  // With a single monitor, the nearest and the primary one are the same, so every flag but
  // MONITOR_DEFAULTTONULL gets the same answer.
  if (inside || flags != MONITOR_DEFAULTTONULL) return PrimaryMonitor();
  return nullptr;
}

HMONITOR MonitorFromPoint(POINT p, DWORD flags) {
  // The point becomes a rectangle of one pixel. An empty one at the screen's top left corner would
  // fail the strict test in MonitorFromRect, as its right edge would not exceed the screen's left.
  RECT r{p.x, p.y, p.x + 1, p.y + 1};
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
  // The handle is checked before info is read, so a wrong handle reports its own error even when
  // info is null.
  if (monitor != PrimaryMonitor()) {
    SetLastError(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
  }
  // The caller must set cbSize before the call, since it is the only sign of which of the two
  // structures info points to.
  if (!info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = CurrentBackend().ScreenRect();
  info->rcWork = CurrentBackend().WorkArea();
  info->dwFlags = MONITORINFOF_PRIMARY;
  // Only the larger structure has room for szDevice; writing it into the smaller one would run
  // past the caller's memory.
  if (info->cbSize == sizeof(MONITORINFOEXW)) {
    const wchar_t name[] = L"\\\\.\\DISPLAY1";
    auto* ex = reinterpret_cast<LPMONITORINFOEXW>(info);
    // The array's size includes the terminating zero, so 13 characters are copied and the name
    // arrives terminated.
    for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i) ex->szDevice[i] = name[i];
  }
  return TRUE;
}

// The device context is ignored. The callback runs at most once, on the calling thread, before the
// function returns.
BOOL EnumDisplayMonitors(HDC, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT s = CurrentBackend().ScreenRect();
  if (clip) {
    RECT i{std::max(s.left, clip->left), std::max(s.top, clip->top), std::min(s.right, clip->right),
           std::min(s.bottom, clip->bottom)};
    // A clip that misses the screen is a success with no callback, not an error.
    if (i.left >= i.right || i.top >= i.bottom) return TRUE;
    s = i;
  }
  // The callback gets the clipped part of the screen, or all of it without a clip. The rectangle
  // is a local, so its pointer is good only during the call.
  proc(PrimaryMonitor(), nullptr, &s, data);
  return TRUE;
}

// The multi-monitor half of user32 as a module of the layer: programs that
// still start on systems without these functions look them up by name.
namespace {

// Brings functions of different signatures to the one pointer type the export table holds. Whoever
// looks one up must cast it back to its real signature before calling it.
template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// The constructor of the global object below does the registration during static initialization,
// so RegisterBuiltinModule must already work at that stage.
struct RegisterMonitorExports {
  RegisterMonitorExports() {
    // Being static, the table outlives the constructor, and the pointer passed on stays valid.
    static const sonvera::win32::BuiltinExport user32[] = {
        {"MonitorFromWindow", Export(&::MonitorFromWindow)},
        {"MonitorFromRect", Export(&::MonitorFromRect)},
        {"MonitorFromPoint", Export(&::MonitorFromPoint)},
        {"GetMonitorInfoW", Export(&::GetMonitorInfoW)},
        {"EnumDisplayMonitors", Export(&::EnumDisplayMonitors)},
    };
    sonvera::win32::RegisterBuiltinModule(L"user32.dll", user32, sizeof user32 / sizeof user32[0]);
  }
} g_registerMonitorExports;

}  // namespace
