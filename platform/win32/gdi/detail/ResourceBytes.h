#pragma once
// The bytes of a module's bitmap resource (a packed DIB), for LoadImageW;
// kept apart from the icon code, which has resource names of its own.

#include "platform/win32/base/Types.h"

namespace sonvera::gdi::detail {

// False (with the resource layer's error) when the module has no such bitmap.
bool FindBitmapResource(HINSTANCE instance, LPCWSTR name, const BYTE** data, DWORD* size);

}  // namespace sonvera::gdi::detail
