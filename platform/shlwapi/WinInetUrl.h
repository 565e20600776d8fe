#pragma once
// WinINet's URL calls: cracking a URL into its components, creating one
// from components, canonicalising. They work on text alone; the HTTP layer
// builds on them.

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

typedef WORD INTERNET_PORT;

typedef enum {
  INTERNET_SCHEME_PARTIAL = -2,
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_FTP,
  INTERNET_SCHEME_GOPHER,
  INTERNET_SCHEME_HTTP,
  INTERNET_SCHEME_HTTPS,
  INTERNET_SCHEME_FILE,
  INTERNET_SCHEME_NEWS,
  INTERNET_SCHEME_MAILTO,
  INTERNET_SCHEME_SOCKS,
  INTERNET_SCHEME_JAVASCRIPT,
  INTERNET_SCHEME_VBSCRIPT,
  INTERNET_SCHEME_RES,
} INTERNET_SCHEME;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_DEFAULT_GOPHER_PORT 70
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443

#define INTERNET_MAX_HOST_NAME_LENGTH 256
#define INTERNET_MAX_USER_NAME_LENGTH 128
#define INTERNET_MAX_PASSWORD_LENGTH 128
#define INTERNET_MAX_PATH_LENGTH 2048
#define INTERNET_MAX_SCHEME_LENGTH 32
#define INTERNET_MAX_URL_LENGTH (INTERNET_MAX_SCHEME_LENGTH + 3 + INTERNET_MAX_PATH_LENGTH)

// InternetCrackUrl / InternetCreateUrl / InternetCanonicalizeUrl flags
#define ICU_ESCAPE 0x80000000u
#define ICU_USERNAME 0x40000000u
#define ICU_NO_ENCODE 0x20000000u
#define ICU_DECODE 0x10000000u
#define ICU_NO_META 0x08000000u
#define ICU_ENCODE_SPACES_ONLY 0x04000000u
#define ICU_BROWSER_MODE 0x02000000u
#define ICU_ENCODE_PERCENT 0x00001000u

#define ERROR_INTERNET_INVALID_URL 12005u
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006u

// For each component: a buffer with its size in characters (the component
// is copied, null-terminated, and the length becomes the characters
// copied; a buffer too small fails with ERROR_INSUFFICIENT_BUFFER), or a
// null pointer with a non-zero length (the pointer is set into the URL
// text and the length to the component's length), or a length of 0 (not
// wanted). When the extra information is not wanted, it stays part of the
// URL path.
typedef struct {
  DWORD dwStructSize;
  LPWSTR lpszScheme;
  DWORD dwSchemeLength;
  INTERNET_SCHEME nScheme;
  LPWSTR lpszHostName;
  DWORD dwHostNameLength;
  INTERNET_PORT nPort;
  LPWSTR lpszUserName;
  DWORD dwUserNameLength;
  LPWSTR lpszPassword;
  DWORD dwPasswordLength;
  LPWSTR lpszUrlPath;
  DWORD dwUrlPathLength;
  LPWSTR lpszExtraInfo;
  DWORD dwExtraInfoLength;
} URL_COMPONENTSW, *LPURL_COMPONENTSW;

// dwUrlLength 0: the URL is null-terminated. ICU_DECODE (and ICU_ESCAPE)
// unescape the components that are copied into buffers.
BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, LPURL_COMPONENTSW lpUrlComponents);
// *lpdwUrlLength: in, the buffer's size in characters; out, the length
// without the null, or (failing with ERROR_INSUFFICIENT_BUFFER) the size
// needed with the null. The port is written only when it is not the
// scheme's default. ICU_ESCAPE escapes unsafe characters of the path.
BOOL InternetCreateUrlW(LPURL_COMPONENTSW lpUrlComponents, DWORD dwFlags, LPWSTR lpszUrl, LPDWORD lpdwUrlLength);
// Escapes unsafe characters (ICU_NO_ENCODE: none, ICU_ENCODE_SPACES_ONLY:
// spaces, ICU_ENCODE_PERCENT: '%' too), removes "." and ".." segments
// (unless ICU_NO_META), unescapes with ICU_DECODE; ICU_BROWSER_MODE leaves
// the parts from '?' or '#' on alone. Same size protocol as
// InternetCreateUrlW; a text without a scheme fails with
// ERROR_INTERNET_INVALID_URL.
BOOL InternetCanonicalizeUrlW(LPCWSTR lpszUrl, LPWSTR lpszBuffer, LPDWORD lpdwBufferLength, DWORD dwFlags);
