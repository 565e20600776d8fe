// The library following files moved on disk, removing the entries of files
// that are gone and excluding and including folders, on the engine's own
// private server; isql-fb reads the rows afterwards: a re-pointed row keeps
// its id, its rating and its play count.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccessMap.h"
#include "database/Directory.h"
#include "database/Errors.h"
#include "database/FileSysChange.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "appgui/InformationDlg.h"
#include "maintenance/LibraryValueSource.h"
#include "platform/mfc/WinApp.h"
#include "scanning/FileOpenPrompts.h"
#include "scanning/OrvelFM.h"

using sonvera::testing::RunTool;
using sonvera::win32::HostToMappedPath;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("membership"); }

using maintenancetest::DatabaseFileHost;

using maintenancetest::Isql;

using maintenancetest::HaveIsql;

// isql-fb's rows of the files whose title starts with `titlePrefix`, by
// title: "FOLDER|NAME|ID|RATING|PLAYS".
std::map<std::string, std::string> RowsByTitle(const std::string& titlePrefix) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT f.C_Title AS T, d.C_Directory || '|' || n.C_Filename || '|' || f.C_FileID || '|' ||"
      " COALESCE(f.C_UserRating, -1) || '|' || COALESCE(f.C_UsageCounter, -1) AS R FROM T_Files f"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
      " JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE f.C_Title STARTING WITH '" +
      titlePrefix + "';");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::map<std::string, std::string> rows;
  std::istringstream in(run.out);
  std::string title;
  for (std::string line; std::getline(in, line);) {
    auto value = [&] {
      const size_t at = line.find_first_not_of(' ', 1);
      return at == std::string::npos ? std::string() : line.substr(at);
    };
    if (line.rfind("T ", 0) == 0) title = value();
    if (line.rfind("R ", 0) == 0) rows[title] = value();
  }
  return rows;
}

// The folder, name, id, rating and play count of a row ("a|b|c|d|e").
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream in(row);
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  return fields;
}

HRESULT WriteRow(const std::wstring& path, const std::wstring& title, BYTE rating, int plays) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  write->SetTitle(title.c_str());
  write->SetUserRating(&rating);
  write->AddUsageCount(plays);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

// The questions asked, and the answers given in turn (IDNO once they run
// out).
std::vector<std::wstring> g_asked;
std::vector<UINT> g_keys;
std::vector<int> g_answers;

int Answer(const wchar_t* text, UINT type, UINT key, int level) {
  (void)type, (void)level;
  g_asked.push_back(text);
  g_keys.push_back(key);
  if (g_answers.empty()) return IDNO;
  const int answer = g_answers.front();
  g_answers.erase(g_answers.begin());
  return answer;
}

struct Notice {
  std::wstring oldPath, newPath;
  DWORD flags;
};
std::vector<Notice> g_notices;
void OnNotice(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) {
  g_notices.push_back({oldPath ? oldPath : L"", newPath ? newPath : L"", flags});
}

class LibraryMembership : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
    ASSERT_EQ(Open(), 0);
    m_oldQuestion = CDatabaseHandler::SetQuestion(&Answer);
    CDatabaseHandler::SetFileChangeNotice(&OnNotice);
    g_asked.clear();
    g_keys.clear();
    g_answers.clear();
    g_notices.clear();
  }
  void TearDown() override {
    CDatabaseHandler::SetQuestion(m_oldQuestion);
    CDatabaseHandler::SetFileChangeNotice(nullptr);
  }

  // Files (4096 bytes) and their rows: title = the file's stem with the
  // case's prefix, rating 51 * (k + 1), plays 10 + k.
  void MakeLibrary(const fs::path& root, const std::string& prefix, const std::vector<std::string>& files) {
    fs::remove_all(root);
    int k = 0;
    for (const std::string& name : files) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name, std::ios::binary) << std::string(4096, 'm');
      const std::wstring title = sonvera::win32::Utf8ToWide(prefix + fs::path(name).stem().string());
      ASSERT_EQ(WriteRow(HostToMappedPath((root / name).string()), title, static_cast<BYTE>(51 * (k % 5 + 1)), 10 + k),
                0)
          << name;
      ++k;
    }
  }

  CDatabaseHandler::Question m_oldQuestion = nullptr;
};

bool AskedStartingWith(const std::wstring& start) {
  for (const std::wstring& text : g_asked)
    if (text.rfind(start, 0) == 0) return true;
  return false;
}

