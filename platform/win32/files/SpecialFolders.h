#pragma once
// The shell's special folders (CSIDL values and known-folder ids), resolved
// from the XDG base and user directories and returned in their mapped
// Windows form:
//   APPDATA = $XDG_CONFIG_HOME, LOCAL_APPDATA = $XDG_DATA_HOME, PROFILE = $HOME;
//   PERSONAL, MYMUSIC, MYPICTURES, MYVIDEO, DESKTOP(DIRECTORY), TEMPLATES from
//   $XDG_CONFIG_HOME/user-dirs.dirs (xdg-user-dirs), else $HOME/Documents ...;
//   COMMON_* (ProgramData, Public Documents/Music/Pictures/Videos/Desktop,
//   the all-users start menu) under the all-users folder;
//   WINDOWS, SYSTEM, SYSTEMX86, FONTS, RESOURCES, PROGRAM_FILES(X86), the
//   common files under drive C:;
//   the shell's own per-user folders (cookies, history, internet cache,
//   recent, send to, start menu, favorites, network shortcuts, burn area)
//   under the program's data folder.
// Folders that belong to the program (drive C:, the all-users folder, its
// data folder, the XDG base folders) are created when first asked for, as
// a Windows installation always has them; the user's own folders in the
// home only with CSIDL_FLAG_CREATE / KF_FLAG_CREATE. Virtual folders (the
// computer, the network, control panel, printers, recycle bin) have no
// path and fail.

#include "platform/win32/base/Types.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_INTERNET 0x0001
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_CONTROLS 0x0003
#define CSIDL_PRINTERS 0x0004
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_BITBUCKET 0x000a
#define CSIDL_STARTMENU 0x000b
#define CSIDL_MYMUSIC 0x000d
#define CSIDL_MYVIDEO 0x000e
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_DRIVES 0x0011
#define CSIDL_NETWORK 0x0012
#define CSIDL_NETHOOD 0x0013
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001a
#define CSIDL_PRINTHOOD 0x001b
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_ALTSTARTUP 0x001d
#define CSIDL_COMMON_ALTSTARTUP 0x001e
#define CSIDL_COMMON_FAVORITES 0x001f
#define CSIDL_INTERNET_CACHE 0x0020
#define CSIDL_COOKIES 0x0021
#define CSIDL_HISTORY 0x0022
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028
#define CSIDL_SYSTEMX86 0x0029
#define CSIDL_PROGRAM_FILESX86 0x002a
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
#define CSIDL_PROGRAM_FILES_COMMONX86 0x002c
#define CSIDL_COMMON_TEMPLATES 0x002d
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_COMMON_ADMINTOOLS 0x002f
#define CSIDL_ADMINTOOLS 0x0030
#define CSIDL_CONNECTIONS 0x0031
#define CSIDL_COMMON_MUSIC 0x0035
#define CSIDL_COMMON_PICTURES 0x0036
#define CSIDL_COMMON_VIDEO 0x0037
#define CSIDL_RESOURCES 0x0038
#define CSIDL_RESOURCES_LOCALIZED 0x0039
#define CSIDL_COMMON_OEM_LINKS 0x003a
#define CSIDL_CDBURN_AREA 0x003b
#define CSIDL_COMPUTERSNEARME 0x003d
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#define KF_FLAG_DEFAULT 0x00000000u
#define KF_FLAG_SIMPLE_IDLIST 0x00000100u
#define KF_FLAG_NOT_PARENT_RELATIVE 0x00000200u
#define KF_FLAG_DEFAULT_PATH 0x00000400u
#define KF_FLAG_INIT 0x00000800u
#define KF_FLAG_NO_ALIAS 0x00001000u
#define KF_FLAG_DONT_UNEXPAND 0x00002000u
#define KF_FLAG_DONT_VERIFY 0x00004000u
#define KF_FLAG_CREATE 0x00008000u

typedef GUID KNOWNFOLDERID;
typedef const GUID& REFKNOWNFOLDERID;

