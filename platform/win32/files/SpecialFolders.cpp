/*
 * Turns the shell's folder numbers and folder ids into Windows paths by looking them up in one
 * table, building the host folder each row describes, and mapping that host path back to its
 * Windows form. The exported functions differ in how they find the row and how they hand the
 * result over, but share Resolve, which also decides whether a missing folder is made. Nothing is
 * cached: environment variables and the user-dirs file are read again at each call, so a change to
 * them shows in the next result. Host paths stay in UTF-8 strings with '/' until the mapping step.
 */
#include "platform/win32/files/SpecialFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

// COM's task allocator lives in platform/win32/system, which builds on this
// library; it is referred to weakly and stands in for malloc when linked
// (it is malloc there too, so CoTaskMemFree frees either).
LPVOID CoTaskMemAlloc(SIZE_T bytes) __attribute__((weak));

// Fills a GUID-shaped structure from its eleven parts. A const at namespace scope has internal
// linkage in C++ unless an earlier declaration says extern, so other translation units can link to
// these names only through such a declaration.
#define SONVERA_FOLDERID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  const KNOWNFOLDERID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

// These values are fixed by Windows and are part of its public interface. A lookup compares the
// whole id, so a single altered digit makes that folder unknown to callers holding the standard
// value.
SONVERA_FOLDERID(FOLDERID_AdminTools, 0x724EF170, 0xA42D, 0x4FEF, 0x9F, 0x26, 0xB6, 0x0E, 0x84, 0x6F, 0xBA, 0x4F);
SONVERA_FOLDERID(FOLDERID_CDBurning, 0x9E52AB10, 0xF80D, 0x49DF, 0xAC, 0xB8, 0x43, 0x30, 0xF5, 0x68, 0x78, 0x55);
SONVERA_FOLDERID(FOLDERID_CommonAdminTools, 0xD0384E7D, 0xBAC3, 0x4797, 0x8F, 0x14, 0xCB, 0xA2, 0x29, 0xB3, 0x92, 0xB5);
SONVERA_FOLDERID(FOLDERID_CommonOEMLinks, 0xC1BAE2D0, 0x10DF, 0x4334, 0xBE, 0xDD, 0x7A, 0xA2, 0x0B, 0x22, 0x7A, 0x9D);
SONVERA_FOLDERID(FOLDERID_CommonPrograms, 0x0139D44E, 0x6AFE, 0x49F2, 0x86, 0x90, 0x3D, 0xAF, 0xCA, 0xE6, 0xFF, 0xB8);
SONVERA_FOLDERID(FOLDERID_CommonStartMenu, 0xA4115719, 0xD62E, 0x491D, 0xAA, 0x7C, 0xE7, 0x4B, 0x8B, 0xE3, 0xB0, 0x67);
SONVERA_FOLDERID(FOLDERID_CommonStartup, 0x82A5EA35, 0xD9CD, 0x47C5, 0x96, 0x29, 0xE1, 0x5D, 0x2F, 0x71, 0x4E, 0x6E);
SONVERA_FOLDERID(FOLDERID_CommonTemplates, 0xB94237E7, 0x57AC, 0x4347, 0x91, 0x51, 0xB0, 0x8C, 0x6C, 0x32, 0xD1, 0xF7);
SONVERA_FOLDERID(FOLDERID_ComputerFolder, 0x0AC0837C, 0xBBF8, 0x452A, 0x85, 0x0D, 0x79, 0xD0, 0x8E, 0x66, 0x7C, 0xA7);
SONVERA_FOLDERID(FOLDERID_ConnectionsFolder, 0x6F0CD92B, 0x2E97, 0x45D1, 0x88, 0xFF, 0xB0, 0xD1, 0x86, 0xB8, 0xDE, 0xDD);
SONVERA_FOLDERID(FOLDERID_ControlPanelFolder, 0x82A74AEB, 0xAEB4, 0x465C, 0xA0, 0x14, 0xD0, 0x97, 0xEE, 0x34, 0x6D, 0x63);
SONVERA_FOLDERID(FOLDERID_Cookies, 0x2B0F765D, 0xC0E9, 0x4171, 0x90, 0x8E, 0x08, 0xA6, 0x11, 0xB8, 0x4F, 0xF6);
SONVERA_FOLDERID(FOLDERID_Desktop, 0xB4BFCC3A, 0xDB2C, 0x424C, 0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41);
SONVERA_FOLDERID(FOLDERID_Documents, 0xFDD39AD0, 0x238F, 0x46AF, 0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7);
SONVERA_FOLDERID(FOLDERID_Favorites, 0x1777F761, 0x68AD, 0x4D8A, 0x87, 0xBD, 0x30, 0xB7, 0x59, 0xFA, 0x33, 0xDD);
SONVERA_FOLDERID(FOLDERID_Fonts, 0xFD228CB7, 0xAE11, 0x4AE3, 0x86, 0x4C, 0x16, 0xF3, 0x91, 0x0A, 0xB8, 0xFE);
SONVERA_FOLDERID(FOLDERID_History, 0xD9DC8A3B, 0xB784, 0x432E, 0xA7, 0x81, 0x5A, 0x11, 0x30, 0xA7, 0x59, 0x63);
SONVERA_FOLDERID(FOLDERID_InternetCache, 0x352481E8, 0x33BE, 0x4251, 0xBA, 0x85, 0x60, 0x07, 0xCA, 0xED, 0xCF, 0x9D);
SONVERA_FOLDERID(FOLDERID_InternetFolder, 0x4D9F7874, 0x4E0C, 0x4904, 0x96, 0x7B, 0x40, 0xB0, 0xD2, 0x0C, 0x3E, 0x4B);
SONVERA_FOLDERID(FOLDERID_LocalAppData, 0xF1B32785, 0x6FBA, 0x4FCF, 0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91);
SONVERA_FOLDERID(FOLDERID_LocalizedResourcesDir, 0x2A00375E, 0x224C, 0x49DE, 0xB8, 0xD1, 0x44, 0x0D, 0xF7, 0xEF, 0x3D, 0xDC);
SONVERA_FOLDERID(FOLDERID_Music, 0x4BD8D571, 0x6D19, 0x48D3, 0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43);
SONVERA_FOLDERID(FOLDERID_NetHood, 0xC5ABBF53, 0xE17F, 0x4121, 0x89, 0x00, 0x86, 0x62, 0x6F, 0xC2, 0xC9, 0x73);
SONVERA_FOLDERID(FOLDERID_NetworkFolder, 0xD20BEEC4, 0x5CA8, 0x4905, 0xAE, 0x3B, 0xBF, 0x25, 0x1E, 0xA0, 0x9B, 0x53);
SONVERA_FOLDERID(FOLDERID_Pictures, 0x33E28130, 0x4E1E, 0x4676, 0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB);
SONVERA_FOLDERID(FOLDERID_PrintHood, 0x9274BD8D, 0xCFD1, 0x41C3, 0xB3, 0x5E, 0xB1, 0x3F, 0x55, 0xA7, 0x58, 0xF4);
SONVERA_FOLDERID(FOLDERID_PrintersFolder, 0x76FC4E2D, 0xD6AD, 0x4519, 0xA6, 0x63, 0x37, 0xBD, 0x56, 0x06, 0x81, 0x85);
SONVERA_FOLDERID(FOLDERID_Profile, 0x5E6C858F, 0x0E22, 0x4760, 0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73);
SONVERA_FOLDERID(FOLDERID_ProgramData, 0x62AB5D82, 0xFDC1, 0x4DC3, 0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97);
SONVERA_FOLDERID(FOLDERID_ProgramFiles, 0x905E63B6, 0xC1BF, 0x494E, 0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A);
SONVERA_FOLDERID(FOLDERID_ProgramFilesCommon, 0xF7F1ED05, 0x9F6D, 0x47A2, 0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66);
SONVERA_FOLDERID(FOLDERID_ProgramFilesCommonX86, 0xDE974D24, 0xD9C6, 0x4D3E, 0xBF, 0x91, 0xF4, 0x45, 0x51, 0x20, 0xB9, 0x17);
SONVERA_FOLDERID(FOLDERID_ProgramFilesX86, 0x7C5A40EF, 0xA0FB, 0x4BFC, 0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E);
SONVERA_FOLDERID(FOLDERID_Programs, 0xA77F5D77, 0x2E2B, 0x44C3, 0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51);
SONVERA_FOLDERID(FOLDERID_PublicDesktop, 0xC4AA340D, 0xF20F, 0x4863, 0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25);
SONVERA_FOLDERID(FOLDERID_PublicDocuments, 0xED4824AF, 0xDCE4, 0x45A8, 0x81, 0xE2, 0xFC, 0x79, 0x65, 0x08, 0x36, 0x34);
SONVERA_FOLDERID(FOLDERID_PublicMusic, 0x3214FAB5, 0x9757, 0x4298, 0xBB, 0x61, 0x92, 0xA9, 0xDE, 0xAA, 0x44, 0xFF);
SONVERA_FOLDERID(FOLDERID_PublicPictures, 0xB6EBFB86, 0x6907, 0x413C, 0x9A, 0xF7, 0x4F, 0xC2, 0xAB, 0xF0, 0x7C, 0xC5);
SONVERA_FOLDERID(FOLDERID_PublicVideos, 0x2400183A, 0x6185, 0x49FB, 0xA2, 0xD8, 0x4A, 0x39, 0x2A, 0x60, 0x2B, 0xA3);
SONVERA_FOLDERID(FOLDERID_Recent, 0xAE50C081, 0xEBD2, 0x438A, 0x86, 0x55, 0x8A, 0x09, 0x2E, 0x34, 0x98, 0x7A);
SONVERA_FOLDERID(FOLDERID_RecycleBinFolder, 0xB7534046, 0x3ECB, 0x4C18, 0xBE, 0x4E, 0x64, 0xCD, 0x4C, 0xB7, 0xD6, 0xAC);
SONVERA_FOLDERID(FOLDERID_ResourceDir, 0x8AD10C31, 0x2ADB, 0x4296, 0xA8, 0xF7, 0xE4, 0x70, 0x12, 0x32, 0xC9, 0x72);
SONVERA_FOLDERID(FOLDERID_RoamingAppData, 0x3EB685DB, 0x65F9, 0x4CF6, 0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D);
SONVERA_FOLDERID(FOLDERID_SendTo, 0x8983036C, 0x27C0, 0x404B, 0x8F, 0x08, 0x10, 0x2D, 0x10, 0xDC, 0xFD, 0x74);
SONVERA_FOLDERID(FOLDERID_StartMenu, 0x625B53C3, 0xAB48, 0x4EC1, 0xBA, 0x1F, 0xA1, 0xEF, 0x41, 0x46, 0xFC, 0x19);
SONVERA_FOLDERID(FOLDERID_Startup, 0xB97D20BB, 0xF46A, 0x4C97, 0xBA, 0x10, 0x5E, 0x36, 0x08, 0x43, 0x08, 0x54);
SONVERA_FOLDERID(FOLDERID_System, 0x1AC14E77, 0x02E7, 0x4E5D, 0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7);
SONVERA_FOLDERID(FOLDERID_SystemX86, 0xD65231B0, 0xB2F1, 0x4857, 0xA4, 0xCE, 0xA8, 0xE7, 0xC6, 0xEA, 0x7D, 0x27);
SONVERA_FOLDERID(FOLDERID_Templates, 0xA63293E8, 0x664E, 0x48DB, 0xA0, 0x79, 0xDF, 0x75, 0x9E, 0x05, 0x09, 0xF7);
SONVERA_FOLDERID(FOLDERID_Videos, 0x18989B1D, 0x99B5, 0x455B, 0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC);
SONVERA_FOLDERID(FOLDERID_Windows, 0xF38BF404, 0x1D43, 0x42F2, 0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23);

