#pragma once
// The clipboard lives in the window manager (platform/win32/user/Clipboard.h);
// the controls keep their short names for the text helpers.

#include "platform/win32/user/Clipboard.h"

namespace sonvera::controls {
using sonvera::win32::user::ClipboardText;
using sonvera::win32::user::SetClipboardText;
}  // namespace sonvera::controls
