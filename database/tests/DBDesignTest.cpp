// Schema verification against the private server: a fresh database gets
// every object, a second run changes nothing, and an older database is
// upgraded.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "database/Condition.h"
#include "database/DBDesign.h"
#include "database/Errors.h"
#include "database/detail/SqlLiteral.h"
#include "database/detail/WriteSupport.h"
#include "database/testing/ServerFixture.h"
#include "platform/testing/Tool.h"
#include "database/tests/SchemaTestSupport.h"
#include "platform/win32/base/Text.h"

namespace ovdba {
namespace {

using schematest::Column;
using schematest::Count;
using schematest::Exec;
using schematest::MakeDatabase;
using schematest::RunIsql;
using schematest::Scalar;

std::string Upper(const wchar_t* name) {
  std::string s = sonvera::win32::WideToUtf8(name);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::set<std::string> Names(IBPP::Database db, const std::string& sql) {
  std::set<std::string> names;
  for (auto& row : Column(db, sql))
    if (row) {
      std::string s = *row;
      while (!s.empty() && s.back() == ' ') s.pop_back();
      names.insert(s);
    }
  return names;
}

// What isql-fb's SHOW commands list, upper case, for the names a list holds.
void ExpectListed(const std::string& listing, const CNamedObjects& list, const char* kind) {
  for (const CNamedObject* member : list.Members()) {
    EXPECT_NE(listing.find(Upper(member->GetName())), std::string::npos) << kind << " " << Upper(member->GetName());
  }
}

TEST(DbDesign, FreshDatabaseGetsEveryObject) {
  auto t = MakeDatabase("fresh");
  CDBDesign design;
  ASSERT_NO_THROW(design.VerifyDBObjects(t.db));

  EXPECT_EQ(Names(t.db, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0").size(), 30u);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$PROCEDURES"), 36);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 AND RDB$TRIGGER_NAME NOT STARTING WITH 'CHECK_'"), 34);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"), 19);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$EXCEPTIONS"), 11);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0"), 6);
  // 75 constraints of RDB$RELATION_CONSTRAINTS plus UK_TDirectory as a
  // unique index (NOT NULL constraints are Firebird's own and not counted).
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE<>'NOT NULL' "
                        "AND RDB$CONSTRAINT_NAME NOT STARTING WITH 'RDB$'"),
            75);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='UK_TDIRECTORY' AND RDB$UNIQUE_FLAG=1"), 1);

  // Versions: every procedure and trigger carries its VERSION(n), 80 bytes.
  EXPECT_EQ(Scalar(t.db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 11) AS VARCHAR(11)) FROM RDB$PROCEDURES "
                         "WHERE RDB$PROCEDURE_NAME='SP_COPY_ENTRY'"),
            std::optional<std::string>("VERSION(12)"));
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE OCTET_LENGTH(RDB$DESCRIPTION)=80"), 36);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE OCTET_LENGTH(RDB$DESCRIPTION)=80"), 34);
  EXPECT_EQ(Scalar(t.db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) AS VARCHAR(10)) FROM RDB$INDICES "
                         "WHERE RDB$INDEX_NAME='UK_TVOLUME'"),
            std::optional<std::string>("VERSION(1)"));
  // Columns: 0 for plain ones, 2 for the name columns in the file-system collation.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS f JOIN RDB$RELATIONS r ON "
                        "r.RDB$RELATION_NAME=f.RDB$RELATION_NAME WHERE r.RDB$SYSTEM_FLAG=0 AND "
                        "(f.RDB$DESCRIPTION IS NULL OR OCTET_LENGTH(f.RDB$DESCRIPTION)<>80)"),
            0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) "
                        "AS VARCHAR(10))='VERSION(2)'"),
            12);
  EXPECT_EQ(Scalar(t.db, "SELECT c.RDB$COLLATION_NAME FROM RDB$RELATION_FIELDS f JOIN RDB$COLLATIONS c ON "
                         "c.RDB$COLLATION_ID=f.RDB$COLLATION_ID AND c.RDB$CHARACTER_SET_ID=4 "
                         "WHERE f.RDB$RELATION_NAME='T_FILENAME' AND f.RDB$FIELD_NAME='C_FILENAME'"),
            std::optional<std::string>("UTF8_FILESYS_OV"));
  // G_CategoryID is set to 1, the others start at 0.
  EXPECT_EQ(Count(t.db, "SELECT GEN_ID(G_CategoryID, 0) FROM RDB$DATABASE"), 1);
  EXPECT_EQ(Count(t.db, "SELECT GEN_ID(G_PrimFileID, 0) FROM RDB$DATABASE"), 0);

  // isql-fb, an independent client, lists every object the lists name.
  const std::string listing = RunIsql(
      t.path,
      "SHOW TABLES;\nSHOW PROCEDURES;\nSHOW TRIGGERS;\nSHOW GENERATORS;\nSHOW EXCEPTIONS;\nSHOW INDEXES;\n"
      "SHOW FUNCTIONS;\nSHOW COLLATIONS;\n");
  ASSERT_FALSE(listing.empty());
  ExpectListed(listing, design.m_columnsAndTables, "table");
  ExpectListed(listing, design.m_procedures, "procedure");
  ExpectListed(listing, design.m_triggers, "trigger");
  ExpectListed(listing, design.m_generators, "generator");
  ExpectListed(listing, design.m_exceptions, "exception");
  ExpectListed(listing, design.m_indexes, "index");
  ExpectListed(listing, design.m_collations, "collation");
  for (const CNamedObject* f : design.m_functions.Members()) {
    // Quoted lower-case names are listed as they are.
    const std::string name = sonvera::win32::WideToUtf8(f->GetName());
    EXPECT_TRUE(listing.find(name) != std::string::npos || listing.find(Upper(f->GetName())) != std::string::npos)
        << name;
  }
  // Every key is backed by an index of its name, UK_TDirectory included.
  for (const CNamedObject* c : design.m_constraints.Members()) {
    if (Upper(c->GetName()) == "CC_AMOUNTOFUSE") continue;
    EXPECT_NE(listing.find(Upper(c->GetName())), std::string::npos) << Upper(c->GetName());
  }
}

