/*
 * Shows the sound source as a ball on a room floor and turns mouse drags into engine control
 * positions. A press or move goes through WindowProc to MoveSourceTo, which converts pixels to
 * room coordinates, asks for a repaint and sends both positions. ReadFromEngine goes the other way
 * and must be called again to pick up positions changed elsewhere. The room size is not stored
 * here but read from the engine at each paint.
 */
#include "effects/dialogs/Surround3DEditor.h"

#include <algorithm>
#include <cmath>

#include "effects/MasterControls.h"
#include "effects/dialogs/MasterEQDlg.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/user/Input.h"

namespace {
constexpr int kRoomControl = 25, kLeftRightControl = 26, kFrontSurroundControl = 27;
}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all. The timer starts only once the
// window exists; WM_DESTROY stops it.
bool CSurround3DEditorWnd::Create(CWnd* parent, const RECT& rect) {
  if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), L"", WS_CHILD | WS_VISIBLE, rect, parent, kWindowId)) return false;
  ReadFromEngine();
  SetTimer(kTimerId, 50, nullptr);
  return true;
}

// The axis is reversed: x -100 gives 126, 0 gives 63 and 100 gives 0. The cast drops the fraction,
// so x 1 gives 62 (from 62.37).
int CSurround3DEditorWnd::LeftRightPosition(int x) { return static_cast<int>((100 - x) / 200.0 * 126); }
int CSurround3DEditorWnd::FrontSurroundPosition(int y) { return static_cast<int>((y + 100) / 200.0 * 126); }

const wchar_t* CSurround3DEditorWnd::RoomText(int room) {
  switch (room) {
    case 0: return L"Klein";
    case 1: return L"Mittel";
    case 2: return L"Gro\u00df";
    default: return L"";
  }
}

// Without an engine the medium room is assumed.
int CSurround3DEditorWnd::CurrentRoom() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  return engine != nullptr ? static_cast<int>(GetControlValue(engine, kRoomControl)) : 1;
}

void CSurround3DEditorWnd::ReadFromEngine() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  m_z = 0;
  if (engine == nullptr) {
    m_x = 0;
    m_y = 50;
  } else {
    // Inverse of LeftRightPosition, also truncated. The 127 positions cannot hold 201 coordinates,
    // so a round trip may shift the source: x 2 is sent as 61 and read back as 3.
    m_x = static_cast<int>(100 - GetControlPos(engine, kLeftRightControl) * 200 / 126.0);
    m_y = static_cast<int>(GetControlPos(engine, kFrontSurroundControl) / 126.0 * 200 - 100);
  }
  // The handle check lets this run before the window is created.
  if (GetSafeHwnd() != nullptr) InvalidateRect(nullptr, FALSE);
}

void CSurround3DEditorWnd::SendPosition() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (engine == nullptr) return;
  SetControlPos(engine, kLeftRightControl, LeftRightPosition(m_x));
  SetControlPos(engine, kFrontSurroundControl, FrontSurroundPosition(m_y));
}

void CSurround3DEditorWnd::SetRoom(int room) {
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (engine != nullptr) {
    SetControlValue(engine, kRoomControl, static_cast<float>(room));
    SetHeadphoneSurroundOn(engine, true);
  }
  // Counted even when there is no engine to change.
  CountEffectWindowUsage(L"HeadphoneSurround");
  if (GetSafeHwnd() != nullptr) InvalidateRect(nullptr, FALSE);
}

void CSurround3DEditorWnd::SetEnabled3D(bool on) {
  if (CPlayEngine* engine = GetEffectWindowsEngine()) SetHeadphoneSurroundOn(engine, on);
}

