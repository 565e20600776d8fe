#include "platform/win32/files/SpecialFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// The variable must be set: getenv returns null otherwise, and a std::string cannot be built from
// null.
std::string Env(const char* name) { return std::getenv(name); }

std::wstring FolderOf(int csidl, HRESULT* hr = nullptr) {
  // The marker text shows whether the call writes the buffer; a lookup expected to give L"" would
  // otherwise pass by luck.
  wchar_t path[MAX_PATH] = L"unchanged";
  HRESULT result = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  if (hr) *hr = result;
  return path;
}

TEST(FilesSpecialFolders, ProgramAndBaseFolders) {
  struct {
    int csidl;
    std::wstring expected;
  } cases[] = {
      {CSIDL_APPDATA, Win(Env("XDG_CONFIG_HOME"))},
      {CSIDL_LOCAL_APPDATA, Win(Env("XDG_DATA_HOME"))},
      {CSIDL_PROFILE, Win(Env("HOME"))},
      {CSIDL_COMMON_APPDATA, Win(HostAllUsersDir() + "/ProgramData")},
      {CSIDL_COMMON_DOCUMENTS, Win(HostAllUsersDir() + "/Public/Documents")},
      {CSIDL_COMMON_MUSIC, Win(HostAllUsersDir() + "/Public/Music")},
      {CSIDL_WINDOWS, L"C:\\Windows"},
      {CSIDL_SYSTEM, L"C:\\Windows\\System32"},
      {CSIDL_PROGRAM_FILES, L"C:\\Program Files"},
      {CSIDL_PROGRAM_FILES_COMMONX86, L"C:\\Program Files (x86)\\Common Files"},
      {CSIDL_FONTS, L"C:\\Windows\\Fonts"},
  };
  for (const auto& c : cases) {
    HRESULT hr;
    EXPECT_EQ(FolderOf(c.csidl, &hr), c.expected) << c.csidl;
    EXPECT_EQ(hr, S_OK) << c.csidl;  // the program's own folders exist once asked for
  }
  std::string host;
  EXPECT_TRUE(MapToHostPath(L"C:\\Windows\\System32", MapPurpose::Existing, host));
}

TEST(FilesSpecialFolders, UserFoldersFollowXdgUserDirs) {
  std::string home = Env("HOME");
  // Fresh names each run, so repeated runs start without the folders.
  static int run = 0;
  // The first initializer is complete before the second starts, so both names carry the same
  // number: Musik1 and Filme1, then Musik2 and Filme2.
  const std::string music = "Musik" + std::to_string(++run), videos = "Filme" + std::to_string(run);
  // Covers $HOME-relative and absolute entries and a folder that is $HOME itself. Documents has no
  // entry, which leads to the default checked further down.
  WriteHostFile(Env("XDG_CONFIG_HOME") + "/user-dirs.dirs",
                "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/" + music + "\"\n"
                "XDG_PICTURES_DIR=\"" + home + "/Bilder\"\nXDG_DESKTOP_DIR=\"$HOME\"\n"
                "XDG_VIDEOS_DIR=\"$HOME/" + videos + "\"\n");
  HRESULT hr;
  // The path comes back even though the result is E_FAIL. This must run before the
  // CSIDL_FLAG_CREATE call, which makes the folder.
  EXPECT_EQ(FolderOf(CSIDL_MYMUSIC, &hr), Win(home + "/" + music));
  EXPECT_EQ(hr, E_FAIL);  // the user's folders are not made unasked
  EXPECT_FALSE(HostExists(home + "/" + music));
  EXPECT_EQ(FolderOf(CSIDL_MYMUSIC | CSIDL_FLAG_CREATE, &hr), Win(home + "/" + music));
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(HostExists(home + "/" + music));
  EXPECT_EQ(FolderOf(CSIDL_MYPICTURES | CSIDL_FLAG_DONT_VERIFY, &hr), Win(home + "/Bilder"));
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(FolderOf(CSIDL_DESKTOPDIRECTORY, &hr), Win(home));
  EXPECT_EQ(FolderOf(CSIDL_PERSONAL | CSIDL_FLAG_DONT_VERIFY), Win(home + "/Documents"));  // the default

  wchar_t path[MAX_PATH];
  // Unlike SHGetFolderPathW above, this call empties the path when the folder is missing.
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_MYVIDEO, FALSE));
  EXPECT_STREQ(path, L"");
  EXPECT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_MYVIDEO, TRUE));
  EXPECT_EQ(std::wstring(path), Win(home + "/" + videos));
}

TEST(FilesSpecialFolders, VirtualAndUnknownFolders) {
  HRESULT hr;
  for (int csidl : {CSIDL_DRIVES, CSIDL_NETWORK, CSIDL_CONNECTIONS, CSIDL_COMPUTERSNEARME, CSIDL_BITBUCKET}) {
    EXPECT_EQ(FolderOf(csidl, &hr), L"") << csidl;
    EXPECT_EQ(hr, E_FAIL) << csidl;
  }
  // A number that stands for no folder gives E_INVALIDARG, which keeps it apart from the virtual
  // folders' E_FAIL.
  FolderOf(0x7F, &hr);
  EXPECT_EQ(hr, E_INVALIDARG);
}

TEST(FilesSpecialFolders, KnownFolderIds) {
  PWSTR path = nullptr;
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path), S_OK);
  EXPECT_EQ(std::wstring(path), FolderOf(CSIDL_APPDATA));
  // The caller owns the returned string, so it is freed before the next call overwrites the
  // pointer.
  std::free(path);
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Windows, KF_FLAG_DEFAULT_PATH, nullptr, &path), S_OK);
  EXPECT_STREQ(path, L"C:\\Windows");
  std::free(path);
  ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Templates, KF_FLAG_CREATE, nullptr, &path), S_OK);
  EXPECT_EQ(std::wstring(path), Win(Env("HOME") + "/Templates"));
  std::free(path);
  EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_ComputerFolder, 0, nullptr, &path), E_FAIL);
  // path still held the freed address before the call, so null here proves that a failure resets
  // it.
  EXPECT_EQ(path, nullptr);
  const KNOWNFOLDERID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(SHGetKnownFolderPath(unknown, 0, nullptr, &path), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // The identifiers are the documented ones.
  EXPECT_EQ(FOLDERID_Music.Data1, 0x4BD8D571u);
  EXPECT_EQ(FOLDERID_PublicDocuments.Data4[7], 0x34);
}

}  // namespace
