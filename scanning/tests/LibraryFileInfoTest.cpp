// Records from the library on a private Firebird server: the file-system
// manager stores what it read from the disk, finds it again by path, gives
// an up-to-date entry without opening the file, re-reads a changed one
// keeping its id, and pending plays reach the library's counter.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "database/tests/WriteTestSupport.h"
#include "media/FileInfo.h"
#include "platform/testing/FileOpenWatch.h"
#include "platform/testing/Tool.h"
#include "platform/win32/system/Time.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/OrvelFM.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;

namespace {

bool HaveLame() { return sonvera::testing::RunTool({"sh", "-c", "command -v lame && command -v sox"}).exitCode == 0; }

std::wstring W(const OvOSAL::OvString& s) { return static_cast<const wchar_t*>(s); }

class LibraryScope {
 public:
  explicit LibraryScope(IFileInfoLibrary* library) { SetFileInfoLibrary(library); }
  ~LibraryScope() { SetFileInfoLibrary(nullptr); }
};

// An MP3 with a title on drive D: (a fixed disk of the test).
std::wstring MakeSong(const std::string& relative, const std::string& title) {
  MakeFolder('D', fs::path(relative).parent_path().string());
  const std::string mp3 = HostPath('D', relative), wav = mp3 + ".wav";
  EXPECT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", wav, "synth", "2", "sine", "440"})
                   .exitCode);
  EXPECT_EQ(0, sonvera::testing::RunTool({"lame", "--quiet", "--tt", title, wav, mp3}).exitCode);
  fs::remove(wav);
  std::wstring path = L"D:\\" + std::wstring(relative.begin(), relative.end());
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace

TEST(LibraryFileInfo, StoredRecordsAreFoundAgainAndUpToDateOnesAreNotOpened) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  const std::wstring path = MakeSong("Scan/Lib/song.mp3", "Vom Datentraeger");
  CFileInfo missing;
  EXPECT_FALSE(library.ReadFileInfo(path.c_str(), missing)) << "not in the library yet";

  // Read from the disk and stored (a store mode is given).
  CFileInfo first;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), first, 0, nullptr, 1, 1));
  ASSERT_TRUE(first.HasFileID());
  const int id = first.GetFileID();
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(id)));
  EXPECT_EQ("Vom Datentraeger",
            Scalar("SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(id)).value_or("<none>"));

  CFileInfo back;
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), back));
  EXPECT_EQ(id, back.GetFileID());
  EXPECT_EQ(first.GetFileSize(), back.GetFileSize());
  EXPECT_EQ(0, CompareFileTime(&first.GetModified(), &back.GetModified()));
  EXPECT_EQ(L"Vom Datentraeger", W(back.GetTitle()));
  EXPECT_EQ(4u, back.GetFileType());
  EXPECT_NEAR(first.GetStreamLength() / 1e7, back.GetStreamLength() / 1e7, 0.001);

  // The library's own title shows: the record comes from the library and the
  // file is not opened.
  Exec("UPDATE T_Files SET C_Title='Aus der Bibliothek' WHERE C_FileID=" + std::to_string(id));
  sonvera::testing::FileOpenWatch watch(HostPath('D', "Scan/Lib/song.mp3"));
  ASSERT_TRUE(watch.IsWatching());
  CFileInfo second;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), second, 0, nullptr, 0, 1));
  EXPECT_EQ(0, watch.TakeOpens());
  EXPECT_EQ(L"Aus der Bibliothek", W(second.GetTitle()));
  EXPECT_EQ(id, second.GetFileID());

  // A newer file is read again, keeps its id and is stored again.
  const std::string host = HostPath('D', "Scan/Lib/song.mp3");
  fs::last_write_time(host, fs::last_write_time(host) + std::chrono::seconds(10));
  CFileInfo third;
  ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), third, 0, nullptr, 1, 1));
  EXPECT_GT(watch.TakeOpens(), 0);
  EXPECT_EQ(L"Vom Datentraeger", W(third.GetTitle()));
  EXPECT_EQ(id, third.GetFileID());
  EXPECT_EQ("Vom Datentraeger",
            Scalar("SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(id)).value_or("<none>"));
  CFileInfo stored;
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), stored));
  EXPECT_EQ(0, CompareFileTime(&third.GetModified(), &stored.GetModified()));
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(id)));
}

TEST(LibraryFileInfo, PendingPlaysReachTheCounter) {
  if (!HaveLame()) GTEST_SKIP() << "lame or sox missing";
  CLibraryFileInfo library(Library::Get().access);
  const std::wstring path = MakeSong("Scan/Plays/p.mp3", "Gespielt");
  CFileInfo record;
  {
    LibraryScope scope(&library);
    ASSERT_EQ(1, COrvelFM::GetInstance()->GetFileInfo(path.c_str(), record, 0, nullptr, 1, 1));
  }
  ASSERT_TRUE(record.HasFileID());
  record.CountPlay();
  record.CountPlay();
  ASSERT_TRUE(library.FlushFileInfo(record));
  EXPECT_EQ(0, record.GetPendingPlayCount());
  EXPECT_EQ(2, record.GetStoredPlayCount());
  EXPECT_EQ("2", Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(record.GetFileID()))
                     .value_or("<none>"));
  record.CountPlay();
  ASSERT_TRUE(library.FlushFileInfo(record));
  CFileInfo back;
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), back));
  EXPECT_EQ(3, back.GetStoredPlayCount());
}

TEST(LibraryFileInfo, WithoutAConnectionThereIsNoLibrary) {
  CLibraryFileInfo none(nullptr);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_FALSE(none.EnsureOpen());
  CFileInfo record;
  EXPECT_FALSE(none.ReadFileInfo(L"D:\\x.mp3", record));
  EXPECT_FALSE(none.StoreScannedFileInfo(record, nullptr, 1));
  record.CountPlay();
  EXPECT_FALSE(none.FlushFileInfo(record));
  EXPECT_EQ(1, record.GetPendingPlayCount());
  // The program's library before any access map exists: not open, and
  // asking does not make one.
  std::unique_ptr<CLibraryFileInfo> threads(CLibraryFileInfo::CreateForThreads());
  EXPECT_FALSE(threads->IsOpen());
  EXPECT_FALSE(threads->ReadFileInfo(L"D:\\x.mp3", record));
  EXPECT_FALSE(threads->IsOpen());
}
