// Window classes and class longs.

#include <cwctype>
#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/user/detail/WindowManager.h"

using namespace sonvera::win32;
using namespace sonvera::win32::user;

namespace {

// Makes the key of the class table, so that "Edit" and "EDIT" name the same class.
std::wstring Lower(const wchar_t* s) {
  std::wstring out(s);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
  return out;
}

// The sign is tested before the cast, which would turn -1 into a huge number. With 8 extra bytes
// and a width of 4, the offsets 0 to 4 are accepted.
bool ExtraOffsetOk(size_t size, int index, size_t width) {
  return index >= 0 && static_cast<size_t>(index) + width <= size;
}

}  // namespace

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  // The order matters: the name is dereferenced only after the null and IS_INTRESOURCE tests,
  // since a small integer in its place is not an address.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXW) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) ||
      !*wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // This is a plain std::mutex, so nothing called from here on may take it again; that rules out
  // the public functions in this file that lock it.
  std::lock_guard<std::mutex> guard(WM().Lock());
  std::wstring key = Lower(wc->lpszClassName);
  // The key holds the name alone and not the instance, so a second module cannot register the same
  // name.
  if (WM().classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->clsExtra = wc->cbClsExtra;
  cls->wndExtra = wc->cbWndExtra;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->iconSm = wc->hIconSm;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  // Text is copied into the class, so the caller's buffer may go away after the call. An integer
  // resource name or null has no text and is kept as the value itself.
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    cls->menuNameText = wc->lpszMenuName;
    cls->menuName = cls->menuNameText.c_str();
  } else {
    cls->menuName = wc->lpszMenuName;
  }
  cls->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
  // Class atoms and registered messages share one range, as in Windows'
  // user atom table; unregistering keeps the atom for a later class of the
  // same name.
  UINT atom = WM().NewAtom(L"class:" + key);
  if (!atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  cls->atom = static_cast<ATOM>(atom);
  // Entered last, once the atom exists, so a failed registration leaves no half-made class in the
  // table.
  WM().classes[key] = cls;
  return cls->atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Zeroed first, so the small icon, which WNDCLASSW lacks, stays null. All checks on the values
  // are left to RegisterClassExW.
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof(ex);
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  std::lock_guard<std::mutex> guard(WM().Lock());
  auto cls = WM().FindClass(className);
  // System classes cannot be unregistered and are reported as if they did not exist.
  if (!cls || cls->system) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // A class with windows is refused, so it cannot disappear from the table while they still use
  // it.
  if (cls->windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // Looks for the object and not the name, so it works however className identified the class.
  // Erasing invalidates the iterator, hence the break.
  for (auto it = WM().classes.begin(); it != WM().classes.end(); ++it)
    if (it->second == cls) {
      WM().classes.erase(it);
      break;
    }
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, LPWNDCLASSEXW out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(WM().Lock());
  auto cls = WM().FindClass(className);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  out->cbSize = sizeof(WNDCLASSEXW);
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbClsExtra = cls->clsExtra;
  out->cbWndExtra = cls->wndExtra;
  out->hInstance = cls->instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  // A text menu name and the class name below point into the class's own storage. The caller must
  // not free them, and must copy them if they are to outlive the class.
  out->lpszMenuName = cls->menuName;
  out->lpszClassName = cls->name.c_str();
  out->hIconSm = cls->iconSm;
  // The documented result is nonzero on success; Windows returns the atom.
  return cls->atom;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Needs no initial values, since GetClassInfoExW sets each member, cbSize included, before it
  // reports success.
  WNDCLASSEXW ex;
  BOOL r = GetClassInfoExW(instance, className, &ex);
  if (!r) return FALSE;
  out->style = ex.style;
  out->lpfnWndProc = ex.lpfnWndProc;
  out->cbClsExtra = ex.cbClsExtra;
  out->cbWndExtra = ex.cbWndExtra;
  out->hInstance = ex.hInstance;
  out->hIcon = ex.hIcon;
  out->hCursor = ex.hCursor;
  out->hbrBackground = ex.hbrBackground;
  out->lpszMenuName = ex.lpszMenuName;
  out->lpszClassName = ex.lpszClassName;
  return r;
}

namespace {

// Serves all the class long functions: returns the old value through old and, if set is true,
// stores the new one under the same lock, so no other thread gets in between. Indexes from 0 up
// address the extra bytes, negative ones name a field. The class is shared, so a change is seen by
// its other windows too.
bool ClassLong(HWND hwnd, int index, bool set, LONG_PTR value, size_t width, ULONG_PTR& old) {
  std::lock_guard<std::mutex> guard(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return false;
  WindowClass* c = w->cls.get();
  if (index >= 0) {
    if (!ExtraOffsetOk(c->extra.size(), index, width)) {
      SetLastError(ERROR_INVALID_INDEX);
      return false;
    }
    // Zeroed because a read of 2 or 4 bytes fills only part of it. memcpy also allows offsets that
    // are not aligned for the width.
    ULONG_PTR v = 0;
    std::memcpy(&v, c->extra.data() + index, width);
    old = v;
    if (set) std::memcpy(c->extra.data() + index, &value, width);
    return true;
  }
  switch (index) {
    case GCLP_MENUNAME:
      old = reinterpret_cast<ULONG_PTR>(c->menuName);
      if (set) {
        LPCWSTR name = reinterpret_cast<LPCWSTR>(value);
        if (name && !IS_INTRESOURCE(name)) {
          c->menuNameText = name;
          c->menuName = c->menuNameText.c_str();
        } else {
          c->menuName = name;
        }
      }
      return true;
    case GCLP_HBRBACKGROUND:
      old = reinterpret_cast<ULONG_PTR>(c->background);
      if (set) c->background = reinterpret_cast<HBRUSH>(value);
      return true;
    case GCLP_HCURSOR:
      old = reinterpret_cast<ULONG_PTR>(c->cursor);
      if (set) c->cursor = reinterpret_cast<HCURSOR>(value);
      return true;
    case GCLP_HICON:
      old = reinterpret_cast<ULONG_PTR>(c->icon);
      if (set) c->icon = reinterpret_cast<HICON>(value);
      return true;
    case GCLP_HICONSM:
      old = reinterpret_cast<ULONG_PTR>(c->iconSm);
      if (set) c->iconSm = reinterpret_cast<HICON>(value);
      return true;
    case GCLP_HMODULE:
      old = reinterpret_cast<ULONG_PTR>(c->instance);
      if (set) c->instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GCL_CBWNDEXTRA:
      old = static_cast<ULONG_PTR>(c->wndExtra);
      if (set) {
        // Checked before the store, so a refused value leaves the old size in place.
        if (value < 0) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return false;
        }
        c->wndExtra = static_cast<int>(value);  // windows made from now on
      }
      return true;
    case GCL_CBCLSEXTRA:
      old = static_cast<ULONG_PTR>(c->clsExtra);
      if (set) {
        // The old value is already in old, but the wrappers return 0 when this function returns
        // false.
        SetLastError(ERROR_INVALID_PARAMETER);  // the class's own bytes cannot be resized
        return false;
      }
      return true;
    case GCLP_WNDPROC:
      old = reinterpret_cast<ULONG_PTR>(c->proc);
      if (set) c->proc = reinterpret_cast<WNDPROC>(value);
      return true;
    case GCL_STYLE:
      old = c->style;
      if (set) c->style = static_cast<UINT>(value);
      return true;
    case GCW_ATOM:
      // The atom is read-only: it is assigned at registration and an attempt to set it fails.
      old = c->atom;
      if (set) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
      }
      return true;
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return false;
  }
}

}  // namespace

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) {
  ULONG_PTR old = 0;
  // Zero can be a genuine value, so the last error is cleared first. A caller that gets 0 can then
  // tell failure from success by GetLastError.
  SetLastError(ERROR_SUCCESS);
  return ClassLong(hwnd, index, false, 0, sizeof(LONG_PTR), old) ? old : 0;
}

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  ULONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  return ClassLong(hwnd, index, true, value, sizeof(LONG_PTR), old) ? old : 0;
}