struct MoveCase {
  const char* name;
  const char* from;          // below the case's folder
  const char* to;            // where the folder goes
  std::vector<int> answers;  // to the questions, in turn
  bool askedWhole;           // "Es scheint, der Ordner ..."
  bool askedEach;            // "Es gibt noch 3 weitere ..."
  bool repointed;            // the rows follow the files
};

class MovedFiles : public LibraryMembership, public ::testing::WithParamInterface<MoveCase> {};

// A folder of three titles (one in a sub-folder) moves or is renamed on
// disk; the file manager tells that one title moved. The other titles
// follow after the user's Yes, each row with its id, rating and play count;
// a title of a folder whose name only starts like the moved one's stays.
TEST_P(MovedFiles, TheEntriesThatMovedWithATitleFollowItAfterTheQuestion) {
  const MoveCase& c = GetParam();
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / c.name;
  const std::string prefix = std::string(c.name) + " ";
  MakeLibrary(root, prefix,
              {std::string(c.from) + "/One.mp3", std::string(c.from) + "/Two.mp3",
               std::string(c.from) + "/Sub/Three.mp3", std::string(c.from) + "en/Other.mp3"});
  const auto before = RowsByTitle(prefix);
  ASSERT_EQ(before.size(), 4u);

  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  CFileInfo oldRecord;
  const std::wstring oldPath = HostToMappedPath((root / c.from / "One.mp3").string());
  ASSERT_TRUE(handler.LoadFileInfoByPath(oldPath.c_str(), oldRecord));
  fs::create_directories((root / c.to).parent_path());
  fs::rename(root / c.from, root / c.to);
  CFileInfo newRecord(oldRecord);
  const std::wstring newPath = HostToMappedPath((root / c.to / "One.mp3").string());
  newRecord.SetPathText(newPath.c_str());

  g_answers = c.answers;
  handler.OnFileMoved(oldRecord, newRecord);

  EXPECT_EQ(AskedStartingWith(L"Es scheint, der Ordner"), c.askedWhole);
  EXPECT_EQ(AskedStartingWith(L"Es gibt noch 3 weitere Datenbankeintr\u00e4ge"), c.askedEach);
  const auto after = RowsByTitle(prefix);
  ASSERT_EQ(after.size(), 4u);
  const std::string movedFolder = sonvera::win32::WideToUtf8(
      fs::path(HostToMappedPath((root / c.to).string())).wstring().substr(2));
  const std::string oldFolder = sonvera::win32::WideToUtf8(
      fs::path(HostToMappedPath((root / c.from).string())).wstring().substr(2));
  for (const char* title : {"One", "Two", "Three"}) {
    const auto was = Fields(before.at(prefix + title));
    const auto now = Fields(after.at(prefix + title));
    ASSERT_EQ(now.size(), 5u) << after.at(prefix + title);
    const std::string sub = std::string(title) == "Three" ? "\\Sub\\" : "\\";
    EXPECT_EQ(now[0], (c.repointed ? movedFolder : oldFolder) + sub) << title;
    // The same row: its id, rating and play count.
    EXPECT_EQ(now[1], was[1]) << title;
    EXPECT_EQ(now[2], was[2]) << title;
    EXPECT_EQ(now[3], was[3]) << title;
    EXPECT_EQ(now[4], was[4]) << title;
  }
  EXPECT_EQ(after.at(prefix + "Other"), before.at(prefix + "Other"));
  // The views heard of exactly what moved.
  if (!c.repointed) {
    EXPECT_TRUE(g_notices.empty());
  } else if (c.askedWhole && c.answers.front() == IDYES) {
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].flags, 4u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MovedFiles,
    ::testing::Values(
        // Renamed in place: the whole folder is asked about first.
        MoveCase{"Renamed", "Album", "Album Neu", {IDYES}, true, false, true},
        // No to the whole folder, Yes to the entries one by one.
        MoveCase{"RenamedEach", "Album", "Album Neu", {IDNO, IDYES}, true, true, true},
        MoveCase{"RenamedNo", "Album", "Album Neu", {IDNO, IDNO}, true, true, false},
        // Moved into another folder keeping its name: the folder above
        // still exists, so the entries are asked about one by one.
        MoveCase{"MovedDeeper", "Album", "Archiv/Album", {IDYES}, false, true, true},
        MoveCase{"MovedDeeperNo", "Album", "Archiv/Album", {IDNO}, false, true, false}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// The file manager found a played title at its new place: its own row
// follows at once, and the question offers the two others of its folder.
TEST_F(LibraryMembership, ATitleFoundAgainTakesItsRowAlongAndOffersTheOthers) {
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Found";
  MakeLibrary(root, "Found ", {"Album/One.mp3", "Album/Two.mp3", "Album/Sub/Three.mp3"});
  const auto before = RowsByTitle("Found ");
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  CFileInfo record;
  ASSERT_TRUE(handler.LoadFileInfoByPath(HostToMappedPath((root / "Album/One.mp3").string()).c_str(), record));
  fs::create_directories(root / "Archiv");
  fs::rename(root / "Album", root / "Archiv/Album");
  CFileInfo found(record);
  found.SetPathText(HostToMappedPath((root / "Archiv/Album/One.mp3").string()).c_str());

  g_answers = {IDNO};
  handler.FollowFoundFile(record, found);
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].rfind(L"Es gibt noch 2 weitere Datenbankeinträge", 0), 0u) << g_asked[0];
  const auto after = RowsByTitle("Found ");
  const std::string archive =
      sonvera::win32::WideToUtf8(HostToMappedPath((root / "Archiv/Album").string()).substr(2)) + "\\";
  const auto one = Fields(after.at("Found One"));
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[0], archive);
  EXPECT_EQ(one[2], Fields(before.at("Found One"))[2]);
  EXPECT_EQ(one[4], Fields(before.at("Found One"))[4]);
  // The No kept the others where they were.
  EXPECT_EQ(after.at("Found Two"), before.at("Found Two"));
  EXPECT_EQ(after.at("Found Three"), before.at("Found Three"));
}

