// The library's region entries of a recording on a private Firebird server:
// saved region lists become one entry per title that is not skipped,
// numbered by the title's place; a title that moved keeps its entry (the
// same library row, renamed), entries of titles that went are removed, and
// isql-fb reads what the library holds. The order of the renames on its
// own: no rename lands on an entry that is still to be renamed.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/testing/Tool.h"
#include "recording/RegionLibraryEntries.h"
#include "webradio/streams/WebRadioMetaInfoList.h"

namespace {

using namespace ovdba;
using namespace ovdba::writetest;
using region_library::SMove;
using sonvera::testing::RunTool;

std::string Isql(const std::string& query) {
  auto& server = sonvera::dbtest::Server();
  const auto run =
      RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + Library::Get().db->DatabaseName()},
              "SET LIST ON;\n" + query + "\nQUIT;\n", {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
  EXPECT_EQ(0, run.exitCode) << run.err;
  return run.out;
}

struct Entry {
  std::string title;
  long id;
  bool operator==(const Entry& other) const { return title == other.title && id == other.id; }
};
std::ostream& operator<<(std::ostream& out, const Entry& e) { return out << e.title << "#" << e.id; }

// The recording's region entries as isql-fb reads them: file name to title
// and row id.
std::map<std::string, Entry> RegionRows(const std::string& recordingFolder) {
  const std::string out = Isql(
      "SELECT N.C_Filename || '|' || F.C_Title || '|' || F.C_FileID AS R FROM T_Files F JOIN T_Directory D ON "
      "D.C_DirectoryID = F.C_RefDirectoryID JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID WHERE "
      "D.C_DirectoryType = 2 AND LOWER(D.C_Directory) = LOWER('" + recordingFolder + "');");
  std::map<std::string, Entry> rows;
  std::istringstream lines(out);
  std::string line;
  const std::regex re(R"(^R\s+(\S+)\|(.*)\|(\d+)\s*$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_match(line, m, re)) rows[m[1]] = Entry{m[2], std::stol(m[3])};
  }
  return rows;
}

long RecordingFlags(const std::string& name) {
  const std::string out = Isql(
      "SELECT F.C_FileFlags AS G FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID WHERE "
      "LOWER(N.C_Filename) = LOWER('" + name + "');");
  std::smatch m;
  const std::regex re(R"(G\s+(\d+))");
  return std::regex_search(out, m, re) ? std::stol(m[1]) : -1;
}

CWebRadioMetaInfo Title(const wchar_t* title, int index, int64_t start, bool skip = false) {
  CWebRadioMetaInfo info;
  info.title = title;
  info.author = L"Sender";
  info.index = index;
  info.sampleFilePos = start;
  info.filePos = start / 10;
  info.skipFile = skip;
  return info;
}

CWebRadioMetaInfoList List(const std::vector<CWebRadioMetaInfo>& titles) {
  CWebRadioMetaInfoList list;
  for (const CWebRadioMetaInfo& t : titles) list.Add(t);
  return list;
}

class RegionLibraryEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunTool({"which", "isql-fb"}).exitCode != 0) GTEST_SKIP() << "isql-fb is needed";
    MakeFolder('D', "Mitschnitte");
    MakeFile('D', "Mitschnitte/Sendung.mp3", std::string(100000, 'x'));
    // The recording's own row.
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    write->SetPath(kRecording);
    write->SetTitle(L"Sendung");
    write->SetSource(104, L"Aufnahme");
    ASSERT_EQ(write->Execute(), 0) << LastError();
    ASSERT_EQ(write->Commit(), 0) << LastError();
  }
  bool Save(const std::vector<CWebRadioMetaInfo>& titles) {
    return region_library::SaveRegionEntriesOn(*Library::Get().access, kRecording, List(titles));
  }
  static constexpr const wchar_t* kRecording = L"D:\\Mitschnitte\\Sendung.mp3";
  const std::string folder = "\\Mitschnitte\\Sendung.mp3\\";
};

}  // namespace

