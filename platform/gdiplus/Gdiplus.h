#pragma once
// GDI+ in one include: the value types, the flat API (Gdiplus::DllExports)
// and the C++ classes of namespace Gdiplus.

#include "platform/gdiplus/GdiplusClasses.h"
#include "platform/gdiplus/GdiplusFlat.h"
#include "platform/gdiplus/GdiplusTypes.h"
