// The triggers that run for every inserted file test their flags with the
// built-in BIN_AND instead of the external "bin_and" and take the insert
// time once. The bodies they replaced are kept here: a library that still
// has them (altered back) must write exactly the rows the new bodies write,
// column by column as isql-fb prints them, for a table of folders and files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/DBDesign.h"
#include "database/tests/SchemaTestSupport.h"

namespace ovdba {
namespace {

using schematest::Column;
using schematest::Count;
using schematest::Exec;
using schematest::IntValue;
using schematest::RunIsql;
using schematest::Scalar;
using schematest::TestDatabase;
using schematest::VerifiedDatabase;

const char kOldInsertFile[] = R"PSQL(ALTER TRIGGER TR_ON_INSERT_FILE ACTIVE BEFORE INSERT POSITION 1000 AS
DECLARE VARIABLE LocID INTEGER;
DECLARE VARIABLE LocDirFlags INTEGER;
DECLARE VARIABLE LocDirUser SMALLINT;
DECLARE VARIABLE LocSourceType INTEGER;
BEGIN
  NEW.C_LastDBWriteTime = getExactTimestamp();
  NEW.C_DBInsertTm = getExactTimestamp();
  EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_RefFilenameID) RETURNING_VALUES :LocID;
  NEW.C_RefExtensionID = LocID;
  LocDirFlags = NULL;
  LocDirUser = NULL;
  SELECT C_DirectoryFlags, C_RefDirUserID FROM T_Directory WHERE C_DirectoryID = NEW.C_RefDirectoryID
    INTO :LocDirFlags, :LocDirUser;
  IF (NEW.C_FileFlags IS NULL OR NEW.C_FileFlags = 0) THEN
  BEGIN
    IF ("bin_and"(COALESCE(LocDirFlags, 0), 32) = 32) THEN EXCEPTION E_INSERT_BELOW_EXCLUSION;
    NEW.C_FileFlags = "bin_and"(COALESCE(LocDirFlags, 0), 15);
  END
  IF (NEW.C_RefUserID IS NULL) THEN NEW.C_RefUserID = LocDirUser;
  IF (NEW.C_RefAlbumID IS NULL) THEN
  BEGIN
    LocID = NULL;
    SELECT FIRST 1 C_AlbumID FROM T_Album WHERE C_Album IS NULL INTO :LocID;
    IF (LocID IS NULL) THEN SELECT result FROM SP_GET_ALBUMID(NULL) INTO :LocID;
    NEW.C_RefAlbumID = LocID;
  END
  IF (NEW.C_RefArtistID IS NULL) THEN
  BEGIN
    LocID = NULL;
    SELECT FIRST 1 C_ArtistID FROM T_Artist WHERE C_Artist IS NULL INTO :LocID;
    IF (LocID IS NULL) THEN SELECT result FROM SP_GET_ARTISTID(NULL) INTO :LocID;
    NEW.C_RefArtistID = LocID;
  END
  IF (NEW.C_RefGenreID IS NULL) THEN
  BEGIN
    LocID = NULL;
    SELECT FIRST 1 C_GenreID FROM T_Genre WHERE C_Genre IS NULL INTO :LocID;
    IF (LocID IS NULL) THEN SELECT result FROM SP_GET_GENREID(NULL) INTO :LocID;
    NEW.C_RefGenreID = LocID;
  END
  IF (NEW.C_RefSourceID IS NULL) THEN
  BEGIN
    LocSourceType = NULL;
    IF ("bin_and"(COALESCE(NEW.C_FileFlags, 0), 65536) = 65536) THEN LocSourceType = 101;
    IF ("bin_and"(COALESCE(NEW.C_FileFlags, 0), 524288) = 524288) THEN LocSourceType = 201;
    IF ("bin_and"(COALESCE(NEW.C_FileFlags, 0), 2097152) = 2097152) THEN LocSourceType = 102;
    IF ("bin_and"(COALESCE(NEW.C_FileFlags, 0), 4194304) = 4194304) THEN LocSourceType = 106;
    IF (LocSourceType IS NOT NULL) THEN
    BEGIN
      SELECT result FROM SP_GET_SOURCEID(:LocSourceType, '') INTO :LocID;
      NEW.C_RefSourceID = LocID;
    END
  END
END)PSQL";

