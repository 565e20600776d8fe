// BackupLibrary of a library of generated records beside the bare engine
// tools: gbak -b of the same database, then zip of its backup. Runs on the
// engine's own private server (started and ended by the program); prints
// both times and their ratio.
//   SONVERA_TEST_ROOT=<folder> bench_library_backup [--gtest_filter=...]
//   (BENCH_RECORDS=N sets the number of records, 10 000 by default)

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchTools.h"
#include "database/DBAccessMap.h"
#include "database/Write.h"
#include "maintenance/LibraryBackup.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Registered during static initialisation, so the private server is up before the test body runs.
// GoogleTest owns the object and deletes it; the pointer itself is never read.
[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

// Writes the records one by one but commits in batches of 500, plus once after the last: a count
// of 1200 commits after records 499, 999 and 1199. A count of 0 writes nothing and returns 0.
HRESULT WriteRecords(int count) {
  for (int i = 0; i < count; ++i) {
    ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
    if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
    const LONGLONG written = 128835000000000000LL + i;
    // A hundred titles share a folder: record 250 becomes "Folder 2\Title 250.mp3". The title
    // number keeps every path distinct.
    const std::wstring path = L"D:\\Bench\\Folder " + std::to_wstring(i / 100) + L"\\Title " + std::to_wstring(i) + L".mp3";
    write->SetPath(path.c_str());
    // Made-up files on a made-up fixed disk.
    write->SetLocation(ovdba::ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x0B0C0DE0u);
    write->SetVolumeName(L"Bench");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    write->SetLastWriteTime(&written);
    write->SetFilesize(4096 + i);
    write->SetTitle((L"Title " + std::to_wstring(i)).c_str());
    // Artists and albums repeat with different periods, while titles stay unique: record 400 gets
    // "Artist 12" and "Album 89".
    write->SetArtist((L"Artist " + std::to_wstring(i % 97)).c_str());
    write->SetAlbum((L"Album " + std::to_wstring(i % 311)).c_str());
    write->SetGenre(i % 2 ? L"Jazz" : L"Rock");
    HRESULT result = write->Execute();
    if (result == 0 && (i % 500 == 499 || i + 1 == count)) result = write->Commit();
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace

TEST(LibraryBackupBench, BackupLibraryBesideGbakAndZip) {
  const char* wanted = std::getenv("BENCH_RECORDS");
  // atoi yields 0 for text that is no number, so such a value, like a negative one, falls back to
  // 10000.
  const int records = wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 10000;
  const std::string log = sonvera::testing::TestRoot() + "/backup-bench-engine.log";
  ASSERT_EQ(Map()->Login(4, sonvera::win32::HostToMappedPath(log).c_str(), false), 0);
  ASSERT_EQ(WriteRecords(records), 0);

  const std::string folder = sonvera::testing::TestRoot() + "/backup-bench";
  // Leftovers of an earlier run must go first: zip would update an existing archive instead of
  // starting a new one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::wstring archive = sonvera::win32::HostToMappedPath(folder + "/Backup.ovcdb");
  std::wstring error;
  // The clock starts after the records are written, so only the backup is measured.
  const auto start = bench::Clock::now();
  ASSERT_EQ(BackupLibrary(archive.c_str(), nullptr, error), 0) << sonvera::win32::WideToUtf8(error);
  const double ours = bench::Seconds(bench::Clock::now() - start);

  auto map = Map();
  // gbak takes its login from these two environment variables, so the command line carries none.
  const std::vector<std::string> credentials = {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()),
                                                "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())};
  const std::string fbk = folder + "/bare.fbk";
  // One clock spans both tools, since their sum is the counterpart of BackupLibrary.
  const auto bare = bench::Clock::now();
  const auto gbak = sonvera::testing::RunTool(
      {"gbak", "-b", map->GetIbppServerName() + ":" + maintenancetest::DatabaseFileHost(), fbk}, "", credentials);
  ASSERT_EQ(gbak.exitCode, 0) << gbak.err;
  const auto zip = sonvera::testing::RunTool({"zip", "-q", "-j", folder + "/bare.zip", fbk});
  ASSERT_EQ(zip.exitCode, 0) << zip.err;
  const double reference = bench::Seconds(bench::Clock::now() - bare);

  std::printf("BackupLibrary of %d records: %.3f s\n", records, ours);
  std::printf("gbak -b plus zip of the same library: %.3f s\n", reference);
  // Above 1 means BackupLibrary took longer: 3.0 s against 2.0 s prints 1.50. The ratio is only
  // printed; no value fails the test.
  if (reference > 0) std::printf("ratio: %.2f\n", ours / reference);
}
