// The application object's folders, its installation configuration with
// the copies it exports, and the program's version and name.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/AdviserSettingsHost.h"
#include "app/JorvoConfigIni.h"
#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "database/DBDesign.h"
#include "online/albums/ZomraImpersonation.h"
#include "online/transfer/WebSettings.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/system/Environment.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/process/VersionInfo.h"

// The test program's own version record: what the program reads as its file
// version and product name.
SONVERA_DECLARE_VERSION_INFO(5, 0, 0, 12, "sonvera Test", "sonvera application tests");

namespace {

using apptest::Host;
using apptest::IniValue;
using apptest::UserIniHost;
namespace fs = std::filesystem;

// Gives the path in its Windows form; callers pass it through Host before they use it with the
// standard file functions.
std::wstring CommonFile(const wchar_t* name) {
  return static_cast<const wchar_t*>(
      OvConfigurationManager::GetInstance()->GetCommonFilePath(name, 0).ToString());
}

// Returns the permission bits alone. A file that cannot be examined gives ~0u, which no value
// masked with 0777 can equal, so a missing file fails a comparison instead of looking like mode 0.
unsigned Mode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return ~0u;
  return info.st_mode & 0777;
}

// Writes through the configuration manager and saves at once, so an application object initialised
// afterwards finds the value in the file. A failed save is recorded as a test failure but ends
// only this helper, not the calling test.
void SetUserValue(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  user.WriteString(section, key, value);
  ASSERT_TRUE(user.Save());
}

void SetCommonValue(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  common.WriteString(section, key, value);
  ASSERT_TRUE(common.Save());
}

// Cuts each character down to one char without any encoding, so it is exact only for ASCII text.
// That is enough for the paths and messages here; a folder name with an umlaut would compare
// wrongly.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(AppFolders, TheFoldersAreSettledAndStoredPerUser) {
  // The setting is stored before the object is initialised, since InitLogAndFolders is what has to
  // pick it up.
  SetCommonValue(L"TroubleShooting", L"Logfile", L"1");
  CRaradaDoApp app;
  EXPECT_TRUE(app.InitLogAndFolders());
  EXPECT_EQ(app.GetTroubleShooting(), 1u);
  EXPECT_TRUE(app.GetLogFilePath().ends_with(L"\\Logfile.txt")) << Narrow(app.GetLogFilePath());
  // back() on an empty string is undefined, hence the ASSERT ahead of it.
  ASSERT_FALSE(app.GetTempPath().empty());
  // Other tests append a name directly to this path, as in GetTempPath() + L"Burn Work", and
  // depend on the closing backslash.
  EXPECT_EQ(app.GetTempPath().back(), L'\\');
  EXPECT_TRUE(fs::is_directory(Host(app.GetTempPath())));
  EXPECT_EQ(IniValue(UserIniHost(), "Path", "Temp"), Narrow(app.GetTempPath()));
  // The order matches the indices of GetMediaFolder: 0 is music, 1 photos, 2 videos and 3 the
  // library.
  const char* keys[4] = {"My Music", "My Photos", "My Videos", "Library"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(fs::is_directory(Host(app.GetMediaFolder(i)))) << keys[i];
    EXPECT_EQ(IniValue(UserIniHost(), "Path", keys[i]), Narrow(app.GetMediaFolder(i))) << keys[i];
  }
  // The library folder lies in the music folder and has the playlists' name.
  EXPECT_TRUE(app.GetMediaFolder(3).ends_with(L"\\Playlisten")) << Narrow(app.GetMediaFolder(3));
  SetCommonValue(L"TroubleShooting", L"Logfile", nullptr);
}