using namespace sonvera::win32;

namespace {

// Where a folder's host path is rooted. The choice also settles ownership in HostFolder: Home and
// UserDir folders are made only on request, the others with a path whenever they are found
// missing. A new value needs its own case there, or its folders are treated as having no path.
enum class Base {
  Virtual,     // no path
  ConfigHome,  // $XDG_CONFIG_HOME
  DataHome,    // $XDG_DATA_HOME
  Home,        // $HOME
  UserDir,     // an xdg-user-dirs entry (sub names it: MUSIC, DOCUMENTS, ...)
  AllUsers,    // the all-users folder
  DriveC,      // the program's system drive
  Shell,       // the shell's own per-user folders, in the program's data folder
};

// One row of the folder table, tying both ways of naming a folder to a single location, so the
// older and the newer functions give the same path for the same row.
struct FolderDef {
  // The plain folder number without flag bits; callers must mask those off before searching.
  int csidl;
  const KNOWNFOLDERID* id;
  Base base;
  // Its meaning depends on base: null for Virtual, an xdg-user-dirs key for UserDir, and otherwise
  // a '/'-separated path below the base, where "" stands for the base itself.
  const char* sub;
};

// Both searches take the first matching row. Several ids stand in two rows because two numbers
// share one folder, as with FOLDERID_Desktop for CSIDL_DESKTOP and CSIDL_DESKTOPDIRECTORY; such
// rows must agree on base and sub, or the result would depend on which function asked.
const FolderDef kFolders[] = {
    {CSIDL_DESKTOP, &FOLDERID_Desktop, Base::UserDir, "DESKTOP"},
    {CSIDL_INTERNET, &FOLDERID_InternetFolder, Base::Virtual, nullptr},
    {CSIDL_PROGRAMS, &FOLDERID_Programs, Base::Shell, "Start Menu/Programs"},
    {CSIDL_CONTROLS, &FOLDERID_ControlPanelFolder, Base::Virtual, nullptr},
    {CSIDL_PRINTERS, &FOLDERID_PrintersFolder, Base::Virtual, nullptr},
    {CSIDL_PERSONAL, &FOLDERID_Documents, Base::UserDir, "DOCUMENTS"},
    {CSIDL_FAVORITES, &FOLDERID_Favorites, Base::Shell, "Favorites"},
    {CSIDL_STARTUP, &FOLDERID_Startup, Base::Shell, "Start Menu/Programs/Startup"},
    {CSIDL_ALTSTARTUP, &FOLDERID_Startup, Base::Shell, "Start Menu/Programs/Startup"},
    {CSIDL_RECENT, &FOLDERID_Recent, Base::Shell, "Recent"},
    {CSIDL_SENDTO, &FOLDERID_SendTo, Base::Shell, "SendTo"},
    {CSIDL_BITBUCKET, &FOLDERID_RecycleBinFolder, Base::Virtual, nullptr},
    {CSIDL_STARTMENU, &FOLDERID_StartMenu, Base::Shell, "Start Menu"},
    {CSIDL_MYMUSIC, &FOLDERID_Music, Base::UserDir, "MUSIC"},
    {CSIDL_MYVIDEO, &FOLDERID_Videos, Base::UserDir, "VIDEOS"},
    {CSIDL_DESKTOPDIRECTORY, &FOLDERID_Desktop, Base::UserDir, "DESKTOP"},
    {CSIDL_DRIVES, &FOLDERID_ComputerFolder, Base::Virtual, nullptr},
    {CSIDL_NETWORK, &FOLDERID_NetworkFolder, Base::Virtual, nullptr},
    {CSIDL_NETHOOD, &FOLDERID_NetHood, Base::Shell, "Network Shortcuts"},
    {CSIDL_FONTS, &FOLDERID_Fonts, Base::DriveC, "Windows/Fonts"},
    {CSIDL_TEMPLATES, &FOLDERID_Templates, Base::UserDir, "TEMPLATES"},
    {CSIDL_COMMON_STARTMENU, &FOLDERID_CommonStartMenu, Base::AllUsers, "ProgramData/Start Menu"},
    {CSIDL_COMMON_PROGRAMS, &FOLDERID_CommonPrograms, Base::AllUsers, "ProgramData/Start Menu/Programs"},
    {CSIDL_COMMON_STARTUP, &FOLDERID_CommonStartup, Base::AllUsers, "ProgramData/Start Menu/Programs/Startup"},
    {CSIDL_COMMON_ALTSTARTUP, &FOLDERID_CommonStartup, Base::AllUsers, "ProgramData/Start Menu/Programs/Startup"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, &FOLDERID_PublicDesktop, Base::AllUsers, "Public/Desktop"},
    {CSIDL_APPDATA, &FOLDERID_RoamingAppData, Base::ConfigHome, ""},
    {CSIDL_PRINTHOOD, &FOLDERID_PrintHood, Base::Shell, "Printer Shortcuts"},
    {CSIDL_LOCAL_APPDATA, &FOLDERID_LocalAppData, Base::DataHome, ""},
    {CSIDL_COMMON_FAVORITES, &FOLDERID_Favorites, Base::Shell, "Favorites"},
    {CSIDL_INTERNET_CACHE, &FOLDERID_InternetCache, Base::Shell, "INetCache"},
    {CSIDL_COOKIES, &FOLDERID_Cookies, Base::Shell, "Cookies"},
    {CSIDL_HISTORY, &FOLDERID_History, Base::Shell, "History"},
    {CSIDL_COMMON_APPDATA, &FOLDERID_ProgramData, Base::AllUsers, "ProgramData"},
    {CSIDL_WINDOWS, &FOLDERID_Windows, Base::DriveC, "Windows"},
    {CSIDL_SYSTEM, &FOLDERID_System, Base::DriveC, "Windows/System32"},
    {CSIDL_PROGRAM_FILES, &FOLDERID_ProgramFiles, Base::DriveC, "Program Files"},
    {CSIDL_MYPICTURES, &FOLDERID_Pictures, Base::UserDir, "PICTURES"},
    {CSIDL_PROFILE, &FOLDERID_Profile, Base::Home, ""},
    {CSIDL_SYSTEMX86, &FOLDERID_SystemX86, Base::DriveC, "Windows/SysWOW64"},
    {CSIDL_PROGRAM_FILESX86, &FOLDERID_ProgramFilesX86, Base::DriveC, "Program Files (x86)"},
    {CSIDL_PROGRAM_FILES_COMMON, &FOLDERID_ProgramFilesCommon, Base::DriveC, "Program Files/Common Files"},
    {CSIDL_PROGRAM_FILES_COMMONX86, &FOLDERID_ProgramFilesCommonX86, Base::DriveC,
     "Program Files (x86)/Common Files"},
    {CSIDL_COMMON_TEMPLATES, &FOLDERID_CommonTemplates, Base::AllUsers, "ProgramData/Templates"},
    {CSIDL_COMMON_DOCUMENTS, &FOLDERID_PublicDocuments, Base::AllUsers, "Public/Documents"},
    {CSIDL_COMMON_ADMINTOOLS, &FOLDERID_CommonAdminTools, Base::AllUsers,
     "ProgramData/Start Menu/Programs/Administrative Tools"},
    {CSIDL_ADMINTOOLS, &FOLDERID_AdminTools, Base::Shell, "Start Menu/Programs/Administrative Tools"},
    {CSIDL_CONNECTIONS, &FOLDERID_ConnectionsFolder, Base::Virtual, nullptr},
    {CSIDL_COMMON_MUSIC, &FOLDERID_PublicMusic, Base::AllUsers, "Public/Music"},
    {CSIDL_COMMON_PICTURES, &FOLDERID_PublicPictures, Base::AllUsers, "Public/Pictures"},
    {CSIDL_COMMON_VIDEO, &FOLDERID_PublicVideos, Base::AllUsers, "Public/Videos"},
    {CSIDL_RESOURCES, &FOLDERID_ResourceDir, Base::DriveC, "Windows/Resources"},
    // The localised resources of the default language, German (0x0407).
    {CSIDL_RESOURCES_LOCALIZED, &FOLDERID_LocalizedResourcesDir, Base::DriveC, "Windows/Resources/0407"},
    {CSIDL_COMMON_OEM_LINKS, &FOLDERID_CommonOEMLinks, Base::AllUsers, "ProgramData/OEM Links"},
    {CSIDL_CDBURN_AREA, &FOLDERID_CDBurning, Base::Shell, "Burn/Burn"},
    {CSIDL_COMPUTERSNEARME, &FOLDERID_NetworkFolder, Base::Virtual, nullptr},
};

// An unset, empty or relative HOME gives "/", so the paths built on this result are absolute, as
// HostToMappedPath requires.
std::string HomeDir() {
  const char* home = std::getenv("HOME");
  return home && *home == '/' ? home : "/";
}

// A relative value counts as unset, as the XDG base directory rules demand. With HOME=/home/a and
// no XDG_CONFIG_HOME, the fallback ".config" gives /home/a/.config.
std::string XdgBase(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && *value == '/') return value;
  return HomeDir() + "/" + fallback;
}

