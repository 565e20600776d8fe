#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/commctrl/TrackMouseEvent.h"

#include "platform/win32/base/Errors.h"
#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/controls/Controls.h"

void sonvera::commctrl::RegisterCommonControlClasses() {
  static const bool done = [] {
    using namespace sonvera::commctrl::detail;
    sonvera::controls::RegisterStandardControls();
    RegisterTabClass();
    RegisterStatusBarClass();
    RegisterToolTipClass();
    RegisterUpDownClass();
    RegisterTrackbarClass();
    RegisterProgressClass();
    RegisterDateTimeClasses();
    return true;
  }();
  (void)done;
}

namespace {
struct RegisterAtStart {
  RegisterAtStart() { sonvera::commctrl::RegisterCommonControlClasses(); }
} g_register;
}  // namespace

extern "C" {
// Named by the link options of platform_win32_commctrl so this object (and
// with it every class registration) is always linked.
int sonvera_commctrl_anchor = 0;
}

void InitCommonControls() { sonvera::commctrl::RegisterCommonControlClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Every family's window classes are registered when the library is
  // linked; nothing is loaded on demand.
  sonvera::commctrl::RegisterCommonControlClasses();
  return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track) { return ::TrackMouseEvent(track); }
