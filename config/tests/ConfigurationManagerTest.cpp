// The configuration manager's folder rules, default files, profile flags,
// user folders, profile switch and removal, with the special folders placed
// in a folder of each test's own.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigurationManager.h"
#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/IniText.h"
#include "config/IniFile.h"
#include <sys/stat.h>
#include "config/IniFileReader.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/registry/Registry.h"
#include "platform/win32/security/Security.h"

namespace fs = std::filesystem;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// A folder of the test's own; `tag` gives each case of a table its own
// (the ini text cache lives as long as the process, so no two cases may
// reuse a path). Emptied when `fresh`.
std::string TestBase(const std::string& tag = "", bool fresh = true) {
  // There is test information only while a test runs, so this must not be called from static
  // initialisation.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // A slash in the name would open a further folder level, and typed or parameterised tests can
  // bring one.
  for (char& c : name)
    if (c == '/' || c == '<' || c == '>') c = '_';
  std::string base = sonvera::testing::TestRoot() + "/cfgmgr/" + name + (tag.empty() ? "" : "/" + tag);
  // Without `fresh` the files of an earlier call stay, which is how a test plays a second program
  // run in the same folder.
  if (fresh) fs::remove_all(base);
  fs::create_directories(base);
  return base;
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }
// Folders carry a closing backslash here, so a key or file name can be appended directly.
std::wstring WinDir(const std::string& host) { return Win(host) + L"\\"; }

std::string Host(const std::wstring& windowsPath) {
  std::string host;
  // Mapped for creation, so that a path can be translated before anything exists there.
  sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Create, host);
  return host;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // An ofstream creates the file but not its folders, so these are made first.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE with byte order mark.
std::string Utf16Le(const std::string& ascii) {
  // Each character is followed by a zero byte, so "i" becomes 69 00. This holds for ASCII input
  // only; other bytes would not be converted from their encoding.
  std::string out("\xFF\xFE");
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::wstring W(const OvString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }
std::wstring W(const OvPath& path) { return W(path.ToString()); }

// A manager whose special folders are set by the test, and which records
// what its hooks were told.
class TestManager : public OvConfigurationManager {
 public:
  // A folder missing from this map counts as unknown to the system: GetSpecialFolder then returns
  // an empty path, and that is how tests reach the fallbacks.
  std::map<int, std::wstring> folders;
  std::vector<std::wstring> failedFolders;
  std::vector<std::wstring> missingDefaults;
  std::vector<std::wstring> traces;
  // The answer given to the question whether the settings should be copied on a switch. By default
  // it is no, so no copy is planned.
  bool confirmSwitch = false;

  OvPath GetSpecialFolder(OvPath::ESpecialFolders folder) override {
    auto it = folders.find(folder);
    return it == folders.end() ? OvPath() : OvPath(it->second.c_str());
  }
  void OnCreateFolderFailed(const wchar_t* path, DWORD) override { failedFolders.push_back(path); }
  void OnDefaultFileMissing(const wchar_t* name) override { missingDefaults.push_back(name); }
  void Trace(const OvString& line) override { traces.push_back(W(line)); }
  bool ConfirmUserProfileSwitch(bool) override { return confirmSwitch; }

  using OvConfigurationManager::ComputeUserDir;
  using OvConfigurationManager::GetProfileFlags;
  using OvConfigurationManager::IsOwnFolder;
};

// The usual layout: every shell folder and a program folder ".../Player/"
// with the program file "sonvera.exe", all below the test's base.
struct Layout {
  std::string base;
  std::string program;  // host folder of the program, ends in "/"
  // Passing the same tag with `fresh` false gives a new manager the folders and files an earlier
  // one left behind.
  explicit Layout(TestManager& manager, const std::string& tag = "", bool fresh = true)
      : base(TestBase(tag, fresh)), program(base + "/Programs/X/Player/") {
    fs::create_directories(program);
    for (const char* name : {"appdata", "commonappdata", "commondocs", "documents"}) fs::create_directories(base + "/" + name);
    manager.folders[OvPath::eAppData] = WinDir(base + "/appdata");
    manager.folders[OvPath::eCommonAppData] = WinDir(base + "/commonappdata");
    manager.folders[OvPath::eCommonDocuments] = WinDir(base + "/commondocs");
    manager.folders[OvPath::eMyDocuments] = WinDir(base + "/documents");
    // The trailing slash is cut off because WinDir adds its own separator.
    manager.folders[OvPath::eApplicationFolder] = WinDir(program.substr(0, program.size() - 1));
    manager.folders[OvPath::eApplicationFile] = Win(program + "sonvera.exe");
  }
  // The test folders are mapped to drive Z and the program folder is called Player, which gives
  // Z_Player.
  std::wstring Key() const { return L"Orvel\\Z_Player\\"; }
  std::wstring CommonConfig() const { return WinDir(base + "/commonappdata") + Key(); }
  std::wstring UserAppData() const { return WinDir(base + "/appdata") + Key(); }
  // The same folders as host paths, usable before they exist.
  std::string HostCommon() const { return base + "/commonappdata/Orvel/Z_Player"; }
  std::string HostUser() const { return base + "/appdata/Orvel/Z_Player"; }
};

}  // namespace

