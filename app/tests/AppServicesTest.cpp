// The counted allocator, the Windows version numbers and the start of other
// programs with their arguments as they stand.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppServices.h"
#include "app/LibraryRestore.h"
#include "app/Raradado.h"
#include "app/tests/AppTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/dialogs/Dialogs.h"

namespace {

// Answers every box with a fixed answer and keeps what was asked.
class RecordingBox : public IAppMessageBox {
 public:
  // Installs itself as the application's message box for as long as it lives and keeps the one it
  // replaced. The destructor puts that one back, so nested boxes have to go in reverse order of
  // their making.
  explicit RecordingBox(int answer) : m_answer(answer) { m_previous = SetAppMessageBox(this); }
  ~RecordingBox() override { SetAppMessageBox(m_previous); }
  // The prompt is copied into a string, so it can be checked after the caller's buffer is gone.
  // Both lists grow together: prompts[i] and ids[i] belong to the same box.
  int Show(const wchar_t* prompt, UINT, UINT promptId) override {
    prompts.emplace_back(prompt);
    ids.push_back(promptId);
    return m_answer;
  }
  std::vector<std::wstring> prompts;
  std::vector<UINT> ids;

 private:
  int m_answer;
  IAppMessageBox* m_previous = nullptr;
};

// Sizes run from 3 bytes to 1 MiB. The box must stay empty to the end, so neither a valid call nor
// a wrong size at the free may raise a report.
TEST(AppAllocator, BlocksAreZeroedCountedAndAligned) {
  CRaradaDoApp app;
  RecordingBox box(IDOK);
  struct Case {
    int size, type;
  } cases[] = {{100, 0}, {57575, 1}, {57576, 2}, {1 << 20, 3}, {100, 8}, {57576, 30}, {3, 31}};
  for (const Case& c : cases) {
    // The total is read first and only differences are compared, because other blocks of the same
    // type may already be counted.
    const long before = GetGlobalMemoryTotal(c.type);
    auto* block = static_cast<unsigned char*>(MyAllocGlobalPtr(c.size, c.type));
    ASSERT_NE(block, nullptr) << c.size;
    bool zero = true;
    for (int i = 0; i < c.size; ++i) zero = zero && block[i] == 0;
    EXPECT_TRUE(zero) << c.size;
    block[0] = 1;
    block[c.size - 1] = 2;  // the whole size is writable
    // Each block counts 24 bytes more than was asked for: 100 bytes raise the total by 124.
    EXPECT_EQ(GetGlobalMemoryTotal(c.type), before + c.size + 24);
    if (c.type == 8 || c.type == 30 || c.type == 31) {
      // The address lies 8 past a 16-byte boundary, as it does when 24 bytes precede it from an
      // aligned start: 24 % 16 = 8.
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 8u);
    }
    // A caller that names a wrong size still frees the block it got.
    MyFreeGlobalPtr(block, c.size / 2, c.type);
    // For the 100-byte block the free was told 50, yet the total must drop by the full 124. The
    // amount taken off therefore cannot come from the caller's size.
    EXPECT_EQ(GetGlobalMemoryTotal(c.type), before) << c.size;
  }
  EXPECT_TRUE(box.prompts.empty());
}

// Four wrong calls give four reports, in call order: the negative size, the null free, then type
// 41 once at the allocation and once at the free.
TEST(AppAllocator, WrongCallsAreReportedAndIgnored) {
  CRaradaDoApp app;
  RecordingBox box(IDOK);
  EXPECT_EQ(MyAllocGlobalPtr(-1, 4), nullptr);
  MyFreeGlobalPtr(nullptr, 10, 4);
  void* block = MyAllocGlobalPtr(10, 41);  // counted nowhere, still given out
  ASSERT_NE(block, nullptr);
  MyFreeGlobalPtr(block, 10, 41);
  ASSERT_EQ(box.prompts.size(), 4u);
  EXPECT_NE(box.prompts[0].find(L"Negative memory allocation in type 4!"), std::wstring::npos);
  EXPECT_NE(box.prompts[0].find(L"File: Raradado\nLine: 5522"), std::wstring::npos) << box.prompts[0];
  EXPECT_NE(box.prompts[1].find(L"Memory NULL deallocation in type 4!"), std::wstring::npos);
  EXPECT_NE(box.prompts[2].find(L"Bad MemType"), std::wstring::npos);
  EXPECT_NE(box.prompts[3].find(L"Line: 5692"), std::wstring::npos);
  // This compares with zero and not with an earlier reading, so it also needs that no other block
  // of type 4 is alive in the process.
  EXPECT_EQ(GetGlobalMemoryTotal(4), 0);
}

