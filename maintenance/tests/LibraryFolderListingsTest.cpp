// The library's snapshots of a folder on the engine's own private server:
// the files and direct sub-folders the library holds there, found by name
// without regard to case, the write times beside isql-fb's, nothing for a
// folder the library does not hold and nothing before the library is open.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "foundation/OvPath.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryFolderListings.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

using sonvera::testing::RunTool;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("listings"); }

sonvera::testing::ToolResult Isql(const std::string& statements) {
  auto map = Map();
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(map->GetDatabaseFile().ToString()),
                                sonvera::win32::MapPurpose::Create, host);
  return RunTool({"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + host}, statements + "\nQUIT;\n",
                 {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
}

using maintenancetest::HaveIsql;

HRESULT WriteRow(const std::wstring& path, const std::wstring& artist) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(2048);
  write->SetArtist(artist.c_str());
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

std::filesystem::path Root() { return std::filesystem::path(sonvera::testing::TestRoot()) / "listings"; }

std::wstring Mapped(const std::string& relative) {
  return sonvera::win32::HostToMappedPath((Root() / relative).string());
}

OvOSAL::OvFileSystemItem Entry(const std::wstring& path) { return OvOSAL::OvFileSystemItem(OvOSAL::OvPath(path.c_str())); }

// Logs the engine out when the case ends, however it ends: the library is
// closed again for the cases after it (the server runs on until the end).
struct LogoutAtEnd {
  LogoutAtEnd() = default;
  LogoutAtEnd(const LogoutAtEnd&) = delete;
  LogoutAtEnd& operator=(const LogoutAtEnd&) = delete;
  ~LogoutAtEnd() { ovdba::CDBAccessMap::LogoutGlobalMap(); }
};

}  // namespace

// Before the library is open nothing is read: the snapshots stay empty.
TEST(LibraryFolderListings, StayEmptyWhileTheLibraryIsClosed) {
  ASSERT_FALSE(CDatabaseHandler::GetInstance().IsOpen());
  const std::wstring folder = Mapped("") + L"\\";
  EXPECT_EQ(CDBDirInfos(folder.c_str()).GetCount(), 0u);
  EXPECT_EQ(CDBDirDirs(folder.c_str()).GetCount(), 0u);
  EXPECT_EQ(CDBDirWriteTimes(folder.c_str()).GetCount(), 0u);
}

TEST(LibraryFolderListings, AnswerForTheFolderTheLibraryHolds) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  namespace fs = std::filesystem;
  fs::remove_all(Root());
  for (const char* name : {"Album/Eins.mp3", "Album/Zwei.mp3", "Album/Neu.mp3", "Album/Sub/Drei.mp3",
                           "Album/Sub/Tiefer/Vier.mp3", "Other/Fünf.mp3"}) {
    fs::create_directories((Root() / name).parent_path());
    std::ofstream(Root() / name, std::ios::binary) << std::string(2048, 'x');
  }
  const LogoutAtEnd logout;
  ASSERT_EQ(Open(), 0);
  for (const char* name : {"Album/Eins.mp3", "Album/Zwei.mp3", "Album/Sub/Drei.mp3", "Album/Sub/Tiefer/Vier.mp3"})
    ASSERT_EQ(WriteRow(Mapped(name), sonvera::win32::Utf8ToWide(fs::path(name).stem().string())), 0) << name;
  const std::wstring album = Mapped("Album") + L"\\";

  // The two files of the folder, not those of its sub-folders.
  CDBDirInfos infos(album.c_str());
  EXPECT_EQ(infos.GetCount(), 2u);
  struct Case {
    const char* entry;  // as the list reads it
    bool existingOnly;
    bool library;  // the snapshot's record
    bool found;
  } cases[] = {
      {"Album/Eins.mp3", true, true, true},   {"Album/EINS.MP3", true, true, true},
      {"Album/Zwei.mp3", false, true, true},  {"Album/Neu.mp3", true, false, false},
      {"Album/Neu.mp3", false, false, true},
  };
  for (const Case& c : cases) {
    CFileInfo* record = infos.Lookup(Entry(Mapped(c.entry)), c.existingOnly);
    ASSERT_EQ(record != nullptr, c.found) << c.entry;
    if (record == nullptr) continue;
    EXPECT_EQ(record->HasFileID(), c.library) << c.entry;
    // The snapshot keeps its own records; a new one is the caller's.
    EXPECT_EQ(record->GetRefCount(), c.library ? 1 : 0) << c.entry;
    if (!c.library) delete record;
  }

  // Only the direct sub-folder the library holds; ".." is the parent. The
  // sub-folder's record carries what its row keeps: hidden, its volume.
  CDatabaseHandler::GetInstance().SetDirectoryFlag((Mapped("Album/Sub") + L"\\").c_str(), 0x2, true);
  CDBDirDirs dirs(album.c_str());
  EXPECT_EQ(dirs.GetCount(), 1u);
  CFileInfo* sub = dirs.Lookup(Entry(Mapped("Album/SUB") + L"\\"));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetRefCount(), 1);
  EXPECT_TRUE(sub->IsHidden());
  EXPECT_TRUE(sub->HasLibraryVolumeId());
  CDatabaseHandler::GetInstance().SetDirectoryFlag((Mapped("Album/Sub") + L"\\").c_str(), 0x2, false);
  CFileInfo* parent = MakeFolderRecord(L"..", album.c_str());
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(parent->GetName())), L"[..]");
  delete parent;

  // The write times the library keeps, as isql-fb reads them.
  CDBDirWriteTimes times(album.c_str());
  EXPECT_EQ(times.GetCount(), 2u);
  CFileInfo* eins = infos.Lookup(Entry(Mapped("Album/Eins.mp3")), true);
  ASSERT_NE(eins, nullptr);
  SYSTEMTIME time{};
  ASSERT_TRUE(times.Lookup(eins, time));
  const auto run = Isql(
      "SET LIST ON;\nSELECT EXTRACT(YEAR FROM f.C_LastDBWriteTime) || '-' || EXTRACT(MONTH FROM f.C_LastDBWriteTime) || "
      "'-' || EXTRACT(DAY FROM f.C_LastDBWriteTime) || ' ' || EXTRACT(HOUR FROM f.C_LastDBWriteTime) || ':' || "
      "EXTRACT(MINUTE FROM f.C_LastDBWriteTime) || ':' || CAST(FLOOR(EXTRACT(SECOND FROM f.C_LastDBWriteTime)) AS INTEGER) "
      "AS T FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE n.C_Filename = 'Eins.mp3';");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ostringstream mine;
  mine << time.wYear << '-' << time.wMonth << '-' << time.wDay << ' ' << time.wHour << ':' << time.wMinute << ':'
       << time.wSecond;
  EXPECT_NE(run.out.find("T " ), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(mine.str()), std::string::npos) << run.out << " vs " << mine.str();
  EXPECT_EQ(time.wMilliseconds, 0);
  EXPECT_FALSE(times.Lookup(nullptr, time));

  // A folder the library does not hold.
  const std::wstring other = Mapped("Other") + L"\\";
  CDBDirInfos none(other.c_str());
  EXPECT_EQ(none.GetCount(), 0u);
  EXPECT_EQ(none.Lookup(Entry(Mapped("Other/Fünf.mp3")), true), nullptr);
  EXPECT_EQ(CDBDirDirs(other.c_str()).GetCount(), 0u);
  EXPECT_EQ(CDBDirWriteTimes(other.c_str()).GetCount(), 0u);
}