const char kOldAfterInsertFile[] = R"PSQL(ALTER TRIGGER TR_AFTER_INSERT_FILE ACTIVE AFTER INSERT POSITION 1000 AS
BEGIN
  IF ("bin_and"(NEW.C_FileFlags, 33554432) = 33554432) THEN
    UPDATE t_album SET C_CoverArtID = New.C_FileID WHERE C_AlbumID=New.C_RefAlbumID AND C_CoverArtID IS NULL AND C_Album IS NOT NULL AND C_Album!='';
END)PSQL";

// Folder flags (kept bits 0-3, the excluded bit 32, others) with and
// without a folder user.
struct FolderCase {
  int flags;
  bool user;
};
const FolderCase kFolders[] = {{0, false}, {5, true}, {15 | 16, false}, {32, false}, {1 | 64 | 128, true}, {-2147483647 - 1, false}};

// File flags: none, zero, kept bits, each source bit and pairs of them (the
// last one wins), the cover bit alone and with a source, the sign bit.
const char* const kFileFlags[] = {"NULL",     "0",        "3",       "65536",   "524288",   "2097152",
                                  "4194304",  "4259840",  "2621440", "6881280", "33554432", "34078720",
                                  "-2147418112", "-2147483648"};

// The rest of a file's insert: given or missing names, user, source.
struct FileCase {
  const char* columns;
  const char* values;
};
const FileCase kFileCases[] = {
    {"", ""},
    {", C_RefAlbumID", ", (SELECT result FROM SP_GET_ALBUMID('Platte'))"},
    {", C_RefAlbumID, C_RefArtistID, C_RefGenreID",
     ", (SELECT result FROM SP_GET_ALBUMID('Zweite')), (SELECT result FROM SP_GET_ARTISTID('Band')), "
     "(SELECT result FROM SP_GET_GENREID('Rock'))"},
    {", C_RefAlbumID", ", (SELECT result FROM SP_GET_ALBUMID(''))"},
    {", C_RefUserID", ", (SELECT result FROM SP_GET_USERID('Berta'))"},
    {", C_RefSourceID", ", (SELECT result FROM SP_GET_SOURCEID(7, 'given'))"},
};

const char* const kExtensions[] = {"mp3", "FLAC", "ogg", "", "tar.gz"};

// Every insert of the table on one database; each insert's outcome ("ok" or
// the failure) in order.
std::vector<std::string> InsertTable(IBPP::Database db) {
  std::vector<std::string> outcomes;
  int n = 0;
  for (size_t f = 0; f < sizeof kFolders / sizeof kFolders[0]; ++f) {
    const FolderCase& folder = kFolders[f];
    const int64_t dir = IntValue(db, "EXECUTE PROCEDURE SP_GET_DIRID('\\Musik\\F" + std::to_string(f) +
                                         "\\', 0, 'Daten', 4711, 'NTFS', 1, 'X:', NULL)");
    Exec(db, "UPDATE T_Directory SET C_DirectoryFlags = " + std::to_string(folder.flags) +
                 (folder.user ? ", C_RefDirUserID = (SELECT result FROM SP_GET_USERID('Anna'))" : "") +
                 " WHERE C_DirectoryID = " + std::to_string(dir));
    for (const char* flags : kFileFlags) {
      for (const FileCase& file : kFileCases) {
        ++n;
        const std::string name =
            "t" + std::to_string(n) + "." + kExtensions[n % (sizeof kExtensions / sizeof kExtensions[0])];
        try {
          Exec(db, std::string("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, "
                               "C_FileFlags") +
                       file.columns + ") VALUES (GEN_ID(G_PrimFileID, 1), (SELECT result FROM SP_GET_FILENAMEID2('" +
                       name + "')), " + std::to_string(dir) + ", " + std::to_string(n) + ", " + flags + file.values +
                       ")");
          outcomes.push_back("ok");
        } catch (const IBPP::SQLException& e) {
          outcomes.push_back(std::string("failed ") + std::to_string(e.SqlCode()));
        }
      }
    }
  }
  return outcomes;
}

