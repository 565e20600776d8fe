// The cursor on the screen. One cursor and one display counter for the
// process (the layer has one input context). The backend is told the
// picture whenever what should show changes.
//
// Lock order: g_lock, then the drawing layer's icon table (through the
// source), then the backend's own lock. Nothing here is called with the
// window manager's lock held, and SetCursorPos (which delivers input) is
// called after g_lock is released.

#include "platform/win32/user/Cursor.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/Input.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

std::mutex g_lock;
const CursorSource* g_source = nullptr;
HCURSOR g_current = nullptr;
int g_showCount = 0;  // a mouse is always present, so the count starts at 0
bool g_clipped = false;
RECT g_clip{};

bool IsCursorLocked(HCURSOR c) { return g_source && g_source->image && g_source->image(c, nullptr); }

// Tells the backend what shows now: the current cursor, or nothing.
void UpdateScreenLocked() {
  Backend& b = CurrentBackend();
  if (!g_current || g_showCount < 0) {
    b.SetCursorImage(nullptr);
    return;
  }
  CursorImage img;
  if (g_source && g_source->image && g_source->image(g_current, &img) && img.width > 0 && img.height > 0)
    b.SetCursorImage(&img);
  else
    b.SetCursorImage(nullptr);
}

}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  std::lock_guard<std::mutex> g(g_lock);
  if (cursor && !IsCursorLocked(cursor)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  HCURSOR old = g_current;
  // Windows returns at once when the cursor does not change.
  if (cursor == old) return old;
  g_current = cursor;
  UpdateScreenLocked();
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_current;
}

int ShowCursor(BOOL show) {
  std::lock_guard<std::mutex> g(g_lock);
  bool wasShown = g_showCount >= 0;
  g_showCount += show ? 1 : -1;
  if ((g_showCount >= 0) != wasShown) UpdateScreenLocked();
  return g_showCount;
}

BOOL ClipCursor(const RECT* rect) {
  POINT pos{};
  bool move = false;
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (!rect) {
      g_clipped = false;
      return TRUE;
    }
    RECT screen = CurrentBackend().ScreenRect();
    RECT r{std::max(rect->left, screen.left), std::max(rect->top, screen.top), std::min(rect->right, screen.right),
           std::min(rect->bottom, screen.bottom)};
    // A rectangle off the screen still confines: to its nearest edge.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    g_clip = r;
    g_clipped = true;
  }
  if (GetCursorPos(&pos)) {
    POINT c = ClampToCursorClip(pos);
    move = c.x != pos.x || c.y != pos.y;
    if (move) SetCursorPos(c.x, c.y);
  }
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(g_lock);
  *rect = g_clipped ? g_clip : CurrentBackend().ScreenRect();
  return TRUE;
}

BOOL GetCursorInfo(PCURSORINFO info) {
  if (!info || info->cbSize != sizeof(CURSORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT pos{};
  GetCursorPos(&pos);
  std::lock_guard<std::mutex> g(g_lock);
  info->flags = (g_current && g_showCount >= 0) ? CURSOR_SHOWING : 0;
  info->hCursor = g_current;
  info->ptScreenPos = pos;
  return TRUE;
}

namespace sonvera::win32::user {

void SetCursorSource(const CursorSource* source) {
  std::lock_guard<std::mutex> g(g_lock);
  g_source = source;
}

bool CursorPicture(HCURSOR cursor, CursorImage* image) {
  std::lock_guard<std::mutex> g(g_lock);
  return cursor && g_source && g_source->image && g_source->image(cursor, image);
}

HCURSOR SystemCursor(WORD id) {
  std::lock_guard<std::mutex> g(g_lock);
  return g_source && g_source->system ? g_source->system(id) : nullptr;
}

POINT ClampToCursorClip(POINT p) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_clipped) return p;
  p.x = std::clamp(p.x, g_clip.left, g_clip.right - 1);
  p.y = std::clamp(p.y, g_clip.top, g_clip.bottom - 1);
  return p;
}

}  // namespace sonvera::win32::user
