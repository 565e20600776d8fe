#pragma once
// All common controls of this library in one include.

#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/commctrl/FlatScrollBar.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/win32/commctrl/StatusBar.h"
#include "platform/win32/commctrl/Tab.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/commctrl/UpDown.h"