// Entries whose files exist nowhere else ask nothing and stay.
TEST_F(LibraryMembership, ATitleMovedAloneAsksNothing) {
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Alone";
  MakeLibrary(root, "Alone ", {"Album/One.mp3", "Album/Two.mp3"});
  const auto before = RowsByTitle("Alone ");
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  int volumeId = -1;
  CFileInfo record;
  ASSERT_TRUE(handler.LoadFileInfoByPath(HostToMappedPath((root / "Album/One.mp3").string()).c_str(), record));
  ASSERT_TRUE(handler.GetVolumeId(record, volumeId));
  fs::create_directories(root / "Elsewhere");
  EXPECT_EQ(handler.RelocateMovedFiles(HostToMappedPath((root / "Album").string()).c_str(), volumeId,
                                       HostToMappedPath((root / "Elsewhere").string()).c_str()),
            0);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(RowsByTitle("Alone "), before);
}

// The entries of deleted files leave the library after the question (its
// answer may be stored under its number); a No keeps them, and the entries
// of files that exist stay either way.
TEST_F(LibraryMembership, TheEntriesOfDeletedFilesGoAfterTheQuestion) {
  for (int answer : {IDNO, IDYES}) {
    const std::string prefix = answer == IDYES ? "GoneYes " : "GoneNo ";
    const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / prefix;
    MakeLibrary(root, prefix, {"Stays.mp3", "Gone.mp3", "Also Gone.mp3", "Sub/Deeper.mp3"});
    fs::remove(root / "Gone.mp3");
    fs::remove(root / "Also Gone.mp3");
    fs::remove_all(root / "Sub");
    g_asked.clear();
    g_keys.clear();
    g_answers = {answer};
    const std::wstring folder = HostToMappedPath(root.string()) + L"\\";
    const int removed = CDatabaseHandler::GetInstance().RemoveMissingFiles(folder.c_str());
    ASSERT_EQ(g_asked.size(), 1u);
    // Only the folder's own files are counted.
    EXPECT_EQ(g_asked[0].rfind(L"Es gibt noch 2 Datenbankeintr\u00e4ge", 0), 0u) << g_asked[0];
    EXPECT_NE(g_asked[0].find(folder), std::wstring::npos);
    EXPECT_EQ(g_keys[0], 62118u);
    const auto rows = RowsByTitle(prefix);
    EXPECT_EQ(removed, answer == IDYES ? 2 : 0);
    EXPECT_EQ(rows.count(prefix + "Stays"), 1u);
    EXPECT_EQ(rows.count(prefix + "Deeper"), 1u);
    EXPECT_EQ(rows.count(prefix + "Gone"), answer == IDYES ? 0u : 1u);
    EXPECT_EQ(rows.count(prefix + "Also Gone"), answer == IDYES ? 0u : 1u);
  }
  // Nothing missing: no question.
  g_asked.clear();
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "GoneYes ";
  EXPECT_EQ(CDatabaseHandler::GetInstance().RemoveMissingFiles((HostToMappedPath(root.string()) + L"\\").c_str()),
            0);
  EXPECT_TRUE(g_asked.empty());
}

