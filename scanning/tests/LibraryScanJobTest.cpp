// The job a library scan start queues and the scan options it remembers in
// the per-user settings.
#include <gtest/gtest.h>

#include "config/SettingsLibrary.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/WatchFolders.h"

TEST(LibraryScanJob, SubFoldersGiveATreeWalkOtherwiseAFolderRead) {
  // Bit 0x01 alone picks the kind: 0x09 and 0x2B have it and give the tree walk, 0x08 and 0x28
  // lack it and give the single folder read.
  struct Case {
    DWORD flags;
    CMediaScanMessage2::EKind kind;
  } cases[] = {
      {0x09, CMediaScanMessage2::kNewFolderCheck},
      {0x08, CMediaScanMessage2::kReadNewFolder},
      {0x2B, CMediaScanMessage2::kNewFolderCheck},
      {0x28, CMediaScanMessage2::kReadNewFolder},
  };
  for (const Case& c : cases) {
    TScanRef<CMSM_JobWithPath> job = MakeLibraryScanJob(L"D:\\Musik\\", c.flags);
    ASSERT_NE(nullptr, job.Get());
    EXPECT_EQ(c.kind, job->GetKind()) << c.flags;
    // The job adds 0x40 to the flags it was given, so 0x09 comes back as 0x49 and 0x28 as 0x68.
    EXPECT_EQ(c.flags | 0x40u, job->GetOptions()) << c.flags;
    EXPECT_EQ(std::wstring(L"D:\\Musik\\"), std::wstring(job->GetPath()));
    if (c.kind == CMediaScanMessage2::kNewFolderCheck) {
      auto* walk = dynamic_cast<CMSM_NewFolderCheck*>(job.Get());
      ASSERT_NE(nullptr, walk);
      EXPECT_TRUE(walk->m_bViewLongPhaseText);
      EXPECT_EQ(1u, walk->GetFlags() & 1u);
    } else {
      auto* read = dynamic_cast<CMSM_ReadNewFolder*>(job.Get());
      ASSERT_NE(nullptr, read);
      EXPECT_EQ(0, read->m_nSourceType);
      EXPECT_TRUE(read->m_sourceName.IsEmpty());
    }
  }
}

TEST(LibraryScanJob, TheSettingsReachTheEngineOnlyOnceLoaded) {
  // The engine keeps these flags statically, beyond this test, so the value found here is put back
  // at the end.
  const DWORD before = CMediaScanEngine2::GetLastScanFlags();
  // Never loaded: 0 is no choice and the engine keeps what it has.
  g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(0);
  // A nonzero value, so that a setting of 0 wrongly applied to the engine would show.
  CMediaScanEngine2::SetLastScanFlags(0x09);
  ApplyScanSettingsToEngine();
  EXPECT_EQ(0x09u, CMediaScanEngine2::GetLastScanFlags());
  g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(0x29);
  g_regLirum_ScanAfterImport = 0;
  ApplyScanSettingsToEngine();
  EXPECT_EQ(0x29u, CMediaScanEngine2::GetLastScanFlags());
  EXPECT_FALSE(CMediaScanEngine2::GetScanAfterImport());
  // The watch folders' walks: the loudness bit and the analysis bit (scan
  // after import off) of the last choice, plus 0x41.
  EXPECT_EQ(0x69u, CMediaScanEngine2::ImportOptions());
  g_regLirum_ScanAfterImport = 1;
  ApplyScanSettingsToEngine();
  // From 0x29 the bits 0x20 and 0x08 count: 0x41 | 0x28 gave 0x69 above. With scan after import
  // on, 0x08 drops out and 0x41 | 0x20 leaves 0x61.
  EXPECT_EQ(0x61u, CMediaScanEngine2::ImportOptions());
  CMediaScanEngine2::SetLastScanFlags(before);
}

TEST(LibraryScanJob, WatchFolderKeysCompareWithoutCaseAndSeparatorForm) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* key;
  } cases[] = {
      {L"D:\\Musik", L"D:\\Musik\\"},
      {L"D:\\Musik\\", L"D:\\Musik\\"},
      {L"D:/Musik/Rock", L"D:\\Musik\\Rock\\"},
  };
  // Slashes become backslashes and the key ends in exactly one, whether or not the folder had it.
  // The letters keep their case in the key itself.
  for (const Case& c : cases)
    EXPECT_EQ(std::wstring(c.key), std::wstring(CWatchFolderMonitor::FolderKey(c.folder))) << c.folder;
}

#include <unistd.h>

#include <filesystem>

#include "disc/FSNotificationMgr.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

TEST(LibraryScanJob, WatchFoldersBeyondTheNotificationLimitOrMissingAreRefused) {
  const std::string root = sonvera::testing::TestRoot() + "/watchlimit-" + std::to_string(getpid());
  // Declared before the monitor, which holds its address, so it is destroyed after it.
  CFSNotificationMgr manager;
  CWatchFolderMonitor monitor;
  monitor.SetNotificationManager(&manager);
  // Creates the directory before naming it, since a missing folder is refused for its own reason.
  auto folder = [&](int i) {
    const std::string host = root + "/f" + std::to_string(i);
    std::filesystem::create_directories(host);
    return OvOSAL::OvString(sonvera::win32::HostToMappedPath(host).c_str());
  };
  // Stops at the first failure, because the refusal below means something only once the limit is
  // used up.
  for (int i = 0; i < CFSNotificationMgr::kMaxWatchedFolders; ++i) ASSERT_TRUE(monitor.Watch(folder(i))) << i;
  EXPECT_FALSE(monitor.Watch(folder(99))) << "beyond the manager's limit";
  EXPECT_FALSE(monitor.IsWatched(folder(99)));
  // Unwatched and watched again: the manager's watch still runs.
  monitor.Unwatch(folder(3));
  EXPECT_FALSE(monitor.IsWatched(folder(3)));
  EXPECT_TRUE(monitor.Watch(folder(3)));
  EXPECT_TRUE(monitor.IsWatched(folder(3)));
  // Built without folder(), which would create the directory.
  EXPECT_FALSE(monitor.Watch(OvOSAL::OvString(sonvera::win32::HostToMappedPath(root + "/fehlt").c_str())));
  monitor.Stop();
}
