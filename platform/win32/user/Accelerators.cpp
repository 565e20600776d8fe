// Accelerator tables: LoadAcceleratorsW reads the RT_ACCELERATOR layout
// (8-byte entries, the last one flagged 0x80); TranslateAcceleratorW
// matches key and character messages against a table.

#include <map>
#include <mutex>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/detail/MenuModel.h"

namespace {

// Handles are keys into the map and not addresses, so a stale or made-up one is a failed lookup
// and not a bad memory access. The lock guards both the map and the counter.
struct Tables {
  std::mutex lock;
  std::map<uintptr_t, std::vector<ACCEL>> tables;
  uintptr_t next = 0xACC010;
};

Tables& T() {
  // Allocated once and not deleted, so the tables stay usable while other static objects are
  // destroyed at exit.
  static Tables* tables = new Tables;
  return *tables;
}

HACCEL NewTable(std::vector<ACCEL> entries) {
  Tables& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  uintptr_t handle = t.next;
  t.next += 16;
  t.tables.emplace(handle, std::move(entries));
  return reinterpret_cast<HACCEL>(handle);
}

// Hands out a copy made under the lock. Callers can then walk the entries unlocked, even if a
// window procedure destroys the table meanwhile.
bool Entries(HACCEL table, std::vector<ACCEL>& out) {
  Tables& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.tables.find(reinterpret_cast<uintptr_t>(table));
  if (it == t.tables.end()) return false;
  out = it->second;
  return true;
}

// A virtual-key entry needs exactly its own modifiers: Ctrl+Shift+S does not match an entry for
// Ctrl+S. A character entry compares the typed character and Alt only, as Shift and Ctrl have
// already shaped the character.
bool Matches(const ACCEL& a, const MSG& msg) {
  bool keyMessage = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  bool charMessage = msg.message == WM_CHAR || msg.message == WM_SYSCHAR;
  // Bit 29 of lParam: Alt was down (the context code of system keys).
  bool alt = (msg.lParam & (1 << 29)) != 0;
  if (a.fVirt & FVIRTKEY) {
    if (!keyMessage || static_cast<WORD>(msg.wParam) != a.key) return false;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool control = GetKeyState(VK_CONTROL) < 0;
    return shift == ((a.fVirt & FSHIFT) != 0) && control == ((a.fVirt & FCONTROL) != 0) &&
           alt == ((a.fVirt & FALT) != 0);
  }
  if (!charMessage || static_cast<WORD>(msg.wParam) != a.key) return false;
  return alt == ((a.fVirt & FALT) != 0);
}

}  // namespace

using namespace sonvera::win32;
using namespace sonvera::win32::user::menus;

HACCEL CreateAcceleratorTableW(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<ACCEL> table(entries, entries + count);
  // Bit 0x80 only marks the last entry in the resource layout. Dropping it keeps these tables like
  // the loaded ones.
  for (ACCEL& a : table) a.fVirt &= 0x7F;
  return NewTable(std::move(table));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  Tables& t = T();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!t.tables.erase(reinterpret_cast<uintptr_t>(table))) return FailWith(ERROR_INVALID_ACCEL_HANDLE);
  return TRUE;
}

int CopyAcceleratorTableW(HACCEL table, LPACCEL entries, int count) {
  std::vector<ACCEL> all;
  if (!Entries(table, all)) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  // A null buffer asks for the number of entries, so a caller can size its array first.
  if (!entries) return static_cast<int>(all.size());
  int copied = std::min(count, static_cast<int>(all.size()));
  for (int i = 0; i < copied; ++i) entries[i] = all[static_cast<size_t>(i)];
  return copied;
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  HRSRC found = FindResourceW(instance, name, RT_ACCELERATOR);
  if (!found) return nullptr;
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
  DWORD size = SizeofResource(instance, found);
  std::vector<ACCEL> entries;
  // Only whole entries are read: 20 bytes give two, and the last 4 are ignored. A null p skips the
  // loop and ends in the error below.
  for (DWORD at = 0; p && at + 8 <= size; at += 8) {
    // Fields are put together from single bytes, low byte first, so neither alignment nor the
    // layout of ACCEL matters.
    WORD flags = static_cast<WORD>(p[at] | (p[at + 1] << 8));
    ACCEL a;
    a.fVirt = static_cast<BYTE>(flags & 0x7F);
    a.key = static_cast<WORD>(p[at + 2] | (p[at + 3] << 8));
    a.cmd = static_cast<WORD>(p[at + 4] | (p[at + 5] << 8));
    entries.push_back(a);
    if (flags & 0x80) break;
  }
  if (entries.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return NewTable(std::move(entries));
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg) return FailWith(ERROR_INVALID_PARAMETER);
  std::vector<ACCEL> entries;
  if (!Entries(table, entries)) return FailWith(ERROR_INVALID_ACCEL_HANDLE);
  if (!IsWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR &&
      msg->message != WM_SYSCHAR)
    return FALSE;
  const ACCEL* match = nullptr;
  for (const ACCEL& a : entries)
    if (Matches(a, *msg)) {
      // The first match wins. The pointer refers to the local copy, so it stays valid through the
      // messages sent below.
      match = &a;
      break;
    }
  if (!match) return FALSE;
  // While something holds the mouse (a drag, a menu) the key is used up without a command.
  if (GetCapture()) return TRUE;
  UINT cmd = match->cmd;
  HMENU bar = GetMenu(hwnd);
  if (bar) {
    HMENU holder = nullptr;
    int position = 0;
    bool found;
    {
      // The lock covers the search alone and is released before SendMessageW, because window
      // procedures run there and may use menus themselves. Only the yes or no of the search is
      // kept, not the item pointer.
      std::lock_guard<std::recursive_mutex> guard(Lock());
      found = FindItem(bar, cmd, false, &holder, &position) != nullptr;
    }
    if (found) {
      // These messages let the program update its menu first, so the state must be read after
      // them. A greyed or disabled item uses up the key without a command; an item removed by the
      // handlers gives -1 and the command is still sent.
      SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
      if (holder != bar) SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), MAKELPARAM(0, FALSE));
      UINT state = GetMenuState(bar, cmd, MF_BYCOMMAND);
      if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return TRUE;
    }
  }
  if (!IsWindowEnabled(hwnd) || IsIconic(hwnd)) return TRUE;
  // The high word 1 marks an accelerator, where a menu choice has 0: command 100 gives a wParam of
  // 0x10064.
  SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
  return TRUE;
}
