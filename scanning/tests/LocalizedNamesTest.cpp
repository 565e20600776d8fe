// Localized folder names: the desktop.ini line, the module path's
// variable, the cache, a whole path in its shown form, network paths.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/system/Environment.h"
#include "scanning/LocalizedNames.h"

using OvOSAL::OvString;

// Checks how a folder's shown name is found, from the single desktop.ini line up to a whole path.
// The first two tests feed plain strings to the line parser and the variable expansion; the later
// ones go through the folder and path lookups, with a replaceable shell lookup and real
// desktop.ini files. The cache, the shell lookup and the lookup counter are shared by the whole
// process, so these later tests shut the cache down before their first lookup and put everything
// back at their end.
TEST(LocalizedNames, TheDesktopIniLineNamesModuleAndId) {
  struct Case {
    const wchar_t* line;
    bool ok;
    const wchar_t* module;
    // The id is expected without its sign: "-21790" gives 21790, and "12" without a minus stays
    // 12.
    UINT id;
  } cases[] = {
      {L"localizedresourcename=@%systemroot%\\system32\\shell32.dll,-21790", true,
       L"%systemroot%\\system32\\shell32.dll", 21790},
      {L"localizedresourcename=@c:\\programme\\x.dll,12", true, L"c:\\programme\\x.dll", 12},
      {L"localizedresourcename=c:\\y.dll,-7", true, L"c:\\y.dll", 7},
      {L"iconresource=%systemroot%\\system32\\imageres.dll,-108", false, L"", 0},
      {L"localizedresourcename=@ohne komma", false, L"", 0},
      {L"[.shellclassinfo]", false, L"", 0},
  };
  for (const Case& c : cases) {
    OvString module;
    UINT id = 0;
    EXPECT_EQ(c.ok, ParseLocalizedResourceLine(c.line, module, id)) << c.line;
    // For a refused line only the return value counts; module and id are left unchecked.
    if (!c.ok) continue;
    EXPECT_EQ(std::wstring(c.module), std::wstring(module)) << c.line;
    EXPECT_EQ(c.id, id) << c.line;
  }
}

TEST(LocalizedNames, TheModulePathsVariableIsReplaced) {
  SetEnvironmentVariableW(L"sonvera_test_sysroot", L"C:\\Windows");
  EXPECT_EQ(std::wstring(L"C:\\Windows\\system32\\shell32.dll"),
            std::wstring(ExpandModulePath(L"%sonvera_test_sysroot%\\system32\\shell32.dll")));
  // Without a closing sign, or an unknown variable: as it was.
  EXPECT_EQ(std::wstring(L"%halb\\x.dll"), std::wstring(ExpandModulePath(L"%halb\\x.dll")));
  EXPECT_EQ(std::wstring(L"%gibtsnicht%\\x.dll"), std::wstring(ExpandModulePath(L"%gibtsnicht%\\x.dll")));
  // A null value removes the variable again, so later tests in this process do not see it.
  SetEnvironmentVariableW(L"sonvera_test_sysroot", nullptr);
}

TEST(LocalizedNames, AnswersAreCachedAndAPathShowsItsLocalizedLevels) {
  ShutdownLocalizedNames();
  ASSERT_TRUE(InitLocalizedNames());
  SetShellLocalizedNameLookup([](const wchar_t* folder, OvString& name) {
    // The path must arrive here without a trailing separator to match. The levels above it get
    // false and keep their own names.
    if (OvString(folder).CompareNoCase(L"C:\\Users\\user1\\Music") != 0) return false;
    name = L"Musik";
    return true;
  });
  OvString text;
  ASSERT_TRUE(GetLocalizedPath(L"C:\\Users\\user1\\Music", text));
  // The result ends in a separator although the path passed in had none.
  EXPECT_EQ(std::wstring(L"C:\\Users\\user1\\Musik\\"), std::wstring(text));
  const long lookups = GetLocalizedNameLookups();
  OvString name;
  // Other case and a trailing separator must still reach the entry that the path call above left
  // in the cache.
  EXPECT_TRUE(GetLocalizedFolderName(L"c:\\users\\user1\\music\\", name));
  EXPECT_EQ(std::wstring(L"Musik"), std::wstring(name));
  EXPECT_EQ(lookups, GetLocalizedNameLookups()) << "answered from the cache";
  // No level with a name: false and no text.
  EXPECT_FALSE(GetLocalizedPath(L"C:\\Daten\\Bilder", text));
  // The text still held the Musik path from the first call, so this shows that a failed call
  // empties it.
  EXPECT_TRUE(text.IsEmpty());
  // Network paths are never looked up.
  const long before = GetLocalizedNameLookups();
  EXPECT_FALSE(GetLocalizedPath(L"\\\\server\\share\\Music", text));
  EXPECT_FALSE(GetLocalizedFolderName(L"\\\\server\\share\\Music", name));
  EXPECT_EQ(before, GetLocalizedNameLookups());
  SetShellLocalizedNameLookup({});
  ShutdownLocalizedNames();
}

