/*
 * Empties the message queue through a dialog and maps control rectangles for the tests, with the
 * headless variable set during static initialization.
 */
#include "platform/win32/dialogs/tests/DialogTestUtil.h"

#include <cstdlib>

namespace sonvera::dialogs::tests {

namespace {
// Tests draw into memory surfaces, never onto a display.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 1), 0);
}  // namespace

void PumpDialog(HWND dialog) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    // A dispatched message may destroy the dialog, so its handle is checked again for the next
    // one.
    if (!IsWindow(dialog) || !IsDialogMessageW(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

RECT ClientRectOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace sonvera::dialogs::tests
