#pragma once
// How modal boxes shut off the windows under them: the dialog manager's
// DialogBox and property sheets and the framework's modal dialogs and
// sheets share this rule.

#include "platform/win32/user/WinUser.h"

namespace sonvera::win32::dialogs {
// The top-level window that a modal box owned by `owner` disables: the
// owner's top-level window while it takes input; when a modal box already
// runs over it, the enabled window that runs over it (the active window, or
// else the topmost visible enabled window owned by it, through any chain of
// owners). Null for no owner, or when nothing owned by it takes input.
HWND ModalDisableTarget(HWND owner);
// The modal run of `dialog` disabled `window`: EndDialog enables it again
// before it hides the dialog, so that activation goes back to it.
void SetModalDisabledWindow(HWND dialog, HWND window);
// The window the run still has to enable (null once EndDialog enabled it,
// or for a dialog that is gone), and forgets it.
HWND TakeModalDisabledWindow(HWND dialog);
}  // namespace sonvera::win32::dialogs
