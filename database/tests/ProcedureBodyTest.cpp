// The procedure bodies that run for every inserted file were rewritten with
// built-in string functions and lookups in place of nested calls. The bodies
// they replaced are kept here as REF_ procedures in the test database: both
// must give the same answers on awkward names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/DBDesign.h"
#include "database/tests/SchemaTestSupport.h"

namespace ovdba {
namespace {

using schematest::Count;
using schematest::Exec;
using schematest::IntValue;
using schematest::Scalar;
using schematest::Value;
using schematest::VerifiedDatabase;

// The character loop the extension was found with before.
const char kRefExtract[] = R"PSQL(CREATE PROCEDURE REF_EXTRACT_EXTENSION (FILENAME VARCHAR(256)) RETURNS (FILEEXT VARCHAR(256))
AS
DECLARE VARIABLE LocLen INTEGER;
DECLARE VARIABLE LocPos INTEGER;
BEGIN
  FILEEXT = NULL;
  LocLen = CHAR_LENGTH(FILENAME);
  IF (LocLen >= 2) THEN
  BEGIN
    FILEEXT = '';
    LocPos = LocLen;
    WHILE (LocPos > 0) DO
    BEGIN
      IF (SUBSTRING(FILENAME FROM LocPos FOR 1) = '.') THEN LEAVE;
      LocPos = LocPos - 1;
    END
    IF (LocPos > 0 AND LocPos < LocLen AND LocLen - LocPos < 255) THEN
      FILEEXT = SUBSTRING(FILENAME FROM LocPos + 1);
  END
END)PSQL";

// The nested calls the extension of a file name was found with before.
const char kRefExtensionId2[] = R"PSQL(CREATE PROCEDURE REF_GET_EXTENSIONID2 (INFNAMEID INTEGER) RETURNS (result INTEGER)
AS
DECLARE VARIABLE LocName VARCHAR(256);
DECLARE VARIABLE LocExt VARCHAR(256);
BEGIN
  LocName = NULL;
  SELECT C_Filename FROM T_Filename WHERE C_FilenameID = :INFNAMEID INTO :LocName;
  EXECUTE PROCEDURE REF_EXTRACT_EXTENSION(:LocName) RETURNING_VALUES :LocExt;
  EXECUTE PROCEDURE SP_GET_EXTENSIONID(COALESCE(:LocExt, '')) RETURNING_VALUES :result;
END)PSQL";

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Names with and without dots, short and long, in several scripts and cases.
std::vector<std::string> TrickyNames() {
  std::vector<std::string> names = {
      "song.mp3", "readme", ".bashrc", ".", "..", "...", "a.", "x.", "x", "ab", ".a", "a..b", "a.b.c.d.flac",
      "Song.MP3", "SONG.Mp3", "archive.tar.gz", "no dot at all", "trailing space.mp3 ", "space. mp3",
      "Über.Größe", "straße.ÄÖÜ", "日本語のファイル.ノート", "🎵 music.ogg", "🎵.🎶", "ümlaut.", "x.y'z",
      "MiXeD.FlAc", "mixed.flac", "dots...end", "a.b.", "CAPS.WAV",
  };
  // Extension lengths at the limit: 254 characters are kept, 255 are not.
  names.push_back("." + std::string(254, 'e'));
  names.push_back("." + std::string(255, 'e'));
  names.push_back("n." + std::string(253, 'e'));
  names.push_back("n." + std::string(254, 'e'));
  names.push_back(std::string(200, 'n') + "." + std::string(55, 'e'));
  names.push_back(std::string(255, 'n') + ".");
  names.push_back(std::string(256, 'n'));
  names.push_back("ä." + Repeat("ö", 254));  // multi-byte characters count as one
  names.push_back("ä." + Repeat("ö", 253));
  return names;
}

TEST(DbProcedureBody, ExtractExtensionAsBefore) {
  auto t = VerifiedDatabase("sprocs-extract");
  Exec(t.db, kRefExtract);
  std::vector<std::string> arguments;
  for (const std::string& name : TrickyNames()) arguments.push_back(Quoted(name));
  arguments.push_back("NULL");
  arguments.push_back("''");
  int withExtension = 0;
  for (const std::string& argument : arguments) {
    const auto expected = Value(t.db, "EXECUTE PROCEDURE REF_EXTRACT_EXTENSION(" + argument + ")");
    const auto got = Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION(" + argument + ")");
    EXPECT_EQ(got, expected) << argument.substr(0, 40);
    if (expected && !expected->empty()) ++withExtension;
  }
  // The table exercises both outcomes, not only the empty one.
  EXPECT_GT(withExtension, 10);
  // Pinned answers, independent of the reference.
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION('archive.tar.gz')"), std::optional<std::string>("gz"));
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION('🎵.🎶')"), std::optional<std::string>("🎶"));
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION('Über.Größe')"),
            std::optional<std::string>("Größe"));
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION('trailing space.mp3 ')"),
            std::optional<std::string>("mp3 "));
}