// The table's rows as isql-fb prints them: every column of T_Files but the
// two time stamps, and the rows the triggers fill or make elsewhere.
std::string Rows(const TestDatabase& t) {
  std::string columns;
  for (const auto& name : Column(t.db, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
                                       "RDB$RELATION_NAME = 'T_FILES' AND RDB$FIELD_NAME NOT IN "
                                       "('C_LASTDBWRITETIME', 'C_DBINSERTTM') ORDER BY RDB$FIELD_POSITION"))
    columns += (columns.empty() ? "" : ",") + name.value_or("");
  return RunIsql(t.path, "SET LIST ON;\nSELECT " + columns +
                             " FROM T_Files ORDER BY C_FileID;\n"
                             "SELECT * FROM T_Album ORDER BY C_AlbumID;\n"
                             "SELECT * FROM T_Artist ORDER BY C_ArtistID;\n"
                             "SELECT * FROM T_Genre ORDER BY C_GenreID;\n"
                             "SELECT * FROM T_SourceDesc ORDER BY C_SourceID;\n"
                             "SELECT * FROM T_Extension ORDER BY C_ExtensionID;\n"
                             "SELECT * FROM T_Filename ORDER BY C_FilenameID;\n");
}

TEST(DbInsertTriggerBody, RowsAsWithTheReplacedBodies) {
  auto now = VerifiedDatabase("instrig-new");
  auto before = VerifiedDatabase("instrig-old");
  Exec(before.db, kOldInsertFile);
  Exec(before.db, kOldAfterInsertFile);
  ASSERT_EQ(Count(before.db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_ON_INSERT_FILE' AND "
                             "RDB$TRIGGER_SOURCE CONTAINING '\"bin_and\"'"),
            1);
  ASSERT_EQ(Count(now.db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TR_ON_INSERT_FILE', "
                          "'TR_AFTER_INSERT_FILE') AND RDB$TRIGGER_SOURCE CONTAINING '\"bin_and\"'"),
            0);

  const std::vector<std::string> outcomesNow = InsertTable(now.db);
  const std::vector<std::string> outcomesBefore = InsertTable(before.db);
  EXPECT_EQ(outcomesNow, outcomesBefore);
  const std::string rowsNow = Rows(now);
  const std::string rowsBefore = Rows(before);
  EXPECT_EQ(rowsNow, rowsBefore);

  // The table reaches every branch: refused inserts below the excluded
  // folder, sources from each flag, covers, flags from the folder.
  int refused = 0;
  for (const std::string& outcome : outcomesNow) refused += outcome != "ok";
  EXPECT_EQ(refused, 2 * static_cast<int>(sizeof kFileCases / sizeof kFileCases[0]));  // NULL and 0 flags only
  ASSERT_NE(rowsNow.find("C_FILEFLAGS"), std::string::npos);
  for (const char* type : {"101", "201", "102", "106", "7"})
    EXPECT_EQ(Count(now.db, std::string("SELECT COUNT(*) FROM T_SourceDesc WHERE C_SourceType = ") + type), 1) << type;
  // The last source flag wins.
  EXPECT_GT(Count(now.db, "SELECT COUNT(*) FROM T_Files f JOIN T_SourceDesc s ON s.C_SourceID = f.C_RefSourceID "
                          "WHERE s.C_SourceType = 106 AND f.C_FileFlags = 4259840"),
            0);
  EXPECT_GT(Count(now.db, "SELECT COUNT(*) FROM T_Album WHERE C_CoverArtID IS NOT NULL"), 0);
  EXPECT_EQ(Scalar(now.db, "SELECT C_Album FROM T_Album WHERE C_CoverArtID IS NOT NULL ORDER BY C_AlbumID ROWS 1"),
            std::optional<std::string>("Platte"));
  EXPECT_EQ(Count(now.db, "SELECT COUNT(*) FROM T_Album WHERE C_Album = '' AND C_CoverArtID IS NOT NULL"), 0);
  EXPECT_GT(Count(now.db, "SELECT COUNT(*) FROM T_Files WHERE C_FileFlags = 5"), 0);
  EXPECT_GT(Count(now.db, "SELECT COUNT(*) FROM T_Files WHERE C_FileFlags = 15"), 0);
  EXPECT_GT(Count(now.db, "SELECT COUNT(*) FROM T_Files f JOIN T_User u ON u.C_UserID = f.C_RefUserID "
                          "WHERE u.C_User = 'Anna'"),
            0);

  // Both stamps are the insert's time, one value; the files of an album
  // that got its cover were touched again since (the album's trigger).
  EXPECT_EQ(Count(now.db, "SELECT COUNT(*) FROM T_Files WHERE C_DBInsertTm IS NULL OR C_LastDBWriteTime IS NULL "
                          "OR C_DBInsertTm > C_LastDBWriteTime"),
            0);
  EXPECT_EQ(Count(now.db, "SELECT COUNT(*) FROM T_Files f JOIN T_Album a ON a.C_AlbumID = f.C_RefAlbumID WHERE "
                          "a.C_CoverArtID IS NULL AND f.C_DBInsertTm <> f.C_LastDBWriteTime"),
            0);
  EXPECT_GT(Count(now.db, "SELECT COUNT(*) FROM T_Files f JOIN T_Album a ON a.C_AlbumID = f.C_RefAlbumID WHERE "
                          "a.C_CoverArtID IS NULL"),
            200);
  EXPECT_EQ(Count(now.db, "SELECT COUNT(*) FROM T_Files WHERE ABS(DATEDIFF(SECOND FROM C_DBInsertTm TO "
                          "LOCALTIMESTAMP)) > 600"),
            0);
  // The replaced bodies read the time once per stamp: the two may differ by
  // a moment. Files of an album that got its cover were touched again by the
  // album's trigger, later by however long the run took (seconds on a loaded
  // machine), so they are left out as above.
  EXPECT_EQ(Count(before.db, "SELECT COUNT(*) FROM T_Files f JOIN T_Album a ON a.C_AlbumID = f.C_RefAlbumID WHERE "
                             "a.C_CoverArtID IS NULL AND ABS(DATEDIFF(SECOND FROM f.C_DBInsertTm TO "
                             "f.C_LastDBWriteTime)) > 1"),
            0);
  EXPECT_GT(Count(before.db, "SELECT COUNT(*) FROM T_Files f JOIN T_Album a ON a.C_AlbumID = f.C_RefAlbumID WHERE "
                             "a.C_CoverArtID IS NULL"),
            200);
}