// Asking has a side effect: the first call remembers the count, so the second, straight after it,
// has nothing new to report.
TEST(AppServices, TheDriveCountIsReportedOnlyWhenItChanged) {
  CRaradaDoApp app;
  EXPECT_TRUE(app.HasDriveCountChanged());  // none were counted before
  EXPECT_FALSE(app.HasDriveCountChanged());
}

// Records what the application asks of the library maintenance. A restore is reported as done, a
// deletion as not done.
class TestRestore : public ILibraryRestore {
 public:
  bool RestoreLibrary(const wchar_t* backup) override {
    backups.emplace_back(backup);
    return true;
  }
  bool DeleteAllOnStart(bool trusted) override {
    deleteAsked.push_back(trusted);
    return false;
  }
  std::vector<std::wstring> backups;
  std::vector<bool> deleteAsked;
};

// Writes the request to the file itself, where the application looks for it. A failed ASSERT_TRUE
// in a helper leaves only the helper; the calling test goes on.
void SetRequest(bool common, const wchar_t* value) {
  COVIniFile ini = common ? OvConfigurationManager::GetInstance()->OpenCommonProgramIni()
                          : OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(L"OVDB", L"RestoreOnStart", value);
  ASSERT_TRUE(ini.Save());
}

TEST(AppServices, OnlyTheUsersOwnRestoreRequestIsCarriedOut) {
  CRaradaDoApp app;
  // Without the library maintenance the request waits.
  SetRequest(false, L"C:\\Backups\\mine.fbk");
  // With no maintenance registered the call returns false and must leave the stored request alone,
  // or it would be lost before anyone could carry it out.
  EXPECT_FALSE(app.RestoreDatabaseOnStart());
  EXPECT_EQ(apptest::IniValue(apptest::UserIniHost(), "OVDB", "RestoreOnStart"), "C:\\Backups\\mine.fbk");

  TestRestore restore;
  SetLibraryRestore(&restore);
  EXPECT_TRUE(app.RestoreDatabaseOnStart());
  ASSERT_EQ(restore.backups.size(), 1u);
  EXPECT_EQ(restore.backups[0], L"C:\\Backups\\mine.fbk");
  // The request is emptied once it was handed over; otherwise the same backup would be restored at
  // each start.
  EXPECT_EQ(apptest::IniValue(apptest::UserIniHost(), "OVDB", "RestoreOnStart"), "");
  // The deletion request of the same file is trusted as the restore was.
  ASSERT_FALSE(restore.deleteAsked.empty());
  EXPECT_TRUE(restore.deleteAsked.back());
  EXPECT_FALSE(app.RestoreDatabaseOnStart());  // done once
  app.CloseSplash();  // the restore shows the splash

  // A program ini that other users may write holds no request of this
  // user's: it is dropped, nothing is restored.
  for (const auto mode : {std::filesystem::perms::group_write, std::filesystem::perms::others_write}) {
    // The request is stored first and the write permission added afterwards, so the application
    // meets a finished file that others may write. Each pass tests one permission bit alone.
    SetRequest(false, L"C:\\Backups\\planted.fbk");
    std::filesystem::permissions(apptest::UserIniHost(), mode, std::filesystem::perm_options::add);
    EXPECT_FALSE(app.RestoreDatabaseOnStart());
    // The one entry is the restore from above; a second would mean the planted path was used.
    EXPECT_EQ(restore.backups.size(), 1u);
    EXPECT_EQ(apptest::IniValue(apptest::UserIniHost(), "OVDB", "RestoreOnStart"), "");
    EXPECT_FALSE(restore.deleteAsked.back()) << "a deletion request from a file others may write";
    // Taken back so that the next pass, and the later steps with this file, do not inherit the
    // bit.
    std::filesystem::permissions(apptest::UserIniHost(), mode, std::filesystem::perm_options::remove);
  }

  // A request in the all-users file is someone else's: nothing is restored.
  SetRequest(true, L"C:\\Shared\\other.fbk");
  EXPECT_FALSE(app.RestoreDatabaseOnStart());
  EXPECT_EQ(restore.backups.size(), 1u);
  SetRequest(true, nullptr);
  // The registered object is a local of this test, so it is unregistered before it goes out of
  // scope.
  SetLibraryRestore(nullptr);
}