void CSurround3DEditorWnd::MoveSourceTo(POINT point) {
  RECT client{};
  GetClientRect(&client);
  // At least 1, so an empty client area does not divide by zero.
  const int w = std::max<int>(1, client.right - client.left), h = std::max<int>(1, client.bottom - client.top);
  // The top edge is the front of the room, the left edge its left.
  m_x = std::clamp(static_cast<int>(point.x * 200.0 / w - 100), -100, 100);
  // Window y grows downwards, room y towards the front: in a height of 200, point 50 gives 50 and
  // point 150 gives -50. Clamping matters because the captured mouse also reports points outside
  // the window.
  m_y = std::clamp(static_cast<int>(100 - point.y * 200.0 / h), -100, 100);
  InvalidateRect(nullptr, FALSE);
  SendPosition();
}

void CSurround3DEditorWnd::Paint(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  const int w = client.right, h = client.bottom;
  HBRUSH floor = ::CreateSolidBrush(RGB(36, 44, 58));
  ::FillRect(dc, &client, floor);
  ::DeleteObject(floor);
  // The grid: more cells the bigger the room.
  const int room = CurrentRoom();
  // A room value other than 0 or 2 gets the medium grid.
  const int cells = room == 0 ? 4 : room == 2 ? 8 : 6;
  HPEN grid = ::CreatePen(PS_SOLID, 1, RGB(90, 110, 140));
  HGDIOBJ oldPen = ::SelectObject(dc, grid);
  for (int i = 0; i <= cells; ++i) {
    // Scaling by w - 1 and h - 1 puts the last line on the last visible pixel: with w 201 and 4
    // cells, x runs 0, 50, 100, 150, 200.
    const int x = i * (w - 1) / cells, y = i * (h - 1) / cells;
    ::MoveToEx(dc, x, 0, nullptr);
    ::LineTo(dc, x, h - 1);
    ::MoveToEx(dc, 0, y, nullptr);
    ::LineTo(dc, w - 1, y);
  }
  // The listener in the middle, the source as a ball.
  HBRUSH head = ::CreateSolidBrush(RGB(200, 200, 200));
  // The original brush and pen are kept and selected back before the deletes, since a GDI object
  // must not be deleted while selected into a DC.
  HGDIOBJ oldBrush = ::SelectObject(dc, head);
  ::Ellipse(dc, w / 2 - 4, h / 2 - 4, w / 2 + 4, h / 2 + 4);
  HBRUSH ball = ::CreateSolidBrush(m_dragging ? RGB(255, 200, 60) : RGB(70, 150, 255));
  ::SelectObject(dc, ball);
  // Reverses the mapping of MoveSourceTo: with w 201, m_x 0 lands on pixel 100.
  const int bx = static_cast<int>((m_x + 100) / 200.0 * (w - 1)), by = static_cast<int>((100 - m_y) / 200.0 * (h - 1));
  ::Ellipse(dc, bx - 7, by - 7, bx + 7, by + 7);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(head);
  ::DeleteObject(ball);
  ::DeleteObject(grid);
}

LRESULT CSurround3DEditorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The casts to short keep the sign, as a drag past the left or top edge gives negative
  // coordinates.
  const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_LBUTTONDOWN:
      SetEnabled3D(true);
      ::SetCapture(m_hWnd);
      m_dragging = true;
      MoveSourceTo(point);
      // The parent is told last, after the surround has been switched on and the position sent.
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(kWindowId, 0x100), 0);
      return 0;
    case WM_MOUSEMOVE:
      if (m_dragging) MoveSourceTo(point);
      return 0;
    case WM_LBUTTONUP:
      if (m_dragging) {
        ::ReleaseCapture();
        m_dragging = false;
        InvalidateRect(nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      // Centred without telling the engine: the next drag does.
      m_x = m_y = m_z = 0;
      InvalidateRect(nullptr, FALSE);
      return 0;
    case WM_TIMER:
      if (wParam == kTimerId) {
        // The periodic repaint shows a room size changed elsewhere in the engine.
        InvalidateRect(nullptr, FALSE);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so skipping the erase avoids flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(kTimerId);
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