// A library made with the replaced bodies gets the new ones at its next
// verification.
TEST(DbInsertTriggerBody, OlderLibraryGetsTheNewBodies) {
  auto t = VerifiedDatabase("instrig-upgrade");
  Exec(t.db, kOldInsertFile);
  Exec(t.db, kOldAfterInsertFile);
  Exec(t.db, "COMMENT ON TRIGGER TR_ON_INSERT_FILE IS 'VERSION(10)'");
  Exec(t.db, "COMMENT ON TRIGGER TR_AFTER_INSERT_FILE IS 'VERSION(1)'");
  CDBDesign design;
  design.VerifyDBObjects(t.db);
  // The stored text is zero filled to 80 bytes: as long as the expected one.
  const auto version = [&](const std::string& name, const std::string& expected) {
    const std::string length = std::to_string(expected.size());
    return Scalar(t.db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR " + length + ") AS VARCHAR(" + length +
                            ")) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = '" + name + "'");
  };
  EXPECT_EQ(version("TR_ON_INSERT_FILE", "VERSION(11)"), std::optional<std::string>("VERSION(11)"));
  EXPECT_EQ(version("TR_AFTER_INSERT_FILE", "VERSION(2)"), std::optional<std::string>("VERSION(2)"));
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TR_ON_INSERT_FILE', "
                        "'TR_AFTER_INSERT_FILE') AND RDB$TRIGGER_SOURCE CONTAINING '\"bin_and\"'"),
            0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('TR_ON_INSERT_FILE', "
                        "'TR_AFTER_INSERT_FILE') AND RDB$TRIGGER_INACTIVE = 0"),
            2);
}

}  // namespace
}  // namespace ovdba
