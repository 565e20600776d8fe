// OvPath for the special folders of Windows: shell folder ids (CSIDL) with
// the known-folder interface as the fall-back where the old call gives no
// text, the temporary folder and the running program's own folder and file.

#include "foundation/OvPath.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Uuid.h"

namespace OvOSAL {

namespace {

// Turns a special-folder value into a path text and tests paths against those folders. The
// constructor picks one of four sources: the temporary-folder call, the program files folder, the
// running module's name, or the shell by way of the table below. What it gets passes through one
// common end, which empties failed results, adds the closing separator, assigns the text and then
// appends the sub-path. The tests build a fresh path with that same constructor and compare, so
// nothing is kept between calls.
constexpr int kNoCsidl = -1;

// CSIDL of every ESpecialFolders value; kNoCsidl for the folders that are
// not shell folders (temporary folder, VST plug-ins, the program's folder
// and file).
constexpr int kCsidlOfFolder[] = {
    CSIDL_APPDATA,                  // eAppData
    CSIDL_COMMON_APPDATA,           // eCommonAppData
    CSIDL_COMMON_DOCUMENTS,         // eCommonDocuments
    CSIDL_COMMON_PROGRAMS,          // eCommonPrograms
    CSIDL_COMMON_STARTMENU,         // eCommonStartMenu
    CSIDL_COMMON_STARTUP,           // eCommonStartup
    CSIDL_COMMON_TEMPLATES,         // eCommonTemplates
    kNoCsidl,                       // eTemp
    CSIDL_COOKIES,                  // eCookies
    CSIDL_DESKTOP,                  // eDesktop
    CSIDL_DESKTOPDIRECTORY,         // eDesktopDirectory
    CSIDL_DRIVES,                   // eMyComputer
    CSIDL_FAVORITES,                // eFavorites
    CSIDL_FONTS,                    // eFonts
    CSIDL_INTERNET_CACHE,           // eInternetCache
    CSIDL_LOCAL_APPDATA,            // eLocalAppData
    CSIDL_MYMUSIC,                  // eMyMusic
    CSIDL_MYPICTURES,               // eMyPictures
    CSIDL_PERSONAL,                 // eMyDocuments
    CSIDL_PROFILE,                  // eProfile
    CSIDL_TEMPLATES,                // eTemplates
    CSIDL_PROGRAM_FILES,            // eProgramFiles
    CSIDL_PROGRAM_FILES_COMMON,     // eProgramFilesCommon
    CSIDL_SYSTEM,                   // eSystem
    CSIDL_WINDOWS,                  // eWindows
    CSIDL_NETWORK,                  // eNetwork
    CSIDL_NETHOOD,                  // eNetHood
    CSIDL_COMMON_ADMINTOOLS,        // eCommonAdminTools
    CSIDL_COMMON_MUSIC,             // eCommonMusic
    CSIDL_COMMON_OEM_LINKS,         // eCommonOemLinks
    CSIDL_COMMON_PICTURES,          // eCommonPictures
    CSIDL_COMMON_VIDEO,             // eCommonVideo
    CSIDL_COMPUTERSNEARME,          // eComputersNearMe
    CSIDL_CONNECTIONS,              // eConnections
    CSIDL_PERSONAL,                 // ePersonal
    CSIDL_MYVIDEO,                  // eMyVideo
    kNoCsidl,                       // eVstPlugins
    CSIDL_PROGRAM_FILESX86,         // eProgramFilesX86
    CSIDL_PROGRAM_FILES_COMMONX86,  // eProgramFilesCommonX86
    CSIDL_RESOURCES,                // eResources
    CSIDL_RESOURCES_LOCALIZED,      // eResourcesLocalized
    CSIDL_SYSTEMX86,                // eSystemX86
    kNoCsidl,                       // eApplicationFolder
    kNoCsidl,                       // eApplicationFile
    CSIDL_HISTORY,                  // eHistory
    CSIDL_ADMINTOOLS,               // eAdminTools
    CSIDL_CDBURN_AREA,              // eCDBurnArea
};
// Checks the count only: eCDBurnArea is 46, so 47 entries are needed. The table is indexed by the
// enum value, so a new folder must go into the enum and the table at the same position; two
// swapped entries would still compile.
static_assert(sizeof(kCsidlOfFolder) / sizeof(kCsidlOfFolder[0]) == OvPath::eCDBurnArea + 1);

using SHGetKnownFolderPathFn = HRESULT (*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);

// Bound by name: the call does not exist before Vista, and the program
// still runs there without the fall-back.
SHGetKnownFolderPathFn KnownFolderPathFunction() {
  // GetModuleHandleW neither loads the library nor adds a reference, so there is nothing to
  // release here. Null comes back when shell32 is not loaded or does not export the function, and
  // the caller tests for it.
  HMODULE shell = GetModuleHandleW(L"shell32.dll");
  if (!shell) return nullptr;
  return reinterpret_cast<SHGetKnownFolderPathFn>(GetProcAddress(shell, "SHGetKnownFolderPath"));
}

bool EndsWithSeparator(const OvString& text) {
  // Without this test an empty text would be read at index -1.
  if (text.IsEmpty()) return false;
  wchar_t last = text[text.GetLength() - 1];
  return last == L'\\' || last == L'/';
}

}  // namespace

// The pointers refer to constant GUIDs with static storage, so the caller must not free them. Some
// ids share one GUID, as CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY do, so the mapping cannot be
// reversed. Ids the folder table never uses, such as CSIDL_PRINTERS, are covered as well.
const GUID* OvPath::GetKnownFolderIDFromCSIDL(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP: return &FOLDERID_Desktop;
    case CSIDL_INTERNET: return &FOLDERID_InternetFolder;
    case CSIDL_PROGRAMS: return &FOLDERID_Programs;
    case CSIDL_CONTROLS: return &FOLDERID_ControlPanelFolder;
    case CSIDL_PRINTERS: return &FOLDERID_PrintersFolder;
    case CSIDL_PERSONAL: return &FOLDERID_Documents;
    case CSIDL_FAVORITES: return &FOLDERID_Favorites;
    case CSIDL_STARTUP: return &FOLDERID_Startup;
    case CSIDL_RECENT: return &FOLDERID_Recent;
    case CSIDL_SENDTO: return &FOLDERID_SendTo;
    case CSIDL_BITBUCKET: return &FOLDERID_RecycleBinFolder;
    case CSIDL_STARTMENU: return &FOLDERID_StartMenu;
    case CSIDL_MYMUSIC: return &FOLDERID_Music;
    case CSIDL_MYVIDEO: return &FOLDERID_Videos;
    case CSIDL_DESKTOPDIRECTORY: return &FOLDERID_Desktop;
    case CSIDL_DRIVES: return &FOLDERID_ComputerFolder;
    case CSIDL_NETWORK: return &FOLDERID_NetworkFolder;
    case CSIDL_NETHOOD: return &FOLDERID_NetHood;
    case CSIDL_FONTS: return &FOLDERID_Fonts;
    case CSIDL_TEMPLATES: return &FOLDERID_Templates;
    case CSIDL_COMMON_STARTMENU: return &FOLDERID_CommonStartMenu;
    case CSIDL_COMMON_PROGRAMS: return &FOLDERID_CommonPrograms;
    case CSIDL_COMMON_STARTUP: return &FOLDERID_CommonStartup;
    case CSIDL_COMMON_DESKTOPDIRECTORY: return &FOLDERID_PublicDesktop;
    case CSIDL_APPDATA: return &FOLDERID_RoamingAppData;
    case CSIDL_PRINTHOOD: return &FOLDERID_PrintHood;
    case CSIDL_LOCAL_APPDATA: return &FOLDERID_LocalAppData;
    case CSIDL_ALTSTARTUP: return &FOLDERID_Startup;
    case CSIDL_COMMON_ALTSTARTUP: return &FOLDERID_CommonStartup;
    case CSIDL_COMMON_FAVORITES: return &FOLDERID_Favorites;
    case CSIDL_INTERNET_CACHE: return &FOLDERID_InternetCache;
    case CSIDL_COOKIES: return &FOLDERID_Cookies;
    case CSIDL_HISTORY: return &FOLDERID_History;
    case CSIDL_COMMON_APPDATA: return &FOLDERID_ProgramData;
    case CSIDL_WINDOWS: return &FOLDERID_Windows;
    case CSIDL_SYSTEM: return &FOLDERID_System;
    case CSIDL_PROGRAM_FILES: return &FOLDERID_ProgramFiles;
    case CSIDL_MYPICTURES: return &FOLDERID_Pictures;
    case CSIDL_PROFILE: return &FOLDERID_Profile;
    case CSIDL_SYSTEMX86: return &FOLDERID_SystemX86;
    case CSIDL_PROGRAM_FILESX86: return &FOLDERID_ProgramFilesX86;
    case CSIDL_PROGRAM_FILES_COMMON: return &FOLDERID_ProgramFilesCommon;
    case CSIDL_PROGRAM_FILES_COMMONX86: return &FOLDERID_ProgramFilesCommonX86;
    case CSIDL_COMMON_TEMPLATES: return &FOLDERID_CommonTemplates;
    case CSIDL_COMMON_DOCUMENTS: return &FOLDERID_PublicDocuments;
    case CSIDL_COMMON_ADMINTOOLS: return &FOLDERID_CommonAdminTools;
    case CSIDL_ADMINTOOLS: return &FOLDERID_AdminTools;
    case CSIDL_CONNECTIONS: return &FOLDERID_ConnectionsFolder;
    case CSIDL_COMMON_MUSIC: return &FOLDERID_PublicMusic;
    case CSIDL_COMMON_PICTURES: return &FOLDERID_PublicPictures;
    case CSIDL_COMMON_VIDEO: return &FOLDERID_PublicVideos;
    case CSIDL_RESOURCES: return &FOLDERID_ResourceDir;
    case CSIDL_RESOURCES_LOCALIZED: return &FOLDERID_LocalizedResourcesDir;
    case CSIDL_COMMON_OEM_LINKS: return &FOLDERID_CommonOEMLinks;
    case CSIDL_CDBURN_AREA: return &FOLDERID_CDBurning;
    case CSIDL_COMPUTERSNEARME: return &FOLDERID_NetworkFolder;
    default: return nullptr;
  }
}