// The identifier, or "error" when the statement fails (a new extension
// longer than SP_GET_EXTENSIONID takes fails in both bodies).
std::string IdOrError(IBPP::Database db, const std::string& sql) {
  try {
    return std::to_string(IntValue(db, sql));
  } catch (const IBPP::SQLException&) {
    return "error";
  }
}

// The file name's row: SP_GET_FILENAMEID takes 252 characters, longer names
// (the column holds 256) are inserted directly.
std::string FileNameRow(IBPP::Database db, const std::string& name, int characters) {
  if (characters <= 252)
    return std::to_string(IntValue(db, "EXECUTE PROCEDURE SP_GET_FILENAMEID(" + Quoted(name) + ")"));
  return std::to_string(IntValue(db, "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES "
                                     "(GEN_ID(G_FilenameID, 1), " + Quoted(name) + ") RETURNING C_FilenameID"));
}

int Characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

TEST(DbProcedureBody, ExtensionOfAFileNameAsBefore) {
  auto t = VerifiedDatabase("sprocs-ext2");
  Exec(t.db, kRefExtract);
  Exec(t.db, kRefExtensionId2);
  const std::vector<std::string> names = TrickyNames();
  int errors = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (Characters(name) > 256) continue;
    const std::string id = FileNameRow(t.db, name, Characters(name));
    // Alternate which one meets the extension first: the first inserts the
    // row, the other must find it.
    std::string now, before;
    if (i % 2 == 0) {
      now = IdOrError(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID2(" + id + ")");
      before = IdOrError(t.db, "EXECUTE PROCEDURE REF_GET_EXTENSIONID2(" + id + ")");
    } else {
      before = IdOrError(t.db, "EXECUTE PROCEDURE REF_GET_EXTENSIONID2(" + id + ")");
      now = IdOrError(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID2(" + id + ")");
    }
    EXPECT_EQ(now, before) << name.substr(0, 40);
    if (now == "error") ++errors;
  }
  // Only the five names with new extensions of 253 and 254 characters.
  EXPECT_EQ(errors, 5);
  // A file name identifier without a row gets the '' extension, as before.
  EXPECT_EQ(IntValue(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID2(-5)"),
            IntValue(t.db, "EXECUTE PROCEDURE REF_GET_EXTENSIONID2(-5)"));
  EXPECT_EQ(Scalar(t.db, "SELECT C_Extension FROM T_Extension WHERE C_ExtensionID = " +
                             std::to_string(IntValue(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID2(-5)"))),
            std::optional<std::string>(""));
  // Extensions compare like the file system: one row per extension whatever
  // its case.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Extension WHERE UPPER(C_Extension) = 'MP3'"), 1);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Extension WHERE UPPER(C_Extension) = 'FLAC'"), 1);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM (SELECT UPPER(C_Extension) u FROM T_Extension GROUP BY 1 "
                        "HAVING COUNT(*) > 1)"),
            0);
}

TEST(DbProcedureBody, FileNameIdFindsOrInserts) {
  auto t = VerifiedDatabase("sprocs-fname2");
  const int64_t first = IntValue(t.db, "SELECT result FROM SP_GET_FILENAMEID2('Track 01.flac')");
  EXPECT_EQ(IntValue(t.db, "SELECT result FROM SP_GET_FILENAMEID2('TRACK 01.FLAC')"), first);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Filename"), 1);
  // An identifier the generator would hand out is already taken: the next
  // free one is drawn.
  const int64_t next = IntValue(t.db, "SELECT GEN_ID(G_FilenameID, 0) FROM RDB$DATABASE") + 1;
  Exec(t.db, "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (" + std::to_string(next) + ", 'taken')");
  Exec(t.db, "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (" + std::to_string(next + 1) + ", 'taken2')");
  const int64_t second = IntValue(t.db, "SELECT result FROM SP_GET_FILENAMEID2('Track 02.flac')");
  EXPECT_EQ(second, next + 2);
  EXPECT_EQ(Scalar(t.db, "SELECT C_Filename FROM T_Filename WHERE C_FilenameID = " + std::to_string(second)),
            std::optional<std::string>("Track 02.flac"));
}

int64_t NewFile(IBPP::Database db, int64_t dir, const std::string& name, const std::string& extra = "",
                const std::string& extraValues = "") {
  return IntValue(db, "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime" + extra +
                          ") VALUES (GEN_ID(G_PrimFileID, 1), (SELECT result FROM SP_GET_FILENAMEID2(" +
                          Quoted(name) + ")), " + std::to_string(dir) + ", 1" + extraValues + ") RETURNING C_FileID");
}

TEST(DbProcedureBody, FilesWithoutNamesShareTheUnnamedRows) {
  auto t = VerifiedDatabase("sprocs-unnamed");
  const int64_t dir = IntValue(t.db, "EXECUTE PROCEDURE SP_GET_DIRID('\\Musik\\', 0, 'Daten', 4711, 'NTFS', 1, 'X:', NULL)");
  // The first file makes the rows without a name, the others find them.
  std::vector<int64_t> files;
  for (const char* name : {"a.mp3", "b.mp3", "c.ogg"}) files.push_back(NewFile(t.db, dir, name));
  for (const char* table : {"Album", "Artist", "Genre"}) {
    const std::string t_ = std::string("T_") + table, col = std::string("C_") + table;
    EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM " + t_ + " WHERE " + col + " IS NULL"), 1) << table;
    const int64_t unnamed =
        IntValue(t.db, "SELECT result FROM SP_GET_" + std::string(table == std::string("Album") ? "ALBUM"
                                                                  : table == std::string("Artist") ? "ARTIST"
                                                                                                     : "GENRE") +
                           "ID(NULL)");
    EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files WHERE C_Ref" + std::string(table) + "ID = " +
                              std::to_string(unnamed)),
              3)
        << table;
  }
  // A given genre is kept; named rows are never taken for the unnamed one.
  const int64_t rock = IntValue(t.db, "SELECT result FROM SP_GET_GENREID('Rock')");
  const int64_t rockFile = NewFile(t.db, dir, "d.mp3", ", C_RefGenreID", ", " + std::to_string(rock));
  EXPECT_EQ(IntValue(t.db, "SELECT C_RefGenreID FROM T_Files WHERE C_FileID = " + std::to_string(rockFile)), rock);
  // After the unnamed genre is gone, the next file makes it again (once).
  Exec(t.db, "UPDATE T_Files SET C_RefGenreID = " + std::to_string(rock));
  Exec(t.db, "DELETE FROM T_Genre WHERE C_Genre IS NULL");
  NewFile(t.db, dir, "e.mp3");
  NewFile(t.db, dir, "f.mp3");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Genre WHERE C_Genre IS NULL"), 1);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files WHERE C_RefGenreID = (SELECT C_GenreID FROM T_Genre WHERE "
                        "C_Genre IS NULL)"),
            2);
  // Extensions of inserted files as the names give them.
  EXPECT_EQ(Scalar(t.db, "SELECT e.C_Extension FROM T_Files f JOIN T_Extension e ON e.C_ExtensionID = "
                         "f.C_RefExtensionID WHERE f.C_FileID = " + std::to_string(files[2])),
            std::optional<std::string>("ogg"));
}

