// The examination reads a sound file with its drive locked: a drive that
// goes away while the file is being read is taken away by the drive manager
// only once the examination is done. The reader's opens of the file are held
// by a fanotify permission watch on that one file (which needs the
// privilege to watch), so that the test looks at the drive while the
// examination stands inside its read.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "disc/DriveManager.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

namespace {

constexpr int kK = 10;  // K:

void WriteDrives(const std::string& lines) {
  const std::string path = sonvera::win32::HostConfigDir() + "/drives.ini";
  fs::create_directories(sonvera::win32::HostConfigDir());
  std::ofstream(path + ".new") << "[Drives]\n" << lines;
  fs::rename(path + ".new", path);
}

bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* tool : tools)
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

// Whether another thread can take the drive's lock within `wait`; the
// thread that tries is handed back (it may still wait for the lock).
std::unique_ptr<std::thread> TryLock(CDriveManager& drives, std::atomic<bool>& taken) {
  return std::make_unique<std::thread>([&drives, &taken] {
    CLockedDrivePtr<CManagedDrive> drive;
    drives.LockDrive(kK, drive);
    taken = true;
  });
}

bool Within(const std::atomic<bool>& flag, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (!flag && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return flag;
}

}  // namespace

TEST(FmExamineDriveLock, ADriveThatGoesMidReadIsTakenAwayAfterTheExamination) {
  if (!HaveTools({"sox", "lame"})) GTEST_SKIP() << "sox or lame missing";
  const std::string dir = sonvera::testing::TestRoot() + "/fm-drivelock";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = dir + "/tone.mp3";
  ASSERT_EQ(0, RunTool({"sox", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/tone.wav", "synth", "3",
                        "sine", "440"})
                   .exitCode);
  ASSERT_EQ(0, RunTool({"lame", "--quiet", "-b", "128", dir + "/tone.wav", file}).exitCode);

  const int watch = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (watch < 0) GTEST_SKIP() << "no fanotify permission watch here";
  if (fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, file.c_str()) != 0) {
    close(watch);
    GTEST_SKIP() << "the file cannot be watched";
  }

  WriteDrives("K=" + dir + "\n");
  CDriveManager& drives = *CDriveManager::GetInstance();
  {
    CLockedDrivePtr<CManagedDrive> drive;
    ASSERT_TRUE(drives.LockDrive(kK, drive));
  }

  std::atomic<bool> examined{false};
  CFileInfo record;
  int result = -1;
  std::thread examination([&] {
    result = COrvelFM::GetInstance()->GetFileInfo(L"K:\\tone.mp3", record, 0, nullptr, 0, 0);
    examined = true;
  });

  // Every open of the file waits here until it is allowed. At each one:
  // is the drive locked (another thread cannot take it)? At the first
  // locked one the drive goes: its letter leaves the drive map, and the
  // manager's refresh must wait for the examination.
  int opens = 0, lockedOpens = 0;
  bool removalWaited = false;
  std::atomic<bool> removed{false};
  std::unique_ptr<std::thread> removal;
  std::vector<std::unique_ptr<std::thread>> probes;
  std::vector<std::unique_ptr<std::atomic<bool>>> taken;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!examined && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 20) <= 0) continue;
    alignas(fanotify_event_metadata) char buffer[4096];
    ssize_t left = read(watch, buffer, sizeof(buffer));
    for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); left > 0 && FAN_EVENT_OK(event, left);
         event = FAN_EVENT_NEXT(event, left)) {
      if (event->fd < 0) continue;
      if (event->pid == getpid()) {
        ++opens;
        taken.push_back(std::make_unique<std::atomic<bool>>(false));
        probes.push_back(TryLock(drives, *taken.back()));
        const bool locked = !Within(*taken.back(), std::chrono::milliseconds(300));
        if (locked) ++lockedOpens;
        if (locked && removal == nullptr) {
          WriteDrives("");
          removal = std::make_unique<std::thread>([&] {
            drives.RefreshLogicalDrives();
            removed = true;
          });
          removalWaited = !Within(removed, std::chrono::milliseconds(300));
        }
      }
      fanotify_response allow{event->fd, FAN_ALLOW};
      (void)!write(watch, &allow, sizeof(allow));
      close(event->fd);
    }
  }
  close(watch);  // any open still held is allowed
  examination.join();
  for (auto& probe : probes) probe->join();
  if (removal != nullptr) removal->join();
  WriteDrives("");

  EXPECT_EQ(1, result);
  EXPECT_GE(opens, 1);
  // The reader's open came with the drive locked, and the removal waited.
  EXPECT_GE(lockedOpens, 1);
  EXPECT_TRUE(removalWaited);
  EXPECT_TRUE(removed);
  // The file was read whole: its type and its length (3 s of frames).
  EXPECT_EQ(4u, record.GetFileType());
  ASSERT_TRUE(record.HasStreamLength());
  EXPECT_NEAR(3.0, record.GetStreamLength() / 1e7, 0.06);
  // And the drive is gone now.
  CLockedDrivePtr<CManagedDrive> drive;
  EXPECT_FALSE(drives.LockDrive(kK, drive));
}
