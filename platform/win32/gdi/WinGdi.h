#pragma once
// The drawing layer (gdi32 and user32's drawing calls) in one include.

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Regions.h"