// The same major and minor number can give different results: 5.1 is 8 at build 2600 and 9 at
// build 2700. The platform counts too: 4.10.1998 is 2 on platform 1 but 0 on platform 2. Zero is
// the answer for combinations without a number, such as 6.4.
TEST(AppVersion, WindowsVersionNumbers) {
  struct Case {
    DWORD major, minor, build, platform;
    int number;
  } cases[] = {
      {4, 0, 950, 1, 1},    {4, 10, 1998, 1, 2}, {4, 10, 2222, 1, 3},  {4, 90, 3000, 1, 4}, {3, 51, 1057, 2, 5},
      {4, 0, 1381, 2, 6},   {5, 0, 2195, 2, 7},  {5, 1, 2600, 2, 8},   {5, 1, 2700, 2, 9},  {5, 2, 3790, 2, 0},
      {6, 0, 6000, 2, 10},  {6, 1, 7601, 2, 11}, {6, 2, 9200, 2, 12},  {6, 3, 9600, 2, 13}, {10, 0, 19045, 2, 14},
      {6, 4, 0, 2, 0},      {4, 10, 1998, 2, 0},
  };
  for (const Case& c : cases) {
    // Zeroed first, so the result can depend only on the four fields set below.
    OSVERSIONINFOW v{};
    v.dwMajorVersion = c.major;
    v.dwMinorVersion = c.minor;
    v.dwBuildNumber = c.build;
    v.dwPlatformId = c.platform;
    EXPECT_EQ(GetWindowsVersion(v), c.number) << c.major << "." << c.minor << " " << c.build;
  }
}

// Polls up to 600 times, 50 ms apart, so about 30 s. The script creates the ".done" file after
// writing the text, so its presence means the text is complete. On a timeout the returned marker
// makes the caller's comparison fail.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 600; ++i) {
    std::ifstream in(path + ".done");
    if (in) {
      std::ifstream text(path, std::ios::binary);
      std::stringstream all;
      all << text.rdbuf();
      return all.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "<timeout>";
}

TEST(AppLaunch, ArgumentsReachTheProgramAsTheyStand) {
  CRaradaDoApp app;
  // The answer No matters only for the elevated start at the end.
  RecordingBox box(IDNO);
  const std::string out = sonvera::testing::TestRoot() + "/launched.txt";
  const std::wstring script =
      L"import sys\nopen(sys.argv[1],'w').write('|'.join(sys.argv[2:]))\nopen(sys.argv[1]+'.done','w')\n";
  // Python takes "-c" and the script for itself; sys.argv[1] is then the output file and
  // sys.argv[2:] the five strings under test. They cover a space, quotes, shell characters,
  // trailing backslashes and an empty argument, which shows as the final "|" in the joined text.
  const std::vector<std::wstring> arguments = {L"-c", script, std::wstring(out.begin(), out.end()),
                                               L"a b", L"\"quoted\"", L"x & del *", L"back\\\\", L""};
  ASSERT_EQ(LaunchProcess(nullptr, L"python3", arguments, nullptr, nullptr, SW_HIDE, false), eLaunchStarted);
  EXPECT_EQ(WaitForFile(out), "a b|\"quoted\"|x & del *|back\\\\|");
  EXPECT_TRUE(box.prompts.empty());

  EXPECT_EQ(LaunchProcess(nullptr, L"no-such-program-here", {}, nullptr, nullptr, SW_HIDE, false), eLaunchFailed);
  // An elevated start asks first; No declines it.
  EXPECT_EQ(LaunchProcess(nullptr, L"python3", {L"-V"}, nullptr, L"Dateitypen registrieren", SW_HIDE, true),
            eLaunchDeclined);
  // One box in all: the start of the missing program before it failed without asking anything.
  ASSERT_EQ(box.ids.size(), 1u);
  EXPECT_EQ(box.ids[0], 64523u);
  EXPECT_NE(box.prompts[0].find(L"\n\n\"Dateitypen registrieren\"\n\n"), std::wstring::npos) << box.prompts[0];
  EXPECT_NE(box.prompts[0].find(L"\"python3\""), std::wstring::npos);
}

}  // namespace
