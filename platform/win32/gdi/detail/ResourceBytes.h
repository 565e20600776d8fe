#pragma once
// The bytes of a module's bitmap, icon and cursor resources, for LoadImageW,
// LoadIconW and LoadCursorW: the resource layer holds them all.

#include "platform/win32/base/Types.h"

namespace sonvera::gdi::detail {

// False (with the resource layer's error) when the module has no such bitmap.
bool FindBitmapResource(HINSTANCE instance, LPCWSTR name, const BYTE** data, DWORD* size);

// The image (an RT_ICON resource, or an RT_CURSOR one with its hotspot
// first) of the entry of the RT_GROUP_ICON / RT_GROUP_CURSOR directory
// `name` that best fits cx x cy; false with the resource layer's error.
bool FindIconImageResource(HINSTANCE instance, LPCWSTR name, bool cursor, int cx, int cy, UINT flags,
                           const BYTE** data, DWORD* size);

// Registers the images of an .ico or .cur file as RT_ICON / RT_CURSOR
// resources of the module and their directory as RT_GROUP_ICON /
// RT_GROUP_CURSOR `name`, as a resource compiler does. False for bytes that
// are no such file.
bool RegisterIconFile(HMODULE module, LPCWSTR name, bool cursor, const BYTE* file, size_t size);

}  // namespace sonvera::gdi::detail