TEST(RegionLibraryMoves, NoRenameLandsOnAnEntryStillToBeRenamed) {
  struct Case {
    const char* what;
    std::vector<int> indexes;
    std::vector<int> held;
    std::vector<SMove> moves;
  } cases[] = {
      {"nothing moved", {0, 1, 2}, {0, 1, 2}, {}},
      {"a title cut in before the second", {0, -1, 1, 2}, {0, 1, 2}, {{2, 3}, {1, 2}}},
      {"the first title joined away", {1, 2}, {0, 1, 2}, {{1, 0}, {2, 1}}},
      {"two titles change places", {1, 0}, {0, 1}, {{1, 2}, {0, 1}, {2, 0}}},
      {"a number the library lacks is not renamed", {5, 0}, {0}, {{0, 1}}},
      {"a number given twice moves once", {1, 1}, {1}, {{1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int spare = static_cast<int>(c.indexes.size());
    for (int n : c.held) spare = std::max(spare, n + 1);
    EXPECT_EQ(region_library::PlanMoves(c.indexes, c.held, spare), c.moves);
  }
}

TEST_F(RegionLibraryEntries, SavedListsRenumberTheEntriesWhichKeepTheirRows) {
  ASSERT_TRUE(Save({Title(L"Nachrichten", -1, 0), Title(L"Wetter", -1, 441000), Title(L"Musik", -1, 882000)}));
  auto rows = RegionRows(folder);
  ASSERT_EQ(rows.size(), 3u) << "entries of " << folder;
  EXPECT_EQ(rows["region000.mp3"].title, "Nachrichten");
  EXPECT_EQ(rows["region001.mp3"].title, "Wetter");
  EXPECT_EQ(rows["region002.mp3"].title, "Musik");
  EXPECT_NE(RecordingFlags("Sendung.mp3") & 0x100000, 0) << "the recording is not marked as having regions";
  const long weather = rows["region001.mp3"].id, music = rows["region002.mp3"].id;

  // A title cut in before "Wetter": the entries behind it move up a number.
  ASSERT_TRUE(Save({Title(L"Nachrichten", 0, 0), Title(L"Verkehr", -1, 300000), Title(L"Wetter", 1, 441000),
                    Title(L"Musik", 2, 882000)}));
  rows = RegionRows(folder);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows["region001.mp3"].title, "Verkehr");
  EXPECT_EQ(rows["region002.mp3"], (Entry{"Wetter", weather}));
  EXPECT_EQ(rows["region003.mp3"], (Entry{"Musik", music}));

  // "Nachrichten" joined away, "Musik" and "Wetter" change places (a cycle
  // of renames), "Verkehr" skipped: its entry goes, and so does the fourth.
  ASSERT_TRUE(Save({Title(L"Musik", 3, 0), Title(L"Wetter", 2, 441000), Title(L"Verkehr", 1, 882000, true)}));
  rows = RegionRows(folder);
  EXPECT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows["region000.mp3"], (Entry{"Musik", music}));
  EXPECT_EQ(rows["region001.mp3"], (Entry{"Wetter", weather}));
  EXPECT_EQ(rows.count("region002.mp3"), 0u);
  EXPECT_EQ(rows.count("region003.mp3"), 0u);
}

TEST_F(RegionLibraryEntries, ARecordingOutsideTheLibraryGetsNoEntries) {
  MakeFile('D', "Mitschnitte/Fremd.mp3", std::string(1000, 'x'));
  EXPECT_FALSE(region_library::SaveRegionEntriesOn(*Library::Get().access, L"D:\\Mitschnitte\\Fremd.mp3",
                                                   List({Title(L"Eins", -1, 0)})));
  EXPECT_TRUE(RegionRows("\\Mitschnitte\\Fremd.mp3\\").empty());
}

// The source types of the recording's region entries as isql-fb reads
// them, one line each.
std::vector<std::string> RegionSources(const std::string& recordingFolder) {
  const std::string out = Isql(
      "SELECT 'S=' || S.C_SourceType AS R FROM T_Files F JOIN T_Directory D ON D.C_DirectoryID = F.C_RefDirectoryID "
      "JOIN T_SourceDesc S ON S.C_SourceID = F.C_RefSourceID WHERE D.C_DirectoryType = 2 AND LOWER(D.C_Directory) = "
      "LOWER('" + recordingFolder + "');");
  std::vector<std::string> sources;
  std::istringstream lines(out);
  std::string line;
  const std::regex re(R"(S=(\d+))");
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, re)) sources.push_back(m[1]);
  }
  return sources;
}