// Everything a verification could change: table formats (ALTER TABLE
// raises them), index ids (a re-created key gets a new one), sources and
// descriptions of procedures and triggers, trigger states, generators.
std::string Snapshot(IBPP::Database db) {
  std::string out;
  const char* queries[] = {
      "SELECT TRIM(RDB$RELATION_NAME) || ':' || RDB$FORMAT FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG=0 ORDER BY 1",
      "SELECT TRIM(RDB$INDEX_NAME) || ':' || RDB$INDEX_ID || ':' || COALESCE(CAST(RDB$DESCRIPTION AS VARCHAR(80)),'-') "
      "FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG=0 ORDER BY 1",
      "SELECT TRIM(RDB$PROCEDURE_NAME) || ':' || CAST(RDB$DESCRIPTION AS VARCHAR(80)) || ':' || "
      "HASH(RDB$PROCEDURE_SOURCE) FROM RDB$PROCEDURES ORDER BY 1",
      "SELECT TRIM(RDB$TRIGGER_NAME) || ':' || COALESCE(RDB$TRIGGER_INACTIVE,-1) || ':' || "
      "COALESCE(CAST(RDB$DESCRIPTION AS VARCHAR(80)),'-') || ':' || HASH(RDB$TRIGGER_SOURCE) FROM RDB$TRIGGERS "
      "WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 ORDER BY 1",
      "SELECT TRIM(RDB$GENERATOR_NAME) || ':' || RDB$GENERATOR_ID FROM RDB$GENERATORS "
      "WHERE COALESCE(RDB$SYSTEM_FLAG,0)=0 ORDER BY 1",
      "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) || ':' || TRIM(RDB$FIELD_SOURCE) || ':' || "
      "COALESCE(CAST(RDB$DESCRIPTION AS VARCHAR(80)),'-') FROM RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG=0 ORDER BY 1",
      "SELECT COUNT(*) FROM RDB$EXCEPTIONS",
      "SELECT COUNT(*) FROM RDB$FUNCTIONS",
      "SELECT COUNT(*) FROM RDB$COLLATIONS",
  };
  for (const char* q : queries)
    for (auto& row : Column(db, q)) out += (row ? *row : std::string("NULL")) + "\n";
  return out;
}


TEST(DbDesign, SecondRunChangesNothing) {
  auto t = MakeDatabase("again");
  CDBDesign design;
  design.VerifyDBObjects(t.db);
  const std::string before = Snapshot(t.db);
  ASSERT_GT(before.size(), 1000u);
  design.VerifyDBObjects(t.db);  // the same lists, read again
  EXPECT_EQ(Snapshot(t.db), before);
  CDBDesign fresh;  // a new process's lists
  fresh.VerifyDBObjects(t.db);
  EXPECT_EQ(Snapshot(t.db), before);
}

