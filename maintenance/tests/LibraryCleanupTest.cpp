// The library clean-up on the engine's own private server: a library of
// records whose files exist and of records whose files the test deleted;
// afterwards isql-fb lists only what must stay, and a volume that is not
// mounted keeps or loses its rows as the user answered.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryCleanup.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"

using sonvera::testing::RunTool;

namespace {

constexpr const wchar_t* kServiceName = L"FirebirdServerORVELInstance";

class CleanupEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ovdba::InstallDBDesign(); }
  void TearDown() override {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (ovdba::CDBAccessMap::GetInstance(map, true)) {
      ovdba::CErrorStatus status;
      map->ShutdownServer(status);
    }
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager) {
      SC_HANDLE service = OpenServiceW(manager, kServiceName, DELETE);
      if (service) {
        DeleteService(service);
        CloseServiceHandle(service);
      }
      CloseServiceHandle(manager);
    }
  }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new CleanupEnvironment);

ovdba::TOVDBPtr<ovdba::CDBAccessMap> Map() {
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ovdba::CDBAccessMap::GetInstance(map, true);
  return map;
}

HRESULT Open() {
  return CDatabaseHandler::GetInstance().Open([] {
    const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/cleanup-engine.log");
    const HRESULT r = Map()->Login(4, log.c_str(), false);
    // The extensions know their media types, as after the program's start.
    if (r == 0) scanning::SyncLibraryExtensions(Map().Get());
    return r;
  });
}

std::string DatabaseFileHost() {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(Map()->GetDatabaseFile().ToString()),
                                sonvera::win32::MapPurpose::Create, host);
  return host;
}