TEST(AppFolders, AStartWithEveryFolderStoredWritesNothing) {
  std::wstring first[4];
  {
    // The first start settles the folders and stores whatever was not stored yet. Its object is
    // gone before the file is examined, so only the second start can account for a change.
    CRaradaDoApp app;
    ASSERT_TRUE(app.InitLogAndFolders());
    for (int i = 0; i < 4; ++i) first[i] = app.GetMediaFolder(i);
  }
  // Every save replaces the file (a new one renamed over it).
  struct stat before {};
  ASSERT_EQ(stat(UserIniHost().c_str(), &before), 0);
  CRaradaDoApp app;
  EXPECT_TRUE(app.InitLogAndFolders());
  struct stat after {};
  ASSERT_EQ(stat(UserIniHost().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the user's ini was written again";
  // A file system may give a freed inode number to a new file, so the modification time's
  // nanoseconds are compared too.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(app.GetMediaFolder(i), first[i]) << i;
}

TEST(AppFolders, ARelativeStoredFolderIsNotTakenFromTheCurrentFolder) {
  std::wstring fallback;
  {
    // A first start yields the folder that the second one is expected to fall back to; the test
    // does not need to know its name.
    CRaradaDoApp app;
    app.InitLogAndFolders();
    fallback = app.GetMediaFolder(1);
  }
  SetUserValue(L"Path", L"My Photos", L"relative photos");
  CRaradaDoApp app;
  app.InitLogAndFolders();
  EXPECT_EQ(app.GetMediaFolder(1), fallback);
  // Host resolution of a relative name starts at the current folder, so this would find a folder
  // created there by mistake.
  EXPECT_FALSE(fs::exists("relative photos"));
}

TEST(AppFolders, AStoredFolderThatCannotBeMadeIsReplacedByTheFallback) {
  std::wstring fallback;
  {
    CRaradaDoApp app;
    app.InitLogAndFolders();
    fallback = app.GetMediaFolder(0);
  }
  // A folder below a plain file can never be created.
  CRaradaDoApp probe;
  // This object only supplies the temporary folder, in which the blocking file can be placed.
  probe.InitLogAndFolders();
  const std::wstring blocker = probe.GetTempPath() + L"blocker";
  // Written under its host path, while the setting below names the same file in Windows form with
  // a folder beneath it.
  std::ofstream(Host(probe.GetTempPath()) + "/blocker") << "x";
  SetUserValue(L"Path", L"My Music", (blocker + L"\\Music").c_str());
  CRaradaDoApp app;
  app.InitLogAndFolders();
  EXPECT_EQ(app.GetMediaFolder(0), fallback);
  // The unusable entry is also replaced in the user's ini, so the next start reads the fallback
  // directly.
  EXPECT_EQ(IniValue(UserIniHost(), "Path", "My Music"), Narrow(fallback));
}

TEST(AppFolders, OnlyTheProgramsOwnWorkFoldersAreEmptied) {
  CRaradaDoApp app;
  app.InitLogAndFolders();
  // The folder lies directly below the temporary folder, which is what makes it one of the
  // program's own work folders.
  const std::wstring work = app.GetTempPath() + L"Burn Work";
  ASSERT_TRUE(app.CreateOrEmptyFolder(work.c_str()));  // made
  const std::string host = Host(work);
  // A file two levels down requires the removal to go through subfolders, while the work folder
  // itself must remain.
  fs::create_directories(host + "/nested/deeper");
  std::ofstream(host + "/a.wav") << "a";
  std::ofstream(host + "/nested/deeper/b.wav") << "b";
  EXPECT_TRUE(app.CreateOrEmptyFolder(work.c_str()));
  EXPECT_TRUE(fs::is_directory(host));
  EXPECT_TRUE(fs::is_empty(host));

  // A folder outside the program's work folders keeps what it holds: a
  // user's music folder, a folder named from outside, the temporary folder
  // itself, and a path that climbs out of it.
  const std::wstring music = app.GetMediaFolder(0);
  std::ofstream(Host(music) + "/keep.mp3") << "m";
  std::ofstream(Host(app.GetTempPath()) + "/keep.tmp") << "t";
  // The last path begins with the temporary folder's text yet leaves it: from Burn Work the first
  // .. leads to the temporary folder and the second to its parent. A comparison of prefixes alone
  // would accept it.
  const std::wstring outside[] = {music, app.GetTempPath(), app.GetTempPath() + L"Burn Work\\..\\..\\"};
  for (const std::wstring& path : outside) EXPECT_FALSE(app.CreateOrEmptyFolder(path.c_str())) << Narrow(path);
  EXPECT_TRUE(fs::exists(Host(music) + "/keep.mp3"));
  EXPECT_TRUE(fs::exists(Host(app.GetTempPath()) + "/keep.tmp"));

  // A link below the work folder is not followed into what it points to.
  fs::create_directory_symlink(Host(music), host + "/to music");
  EXPECT_FALSE(app.CreateOrEmptyFolder((work + L"\\to music").c_str()));
  // A trailing separator makes the file system resolve the link itself, so this spelling is tried
  // as well as the plain one.
  EXPECT_FALSE(app.CreateOrEmptyFolder((work + L"\\to music\\").c_str()));
  EXPECT_TRUE(fs::exists(Host(music) + "/keep.mp3"));
  // Emptying the work folder removes the link, not what it points to.
  EXPECT_TRUE(app.CreateOrEmptyFolder(work.c_str()));
  EXPECT_TRUE(fs::is_empty(host));
  EXPECT_TRUE(fs::exists(Host(music) + "/keep.mp3"));

  std::wstring burn;
  ASSERT_TRUE(app.GetBurnDataFolder(burn));
  EXPECT_TRUE(fs::is_directory(Host(burn)));
  // Others may enter and read the burn data folder, but only its owner may write to it.
  EXPECT_EQ(Mode(Host(burn)), 0755u);
}

TEST(AppInstallConfig, EntriesGoToTheOwnerOnlyInstallationFile) {
  CRaradaDoApp app;
  // The entry is split into section, key and value: "install skin 3" becomes skin=3 under
  // [install].
  EXPECT_TRUE(app.ApplyConfigEntry(L"install skin 3"));
  const std::string installation = Host(CommonFile(L"Installation.ini"));
  EXPECT_EQ(IniValue(installation, "install", "skin"), "3");
  EXPECT_EQ(Mode(installation), 0600u);
  // The default 1 differs from the stored 3, so a failed lookup cannot pass for a successful one.
  EXPECT_EQ(app.GetConfigInt(L"install", L"skin", 1), 3);
  EXPECT_TRUE(app.WriteConfigUInt(L"Tutorial", L"Count", 2));
  EXPECT_EQ(IniValue(installation, "Tutorial", "Count"), "2");

  // A file that an older version left readable for everyone is narrowed.
  fs::permissions(installation, fs::perms(0644));
  // Reading through a fresh object is enough to bring the mode back from 0644 to 0600; no write is
  // needed.
  CRaradaDoApp next;
  EXPECT_EQ(next.GetConfigInt(L"install", L"skin", 1), 3);
  EXPECT_EQ(Mode(installation), 0600u);
}

TEST(AppInstallConfig, CopiesAreExportedNumberedAndImportedBack) {
  CRaradaDoApp app;
  ASSERT_TRUE(app.WriteConfigString(L"WEB", L"Url", L"https://example.org/a"));
  std::wstring first, second;
  // The return value is the copy's number, which also stands in its file name: 0 gives
  // __ExtrnTmp_0.ini. The number is what the import, the refresh and the path query take later.
  EXPECT_EQ(app.ExportConfigCopy(first), 0);
  EXPECT_EQ(app.ExportConfigCopy(second), 1);
  EXPECT_TRUE(first.ends_with(L"\\__ExtXchg\\__ExtrnTmp_0.ini")) << Narrow(first);
  EXPECT_TRUE(second.ends_with(L"\\__ExtXchg\\__ExtrnTmp_1.ini")) << Narrow(second);
  const std::string copy = Host(first);
  EXPECT_EQ(IniValue(copy, "WEB", "Url"), "https://example.org/a");
  EXPECT_EQ(Mode(copy), 0600u);

  // An outside program changes its copy; the import brings the change in
  // and removes the copy.
  auto edit = sonvera::testing::RunTool(
      {"python3", "-c",
       "import sys\nopen(sys.argv[1],'w').write('[WEB]\\nUrl=https://example.org/b\\n[Account]\\nName=x\\n')\n",
       copy});
  // If the edit failed, the import would bring back the old address and the checks below would
  // mislead, so the test stops here.
  ASSERT_EQ(edit.exitCode, 0) << edit.err;
  EXPECT_TRUE(app.ImportConfigCopies(0, true));
  EXPECT_FALSE(fs::exists(copy));
  // The address set before the export has given way to the one from the copy.
  EXPECT_EQ(std::wstring(app.GetConfigString(L"WEB", L"Url", L"")), L"https://example.org/b");
  // A section that the configuration did not have before is taken over too, not just changed
  // values of known keys.
  EXPECT_EQ(IniValue(Host(CommonFile(L"Installation.ini")), "Account", "Name"), "x");
  std::wstring path;
  // Number 0 has no path once its copy is imported, while number 1 keeps its own; the remaining
  // copies are not renumbered.
  EXPECT_FALSE(app.GetConfigCopyPath(0, path));
  EXPECT_TRUE(app.GetConfigCopyPath(1, path));
  EXPECT_EQ(path, second);

  // A refreshed copy holds the configuration as it is now.
  app.RefreshConfigCopies(1);
  // Copy 1 was exported while the address still ended in /a, so /b can only have come from the
  // refresh.
  EXPECT_EQ(IniValue(Host(second), "WEB", "Url"), "https://example.org/b");
}

// The online-service library asks the program for its product path and for
// the external copy of its configuration: the copy is made on the first
// question, holds the configuration and is named again afterwards.
TEST(AppInstallConfig, TheOnlineLibraryIsGivenTheProductPathAndOneConfigurationCopy) {
  CRaradaDoApp app;
  ASSERT_TRUE(app.WriteConfigString(L"WEB", L"Url", L"https://example.org/online"));
  // Connects the library's callbacks to the program. The sources are held statically by the
  // callback class and outlast this test unless they are reset at its end.
  InstallAdviserSettings();
  CZomraImpersonation& callbacks = CZomraImpersonation::Get();
  TZomraProductInfo product{};
  ASSERT_EQ(S_OK, callbacks.GetProductPath(&product));
  // The library's records hold 16-bit characters whatever the width of wchar_t, hence the
  // u16string here and the conversion further down.
  EXPECT_EQ(std::u16string(product.productPath), u"/audio/sonvera/tessaro");
  wchar_t direct[128] = {};
  app.GetProductPath(direct, 128);
  EXPECT_EQ(std::wstring(direct), L"/audio/sonvera/tessaro");

  auto record = std::make_unique<TZomraApplicationInfo>();
  ASSERT_EQ(S_OK, callbacks.GetApplicationInfo(record.get()));
  const std::wstring copy = sonvera::win32::Utf16ToWide(std::u16string(record->externalConfigCopy));
  EXPECT_TRUE(copy.find(L"\\__ExtXchg\\__ExtrnTmp_") != std::wstring::npos) << Narrow(copy);
  EXPECT_EQ(IniValue(Host(copy), "WEB", "Url"), "https://example.org/online");
  const int index = callbacks.GetConfigCopyIndex();
  EXPECT_GE(index, 0);
  // The record is cleared so that the second answer has to be filled in again; a path left over
  // from the first call would otherwise satisfy the comparison.
  std::memset(record.get(), 0, sizeof(*record));
  ASSERT_EQ(S_OK, callbacks.GetApplicationInfo(record.get()));
  EXPECT_EQ(sonvera::win32::Utf16ToWide(std::u16string(record->externalConfigCopy)), copy);
  EXPECT_EQ(callbacks.GetConfigCopyIndex(), index) << "one copy for the library";
  // Both sources are detached before the application object goes away, so later tests do not reach
  // it through the callbacks.
  CZomraImpersonation::SetProductPathSource(nullptr);
  CZomraImpersonation::SetConfigCopySource(CZomraImpersonation::SConfigCopySource{});
}

// The web-address settings open only web addresses in the browser: a
// setting naming a file or a script starts nothing.
TEST(AppInstallConfig, OnlyWebAddressesOfTheSettingsReachTheBrowser) {
  const std::string root = sonvera::testing::TestRoot() + "/browser";
  fs::create_directories(root + "/bin");
  const std::string record = root + "/opened";
  {
    std::ofstream script(root + "/bin/xdg-open");
    // The script prints one line for each argument, so an address split at its space would show up
    // as two lines.
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record << "'\n";
  }
  fs::permissions(root + "/bin/xdg-open", fs::perms::owner_all);
  wchar_t old[32768] = {};
  const DWORD oldLength = GetEnvironmentVariableW(L"PATH", old, 32768);
  const std::wstring oldPath(old, oldLength);
  // The new folder goes in front, since the first match on the path is the one that is started.
  SetEnvironmentVariableW(L"PATH", (sonvera::win32::Utf8ToWide(root) + L"/bin:" + oldPath).c_str());
  CRaradaDoApp app;
  InstallAdviserSettings();
  const wchar_t* const cases[] = {L"file:///etc/passwd", L"javascript:alert(1)", L"C:\\Windows\\notepad.exe",
                                  L"https://example.org/hilfe?q=a b"};
  // The refused ones first: had one been opened, its line would stand
  // before the web address's.
  fs::remove(record);
  // All four cases go through the same key one after another, so each call reads the setting just
  // written.
  for (const wchar_t* address : cases) {
    ASSERT_TRUE(app.WriteConfigString(L"WEB", L"HelpPage", address));
    OpenWebPageSetting(L"HelpPage", L"");
  }
  // The opener runs as a process of its own and may finish after the call returns; the wait ends
  // as soon as the file exists and at the latest after about 1000 x 10 ms, or 10 seconds.
  for (int i = 0; i < 1000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Comparing the whole list proves two things at once: the three refused settings left no line,
  // and the space in "a b" arrived as %20.
  EXPECT_EQ(lines, (std::vector<std::string>{"https://example.org/hilfe?q=a%20b"})) << "one argument, encoded";
  // The environment belongs to the whole process, so the old path is put back for the tests that
  // follow.
  SetEnvironmentVariableW(L"PATH", oldPath.c_str());
}

TEST(AppInstallConfig, APendingUpdateBesideTheProgramIsMergedOnceAndDeleted) {
  // The update is looked for in the program's folder, not in the common folder where the merged
  // result ends up.
  const std::string update = Host(std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Install.upd"))));
  std::ofstream(update) << "[SkinGallery]\nMenuString=Gallery\n";
  {
    CRaradaDoApp app;
    EXPECT_TRUE(app.ApplyInstallUpdate());
    EXPECT_FALSE(fs::exists(update));
    EXPECT_EQ(std::wstring(app.GetConfigString(L"SkinGallery", L"MenuString", L"")), L"Gallery");
    // The first call deleted the file, so a repeated call finds nothing to merge and reports
    // false. The merged value does not depend on the file any longer.
    EXPECT_FALSE(app.ApplyInstallUpdate());  // nothing pending any more
  }
  // Read from disk after the object is gone, which shows that the merge was saved and not merely
  // held in memory.
  EXPECT_EQ(IniValue(Host(CommonFile(L"Installation.ini")), "SkinGallery", "MenuString"), "Gallery");
}

TEST(AppInstallConfig, TheInstallersFileIsReadUnderTheChangesAndNeverWritten) {
  const std::string installer =
      Host(std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Install.cfg"))));
  // The destructor removes the installer's file on every way out of the test, including the early
  // return of a failed ASSERT; left behind, it would lie beneath the configuration of later tests.
  struct Remove {
    std::string path;
    ~Remove() { fs::remove(path); }
  } removeAfter{installer};
  std::ofstream(installer) << "[Tutorial]\nVideoName_1=Rundgang\nVideoName_2=Brennen\n";
  // The file was written without going through the ini classes, so the cache is flushed before the
  // application looks for it.
  FlushIniCache(true);
  CRaradaDoApp app;
  ASSERT_TRUE(app.WriteConfigString(L"Tutorial", L"VideoName_2", L"Brennen und Kopieren"));
  std::wstring name;
  // The index counts from 0 but the keys from 1: index 0 reads VideoName_1, which only the
  // installer's file has, and index 1 reads VideoName_2, which the user's change overrides.
  EXPECT_TRUE(app.GetTutorialVideoName(0, name));
  EXPECT_EQ(name, L"Rundgang");
  EXPECT_TRUE(app.GetTutorialVideoName(1, name));
  EXPECT_EQ(name, L"Brennen und Kopieren");
  EXPECT_EQ(IniValue(installer, "Tutorial", "VideoName_2"), "Brennen");
  // Reading a value from the installer's file does not copy it into the installation file, which
  // holds changes only.
  EXPECT_EQ(IniValue(Host(CommonFile(L"Installation.ini")), "Tutorial", "VideoName_1"), "<missing>");
  // The copy for outside programs holds both files' entries.
  std::wstring copy;
  ASSERT_GE(app.ExportConfigCopy(copy), 0);
  // VideoName_1 comes from the installer's file and VideoName_2 from the change above it, the same
  // precedence as in the lookups.
  EXPECT_EQ(IniValue(Host(copy), "Tutorial", "VideoName_1"), "Rundgang");
  EXPECT_EQ(IniValue(Host(copy), "Tutorial", "VideoName_2"), "Brennen und Kopieren");
  EXPECT_TRUE(app.ImportConfigCopies(-1, true));
  ASSERT_TRUE(app.WriteConfigString(L"Tutorial", nullptr, nullptr));
}

TEST(AppIdentity, VersionNameAndShortVersion) {
  CRaradaDoApp app;
  EXPECT_EQ(std::wstring(app.GetVersionString()), L"5.0.0.12");
  EXPECT_EQ(app.GetMajorVersion(), 5);
  EXPECT_EQ(std::wstring(app.GetShortVersion()), L"5.00");
  EXPECT_EQ(std::wstring(app.GetProgramText()), L"sonvera Test");
  // The display name the installation chose wins.
  std::ofstream(Host(CommonFile(L"install.cfg"))) << "[WEB]\nProgramText=sonvera Musik\n";
  FlushIniCache(true);
  // The same object now gives another name, so the text is looked up again on a call and not fixed
  // at the first one.
  EXPECT_EQ(std::wstring(app.GetProgramText()), L"sonvera Musik");
  fs::remove(Host(CommonFile(L"install.cfg")));
  // Flushed once more after the removal, so that the chosen name does not live on in the cache and
  // reach other tests.
  FlushIniCache(true);
  EXPECT_EQ(std::wstring(app.GetPlaylistTerm(true)), L"Playlisten");
  EXPECT_EQ(std::wstring(app.GetPlaylistTerm(false)), L"Playliste");
}

}  // namespace