int64_t DirOf(IBPP::Database db, const std::string& path) {
  return schematest::IntValue(db, "EXECUTE PROCEDURE SP_GET_DIRID('" + path +
                                      "', 0, 'Daten', 4711, 'NTFS', 1, 'X:', NULL)");
}

int64_t FileOf(IBPP::Database db, int64_t dir, int64_t name) {
  return schematest::IntValue(db, "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                                  "C_FileFlags) VALUES (GEN_ID(G_PrimFileID, 1), " + std::to_string(name) + ", " +
                                      std::to_string(dir) + ", 1, 4) RETURNING C_FileID");
}

// An older library: name columns without the file-system collation and
// without versions, duplicate names that differ only in case, T_Files
// without three later columns (and the triggers that use them), an older
// procedure, a key without its version, an inactive trigger, a missing
// generator.
TEST(DbDesign, UpgradesAnOlderDatabase) {
  auto t = MakeDatabase("upgrade");
  {
    CDBDesign design;
    design.VerifyDBObjects(t.db);
  }
  auto& db = t.db;
  const int64_t a = DirOf(db, "\\Musik\\"), b = DirOf(db, "\\Hörspiel\\");
  const int64_t song = schematest::IntValue(db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('Song.mp3')");
  const int64_t f1 = FileOf(db, a, song);

  // Name columns back to the binary collation, as older libraries had them.
  Exec(db, "CREATE DOMAIN D_OLD_VARCHAR256 AS VARCHAR(256) CHARACTER SET UTF8");
  Exec(db, "CREATE DOMAIN D_OLD_VARCHAR815 AS VARCHAR(815) CHARACTER SET UTF8");
  Exec(db, "ALTER TABLE T_Filename DROP CONSTRAINT UK_TFilename");
  Exec(db, "DROP INDEX UK_TDirectory");
  Exec(db, "DROP INDEX I_DirectoryKey");  // older libraries have no index for the folder lookups
  Exec(db, "ALTER TABLE T_Filename ALTER COLUMN C_Filename TYPE D_OLD_VARCHAR256");
  Exec(db, "ALTER TABLE T_Directory ALTER COLUMN C_Directory TYPE D_OLD_VARCHAR815");
  Exec(db, "COMMENT ON COLUMN T_Filename.C_Filename IS NULL");
  Exec(db, "COMMENT ON COLUMN T_Directory.C_Directory IS NULL");
  Exec(db, "ALTER TABLE T_Filename ADD CONSTRAINT UK_TFilename UNIQUE (C_Filename)");
  Exec(db, "ALTER TABLE T_Directory ADD CONSTRAINT UK_TDirectory UNIQUE (C_Directory,C_RefVolumeID)");
  ASSERT_EQ(Count(db, "SELECT COUNT(*) FROM T_Filename WHERE C_Filename='SONG.MP3'"), 0) << "fixture not binary";
  // Duplicates that differ in case: a second name used in the same folder
  // (a true duplicate) and in another one; a second folder spelling.
  const int64_t lower = schematest::IntValue(
      db, "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (GEN_ID(G_FilenameID, 1), 'song.mp3') RETURNING C_FilenameID");
  const int64_t f2 = FileOf(db, a, lower);
  const int64_t f3 = FileOf(db, b, lower);
  const int64_t upperDir = schematest::IntValue(
      db, "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) SELECT GEN_ID(G_DirectoryID, 1), "
          "'\\MUSIK\\', C_RefVolumeID FROM T_Directory WHERE C_DirectoryID=" + std::to_string(a) + " RETURNING C_DirectoryID");
  const int64_t other = schematest::IntValue(db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('Other.mp3')");
  const int64_t f4 = FileOf(db, upperDir, other);

  // T_Files without C_UsageCounter, C_LastUseTm and C_RefSourceID.
  for (const char* trigger : {"TR_ON_INSERT_FILE", "TR_ON_UPDATE_FILE", "TR_AFTER_UPDATE_FILE", "TR_AFTER_INS_HARDLINK",
                              "TR_AFTER_INS_USAGEHISTORY"})
    Exec(db, std::string("DROP TRIGGER ") + trigger);
  Exec(db, "ALTER TABLE T_Files DROP CONSTRAINT FK_SourdceID");
  Exec(db, "DROP INDEX I_LastUseTm");
  Exec(db, "ALTER TABLE T_Files DROP C_LastUseTm, DROP C_RefSourceID, DROP C_UsageCounter");
  // Older and newer stored versions, a key without version, an inactive trigger.
  Exec(db, "COMMENT ON PROCEDURE SP_COPY_ENTRY IS 'VERSION(11)'");
  Exec(db, "COMMENT ON PROCEDURE SP_COPY_STREAM IS 'VERSION(99)'");
  Exec(db, "COMMENT ON INDEX UK_TVolume IS NULL");
  Exec(db, "ALTER TRIGGER TR_ON_INSERT_CATEGORY INACTIVE");
  Exec(db, "COMMENT ON TRIGGER TR_ON_INSERT_CATEGORY IS 'VERSION(2) kept'");
  Exec(db, "DROP GENERATOR G_FavouriteID");
  Exec(db, "COMMENT ON TRIGGER TR_ON_UPDATE_DIR IS 'VERSION(3) '");
  const auto volumeKeyId = Scalar(db, "SELECT RDB$INDEX_ID FROM RDB$INDICES WHERE RDB$INDEX_NAME='UK_TVOLUME'");

  CDBDesign design;
  const std::string log = schematest::EngineLogOf([&] { ASSERT_NO_THROW(design.VerifyDBObjects(db)); });

  // Columns added in one statement; the NOT NULL one filled with its default.
  EXPECT_NE(log.find("CTable::Create executes: ALTER TABLE T_Files ADD C_UsageCounter INT DEFAULT 0 NOT NULL ,"
                     "ADD C_LastUseTm TIMESTAMP ,ADD C_RefSourceID INT ;"),
            std::string::npos)
      << log.substr(0, 2000);
  EXPECT_NE(log.find("Fill defaults: UPDATE T_Files SET C_UsageCounter=0;"), std::string::npos);
  EXPECT_NE(log.find("CollUpdate : ALTER TABLE T_Filename ALTER COLUMN C_Filename TYPE D_FILESYS_VARCHAR256"),
            std::string::npos);
  EXPECT_NE(log.find("CStoredProcedure::Create: ALTER PROCEDURE SP_COPY_ENTRY"), std::string::npos);
  EXPECT_EQ(log.find("ALTER PROCEDURE SP_COPY_STREAM"), std::string::npos);
  EXPECT_NE(log.find("CTrigger: ALTER TRIGGER TR_ON_INSERT_CATEGORY ACTIVE;"), std::string::npos);
  EXPECT_NE(log.find("CTrigger: ALTER TRIGGER TR_ON_UPDATE_DIR ACTIVE BEFORE UPDATE POSITION 1000 AS"), std::string::npos);
  EXPECT_EQ(Scalar(db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) AS VARCHAR(10)) FROM RDB$TRIGGERS "
                       "WHERE RDB$TRIGGER_NAME='TR_ON_UPDATE_DIR'"),
            std::optional<std::string>("VERSION(4)"));
  EXPECT_NE(log.find("CGenerator::Create: CREATE GENERATOR G_FavouriteID;"), std::string::npos);
  EXPECT_EQ(log.find("CREATE GENERATOR G_PrimFileID"), std::string::npos);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME='T_FILES' AND "
                      "RDB$FIELD_NAME IN ('C_USAGECOUNTER','C_LASTUSETM','C_REFSOURCEID')"),
            3);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Files WHERE C_UsageCounter=0"), Count(db, "SELECT COUNT(*) FROM T_Files"));
  // Names merged onto the smaller identifier, one copy of each duplicate kept.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Filename WHERE C_FilenameID=" + std::to_string(lower)), 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Files WHERE C_FileID IN (" + std::to_string(f1) + "," + std::to_string(f3) +
                          ") AND C_RefFilenameID=" + std::to_string(song)),
            2);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(f2)), 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Directory WHERE C_DirectoryID=" + std::to_string(upperDir)), 0);
  EXPECT_EQ(schematest::IntValue(db, "SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=" + std::to_string(f4)), a);
  // The collation switched, versions written, keys back.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Filename WHERE C_Filename='SONG.MP3'"), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Directory WHERE C_Directory='\\musik\\'"), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME IN ('C_FILENAME','C_DIRECTORY') "
                      "AND CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) AS VARCHAR(10))='VERSION(2)'"),
            2);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME='UK_TFILENAME'"), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME='UK_TDIRECTORY'"), 0);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='UK_TDIRECTORY' AND RDB$UNIQUE_FLAG=1"), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='I_DIRECTORYKEY'"), 1);
  EXPECT_THROW(Exec(db, "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (-5, 'SONG.mp3')"), IBPP::SQLException);
  // Triggers back; procedures by version; the key re-created with its version.
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='TR_ON_UPDATE_FILE'"), 1);
  EXPECT_EQ(Scalar(db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 11) AS VARCHAR(11)) FROM RDB$PROCEDURES "
                       "WHERE RDB$PROCEDURE_NAME='SP_COPY_ENTRY'"),
            std::optional<std::string>("VERSION(12)"));
  EXPECT_EQ(Scalar(db, "SELECT CAST(RDB$DESCRIPTION AS VARCHAR(80)) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME='SP_COPY_STREAM'"),
            std::optional<std::string>("VERSION(99)"));
  EXPECT_NE(Scalar(db, "SELECT RDB$INDEX_ID FROM RDB$INDICES WHERE RDB$INDEX_NAME='UK_TVOLUME'"), volumeKeyId);
  EXPECT_EQ(Scalar(db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) AS VARCHAR(10)) FROM RDB$INDICES "
                       "WHERE RDB$INDEX_NAME='UK_TVOLUME'"),
            std::optional<std::string>("VERSION(1)"));
  EXPECT_EQ(Scalar(db, "SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='TR_ON_INSERT_CATEGORY'"),
            std::optional<std::string>("0"));
  EXPECT_EQ(Scalar(db, "SELECT CAST(RDB$DESCRIPTION AS VARCHAR(80)) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME='TR_ON_INSERT_CATEGORY'"),
            std::optional<std::string>("VERSION(2) kept"));
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME='G_FAVOURITEID'"), 1);

  // And once upgraded, a further run changes nothing.
  const std::string after = Snapshot(db);
  CDBDesign again;
  again.VerifyDBObjects(db);
  EXPECT_EQ(Snapshot(db), after);
}

