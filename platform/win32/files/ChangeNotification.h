#pragma once
// Folder-change notifications (FindFirstChangeNotificationW and its family)
// over inotify. The handle is a waitable object: it is signalled by a
// change of the kinds in the filter below the folder (and, with subtree
// watching, in every folder beneath it, also in folders made later) and
// stays signalled until FindNextChangeNotification; a change that came
// after the satisfied wait signals it again at once, as Windows records it.

#include "platform/win32/base/Types.h"

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001u
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002u
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004u
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008u
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010u
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x00000020u
#define FILE_NOTIFY_CHANGE_CREATION 0x00000040u
#define FILE_NOTIFY_CHANGE_SECURITY 0x00000100u

// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for an empty or unknown
// filter, ERROR_PATH_NOT_FOUND / ERROR_FILE_NOT_FOUND for a missing folder,
// ERROR_DIRECTORY for a file, ERROR_TOO_MANY_OPEN_FILES when the system's
// watches run out. Subtree watching covers at most 8192 folders.
HANDLE FindFirstChangeNotificationW(LPCWSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
BOOL FindNextChangeNotification(HANDLE hChangeHandle);
BOOL FindCloseChangeNotification(HANDLE hChangeHandle);
