#include "platform/win32/commctrl/CommonDefs.h"

#include "platform/win32/base/Errors.h"

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every family's window classes are registered by its library's static
  // registration object; nothing is loaded on demand.
  return TRUE;
}