// The directory flags isql-fb reads of a folder (-1 without a row).
long long FolderFlags(const fs::path& folder) {
  const std::string below =
      sonvera::win32::WideToUtf8((HostToMappedPath(folder.string()) + L"\\").substr(2));
  const auto run = Isql("SET LIST ON;\nSELECT C_DirectoryFlags AS F FROM T_Directory WHERE C_Directory = '" + below +
                        "';");
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("F ", 0) == 0) return std::stoll(line.substr(line.find_first_not_of(' ', 1)));
  return -1;
}

CFileInfo FolderRecord(const fs::path& folder) {
  CFileInfo record;
  record.SetPathText((HostToMappedPath(folder.string()) + L"\\").c_str());
  record.SetFileType(CFileInfo::eTypeFolder);
  record.SetDriveType(3);
  return record;
}

// Excluding warns (Cancel changes nothing, silent asks nothing); including
// a folder inside an excluded one offers to include the excluded ancestor:
// No leaves both out, Yes takes the ancestor back.
TEST_F(LibraryMembership, ExcludingWarnsAndIncludingInsideAnExcludedFolderOffersItsAncestor) {
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Excluded";
  fs::remove_all(root);
  fs::create_directories(root / "Top/Inner");
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  const CFileInfo top = FolderRecord(root / "Top");
  const CFileInfo inner = FolderRecord(root / "Top/Inner");

  g_answers = {IDCANCEL};
  EXPECT_FALSE(handler.SetFolderExcluded(top, true, false));
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].rfind(L"Warnung: Wenn Sie den Ordner", 0), 0u);
  EXPECT_TRUE(FolderFlags(root / "Top") == -1 || (FolderFlags(root / "Top") & 0x20) == 0);

  g_asked.clear();
  EXPECT_TRUE(handler.SetFolderExcluded(top, true, true));
  EXPECT_TRUE(g_asked.empty());
  EXPECT_EQ(FolderFlags(root / "Top") & 0x20, 0x20);

  // The inner folder cannot be included on its own.
  g_answers = {IDNO};
  EXPECT_FALSE(handler.SetFolderExcluded(inner, false, false));
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0].rfind(L"Ein Unterordner kann nicht", 0), 0u);
  EXPECT_NE(g_asked[0].find(HostToMappedPath((root / "Top").string())), std::wstring::npos);
  EXPECT_EQ(FolderFlags(root / "Top") & 0x20, 0x20);
  EXPECT_EQ(FolderFlags(root / "Top/Inner"), -1);

  g_asked.clear();
  g_answers = {IDYES};
  EXPECT_TRUE(handler.SetFolderExcluded(inner, false, false));
  EXPECT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(FolderFlags(root / "Top") & 0x20, 0);
  EXPECT_EQ(FolderFlags(root / "Top/Inner") & 0x20, 0);
}

// A disc seen for the first time: a No keeps its folder out of the
// library, a Yes in; the question names the volume and the drive.
TEST_F(LibraryMembership, TheFirstUseOfADiscAsksWhetherTheLibraryKeepsIt) {
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Disc";
  fs::remove_all(root);
  fs::create_directories(root / "Yes");
  fs::create_directories(root / "No");
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  CFileInfo no = FolderRecord(root / "No");
  no.SetVolumeName(L"MEINE CD");
  g_answers = {IDNO};
  EXPECT_FALSE(handler.AskIncludeFolder(no));
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_NE(g_asked[0].find(L"\"MEINE CD\" im Laufwerk \"" + HostToMappedPath(root.string()).substr(0, 2) + L"\""),
            std::wstring::npos)
      << g_asked[0];
  EXPECT_EQ(g_keys[0], 64349u);
  EXPECT_EQ(FolderFlags(root / "No") & 0x20, 0x20);
  g_answers = {IDYES};
  EXPECT_TRUE(handler.AskIncludeFolder(FolderRecord(root / "Yes")));
  EXPECT_EQ(FolderFlags(root / "Yes") & 0x20, 0);
}

// ---- the similarity analysis marks ----------------------------------------------------

