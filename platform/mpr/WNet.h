#pragma once
// The multiple-provider router (mpr.dll's WNet* calls) over what Linux can
// see of the network: the mounted network file systems of the mount table
// (cifs, smb3, nfs, nfs4, sshfs …; SONVERA_MOUNTS_FILE replaces
// /proc/self/mounts, see platform/win32/files) and the drive letters that
// the file layer maps onto them (drives.ini).
//
// One provider exists, "Microsoft Windows Network" (WNNC_NET_LANMAN), with
// one workgroup, "WORKGROUP", holding every server that a mounted share
// names; each server lists its mounted shares (\\server\share; an nfs export
// server:/a/b is the share \\server\a). Nothing is discovered on the wire:
// with no network mount, browsing answers ERROR_NO_NETWORK as Windows does
// with no network present; unknown servers ERROR_BAD_NETPATH, unknown shares
// ERROR_BAD_NET_NAME.
//
// Connections: WNetAddConnection2W/3W succeed for a share that is mounted
// (the mount carries its own credentials; the user name and password given
// are not used and not kept), remembered in the process; with a local name
// the drive letter must already map onto that share (new drive mappings
// cannot be made here: ERROR_NO_NET_OR_BAD_PATH; a letter mapped elsewhere:
// ERROR_ALREADY_ASSIGNED). Remembered connections (RESOURCE_REMEMBERED) are
// the drive letters mapped onto network mounts; connected ones
// (RESOURCE_CONNECTED) are those plus the process's own connections.

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Types.h"

#define RESOURCE_CONNECTED 0x00000001u
#define RESOURCE_GLOBALNET 0x00000002u
#define RESOURCE_REMEMBERED 0x00000003u
#define RESOURCE_RECENT 0x00000004u
#define RESOURCE_CONTEXT 0x00000005u

#define RESOURCETYPE_ANY 0x00000000u
#define RESOURCETYPE_DISK 0x00000001u
#define RESOURCETYPE_PRINT 0x00000002u
#define RESOURCETYPE_RESERVED 0x00000008u
#define RESOURCETYPE_UNKNOWN 0xFFFFFFFFu

#define RESOURCEUSAGE_CONNECTABLE 0x00000001u
#define RESOURCEUSAGE_CONTAINER 0x00000002u
#define RESOURCEUSAGE_NOLOCALDEVICE 0x00000004u
#define RESOURCEUSAGE_SIBLING 0x00000008u
#define RESOURCEUSAGE_ATTACHED 0x00000010u
#define RESOURCEUSAGE_ALL (RESOURCEUSAGE_CONNECTABLE | RESOURCEUSAGE_CONTAINER | RESOURCEUSAGE_ATTACHED)

#define RESOURCEDISPLAYTYPE_GENERIC 0x00000000u
#define RESOURCEDISPLAYTYPE_DOMAIN 0x00000001u
#define RESOURCEDISPLAYTYPE_SERVER 0x00000002u
#define RESOURCEDISPLAYTYPE_SHARE 0x00000003u
#define RESOURCEDISPLAYTYPE_NETWORK 0x00000006u

#define CONNECT_UPDATE_PROFILE 0x00000001u
#define CONNECT_UPDATE_RECENT 0x00000002u
#define CONNECT_TEMPORARY 0x00000004u
#define CONNECT_INTERACTIVE 0x00000008u
#define CONNECT_PROMPT 0x00000010u

#define WNNC_NET_MSNET 0x00010000u
#define WNNC_NET_LANMAN 0x00020000u

#define WNET_PROVIDER_NAME_W L"Microsoft Windows Network"
#define WNET_WORKGROUP_NAME_W L"WORKGROUP"

typedef struct _NETRESOURCEW {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPWSTR lpLocalName;
  LPWSTR lpRemoteName;
  LPWSTR lpComment;
  LPWSTR lpProvider;
} NETRESOURCEW, *LPNETRESOURCEW;

typedef struct _NETINFOSTRUCT {
  DWORD cbStructure;
  DWORD dwProviderVersion;
  DWORD dwStatus;
  DWORD dwCharacteristics;
  ULONG_PTR dwHandle;
  WORD wNetType;  // the high word of the WNNC_NET_* type
  DWORD dwPrinters;
  DWORD dwDrives;
} NETINFOSTRUCT, *LPNETINFOSTRUCT;

// All return a Win32 error code (NO_ERROR on success) and set it as the
// last error too.
DWORD WNetOpenEnumW(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEW lpNetResource, HANDLE* lphEnum);
// *lpcCount: in, the number wanted (0xFFFFFFFF: as many as fit); out, the
// number returned. The records are at the buffer's start, their texts
// after them. ERROR_MORE_DATA with the needed *lpBufferSize when not even
// one record fits; ERROR_NO_MORE_ITEMS at the end.
DWORD WNetEnumResourceW(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize);
DWORD WNetCloseEnum(HANDLE hEnum);
DWORD WNetAddConnection2W(LPNETRESOURCEW lpNetResource, LPCWSTR lpPassword, LPCWSTR lpUserName, DWORD dwFlags);
DWORD WNetAddConnection3W(HWND hwndOwner, LPNETRESOURCEW lpNetResource, LPCWSTR lpPassword, LPCWSTR lpUserName,
                          DWORD dwFlags);
DWORD WNetCancelConnection2W(LPCWSTR lpName, DWORD dwFlags, BOOL fForce);
// The remote name of a local device ("X:"); *lpnLength in characters.
DWORD WNetGetConnectionW(LPCWSTR lpLocalName, LPWSTR lpRemoteName, LPDWORD lpnLength);
DWORD WNetGetNetworkInformationW(LPCWSTR lpProvider, LPNETINFOSTRUCT lpNetInfoStruct);
