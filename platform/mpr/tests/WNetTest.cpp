/*
 * Checks browsing, remembered drive letters and process connections of the WNet calls against a
 * made-up mount table and drive list. The fixture writes both before each test: the table is found
 * through an environment variable, the drive list lies in the host configuration directory.
 * Enumerate runs a full open, read and close cycle and copies the records out, so tests compare
 * plain values. Browsing goes level by level, with the name found at one level serving as the
 * start of the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mpr/WNet.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"

namespace {

// A copy of one record that outlives the enumeration buffer its texts point into. A null text
// becomes an empty string, so hasLocal keeps apart a missing local name and an empty one.
struct Resource {
  DWORD scope, type, display, usage;
  std::wstring local, remote, provider;
  bool hasLocal;
};

// Missing parent directories are created first, because opening the stream would otherwise fail
// without a message.
void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}

// Writes a new file beside the old one and renames it into place, so a reader finds either the old
// list or the complete new one.
void WriteDrives(const std::string& text) {
  std::string dir = sonvera::win32::HostConfigDir();
  sonvera::win32::EnsureHostDir(dir);
  WriteFile(dir + "/drives.ini.new", text);
  std::rename((dir + "/drives.ini.new").c_str(), (dir + "/drives.ini").c_str());
}

// Reads a whole enumeration with the given buffer size.
DWORD Enumerate(DWORD scope, DWORD type, DWORD usage, NETRESOURCEW* start, std::vector<Resource>& out,
                DWORD bufferSize = 16384) {
  HANDLE h = nullptr;
  DWORD r = WNetOpenEnumW(scope, type, usage, start, &h);
  if (r != NO_ERROR) return r;
  std::vector<BYTE> buffer(bufferSize);
  // The bound keeps an enumeration that fails to end from hanging the test run.
  for (int guard = 0; guard < 100; ++guard) {
    // Both values are in and out parameters, so they are set afresh for each call; otherwise the
    // last count would limit the next one.
    DWORD count = 0xFFFFFFFFu, size = bufferSize;
    r = WNetEnumResourceW(h, &count, buffer.data(), &size);
    if (r != NO_ERROR) break;
    auto* records = reinterpret_cast<NETRESOURCEW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      // The record's text pointers lead into the buffer, which the next call overwrites, hence the
      // copies.
      const NETRESOURCEW& n = records[i];
      out.push_back({n.dwScope, n.dwType, n.dwDisplayType, n.dwUsage, n.lpLocalName ? n.lpLocalName : L"",
                     n.lpRemoteName ? n.lpRemoteName : L"", n.lpProvider ? n.lpProvider : L"", n.lpLocalName != nullptr});
    }
  }
  // Reached after a read error as well, so the handle is closed on that path too.
  EXPECT_EQ(WNetCloseEnum(h), NO_ERROR);
  // Running out of items is how a complete enumeration ends, so it is reported as success.
  return r == ERROR_NO_MORE_ITEMS ? NO_ERROR : r;
}

class MprNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/mpr";
    std::filesystem::create_directories(root_ + "/media/rock");
    std::filesystem::create_directories(root_ + "/docs");
    std::filesystem::create_directories(root_ + "/nfs");
    std::filesystem::create_directories(root_ + "/local");
    table_ = root_ + "/mounts";
    // Columns are source, mount point, type, options and two numbers. One server appears in two
    // spellings, and the last row has a share-like source but a local file system type, so it must
    // be ignored.
    WriteFile(table_,
              "/dev/vda / ext4 rw 0 0\n"
              "//FileServer/Media " + root_ + "/media cifs rw 0 0\n"
              "//fileserver/Docs " + root_ + "/docs smb3 rw 0 0\n"
              "nas:/export/music " + root_ + "/nfs nfs4 rw 0 0\n"
              "//other/local " + root_ + "/local ext4 rw 0 0\n");
    setenv("SONVERA_MOUNTS_FILE", table_.c_str(), 1);
    // M: is the root of a share, R: a folder inside that same share, and L: a directory on a local
    // file system.
    WriteDrives("[Drives]\nM=" + root_ + "/media\nR=" + root_ + "/media/rock\nL=" + root_ + "/local\n");
  }
  // An empty drive list replaces the fixture's letters, so they do not leak into later tests.
  void TearDown() override {
    unsetenv("SONVERA_MOUNTS_FILE");
    WriteDrives("");
  }
  std::string root_, table_;
};

}  // namespace

TEST_F(MprNetwork, BrowsesProviderWorkgroupServersAndShares) {
  std::vector<Resource> top;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, top), NO_ERROR);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].remote, WNET_PROVIDER_NAME_W);
  EXPECT_EQ(top[0].usage, RESOURCEUSAGE_CONTAINER);
  EXPECT_EQ(top[0].display, RESOURCEDISPLAYTYPE_NETWORK);

  NETINFOSTRUCT info{};
  info.cbStructure = sizeof info;
  ASSERT_EQ(WNetGetNetworkInformationW(top[0].provider.c_str(), &info), NO_ERROR);
  // The type's high word is expected: 0x00020000 shifted right by 16 is 2.
  EXPECT_EQ(info.wNetType, 2);  // LAN Manager

  NETRESOURCEW start{};
  start.dwDisplayType = top[0].display;
  start.dwUsage = top[0].usage;
  std::wstring name = top[0].remote;
  // The structure borrows the string's buffer. Assigning a new text may move that buffer, which is
  // why the pointer is set again after each change of name below.
  start.lpRemoteName = name.data();
  std::vector<Resource> groups;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &start, groups), NO_ERROR);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].remote, L"WORKGROUP");
  EXPECT_EQ(groups[0].display, RESOURCEDISPLAYTYPE_DOMAIN);

  name = groups[0].remote;
  start.lpRemoteName = name.data();
  start.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
  std::vector<Resource> servers;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &start, servers), NO_ERROR);
  std::vector<std::wstring> names;
  for (auto& s : servers) names.push_back(s.remote);
  // One entry per server, whatever the case of its mounts; ext4 "shares" are not network.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"\\\\FileServer", L"\\\\nas"}));

  // Asked in lower case although the first mount spells it FileServer, to show that server names
  // match without regard to case.
  name = L"\\\\fileserver";
  start.lpRemoteName = name.data();
  start.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
  std::vector<Resource> shares;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &start, shares), NO_ERROR);
  ASSERT_EQ(shares.size(), 2u);
  // The server part comes back as the caller spelled it, the share part as the mount table does.
  EXPECT_EQ(shares[0].remote, L"\\\\fileserver\\Media");
  EXPECT_EQ(shares[1].remote, L"\\\\fileserver\\Docs");
  EXPECT_EQ(shares[0].usage, RESOURCEUSAGE_CONNECTABLE);
  EXPECT_EQ(shares[0].type, RESOURCETYPE_DISK);
  EXPECT_FALSE(shares[0].hasLocal);

  std::vector<Resource> printers;
  // Asking a known server for printers succeeds with an empty list; it is not an error.
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, &start, printers), NO_ERROR);
  EXPECT_TRUE(printers.empty());

  name = L"\\\\nas";
  start.lpRemoteName = name.data();
  std::vector<Resource> nfs;
  ASSERT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &start, nfs), NO_ERROR);
  ASSERT_EQ(nfs.size(), 1u);
  // The export path was /export/music, and its first component alone becomes the share name.
  EXPECT_EQ(nfs[0].remote, L"\\\\nas\\export");
}

TEST_F(MprNetwork, UnknownPlacesAnswerAsWindows) {
  NETRESOURCEW start{};
  std::wstring name = L"\\\\nobody";
  start.lpRemoteName = name.data();
  std::vector<Resource> out;
  EXPECT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &start, out), ERROR_BAD_NETPATH);
  name = L"\\\\nas\\export";
  start.lpRemoteName = name.data();
  // The share exists but has no further level to list, which is a different answer from an unknown
  // server.
  EXPECT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, &start, out), ERROR_NOT_CONTAINER);
  EXPECT_EQ(WNetCloseEnum(reinterpret_cast<HANDLE>(0x1234)), ERROR_INVALID_HANDLE);
  HANDLE h = nullptr;
  EXPECT_EQ(WNetOpenEnumW(99, RESOURCETYPE_ANY, 0, nullptr, &h), ERROR_INVALID_PARAMETER);
  NETINFOSTRUCT info{};
  info.cbStructure = sizeof info;
  EXPECT_EQ(WNetGetNetworkInformationW(L"Some Other Network", &info), ERROR_BAD_PROVIDER);
}

TEST_F(MprNetwork, WithoutNetworkMountsThereIsNoNetwork) {
  // Replaces the table after SetUp. The drive letters still map to the same directories, but none
  // of these lies on a network mount now.
  WriteFile(table_, "/dev/vda / ext4 rw 0 0\n//other/local " + root_ + "/local ext4 rw 0 0\n");
  std::vector<Resource> out;
  EXPECT_EQ(Enumerate(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, out), ERROR_NO_NETWORK);
  // Unlike browsing, listing remembered connections without a network succeeds and yields nothing.
  EXPECT_EQ(Enumerate(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, out), NO_ERROR);
  EXPECT_TRUE(out.empty());
  NETRESOURCEW res{};
  res.dwType = RESOURCETYPE_DISK;
  std::wstring remote = L"\\\\FileServer\\Media";
  res.lpRemoteName = remote.data();
  EXPECT_EQ(WNetAddConnection3W(nullptr, &res, L"", L"", 0), ERROR_NO_NETWORK);
}

TEST_F(MprNetwork, RememberedConnectionsAreTheNetworkDriveLetters) {
  std::vector<Resource> out;
  ASSERT_EQ(Enumerate(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, out), NO_ERROR);
  ASSERT_EQ(out.size(), 2u);  // L: lies on a local file system
  EXPECT_EQ(out[0].local, L"M:");
  EXPECT_EQ(out[0].remote, L"\\\\FileServer\\Media");
  EXPECT_EQ(out[1].local, L"R:");
  // A letter mapped below the share root gets the rest of the path appended to the share name.
  EXPECT_EQ(out[1].remote, L"\\\\FileServer\\Media\\rock");

  WCHAR remote[64];
  DWORD length = 64;
  ASSERT_EQ(WNetGetConnectionW(L"m:", remote, &length), NO_ERROR);
  EXPECT_STREQ(remote, L"\\\\FileServer\\Media");
  length = 3;
  EXPECT_EQ(WNetGetConnectionW(L"M:", remote, &length), ERROR_MORE_DATA);
  // The needed length counts the terminator: 2 backslashes, 10 letters, 1 backslash, 5 letters and
  // the null make 19.
  EXPECT_EQ(length, 19u);
  // Reset because the failed call replaced it with the needed length.
  length = 64;
  // L: is mapped but not to a network mount, whereas Q: is not mapped at all; the two cases have
  // different codes.
  EXPECT_EQ(WNetGetConnectionW(L"L:", remote, &length), ERROR_NOT_CONNECTED);
  EXPECT_EQ(WNetGetConnectionW(L"Q:", remote, &length), ERROR_BAD_DEVICE);

  // A small buffer: each call still returns what fits; a record that fits
  // nowhere is ERROR_MORE_DATA with the size it needs.
  HANDLE h = nullptr;
  ASSERT_EQ(WNetOpenEnumW(RESOURCE_REMEMBERED, RESOURCETYPE_DISK, 0, nullptr, &h), NO_ERROR);
  BYTE tiny[16];
  DWORD count = 0xFFFFFFFFu, size = sizeof tiny;
  EXPECT_EQ(WNetEnumResourceW(h, &count, tiny, &size), ERROR_MORE_DATA);
  // The needed size covers the texts as well as the fixed record.
  EXPECT_GT(size, sizeof(NETRESOURCEW));
  std::vector<BYTE> exact(size);
  count = 0xFFFFFFFFu;
  // The failed call must not have consumed the record. A buffer of exactly the reported size now
  // takes this one and has no room for the second.
  ASSERT_EQ(WNetEnumResourceW(h, &count, exact.data(), &size), NO_ERROR);
  EXPECT_EQ(count, 1u);
  WNetCloseEnum(h);
}

TEST_F(MprNetwork, ConnectionsToMountedSharesOnly) {
  NETRESOURCEW res{};
  res.dwType = RESOURCETYPE_DISK;
  // The trailing backslash is dropped when the connection is stored, as the comparison below
  // shows.
  std::wstring remote = L"\\\\fileserver\\media\\";
  res.lpRemoteName = remote.data();
  EXPECT_EQ(WNetAddConnection3W(nullptr, &res, L"secret", L"user", 0), NO_ERROR);
  std::vector<Resource> connected;
  ASSERT_EQ(Enumerate(RESOURCE_CONNECTED, RESOURCETYPE_ANY, 0, nullptr, connected), NO_ERROR);
  bool found = false;
  for (auto& c : connected) found = found || (!c.hasLocal && c.remote == L"\\\\fileserver\\media");
  EXPECT_TRUE(found);
  // Cancelling ignores case. The repeated call proves that the first one removed the connection.
  EXPECT_EQ(WNetCancelConnection2W(L"\\\\FILESERVER\\MEDIA", 0, FALSE), NO_ERROR);
  EXPECT_EQ(WNetCancelConnection2W(L"\\\\FILESERVER\\MEDIA", 0, FALSE), ERROR_NOT_CONNECTED);

  // Covers how remote and local names combine. A missing folder inside a mounted share is a bad
  // path, while a missing share on a known server is a bad name.
  struct Case {
    const wchar_t* remote;
    const wchar_t* local;
    DWORD expected;
  } cases[] = {
      {L"\\\\nobody\\x", nullptr, ERROR_BAD_NETPATH},
      {L"\\\\fileserver\\nothing", nullptr, ERROR_BAD_NET_NAME},
      {L"\\\\fileserver\\Media\\missing-folder", nullptr, ERROR_BAD_NETPATH},
      {L"not-unc", nullptr, ERROR_BAD_NET_NAME},
      {L"\\\\FileServer\\Media", L"M:", NO_ERROR},              // the letter maps there already
      {L"\\\\FileServer\\Docs", L"M:", ERROR_ALREADY_ASSIGNED},  // it maps elsewhere
      {L"\\\\FileServer\\Docs", L"L:", ERROR_ALREADY_ASSIGNED},
      {L"\\\\FileServer\\Docs", L"Q:", ERROR_NO_NET_OR_BAD_PATH},  // new mappings cannot be made
      {L"\\\\FileServer\\Docs", L"QQ", ERROR_BAD_DEVICE},
  };
  for (const auto& c : cases) {
    // The structure takes writable pointers, so the literals are copied into strings that live
    // through the call.
    std::wstring r = c.remote, l = c.local ? c.local : L"";
    res.lpRemoteName = r.data();
    res.lpLocalName = c.local ? l.data() : nullptr;
    EXPECT_EQ(WNetAddConnection3W(nullptr, &res, nullptr, nullptr, 0), c.expected) << c.remote;
  }
  res.dwType = RESOURCETYPE_PRINT;
  EXPECT_NE(WNetAddConnection3W(nullptr, &res, nullptr, nullptr, 0), static_cast<DWORD>(NO_ERROR));
}