// The analysis the marks talk to, recorded.
class RecordingAnalysis : public CDatabaseHandler::IAnalysisMarksHost {
 public:
  void* Lock() override {
    ++locks;
    return this;
  }
  void Unlock(void*) override { ++unlocks; }
  void QueueForAnalysis(CFileInfo& record) override { queued.push_back(record.GetFileID()); }
  bool QueueAnalysisJob(const wchar_t* path, CMediaScanEngineCallback*) override {
    jobs.push_back(path);
    return true;
  }
  int locks = 0, unlocks = 0;
  std::vector<int> queued;
  std::vector<std::wstring> jobs;
};

// "FAC|STREAM|ID" of the row of a title.
std::vector<long long> MarksOf(const std::string& title) {
  const auto run = Isql(
      "SET LIST ON;\nSELECT COALESCE(f.C_FACFlags, 0) AS FAC, COALESCE(s.C_StreamFlags, 0) AS STREAM,"
      " f.C_FileID AS ID FROM T_Files f LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID"
      " WHERE f.C_Title = '" + title + "';");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, long long> row;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    row[line.substr(0, space)] = std::stoll(line.substr(line.find_first_not_of(' ', space)));
  }
  return {row["FAC"], row["STREAM"], row["ID"]};
}

HRESULT SetMarks(const std::wstring& path, DWORD streamFlags, DWORD facFlags) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  write->SetPath(path.c_str());
  if (streamFlags != 0) write->AddStreamFlags(streamFlags);
  if (facFlags != 0) write->AddFACFlags(facFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

struct MarkCase {
  const char* name;
  DWORD streamBefore;
  DWORD facBefore;
  bool exclude;
  int known;          // 2: filled from its row (state known), 1: its place, 0: its path only
  DWORD streamAfter;  // of the bits 0x7
  bool queued;        // handed to the analysis queue
  bool job;           // an analysis job for the file
};

class AnalysisMarks : public LibraryMembership, public ::testing::WithParamInterface<MarkCase> {};

// Excluding an analysed title hands its key to the analysis queue and
// clears its results, whether its state was known or read now; an excluded
// title stays as it is; including one clears the mark, marks it queued and
// asks the scan engine to analyse its file; all under the analysis lock.
TEST_P(AnalysisMarks, ExcludeAndIncludeWriteTheStreamMarks) {
  const MarkCase& c = GetParam();
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Marks";
  const std::string title = std::string("Marks ") + c.name;
  const fs::path file = root / (std::string(c.name) + ".mp3");
  fs::create_directories(root);
  std::ofstream(file, std::ios::binary) << std::string(4096, 'a');
  const std::wstring path = HostToMappedPath(file.string());
  ASSERT_EQ(WriteRow(path, sonvera::win32::Utf8ToWide(title), 102, 1), 0);
  ASSERT_EQ(SetMarks(path, c.streamBefore, c.facBefore), 0);
  const auto before = MarksOf(title);
  ASSERT_EQ(before[1] & 0x7, static_cast<long long>(c.streamBefore));

  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  // The list holds the record's one reference.
  CFileInfoArray records;
  records.Add(new CFileInfo);
  CFileInfo& record = *records.GetAt(0);
  if (c.known == 2) {
    ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), record));
  } else {
    // Only its place, or only its path: the marks are read from the row.
    CFileInfo filled;
    ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), filled));
    record.SetPathText(path.c_str());
    if (c.known == 1) {
      record.SetDriveType(filled.GetDriveType());
      record.SetSerialNumber(filled.GetSerialNumber());
    }
  }
  RecordingAnalysis analysis;
  auto* old = CDatabaseHandler::SetAnalysisMarksHost(&analysis);
  const bool done = c.exclude ? handler.ExcludeFromAnalysis(records, nullptr) : handler.IncludeInAnalysis(records, nullptr);
  CDatabaseHandler::SetAnalysisMarksHost(old);
  EXPECT_TRUE(done);
  EXPECT_EQ(analysis.locks, 1);
  EXPECT_EQ(analysis.unlocks, 1);

  const auto after = MarksOf(title);
  EXPECT_EQ(after[1] & 0x7, static_cast<long long>(c.streamAfter));
  EXPECT_EQ((after[0] & 0x20000000) != 0, c.exclude ? (c.facBefore & 0x20000000) != 0 : true);
  EXPECT_EQ(analysis.queued, c.queued ? std::vector<int>{static_cast<int>(before[2])} : std::vector<int>{});
  EXPECT_EQ(analysis.jobs, c.job ? std::vector<std::wstring>{path} : std::vector<std::wstring>{});
  EXPECT_EQ(record.GetAnalysisState(), c.exclude ? 5 : 4);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, AnalysisMarks,
    ::testing::Values(MarkCase{"ExcludeAnalysedKnown", 0x3, 0x20000000, true, 2, 0x4, true, false},
                      MarkCase{"ExcludeAnalysedRead", 0x1, 0, true, 1, 0x4, true, false},
                      MarkCase{"ExcludeByPathOnly", 0x0, 0, true, 0, 0x4, false, false},
                      MarkCase{"ExcludeNotAnalysed", 0x0, 0, true, 2, 0x4, false, false},
                      MarkCase{"ExcludeExcluded", 0x4, 0, true, 1, 0x4, false, false},
                      MarkCase{"IncludeExcluded", 0x4, 0, false, 2, 0x0, false, true},
                      MarkCase{"IncludeByPathOnly", 0x4, 0, false, 0, 0x0, false, true}),
    [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// The song key of an analysed title is its library id plus one; a title
// not analysed has none, and the lookup leaves the record alone.
TEST_F(LibraryMembership, TheSongKeyOfAnAnalysedTitleIsItsIdPlusOne) {
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Keys";
  fs::create_directories(root);
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  for (DWORD stream : {0x1u, 0x0u}) {
    const std::string name = stream != 0 ? "Analysed" : "Plain";
    const fs::path file = root / (name + ".mp3");
    std::ofstream(file, std::ios::binary) << std::string(4096, 'k');
    const std::wstring path = HostToMappedPath(file.string());
    ASSERT_EQ(WriteRow(path, sonvera::win32::Utf8ToWide("Keys " + name), 51, 0), 0);
    ASSERT_EQ(SetMarks(path, stream, 0x20000000), 0);
    const long long id = MarksOf("Keys " + name)[2];
    CFileInfo record;
    record.SetPathText(path.c_str());
    record.SetDriveType(3);
    CFileInfo filled;
    ASSERT_TRUE(handler.LoadFileInfoByPath(path.c_str(), filled));
    record.SetSerialNumber(filled.GetSerialNumber());
    ULONGLONG key = 0;
    EXPECT_EQ(handler.LookupKavrelAnalysis(record, key), stream != 0) << name;
    EXPECT_EQ(record.GetAnalysisState(), 0);
    EXPECT_FALSE(record.HasFileID());
    EXPECT_EQ(handler.GetKavrelAnalysis(record, key), stream != 0) << name;
    EXPECT_EQ(key, stream != 0 ? static_cast<ULONGLONG>(id) + 1 : 0u) << name;
    EXPECT_EQ(record.GetAnalysisState(), stream != 0 ? 2 : 1) << name;
    EXPECT_EQ(record.GetFileID(), id);
  }
}


// The file manager's prompts of a test: the missing-file window answers
// "Titel entfernen".
class RemovingPrompts : public IFileOpenPrompts {
 public:
  bool IsScreenMode() override { return false; }
  bool IsGuiThread() override { return true; }
  int MessageBox(const OvOSAL::OvString&, UINT) override { return IDCANCEL; }
  int RunMissingFileDialog(CFileInfo&, const wchar_t*, OvOSAL::OvString&) override { return eMissingRemoved; }
  void FileRemoved(const OvOSAL::OvString& path) override { removed.push_back(static_cast<const wchar_t*>(path)); }
  std::vector<std::wstring> removed;
};

// The program's handler installed for one test, with the test's question.
class InstalledHandler {
 public:
  explicit InstalledHandler(CDatabaseHandler::Question question) {
    InstallDatabaseHandler();
    if (question != nullptr) CDatabaseHandler::SetQuestion(question);
  }
  ~InstalledHandler() {
    RemoveDatabaseHandler();
    CDatabaseHandler::SetQuestion(&Answer);
  }
};

// The user removes a title whose file is gone in the missing-file window:
// the library forgets it and offers the other gone files of its folder
// (Yes removes them, No keeps them); on a removable disk or a disc only the
// title goes and nothing is asked.
TEST_F(LibraryMembership, ATitleRemovedInTheMissingFileWindowLeavesTheLibraryWithItsFolder) {
  struct Case {
    const char* name;
    DWORD driveType;
    int answer;
    bool asked;
    bool othersGone;
  };
  for (const Case& c : {Case{"RemovedYes", 3, IDYES, true, true}, Case{"RemovedNo", 3, IDNO, true, false},
                        Case{"RemovedDisc", 5, IDYES, false, false}}) {
    SCOPED_TRACE(c.name);
    const std::string prefix = std::string(c.name) + " ";
    const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / c.name;
    MakeLibrary(root, prefix, {"Played.mp3", "Other.mp3", "Stays.mp3"});
    CFileInfo record;
    ASSERT_TRUE(CDatabaseHandler::GetInstance().LoadFileInfoByPath(
        HostToMappedPath((root / "Played.mp3").string()).c_str(), record));
    record.SetDriveType(c.driveType);
    fs::remove(root / "Played.mp3");
    fs::remove(root / "Other.mp3");
    g_asked.clear();
    g_keys.clear();
    g_answers = {c.answer};

    InstalledHandler installed(&Answer);
    RemovingPrompts prompts;
    COrvelFM manager;
    manager.SetPrompts(&prompts);
    OvOSAL::OvString found;
    EXPECT_EQ(manager.HandleMissingFile(&record, found, nullptr), 2);
    EXPECT_EQ(prompts.removed.size(), 1u);

    const auto rows = RowsByTitle(prefix);
    EXPECT_EQ(rows.count(prefix + "Played"), 0u) << "the removed title stayed in the library";
    EXPECT_EQ(rows.count(prefix + "Stays"), 1u);
    EXPECT_EQ(rows.count(prefix + "Other"), c.othersGone ? 0u : 1u);
    ASSERT_EQ(g_asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(g_asked[0].rfind(L"Es gibt noch 1 Datenbankeintr\u00e4ge", 0), 0u) << g_asked[0];
      EXPECT_EQ(g_keys[0], 62118u);
    }
  }
}

// The program's application object on this thread, as the message box
// finds it in the program.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// With the program's handler installed, its questions go to the program's
// message box: an answer the user kept ("don't ask again") for 62118 is
// given again without a box.
TEST_F(LibraryMembership, TheProgramsBoxGivesTheKeptAnswerOfTheMissingFilesQuestion) {
  const std::string prefix = "KeptAnswer ";
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "KeptAnswer";
  MakeLibrary(root, prefix, {"Gone.mp3", "Stays.mp3"});
  fs::remove(root / "Gone.mp3");
  static TestApp* app = new TestApp;
  (void)app;
  CBaseInformationDlg<>::CreateStoredAnswers();
  CBaseInformationDlg<>::StoreAnswer(62118, IDYES);
  {
    InstalledHandler installed(nullptr);
    EXPECT_EQ(CDatabaseHandler::GetInstance().RemoveMissingFiles((HostToMappedPath(root.string()) + L"\\").c_str()), 1);
  }
  CBaseInformationDlg<>::DestroyStoredAnswers();
  const auto rows = RowsByTitle(prefix);
  EXPECT_EQ(rows.count(prefix + "Gone"), 0u);
  EXPECT_EQ(rows.count(prefix + "Stays"), 1u);
}

// The picture cache hears of a folder excluded and taken back, with the
// folder's drive type and serial; a cancelled warning tells it nothing.
TEST_F(LibraryMembership, ThePictureCacheHearsOfAnExcludedFolder) {
  struct Told {
    std::wstring folder;
    unsigned driveType;
    DWORD serial;
    bool excluded;
  };
  static std::vector<Told> told;
  told.clear();
  CDatabaseHandler::SetFolderStateNotice([](const wchar_t* folder, unsigned driveType, DWORD serial, bool excluded) {
    told.push_back({folder, driveType, serial, excluded});
  });
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Pictures";
  fs::remove_all(root);
  fs::create_directories(root / "Folder");
  CFileInfo record = FolderRecord(root / "Folder");
  record.SetSerialNumber(0x1234abcd);
  CDatabaseHandler& handler = CDatabaseHandler::GetInstance();
  g_answers = {IDCANCEL};
  EXPECT_FALSE(handler.SetFolderExcluded(record, true, false));
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(handler.SetFolderExcluded(record, true, true));
  EXPECT_TRUE(handler.SetFolderExcluded(record, false, true));
  CDatabaseHandler::SetFolderStateNotice(nullptr);
  ASSERT_EQ(told.size(), 2u);
  const std::wstring folder = HostToMappedPath((root / "Folder").string());
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].folder, folder);
    EXPECT_EQ(told[i].driveType, 3u);
    EXPECT_EQ(told[i].serial, 0x1234abcdu);
  }
  EXPECT_TRUE(told[0].excluded);
  EXPECT_FALSE(told[1].excluded);
}

}  // namespace