DWORD GetClassLongW(HWND hwnd, int index) {
  ULONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  // Extra bytes are accessed 4 at a time, so index 4 is valid in a class with 8 of them, where the
  // pointer-sized call on a 64-bit build would fail. Negative indexes ignore the width.
  return ClassLong(hwnd, index, false, 0, index >= 0 ? 4 : sizeof(LONG_PTR), old) ? static_cast<DWORD>(old) : 0;
}

DWORD SetClassLongW(HWND hwnd, int index, LONG value) {
  ULONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  // The LONG is sign-extended on its way into LONG_PTR, so -1 stays -1 for a named field.
  return ClassLong(hwnd, index, true, value, index >= 0 ? 4 : sizeof(LONG_PTR), old) ? static_cast<DWORD>(old) : 0;
}

WORD GetClassWord(HWND hwnd, int index) {
  ULONG_PTR old = 0;
  SetLastError(ERROR_SUCCESS);
  // A width of 2 lets the extra bytes be read word by word, down to the last two.
  return ClassLong(hwnd, index, false, 0, 2, old) ? static_cast<WORD>(old) : 0;
}

int GetClassNameW(HWND hwnd, LPWSTR out, int maxCount) {
  std::lock_guard<std::mutex> guard(WM().Lock());
  Window* w = WM().FindOrFail(hwnd);
  if (!w) return 0;
  if (!out || maxCount <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::wstring& name = w->cls->name;
  // One place is kept for the terminator. "Button" with a maxCount of 4 becomes "But" and returns
  // 3; a maxCount of 1 stores just the terminator and returns 0. The name keeps the case it was
  // registered with.
  size_t n = std::min(name.size(), static_cast<size_t>(maxCount - 1));
  std::wmemcpy(out, name.c_str(), n);
  out[n] = 0;
  return static_cast<int>(n);
}