// The key joins the drive letter, an underscore and the last folder name: "D:\Apps\Player\" gives
// "D_Player". The letter keeps its case, and a program at the root of a drive leaves nothing after
// the underscore.
TEST(ConfigurationManagerKey, InstallationKeyTable) {
  struct Case {
    const wchar_t* programFolder;
    const wchar_t* key;
  } cases[] = {
      {L"C:\\Program Files\\X\\Player\\", L"Orvel\\C_Player"},
      {L"D:\\Apps\\Player\\", L"Orvel\\D_Player"},
      {L"d:\\Player\\", L"Orvel\\d_Player"},
      {L"E:\\", L"Orvel\\E_"},
  };
  for (const Case& c : cases) {
    // Each row has a manager of its own, so no folder worked out for one row can answer for the
    // next.
    TestManager manager;
    manager.folders[OvPath::eApplicationFolder] = c.programFolder;
    EXPECT_EQ(W(manager.GetInstallationKey()), c.key) << c.programFolder;
  }
}

TEST(ConfigurationManagerFolders, CommonConfigDirFallbacks) {
  const std::string base = TestBase();
  fs::create_directories(base + "/common");
  fs::create_directories(base + "/docs");
  struct Case {
    bool common, docs;
    std::wstring expected;
  } cases[] = {
      {true, true, WinDir(base + "/common") + L"Orvel\\C_Player\\"},
      {false, true, WinDir(base + "/docs") + L"Orvel\\Configuration\\Orvel\\C_Player\\"},
      {false, false, L"C:\\Orvel\\Configuration\\Orvel\\C_Player\\"},
  };
  for (const Case& c : cases) {
    TestManager manager;
    manager.folders[OvPath::eApplicationFolder] = L"C:\\Program Files\\X\\Player\\";
    manager.folders[OvPath::eApplicationFile] = L"C:\\Program Files\\X\\Player\\sonvera.exe";
    if (c.common) manager.folders[OvPath::eCommonAppData] = WinDir(base + "/common");
    if (c.docs) manager.folders[OvPath::eCommonDocuments] = WinDir(base + "/docs");
    EXPECT_EQ(W(manager.GetCommonConfigDir()), c.expected);
    EXPECT_TRUE(fs::is_directory(Host(c.expected))) << Host(c.expected);
    EXPECT_EQ(W(manager.GetCommonProgramIni()), c.expected + L"sonvera.ini");
    EXPECT_TRUE(manager.failedFolders.empty());
  }
  // Cached ini contents outlive the manager. They are flushed at the end of each test, so that no
  // pending write reaches a folder another test has emptied or checks.
  FlushIniCache(true);
}

TEST(ConfigurationManagerFolders, SharedFoldersAreNotWritableForOthers) {
  TestManager manager;
  Layout layout(manager);
  const OvPath& folder = manager.GetCommonConfigDir();
  // The permissions are read from the host file system, where the folder really lies. Others may
  // read it, but write access is the owner's alone.
  fs::perms perms = fs::status(Host(W(folder))).permissions();
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
  EXPECT_EQ(perms & fs::perms::others_write, fs::perms::none);
  EXPECT_EQ(perms & fs::perms::group_write, fs::perms::none);
  EXPECT_NE(perms & fs::perms::others_read, fs::perms::none);

  OvPath file = manager.GetCommonFilePath(L"shared.ini", OvConfigurationManager::ePrepareDefaultOrEmpty);
  fs::perms filePerms = fs::status(Host(W(file))).permissions();
  EXPECT_EQ(filePerms & fs::perms::others_write, fs::perms::none);
  EXPECT_EQ(filePerms & fs::perms::others_exec, fs::perms::none);
  EXPECT_NE(filePerms & fs::perms::owner_write, fs::perms::none);
  FlushIniCache(true);
}

TEST(ConfigurationManagerFolders, DataDirIsContentFolderOfProgram) {
  TestManager manager;
  Layout layout(manager);
  EXPECT_EQ(W(manager.GetCommonDataDir()), WinDir(layout.program.substr(0, layout.program.size() - 1)) + L"_Content\\");
  EXPECT_TRUE(fs::is_directory(layout.program + "_Content"));
  // No default lies beside the program, so the preparation creates an empty file in the content
  // folder.
  OvPath file = manager.GetCommonDataFilePath(OvString(L"data.bin"), OvConfigurationManager::ePrepareDefaultOrEmpty);
  EXPECT_TRUE(fs::exists(layout.program + "_Content/data.bin"));
  bool traced = false;
  // With 0 as its start position rfind can match only at the beginning of the line, so this tests
  // for a prefix.
  for (const std::wstring& line : manager.traces) traced |= line.rfind(L"GetCommonDataDir(): ", 0) == 0;
  EXPECT_TRUE(traced);
  FlushIniCache(true);
}

TEST(ConfigurationManagerFolders, DataDirFallbackTable) {
  // "_Content" cannot be made when a file stands in the way of the program's
  // folder. The fallback puts "\Orvel\" (or "\Orvel\Configuration\") in
  // place of the common folder, at the root of its drive.
  struct Case {
    bool common, docs;
    std::wstring expected;
  } cases[] = {
      {true, true, L"C:\\Orvel\\Orvel\\Z_Player\\"},
      {false, true, L"C:\\Orvel\\Configuration\\Orvel\\Z_Player\\"},
      {false, false, L"C:\\Orvel\\Configuration\\Orvel\\Z_Player\\"},
  };
  int index = 0;
  for (const Case& c : cases) {
    TestManager manager;
    std::string base = TestBase(std::to_string(index++));
    // A plain file sits where a parent folder is needed, so "_Content" cannot be created whatever
    // rights the test runs with.
    WriteFile(base + "/blocker", "file");
    manager.folders[OvPath::eApplicationFolder] = WinDir(base + "/blocker/Player");
    manager.folders[OvPath::eApplicationFile] = Win(base + "/blocker/Player/sonvera.exe");
    // Only the drive of this path survives: "C:\Shared\Data\" leads to "C:\Orvel\" followed by the
    // key. The key itself still says Z, because it comes from the program folder.
    if (c.common) manager.folders[OvPath::eCommonAppData] = L"C:\\Shared\\Data\\";
    if (c.docs) manager.folders[OvPath::eCommonDocuments] = L"C:\\Shared\\Docs\\";
    EXPECT_EQ(W(manager.GetCommonDataDir()), c.expected);
    EXPECT_TRUE(fs::is_directory(Host(c.expected)));
    FlushIniCache(true);
  }
}

