#pragma once
// The window-manager half of user32 in one include.

#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/Timers.h"
#include "platform/win32/user/Touch.h"
#include "platform/win32/user/UserTypes.h"
#include "platform/win32/user/Window.h"
