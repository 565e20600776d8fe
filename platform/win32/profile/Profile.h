#pragma once
// The private-profile calls of kernel32: reading and writing ini files by
// section and key (GetPrivateProfileStringW and its family).
//
// Files are read as UTF-16 LE when they start with its byte-order mark,
// UTF-8 after a UTF-8 mark, else in the ANSI code page; a write keeps the
// file's encoding (new files are ANSI, as on Windows). Sections and keys
// compare without case; the first of several equal sections or keys wins.
// A file name without a folder is taken in the Windows folder.

#include "platform/win32/base/Types.h"

// Value of (app, key); the list of section names (app null) or of the keys
// of a section (key null) as NUL-separated strings ending with a second
// NUL. Returns the characters copied without the final NUL: nSize - 1 for
// a cut value, nSize - 2 for a cut list. A missing entry copies the default
// (null: empty) without its trailing blanks; a missing file also sets
// ERROR_FILE_NOT_FOUND.
DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD nSize, LPCWSTR file);
DWORD GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD nSize, LPCSTR file);
// The leading decimal number of the value (0 when it has none); the
// default when the entry is missing.
UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file);
UINT GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT def, LPCSTR file);
// "key=value" strings of a section, NUL-separated, ending with a second NUL.
DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buffer, DWORD nSize, LPCWSTR file);
DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD nSize, LPCWSTR file);
// Sets (app, key) to value; a null value deletes the key, a null key the
// whole section. The file and its section are made when missing. The file
// is replaced through a temporary file, so a reader never sees half of it.
BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file);
BOOL WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file);
// Replaces a section with the NUL-separated "key=value" strings given.
BOOL WritePrivateProfileSectionW(LPCWSTR app, LPCWSTR strings, LPCWSTR file);

// The same on win.ini. A key win.ini does not hold may be answered by the
// layer code that knows what the desktop offers (see RegisterWinIniDefault
// below).
DWORD GetProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD nSize);
UINT GetProfileIntW(LPCWSTR app, LPCWSTR key, INT def);
BOOL WriteProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value);

#include <string>

namespace sonvera::win32 {
// Answers (section, key) of win.ini while the file has no such entry, as a
// Windows installation's win.ini carries the entries its programs wrote
// there (the mail support: [Mail] MAPI). provide gives the value, or false
// for none (the caller's default then). Sections and keys compare without
// case. The table must outlive its callers; call before the first read.
using WinIniDefault = bool (*)(std::wstring& value);
void RegisterWinIniDefault(const wchar_t* section, const wchar_t* key, WinIniDefault provide);
}  // namespace sonvera::win32
