#pragma once
// Code pages of kernel32: MultiByteToWideChar, WideCharToMultiByte and the
// code-page queries, with Windows semantics over iconv's tables.
//
// CP_ACP and CP_OEMCP are Windows-1252 and 850 (a German Windows) unless
// SONVERA_ACP / SONVERA_OEMCP (decimal) or SetAnsiCodePage/SetOemCodePage
// say otherwise; with a language set through SONVERA_LANGID or
// SetDefaultLangId (Locale.h) they follow that language's defaults.
// WCHAR counts are counts of WCHARs (one per character).

#include "platform/win32/base/Types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_SYMBOL 42u
#define CP_UTF7 65000u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

typedef struct _cpinfo {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

typedef struct _cpinfoexW {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  BYTE LeadByte[MAX_LEADBYTES];
  WCHAR UnicodeDefaultChar;
  UINT CodePage;
  WCHAR CodePageName[MAX_PATH];
} CPINFOEXW, *LPCPINFOEXW;

// Returns the number of WCHARs written (or needed when wideChars is 0);
// 0 on failure with ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS or ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS).
// A length of -1 converts through the terminator and counts it.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars);
// Returns the number of bytes written (or needed when bytes is 0). Without
// WC_NO_BEST_FIT_CHARS a character missing from the page may become a
// similar one ('Ā' -> 'A'); what has no such mapping becomes the default
// character (`defaultChar` or the page's '?') and sets *usedDefaultChar.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);
BOOL GetCPInfo(UINT codePage, LPCPINFO info);
BOOL GetCPInfoExW(UINT codePage, DWORD flags, LPCPINFOEXW info);
BOOL IsDBCSLeadByte(BYTE testChar);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

namespace sonvera::win32 {
// Sets the code page CP_ACP / CP_OEMCP stand for; 0 returns to the default
// (environment, then the system language's). False for a page this layer
// cannot convert.
bool SetAnsiCodePage(UINT codePage);
bool SetOemCodePage(UINT codePage);
}  // namespace sonvera::win32