TEST(DbDesign, RemoveDoublesAfterADuplicateKey) {
  auto t = MakeDatabase("doubles");
  CDBDesign design;
  design.VerifyDBObjects(t.db);
  auto& db = t.db;
  Exec(db, "ALTER TABLE T_Volume DROP CONSTRAINT UK_TVolume");
  auto volume = [&](const std::string& drive) {
    return schematest::IntValue(db, "INSERT INTO T_Volume (C_VolumeID, C_Location, C_Drive) VALUES "
                                    "(GEN_ID(G_VolumeID, 1), 4, '" + drive + "') RETURNING C_VolumeID");
  };
  const int64_t kept = volume("\\\\srv\\a"), merged = volume("\\\\SRV\\a");
  auto dir = [&](int64_t vol, const std::string& path) {
    return schematest::IntValue(db, "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES "
                                    "(GEN_ID(G_DirectoryID, 1), '" + path + "', " + std::to_string(vol) + ") RETURNING C_DirectoryID");
  };
  const int64_t keptDir = dir(kept, "\\x\\"), mergedDir = dir(merged, "\\X\\"), onlyMerged = dir(merged, "\\y\\");
  const int64_t name = schematest::IntValue(db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('a.mp3')");
  const int64_t name2 = schematest::IntValue(db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('b.mp3')");
  FileOf(db, keptDir, name);
  const int64_t dupFile = FileOf(db, mergedDir, name);
  const int64_t movedFile = FileOf(db, mergedDir, name2);
  std::string error;
  try {
    Exec(db, "ALTER TABLE T_Volume ADD CONSTRAINT UK_TVolume UNIQUE (C_UniqueVolume)");
  } catch (const IBPP::SQLException& e) {
    error = e.what();
  }
  ASSERT_NE(error.find("UK_TVOLUME"), std::string::npos) << error;
  EXPECT_FALSE(design.m_columnsAndTables.RemoveDoubles(db, "violation of unique key UK_SOMETHING_ELSE"));
  EXPECT_TRUE(design.m_columnsAndTables.RemoveDoubles(db, error));
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Volume"), 1);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(dupFile)), 0);
  EXPECT_EQ(schematest::IntValue(db, "SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=" + std::to_string(movedFile)),
            keptDir);
  EXPECT_EQ(schematest::IntValue(db, "SELECT C_RefVolumeID FROM T_Directory WHERE C_DirectoryID=" + std::to_string(onlyMerged)),
            kept);
  EXPECT_NO_THROW(Exec(db, "ALTER TABLE T_Volume ADD CONSTRAINT UK_TVolume UNIQUE (C_UniqueVolume)"));
}

TEST(DbDesign, ThroughTheConnectionsHook) {
  auto t = MakeDatabase("hook");
  const std::string log = schematest::EngineLogOf([&] {

  CDBAccess* access = new CDBAccess(nullptr);
  access->AddRef();
  access->SetDatabase(t.db);
  std::unique_ptr<IDBDesignHook> hook = CreateDBDesign();
  ASSERT_NO_THROW(hook->VerifyDBObjects(*access));
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$PROCEDURES"), 36);
  {
    IBPP::Transaction tr = IBPP::TransactionFactory(t.db);
    tr->Start();
    EXPECT_TRUE(hook->UpdateNullEnabledUniques(*access, tr, true));
    tr->Commit();
  }
  EXPECT_FALSE(hook->RemoveDoubles(*access, OvString(L"no key named here")));
  // A column set on the connection holds a reference and uses its design
  // only when the map has one (this connection has no map).
  {
    CColumnIDs ids(access);
    EXPECT_EQ(access->AddRef(), 3);
    access->Release();
    EXPECT_EQ(&ids.GetRegistry(), &CColumnsAndTables::Shared());
  }
  EXPECT_EQ(access->AddRef(), 2);
  access->Release();
  access->Release();  // disconnects
  });
  EXPECT_NE(log.find("CTable::CreateNewTable:\nCREATE TABLE T_Files("), std::string::npos);
  EXPECT_NE(log.find("CStoredProcedure::Create: CREATE PROCEDURE SP_EXTRACT_EXTENSION"), std::string::npos);
  EXPECT_NE(log.find("CTrigger: CREATE TRIGGER TR_ON_DELETE_ARCHIVE FOR T_HardReference ACTIVE"), std::string::npos);
  EXPECT_NE(log.find("CGenerator::Create: SET GENERATOR G_CategoryID TO 1;"), std::string::npos);
  EXPECT_NE(log.find("Update version of object:SP_COPY_ENTRY from 12 to 12"), std::string::npos);
}

// Another attachment that uses an index verification must replace: the
// run is repeated once with partial commits, and a second refusal goes to
// the caller.
TEST(DbDesign, IndexInUseIsRetriedOnce) {
  auto t = MakeDatabase("inuse");
  CDBDesign design;
  design.VerifyDBObjects(t.db);
  Exec(t.db, "COMMENT ON INDEX UK_TVolume IS NULL");  // outdated: dropped and added again
  auto& server = sonvera::dbtest::Server();
  IBPP::Database other = IBPP::DatabaseFactory(server.ServerName(), t.path, "SYSDBA", server.Password());
  other->Connect();
  IBPP::Transaction tr = IBPP::TransactionFactory(other, IBPP::amRead);
  tr->Start();
  IBPP::Statement st = IBPP::StatementFactory(other, tr);
  st->Prepare("SELECT C_VolumeID FROM T_Volume WHERE C_UniqueVolume=?");
  st->Set(1, std::string("FIX:1"));
  st->Execute();
  const std::string log = schematest::EngineLogOf([&] {
    try {
      design.VerifyDBObjects(t.db);
      ADD_FAILURE() << "the index in use was replaced";
    } catch (const IBPP::SQLException& e) {
      EXPECT_NE(std::string(e.ErrorMessage()).find("object INDEX \"UK_TVOLUME\" is in use"), std::string::npos)
          << e.what();
    }
  });
  // The first refusal was answered with a run with partial commits.
  EXPECT_NE(log.find("CDBDesign::VerifyDBObjects - object INDEX is in use - try again with partial commits."),
            std::string::npos);
  EXPECT_NE(log.find("CDBDesign::VerifyDBObjects - 2nd tyr FAILED! - object INDEX is in use"), std::string::npos);
  st->Close();
  tr->Commit();
  other->Disconnect();
  CDBDesign again;
  ASSERT_NO_THROW(again.VerifyDBObjects(t.db));
  EXPECT_EQ(Scalar(t.db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) AS VARCHAR(10)) FROM RDB$INDICES "
                         "WHERE RDB$INDEX_NAME='UK_TVOLUME'"),
            std::optional<std::string>("VERSION(1)"));
}

}  // namespace
}  // namespace ovdba

