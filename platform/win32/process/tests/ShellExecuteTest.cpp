/*
 * Checks that the shell launch calls hand documents, folders and web or mail addresses to the
 * host's opener, start programs directly, and give Windows codes for what fails. The fixture puts
 * a script in the opener's place that writes its arguments to a record file, so a test reads that
 * file to see what was opened or finds it absent when nothing was. RunEx waits for the started
 * process, so the record is complete when it returns; a plain ShellExecuteW gives no handle to
 * wait on and the record has to be polled for.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/process/tests/ChildProcess.h"
#include "platform/win32/process/tests/WaitHelpers.h"

using namespace std::chrono_literals;
using namespace sonvera::win32;
using sonvera::testing::WaitSignaled;

namespace {

// A fake xdg-open first on PATH that writes its arguments, one per line,
// to the file named by SONVERA_FAKE_OPEN_RECORD.
class ProcessShellExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/shell";
    std::filesystem::create_directories(root_ + "/fakebin");
    std::filesystem::create_directories(root_ + "/docs/My Folder");
    { std::ofstream(root_ + "/docs/My Folder/Report 1.txt") << "report"; }
    std::string opener = root_ + "/fakebin/xdg-open";
    {
      // The script writes to a ".part" file and then renames it, so the record appears only when
      // it is complete. The test that polls for the file relies on this. The inner block closes
      // the script before it can be run.
      std::ofstream script(opener);
      script << "#!/bin/sh\n"
                "printf '%s\\n' \"$@\" > \"$SONVERA_FAKE_OPEN_RECORD.part\"\n"
                "mv \"$SONVERA_FAKE_OPEN_RECORD.part\" \"$SONVERA_FAKE_OPEN_RECORD\"\n";
    }
    // Without the execute permission the script could not be started.
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    record_ = root_ + "/record";
    // Some tests take a missing record as proof that the opener did not run, so one from an
    // earlier test must go.
    std::filesystem::remove(record_);
    // The program's environment, which the opener inherits and whose PATH is searched.
    SetEnvironmentVariableW(L"SONVERA_FAKE_OPEN_RECORD", Utf8ToWide(record_).c_str());
    // Saved before the change, since TearDown restores PATH from it.
    oldPath_ = Env(L"PATH");
    SetEnvironmentVariableW(L"PATH", (Utf8ToWide(root_) + L"/fakebin:" + oldPath_).c_str());
  }
  void TearDown() override { SetEnvironmentVariableW(L"PATH", oldPath_.c_str()); }

  // Returns an empty string for a variable that is not set and for one that does not fit. A result
  // as large as the buffer or larger is the size needed, not a length, so the buffer is not read
  // then.
  static std::wstring Env(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    return n && n < 32768 ? std::wstring(buffer, n) : std::wstring();
  }

  // Takes a path below the test folder with forward slashes and returns its mapped Windows form.
  std::wstring Windows(const std::string& relative) { return HostToMappedPath(root_ + "/" + relative); }

  // Runs ShellExecuteExW with a process handle and waits for the opener.
  INT_PTR RunEx(LPCWSTR verb, const std::wstring& file, LPCWSTR parameters = nullptr,
                const std::wstring& directory = L"") {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOCLOSEPROCESS is what makes the call return a process handle, and the caller then
    // has to close it. The other flag keeps errors from being shown in a window.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = directory.empty() ? nullptr : directory.c_str();
    info.nShow = 1;
    BOOL ok = ShellExecuteExW(&info);
    // This field holds a number rather than a handle: above 32 means success, and anything else is
    // an error code. It must agree with the returned BOOL.
    auto code = reinterpret_cast<INT_PTR>(info.hInstApp);
    EXPECT_EQ(ok != FALSE, code > 32);
    if (ok) {
      EXPECT_NE(info.hProcess, nullptr);
      EXPECT_TRUE(WaitSignaled(info.hProcess, 30s));
      // Starts at 1 so that a code that could not be read does not pass for success.
      DWORD exitCode = 1;
      EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
      EXPECT_EQ(exitCode, 0u);
      CloseHandle(info.hProcess);
    } else {
      EXPECT_EQ(info.hProcess, nullptr);
    }
    return code;
  }

  // Gives an empty list when the record does not exist, so a comparison with the expected lines
  // fails instead of the read.
  std::vector<std::string> Recorded() {
    std::ifstream in(record_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string root_;
  std::string record_;
  std::wstring oldPath_;
};

}  // namespace

TEST_F(ProcessShellExecute, OpensDocumentsFoldersAndUrlsThroughTheOpener) {
  struct Case {
    const wchar_t* verb;
    std::wstring file;
    std::string opened;
  } cases[] = {
      {nullptr, Windows("docs/My Folder/Report 1.txt"), root_ + "/docs/My Folder/Report 1.txt"},
      {L"open", Windows("docs/My Folder/Report 1.txt"), root_ + "/docs/My Folder/Report 1.txt"},
      {L"OPEN", Windows("docs/My Folder"), root_ + "/docs/My Folder"},
      {L"explore", Windows("docs"), root_ + "/docs"},
      {L"open", L"https://example.org/a b?x=1&y=\"2\"", "https://example.org/a b?x=1&y=\"2\""},
      {L"open", L"mailto:someone@example.org", "mailto:someone@example.org"},
      {L"open", L"www.example.org", "http://www.example.org"},
      // A document is edited by what opens it.
      {L"edit", Windows("docs/My Folder/Report 1.txt"), root_ + "/docs/My Folder/Report 1.txt"},
      {L"Edit", L"https://example.org/page", "https://example.org/page"},
  };
  for (const Case& c : cases) {
    // Several cases expect the same text, so an old record would hide an opener that did not run.
    std::filesystem::remove(record_);
    EXPECT_GT(RunEx(c.verb, c.file, L"ignored for documents"), 32) << c.opened;
    EXPECT_EQ(Recorded(), std::vector<std::string>{c.opened});
  }
}

TEST_F(ProcessShellExecute, OnlyWebAndMailAddressesReachTheOpener) {
  // Schemes are compared without regard to case, so "HTTPS" is accepted and "FILE" refused. They
  // must match whole: "httpx" starts with "http" and is refused all the same.
  struct Case {
    const wchar_t* verb;
    std::wstring file;
    bool opened;
  } cases[] = {
      {L"open", L"http://example.org/", true},
      {L"open", L"HTTPS://example.org/x", true},
      {L"open", L"MailTo:someone@example.org", true},
      {L"edit", L"http://example.org/page", true},
      {nullptr, L"www.example.org", true},
      {L"open", L"file:///etc/passwd", false},
      {L"open", L"FILE:///etc/passwd", false},
      {L"open", L"javascript:alert(1)", false},
      {L"open", L"ftp://example.org/", false},
      {L"open", L"smb://server/share", false},
      {L"open", L"x-custom-handler:run?this", false},
      {L"edit", L"file:///etc/passwd", false},
      {nullptr, L"ms-settings:display", false},
      // A scheme is only the text before the first colon: "http" inside
      // another scheme's address does not count.
      {L"open", L"javascript:http://example.org", false},
      {L"open", L"httpx://example.org", false},
      // Local files and folders are not addresses, whatever their names hold.
      {L"open", Windows("docs/My Folder/Report 1.txt"), true},
      {L"open", Windows("docs/My Folder"), true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record_);
    // Cleared so that ERROR_ACCESS_DENIED below comes from this case and not from the one before.
    SetLastError(0);
    const INT_PTR code = RunEx(c.verb, c.file);
    if (c.opened) {
      EXPECT_GT(code, 32) << WideToUtf8(c.file);
      EXPECT_EQ(Recorded().size(), 1u) << WideToUtf8(c.file);
    } else {
      EXPECT_EQ(code, SE_ERR_ACCESSDENIED) << WideToUtf8(c.file);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << WideToUtf8(c.file);
      // The plain call must refuse the same addresses as the extended one.
      EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, 1)),
                SE_ERR_ACCESSDENIED)
          << WideToUtf8(c.file);
      EXPECT_FALSE(std::filesystem::exists(record_)) << "the opener got " << WideToUtf8(c.file);
    }
  }
}

TEST_F(ProcessShellExecute, PlainCallReturnsAboveThirtyTwo) {
  HINSTANCE result = ShellExecuteW(nullptr, L"open", Windows("docs/My Folder/Report 1.txt").c_str(), nullptr,
                                   nullptr, 1);
  EXPECT_GT(reinterpret_cast<INT_PTR>(result), 32);
  // No handle comes back from this call, so the test looks for the record until it appears. If the
  // time runs out, the list is empty and the comparison fails.
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(record_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(Recorded(), std::vector<std::string>{root_ + "/docs/My Folder/Report 1.txt"});
}

TEST_F(ProcessShellExecute, RelativeFileIsTakenInTheFolder) {
  // The file name has no folder, so it is joined to the given directory, and the opener receives
  // the full path.
  EXPECT_GT(RunEx(L"open", L"Report 1.txt", nullptr, Windows("docs/My Folder")), 32);
  EXPECT_EQ(Recorded(), std::vector<std::string>{root_ + "/docs/My Folder/Report 1.txt"});
}

TEST_F(ProcessShellExecute, Failures) {
  // The cases also fix which check comes first: "runas" on a missing file reports the missing
  // file, not the refused elevation. A missing file and a missing folder give different codes, and
  // "explore" accepts folders only.
  struct Case {
    const wchar_t* verb;
    std::wstring file;
    INT_PTR code;
    DWORD error;
  } cases[] = {
      {L"print", Windows("docs/My Folder/Report 1.txt"), SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {L"edit", Windows("docs/My Folder"), SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {L"edit", sonvera::testing::SelfWindowsPath(), SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      // Elevation is never granted: the answer to a declined consent prompt.
      {L"runas", Windows("docs/My Folder/Report 1.txt"), SE_ERR_ACCESSDENIED, ERROR_CANCELLED},
      {L"RunAs", sonvera::testing::SelfWindowsPath(), SE_ERR_ACCESSDENIED, ERROR_CANCELLED},
      {L"runas", Windows("docs/missing.txt"), SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {L"runas", L"https://example.org", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {L"explore", Windows("docs/My Folder/Report 1.txt"), SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {L"explore", L"https://example.org", SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
      {L"open", Windows("docs/missing.txt"), SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
      {L"open", Windows("nowhere/missing.txt"), SE_ERR_PNF, ERROR_PATH_NOT_FOUND},
      {L"open", L"", SE_ERR_FNF, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, c.verb, c.file.c_str(), nullptr, nullptr, 1)), c.code)
        << WideToUtf8(c.verb) << " " << WideToUtf8(c.file);
    EXPECT_EQ(GetLastError(), c.error);
    // The extended call must give the same code, and RunEx also checks that no process handle
    // comes back.
    EXPECT_EQ(RunEx(c.verb, c.file), c.code);
  }
  EXPECT_FALSE(std::filesystem::exists(record_));  // the opener was never started
  SHELLEXECUTEINFOW wrongSize{};
  // The size field tells the call which structure it was given, so a size that does not fit is
  // refused before anything is opened.
  wrongSize.cbSize = 12;
  SetLastError(0);
  EXPECT_FALSE(ShellExecuteExW(&wrongSize));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProcessShellExecute, WithoutAnOpenerHasNoAssociation) {
  // Replaces PATH completely, so neither the script nor an opener installed on the host can be
  // found. TearDown puts the old value back.
  SetEnvironmentVariableW(L"PATH", (Utf8ToWide(root_) + L"/docs").c_str());  // a folder without xdg-open
  SetLastError(0);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(
                ShellExecuteW(nullptr, nullptr, Windows("docs/My Folder/Report 1.txt").c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
}

TEST_F(ProcessShellExecute, StartsProgramsWithTheirParameters) {
  std::string out = root_ + "/args";
  // The text reads "two words" plain "q\"uote" after the output path, so the child must see three
  // arguments, the last one with a quote inside.
  std::wstring parameters = L"--process-child args \"" + Utf8ToWide(out) + L"\" \"two words\" plain \"q\\\"uote\"";
  // Named as a Windows caller names it: with ".exe".
  EXPECT_GT(RunEx(L"open", sonvera::testing::SelfWindowsPath() + L".exe", parameters.c_str()), 32);
  EXPECT_EQ(sonvera::testing::ReadEntries(out), (std::vector<std::string>{"two words", "plain", "q\"uote"}));
  // Removed so that the second start has to write the file again.
  std::filesystem::remove(out);
  // By bare name, relative to the program's folder, as the restart helper starts its program.
  std::wstring self = sonvera::testing::SelfWindowsPath();
  // Splits the program's path at its last backslash, so the name can be found only through the
  // directory that is passed along.
  std::wstring folder = self.substr(0, self.rfind(L'\\'));
  std::wstring name = self.substr(self.rfind(L'\\') + 1) + L".exe";
  EXPECT_GT(RunEx(nullptr, name, parameters.c_str(), folder), 32);
  EXPECT_EQ(sonvera::testing::ReadEntries(out), (std::vector<std::string>{"two words", "plain", "q\"uote"}));
  EXPECT_FALSE(std::filesystem::exists(record_));  // a program is not handed to the opener
}

namespace {
// Item lists as the shell would resolve them: this test's lists are just
// the path text, and an empty one stands for an item outside the file system.
BOOL ResolveTestList(const void* list, LPWSTR path) {
  const auto* text = static_cast<const wchar_t*>(list);
  if (!*text) return FALSE;
  // wcsncpy leaves out the terminator when the text fills the room it is given, so the last
  // element is set to null by hand. The caller's buffer must hold MAX_PATH characters.
  std::wcsncpy(path, text, MAX_PATH - 1);
  path[MAX_PATH - 1] = 0;
  return TRUE;
}
}  // namespace

TEST_F(ProcessShellExecute, ItemListNamesTheFileThroughTheResolver) {
  std::wstring doc = Windows("docs/My Folder/Report 1.txt");
  std::wstring elsewhere = Windows("docs/missing.txt");
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_IDLIST | SEE_MASK_NOCLOSEPROCESS;
  info.lpIDList = const_cast<wchar_t*>(doc.c_str());
  // This file does not exist, so using it would give ERROR_FILE_NOT_FOUND. The different error
  // below shows that the list was used.
  info.lpFile = elsewhere.c_str();  // the list wins over the file
  SetIdListPathResolver(nullptr);
  SetLastError(0);
  EXPECT_FALSE(ShellExecuteExW(&info));  // nothing to turn the list into a path
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(info.hInstApp), SE_ERR_NOASSOC);

  // With a resolver in place the same structure succeeds, and the opener gets the path from the
  // list.
  SetIdListPathResolver(&ResolveTestList);
  ASSERT_TRUE(ShellExecuteExW(&info));
  ASSERT_NE(info.hProcess, nullptr);
  EXPECT_TRUE(WaitSignaled(info.hProcess, 30s));
  // Closed before the structure is used again, since the next call may overwrite the field.
  CloseHandle(info.hProcess);
  EXPECT_EQ(Recorded(), std::vector<std::string>{root_ + "/docs/My Folder/Report 1.txt"});

  std::wstring virtualItem;
  // The resolver answers FALSE for this list, which gives the same error as having no resolver.
  info.lpIDList = virtualItem.data();
  SetLastError(0);
  EXPECT_FALSE(ShellExecuteExW(&info));
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  // The resolver stays set across calls, so it is removed to keep later tests from using this one.
  SetIdListPathResolver(nullptr);
}
