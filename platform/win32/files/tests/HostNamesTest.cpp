// Host names that the Windows path form cannot carry as they are: trailing
// dots and spaces, and names that already hold the layer's stand-in
// characters. Every check of the host tree uses POSIX calls, not the layer.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

std::set<std::string> HostListing(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

bool HostIsDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names of a folder as FindFirstFileW/FindNextFileW list them.
std::vector<std::wstring> Listing(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

std::string ReadThroughLayer(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<error " + std::to_string(GetLastError()) + ">";
  char buffer[256];
  DWORD got = 0;
  std::string text;
  if (ReadFile(h, buffer, sizeof buffer, &got, nullptr)) text.assign(buffer, got);
  CloseHandle(h);
  return text;
}

struct TrickyName {
  const char* host;        // the host name
  const wchar_t* windows;  // how the layer shows it
  bool folder;             // a folder holding "inside.txt", else a file
};

const TrickyName kTricky[] = {
    {"R.E.M.", L"R.E.M\uF02E", true},
    {"R.E.M", L"R.E.M", true},
    {"Trailing ", L"Trailing\uF020", true},
    {"a..", L"a\uF02E\uF02E", false},
    {"x. .", L"x\uF02E\uF020\uF02E", false},
    {"song.", L"song\uF02E", false},
    {"song", L"song", false},
};

class FilesHostNames : public ::testing::Test {
 protected:
  void SetUp() override {
    root = FreshHostDir("tricky");
    for (const TrickyName& t : kTricky) {
      std::string path = root + "/" + t.host;
      if (t.folder) {
        EnsureHostDir(path, 0755);
        WriteHostFile(path + "/inside.txt", std::string("in ") + t.host);
      } else {
        WriteHostFile(path, std::string("file ") + t.host);
      }
      expected.insert(t.host);
    }
  }
  std::string root;
  std::set<std::string> expected;  // the host tree's names as they should be now
  std::wstring W() const { return Win(root); }
};

TEST_F(FilesHostNames, EachNameIsListedOnceAndReachesItsOwnItem) {
  std::vector<std::wstring> listed = Listing(W() + L"\\*");
  ASSERT_EQ(listed.size(), std::size(kTricky));
  std::set<std::wstring> distinct(listed.begin(), listed.end());
  EXPECT_EQ(distinct.size(), listed.size());
  for (const TrickyName& t : kTricky) {
    SCOPED_TRACE(t.host);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), std::wstring(t.windows)), 1);
    EXPECT_EQ(HostNameToWindows(t.host), t.windows);
    EXPECT_EQ(WindowsNameToHost(t.windows), t.host);
    const std::wstring path = W() + L"\\" + t.windows;
    EXPECT_EQ(HostToMappedPath(root + "/" + t.host), path);
    std::string host;
    ASSERT_TRUE(MapToHostPath(path, MapPurpose::Existing, host));
    EXPECT_EQ(host, root + "/" + t.host);

    // The full and long names keep the name as it is.
    wchar_t buffer[MAX_PATH];
    ASSERT_GT(GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr), 0u);
    EXPECT_EQ(std::wstring(buffer), path);
    ASSERT_GT(GetLongPathNameW(path.c_str(), buffer, MAX_PATH), 0u);
    EXPECT_EQ(std::wstring(buffer), path);

    // A search for the exact name finds that one item only.
    EXPECT_EQ(Listing(path), std::vector<std::wstring>{t.windows});

    DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, t.folder);
    if (t.folder) {
      EXPECT_EQ(ReadThroughLayer(path + L"\\inside.txt"), std::string("in ") + t.host);
      EXPECT_EQ(Listing(path + L"\\*"), std::vector<std::wstring>{L"inside.txt"});
    } else {
      EXPECT_EQ(ReadThroughLayer(path), std::string("file ") + t.host);
    }
  }
  EXPECT_EQ(HostListing(root), expected);  // nothing was created or changed
}