sonvera::testing::ToolResult Isql(const std::string& statements) {
  auto map = Map();
  return RunTool({"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + DatabaseFileHost()},
                 statements + "\nQUIT;\n",
                 {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
}

bool HaveIsql() { return RunTool({"sh", "-c", "command -v isql-fb"}).exitCode == 0; }

// The file names isql-fb lists for the rows that match `where`.
std::multiset<std::string> NamesWhere(const std::string& where) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT n.C_Filename AS NAME FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE " + where + ";");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::multiset<std::string> names;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("NAME ", 0) != 0) continue;
    const size_t value = line.find_first_not_of(' ', 4);
    names.insert(value == std::string::npos ? "" : line.substr(value));
  }
  return names;
}

std::multiset<std::string> NamesInFolder(const std::string& folder) {
  return NamesWhere("d.C_Directory LIKE '%\\" + folder + "\\%'");
}

std::multiset<std::string> NamesOnVolume(DWORD serial) {
  return NamesWhere("v.C_VolumeSerial = " + std::to_string(serial));
}

// A row for a file at a real (mapped) path, or on a removable volume that
// is not mounted when `serial` is given (a fixed disk taken away).
HRESULT WriteRow(const std::wstring& path, DWORD serial = 0, DWORD fileFlags = 0) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  if (serial != 0) {
    write->SetLocation(ovdba::ovdbvlLocalFixedHD);
    write->SetVolumeSerial(serial);
    write->SetVolumeName(L"Away Disk");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
  }
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  if (fileFlags != 0) write->AddFileFlags(fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

struct Question {
  std::wstring name;
  std::wstring root;
  int records = -1;
  bool canCancel = true;
  int calls = 0;
};
Question g_asked;
int g_answer = 0;

int Answer(const wchar_t* name, const wchar_t* root, int records, bool canCancel) {
  g_asked.name = name;
  g_asked.root = root;
  g_asked.records = records;
  g_asked.canCancel = canCancel;
  ++g_asked.calls;
  return g_answer;
}

struct Case {
  const char* folder;
  int answer;          // to the question about the volume that is not mounted
  bool collected;      // the collection ends normally
  bool awayRowsKept;   // the volume's rows after the clean-up
};

class LibraryCleanup : public ::testing::TestWithParam<Case> {};

// The rows of deleted songs and stored playlists leave the library; the rows
// of files that exist stay, and so do a film's and a picture's rows, which
// the clean-up does not look after, whether their files exist or not.
TEST_P(LibraryCleanup, RemovesTheRowsOfDeletedFilesAndKeepsTheRest) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  const Case& c = GetParam();
  ASSERT_EQ(Open(), 0);
  // A library without the rows an earlier case of the program left (a
  // cancelled clean-up keeps the rows of its deleted files).
  const auto emptied = Isql("DELETE FROM T_Files;\nCOMMIT;");
  ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
  ASSERT_EQ(emptied.err, "");
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / c.folder;
  fs::remove_all(root);
  const std::vector<std::string> stays = {"Stays.mp3", "Stays Film.avi", "Stays List.ovpl", "Sub/Stays Too.mp3"};
  const std::vector<std::string> deleted = {"Gone.mp3",         "Gone Film.avi",  "Gone Picture.jpg",
                                            "Gone List.ovpl",   "Gone/Gone Too.mp3", "Gone/Deeper/Gone Deep.ogg",
                                            "Sub/Gone Also.mp3"};
  for (const auto* list : {&stays, &deleted})
    for (const std::string& name : *list) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name, std::ios::binary) << std::string(4096, 'x');
      ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath((root / name).string())), 0) << name;
    }
  for (const std::string& name : deleted) fs::remove(root / name);
  fs::remove_all(root / "Gone");

  // A disk that is not mounted: two songs and a hidden one.
  const DWORD serial = 0x0C1EA000u + static_cast<DWORD>(c.answer + 10);
  const std::wstring away = L"\\" + sonvera::win32::Utf8ToWide(c.folder) + L" Away\\";
  ASSERT_EQ(WriteRow(L"E:" + away + L"One.mp3", serial), 0);
  ASSERT_EQ(WriteRow(L"E:" + away + L"Two.mp3", serial), 0);
  ASSERT_EQ(WriteRow(L"E:" + away + L"Hidden.mp3", serial, 0x2), 0);
  const std::multiset<std::string> awayRows = {"Hidden.mp3", "One.mp3", "Two.mp3"};
  ASSERT_EQ(NamesOnVolume(serial), awayRows);
  const std::multiset<std::string> before = NamesInFolder(c.folder);
  ASSERT_EQ(before.size(), stays.size() + deleted.size());

  g_answer = c.answer;
  g_asked = Question();
  auto* old = CScanDisplacedDBFiles::SetMissingVolumeQuestion(&Answer);
  CScanDisplacedDBFiles scanner(nullptr);
  const bool collected = scanner.CollectLibrary();
  CScanDisplacedDBFiles::SetMissingVolumeQuestion(old);
  ASSERT_EQ(collected, c.collected);

  // The disk was asked about by its name, with its two visible songs and
  // without a cancel where no dialog could offer one.
  EXPECT_GE(g_asked.calls, 1);
  EXPECT_EQ(g_asked.name, L"Away Disk");
  EXPECT_EQ(g_asked.records, 2);
  EXPECT_FALSE(g_asked.canCancel);

  if (!c.collected) {
    EXPECT_EQ(NamesInFolder(c.folder), before);
    EXPECT_EQ(NamesOnVolume(serial), awayRows);
    return;
  }
  // The deleted songs, the stored playlist and the songs of the deleted
  // folder tree.
  EXPECT_EQ(scanner.GetMissingCount(), 5);
  EXPECT_EQ(scanner.GetRemoveCount(), 5);
  // Nothing is written before the changes are applied.
  EXPECT_EQ(NamesInFolder(c.folder), before);

  std::wstring errors;
  EXPECT_TRUE(scanner.ApplyChanges(&errors));
  EXPECT_EQ(errors, L"");
  const std::multiset<std::string> expected = {"Stays.mp3",     "Stays Film.avi", "Stays List.ovpl",
                                               "Stays Too.mp3", "Gone Film.avi",  "Gone Picture.jpg"};
  EXPECT_EQ(NamesInFolder(c.folder), expected);
  EXPECT_EQ(NamesOnVolume(serial), c.awayRowsKept ? awayRows : std::multiset<std::string>());

  // A second run finds nothing more to do.
  CScanDisplacedDBFiles again(nullptr);
  old = CScanDisplacedDBFiles::SetMissingVolumeQuestion(&Answer);
  g_answer = 0;
  ASSERT_TRUE(again.CollectLibrary());
  CScanDisplacedDBFiles::SetMissingVolumeQuestion(old);
  EXPECT_EQ(again.GetRemoveCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Volumes, LibraryCleanup,
                         ::testing::Values(Case{"cleanup-keep", 0, true, true},
                                           Case{"cleanup-remove", 1, true, false},
                                           Case{"cleanup-cancel", -1, false, true}),
                         [](const auto& info) {
                           return std::string(info.param.answer == 0    ? "KeepTheVolume"
                                              : info.param.answer == 1 ? "RemoveTheVolume"
                                                                       : "CancelTheQuestion");
                         });

}  // namespace
