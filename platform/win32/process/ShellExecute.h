#pragma once
// ShellExecuteW / ShellExecuteExW over the desktop's opener.
//
// - Verbs: null, "" and "open" open a file, a folder or a URL; "explore"
//   opens a folder; "edit" hands a document or URL to the opener as "open"
//   does (programs and folders have no "edit": SE_ERR_NOASSOC). "runas"
//   on an existing file fails as a declined elevation prompt does:
//   SE_ERR_ACCESSDENIED with ERROR_CANCELLED. Every other verb ("print", …)
//   has no handler here and fails with SE_ERR_NOASSOC / ERROR_NO_ASSOCIATION.
// - A program (an executable file, found as CreateProcessW finds one: by
//   Windows path, or by bare name in the program's folder and then PATH) is
//   started directly with the parameters split by CommandLineToArgvW's rules
//   and the folder as its current folder.
// - Anything else is handed to `xdg-open` (looked up in PATH) with an
//   argument vector: a file or folder by its host path, a URL as it is
//   ("www." addresses get "http://" in front, as the Windows shell does).
//   Only http, https and mailto addresses are handed over; any other scheme
//   ("file:", "javascript:", a registered handler's) fails with
//   SE_ERR_ACCESSDENIED / ERROR_ACCESS_DENIED and starts nothing.
//   Parameters are not passed to documents, as Windows ignores them there.
// - A relative file name is taken relative to the folder argument when one
//   is given. The window and show arguments are accepted and not used.
// - The result is greater than 32 on success, else an SE_ERR_* value, and
//   the last error is set: ERROR_FILE_NOT_FOUND (SE_ERR_FNF),
//   ERROR_PATH_NOT_FOUND (SE_ERR_PNF), ERROR_ACCESS_DENIED
//   (SE_ERR_ACCESSDENIED), ERROR_NO_ASSOCIATION (SE_ERR_NOASSOC, also when
//   no xdg-open is installed).
// - SEE_MASK_NOCLOSEPROCESS gives a handle of the started process: the
//   program itself, or the xdg-open process (which may end before the
//   application it started does).

#include "platform/win32/base/Types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_CLASSNAME 0x00000001u
#define SEE_MASK_CLASSKEY 0x00000003u
#define SEE_MASK_IDLIST 0x00000004u
#define SEE_MASK_INVOKEIDLIST 0x0000000Cu
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_CONNECTNETDRV 0x00000080u
#define SEE_MASK_NOASYNC 0x00000100u
#define SEE_MASK_FLAG_DDEWAIT SEE_MASK_NOASYNC
#define SEE_MASK_DOENVSUBST 0x00000200u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_UNICODE 0x00004000u
#define SEE_MASK_NO_CONSOLE 0x00008000u
#define SEE_MASK_ASYNCOK 0x00100000u
#define SEE_MASK_NOZONECHECKS 0x00800000u
#define SEE_MASK_WAITFORINPUTIDLE 0x02000000u
#define SEE_MASK_FLAG_LOG_USAGE 0x04000000u

typedef struct _SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // out: > 32 or an SE_ERR_* value
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;  // out, with SEE_MASK_NOCLOSEPROCESS
} SHELLEXECUTEINFOW, *LPSHELLEXECUTEINFOW;

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);
// Fails with ERROR_INVALID_PARAMETER for a wrong cbSize. With
// SEE_MASK_IDLIST and an lpIDList, the list names the file (lpFile is not
// used): its file-system path through the resolver below; an item outside
// the file system, or no resolver, gives SE_ERR_NOASSOC /
// ERROR_NO_ASSOCIATION, as does SEE_MASK_IDLIST with neither list nor file.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);

namespace sonvera::win32 {
// Turns an absolute item id list into a file-system path (MAX_PATH
// characters); FALSE for items without one. The shell library installs
// SHGetPathFromIDListW here when it is linked, since this layer sits below it.
using IdListPathResolver = BOOL (*)(const void* idList, LPWSTR path);
void SetIdListPathResolver(IdListPathResolver resolver);
}  // namespace sonvera::win32
