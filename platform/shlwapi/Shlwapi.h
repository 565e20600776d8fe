#pragma once
// The shell's light-weight path, string and URL helpers (shlwapi) with
// their documented Windows behaviour: Windows paths ("X:\dir\name.ext",
// "\\server\share\..."), buffers of MAX_PATH characters where Windows
// assumes them, results and edge cases as the Windows functions give them.
// Only PathFileExistsW and PathIsDirectoryW touch the file system (through
// the layer's drive mapping); everything else works on the text alone.

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

// ---- Paths -----------------------------------------------------------------

BOOL PathFileExistsW(LPCWSTR pszPath);
// FILE_ATTRIBUTE_DIRECTORY (0x10) for a folder, else FALSE.
BOOL PathIsDirectoryW(LPCWSTR pszPath);

// pszDest holds MAX_PATH characters. Joins and canonicalises; a rooted
// pszFile ("\x") replaces everything after the root of pszDir, a full one
// ("C:\x", "\\s\x") replaces pszDir. Null (and pszDest empty) when the
// result does not fit or both inputs are null.
LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile);
BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
// Pointer to the terminating null after the backslash, or null when the
// path (MAX_PATH buffer) has no room for it.
LPWSTR PathAddBackslashW(LPWSTR pszPath);
LPWSTR PathRemoveBackslashW(LPWSTR pszPath);
BOOL PathRemoveFileSpecW(LPWSTR pszPath);
void PathStripPathW(LPWSTR pszPath);
BOOL PathStripToRootW(LPWSTR pszPath);
LPWSTR PathFindFileNameW(LPCWSTR pszPath);
// The "." of the last component's extension, or the terminating null.
LPWSTR PathFindExtensionW(LPCWSTR pszPath);
BOOL PathAddExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
BOOL PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
void PathRemoveExtensionW(LPWSTR pszPath);
BOOL PathIsRelativeW(LPCWSTR pszPath);
BOOL PathIsRootW(LPCWSTR pszPath);
BOOL PathIsUNCW(LPCWSTR pszPath);
BOOL PathIsUNCServerW(LPCWSTR pszPath);
BOOL PathIsUNCServerShareW(LPCWSTR pszPath);
BOOL PathIsNetworkPathW(LPCWSTR pszPath);
BOOL PathIsURLW(LPCWSTR pszPath);
// 0 for A: ... 25 for Z:, -1 when the path has no drive letter.
int PathGetDriveNumberW(LPCWSTR pszPath);
// szRoot holds at least 4 characters.
LPWSTR PathBuildRootW(LPWSTR szRoot, int iDrive);
BOOL PathMatchSpecW(LPCWSTR pszFile, LPCWSTR pszSpec);
#define PMSF_NORMAL 0x00000000u
#define PMSF_MULTIPLE 0x00000001u
#define PMSF_DONT_STRIP_SPACES 0x00010000u
// S_OK on a match, S_FALSE otherwise.
HRESULT PathMatchSpecExW(LPCWSTR pszFile, LPCWSTR pszSpec, DWORD dwFlags);
namespace sonvera::shlwapi {
// The match of one spec under PathMatchSpecExW, over any text: the whole
// text against "*" (any run, none too) and "?" (one character), every other
// character itself; case ignored in every script when `ignoreCase`, else
// exact. Without PathMatchSpec's file-name rule ("*.*" matches a name
// without a dot too). Linear in the pattern per character of the text.
bool MatchWildcard(const wchar_t* text, const wchar_t* spec, bool ignoreCase);
}  // namespace sonvera::shlwapi
// pszBuf holds MAX_PATH characters.
BOOL PathCanonicalizeW(LPWSTR pszBuf, LPCWSTR pszPath);
// Length of the common prefix of whole components (ignoring case);
// pszPath (may be null) receives it, and holds MAX_PATH characters.
int PathCommonPrefixW(LPCWSTR pszFile1, LPCWSTR pszFile2, LPWSTR achPath);
// pszPath holds MAX_PATH characters; FILE_ATTRIBUTE_DIRECTORY in an
// attribute marks the path as a folder, otherwise its last component is a file.
BOOL PathRelativePathToW(LPWSTR pszPath, LPCWSTR pszFrom, DWORD dwAttrFrom, LPCWSTR pszTo, DWORD dwAttrTo);
LPWSTR PathSkipRootW(LPCWSTR pszPath);
BOOL PathQuoteSpacesW(LPWSTR lpsz);
BOOL PathUnquoteSpacesW(LPWSTR lpsz);
BOOL PathCompactPathExW(LPWSTR pszOut, LPCWSTR pszSrc, UINT cchMax, DWORD dwFlags);
BOOL PathIsPrefixW(LPCWSTR pszPrefix, LPCWSTR pszPath);
BOOL PathIsSameRootW(LPCWSTR pszPath1, LPCWSTR pszPath2);
LPWSTR PathFindNextComponentW(LPCWSTR pszPath);

