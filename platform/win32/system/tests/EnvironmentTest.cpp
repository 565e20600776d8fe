/*
 * Exercises the emulated Windows environment through the Win32 calls, the expansion of %NAME%
 * references and the CRT functions, and compares it with what the host environment and a child
 * process see. The variables belong to the whole process, so what one test sets can still be there
 * in the next; the tests therefore use names of their own or remove what they set. Most reads go
 * through Get, while tests of sizes and error codes call the API directly.
 * ResetEnvironmentForTesting is needed after a test changes host variables with setenv.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

// Gives "<unset>" for a missing variable, but also for an empty one and for a value that does not
// fit in 4096 characters. A test that must tell missing from empty has to look at GetLastError
// instead.
std::wstring Get(const wchar_t* name) {
  WCHAR buffer[4096];
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  if (n == 0 || n >= 4096) return L"<unset>";
  return std::wstring(buffer, n);
}

TEST(SystemEnvironment, NamesAreCaseInsensitiveAndKeepTheirSpelling) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"SonveraMixedCase", L"one"));
  EXPECT_EQ(Get(L"SONVERAMIXEDCASE"), L"one");
  EXPECT_EQ(Get(L"sonveramixedcase"), L"one");
  // Setting the variable under another spelling must change its value without adding a second
  // entry or renaming the first.
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERAMIXEDCASE", L"two"));
  EXPECT_EQ(Get(L"SonveraMixedCase"), L"two");
  LPWCH block = GetEnvironmentStringsW();
  ASSERT_NE(block, nullptr);
  int matches = 0;
  // The block is a run of terminated strings closed by an empty one, so each step skips a string
  // and its terminator.
  for (LPWCH p = block; *p; p += std::wcslen(p) + 1) {
    // The 21 characters compared are the 20 of the text plus its terminator, so a longer value
    // such as "twofold" would not count. The check below covers only the name and '=', whatever
    // the value.
    if (std::wcsncmp(p, L"SonveraMixedCase=two", 21) == 0) ++matches;
    EXPECT_NE(std::wcsncmp(p, L"SONVERAMIXEDCASE=", 17), 0) << "the first spelling stays";
  }
  EXPECT_EQ(matches, 1);
  // Sorted by upper-cased name, as Windows keeps the block.
  std::wstring previous;
  for (LPWCH p = block; *p; p += std::wcslen(p) + 1) {
    std::wstring entry(p);
    // The search for '=' starts at index 1 because drive variables begin with one:
    // "=C:=C:\Windows" has the name "=C:".
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    // Strictly less, so two entries whose names differ only in case would fail here as well as a
    // wrong order. The empty start value sorts before any name.
    EXPECT_LT(previous, name);
    previous = name;
  }
  FreeEnvironmentStringsW(block);
  // Host variables are visible under any case too.
  EXPECT_EQ(Get(L"home"), sonvera::win32::Utf8ToWide(std::getenv("HOME")));
}

TEST(SystemEnvironment, BufferSizeConventions) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_SIZE", L"12345"));
  WCHAR buffer[16];
  std::wmemset(buffer, L'#', 16);
  // Six characters hold "12345" and its terminator exactly. With five, the result is the size
  // needed, so a caller recognises success by a result smaller than the buffer size it passed.
  EXPECT_EQ(GetEnvironmentVariableW(L"SONVERA_SIZE", buffer, 6), 5u) << "length without terminator";
  EXPECT_STREQ(buffer, L"12345");
  std::wmemset(buffer, L'#', 16);
  EXPECT_EQ(GetEnvironmentVariableW(L"SONVERA_SIZE", buffer, 5), 6u) << "size needed, with terminator";
  EXPECT_EQ(buffer[0], L'#') << "a short buffer is left alone";
  EXPECT_EQ(GetEnvironmentVariableW(L"SONVERA_SIZE", nullptr, 0), 6u);

  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(L"SONVERA_NEVER_SET_ANYWHERE", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_EMPTY", L""));
  // The last error is preset to something other than success, so the check below proves that the
  // call itself clears it. That is the only way to tell an empty value from a missing variable, as
  // both return 0.
  SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetEnvironmentVariableW(L"SONVERA_EMPTY", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "an empty value exists";
  EXPECT_EQ(buffer[0], L'\0');

  // A null value removes the variable, whereas the empty string above keeps it with an empty
  // value.
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_SIZE", nullptr));
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableW(L"SONVERA_SIZE", buffer, 16), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
  EXPECT_TRUE(SetEnvironmentVariableW(L"SONVERA_SIZE", nullptr)) << "removing an absent variable succeeds";

  EXPECT_FALSE(SetEnvironmentVariableW(L"", L"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An '=' inside the name is refused, since it would split the entry in the wrong place; only a
  // leading one is accepted, as shown below.
  EXPECT_FALSE(SetEnvironmentVariableW(L"A=B", L"x"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SetEnvironmentVariableW(L"=C:", L"C:\\Windows")) << "drive variables start with '='";
}

TEST(SystemEnvironment, ChangesStayOutOfTheHostEnvironment) {
  // The non-ASCII letter also checks the conversion from wide characters to the UTF-8 bytes that a
  // child receives.
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_PRIVATE", L"ä value"));
  EXPECT_EQ(std::getenv("SONVERA_PRIVATE"), nullptr);
  std::vector<std::string> child = sonvera::win32::EnvironmentForChildProcess();
  EXPECT_NE(std::find(child.begin(), child.end(), "SONVERA_PRIVATE=ä value"), child.end());
  EXPECT_NE(std::find(child.begin(), child.end(), std::string("HOME=") + std::getenv("HOME")), child.end());
  auto hasPrefix = [](const std::vector<std::string>& list, const std::string& prefix) {
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  };
  EXPECT_FALSE(hasPrefix(child, "USERPROFILE=")) << "derived Windows variables stay in this process";
  EXPECT_FALSE(hasPrefix(child, "SystemRoot="));
  ASSERT_TRUE(SetEnvironmentVariableW(L"=Z:", L"Z:\\tmp"));
  // Passing true adds the derived Windows variables to the list, but drive variables are still
  // held back.
  EXPECT_FALSE(hasPrefix(sonvera::win32::EnvironmentForChildProcess(true), "="));
  std::vector<std::string> full = sonvera::win32::EnvironmentForChildProcess(true);
  EXPECT_TRUE(hasPrefix(full, "USERPROFILE="));
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_PRIVATE", nullptr));
  // The list is a copy taken at the time of the call, so it has to be fetched again to show the
  // removal.
  child = sonvera::win32::EnvironmentForChildProcess();
  EXPECT_FALSE(hasPrefix(child, "SONVERA_PRIVATE="));
}

TEST(SystemEnvironment, DerivedVariablesShadowHostOnesOnlyInThisProcess) {
  // The host values are put in place before the reset, so that the environment is set up again
  // with them present.
  setenv("TEMP", "/host/temp", 1);
  setenv("OS", "Linux", 1);
  sonvera::win32::ResetEnvironmentForTesting();
  EXPECT_EQ(Get(L"OS"), L"Windows_NT");
  EXPECT_NE(Get(L"TEMP"), L"/host/temp");
  std::vector<std::string> child = sonvera::win32::EnvironmentForChildProcess();
  EXPECT_NE(std::find(child.begin(), child.end(), "TEMP=/host/temp"), child.end()) << "the host value goes on";
  EXPECT_NE(std::find(child.begin(), child.end(), "OS=Linux"), child.end());
  // The same variable has two answers: by default the child gets the host's OS=Linux, and with
  // true the derived Windows_NT replaces it.
  std::vector<std::string> full = sonvera::win32::EnvironmentForChildProcess(true);
  EXPECT_NE(std::find(full.begin(), full.end(), "OS=Windows_NT"), full.end());
  // setenv outlasts the test, so the host variables are removed and the environment is reset once
  // more for the tests that follow.
  unsetenv("TEMP");
  unsetenv("OS");
  sonvera::win32::ResetEnvironmentForTesting();
  EXPECT_EQ(Get(L"OS"), L"Windows_NT");
}

TEST(SystemEnvironment, WindowsVariablesInTheirMappedForms) {
  EXPECT_EQ(Get(L"OS"), L"Windows_NT");
  EXPECT_EQ(Get(L"SystemRoot"), L"C:\\Windows");
  EXPECT_EQ(Get(L"WINDIR"), L"C:\\Windows");
  EXPECT_EQ(Get(L"SystemDrive"), L"C:");
  EXPECT_EQ(Get(L"ProgramFiles"), L"C:\\Program Files");
  EXPECT_EQ(Get(L"NUMBER_OF_PROCESSORS"), std::to_wstring(sysconf(_SC_NPROCESSORS_ONLN)));
  WCHAR name[64];
  DWORD size = 64;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(Get(L"COMPUTERNAME"), name);
  // The size goes in as the capacity and comes back as a length, so it is set to 64 again before
  // the next call.
  size = 64;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(Get(L"USERNAME"), name);

  // Folder variables name the host folders they stand for.
  struct Folder {
    const wchar_t* variable;
    // Some of these are built straight from getenv, so HOME and TMPDIR must be set when the test
    // runs; a std::string cannot be made from null.
    std::string host;
  } folders[] = {
      {L"USERPROFILE", std::getenv("HOME")},
      {L"TEMP", std::getenv("TMPDIR")},
      {L"TMP", std::getenv("TMPDIR")},
      {L"APPDATA", sonvera::testing::TestRoot() + "/config"},
      {L"LOCALAPPDATA", sonvera::testing::TestRoot() + "/data"},
      {L"ALLUSERSPROFILE", sonvera::testing::TestRoot() + "/data/sonvera/all-users/ProgramData"},
      {L"ProgramData", sonvera::testing::TestRoot() + "/data/sonvera/all-users/ProgramData"},
      {L"PUBLIC", sonvera::testing::TestRoot() + "/data/sonvera/all-users/Public"},
      {L"ProgramFiles", sonvera::testing::TestRoot() + "/data/sonvera/drive_c/Program Files"},
      {L"SystemRoot", sonvera::testing::TestRoot() + "/data/sonvera/drive_c/Windows"},
  };
  for (const Folder& f : folders) {
    // Names the variable in any failure message from this round of the loop.
    SCOPED_TRACE(sonvera::win32::WideToUtf8(f.variable));
    std::wstring value = Get(f.variable);
    // Guards the index and back() below. The "<unset>" that Get returns for a missing variable is
    // long enough to pass here, but it fails on the next line, where its second character is 'u'
    // and not ':'.
    ASSERT_GE(value.size(), 3u);
    EXPECT_EQ(value[1], L':');
    EXPECT_NE(value.back(), L'\\');
    std::string host;
    // Goes the opposite way from the variable: the Windows path is mapped back and must name
    // exactly the host folder in the table.
    ASSERT_TRUE(sonvera::win32::MapToHostPath(value, sonvera::win32::MapPurpose::Existing, host));
    EXPECT_EQ(host, f.host);
  }
  std::wstring profile = Get(L"USERPROFILE");
  // The drive and the path must join without anything between them, so HOMEPATH has to bring its
  // own leading backslash.
  EXPECT_EQ(Get(L"HOMEDRIVE") + Get(L"HOMEPATH"), profile);
  // The shell's folders and the variables agree.
  WCHAR shell[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shell), S_OK);
  EXPECT_EQ(Get(L"APPDATA"), shell);
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, shell), S_OK);
  EXPECT_EQ(Get(L"ProgramData"), shell);
}

TEST(SystemEnvironment, ExpandTable) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_A", L"alpha"));
  // The value is itself a reference, which shows in the table whether expansion makes a second
  // pass.
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_B", L"%SONVERA_A%"));
  // Set but empty, so it expands to nothing, while an unknown name stays in the text with its
  // percent signs.
  ASSERT_TRUE(SetEnvironmentVariableW(L"SONVERA_E", L""));
  struct Case {
    const wchar_t* source;
    const wchar_t* result;
  } cases[] = {
      {L"", L""},
      {L"plain text", L"plain text"},
      {L"%SONVERA_A%", L"alpha"},
      {L"x%sonvera_a%y", L"xalphay"},
      {L"%SONVERA_A%%SONVERA_A%", L"alphaalpha"},
      {L"%SONVERA_UNKNOWN%", L"%SONVERA_UNKNOWN%"},
      {L"%SONVERA_UNKNOWN%-%SONVERA_A%", L"%SONVERA_UNKNOWN%-alpha"},
      {L"%%", L"%%"},
      {L"100%", L"100%"},
      {L"a%b", L"a%b"},
      {L"%SONVERA_A", L"%SONVERA_A"},
      {L"%SONVERA_B%", L"%SONVERA_A%"},  // one pass: values are not expanded again
      {L"[%SONVERA_E%]", L"[]"},
      {L"%SystemRoot%\\system32", L"C:\\Windows\\system32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(c.source));
    WCHAR buffer[256];
    DWORD n = ExpandEnvironmentStringsW(c.source, buffer, 256);
    // The count includes the terminator even for an empty result: "" gives 1 and "alphaalpha"
    // gives 11.
    EXPECT_EQ(n, std::wcslen(c.result) + 1) << "size in characters, terminator included";
    EXPECT_STREQ(buffer, c.result);
  }
  // A short buffer gets the size needed.
  WCHAR small[4];
  // "alpha!" has six characters, so 7 are needed with the terminator. The short buffer, the null
  // buffer and the exact fit below all report the same number.
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%SONVERA_A%!", small, 4), 7u);
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%SONVERA_A%!", nullptr, 0), 7u);
  WCHAR exact[7];
  EXPECT_EQ(ExpandEnvironmentStringsW(L"%SONVERA_A%!", exact, 7), 7u);
  EXPECT_STREQ(exact, L"alpha!");
}

TEST(SystemEnvironment, CrtFunctions) {
  EXPECT_EQ(_wputenv(L"SONVERA_CRT=value"), 0);
  const wchar_t* value = _wgetenv(L"sonvera_crt");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, L"value");
  // The CRT and Win32 functions must work on one set of variables, so a value set through one is
  // read through the other.
  EXPECT_EQ(Get(L"SONVERA_CRT"), L"value");

  size_t required = 0;
  wchar_t buffer[8];
  EXPECT_EQ(_wgetenv_s(&required, nullptr, 0, L"SONVERA_CRT"), 0);
  EXPECT_EQ(required, 6u);
  // Three characters cannot hold the six needed, which is an error here and not just a larger
  // return value as in the Win32 call.
  EXPECT_EQ(_wgetenv_s(&required, buffer, 3, L"SONVERA_CRT"), ERANGE);
  EXPECT_EQ(_wgetenv_s(&required, buffer, 8, L"SONVERA_CRT"), 0);
  EXPECT_STREQ(buffer, L"value");
  EXPECT_EQ(_wgetenv_s(&required, buffer, 8, L"SONVERA_CRT_NONE"), 0);
  // A missing variable is no error for this function; only the size of 0 shows it, since an
  // existing empty value still needs a terminator.
  EXPECT_EQ(required, 0u);

  wchar_t* copy = nullptr;
  size_t count = 0;
  ASSERT_EQ(_wdupenv_s(&copy, &count, L"SONVERA_CRT"), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, L"value");
  EXPECT_EQ(count, 6u);
  // The copy belongs to the caller and is released with free. The pointer dangles afterwards, so
  // the null check below also proves that the next call overwrites it.
  free(copy);
  ASSERT_EQ(_wdupenv_s(&copy, &count, L"SONVERA_CRT_NONE"), 0);
  EXPECT_EQ(copy, nullptr);

  EXPECT_EQ(_wputenv(L"SONVERA_CRT="), 0) << "an empty value removes the variable";
  EXPECT_EQ(_wgetenv(L"SONVERA_CRT"), nullptr);
  EXPECT_EQ(_wputenv(L"NOEQUALSIGN"), -1);
  EXPECT_EQ(_wputenv_s(L"SONVERA_CRT2", L"v2"), 0);
  EXPECT_STREQ(_wgetenv(L"SONVERA_CRT2"), L"v2");
}

TEST(SystemEnvironment, ConcurrentUseIsConsistent) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &failures] {
      // Each thread has a name of its own, so whatever the others do, it must read back exactly
      // the value it has just written.
      std::wstring name = L"SONVERA_THREAD_" + std::to_wstring(t);
      for (int i = 0; i < 500; ++i) {
        std::wstring value = std::to_wstring(i);
        SetEnvironmentVariableW(name.c_str(), value.c_str());
        WCHAR buffer[32];
        DWORD n = GetEnvironmentVariableW(name.c_str(), buffer, 32);
        if (std::wstring(buffer, n) != value) ++failures;
        // Takes a copy of the whole block while other threads are changing variables, so that
        // enumeration runs against writes too.
        LPWCH block = GetEnvironmentStringsW();
        FreeEnvironmentStringsW(block);
      }
    });
  }
  // All threads are joined before the count is read, and before failures, which they hold by
  // reference, goes away.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