// A library made with the older bodies gets the new ones at its next
// verification, as any procedure or trigger whose version is behind.
TEST(DbProcedureBody, OlderLibraryGetsTheNewBodies) {
  auto t = VerifiedDatabase("sprocs-upgrade");
  std::string oldExtract = kRefExtract;
  oldExtract.replace(0, std::string("CREATE PROCEDURE REF_EXTRACT_EXTENSION").size(),
                     "ALTER PROCEDURE SP_EXTRACT_EXTENSION");
  Exec(t.db, oldExtract);
  Exec(t.db, "COMMENT ON PROCEDURE SP_EXTRACT_EXTENSION IS 'VERSION(3)'");
  Exec(t.db, "COMMENT ON PROCEDURE SP_GET_EXTENSIONID2 IS 'VERSION(2)'");
  Exec(t.db, "COMMENT ON PROCEDURE SP_GET_FILENAMEID2 IS 'VERSION(1)'");
  Exec(t.db, "COMMENT ON PROCEDURE SP_GET_ALBUMID IS 'VERSION(2)'");
  Exec(t.db, "COMMENT ON TRIGGER TR_ON_INSERT_FILE IS 'VERSION(9)'");
  ASSERT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SP_EXTRACT_EXTENSION' "
                        "AND RDB$PROCEDURE_SOURCE CONTAINING 'REVERSE'"),
            0);
  CDBDesign design;
  design.VerifyDBObjects(t.db);
  const auto version = [&](const std::string& table, const std::string& column, const std::string& name) {
    return Scalar(t.db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 10) AS VARCHAR(10)) FROM " + table +
                            " WHERE " + column + " = '" + name + "'");
  };
  EXPECT_EQ(version("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "SP_EXTRACT_EXTENSION"), "VERSION(4)");
  EXPECT_EQ(version("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "SP_GET_EXTENSIONID2"), "VERSION(3)");
  EXPECT_EQ(version("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "SP_GET_FILENAMEID2"), "VERSION(2)");
  EXPECT_EQ(version("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "SP_GET_ALBUMID"), "VERSION(3)");
  EXPECT_EQ(Scalar(t.db, "SELECT CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 11) AS VARCHAR(11)) FROM RDB$TRIGGERS "
                         "WHERE RDB$TRIGGER_NAME = 'TR_ON_INSERT_FILE'"),
            "VERSION(11)");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'SP_EXTRACT_EXTENSION' "
                        "AND RDB$PROCEDURE_SOURCE CONTAINING 'REVERSE'"),
            1);
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION('a.b.mp3')"), std::optional<std::string>("mp3"));
}

}  // namespace
}  // namespace ovdba