// S_OK; E_FAIL when the folder does not exist (the path is still given)
// or has no path (virtual folders); E_INVALIDARG for an unknown CSIDL.
// pszPath receives at most MAX_PATH characters.
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath);
BOOL SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate);
// *ppszPath is allocated with CoTaskMemAlloc (free it with CoTaskMemFree;
// null on failure). HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for an unknown
// id or a missing folder, E_FAIL for a virtual folder.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath);

extern const KNOWNFOLDERID FOLDERID_AdminTools;
extern const KNOWNFOLDERID FOLDERID_CDBurning;
extern const KNOWNFOLDERID FOLDERID_CommonAdminTools;
extern const KNOWNFOLDERID FOLDERID_CommonOEMLinks;
extern const KNOWNFOLDERID FOLDERID_CommonPrograms;
extern const KNOWNFOLDERID FOLDERID_CommonStartMenu;
extern const KNOWNFOLDERID FOLDERID_CommonStartup;
extern const KNOWNFOLDERID FOLDERID_CommonTemplates;
extern const KNOWNFOLDERID FOLDERID_ComputerFolder;
extern const KNOWNFOLDERID FOLDERID_ConnectionsFolder;
extern const KNOWNFOLDERID FOLDERID_ControlPanelFolder;
extern const KNOWNFOLDERID FOLDERID_Cookies;
extern const KNOWNFOLDERID FOLDERID_Desktop;
extern const KNOWNFOLDERID FOLDERID_Documents;
extern const KNOWNFOLDERID FOLDERID_Favorites;
extern const KNOWNFOLDERID FOLDERID_Fonts;
extern const KNOWNFOLDERID FOLDERID_History;
extern const KNOWNFOLDERID FOLDERID_InternetCache;
extern const KNOWNFOLDERID FOLDERID_InternetFolder;
extern const KNOWNFOLDERID FOLDERID_LocalAppData;
extern const KNOWNFOLDERID FOLDERID_LocalizedResourcesDir;
extern const KNOWNFOLDERID FOLDERID_Music;
extern const KNOWNFOLDERID FOLDERID_NetHood;
extern const KNOWNFOLDERID FOLDERID_NetworkFolder;
extern const KNOWNFOLDERID FOLDERID_Pictures;
extern const KNOWNFOLDERID FOLDERID_PrintHood;
extern const KNOWNFOLDERID FOLDERID_PrintersFolder;
extern const KNOWNFOLDERID FOLDERID_Profile;
extern const KNOWNFOLDERID FOLDERID_ProgramData;
extern const KNOWNFOLDERID FOLDERID_ProgramFiles;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesCommon;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesCommonX86;
extern const KNOWNFOLDERID FOLDERID_ProgramFilesX86;
extern const KNOWNFOLDERID FOLDERID_Programs;
extern const KNOWNFOLDERID FOLDERID_PublicDesktop;
extern const KNOWNFOLDERID FOLDERID_PublicDocuments;
extern const KNOWNFOLDERID FOLDERID_PublicMusic;
extern const KNOWNFOLDERID FOLDERID_PublicPictures;
extern const KNOWNFOLDERID FOLDERID_PublicVideos;
extern const KNOWNFOLDERID FOLDERID_Recent;
extern const KNOWNFOLDERID FOLDERID_RecycleBinFolder;
extern const KNOWNFOLDERID FOLDERID_ResourceDir;
extern const KNOWNFOLDERID FOLDERID_RoamingAppData;
extern const KNOWNFOLDERID FOLDERID_SendTo;
extern const KNOWNFOLDERID FOLDERID_StartMenu;
extern const KNOWNFOLDERID FOLDERID_Startup;
extern const KNOWNFOLDERID FOLDERID_System;
extern const KNOWNFOLDERID FOLDERID_SystemX86;
extern const KNOWNFOLDERID FOLDERID_Templates;
extern const KNOWNFOLDERID FOLDERID_Videos;
extern const KNOWNFOLDERID FOLDERID_Windows;
