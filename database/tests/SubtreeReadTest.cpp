// Queries of a folder's subtree against the private server: the rows and
// their order are those of the comparison written over T_Files (isql-fb
// runs it as the judge), and the server's plan for the query's statement
// starts from the folder rows and takes the files by their folder key.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/DataSet.h"
#include "database/Read.h"
#include "database/VolumeManager.h"
#include "database/detail/SqlLiteral.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/DriveTable.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/Volumes.h"

using namespace ovdba;

namespace {

const OvString kCollation(L" COLLATE UTF8_FILESYS_OV");

// A library on the drive D: of the fake mount table (volume 1) and another
// fixed volume (2): a folder tree with sub-folders, namesakes of its folder,
// empty folders, a folder spelled in other case, and 300 folders of 20
// files each beside them: with a library that small the server would start
// from the folder rows by itself.
class Library {
 public:
  static Library& Get() {
    static Library library;
    return library;
  }
  IBPP::Database db;
  CDBAccess* access = nullptr;

 private:
  Library() {
    drives.Create("subtree-drives");
    drives.MapDrives({{'D', "disk"}});
    GetVolumeManager().InvalidateDrive(L"no drive");
    DWORD serial = 0;
    EXPECT_TRUE(GetVolumeInformationW(L"D:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
    db = sonvera::dbtest::NewDatabase("subtree");
    CDBDesign design;
    design.VerifyDBObjects(db);
    access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(db);
    const std::string d = std::to_string(static_cast<int32_t>(serial));
    std::vector<std::string> rows = {
        "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
        "VALUES (1, 'Disk', " + d + ", 'ext4', 1, 'D:\\')",
        "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive) "
        "VALUES (2, 'Other', 999, 'ext4', 1, 'F:\\')",
    };
    const struct {
      int id;
      const char* text;
      int volume;
    } folders[] = {
        {1, "\\Musik\\Rock\\", 1},           {2, "\\Musik\\Rock\\Live\\", 1},  {3, "\\Musik\\Rock\\Live\\1999\\", 1},
        {4, "\\Musik\\Rockabilly\\", 1},     {5, "\\Musik\\Rock\\Leer\\", 1},  {6, "\\Musik\\Leer\\", 1},
        {7, "\\Musik\\Pop\\", 1},            {8, "\\MUSIK\\ROCK\\Unplugged\\", 1}, {9, "\\Musik\\Rock\\", 2},
    };
    for (const auto& f : folders)
      rows.push_back("INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) VALUES (" +
                     std::to_string(f.id) + ", '" + f.text + "', " + std::to_string(f.volume) + ", 0)");
    // Files: id, folder, size, title (distinct titles; sizes shared, so a
    // second sort key decides).
    const struct {
      int id, folder;
      long long size;
      const char* title;
    } files[] = {
        {1, 1, 300, "Zebra"},   {2, 1, 100, "apfel"},     {3, 1, 200, "\xc3\x84pfel"},  // Äpfel
        {4, 2, 100, "Mitte"},   {5, 2, 300, "beta"},      {6, 3, 200, "Alpha"},
        {7, 4, 100, "Namesake"}, {8, 4, 200, "Billy"},    {9, 8, 300, "unplugged"},
        {10, 9, 100, "Elsewhere"}, {11, 7, 200, "Pop One"},
    };
    for (const auto& f : files) {
      const std::string id = std::to_string(f.id);
      rows.push_back("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (" + id + ", 'f" + id + ".mp3')");
      rows.push_back(
          "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
          "C_FileFlags, C_Filesize, C_Title) VALUES (" +
          id + ", " + id + ", " + std::to_string(f.folder) + ", 1, 0, 0, " + std::to_string(f.size) + ", '" +
          f.title + "')");
    }
    // 300 more folders beside the tree, 20 files in each.
    rows.push_back(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 400) DO BEGIN "
        "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType) "
        "VALUES (:I, '\\Musik\\Pop\\' || :I || '\\', 1, 0); I = I + 1; END END");
    rows.push_back(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 100; BEGIN WHILE (I < 6100) DO BEGIN "
        "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (:I, 'pop' || :I || '.mp3'); "
        "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_UsageCounter, "
        "C_FileFlags, C_Filesize, C_Title) VALUES (:I, :I, 100 + MOD(:I, 300), 1, 0, 0, 500, 'Pop ' || :I); "
        "I = I + 1; END END");
    for (const std::string& sql : rows) sonvera::dbtest::Execute(db, sql);
  }

  dbtest::DriveTable drives;
};

struct Sort {
  int column;
  bool descending;
};

// The file ids of a query of the condition, in the order fetched, and the
// query's statement with its values written in.
struct Read {
  std::vector<int> ids;
  std::string statement;
};

Read ReadFiles(IOVDBCondition* condition, const std::vector<Sort>& sorts) {
  Library& lib = Library::Get();
  Read out;
  TOVDBPtr<CRead> read(new CRead(lib.access, condition));
  TOVDBColumnsOfInterest columns;
  for (int c : {ovdbciFileID, ovdbciFilename, ovdbciDirectory, ovdbciVolumeSerial, ovdbciFilesize, ovdbciTitle,
                ovdbciArtist, ovdbciAlbum, ovdbciExtension})
    columns.set(static_cast<size_t>(c));
  EXPECT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  for (const Sort& s : sorts) read->AddSortOrder(s.column, s.descending ? TRUE : FALSE);
  CSqlStream sql;
  read->GetStatement(sql, ovdbstatNone, -1);
  out.statement = sonvera::win32::WideToUtf8(detail::InlineParameters(sql));
  HRESULT r = read->Execute(0);
  EXPECT_EQ(r, 0) << std::hex << r << " " << out.statement;
  if (r != 0) return out;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    r = read->Fetch(&row);
    if (r != 0) break;
    int id = 0;
    EXPECT_EQ(row->GetFileID(id), 0);
    out.ids.push_back(id);
  }
  EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
  return out;
}

// isql-fb on the library, the script on its input (plans go to its
// output as well).
std::string Isql(const std::string& script) {
  auto& server = sonvera::dbtest::Server();
  const sonvera::testing::ToolResult run =
      sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" +
                                                                       Library::Get().db->DatabaseName()},
                                script + "\nQUIT;\n", {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
  EXPECT_EQ(run.exitCode, 0) << script << "\n" << run.err;
  EXPECT_EQ(run.err, "") << script;
  return run.out;
}

// isql-fb's rows of a query of one integer column R, in its order.
std::vector<int> IsqlIds(const std::string& query) {
  const std::string out = Isql("SET LIST ON;\n" + query + ";");
  std::vector<int> ids;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line.rfind("R ", 0) == 0) ids.push_back(std::stoi(line.substr(1)));
  }
  return ids;
}