namespace ovdba {
namespace {

// The folder lookups name the expression of I_DirectoryKey, the case folding
// of UK_TDirectory's key, so the server searches the index: isql-fb's plan
// of each form of lookup (a volume by sub-select, by the joined volume row)
// goes through it.
TEST(DbDesign, FolderLookupsGoThroughTheDirectoryKey) {
  auto t = MakeDatabase("dirkey");
  CDBDesign design;
  ASSERT_NO_THROW(design.VerifyDBObjects(t.db));
  // The lookups' index folds the case as the unique key does.
  const std::string expression = sonvera::win32::WideToUtf8(detail::kDirectoryKeyExpression);
  for (const char* index : {"I_DIRECTORYKEY", "UK_TDIRECTORY"}) {
    const auto source = Scalar(t.db, std::string("SELECT CAST(RDB$EXPRESSION_SOURCE AS VARCHAR(1000)) FROM RDB$INDICES "
                                                 "WHERE RDB$INDEX_NAME='") + index + "'");
    ASSERT_TRUE(source.has_value()) << index;
    EXPECT_NE(source->find(expression), std::string::npos) << *source;
  }

  CSqlStream bySelect;
  bySelect << L"SELECT D.C_DirectoryID FROM T_Directory D WHERE ";
  CSqlStream volume;
  volume << L"(SELECT C_VolumeID FROM T_Volume WHERE C_VolumeSerial=";
  WriteSqlParam(volume, static_cast<int32_t>(4711));
  volume << L")";
  detail::WriteDirectoryKeyCondition(bySelect, L"D.", OvString(L"\\Müsik\\Rock\\"), volume);
  CSqlStream byJoin;
  byJoin << L"SELECT C_DirectoryID FROM T_Volume LEFT JOIN T_Directory ON (C_VolumeID=C_RefVolumeID+0 AND ";
  CSqlStream joined;
  joined << L"C_VolumeID";
  detail::WriteDirectoryKeyCondition(byJoin, L"", OvString(L"\\Müsik\\Rock\\"), joined);
  byJoin << L") WHERE C_VolumeSerial=";
  WriteSqlParam(byJoin, static_cast<int32_t>(4711));
  // The query conditions of a folder's and a file's records (the scan's
  // read of a folder among them) look their folder up the same way.
  CSqlStream byFolder;
  CSqlStream byFile;
  {
    TOVDBPtr<IOVDBCondition> folder;
    ASSERT_EQ(IOVDBCondition::ConstructDirectoryOnVolume(&folder, L"\\Müsik\\Rock", 12), 0);
    byFolder << L"SELECT C_FileID FROM T_Files WHERE ";
    folder->WriteCondition(nullptr, byFolder, nullptr);
    TOVDBPtr<IOVDBCondition> file;
    ASSERT_EQ(IOVDBCondition::ConstructFileOnVolume(&file, L"X:\\Müsik\\a.mp3", 77, nullptr, 2), 0);
    byFile << L"SELECT C_FileID FROM T_Files WHERE ";
    file->WriteCondition(nullptr, byFile, nullptr);
  }
  for (const CSqlStream* lookup : {&bySelect, &byJoin, &byFolder, &byFile}) {
    const std::string statement = sonvera::win32::WideToUtf8(detail::InlineParameters(*lookup));
    // isql-fb writes plans to its standard output, not to an -o file.
    auto& server = sonvera::dbtest::Server();
    const sonvera::testing::ToolResult run =
        sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + t.path},
                                  "SET PLANONLY ON;\n" + statement + ";\nQUIT;\n",
                                  {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
    const std::string plan = run.out + run.err;
    EXPECT_NE(plan.find("INDEX (I_DIRECTORYKEY)"), std::string::npos) << statement << "\n" << plan;
    // Not widened to every folder of the volume by its foreign key.
    EXPECT_EQ(plan.find("FK_VOLUMEID"), std::string::npos) << statement << "\n" << plan;
  }
}

}  // namespace
}  // namespace ovdba