TEST(ConfigurationManagerFolders, CreateFolderOverFileReportsFailure) {
  TestManager manager;
  Layout layout(manager);
  // The key begins with the folder "Orvel", and this file takes its name, so creating the
  // configuration folder must fail.
  WriteFile(layout.base + "/commonappdata/Orvel", "not a folder");
  manager.GetCommonConfigDir();
  ASSERT_FALSE(manager.failedFolders.empty());
  FlushIniCache(true);
}

// Code 0 creates nothing. Codes 2, 3 and 4 copy the default file when there is one; without it, 2
// makes an empty file, 3 reports through the hook and 4 does neither. Code 7 does nothing even
// with a default at hand. A file that already exists keeps its content under each of the three
// copying codes tested with one.
TEST(ConfigurationManagerPrepare, PreparationCodeTable) {
  struct Case {
    int code;
    bool hasDefault;
    bool existing;
    std::string expectContent;  // "<none>" when the file must not exist
    bool expectMissingHook;
  } cases[] = {
      {0, true, false, "<none>", false},
      {2, false, false, "", false},
      {2, true, false, "default", false},
      {2, true, true, "mine", false},
      {3, false, false, "<none>", true},
      {3, true, false, "default", false},
      {3, true, true, "mine", false},
      {4, false, false, "<none>", false},
      {4, true, false, "default", false},
      {4, true, true, "mine", false},
      {7, true, false, "<none>", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    TestManager manager;
    Layout layout(manager, std::to_string(index));
    std::string name = "file" + std::to_string(index++) + ".ini";
    // A default is found beside the program file, under the same name as the wanted file.
    if (c.hasDefault) WriteFile(layout.program + name, "default");
    std::string target = layout.HostCommon() + "/" + name;
    if (c.existing) WriteFile(target, "mine");
    std::wstring wname(name.begin(), name.end());
    OvPath path = manager.GetCommonFilePath(wname.c_str(), c.code);
    // The path is returned in every row, also when no file was made, so a caller cannot take a
    // non-empty path as proof that the file exists.
    EXPECT_EQ(W(path), layout.CommonConfig() + wname);
    if (c.expectContent == "<none>") {
      EXPECT_FALSE(fs::exists(target)) << "code " << c.code;
    } else {
      EXPECT_EQ(ReadFile(target), c.expectContent) << "code " << c.code;
    }
    EXPECT_EQ(manager.missingDefaults.size(), c.expectMissingHook ? 1u : 0u) << "code " << c.code;
    if (c.expectMissingHook) {
      EXPECT_EQ(manager.missingDefaults[0], wname);
    }
    FlushIniCache(true);
  }
}

TEST(ConfigurationManagerPrepare, FolderCodesCreateAndCopy) {
  TestManager manager;
  Layout layout(manager);
  WriteFile(layout.program + "Presets/a.txt", "A");
  WriteFile(layout.program + "Presets/b.txt", "B");
  // The empty subfolder shows that the copy takes the files of the folder and not its folders.
  fs::create_directories(layout.program + "Presets/sub");

  OvPath folder = manager.GetCommonFilePath(L"NewFolder", OvConfigurationManager::ePrepareFolder);
  EXPECT_TRUE(fs::is_directory(Host(W(folder))));

  // Code 5 in the user folder: the name is a folder that receives the files.
  OvPath presets = manager.GetUserFilePath(L"Presets", OvConfigurationManager::ePrepareDefaultFolder);
  // This path lies in the per-user folder although no user profiles are in use. It ends in a
  // separator because the name stands for a folder.
  EXPECT_EQ(W(presets), layout.UserAppData() + L"Presets\\");
  std::string host = Host(W(presets));
  EXPECT_EQ(ReadFile(host + "/a.txt"), "A");
  EXPECT_EQ(ReadFile(host + "/b.txt"), "B");
  EXPECT_FALSE(fs::exists(host + "/sub"));

  // In the common folder code 5 copies into the folder itself.
  manager.GetCommonFilePath(L"Presets", OvConfigurationManager::ePrepareDefaultFolder);
  EXPECT_EQ(ReadFile(Host(layout.CommonConfig()) + "/a.txt"), "A");

  // A name that climbs out of the program's folder copies nothing.
  WriteFile(layout.base + "/Programs/X/secret/s.txt", "S");
  // The secret folder is a real neighbour of the program folder, so a copy would have found a
  // file. An empty path tells the caller that the name was refused.
  EXPECT_TRUE(manager.GetUserFilePath(L"..\\secret", OvConfigurationManager::ePrepareDefaultFolder).IsEmpty());
  EXPECT_FALSE(fs::exists(Host(layout.UserAppData()) + "/s.txt"));
  EXPECT_FALSE(fs::exists(Host(layout.UserAppData()) + "/secret/s.txt"));
  FlushIniCache(true);
}

TEST(ConfigurationManagerPrepare, NamesStayInsideTheirFolder) {
  TestManager manager;
  Layout layout(manager);
  // The list mixes the ways out of a folder: climbing at once, climbing after a step inside, a
  // drive, and a root written with either slash. "a\..\..\x.ini" goes one level down and two up,
  // so looking at its first part would not be enough.
  const wchar_t* refused[] = {L"..\\x.ini", L"a\\..\\..\\x.ini", L"C:\\x.ini", L"\\x.ini", L"/x.ini", L"..", L"a/../../x"};
  for (const wchar_t* name : refused) {
    EXPECT_TRUE(manager.GetCommonFilePath(name, OvConfigurationManager::ePrepareDefaultOrEmpty).IsEmpty()) << name;
    EXPECT_TRUE(manager.GetUserFilePath(name, OvConfigurationManager::ePrepareDefaultOrEmpty).IsEmpty()) << name;
    EXPECT_TRUE(manager.GetCommonDataFilePath(OvString(name), OvConfigurationManager::ePrepareDefaultOrEmpty).IsEmpty())
        << name;
    EXPECT_FALSE(manager.OpenCommonIni(name, 2).IsLoaded()) << name;
  }
  // One level above the configuration folder is where "..\x.ini" would have ended up.
  EXPECT_FALSE(fs::exists(layout.base + "/commonappdata/Orvel/x.ini"));
  EXPECT_FALSE(fs::exists(layout.base + "/appdata/Orvel/x.ini"));
  // Two dots inside a name, as in "a..b.ini", are ordinary characters; only a whole part made of
  // them climbs. Code 0 is used below, so this checks the paths without creating files.
  const wchar_t* accepted[] = {L"Skins\\Default.ini", L"a..b.ini", L"x.ini"};
  for (const wchar_t* name : accepted)
    EXPECT_EQ(W(manager.GetCommonFilePath(name, 0)), layout.CommonConfig() + name) << name;
  FlushIniCache(true);
}

TEST(ConfigurationManagerPrepare, NullNamesOpenNothing) {
  TestManager manager;
  Layout layout(manager);
  EXPECT_FALSE(manager.OpenCommonIni(nullptr, 2).IsLoaded());
  EXPECT_FALSE(manager.OpenUserIni(nullptr, 2).IsLoaded());
  // The refused null names leave the manager usable: a proper name still opens afterwards.
  COVIniFile ini = manager.OpenCommonIni(L"named.ini", OvConfigurationManager::ePrepareDefaultOrEmpty);
  EXPECT_TRUE(ini.IsLoaded());
  FlushIniCache(true);
}

// The flags are a sum of bits: 4 says that the choice was made and 8 that user profiles are used,
// while 1 is set in every row. So 13 is 1 + 4 + 8 and 5 is 1 + 4. In Install.cfg a 1 turns
// profiles on, 0 and 2 record a choice against them, and -1 or a missing section leaves the choice
// open.
TEST(ConfigurationManagerFlags, InstallCfgTable) {
  struct Case {
    const char* fileName;   // beside the program; null: none
    std::string content;
    const char* stored;     // UseUserProfiles already in the common ini; null: none
    int flags;
  } cases[] = {
      {nullptr, "", nullptr, 1},
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=1\r\n", nullptr, 13},
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=0\r\n", nullptr, 5},
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=2\r\n", nullptr, 5},
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=-1\r\n", nullptr, 1},
      {"Install.cfg", "[other]\r\nUserShareConfigAndData=1\r\n", nullptr, 1},
      {"install.cfg", "[INSTALL]\nusershareconfiganddata=1\n", nullptr, 13},
      {"Install.cfg", Utf16Le("[install]\r\nUserShareConfigAndData=1\r\n"), nullptr, 13},
      {"Install.cfg", "garbage \x01\x02 no sections", nullptr, 1},
      // Once the choice is stored, Install.cfg is not read again.
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=1\r\n", "5", 5},
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=0\r\n", "13", 13},
      // A stored word without the choice bit: Install.cfg decides.
      {"Install.cfg", "[install]\r\nUserShareConfigAndData=1\r\n", "1", 13},
  };
  int index = 0;
  for (const Case& c : cases) {
    TestManager manager;
    Layout layout(manager, std::to_string(index++));
    if (c.fileName) WriteFile(layout.program + c.fileName, c.content);
    // The stored word has to be in the file before the manager is first asked. A stored 5 wins
    // over Install.cfg because it contains bit 4; a stored 1 does not, so Install.cfg turns it
    // into 13.
    if (c.stored)
      WriteFile(layout.HostCommon() + "/sonvera.ini", std::string("[UserProfiles]\r\nUseUserProfiles=") + c.stored + "\r\n");
    EXPECT_EQ(manager.GetProfileFlags(), c.flags) << (c.fileName ? c.content : "no file");
    // Both public answers come from the same word: 13 & 8 is not zero, so profiles are used, while
    // 5 & 8 is 0 although 5 & 4 shows a choice.
    EXPECT_EQ(manager.UsesUserProfiles(), (c.flags & 8) != 0);
    EXPECT_EQ(manager.IsUserProfileChoiceMade(), (c.flags & 4) != 0);
    FlushIniCache(true);
  }
}

TEST(ConfigurationManagerFlags, ResetStoresTheFlags) {
  std::wstring iniPath;
  {
    TestManager manager;
    Layout layout(manager);
    WriteFile(layout.program + "Install.cfg", "[install]\r\nUserShareConfigAndData=1\r\n");
    // This question makes the manager read Install.cfg; the Reset that follows stores the result
    // in the common program ini.
    EXPECT_TRUE(manager.UsesUserProfiles());
    manager.Reset();
    iniPath = W(manager.GetCommonProgramIni());
    FlushIniCache(true);
    COVIniFileReader reader;
    // The reader would otherwise be given the cached text. Forgetting it after the flush proves
    // that the flags have reached the disk.
    ForgetIniFileText(iniPath.c_str());
    ASSERT_TRUE(reader.LoadFromFile(iniPath.c_str()));
    EXPECT_EQ(reader.GetInt(L"UserProfiles", L"UseUserProfiles", 0), 13);
  }
  FlushIniCache(true);
}

TEST(ConfigurationManagerUserDir, SharedAndPerUserFolders) {
  TestManager manager;
  Layout layout(manager);
  // Without user profiles everyone shares the folder "UserData" below the common configuration.
  EXPECT_EQ(W(manager.GetUserConfigDir()), layout.CommonConfig() + L"UserData\\");
  // The per-user program ini lies in the per-user folder also while the
  // shared folder is the user configuration folder.
  EXPECT_EQ(W(manager.GetUserProgramIni()), layout.UserAppData() + L"sonvera.ini");
  EXPECT_TRUE(fs::is_directory(Host(layout.UserAppData())));
  // The entry is stored under the Windows user name, so without a name there is nothing to look
  // up. It was written when the per-user folder was asked for above.
  if (!manager.GetWindowsUserName().IsEmpty()) {
    COVIniFile ini = manager.OpenCommonProgramIni();
    EXPECT_EQ(W(ini.GetStringOv(L"UserDirectories", manager.GetWindowsUserName(), L"")), layout.UserAppData());
  }
  FlushIniCache(true);
}

TEST(ConfigurationManagerUserDir, FallbacksWithoutAppData) {
  TestManager manager;
  Layout layout(manager);
  // With no application data folder the manager turns to the user's documents and puts
  // "Orvel\Configuration\" before the key.
  manager.folders.erase(OvPath::eAppData);
  EXPECT_EQ(W(manager.ComputeUserDir(true)), WinDir(layout.base + "/documents") + L"Orvel\\Configuration\\" + layout.Key());
  FlushIniCache(true);
}

// A stored user folder is accepted only inside the places this installation would choose itself:
// below its own key in the application data, or in the documents fallback. The parent folder,
// another installation's key and a path that climbs out after a good beginning are all refused.
TEST(ConfigurationManagerUserDir, UserDirectoriesEntryTable) {
  struct Case {
    std::string entrySuffix;  // appended to the test base (host form)
    bool accepted;
  } cases[] = {
      {"/appdata/Orvel/Z_Player/Custom", true},
      {"/documents/Orvel/Configuration/Orvel/Z_Player", true},
      {"/elsewhere", false},
      {"/appdata", false},
      {"/appdata/Orvel/Z_Player/../../../elsewhere", false},
      {"/appdata/Orvel/Z_Other", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    TestManager manager;
    Layout layout(manager, std::to_string(index++));
    if (manager.GetWindowsUserName().IsEmpty()) GTEST_SKIP() << "no user name";
    std::wstring entry = Win(layout.base) + std::wstring(c.entrySuffix.begin(), c.entrySuffix.end());
    // The entry has to look like one stored by the program, so the slashes of the suffix become
    // backslashes.
    for (wchar_t& ch : entry)
      if (ch == L'/') ch = L'\\';
    {
      COVIniFile ini = manager.OpenCommonProgramIni();
      // Written before the folder is first worked out, so that ComputeUserDir finds the entry and
      // has to judge it.
      ini.WriteString(L"UserDirectories", manager.GetWindowsUserName(), entry.c_str());
    }
    std::wstring got = W(manager.ComputeUserDir(true));
    if (c.accepted) {
      // An accepted folder is handed out with a closing separator, while the stored entry keeps
      // the form in which it was written.
      EXPECT_EQ(got, entry + L"\\") << c.entrySuffix;
    } else {
      EXPECT_EQ(got, layout.UserAppData()) << c.entrySuffix;
      // Refusing an entry must also mean that its folder is not created on the way.
      EXPECT_FALSE(fs::exists(layout.base + "/elsewhere"));
    }
    // An accepted entry is not rewritten; a refused one is replaced.
    COVIniFile ini = manager.OpenCommonProgramIni();
    EXPECT_EQ(W(ini.GetStringOv(L"UserDirectories", manager.GetWindowsUserName(), L"")), c.accepted ? entry : layout.UserAppData());
    FlushIniCache(true);
  }
}

TEST(ConfigurationManagerProfiles, SwitchMarksChoiceAndAppliesLater) {
  TestManager manager;
  Layout layout(manager);
  EXPECT_FALSE(manager.UsesUserProfiles());
  EXPECT_FALSE(manager.IsUserProfileChoiceMade());
  // The result tells whether the setting changes: profiles are already off, so this call returns
  // false, yet it still records that a choice was made.
  EXPECT_FALSE(manager.SetUseUserProfiles(false));
  EXPECT_TRUE(manager.IsUserProfileChoiceMade());
  EXPECT_TRUE(manager.SetUseUserProfiles(true));
  // The new setting is stored but this run goes on with the old one, since its folders may already
  // be in use. It takes effect after Reset or in the next run.
  EXPECT_FALSE(manager.UsesUserProfiles());
  // Not confirmed: no copy pending.
  COVIniFile ini = manager.OpenCommonProgramIni();
  EXPECT_EQ(W(ini.GetStringOv(L"UserProfiles", L"CopyProfilesSrc", L"")), L"");
  // Assigning an empty object lets go of the program ini before Reset.
  ini = COVIniFile();
  manager.Reset();
  EXPECT_TRUE(manager.UsesUserProfiles());
  EXPECT_EQ(W(manager.GetUserConfigDir()), layout.UserAppData());
  // The per-user folder has just come into use and holds no files yet.
  EXPECT_EQ(manager.GetUserDirectoriesSize(), 0u);
  FlushIniCache(true);
}

TEST(ConfigurationManagerProfiles, ConfirmedSwitchCopiesInNextRun) {
  std::wstring shared, perUser, common;
  {
    TestManager manager;
    // The tag names the folder that all three runs of this test share; the later two pass false
    // and so keep its files.
    Layout layout(manager, "run");
    manager.confirmSwitch = true;
    shared = W(manager.GetUserConfigDir());
    common = layout.CommonConfig();
    perUser = layout.UserAppData();
    WriteFile(Host(shared) + "/settings.ini", "[a]\r\nb=1\r\n");
    WriteFile(Host(shared) + "/sub/deep.txt", "deep");
    // With the switch confirmed, source and destination are only written to the common program
    // ini. The files are not copied while this run may still change them.
    EXPECT_TRUE(manager.SetUseUserProfiles(true));
    COVIniFile ini = manager.OpenCommonProgramIni();
    EXPECT_EQ(W(ini.GetStringOv(L"UserProfiles", L"CopyProfilesSrc", L"")), shared);
    EXPECT_EQ(W(ini.GetStringOv(L"UserProfiles", L"CopyProfilesDst", L"")), perUser);
    EXPECT_FALSE(manager.UsesUserProfiles());
  }
  FlushIniCache(true);
  {
    // The next run copies once, and hands out the full folder.
    TestManager manager;
    Layout layout(manager, "run", false);
    // Asking for the common folder is what sets off the pending copy, so it comes before the
    // checks of the copied files.
    EXPECT_EQ(W(manager.GetCommonConfigDir()), common);
    EXPECT_EQ(ReadFile(Host(perUser) + "/settings.ini"), "[a]\r\nb=1\r\n");
    EXPECT_EQ(ReadFile(Host(perUser) + "/sub/deep.txt"), "deep");
    EXPECT_TRUE(manager.UsesUserProfiles());
    EXPECT_EQ(W(manager.GetUserConfigDir()), perUser);
    COVIniFile ini = manager.OpenCommonProgramIni();
    // The default "x" would come back if the key were missing. The empty result shows that both
    // entries are still there with their values cleared, which marks the copy as done.
    EXPECT_EQ(W(ini.GetStringOv(L"UserProfiles", L"CopyProfilesSrc", L"x")), L"");
    EXPECT_EQ(W(ini.GetStringOv(L"UserProfiles", L"CopyProfilesDst", L"x")), L"");
  }
  FlushIniCache(true);
  // One copied file is deleted so that the third run can show that nothing is copied again; a
  // repeated copy would bring it back.
  fs::remove(Host(perUser) + "/settings.ini");
  {
    TestManager manager;
    Layout layout(manager, "run", false);
    manager.GetCommonConfigDir();
    EXPECT_FALSE(fs::exists(Host(perUser) + "/settings.ini"));
  }
  FlushIniCache(true);
}

TEST(ConfigurationManagerProfiles, PendingCopyOutsideOwnFoldersIsRefused) {
  std::string base;
  {
    TestManager manager;
    Layout layout(manager);
    base = layout.base;
    WriteFile(base + "/victim/file.txt", "x");
    // Places the request directly instead of going through a switch. The destination is one of the
    // program's own folders but the source is not, and that alone must stop the copy.
    manager.SetPendingProfileCopy(OvString(Win(base + "/victim").c_str()), OvString((layout.UserAppData() + L"stolen").c_str()));
  }
  FlushIniCache(true);
  TestManager manager;
  // Keeps the files, because the pending request lies in the ini the first manager wrote.
  Layout layout(manager, "", false);
  manager.GetCommonConfigDir();
  EXPECT_FALSE(fs::exists(Host(layout.UserAppData()) + "/stolen"));
  EXPECT_TRUE(fs::exists(base + "/victim/file.txt"));
  FlushIniCache(true);
}

TEST(ConfigurationManagerRemoval, RemoveAllKeepsInstallationIni) {
  TestManager manager;
  Layout layout(manager);
  std::string common = Host(W(manager.GetCommonConfigDir()));
  WriteFile(common + "/Installation.ini", "[i]\r\n");
  WriteFile(common + "/other.ini", "[o]\r\n");
  WriteFile(common + "/UserData/x/y.txt", "y");
  WriteFile(layout.base + "/outside/keep.txt", "k");
  // The result is false because Installation.ini is kept and its folder therefore cannot go. A
  // caller must not read false as "nothing was removed": the other files and UserData are gone.
  EXPECT_FALSE(manager.RemoveAllConfiguration());
  EXPECT_TRUE(fs::exists(common + "/Installation.ini"));
  EXPECT_FALSE(fs::exists(common + "/other.ini"));
  EXPECT_FALSE(fs::exists(common + "/UserData"));
  EXPECT_TRUE(fs::exists(layout.base + "/outside/keep.txt"));
  bool traced = false;
  for (const std::wstring& line : manager.traces) traced |= line.rfind(L"::RemoveDirectory(", 0) == 0;
  EXPECT_TRUE(traced);
  FlushIniCache(true);
}

TEST(ConfigurationManagerRemoval, DeleteTreeRefusesForeignFoldersAndLinks) {
  TestManager manager;
  Layout layout(manager);
  WriteFile(layout.base + "/outside/keep.txt", "k");
  // The folder exists and could be deleted, so the refusal rests on where it lies and not on a
  // failed attempt.
  EXPECT_FALSE(manager.DeleteTree(OvPath((WinDir(layout.base + "/outside")).c_str())));
  EXPECT_TRUE(fs::exists(layout.base + "/outside/keep.txt"));
  // This path begins with the configuration folder, but its three steps up lead through "Orvel"
  // and "commonappdata" to the test's base, and from there to "outside". Comparing the beginning
  // of the text would accept it.
  EXPECT_FALSE(manager.DeleteTree(OvPath((layout.CommonConfig() + L"..\\..\\..\\outside\\").c_str())));
  EXPECT_TRUE(fs::exists(layout.base + "/outside/keep.txt"));

  // A link inside a configuration folder is removed, never followed.
  std::string common = Host(W(manager.GetCommonConfigDir()));
  fs::create_directories(common + "/Skins");
  // The link leads to a folder with a file in it, so following it during the deletion would show
  // as a lost keep.txt.
  fs::create_directory_symlink(layout.base + "/outside", common + "/Skins/link");
  WriteFile(common + "/Skins/s.ini", "s");
  EXPECT_TRUE(manager.DeleteTree(OvPath((layout.CommonConfig() + L"Skins\\").c_str())));
  EXPECT_FALSE(fs::exists(common + "/Skins"));
  EXPECT_TRUE(fs::exists(layout.base + "/outside/keep.txt"));
  FlushIniCache(true);
}

TEST(ConfigurationManagerRemoval, UserDirectoriesSizeAndRemoval) {
  TestManager manager;
  Layout layout(manager);
  std::wstring mine = layout.UserAppData() + L"A";
  std::wstring foreign = WinDir(layout.base + "/foreign");
  WriteFile(layout.HostUser() + "/A/one.bin", std::string(100, 'x'));
  WriteFile(layout.HostUser() + "/A/deeper/two.bin", std::string(23, 'y'));
  WriteFile(layout.base + "/foreign/big.bin", std::string(1000, 'z'));
  {
    COVIniFile ini = manager.OpenCommonProgramIni();
    ini.WriteString(L"UserDirectories", L"alice", mine.c_str());
    // Listed like a real user, although the folder lies outside the places the program owns.
    ini.WriteString(L"UserDirectories", L"mallory", foreign.c_str());
  }
  // While the configuration is shared the answer is 1, although two entries are listed.
  EXPECT_EQ(manager.GetUserDirectoryCount(), 1);  // shared configuration
  // The 100 and 23 bytes below the accepted folder make 123, subfolder included. The 1000 bytes of
  // the foreign folder are left out.
  EXPECT_EQ(manager.GetUserDirectoriesSize(), 123u);
  EXPECT_TRUE(manager.RemoveUserDirectories(true));
  EXPECT_FALSE(fs::exists(layout.HostUser() + "/A"));
  EXPECT_TRUE(fs::exists(layout.base + "/foreign/big.bin"));
  COVIniFile ini = manager.OpenCommonProgramIni();
  IniStringArray keys, values;
  ini.GetSectionEntries(L"UserDirectories", keys, values);
  // Both entries are taken out of the ini, including the one whose folder was left alone.
  EXPECT_TRUE(keys.empty());
  FlushIniCache(true);
}

// The protected name is compared as a whole and without regard to case: "INSTALLATION.INI" is
// kept, while a name that merely begins with it, such as "Installation.ini.bak", may be deleted.
TEST(ConfigurationManagerRemoval, MayDeleteFileTable) {
  TestManager manager;
  EXPECT_FALSE(manager.MayDeleteFile(L"Installation.ini"));
  EXPECT_FALSE(manager.MayDeleteFile(L"INSTALLATION.INI"));
  EXPECT_TRUE(manager.MayDeleteFile(L"Installation.ini.bak"));
  EXPECT_TRUE(manager.MayDeleteFile(L"sonvera.ini"));
}

TEST(ConfigurationManagerLogon, SeveralLogonUsersFollowsTheCount) {
  TestManager manager;
  Layout layout(manager);
  // The number of accounts depends on the machine, so the test checks only how the two answers
  // relate: two or more means several.
  int count = CountInteractiveAccounts();
  EXPECT_GE(count, 0);
  EXPECT_EQ(manager.HasSeveralLogonUsers(), count >= 2);
  FlushIniCache(true);
}

TEST(ConfigurationManagerLogon, UserListHidesAccounts) {
  // Every account this machine would count, hidden with 0 under the
  // Winlogon UserList key (in this test program's own registry).
  std::vector<std::wstring> names;
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0, resume = 0;
  // With MAX_PREFERRED_LENGTH the function allocates as much as all entries need, so one call
  // delivers the whole list.
  ASSERT_EQ(NetUserEnum(nullptr, 3, FILTER_NORMAL_ACCOUNT, &buffer, MAX_PREFERRED_LENGTH, &read, &total, &resume),
            NERR_Success);
  const USER_INFO_3* users = reinterpret_cast<const USER_INFO_3*>(buffer);
  for (DWORD i = 0; i < read; ++i) names.push_back(users[i].usri3_name);
  // The names were copied into strings first, because the entries point into this buffer, which
  // the caller has to free.
  NetApiBufferFree(buffer);
  int before = CountInteractiveAccounts();
  // Some accounts may already be left out of the count, so it can be smaller than the list but not
  // larger.
  EXPECT_LE(before, static_cast<int>(names.size()));
  const wchar_t* keyPath = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\SpecialAccounts\\UserList";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD zero = 0;
  for (const std::wstring& name : names)
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof(zero));
  // A value of the wrong size is skipped, not read as a DWORD.
  RegSetValueExW(key, L"Administrator", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(wchar_t));
  EXPECT_EQ(CountInteractiveAccounts(), 0);
  RegCloseKey(key);
  // The key is removed again so that later tests count the accounts as before; the last check
  // confirms it.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, keyPath);
  EXPECT_EQ(CountInteractiveAccounts(), before);
}

namespace {
struct CountingFactory : OvConfigurationManagerFactory {
  std::atomic<int> calls{0};
  OvConfigurationManager* GetConfigurationManager() override {
    ++calls;
    // Publish receives a new manager on each call but returns the one already published, if there
    // is one. That is why two calls of the factory still give the same pointer.
    return OvConfigurationManager::Publish(new OvConfigurationManager());
  }
};
}  // namespace

TEST(ConfigurationManagerInstance, OneManagerAcrossThreadsAndFactory) {
  // The published manager alone: no factory another test installed.
  OvConfigurationManager::SetFactory(nullptr);
  // Clears any manager left by an earlier test, so that the eight threads really compete to create
  // the first.
  OvConfigurationManager::DestroyInstance();
  std::vector<OvConfigurationManager*> seen(8, nullptr);
  std::vector<std::thread> threads;
  // Every thread writes only its own slot of a vector that already has its full size, so no lock
  // is needed; the slots are read after all threads have been joined.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = OvConfigurationManager::CreateDefault(); });
  for (std::thread& t : threads) t.join();
  for (OvConfigurationManager* m : seen) EXPECT_EQ(m, seen[0]);
  EXPECT_EQ(OvConfigurationManager::GetInstance(), seen[0]);
  OvConfigurationManager::DestroyInstance();

  CountingFactory factory;
  OvConfigurationManager::SetFactory(&factory);
  OvConfigurationManager* first = OvConfigurationManager::GetInstance();
  EXPECT_EQ(OvConfigurationManager::GetInstance(), first);
  // The factory is asked at each GetInstance and not just at the first, so its method has to
  // return the same manager each time.
  EXPECT_EQ(factory.calls.load(), 2);
  // The factory is a local object, so its pointer is withdrawn before the function ends.
  OvConfigurationManager::SetFactory(nullptr);
  OvConfigurationManager::DestroyInstance();
  FlushIniCache(true);
}

TEST(ConfigurationManagerInstance, FoundationAsksThePublishedManagerForItsFolders) {
  OvConfigurationManager::DestroyInstance();
  OvConfigurationManager* manager = OvConfigurationManager::CreateDefault();
  OvString user(manager->GetUserConfigDir().ToString());
  OvString common(manager->GetCommonConfigDir().ToString());
  // The separator is made certain on both sides of the comparison, because the foundation returns
  // its folders with one at the end.
  OvPath::VerifyTrailingPathSeparator(user);
  OvPath::VerifyTrailingPathSeparator(common);
  EXPECT_EQ(OvOSAL::detail::UserConfigDir(), std::wstring(static_cast<const wchar_t*>(user)));
  EXPECT_EQ(OvOSAL::detail::CommonConfigDir(), std::wstring(static_cast<const wchar_t*>(common)));
  OvConfigurationManager::DestroyInstance();
  // Without a manager the foundation works the folders out itself.
  EXPECT_FALSE(OvOSAL::detail::UserConfigDir().empty());
  FlushIniCache(true);
}

TEST(ConfigurationManagerInstance, FoundationIniFilesGoThroughTheIniLibraryOncePublished) {
  OvConfigurationManager::DestroyInstance();
  OvConfigurationManager::CreateDefault();
  const std::string host = sonvera::testing::TestRoot() + "/foundation-ini.ini";
  std::ofstream(host, std::ios::binary | std::ios::trunc) << "[dumps]\r\ntype=1\r\n; kept\r\n[other]\r\nx=y\r\n";
  const std::wstring path = sonvera::win32::HostToMappedPath(host);
  {
    // An unsaved change in the library's cached content is what the
    // foundation reads: one content per file in the process.
    COVIniFile handle(path.c_str());
    // Changes the cached content without saving it: the disk still says type=1, and the foundation
    // must nevertheless read 2.
    ASSERT_TRUE(handle.WriteString(L"dumps", L"type", L"2"));
    OvOSAL::detail::IniText ini;
    ASSERT_TRUE(ini.Load(path));
    // The section is asked for in capitals although the file has it in small letters, so the
    // lookup ignores case.
    EXPECT_EQ(ini.GetInt(L"DUMPS", L"type", 0), 2);
    ini.RemoveSection(L"other");
    ini.SetString(L"neu", L"wert", L"\u00e4");
    ASSERT_TRUE(ini.Save(path, true));
    // The handle was opened before the foundation's save and still sees its result, because both
    // work on the same content.
    EXPECT_FALSE(handle.HasSection(L"other"));
    EXPECT_EQ(OvString(handle.GetStringOv(L"neu", L"wert", L"")), OvString(L"\u00e4"));
  }
  struct stat st {};
  ASSERT_EQ(stat(host.c_str(), &st), 0);
  // After this save the file can be read and written by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(host, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("; kept"), std::string::npos) << "the library keeps what it does not own";
  EXPECT_EQ(bytes.find("[other]"), std::string::npos);
  // The handle's own change was not saved by the handle; it reached the disk with the foundation's
  // save.
  EXPECT_NE(bytes.find("type=2"), std::string::npos);
  OvOSAL::detail::IniText missing;
  EXPECT_FALSE(missing.Load(path + L".fehlt"));
  // Disconnects the foundation from the ini library before the manager goes, so that later tests
  // do not depend on this one.
  OvOSAL::detail::SetIniFileSource(nullptr);
  OvConfigurationManager::DestroyInstance();
  FlushIniCache(true);
}