// The server's plan of a statement, as isql-fb prints it.
std::string IsqlPlan(const std::string& statement) { return Isql("SET PLANONLY ON;\n" + statement); }

std::string OrderBy(const std::vector<Sort>& sorts) {
  std::string text;
  for (const Sort& s : sorts) {
    text += text.empty() ? " ORDER BY " : ", ";
    text += s.column == ovdbciTitle ? "C_Title" : s.column == ovdbciFilesize ? "C_Filesize" : "C_Directory";
    text += s.descending ? " DESCENDING" : " ASCENDING";
  }
  return text;
}

TOVDBPtr<IOVDBCondition> PathSubtree(const wchar_t* path) {
  auto* condition = new CPathCnd;
  TOVDBPtr<IOVDBCondition> held(condition);
  EXPECT_TRUE(condition->Set(path, ovdbcmpStarting, kCollation));
  return held;
}

TOVDBPtr<IOVDBCondition> DirectoryTree(const wchar_t* folder) {
  Library::Get();  // the drive D: mapped
  IOVDBCondition* raw = nullptr;
  EXPECT_EQ(IOVDBCondition::ConstructDirectoryTree(&raw, folder), 0);
  TOVDBPtr<IOVDBCondition> held;
  held.Attach(raw);
  return held;
}

}  // namespace