TEST_F(FilesHostNames, RenameAndDeleteChangeExactlyTheirItem) {
  for (const TrickyName& t : kTricky) {
    SCOPED_TRACE(t.host);
    const std::wstring path = W() + L"\\" + t.windows;
    // The renamed name keeps the host's trailing characters.
    const std::wstring renamedWin = std::wstring(L"moved ") + t.windows;
    const std::string renamedHost = std::string("moved ") + t.host;
    ASSERT_TRUE(MoveFileExW(path.c_str(), (W() + L"\\" + renamedWin).c_str(), 0)) << GetLastError();
    expected.erase(t.host);
    expected.insert(renamedHost);
    EXPECT_EQ(HostListing(root), expected);
    const std::wstring renamed = W() + L"\\" + renamedWin;
    if (t.folder) {
      EXPECT_TRUE(HostIsDir(root + "/" + renamedHost));
      EXPECT_EQ(ReadHostFile(root + "/" + renamedHost + "/inside.txt"), std::string("in ") + t.host);
      ASSERT_TRUE(DeleteFileW((renamed + L"\\inside.txt").c_str())) << GetLastError();
      EXPECT_TRUE(HostListing(root + "/" + renamedHost).empty());
      ASSERT_TRUE(RemoveDirectoryW(renamed.c_str())) << GetLastError();
    } else {
      EXPECT_EQ(ReadHostFile(root + "/" + renamedHost), std::string("file ") + t.host);
      ASSERT_TRUE(DeleteFileW(renamed.c_str())) << GetLastError();
    }
    expected.erase(renamedHost);
    EXPECT_EQ(HostListing(root), expected);
  }
  EXPECT_TRUE(HostListing(root).empty());
}

TEST_F(FilesHostNames, CopyAndMoveKeepHostNamesByteForByte) {
  // Into a folder whose own name ends in a dot, beside its namesake without one.
  const std::wstring dotted = W() + L"\\R.E.M\uF02E";
  ASSERT_TRUE(CopyFileW((W() + L"\\song\uF02E").c_str(), (dotted + L"\\song\uF02E").c_str(), TRUE)) << GetLastError();
  ASSERT_TRUE(CopyFileW((W() + L"\\song").c_str(), (dotted + L"\\song").c_str(), TRUE)) << GetLastError();
  EXPECT_EQ(HostListing(root + "/R.E.M."), (std::set<std::string>{"inside.txt", "song.", "song"}));
  EXPECT_EQ(ReadHostFile(root + "/R.E.M./song."), "file song.");
  EXPECT_EQ(ReadHostFile(root + "/R.E.M./song"), "file song");
  EXPECT_EQ(HostListing(root + "/R.E.M"), std::set<std::string>{"inside.txt"});
  EXPECT_EQ(HostListing(root), expected);

  ASSERT_TRUE(MoveFileExW((W() + L"\\x\uF02E\uF020\uF02E").c_str(), (W() + L"\\Trailing\uF020\\a\uF020").c_str(),
                          MOVEFILE_COPY_ALLOWED))
      << GetLastError();
  expected.erase("x. .");
  EXPECT_EQ(HostListing(root), expected);
  EXPECT_EQ(HostListing(root + "/Trailing "), (std::set<std::string>{"inside.txt", "a "}));
  EXPECT_EQ(ReadHostFile(root + "/Trailing /a "), "file x. .");
  // Replacing "song." leaves "song" alone.
  ASSERT_TRUE(MoveFileExW((W() + L"\\a\uF02E\uF02E").c_str(), (W() + L"\\song\uF02E").c_str(),
                          MOVEFILE_REPLACE_EXISTING))
      << GetLastError();
  expected.erase("a..");
  EXPECT_EQ(HostListing(root), expected);
  EXPECT_EQ(ReadHostFile(root + "/song."), "file a..");
  EXPECT_EQ(ReadHostFile(root + "/song"), "file song");
}

