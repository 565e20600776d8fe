// The volume broadcasts: a test window receives WM_DEVICECHANGE for drive
// letters (drives.ini of the test's configuration folder) whose folders
// gain or lose their volume in a mount table the test writes, and once in a
// real tmpfs mount where the test may mount.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/CueImage.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/devicebroadcast/VolumeBroadcasts.h"
#include "platform/win32/system/Dbt.h"
#include "platform/win32/user/WinUser.h"

namespace fs = std::filesystem;
using namespace sonvera::win32;

namespace {

struct Seen {
  WPARAM event;
  DWORD size;
  DWORD type;
  DWORD mask;
  WORD flags;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> g_seen;

LRESULT CALLBACK Receiver(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DEVICECHANGE) {
    // The record is the sender's: only valid during the call.
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
    if (volume != nullptr)
      g_seen.push_back({wParam, volume->dbcv_size, volume->dbcv_devicetype, volume->dbcv_unitmask, volume->dbcv_flags});
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void WriteAtomically(const std::string& path, const std::string& text) {
  {
    std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::rename(path + ".new", path);
}

constexpr DWORD kM = 1u << ('M' - 'A');
constexpr DWORD kN = 1u << ('N' - 'A');
constexpr WPARAM kIn = DBT_DEVICEARRIVAL;
constexpr WPARAM kOut = DBT_DEVICEREMOVECOMPLETE;
constexpr DWORD kSize = sizeof(DEV_BROADCAST_VOLUME);

Seen Volume(WPARAM event, DWORD mask, WORD flags = 0) { return {event, kSize, DBT_DEVTYP_VOLUME, mask, flags}; }

class VolumeBroadcasts : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sonvera-volumes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    stick_ = dir_ + "/stick";
    other_ = dir_ + "/other";
    table_ = dir_ + "/mountinfo";
    fs::create_directories(HostConfigDir());
    WriteAtomically(HostConfigDir() + "/drives.ini", "[Drives]\nM=" + stick_ + "\nN=" + other_ + "\n");
    static const wchar_t* kClass = L"SonveraVolumeReceiver";
    WNDCLASSW wc{};
    wc.lpfnWndProc = Receiver;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, kClass, L"receiver", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    g_seen.clear();
  }

  void TearDown() override {
    StopVolumeBroadcasts();
    SetMountInfoFileForTesting("");
    if (window_ != nullptr) DestroyWindow(window_);
    fs::remove(HostConfigDir() + "/drives.ini");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static std::string Base() { return "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"; }
  std::string Line(int id, const std::string& target, const std::string& type) {
    return std::to_string(id) + " 1 8:17 / " + target + " rw,nosuid - " + type + " /dev/sdb1 rw\n";
  }
  void Table(const std::string& text) { WriteAtomically(table_, text); }
  void StartOnTable() {
    SetMountInfoFileForTesting(table_, 20);
    ASSERT_TRUE(StartVolumeBroadcasts());
  }

  // Handles the queue (the broadcasts are sent from the watch's thread)
  // until `count` broadcasts arrived, at most `ms`.
  bool WaitFor(size_t count, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      if (g_seen.size() >= count) return true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
  }

  std::string dir_, stick_, other_, table_;
  HWND window_ = nullptr;
};

TEST_F(VolumeBroadcasts, AMountOnADriveFolderArrivesAndItsUnmountIsRemoved) {
  Table(Base());
  StartOnTable();
  // The mount first, then its folder (as it shows once the mount is
  // there): one arrival, whichever the watch saw first.
  Table(Base() + Line(50, stick_, "vfat"));
  fs::create_directory(stick_);
  ASSERT_TRUE(WaitFor(1));
  Table(Base());
  fs::remove(stick_);
  ASSERT_TRUE(WaitFor(2));
  EXPECT_EQ(g_seen, (std::vector<Seen>{Volume(kIn, kM), Volume(kOut, kM)}));
}

TEST_F(VolumeBroadcasts, NothingIsSentForAnUnchangedTableOrMountsElsewhere) {
  fs::create_directory(stick_);
  Table(Base() + Line(50, stick_, "vfat"));
  StartOnTable();
  // Written again as it was, then a mount that holds no drive's folder.
  Table(Base() + Line(50, stick_, "vfat"));
  Table(Base() + Line(50, stick_, "vfat") + Line(51, dir_ + "/elsewhere", "ext4"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The folder of N appearing is the mark that the watch looked meanwhile.
  fs::create_directory(other_);
  ASSERT_TRUE(WaitFor(1));
  // Broadcasts of earlier looks would have come before the mark's; a
  // repeated one would follow within a few looks.
  EXPECT_FALSE(WaitFor(2, 300));
  EXPECT_EQ(g_seen, (std::vector<Seen>{Volume(kIn, kN)}));
}

TEST_F(VolumeBroadcasts, AFolderLeftBehindByAnUnmountIsNoNewVolume) {
  fs::create_directory(stick_);
  Table(Base() + Line(50, stick_, "vfat"));
  StartOnTable();
  Table(Base());  // unmounted; the empty mount point stays
  ASSERT_TRUE(WaitFor(1));
  fs::remove(stick_);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  fs::create_directory(other_);
  ASSERT_TRUE(WaitFor(2));
  EXPECT_FALSE(WaitFor(3, 300));
  EXPECT_EQ(g_seen, (std::vector<Seen>{Volume(kOut, kM), Volume(kIn, kN)}));
}

TEST_F(VolumeBroadcasts, EachLetterOfOneChangeHasItsOwnBroadcastAndDiscsAreMedia) {
  // Both folders are there already (empty mount points): the mounts arrive
  // without a removal before them.
  fs::create_directory(stick_);
  fs::create_directory(other_);
  Table(Base());
  StartOnTable();
  Table(Base() + Line(50, stick_, "vfat") + Line(52, other_, "iso9660"));
  ASSERT_TRUE(WaitFor(2));
  // The stick swapped for another one between two looks: gone, then there.
  Table(Base() + Line(53, stick_, "exfat") + Line(52, other_, "iso9660"));
  ASSERT_TRUE(WaitFor(4));
  EXPECT_EQ(g_seen, (std::vector<Seen>{Volume(kIn, kM), Volume(kIn, kN, DBTF_MEDIA), Volume(kOut, kM),
                                       Volume(kIn, kM)}));
}

TEST_F(VolumeBroadcasts, EditingADiscImagesEntryInsertsAndEjectsTheDisc) {
  const auto first = sonvera::testing::MakeCueImage(dir_, "first", sonvera::testing::ThreeTrackDisc(), "", "");
  const auto second =
      sonvera::testing::MakeCueImage(dir_, "second", {{400, 0, "sine 500 vol 0.5", "", ""}}, "", "");
  ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
  const std::string ini = HostConfigDir() + "/drives.ini";
  WriteAtomically(ini, "[Drives]\nM=" + first.cue + "\n");
  Table(Base());
  StartOnTable();
  // Another sheet: the disc is changed (ejected, then the other inserted).
  WriteAtomically(ini, "[Drives]\nM=" + second.cue + "\n");
  ASSERT_TRUE(WaitFor(2));
  // The entry gone, then back.
  WriteAtomically(ini, "[Drives]\n");
  ASSERT_TRUE(WaitFor(3));
  WriteAtomically(ini, "[Drives]\nM=" + first.cue + "\n");
  ASSERT_TRUE(WaitFor(4));
  EXPECT_FALSE(WaitFor(5, 300));
  EXPECT_EQ(g_seen, (std::vector<Seen>{Volume(kOut, kM, DBTF_MEDIA), Volume(kIn, kM, DBTF_MEDIA),
                                       Volume(kOut, kM, DBTF_MEDIA), Volume(kIn, kM, DBTF_MEDIA)}));
}

TEST_F(VolumeBroadcasts, ALetterPointedAtAnotherFolderIsRemovedAndArrivesAgain) {
  const std::string ini = HostConfigDir() + "/drives.ini";
  const std::string second = dir_ + "/second", disc = dir_ + "/disc", link = dir_ + "/link";
  for (const std::string& d : {stick_, second, disc}) fs::create_directory(d);
  fs::create_directory_symlink(disc, link);
  // `disc` is a mount point of a disc that is in already.
  Table(Base() + Line(60, disc, "iso9660"));
  StartOnTable();
  // Each step: M: remapped (N: stays as it is), and what the program hears.
  // A step that should be silent is followed by N:'s folder appearing or
  // going, whose broadcast shows the watch looked after the edit.
  struct Step {
    std::string folder;
    std::vector<Seen> expected;
  } steps[] = {
      // Another folder on the same file system.
      {second, {Volume(kOut, kM), Volume(kIn, kM)}},
      // drives.ini written again unchanged: nothing.
      {second, {}},
      // A folder on another mount that was there before.
      {disc, {Volume(kOut, kM), Volume(kIn, kM, DBTF_MEDIA)}},
      // A link to the folder the letter has already: no other folder.
      {link, {}},
      // Back to a folder of the root file system.
      {stick_, {Volume(kOut, kM, DBTF_MEDIA), Volume(kIn, kM)}},
  };
  bool otherThere = false;
  for (const Step& step : steps) {
    g_seen.clear();
    WriteAtomically(ini, "[Drives]\nM=" + step.folder + "\nN=" + other_ + "\n");
    std::vector<Seen> expected = step.expected;
    if (expected.empty()) {
      otherThere ? fs::remove(other_) : fs::create_directory(other_);
      expected.push_back(Volume(otherThere ? kOut : kIn, kN));
      otherThere = !otherThere;
    }
    ASSERT_TRUE(WaitFor(expected.size())) << step.folder;
    EXPECT_FALSE(WaitFor(expected.size() + 1, 300)) << step.folder;
    EXPECT_EQ(g_seen, expected) << step.folder;
  }
}

TEST_F(VolumeBroadcasts, RealTmpfsMountThroughTheKernelsTable) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  fs::create_directory(stick_);
  ASSERT_TRUE(StartVolumeBroadcasts());
  const auto mounted = sonvera::testing::RunTool({"mount", "-t", "tmpfs", "sonvera-test", stick_});
  if (mounted.exitCode != 0) GTEST_SKIP() << "tmpfs cannot be mounted here: " << mounted.err;
  const bool arrived = WaitFor(1);
  const auto unmounted = sonvera::testing::RunTool({"umount", stick_});
  ASSERT_EQ(unmounted.exitCode, 0) << unmounted.err;
  ASSERT_TRUE(arrived);
  ASSERT_TRUE(WaitFor(2));
  EXPECT_FALSE(WaitFor(3, 300));
  EXPECT_EQ(g_seen, (std::vector<Seen>{Volume(kIn, kM), Volume(kOut, kM)}));
}

}  // namespace
