// The duplicate search over a real library on the engine's own private
// server: MP3 files made by sox and lame, two of them byte copies, two with the
// same artist and title written differently. For each method mask the
// groups must be exactly the expected ones; sha1sum judges the copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/ArtistNameKey.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/DuplicateFinder.h"
#include "maintenance/DuplicateSearch.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kServiceName = L"FirebirdServerORVELInstance";

class DuplicatesEnvironment : public ::testing::Environment {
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
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new DuplicatesEnvironment);

ovdba::TOVDBPtr<ovdba::CDBAccessMap> Map() {
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  ovdba::CDBAccessMap::GetInstance(map, true);
  return map;
}

HRESULT Open() {
  return CDatabaseHandler::GetInstance().Open([] {
    const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/duplicates-engine.log");
    const HRESULT r = Map()->Login(4, log.c_str(), false);
    if (r == 0) scanning::SyncLibraryExtensions(Map().Get());
    return r;
  });
}

HRESULT WriteRow(const std::wstring& path, DWORD fileFlags = 0) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  if (fileFlags != 0) write->AddFileFlags(fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

fs::path Root() { return fs::path(sonvera::testing::TestRoot()) / "duplicates"; }

std::string Sha1(const fs::path& file) {
  const auto run = RunTool({"sha1sum", file.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out.substr(0, run.out.find(' '));
}

// A tagged MP3 of a sine tone (sox, then lame).
void MakeSong(const std::string& name, const std::string& artist, const std::string& title, int frequency) {
  const fs::path file = Root() / name;
  fs::create_directories(file.parent_path());
  const std::string wav = file.string() + ".wav";
  auto run = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine",
                      std::to_string(frequency)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  run = RunTool({"lame", "--quiet", "-b", "128", "--ta", artist, "--tt", title, wav, file.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  fs::remove(wav);
}

bool HaveTools() {
  return RunTool({"sh", "-c", "command -v sox && command -v lame && command -v sha1sum"}).exitCode == 0;
}

// The library's songs: the byte copy, the same title written twice, and
// files the tags must never group (no artist, no title).
class DuplicateSearch : public ::testing::TestWithParam<int> {
 public:
  static void SetUpTestSuite() {
    if (!HaveTools()) return;
    fs::remove_all(Root());
    MakeSong("A/Alpha One.mp3", "Alpha", "One", 440);
    fs::create_directories(Root() / "B");
    fs::copy_file(Root() / "A/Alpha One.mp3", Root() / "B/Alpha One.mp3");
    MakeSong("A/Bravo Two.mp3", "Bravo", "Two", 550);
    MakeSong("C/Bravo Two (live).mp3", "The Bravo", "two", 660);
    MakeSong("C/No Artist.mp3", "", "Two", 770);
    MakeSong("C/Charlie.mp3", "Charlie", "", 880);
    MakeSong("B/Charlie.mp3", "Charlie", "", 990);
    ASSERT_EQ(Open(), 0);
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
      if (entry.is_regular_file()) {
        ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath(entry.path().string())), 0) << entry.path();
      }
    }
    // A hidden row of a byte copy is no candidate.
    fs::copy_file(Root() / "A/Alpha One.mp3", Root() / "C/Alpha One (hidden).mp3");
    ASSERT_EQ(WriteRow(sonvera::win32::HostToMappedPath((Root() / "C/Alpha One (hidden).mp3").string()), 0x2), 0);
    s_ready = true;
  }
  static bool s_ready;
};
bool DuplicateSearch::s_ready = false;

std::string Relative(const CFileInfo* file) {
  std::string host;
  sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(file->GetPath().ToString()),
                                sonvera::win32::MapPurpose::Existing, host);
  return fs::relative(host, Root()).string();
}

// A group as its files (relative paths) with their kinds, the master
// with kind 0 first.
using Group = std::map<std::string, int>;

struct Expected {
  int mask;
  std::set<Group> groups;
};

const Group kCopies2 = {{"A/Alpha One.mp3", 2}, {"B/Alpha One.mp3", 2}};
const Group kCopies4 = {{"A/Alpha One.mp3", 4}, {"B/Alpha One.mp3", 4}};
const Group kBravo4 = {{"A/Bravo Two.mp3", 4}, {"C/Bravo Two (live).mp3", 4}};

TEST_P(DuplicateSearch, GroupsExactlyTheTitlesTheMethodsFind) {
  if (!HaveTools()) GTEST_SKIP() << "sox, lame and sha1sum are needed";
  ASSERT_TRUE(s_ready);
  static const std::map<int, std::set<Group>> kTable = {
      {2, {kCopies2}},            // identical content only
      {4, {kCopies4, kBravo4}},   // same tags only: the copies have equal tags too
      {6, {kCopies2, kBravo4}},   // the program's search: content first, then tags
      {1, {kCopies2, kBravo4}},   // every criterion (similar sound finds nothing here)
      {8, {}},                    // similar sound alone: no analysis, no group
  };
  const int mask = GetParam();
  CFileSearchDescriptionDoublet search;
  search.SetMethod(mask);
  search.SetSearchOnDisk(0);
  search.SetOption(0);
  search.StartClock();
  search.Run(nullptr);
  ASSERT_NE(search.GetResult(), nullptr);

  std::set<Group> found;
  for (CSearchExDoubletResultData* data : search.GetResult()->CollectGroups()) {
    ASSERT_EQ(GetSearchKindOf(data->GetMaster()), 0);
    ASSERT_FALSE(data->GetDuplicates().empty());
    const int kind = GetSearchKindOf(data->GetDuplicates().front().Get());
    Group group = {{Relative(data->GetMaster()), kind}};
    const std::string masterSha = Sha1(Root() / Relative(data->GetMaster()));
    for (const CFileRef& file : data->GetDuplicates()) {
      EXPECT_EQ(GetSearchKindOf(file.Get()), kind);
      group[Relative(file.Get())] = GetSearchKindOf(file.Get());
      // A copy by content has the master's bytes.
      if (kind == 2) {
        EXPECT_EQ(Sha1(Root() / Relative(file.Get())), masterSha) << Relative(file.Get());
      }
    }
    found.insert(group);
  }
  EXPECT_EQ(found, kTable.at(mask)) << "mask " << mask;
}

INSTANTIATE_TEST_SUITE_P(Masks, DuplicateSearch, ::testing::Values(2, 4, 6, 1, 8),
                         [](const auto& info) { return "Mask" + std::to_string(info.param); });

// A file that cannot be read has no digest: it equals no file, not even an
// empty one (whose content would be the same as "nothing read").
TEST(DuplicateDigest, AFileThatCannotBeReadEqualsNothing) {
  const fs::path folder = fs::path(sonvera::testing::TestRoot()) / "digest";
  fs::create_directories(folder);
  std::ofstream(folder / "empty.mp3").close();
  std::ofstream(folder / "same1.mp3", std::ios::binary) << "the same bytes";
  std::ofstream(folder / "same2.mp3", std::ios::binary) << "the same bytes";
  std::ofstream(folder / "other.mp3", std::ios::binary) << "other bytes!!!";
  auto digest = [&](const char* name) {
    auto hash = std::make_unique<CHashMSC>();
    hash->SetFilePath(sonvera::win32::HostToMappedPath((folder / name).string()).c_str());
    return hash;
  };
  EXPECT_TRUE(digest("same1.mp3")->Compare(*digest("same2.mp3")));
  EXPECT_FALSE(digest("same1.mp3")->Compare(*digest("other.mp3")));
  EXPECT_TRUE(digest("empty.mp3")->Compare(*digest("empty.mp3")));
  EXPECT_FALSE(digest("missing.mp3")->Compare(*digest("empty.mp3")));
  EXPECT_FALSE(digest("empty.mp3")->Compare(*digest("missing.mp3")));
  EXPECT_FALSE(digest("missing.mp3")->Compare(*digest("missing.mp3")));
}

TEST(DuplicateKeys, SpellingsOfOneNameGiveOneKey) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool same;
  } cases[] = {
      {L"The Harbour Lights", L"Harbour Lights, The", true},
      {L"T.N.S.", L"T N S", true},
      {L"Miller, Anna", L"Anna Miller", true},
      {L"Part IV", L"Part 4", true},
      {L"Bravo", L"The Bravo", true},
      {L"Bravo", L"Brave", true},  // vowels dropped
      {L"Bravo", L"Bruno", false},
      {L"One", L"Two", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CSearchExDoubletSearchMeta::MakeKey(c.a) == CSearchExDoubletSearchMeta::MakeKey(c.b), c.same)
        << sonvera::win32::WideToUtf8(c.a) << " / "
        << sonvera::win32::WideToUtf8(c.b);
}

TEST(DuplicateTables, NextPrimeSizesTheTables) {
  EXPECT_EQ(NextPrime(100000), 100003);
  EXPECT_EQ(NextPrime(0), 1);
  EXPECT_EQ(NextPrime(1), 1);
  EXPECT_EQ(NextPrime(8), 11);
}

}  // namespace
