#pragma once
// Whole files through the layer's file calls (Windows paths, drive mapping)
// and the file URLs the SAX reader and DOM loader accept.

#include <string>

#include "platform/win32/base/Types.h"

namespace sonvera::xml::detail {

// "file://localhost/X:\dir\a.xml", "file:///X:/dir/a.xml", "file://server/share/a.xml"
// (UNC) or a Windows path as it stands, percent escapes decoded in URLs.
// False for other schemes (http and the like are never fetched).
bool WindowsPathOfUrl(const std::wstring& url, std::wstring* path);
// HRESULT_FROM_WIN32 of the file error; E_OUTOFMEMORY past 1 GiB.
HRESULT ReadWholeFile(const std::wstring& path, std::string* bytes);
// Creates or replaces the file.
HRESULT WriteWholeFile(const std::wstring& path, const void* data, size_t size);

}  // namespace sonvera::xml::detail