// ---- Strings ---------------------------------------------------------------

int StrCmpIW(LPCWSTR psz1, LPCWSTR psz2);
int StrCmpNIW(LPCWSTR psz1, LPCWSTR psz2, int nChar);
int StrCmpW(LPCWSTR psz1, LPCWSTR psz2);
int StrCmpNW(LPCWSTR psz1, LPCWSTR psz2, int nChar);
LPWSTR StrStrW(LPCWSTR pszFirst, LPCWSTR pszSrch);
LPWSTR StrStrIW(LPCWSTR pszFirst, LPCWSTR pszSrch);
LPWSTR StrChrW(LPCWSTR pszStart, WCHAR wMatch);
LPWSTR StrChrIW(LPCWSTR pszStart, WCHAR wMatch);
// Last occurrence in [pszStart, pszEnd), pszEnd null for the whole string.
LPWSTR StrRChrW(LPCWSTR pszStart, LPCWSTR pszEnd, WCHAR wMatch);
int StrToIntW(LPCWSTR pszSrc);
#define STIF_DEFAULT 0x00000000u
#define STIF_SUPPORT_HEX 0x00000001u
BOOL StrToIntExW(LPCWSTR pszString, DWORD dwFlags, int* piRet);
BOOL StrTrimW(LPWSTR psz, LPCWSTR pszTrimChars);
LPWSTR StrCpyNW(LPWSTR pszDst, LPCWSTR pszSrc, int cchMax);
LPWSTR StrCatBuffW(LPWSTR pszDest, LPCWSTR pszSrc, int cchDestBuffSize);
// A copy in memory from LocalAlloc, to be freed with LocalFree.
LPWSTR StrDupW(LPCWSTR pszSrch);

// Sizes as the shell shows them, with the German defaults: three
// significant digits (undisplayed digits dropped, not rounded), decimal
// comma, units "Bytes", "KB", "MB", "GB", "TB", "PB", "EB"; 1340 gives
// "1,30 KB", 532 gives "532 Bytes". The text is cut to the buffer.
LPWSTR StrFormatByteSizeW(LONGLONG qdw, LPWSTR pszBuf, UINT cchBuf);
LPWSTR StrFormatByteSize64W(LONGLONG qdw, LPWSTR pszBuf, UINT cchBuf);
LPSTR StrFormatByteSize64A(LONGLONG qdw, LPSTR pszBuf, UINT cchBuf);
LPSTR StrFormatByteSizeA(DWORD dw, LPSTR pszBuf, UINT cchBuf);
// Whole kilobytes, rounded up, with the thousands separator: "1.234 KB".
LPWSTR StrFormatKBSizeW(LONGLONG qdw, LPWSTR pszBuf, UINT cchBuf);

// ---- URLs ------------------------------------------------------------------

