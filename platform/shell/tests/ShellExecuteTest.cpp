/*
 * Checks that ShellExecuteExW, looked up by name in shell32.dll, passes files, folders and item
 * lists to the host's opener as host paths. The fixture writes its own xdg-open and puts it first
 * on PATH; Open launches a file, waits for that script and reads back the arguments it recorded.
 * The script learns where to write from an environment variable, so the environment must be set
 * before anything is launched. Failing cases check the error codes as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/ShellFolder.h"
#include "platform/shell/tests/ShellTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/system/Environment.h"

using shelltest::Fresh;
using shelltest::Win;
using shelltest::Write;

namespace {

typedef BOOL (*PFN_ShellExecuteExW)(SHELLEXECUTEINFOW*);

// Programs reach ShellExecuteExW through shell32.dll; the opener is a
// script first on PATH that writes its arguments, one per line, and ends
// with exit code 7 so that the handle we get is seen to be its process.
class ShellExecuteFromShell32 : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = Fresh("exec");
    record_ = root_ + "/record";
    Write(root_ + "/bin/xdg-open",
          "#!/bin/sh\n"
          "printf '%s\\n' \"$@\" > \"$SONVERA_SHELL_OPEN_RECORD\"\n"
          "exit 7\n");
    // Without the execute bit the script could not be started as a program.
    std::filesystem::permissions(root_ + "/bin/xdg-open", std::filesystem::perms::owner_all);
    SetEnvironmentVariableW(L"SONVERA_SHELL_OPEN_RECORD", sonvera::win32::Utf8ToWide(record_).c_str());
    // Room for the longest value Windows allows a variable, 32767 characters and the terminator.
    WCHAR path[32768] = {};
    GetEnvironmentVariableW(L"PATH", path, 32768);
    oldPath_ = path;
    // Entries are joined with a colon, as the host does it. The new directory stands in front so
    // that its xdg-open wins over an installed one.
    SetEnvironmentVariableW(L"PATH", (sonvera::win32::Utf8ToWide(root_) + L"/bin:" + oldPath_).c_str());
    HMODULE shell32 = LoadLibraryW(L"shell32.dll");
    ASSERT_NE(shell32, nullptr);
    // The module is not released here, because execute_ points into it and must stay callable for
    // the whole test.
    execute_ = reinterpret_cast<PFN_ShellExecuteExW>(GetProcAddress(shell32, "ShellExecuteExW"));
    ASSERT_NE(execute_, nullptr);
  }
  // Runs even when an ASSERT in SetUp failed; oldPath_ is filled before the first of them, so PATH
  // is restored then too.
  void TearDown() override { SetEnvironmentVariableW(L"PATH", oldPath_.c_str()); }

  // Opens `file` and waits for the opener; its argument vector.
  std::vector<std::string> Open(const std::wstring& file, const wchar_t* verb = L"open") {
    // A record left from an earlier call would otherwise pass for the result of this one if the
    // opener did not run.
    std::filesystem::remove(record_);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS makes the call hand out hProcess, which the caller then has to
    // close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.nShow = 1;
    // Failures come back as a marker entry that equals no expected path, so the caller's
    // comparison reports them.
    if (!execute_(&info)) return {"<failed>"};
    // Values above 32 mean success; the SE_ERR codes lie at or below it.
    EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
    EXPECT_NE(info.hProcess, nullptr);
    if (!info.hProcess) return {"<no process>"};
    // The record is complete only once the script has ended, so it is read after this wait.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(info.hProcess);
    std::ifstream in(record_);
    std::vector<std::string> lines;
    // One entry per argument: a path broken up at its spaces would give several entries and fail
    // against the single one expected.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string root_;
  std::string record_;
  std::wstring oldPath_;
  PFN_ShellExecuteExW execute_ = nullptr;
};

}  // namespace

TEST_F(ShellExecuteFromShell32, NamesReachTheOpenerUnchanged) {
  // Characters a shell would act on; none of them may be interpreted.
  const char* names[] = {"a;b.txt",          "$(touch pwned).mp3", "`id` & more.mp3", "it's #1 100%.txt",
                         "x && y || z!.jpg", "  spaced  .txt",     "Grüße ~ {a,b}.txt"};
  for (const char* name : names) {
    std::string host = root_ + "/docs/" + name;
    Write(host, "x");
    EXPECT_EQ(Open(Win(host)), std::vector<std::string>{host}) << name;
  }
  // A shell expanding $(touch pwned) would create the file in its working directory, so both
  // likely places are checked.
  EXPECT_FALSE(std::filesystem::exists(root_ + "/docs/pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ShellExecuteFromShell32, PathsOfItemListsAndDrivesAreMappedToHostPaths) {
  // A document on drive C: is handed over by its host path.
  std::string cRoot;
  ASSERT_TRUE(sonvera::win32::HostRootOfDrive(L'C', cRoot));
  Write(cRoot + "/Eigene Dateien/Liste.m3u", "x");
  EXPECT_EQ(Open(L"C:\\Eigene Dateien\\Liste.m3u"), std::vector<std::string>{cRoot + "/Eigene Dateien/Liste.m3u"});
  // The name in lower case has to arrive in the spelling on disk, and the other verb must not
  // change what the opener is given.
  EXPECT_EQ(Open(L"c:\\eigene dateien", L"explore"), std::vector<std::string>{cRoot + "/Eigene Dateien"});

  // What a folder browser hands back: an item list, turned into a path.
  std::filesystem::create_directories(root_ + "/Musik");
  PIDLIST_ABSOLUTE list = nullptr;
  ASSERT_EQ(SHParseDisplayName(Win(root_ + "/Musik").c_str(), nullptr, &list, 0, nullptr), S_OK);
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListW(list, path));
  // `path` holds its own copy of the text, so the list can go before the launch.
  ILFree(list);
  EXPECT_EQ(Open(path), std::vector<std::string>{root_ + "/Musik"});
}

TEST_F(ShellExecuteFromShell32, MissingFilesFailAsWindowsFails) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_FLAG_NO_UI;
  std::wstring missing = Win(root_ + "/weg.mp3");
  info.lpFile = missing.c_str();
  EXPECT_FALSE(execute_(&info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_FNF);
  // No record means that the opener was not even started for the missing file.
  EXPECT_FALSE(std::filesystem::exists(record_));
}

TEST_F(ShellExecuteFromShell32, ItemListsOpenByTheirPaths) {
  std::filesystem::create_directories(root_ + "/Videos");
  Write(root_ + "/Videos/Clip.avi", "x");
  PIDLIST_ABSOLUTE list = nullptr;
  ASSERT_EQ(SHParseDisplayName(Win(root_ + "/Videos/Clip.avi").c_str(), nullptr, &list, 0, nullptr), S_OK);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // SEE_MASK_IDLIST takes the target from lpIDList, so lpFile stays null.
  info.fMask = SEE_MASK_IDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpIDList = list;
  std::filesystem::remove(record_);
  ASSERT_TRUE(execute_(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  ILFree(list);
  std::ifstream in(record_);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, root_ + "/Videos/Clip.avi");

  // The computer is no file: nothing here opens it.
  PIDLIST_ABSOLUTE computer = nullptr;
  ASSERT_EQ(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &computer), S_OK);
  info.lpIDList = computer;
  // `info` is used again, so the handle closed above is cleared and cannot be taken for a new one.
  info.hProcess = nullptr;
  SetLastError(0);
  EXPECT_FALSE(execute_(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_NOASSOC);
  ILFree(computer);
}
