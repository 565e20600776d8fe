// The in-process clipboard.

#include "platform/win32/controls/Clipboard.h"
#include "platform/win32/controls/Controls.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"

namespace {

// Keeps one clipboard per process in a single state guarded by a mutex, and offers the Win32
// clipboard calls over it. A thread opens it, may then empty, set, read or enumerate, and closes
// it; those calls fail with ERROR_CLIPBOARD_NOT_OPEN unless the calling thread has it open. Blocks
// handed in belong to the state and are freed when replaced or emptied. Text asked for in a format
// that was not set is converted on request and cached until the data next changes. The two text
// helpers at the end run the whole open-to-close sequence themselves.
struct ClipboardState {
  std::mutex lock;
  bool open = false;
  std::thread::id openThread;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  DWORD sequence = 1;
  std::map<UINT, HGLOBAL> data;  // the clipboard owns these blocks
  std::map<UINT, HGLOBAL> synthesized;
};

// The state is allocated once and not deleted, so it stays usable for code that runs during static
// destruction at exit.
ClipboardState& C() {
  static ClipboardState* s = new ClipboardState;
  return *s;
}

// Call with the lock held. The open flag is tested first because CloseClipboard leaves the old
// thread id in place.
bool OpenedByCaller(ClipboardState& c) { return c.open && c.openThread == std::this_thread::get_id(); }

void FreeAll(std::map<UINT, HGLOBAL>& m) {
  for (auto& [f, h] : m)
    if (h) GlobalFree(h);
  m.clear();
}

HGLOBAL CopyBytes(const void* p, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!h) return nullptr;
  void* d = GlobalLock(h);
  std::memcpy(d, p, n);
  GlobalUnlock(h);
  return h;
}

// CF_TEXT from CF_UNICODETEXT and back (the ANSI side is Windows-1252 on
// Windows; here code points up to 0xFF pass and others become '?').
HGLOBAL Synthesize(ClipboardState& c, UINT format) {
  auto it = c.synthesized.find(format);
  if (it != c.synthesized.end()) return it->second;
  HGLOBAL out = nullptr;
  if (format == CF_TEXT || format == CF_OEMTEXT) {
    auto src = c.data.find(CF_UNICODETEXT);
    if (src == c.data.end() || !src->second) return nullptr;
    const auto* w = static_cast<const wchar_t*>(GlobalLock(src->second));
    // The block size bounds the search, since a caller's block need not hold a terminator.
    size_t n = wcsnlen(w, GlobalSize(src->second) / sizeof(wchar_t));
    std::string a(n, '?');
    for (size_t i = 0; i < n; ++i) a[i] = w[i] < 0x100 ? static_cast<char>(w[i]) : '?';
    GlobalUnlock(src->second);
    out = CopyBytes(a.c_str(), a.size() + 1);
  } else if (format == CF_UNICODETEXT) {
    auto src = c.data.find(CF_TEXT);
    if (src == c.data.end() || !src->second) return nullptr;
    const auto* a = static_cast<const unsigned char*>(GlobalLock(src->second));
    size_t n = strnlen(reinterpret_cast<const char*>(a), GlobalSize(src->second));
    std::wstring w(n, L'\0');
    // Reading through unsigned char keeps high bytes positive: 0xE9 becomes U+00E9 and is not
    // sign-extended.
    for (size_t i = 0; i < n; ++i) w[i] = a[i];
    GlobalUnlock(src->second);
    out = CopyBytes(w.c_str(), (w.size() + 1) * sizeof(wchar_t));
  }
  if (out) c.synthesized[format] = out;
  return out;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  // The same thread may open again, which just replaces the window. There is no nesting count, so
  // one CloseClipboard ends it.
  if (c.open && !OpenedByCaller(c)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.open = true;
  c.openThread = std::this_thread::get_id();
  c.openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.open = false;
  c.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  FreeAll(c.data);
  FreeAll(c.synthesized);
  c.owner = c.openWindow;
  ++c.sequence;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (!format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto it = c.data.find(format);
  // Setting the same handle again must not free it, or the map would keep a dead block.
  if (it != c.data.end() && it->second && it->second != data) GlobalFree(it->second);
  c.data[format] = static_cast<HGLOBAL>(data);
  // Cached conversions came from the old data. Freeing them also ends any handle that
  // GetClipboardData returned from that cache.
  FreeAll(c.synthesized);
  ++c.sequence;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  auto it = c.data.find(format);
  // A stored null is returned as it is, without trying a conversion.
  if (it != c.data.end()) return it->second;
  return Synthesize(c, format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (c.data.count(format)) return TRUE;
  if (format == CF_TEXT || format == CF_OEMTEXT) return c.data.count(CF_UNICODETEXT) ? TRUE : FALSE;
  if (format == CF_UNICODETEXT) return c.data.count(CF_TEXT) ? TRUE : FALSE;
  return FALSE;
}

int CountClipboardFormats() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return static_cast<int>(c.data.size());
}

UINT EnumClipboardFormats(UINT format) {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  if (!OpenedByCaller(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  // Zero starts the walk and the map gives the next higher number: with formats 1 and 13 set, 0
  // gives 1, 1 gives 13 and 13 gives 0. Converted formats are not listed.
  auto it = format ? c.data.upper_bound(format) : c.data.begin();
  // Clears the error so that a 0 at the end can be told from a failure.
  SetLastError(ERROR_SUCCESS);
  return it == c.data.end() ? 0 : it->first;
}

HWND GetClipboardOwner() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return IsWindow(c.owner) ? c.owner : nullptr;
}

HWND GetOpenClipboardWindow() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.open ? c.openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() {
  ClipboardState& c = C();
  std::lock_guard<std::mutex> g(c.lock);
  return c.sequence;
}

std::wstring sonvera::controls::ClipboardText(HWND owner) {
  std::wstring out;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    const auto* w = static_cast<const wchar_t*>(GlobalLock(h));
    if (w) out.assign(w, wcsnlen(w, GlobalSize(h) / sizeof(wchar_t)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

bool sonvera::controls::SetClipboardText(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL h = CopyBytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  // After success the clipboard owns the block, so it is not freed here. If the allocation failed,
  // the clipboard stays empty.
  bool ok = h && SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
  return ok;
}