// Each subtree query, unsorted and sorted by one and by two columns: the
// rows are those of the comparison over T_Files, sorted the same way (the
// unsorted ones as a set), and the server reads the folder rows first and
// no file row outside them.
TEST(DbSubtreeRead, RowsAndOrderAsTheFileRowsComparisonAndTheFolderRowsFirst) {
  const std::vector<std::vector<Sort>> sorts = {
      {},
      {{ovdbciTitle, false}},
      {{ovdbciTitle, true}},
      {{ovdbciFilesize, true}, {ovdbciTitle, false}},
      {{ovdbciDirectory, false}, {ovdbciTitle, false}},
  };
  const struct {
    const char* name;
    TOVDBPtr<IOVDBCondition> condition;
    // The folders of the subtree, as the judge selects them.
    std::string folders;
    std::vector<int> files;  // as a set
  } cases[] = {
      {"sub-folders, namesake, other case and volume", PathSubtree(L"D:\\Musik\\Rock\\x.mp3"),
       "UPPER(D.C_Directory COLLATE UTF8_FILESYS_OV) STARTING WITH UPPER(_UTF8'\\Musik\\Rock\\' COLLATE UTF8_FILESYS_OV)",
       {1, 2, 3, 4, 5, 6, 9, 10}},
      {"a folder given by its own path", PathSubtree(L"D:\\musik\\rock\\live\\"),
       "UPPER(D.C_Directory COLLATE UTF8_FILESYS_OV) STARTING WITH UPPER(_UTF8'\\musik\\rock\\live\\' COLLATE "
       "UTF8_FILESYS_OV)",
       {4, 5, 6}},
      {"the namesake alone", PathSubtree(L"D:\\Musik\\Rockabilly\\"),
       "UPPER(D.C_Directory COLLATE UTF8_FILESYS_OV) STARTING WITH UPPER(_UTF8'\\Musik\\Rockabilly\\' COLLATE "
       "UTF8_FILESYS_OV)",
       {7, 8}},
      {"an empty folder", PathSubtree(L"D:\\Musik\\Leer\\"),
       "UPPER(D.C_Directory COLLATE UTF8_FILESYS_OV) STARTING WITH UPPER(_UTF8'\\Musik\\Leer\\' COLLATE "
       "UTF8_FILESYS_OV)",
       {}},
      {"an empty folder below the tree", PathSubtree(L"D:\\Musik\\Rock\\Leer\\"),
       "UPPER(D.C_Directory COLLATE UTF8_FILESYS_OV) STARTING WITH UPPER(_UTF8'\\Musik\\Rock\\Leer\\' COLLATE "
       "UTF8_FILESYS_OV)",
       {}},
      {"the tree on its volume", DirectoryTree(L"D:\\Musik\\Rock"),
       "UPPER(D.C_Directory COLLATE UTF8_FILESYS_OV) STARTING WITH UPPER(_UTF8'\\Musik\\Rock\\' COLLATE "
       "UTF8_FILESYS_OV) AND D.C_RefVolumeID=1",
       {1, 2, 3, 4, 5, 6, 9}},
  };
  for (const auto& c : cases) {
    for (const std::vector<Sort>& sort : sorts) {
      const std::string what = std::string(c.name) + OrderBy(sort);
      Read read = ReadFiles(c.condition, sort);
      const std::vector<int> judged = IsqlIds(
          "SELECT T_Files.C_FileID AS R FROM T_Files LEFT JOIN T_Directory ON "
          "T_Directory.C_DirectoryID=T_Files.C_RefDirectoryID WHERE T_Files.C_RefDirectoryID IN (SELECT "
          "D.C_DirectoryID FROM T_Directory D WHERE " +
          c.folders + ")" + OrderBy(sort));
      if (sort.empty()) {
        std::vector<int> fetched = read.ids, expected = judged;
        std::sort(fetched.begin(), fetched.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(fetched, expected) << what;
      } else {
        EXPECT_EQ(read.ids, judged) << what;
      }
      // The subtree's files (a judge that selects nothing is no judge).
      std::vector<int> files = read.ids;
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files, c.files) << what;

      const std::string plan = IsqlPlan(read.statement);
      EXPECT_NE(plan.find("PLAN"), std::string::npos) << what << "\n" << plan;
      EXPECT_EQ(plan.find("T_FILES NATURAL"), std::string::npos) << what << "\n" << read.statement << "\n" << plan;
      EXPECT_NE(plan.find("T_FILES INDEX (FK_DIRECTORYID)"), std::string::npos) << what << "\n" << plan;
    }
  }
}