TEST_F(FilesHostNames, RealTrailingDotsAndSpacesAreStillTrimmed) {
  // A Windows name with a real trailing dot or space means the name without it.
  EXPECT_EQ(ReadThroughLayer(W() + L"\\song."), "file song");
  EXPECT_EQ(ReadThroughLayer(W() + L"\\song .. "), "file song");
  EXPECT_EQ(ReadThroughLayer(W() + L"\\R.E.M.\\inside.txt"), "in R.E.M");
  EXPECT_EQ(GetFileAttributesW((W() + L"\\Trailing ").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE h = CreateFileW((W() + L"\\new.").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  h = CreateFileW((W() + L"\\new\uF02E").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(CreateDirectoryW((W() + L"\\dir ").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((W() + L"\\dir\uF020").c_str(), nullptr));
  expected.insert({"new", "new.", "dir", "dir "});
  EXPECT_EQ(HostListing(root), expected);
  EXPECT_TRUE(HostIsDir(root + "/dir "));
}

TEST(FilesHostNameMapping, EveryHostNameMapsBackToItself) {
  // Names that already hold stand-in characters, where the way back could
  // read them as mapped ones.
  const std::string hostNames[] = {
      "\xEF\x80\xAE",           // a lone U+F02E
      "x\xEF\x80\xAE",          // U+F02E at the end
      "x\xEF\x80\xAE.",         // ... before a real trailing dot
      ".\xEF\x80\xAE",          //
      "x\xEF\x80\xAE\xff",      // ... before a byte that is not UTF-8
      "x\xEF\x80\xAEy",         // ... inside the name
      "x\xEF\x80\xA0 ",         // U+F020 before a trailing space
      "a\xEF\x80\xAA",          // U+F02A, the stand-in of '*'
      "a\xEF\x86\xAE",          // U+F1AE, the stand-in of byte 0xAE
      "a\xEF\x80\xAF",          // U+F02F
      "a.\xff",                 // a dot before a raw byte
      "...",                    //
      " ",                      //
      ". .",                    //
      "a:b.",                   //
      "plain",                  //
  };
  std::set<std::wstring> shown;
  std::string root = FreshHostDir("standins");
  for (const std::string& name : hostNames) {
    SCOPED_TRACE(name);
    std::wstring w = HostNameToWindows(name);
    EXPECT_TRUE(IsValidWindowsName(w));
    EXPECT_EQ(WindowsNameToHost(w), name);
    EXPECT_TRUE(shown.insert(w).second);
    // Win32 normalisation leaves the shown name as it is.
    std::wstring full;
    ASSERT_TRUE(FullWindowsPath(Win(root) + L"\\" + w, full));
    EXPECT_EQ(full, Win(root) + L"\\" + w);
    WriteHostFile(root + "/" + name, name);
  }
  for (const std::string& name : hostNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadThroughLayer(Win(root) + L"\\" + HostNameToWindows(name)), name);
  }
  EXPECT_EQ(Listing(Win(root) + L"\\*").size(), std::size(hostNames));
}

TEST(FilesHostNameMapping, StandInsNeverLeaveTheirFolder) {
  // U+F02F is no stand-in for '/': a name stays one host component.
  EXPECT_EQ(WindowsNameToHost(L"x\uF02F..\uF02F..\uF02Fetc").find('/'), std::string::npos);
  // Trailing stand-ins never make "." or "..".
  EXPECT_NE(WindowsNameToHost(L"\uF02E"), ".");
  EXPECT_NE(WindowsNameToHost(L"\uF02E\uF02E"), "..");
  EXPECT_NE(WindowsNameToHost(L".\uF02E"), "..");
  EXPECT_EQ(WindowsNameToHost(L"\uF02E\uF02E\uF02E"), "...");

  std::string root = FreshHostDir("contained");
  EnsureHostDir(root + "/inner", 0755);
  HANDLE h = CreateFileW((Win(root) + L"\\inner\\\uF02E\uF02E").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(h);
  EXPECT_EQ(HostListing(root), std::set<std::string>{"inner"});
  EXPECT_EQ(HostListing(root + "/inner").size(), 1u);
}

}  // namespace