// One entry of xdg-user-dirs' user-dirs.dirs: XDG_MUSIC_DIR="$HOME/Music".
std::string UserDir(const std::string& key) {
  // Covers each key the folder table uses; a key missing here and in the user's file would yield
  // an empty path.
  static const struct {
    const char* key;
    const char* fallback;
  } defaults[] = {{"DESKTOP", "Desktop"}, {"DOCUMENTS", "Documents"}, {"MUSIC", "Music"},
                  {"PICTURES", "Pictures"}, {"VIDEOS", "Videos"},    {"TEMPLATES", "Templates"}};
  std::string result;
  // The fallback is set before the file is opened, so a missing file, a missing entry or an
  // invalid value leaves it in place.
  for (const auto& d : defaults)
    if (key == d.key) result = HomeDir() + "/" + d.fallback;
  // If the file can't be opened, the first getline fails and the loop is skipped.
  std::ifstream in(XdgBase("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  // The closing "=" is part of the match, so a longer variable name that merely begins the same
  // way is not taken.
  std::string line, wanted = "XDG_" + key + "_DIR=";
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    // Blank lines and comments are skipped; leading spaces and tabs before an entry are allowed.
    if (start == std::string::npos || line[start] == '#') continue;
    if (line.compare(start, wanted.size(), wanted) != 0) continue;
    std::string value = line.substr(start + wanted.size());
    if (value.size() >= 2 && value.front() == '"') {
      // Keeps the text between the quotes and drops whatever follows them. For "$HOME/Music" in
      // quotes the closing quote is at index 12, so 11 characters from index 1 remain. Without a
      // closing quote the rest of the line is taken.
      size_t close = value.find('"', 1);
      value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    // Only "$HOME/..." and absolute paths are valid there; backslashes escape.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      // Drops the backslash and keeps the character after it literally; a lone backslash at the
      // end is kept.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    // The slash in the "$HOME/" prefix keeps names such as $HOMEPAGE from matching. substr(5)
    // removes just "$HOME" and leaves the slash, so with HOME=/home/a, "$HOME/Music" becomes
    // /home/a/Music. Other forms leave the earlier result unchanged, and since the loop doesn't
    // stop, the last valid entry wins.
    if (unescaped == "$HOME")
      result = HomeDir();
    else if (unescaped.rfind("$HOME/", 0) == 0)
      result = HomeDir() + unescaped.substr(5);
    else if (!unescaped.empty() && unescaped[0] == '/')
      result = unescaped;
  }
  return result;
}

// Null means an unknown number, which Resolve turns into E_INVALIDARG.
const FolderDef* FindByCsidl(int csidl) {
  for (const FolderDef& f : kFolders)
    if (f.csidl == csidl) return &f;
  return nullptr;
}

const FolderDef* FindById(const KNOWNFOLDERID& id) {
  // The ids are compared by value through the pointer, so a caller's own copy of an id matches
  // too.
  for (const FolderDef& f : kFolders)
    if (*f.id == id) return &f;
  return nullptr;
}

std::string Join(const std::string& base, const char* sub) {
  // No slash is appended for an empty sub, so the base comes back without a trailing separator.
  if (!sub || !*sub) return base;
  return base + "/" + sub;
}

// The folder's host path; `own` tells whether it belongs to the program
// (and is made when missing) rather than to the user's home.
bool HostFolder(const FolderDef& f, std::string& host, bool& own) {
  // Assumed for all bases; only Home and UserDir reset it below. The configuration and data homes
  // therefore count as own and are made when missing, even though they usually lie inside the
  // user's home.
  own = true;
  switch (f.base) {
    // Virtual folders exist only in the shell's namespace; host stays untouched and the caller
    // must not use it.
    case Base::Virtual: return false;
    case Base::ConfigHome: host = XdgBase("XDG_CONFIG_HOME", ".config"); return true;
    case Base::DataHome: host = XdgBase("XDG_DATA_HOME", ".local/share"); return true;
    case Base::Home: host = HomeDir(); own = false; return true;
    case Base::UserDir: host = UserDir(f.sub); own = false; return true;
    case Base::AllUsers: host = Join(HostAllUsersDir(), f.sub); return true;
    case Base::DriveC: host = Join(HostSystemDriveDir(), f.sub); return true;
    case Base::Shell: host = Join(HostDataDir() + "/shell", f.sub); return true;
  }
  // Reached only for a value outside the enumeration. With no default label in the switch,
  // compilers can warn when a new Base lacks a case.
  return false;
}

bool IsFolder(const std::string& host) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as one, while a plain file, a
  // dangling link or an unreachable path does not.
  return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves a folder: S_OK with its Windows path, or a failure HRESULT.
HRESULT Resolve(const FolderDef* f, bool create, bool dontVerify, std::wstring& path, HRESULT missing) {
  // `missing` is the code returned when the folder isn't there in the end, since each exported
  // function reports that case differently.
  if (!f) return E_INVALIDARG;
  std::string host;
  bool own;
  // A known folder without a path gives E_FAIL, which differs from the E_INVALIDARG for an unknown
  // one, and leaves path empty.
  if (!HostFolder(*f, host, own)) return E_FAIL;
  // Set before the disk is checked, so path is filled even when `missing` is returned;
  // SHGetFolderPathW relies on this.
  path = HostToMappedPath(host);
  // Returning here means that nothing is checked or made, even if create is set as well.
  if (dontVerify) return S_OK;
  // A missing Music folder is made only when the caller asks, whereas a missing ProgramData is
  // made on a plain query too. The outcome is judged by looking at the disk again below, not by
  // the result of this call.
  if (!IsFolder(host) && (create || own)) EnsureHostDir(host, 0755);
  return IsFolder(host) ? S_OK : missing;
}

}  // namespace

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  (void)hwnd;
  (void)hToken;
  // The buffer must hold MAX_PATH characters, as no length is passed. It is emptied before the
  // other checks, so a rejected call leaves an empty string.
  if (!pszPath) return E_INVALIDARG;
  *pszPath = 0;
  if (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT) return E_INVALIDARG;
  std::wstring path;
  // The flags travel in the high bits of the folder number. CSIDL_APPDATA with the create flag is
  // 0x801A; masking leaves 0x1A for the search, and the flag tests become bools through their
  // nonzero value.
  HRESULT hr = Resolve(FindByCsidl(csidl & ~CSIDL_FLAG_MASK), csidl & CSIDL_FLAG_CREATE,
                       csidl & CSIDL_FLAG_DONT_VERIFY, path, E_FAIL);
  // The limit includes the terminating zero, so at most 259 characters fit. The path is copied
  // even if hr is a failure, which lets a caller learn where a missing folder would be.
  if (!path.empty() && path.size() < MAX_PATH) {
    std::copy(path.begin(), path.end(), pszPath);
    pszPath[path.size()] = 0;
  } else if (SUCCEEDED(hr)) {
    // Replaces only a success; an earlier failure keeps its own code.
    hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  return hr;
}

BOOL SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate) {
  // The create request is folded into the folder number as a flag, the form SHGetFolderPathW
  // expects.
  HRESULT hr = SHGetFolderPathW(hwndOwner, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, SHGFP_TYPE_CURRENT,
                                lpszPath);
  // SHGetFolderPathW can leave the path of a missing folder in the buffer; here a FALSE result
  // goes with an empty string.
  if (FAILED(hr) && lpszPath) *lpszPath = 0;
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD dwFlags, HANDLE hToken, PWSTR* ppszPath) {
  (void)hToken;
  // After this check the output is set to null at once, so it is null on every later failure and
  // the caller has nothing to free.
  if (!ppszPath) return E_INVALIDARG;
  *ppszPath = nullptr;
  const FolderDef* f = FindById(rfid);
  // An unknown id is answered here, so the null check in Resolve serves only SHGetFolderPathW.
  if (!f) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  std::wstring path;
  HRESULT hr = Resolve(f, dwFlags & KF_FLAG_CREATE, dwFlags & KF_FLAG_DONT_VERIFY, path,
                       HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The path of a missing folder is dropped here, unlike in SHGetFolderPathW; callers that want it
  // regardless pass KF_FLAG_DONT_VERIFY.
  if (FAILED(hr)) return hr;
  // One extra character for the terminator: "C:\Windows" has 10 characters and needs 11 times the
  // size of wchar_t. That size varies with platform and build settings, hence sizeof. No MAX_PATH
  // limit applies, as the block is made to measure.
  size_t bytes = (path.size() + 1) * sizeof(wchar_t);
  // A weak function that wasn't linked has a null address, so it must be tested before it is
  // called. The caller owns the block and releases it with CoTaskMemFree.
  auto* out = static_cast<wchar_t*>(CoTaskMemAlloc ? CoTaskMemAlloc(bytes) : std::malloc(bytes));
  if (!out) return E_OUTOFMEMORY;
  std::copy(path.begin(), path.end(), out);
  out[path.size()] = 0;
  *ppszPath = out;
  return S_OK;
}