TEST(LocalizedNames, ADesktopIniWhoseModuleIsMissingGivesNothingAndIsAskedAgain) {
  const std::string folder = sonvera::testing::TestRoot() + "/localized-" + std::to_string(getpid()) + "/Music";
  std::filesystem::create_directories(folder);
  {
    // UTF-16 LE with its mark, as the shell writes it.
    std::ofstream ini(folder + "/desktop.ini", std::ios::binary);
    const std::u16string text = u"\uFEFF[.ShellClassInfo]\r\nLocalizedResourceName=@C:\\Nirgends\\fehlt.dll,-21790\r\n";
    // The size is given in bytes, two for each UTF-16 unit.
    ini.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
  }
  ShutdownLocalizedNames();
  // The shell lookup refuses every folder, so a name could only come from desktop.ini.
  SetShellLocalizedNameLookup([](const wchar_t*, OvString&) { return false; });
  const std::wstring path = sonvera::win32::HostToMappedPath(folder);
  OvString name;
  const long before = GetLocalizedNameLookups();
  EXPECT_FALSE(GetLocalizedFolderName(path.c_str(), name));
  EXPECT_FALSE(GetLocalizedFolderName(path.c_str(), name));
  // Each of the two calls counts as one lookup; a cached failure would have raised the counter by
  // 1 only.
  EXPECT_EQ(before + 2, GetLocalizedNameLookups()) << "a failed lookup is not cached";
  SetShellLocalizedNameLookup({});
  ShutdownLocalizedNames();
}

#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/StringTable.h"

TEST(LocalizedNames, ADesktopIniNamesItsStringInAModule) {
  // The shell layer's module with a string of its own.
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  if (shell == nullptr) GTEST_SKIP() << "no shell module to load";
  // The id matches the number after the minus sign in the desktop.ini below.
  const sonvera::win32::StringResource strings[] = {{21790, L"Musik"}};
  sonvera::win32::RegisterMissingStrings(shell, strings, 1);
  const std::string root = sonvera::testing::TestRoot() + "/localized-mod-" + std::to_string(getpid());
  const std::string folder = root + "/Users/user1/Music";
  std::filesystem::create_directories(folder);
  {
    std::ofstream ini(folder + "/desktop.ini", std::ios::binary);
    // The icon line comes first, so the reader has to pass over a line that gives no name.
    const std::u16string text =
        u"\uFEFF[.ShellClassInfo]\r\nIconResource=%SystemRoot%\\system32\\imageres.dll,-108\r\n"
        u"LocalizedResourceName=@%sonvera_test_mod%,-21790\r\n";
    ini.write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size() * 2));
  }
  // With this value, "@%sonvera_test_mod%,-21790" leads to string 21790 of shell32.dll. It has to
  // be set before the first lookup reads the file.
  SetEnvironmentVariableW(L"sonvera_test_mod", L"shell32.dll");
  ShutdownLocalizedNames();
  SetShellLocalizedNameLookup([](const wchar_t*, OvString&) { return false; });
  const std::wstring path = sonvera::win32::HostToMappedPath(folder);
  OvString name;
  EXPECT_TRUE(GetLocalizedFolderName(path.c_str(), name));
  EXPECT_EQ(std::wstring(L"Musik"), std::wstring(name));
  OvString text;
  ASSERT_TRUE(GetLocalizedPath(path.c_str(), text));
  // Cuts the five characters of "Music" and puts the shown name in their place; the levels above
  // stay as they are.
  std::wstring expected = path.substr(0, path.size() - 5) + L"Musik\\";
  EXPECT_EQ(expected, std::wstring(text));
  SetShellLocalizedNameLookup({});
  ShutdownLocalizedNames();
  SetEnvironmentVariableW(L"sonvera_test_mod", nullptr);
  FreeLibrary(shell);
}