#define URL_UNESCAPE 0x10000000u
#define URL_ESCAPE_UNSAFE 0x20000000u
#define URL_PLUGGABLE_PROTOCOL 0x40000000u
#define URL_WININET_COMPATIBILITY 0x80000000u
#define URL_DONT_ESCAPE_EXTRA_INFO 0x02000000u
#define URL_DONT_UNESCAPE_EXTRA_INFO URL_DONT_ESCAPE_EXTRA_INFO
#define URL_BROWSER_MODE URL_DONT_ESCAPE_EXTRA_INFO
#define URL_ESCAPE_SPACES_ONLY 0x04000000u
#define URL_DONT_SIMPLIFY 0x08000000u
#define URL_NO_META URL_DONT_SIMPLIFY
#define URL_UNESCAPE_INPLACE 0x00100000u
#define URL_CONVERT_IF_DOSPATH 0x00200000u
#define URL_UNESCAPE_HIGH_ANSI_ONLY 0x00400000u
#define URL_INTERNAL_PATH 0x00800000u
#define URL_FILE_USE_PATHURL 0x00010000u
#define URL_ESCAPE_AS_UTF8 0x00040000u
#define URL_UNESCAPE_AS_UTF8 URL_ESCAPE_AS_UTF8
#define URL_ESCAPE_PERCENT 0x00001000u
#define URL_ESCAPE_SEGMENT_ONLY 0x00002000u

typedef enum {
  URLIS_URL,
  URLIS_OPAQUE,
  URLIS_NOHISTORY,
  URLIS_FILEURL,
  URLIS_APPLIABLE,
  URLIS_DIRECTORY,
  URLIS_HASQUERY,
} URLIS;

#define URL_PART_NONE 0u
#define URL_PART_SCHEME 1u
#define URL_PART_HOSTNAME 2u
#define URL_PART_USERNAME 3u
#define URL_PART_PASSWORD 4u
#define URL_PART_PORT 5u
#define URL_PART_QUERY 6u
#define URL_PARTFLAG_KEEPSCHEME 0x00000001u

// The size protocol of the Url* calls: *pcch holds the buffer's size in
// characters; on success it receives the result's length without the
// terminating null; when the buffer is too small the call returns E_POINTER
// and *pcch receives the size needed including the terminating null.
//
// Escaping: control characters, space, '"', '<', '>', '\', '^', '`', '{',
// '|', '}', '[', ']', '&', DEL and characters beyond ASCII (as their UTF-8
// bytes) become %XX with upper-case digits; '%' only with
// URL_ESCAPE_PERCENT. URL_ESCAPE_SEGMENT_ONLY treats the text as one path
// segment, so '/', '?' and '#' are escaped too; otherwise the text from the
// first '?' or '#' on is left alone, except that URL_ESCAPE_SPACES_ONLY
// escapes its spaces unless URL_DONT_ESCAPE_EXTRA_INFO is given too.
HRESULT UrlEscapeW(LPCWSTR pszUrl, LPWSTR pszEscaped, DWORD* pcchEscaped, DWORD dwFlags);
// %XX sequences become characters; sequences that form UTF-8 become the
// character they encode, others the single byte's character.
HRESULT UrlUnescapeW(LPWSTR pszUrl, LPWSTR pszUnescaped, DWORD* pcchUnescaped, DWORD dwFlags);
HRESULT UrlCanonicalizeW(LPCWSTR pszUrl, LPWSTR pszCanonicalized, DWORD* pcchCanonicalized, DWORD dwFlags);
HRESULT UrlCombineW(LPCWSTR pszBase, LPCWSTR pszRelative, LPWSTR pszCombined, DWORD* pcchCombined, DWORD dwFlags);
BOOL UrlIsW(LPCWSTR pszUrl, URLIS UrlIs);
#define UrlIsFileUrlW(pszURL) UrlIsW(pszURL, URLIS_FILEURL)
BOOL UrlIsOpaqueW(LPCWSTR pszURL);
BOOL UrlIsNoHistoryW(LPCWSTR pszURL);
HRESULT UrlGetPartW(LPCWSTR pszIn, LPWSTR pszOut, DWORD* pcchOut, DWORD dwPart, DWORD dwFlags);
// "C:\a b\c" -> "file:///C:/a%20b/c", "\\srv\share\x" -> "file://srv/share/x";
// a text that is already a URL is copied with S_FALSE.
HRESULT UrlCreateFromPathW(LPCWSTR pszPath, LPWSTR pszUrl, DWORD* pcchUrl, DWORD dwFlags);
// The reverse for "file:" URLs; E_INVALIDARG for any other.
HRESULT PathCreateFromUrlW(LPCWSTR pszUrl, LPWSTR pszPath, DWORD* pcchPath, DWORD dwFlags);
