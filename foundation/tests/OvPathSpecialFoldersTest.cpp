/*
 * Checks which Windows paths the special folders give on a host with XDG folders, and which
 * known-folder ids belong to the older folder numbers. The expected values are built from the same
 * environment variables and host folders that the test run uses, then put into mapped Windows
 * form. Folder paths are expected to end in a separator, and the tests for sub-paths and for
 * recognising a special folder rest on that. Folders that cannot be resolved give an empty path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/OvPath.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"

using namespace OvOSAL;

namespace {

std::wstring W(const OvPath& p) { return std::wstring(static_cast<const wchar_t*>(p)); }
// An unset variable becomes an empty string, since building a std::string from a null pointer is
// not allowed.
std::string Env(const char* name) { return std::getenv(name) ? std::getenv(name) : ""; }
// The mapped Windows form of a host folder, with the trailing separator
// that special-folder paths carry.
std::wstring Folder(const std::string& host) { return sonvera::win32::HostToMappedPath(host) + L"\\"; }

// The using-declaration makes the inherited function public here, so the test can call it
// directly.
struct Exposed : OvPath {
  using OvPath::GetKnownFolderIDFromCSIDL;
};

}  // namespace

// The folders and the user-dirs file have to be in place before the first path is built. Music and
// pictures get German names, so a result made from the default English names would fail; documents
// and desktop are not named in the file and are expected under their default names.
TEST(OvPathSpecialFolders, ResolveToTheMappedXdgFolders) {
  std::string home = Env("HOME");
  // The user's own folders exist only once made; xdg-user-dirs names them.
  std::filesystem::create_directories(home + "/Musik");
  std::filesystem::create_directories(home + "/Bilder");
  std::filesystem::create_directories(home + "/Documents");
  std::filesystem::create_directories(home + "/Desktop");
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before a folder is looked up. $HOME is written out literally and left for the reader of the
  // file to expand.
  std::ofstream(Env("XDG_CONFIG_HOME") + "/user-dirs.dirs")
      << "XDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  std::string allUsers = sonvera::win32::HostAllUsersDir();
  // An empty expected text means that no path results. The numbers 47 and 1000 are cast in to show
  // that a value without a folder of its own falls back to the desktop.
  struct Case {
    OvPath::ESpecialFolders folder;
    std::wstring expected;
  } cases[] = {
      {OvPath::eAppData, Folder(Env("XDG_CONFIG_HOME"))},
      {OvPath::eLocalAppData, Folder(Env("XDG_DATA_HOME"))},
      {OvPath::eProfile, Folder(home)},
      {OvPath::eTemp, Folder(Env("TMPDIR"))},
      {OvPath::eMyMusic, Folder(home + "/Musik")},
      {OvPath::eMyPictures, Folder(home + "/Bilder")},
      {OvPath::eMyDocuments, Folder(home + "/Documents")},
      {OvPath::ePersonal, Folder(home + "/Documents")},
      {OvPath::eDesktop, Folder(home + "/Desktop")},
      {OvPath::eDesktopDirectory, Folder(home + "/Desktop")},
      {static_cast<OvPath::ESpecialFolders>(47), Folder(home + "/Desktop")},
      {static_cast<OvPath::ESpecialFolders>(1000), Folder(home + "/Desktop")},
      {OvPath::eMyVideo, L""},  // not made: the shell has no folder to give
      {OvPath::eCommonAppData, Folder(allUsers + "/ProgramData")},
      {OvPath::eCommonDocuments, Folder(allUsers + "/Public/Documents")},
      {OvPath::eCommonMusic, Folder(allUsers + "/Public/Music")},
      {OvPath::eWindows, L"C:\\Windows\\"},
      {OvPath::eSystem, L"C:\\Windows\\System32\\"},
      {OvPath::eFonts, L"C:\\Windows\\Fonts\\"},
      {OvPath::eProgramFiles, L"C:\\Program Files\\"},
      {OvPath::eProgramFilesX86, L"C:\\Program Files (x86)\\"},
      {OvPath::eVstPlugins, L"C:\\Program Files\\VSTPlugins\\"},
      {OvPath::eMyComputer, L""},
      {OvPath::eNetwork, L""},
      {OvPath::eConnections, L""},
      {OvPath::eComputersNearMe, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(W(OvPath(c.folder, nullptr)), c.expected) << "folder " << c.folder;
}

TEST(OvPathSpecialFolders, ProgramFolderAndFile) {
  // The link gives the program's host path independently of the code under test.
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::wstring file = sonvera::win32::HostToMappedPath(exe);
  OvPath program(OvPath::eApplicationFile);
  EXPECT_EQ(W(program), file);
  OvPath folder(OvPath::eApplicationFolder);
  // Adding 1 to the position of the last separator keeps that separator, so "Z:\dir\prog" gives
  // "Z:\dir\".
  EXPECT_EQ(W(folder), file.substr(0, file.rfind(L'\\') + 1));
  EXPECT_TRUE(folder.IsDirectory());
  // A sub-path goes in front of the program's name.
  OvPath below(OvPath::eApplicationFile, L"Skins");
  // The first part ends with the separator and the last part begins with one, so "Z:\dir\prog"
  // with "Skins" becomes "Z:\dir\Skins\prog".
  EXPECT_EQ(W(below), file.substr(0, file.rfind(L'\\') + 1) + L"Skins" + file.substr(file.rfind(L'\\')));
}

// A sub-path ends in one separator whether or not it was passed with one: "sub" becomes "sub\",
// and "Data\Sub\" stays as it is. If the folder itself has no path, the sub-path is dropped too,
// as "x" alone would be a relative path.
TEST(OvPathSpecialFolders, SubPathsAndUnresolvedFolders) {
  OvPath data(OvPath::eLocalAppData, L"Data\\Sub\\");
  EXPECT_EQ(W(data), W(OvPath(OvPath::eLocalAppData)) + L"Data\\Sub\\");
  EXPECT_TRUE(OvPath(OvPath::eMyComputer, L"x").IsEmpty());
  EXPECT_EQ(W(OvPath(OvPath::eTemp, L"sub")), W(OvPath(OvPath::eTemp)) + L"sub\\");
}

// Case does not matter but the closing separator does: "c:\WINDOWS\" is recognised and
// "C:\Windows" is not. Without a folder argument any special folder will do, yet a folder below
// one does not count.
TEST(OvPathSpecialFolders, IsSpecialFolderCountsSeparators) {
  OvPath windows(L"C:\\Windows\\");
  EXPECT_TRUE(windows.IsSpecialFolder());
  EXPECT_TRUE(windows.IsSpecialFolder(OvPath::eWindows));
  EXPECT_TRUE(OvPath::IsSpecialFolder(OvPath(L"c:\\WINDOWS\\"), OvPath::eWindows));
  EXPECT_FALSE(OvPath(L"C:\\Windows").IsSpecialFolder());
  EXPECT_FALSE(windows.IsSpecialFolder(OvPath::eSystem));
  EXPECT_TRUE(OvPath::IsSpecialFolder(OvPath(OvPath::eAppData)));
  EXPECT_FALSE(OvPath::IsSpecialFolder(OvPath(L"C:\\Windows\\Nothing\\")));
}

// Several numbers may share one id, as 7 and 29 do for Startup. A null id marks numbers that must
// give none, among them -1 and 0x8000 as values outside the table.
TEST(OvPathSpecialFolders, KnownFolderIdsOfCsidls) {
  struct Case {
    int csidl;
    const GUID* id;
  } cases[] = {
      {CSIDL_APPDATA, &FOLDERID_RoamingAppData},   {CSIDL_COMMON_APPDATA, &FOLDERID_ProgramData},
      {CSIDL_DESKTOP, &FOLDERID_Desktop},          {CSIDL_DESKTOPDIRECTORY, &FOLDERID_Desktop},
      {CSIDL_PERSONAL, &FOLDERID_Documents},       {CSIDL_MYMUSIC, &FOLDERID_Music},
      {CSIDL_COMPUTERSNEARME, &FOLDERID_NetworkFolder}, {CSIDL_CDBURN_AREA, &FOLDERID_CDBurning},
      {1, &FOLDERID_InternetFolder},               {2, &FOLDERID_Programs},
      {3, &FOLDERID_ControlPanelFolder},           {4, &FOLDERID_PrintersFolder},
      {7, &FOLDERID_Startup},                      {29, &FOLDERID_Startup},
      {8, &FOLDERID_Recent},                       {9, &FOLDERID_SendTo},
      {10, &FOLDERID_RecycleBinFolder},            {11, &FOLDERID_StartMenu},
      {25, &FOLDERID_PublicDesktop},               {27, &FOLDERID_PrintHood},
      {30, &FOLDERID_CommonStartup},               {31, &FOLDERID_Favorites},
      {12, nullptr}, {15, nullptr}, {50, nullptr}, {51, nullptr}, {52, nullptr}, {60, nullptr}, {62, nullptr},
      {-1, nullptr}, {0x8000, nullptr},
  };
  for (const Case& c : cases) {
    const GUID* id = Exposed::GetKnownFolderIDFromCSIDL(c.csidl);
    if (!c.id) {
      EXPECT_EQ(id, nullptr) << c.csidl;
    } else {
      // ASSERT stops the test on null, as the next line dereferences the pointer. The ids are
      // compared by value, so the function may return the address of another copy.
      ASSERT_NE(id, nullptr) << c.csidl;
      EXPECT_TRUE(*id == *c.id) << c.csidl;
    }
  }
}