namespace {

// A library row with its tag texts (empty: none), hidden when asked.
HRESULT WriteTagged(const std::wstring& path, const wchar_t* artist, const wchar_t* album, const wchar_t* genre,
                    bool hidden) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  write->SetTitle(L"Known value");
  if (*artist) write->SetArtist(artist);
  if (*album) write->SetAlbum(album);
  if (*genre) write->SetGenre(genre);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  if (result == 0 && hidden) CDatabaseHandler::GetInstance().HideFolder(path.substr(0, path.rfind(L'\\') + 1).c_str(), true);
  return result;
}

std::vector<std::wstring> Texts(CLibraryValueSource& source, int list) {
  std::vector<COvACValue> values;
  EXPECT_TRUE(source.CopyFilterValues(list, values));
  std::vector<std::wstring> texts;
  for (const COvACValue& value : values) {
    EXPECT_GT(value.count, 0u);
    texts.emplace_back(static_cast<const wchar_t*>(value.text));
  }
  return texts;
}

bool Has(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The library's artists, albums and genres as the auto-completion reads
// them: each distinct value once, in its own list, texts with quotes and
// umlauts as they are, nothing of a hidden folder; read once while the
// library stays as it is, and again once it changed.
TEST_F(LibraryMembership, TheValueSourceGivesTheLibrarysDistinctValuesAndFollowsItsChanges) {
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "membership" / "Values";
  fs::remove_all(root);
  auto place = [&](const std::string& name) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << std::string(4096, 'v');
    return HostToMappedPath((root / name).string());
  };
  ASSERT_EQ(WriteTagged(place("a.mp3"), L"Known Artist", L"First Album", L"Krautrock", false), 0);
  ASSERT_EQ(WriteTagged(place("b.mp3"), L"Known Artist", L"O'Brien's \u00c4ra", L"Krautrock", false), 0);
  ASSERT_EQ(WriteTagged(place("c.mp3"), L"", L"", L"", false), 0);
  ASSERT_EQ(WriteTagged(place("Hidden/d.mp3"), L"Hidden Artist", L"Hidden Album", L"Hidden Genre", true), 0);

  CLibraryValueSource source;
  std::vector<COvACValue> none;
  EXPECT_FALSE(source.CopyFilterValues(3, none));
  EXPECT_FALSE(source.CopyFilterValues(-1, none));
  const auto artists = Texts(source, CLibraryValueSource::eArtists);
  EXPECT_EQ(std::count(artists.begin(), artists.end(), L"Known Artist"), 1);
  EXPECT_FALSE(Has(artists, L"Hidden Artist"));
  EXPECT_FALSE(Has(artists, L"Krautrock"));
  EXPECT_FALSE(Has(artists, L""));
  const auto albums = Texts(source, CLibraryValueSource::eAlbums);
  EXPECT_TRUE(Has(albums, L"First Album"));
  EXPECT_TRUE(Has(albums, L"O'Brien's \u00c4ra"));
  EXPECT_FALSE(Has(albums, L"Hidden Album"));
  const auto genres = Texts(source, CLibraryValueSource::eGenres);
  EXPECT_EQ(std::count(genres.begin(), genres.end(), L"Krautrock"), 1);
  EXPECT_FALSE(Has(genres, L"Known Artist"));
  EXPECT_EQ(source.GetReadCount(), 1) << "the lists were read again without a change";

  // A new artist appears once the stamp is checked again.
  ASSERT_EQ(WriteTagged(place("e.mp3"), L"Late Artist", L"", L"", false), 0);
  Sleep(CLibraryValueSource::kStampCheckMs + 100);
  EXPECT_TRUE(Has(Texts(source, CLibraryValueSource::eArtists), L"Late Artist"));
  EXPECT_EQ(source.GetReadCount(), 2);
  Sleep(CLibraryValueSource::kStampCheckMs + 100);
  Texts(source, CLibraryValueSource::eArtists);
  EXPECT_EQ(source.GetReadCount(), 2) << "an unchanged library was read again";
  // A removed row takes its value along.
  ASSERT_GE(ovdba::LocalFileChange(place("e.mp3").c_str(), nullptr, ovdba::ovdbfcMove), 0);
  Sleep(CLibraryValueSource::kStampCheckMs + 100);
  EXPECT_FALSE(Has(Texts(source, CLibraryValueSource::eArtists), L"Late Artist"));
}

}  // namespace