// The recordings' view filters its rows by source ("Webradio-Aufnahmen"
// 104, "Andere Aufnahmen" all others): a recording's entries carry its own
// source, so they show under it in its view (those of another recording
// carried the web radio's and were filtered away below it).
TEST_F(RegionLibraryEntries, TheEntriesCarryTheSourceOfTheirRecording) {
  struct Case {
    const char* what;
    bool other;
    std::string source;
  } cases[] = {{"a web-radio recording", false, "104"}, {"another recording", true, "105"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.other) {
      ASSERT_TRUE(region_library::MarkAsRecordingOn(*Library::Get().access, kRecording));
    }
    ASSERT_TRUE(Save({Title(L"Eins", -1, 0), Title(L"Zwei", -1, 441000)}));
    EXPECT_EQ(RegionSources(folder), (std::vector<std::string>{c.source, c.source}));
  }
}

TEST_F(RegionLibraryEntries, AFinishedRecordingComesUnderTheRecordingsAndShowsItsEntries) {
  ASSERT_TRUE(region_library::MarkAsRecordingOn(*Library::Get().access, kRecording));
  ASSERT_TRUE(Save({Title(L"Eins", -1, 0), Title(L"Zwei", -1, 441000)}));
  // As the recordings' view finds them: the recording of source 105 with
  // its region flag, and its two entries in the folder that is its path.
  const std::string out = Isql(
      "SELECT S.C_SourceType || '|' || bin_and(F.C_FileFlags, 1048576) AS R FROM T_Files F JOIN T_Filename N ON "
      "N.C_FilenameID = F.C_RefFilenameID JOIN T_SourceDesc S ON S.C_SourceID = F.C_RefSourceID WHERE "
      "N.C_Filename = 'sendung.mp3' OR N.C_Filename = 'Sendung.mp3';");
  EXPECT_NE(out.find("105|1048576"), std::string::npos) << out;
  EXPECT_EQ(RegionRows(folder).size(), 2u);
  EXPECT_FALSE(region_library::MarkAsRecordingOn(*Library::Get().access, L"D:\\Mitschnitte\\Fehlt.mp3"));
}

// A recording to be shared with all users loses its owning user (the
// visibility condition shows rows without one to everybody); one the
// library does not hold is refused.
TEST_F(RegionLibraryEntries, ASharedRecordingHasNoOwningUser) {
  const std::string query =
      "SELECT COALESCE(CAST(F.C_RefUserID AS VARCHAR(8)), 'none') AS R FROM T_Files F JOIN T_Filename N ON "
      "N.C_FilenameID = F.C_RefFilenameID WHERE N.C_Filename = 'sendung.mp3' OR N.C_Filename = 'Sendung.mp3';";
  // The row of the user who recorded it.
  Isql("UPDATE OR INSERT INTO T_User (C_UserID, C_User) VALUES (9001, 'jemand') MATCHING (C_UserID);\n"
       "UPDATE T_Files SET C_RefUserID = 9001 WHERE C_RefFilenameID IN (SELECT C_FilenameID FROM T_Filename WHERE "
       "C_Filename = 'sendung.mp3' OR C_Filename = 'Sendung.mp3');\nCOMMIT;");
  const std::string before = Isql(query);
  ASSERT_NE(before.find("9001"), std::string::npos) << before;
  ASSERT_TRUE(region_library::ShareWithAllUsersOn(*Library::Get().access, kRecording));
  EXPECT_NE(Isql(query).find("none"), std::string::npos);
  EXPECT_FALSE(region_library::ShareWithAllUsersOn(*Library::Get().access, L"D:\\Mitschnitte\\Fehlt.mp3"));
}