// Delegates to the default constructor first, so the object is complete before the body assigns to
// it. The body works on a local text and touches the object only in its last two steps.
OvPath::OvPath(ESpecialFolders folder, const wchar_t* subPath) : OvPath() {
  // Values beyond the table stand for the desktop.
  if (folder < eAppData || folder > eCDBurnArea) folder = eDesktop;
  OvString text;
  bool found = false;
  if (folder == eTemp) {
    wchar_t buffer[MAX_PATH + 1] = {};
    found = GetTempPathW(MAX_PATH, buffer) != 0;
    if (found) text = buffer;
  } else if (folder == eVstPlugins) {
    // Builds a second path through this same constructor; eProgramFiles takes the shell branch, so
    // the nesting ends after one level. "C:\Program Files\" becomes "C:\Program
    // Files\VSTPlugins\".
    text = OvPath(eProgramFiles, L"VSTPlugins\\").ToString();
    found = true;
  } else if (folder == eApplicationFolder || folder == eApplicationFile) {
    wchar_t buffer[MAX_PATH + 1] = {};
    // A null module means the executable of the process, even if this code is linked into a DLL.
    // The buffer is zeroed and one element longer than the size passed, so the text is terminated
    // in any case.
    found = GetModuleFileNameW(nullptr, buffer, MAX_PATH) != 0;
    if (found) {
      if (folder == eApplicationFolder) {
        // The braces matter: with parentheses the line would declare a function instead of a
        // variable.
        OvPath program{OvString(buffer)};
        // Clearing name and extension leaves root and directory: "C:\App\tool.exe" becomes
        // "C:\App\".
        program.SetFileNameAndExt(OvString());
        text = program.ToString();
      } else {
        text = buffer;
      }
    }
  } else {
    // The four folders marked kNoCsidl are handled in the branches above, so -1 never reaches the
    // shell.
    int csidl = kCsidlOfFolder[folder];
    wchar_t buffer[MAX_PATH + 1] = {};
    // The last FALSE asks the shell not to create a folder that does not exist.
    found = SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE) != FALSE;
    text = buffer;
    // Tests the text rather than the return value, so a call that succeeds without giving a path
    // also goes to the fall-back.
    if (text.IsEmpty()) {
      SHGetKnownFolderPathFn knownFolderPath = KnownFolderPathFunction();
      const GUID* id = GetKnownFolderIDFromCSIDL(csidl);
      if (knownFolderPath && id) {
        PWSTR known = nullptr;
        // The flag asks for the default location of the folder, not one it was redirected to; the
        // null token stands for the current user.
        found = knownFolderPath(*id, KF_FLAG_DEFAULT_PATH, nullptr, &known) == S_OK;
        text = known ? OvString(known) : OvString();
        // The shell allocates this text and the caller must free it, after a failure too; null is
        // accepted.
        CoTaskMemFree(known);
      }
    }
  }
  if (!found) text.Empty();
  // The program's file gets no separator, which would turn its name into a directory. An empty
  // text stays empty, as a lone "\" would read as a root. "C:\Windows" becomes "C:\Windows\".
  if (folder != eApplicationFile && !text.IsEmpty() && !EndsWithSeparator(text)) text += L'\\';
  operator=(text);
  // Must follow the assignment, which replaces the whole path and would discard anything appended
  // earlier.
  if (found && subPath) AppendDir(subPath);
}

// Resolves the folders again one by one, up to 47 of them, and stops at the first match, so a path
// that matches none costs the most.
bool OvPath::IsSpecialFolder() const {
  for (int folder = eAppData; folder <= eCDBurnArea; ++folder) {
    if (IsSpecialFolder(static_cast<ESpecialFolders>(folder))) return true;
  }
  return false;
}

// Since separators count, "C:\Windows" does not equal eWindows, whose path ends in one.
bool OvPath::IsSpecialFolder(ESpecialFolders folder) const { return *this == OvPath(folder, nullptr); }

bool OvPath::IsSpecialFolder(const OvPath& path) { return path.IsSpecialFolder(); }

// A folder value outside the enum is compared as the desktop, because the constructor replaces it.
bool OvPath::IsSpecialFolder(const OvPath& path, ESpecialFolders folder) { return path.IsSpecialFolder(folder); }

}  // namespace OvOSAL
