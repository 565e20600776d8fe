// The program's path, files beside it, the 8-bit path form and the locale
// scope.

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/ProgramPath.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"

namespace fs = std::filesystem;
using OvOSAL::OvString;

namespace {
std::wstring W(const OvString& text) { return std::wstring(static_cast<const wchar_t*>(text)); }
// The folder is emptied first: a file left by an earlier run would break the checks for missing
// and newly created files.
std::string Base(const char* name) {
  std::string base = sonvera::testing::TestRoot() + "/progpath/" + name;
  fs::remove_all(base);
  fs::create_directories(base);
  return base;
}
}  // namespace

TEST(ProgramPath, ProgramFileIsTheRunningExecutable) {
  std::wstring path = W(GetProgramFilePath());
  wchar_t module[1024] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, module, 1024), 0u);
  EXPECT_EQ(path, module);
  std::string host;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host));
  // The files are compared by identity, not by path text, so a different spelling or a symbolic
  // link on the way does not matter.
  EXPECT_TRUE(fs::equivalent(host, fs::read_symlink("/proc/self/exe")));
  EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
}

TEST(ProgramPath, FileInProgramFolderTable) {
  std::wstring program = W(GetProgramFilePath());
  // The + 1 keeps the final backslash, so the folder expected for an empty or null name ends with
  // one.
  std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
  struct Case {
    const wchar_t* name;
    std::wstring expected;
  } cases[] = {
      {L"Tooltip.ini", folder + L"Tooltip.ini"},
      {L"Skins\\Default\\Surface.ini", folder + L"Skins\\Default\\Surface.ini"},
      {L"", folder},
      {nullptr, folder},
  };
  // The names are simply appended, subfolders included; the test creates none of these files.
  for (const Case& c : cases) EXPECT_EQ(W(GetFilePathInProgramFolder(c.name)), c.expected);
}

// A file that exists gives its path in 8-bit form. A missing one gives an empty text when asked
// for reading, but is created when asked for writing.
TEST(ProgramPath, AnsiPathOpensOrCreates) {
  std::string base = Base("ansi");
  std::wstring folder = sonvera::win32::HostToMappedPath(base);
  struct Case {
    std::wstring name;
    bool create;
    bool forWriting;
    bool expectEmpty;
  } cases[] = {
      {L"plain.txt", true, false, false},
      {L"m\u00fcller.txt", true, false, false},  // in code page 1252
      {L"missing.txt", false, false, true},
      {L"new.txt", false, true, false},
  };
  for (const Case& c : cases) {
    std::wstring path = folder + L"\\" + c.name;
    if (c.create) {
      std::string host;
      sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Create, host);
      // The temporary stream closes at the end of this statement, so the file is on disk before
      // its path is converted.
      std::ofstream(host) << "x";
    }
    OvOSAL::OvAString ansi = MakeAnsiFilePath(path.c_str(), c.forWriting);
    std::string text(static_cast<const char*>(ansi));
    EXPECT_EQ(text.empty(), c.expectEmpty) << std::string(c.name.begin(), c.name.end());
    if (!text.empty()) {
      // The text is turned back into a wide path and must name an existing file. It is not
      // compared with the original path, so another spelling of the same file passes too.
      OvOSAL::OvWString back(text.c_str(), OvOSAL::eCodepageAnsi);
      EXPECT_NE(GetFileAttributesW(back), INVALID_FILE_ATTRIBUTES);
    }
  }
  // For writing a missing file exists afterwards, empty.
  EXPECT_TRUE(fs::exists(base + "/new.txt"));
  EXPECT_EQ(fs::file_size(base + "/new.txt"), 0u);
  EXPECT_FALSE(fs::exists(base + "/missing.txt"));
  EXPECT_TRUE(std::string(static_cast<const char*>(MakeAnsiFilePath(nullptr, false))).empty());
}

TEST(ProgramPath, AnsiPathOfNameOutsideCodePageNamesTheFileOrIsEmpty) {
  std::string base = Base("cyrillic");
  // Code page 1252 has no Cyrillic letters, so with it this name has no direct 8-bit form.
  std::wstring path = sonvera::win32::HostToMappedPath(base) + L"\\\u0416\u0443\u043a.txt";
  OvOSAL::OvAString ansi = MakeAnsiFilePath(path.c_str(), true);
  // A default-constructed iterator is the end marker, so this demands at least one entry in the
  // folder: the file is created even when the returned text is empty.
  EXPECT_EQ(fs::directory_iterator(base) == fs::directory_iterator(), false);
  std::string text(static_cast<const char*>(ansi));
  // Never a text with "?" in place of the characters: that names no file.
  if (!text.empty()) {
    OvOSAL::OvWString back(text.c_str(), OvOSAL::eCodepageAnsi);
    EXPECT_NE(GetFileAttributesW(back), INVALID_FILE_ATTRIBUTES) << text;
  }
}

TEST(ProgramPath, LocaleScopeRestores) {
  // Copied into a string because a later setlocale call may overwrite the buffer behind the
  // returned pointer.
  std::string before = setlocale(LC_NUMERIC, nullptr);
  {
    // The scope needs a named variable: an unnamed temporary would end with this statement and
    // restore the locale before the check.
    CLocaleScope scope(LC_NUMERIC, "C");
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    {
      CLocaleScope inner(LC_NUMERIC, "POSIX");
      EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");  // POSIX is reported as C
    }
    // Scopes nest: the inner one puts back the locale it found, not the one from before the outer
    // scope.
    EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
  }
  EXPECT_EQ(before, setlocale(LC_NUMERIC, nullptr));
  {
    // A locale that does not exist leaves the current one.
    CLocaleScope scope(LC_NUMERIC, "xx_NOPE.NOTHING");
    EXPECT_EQ(before, setlocale(LC_NUMERIC, nullptr));
  }
  // The destructor after a failed change must leave the locale alone as well.
  EXPECT_EQ(before, setlocale(LC_NUMERIC, nullptr));
}
