// The stored procedures on a tiny library: each case runs the procedure on a
// verified database and checks the rows it leaves.

#include <gtest/gtest.h>

#include <string>

#include "database/DBExceptions.h"
#include "database/tests/SchemaTestSupport.h"

namespace ovdba {
namespace {

using schematest::Count;
using schematest::Exec;
using schematest::IntValue;
using schematest::Scalar;
using schematest::Value;
using schematest::VerifiedDatabase;

// A directory on a fixed disk with serial 4711 (volume and directory are
// found or made by SP_GET_DIRID).
int64_t Dir(IBPP::Database db, const std::string& path, int location = 1, int64_t parent = -1, int serial = 4711) {
  // The path goes into the SQL as it is, so it must not contain an apostrophe. A negative parent,
  // the default, is passed as NULL, meaning that no parent folder is given.
  return IntValue(db, "EXECUTE PROCEDURE SP_GET_DIRID('" + path + "', 0, 'Daten', " + std::to_string(serial) +
                          ", 'NTFS', " + std::to_string(location) + ", 'X:', " +
                          (parent < 0 ? std::string("NULL") : std::to_string(parent)) + ")");
}

// Draws the file's identifier from the generator and finds or makes the name row in the same
// statement. The name is not escaped, so it must be free of apostrophes. The write time is 1 for
// every file, which BackupBookkeeping passes on as well.
int64_t File(IBPP::Database db, int64_t dir, const std::string& name, int flags = 0, int fac = 0) {
  return IntValue(db,
                  "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags, "
                  "C_FACFlags) VALUES (GEN_ID(G_PrimFileID, 1), (SELECT result FROM SP_GET_FILENAMEID2('" +
                      name + "')), " + std::to_string(dir) + ", 1, " + std::to_string(flags) + ", " +
                      std::to_string(fac) + ") RETURNING C_FileID");
}

// Tells three outcomes apart: an extension, an empty string when there is none, and NULL when the
// argument is NULL or a single character. Comparing optionals keeps NULL and the empty string from
// passing for each other.
TEST(DbProcedure, ExtractExtension) {
  auto t = VerifiedDatabase("extract");
  // These sit on both sides of the length limit: 254 characters after the dot come back whole, 255
  // give an empty string and not a shortened extension.
  const std::string ext254(254, 'e'), ext255(255, 'e');
  struct Case {
    std::string argument;
    std::optional<std::string> expected;
  } cases[] = {
      {"'a.b.mp3'", "mp3"}, {"'readme'", ""},   {"'x.'", ""},
      {"'x'", std::nullopt}, {"NULL", std::nullopt}, {"'.ogg'", "ogg"},
      {"'." + ext254 + "'", ext254}, {"'." + ext255 + "'", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_EXTRACT_EXTENSION(" + c.argument + ")"), c.expected)
        << c.argument.substr(0, 20);
}

// Calls each lookup twice and compares identifiers: the first call may insert the row, the second
// has to find it. Where both calls stand in one EXPECT_EQ, their order is open, which does not
// matter because either one may do the inserting.
TEST(DbProcedure, FindOrInsertNames) {
  auto t = VerifiedDatabase("names");
  // No name: one row with a null name, found again.
  const int64_t none = IntValue(t.db, "SELECT result FROM SP_GET_ARTISTID(NULL)");
  EXPECT_EQ(IntValue(t.db, "SELECT result FROM SP_GET_ARTISTID(NULL)"), none);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Artist WHERE C_Artist IS NULL"), 1);
  const int64_t abba = IntValue(t.db, "SELECT result FROM SP_GET_ARTISTID('ABBA')");
  EXPECT_NE(abba, none);
  EXPECT_EQ(IntValue(t.db, "SELECT result FROM SP_GET_ARTISTID('ABBA')"), abba);
  // File names, extensions and users compare like the file system.
  const int64_t song = IntValue(t.db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('Song.MP3')");
  EXPECT_EQ(IntValue(t.db, "SELECT result FROM SP_GET_FILENAMEID2('song.mp3')"), song);
  EXPECT_EQ(IntValue(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID('MP3')"),
            IntValue(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID('mp3')"));
  EXPECT_EQ(IntValue(t.db, "SELECT result FROM SP_GET_USERID('Anna')"),
            IntValue(t.db, "SELECT result FROM SP_GET_USERID('ANNA')"));
  // Every file name yields an extension row, '' included.
  const int64_t readme = IntValue(t.db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('readme')");
  const int64_t noExt = IntValue(t.db, "EXECUTE PROCEDURE SP_GET_EXTENSIONID2(" + std::to_string(readme) + ")");
  EXPECT_EQ(Scalar(t.db, "SELECT C_Extension FROM T_Extension WHERE C_ExtensionID=" + std::to_string(noExt)),
            std::optional<std::string>(""));
  // Sources: a pair of type and text once.
  EXPECT_EQ(IntValue(t.db, "SELECT result FROM SP_GET_SOURCEID(101, 'CD')"),
            IntValue(t.db, "SELECT result FROM SP_GET_SOURCEID(101, 'CD')"));
  // The text CD alone does not identify a source; with type 102 it must get a row other than the
  // one with type 101.
  EXPECT_NE(IntValue(t.db, "SELECT result FROM SP_GET_SOURCEID(102, 'CD')"),
            IntValue(t.db, "SELECT result FROM SP_GET_SOURCEID(101, 'CD')"));
  // A user without a name cannot be inserted (NOT NULL).
  EXPECT_THROW(Value(t.db, "SELECT result FROM SP_GET_USERID(NULL)"), IBPP::SQLException);
}

// The tag procedures beside the row without a name: the missing name finds
// that row, a name its own, and a name's search reads no other row (the
// server's indexed reads of the connection, from MON$RECORD_STATS, which a
// new transaction sees afresh).
TEST(DbProcedure, TagNamesAndTheMissingNameReadOnlyTheirOwnRow) {
  auto t = VerifiedDatabase("tagnames");
  // Returns a running total for this connection, so only the difference between two calls says
  // anything. The monitoring tables keep one snapshot per transaction, hence the need for a new
  // transaction at each reading.
  const auto indexedReads = [&] {
    return Count(t.db, "SELECT r.MON$RECORD_IDX_READS FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r ON "
                       "r.MON$STAT_ID = a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
  };
  const struct {
    const char* procedure;
    const char* table;
    const char* column;
  } cases[] = {{"SP_GET_ARTISTID", "T_Artist", "C_Artist"},
               {"SP_GET_ALBUMID", "T_Album", "C_Album"},
               {"SP_GET_GENREID", "T_Genre", "C_Genre"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.procedure);
    const std::string call = std::string("SELECT result FROM ") + c.procedure + "(";
    // Both rows are made before any reads are counted, so that the measured calls below are pure
    // lookups without the work of an insert.
    const int64_t none = IntValue(t.db, call + "NULL)");
    const int64_t named = IntValue(t.db, call + "'Nina')");
    ASSERT_GE(none, 0);
    EXPECT_NE(named, none);
    EXPECT_EQ(Count(t.db, std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE " + c.column + " IS NULL"), 1);
    struct Lookup {
      std::string argument;
      int64_t id;
    } lookups[] = {{"'Nina'", named}, {"NULL", none}};
    for (const Lookup& l : lookups) {
      const int64_t before = indexedReads();
      EXPECT_EQ(IntValue(t.db, call + l.argument + ")"), l.id) << l.argument;
      // Exactly one indexed read means that the search went straight to its row. If the search for
      // Nina also visited the row without a name, or the other way round, the difference would be
      // 2 or more.
      EXPECT_EQ(indexedReads() - before, 1) << l.argument;
    }
    // Still the unnamed row and Nina: the repeated lookups added nothing.
    EXPECT_EQ(Count(t.db, std::string("SELECT COUNT(*) FROM ") + c.table), 2);
  }
}

// Follows folders from creation to removal of their volume. The first three Dir calls use the same
// serial, so they must share one volume row, and the differently cased path must give the same
// folder.
TEST(DbProcedure, DirectoriesAndVolumes) {
  auto t = VerifiedDatabase("dirs");
  const int64_t music = Dir(t.db, "\\Musik\\");
  EXPECT_EQ(Dir(t.db, "\\Musik\\"), music);
  EXPECT_EQ(Dir(t.db, "\\MUSIK\\"), music);  // the file-system collation
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Volume"), 1);
  // The identifier of the volume joins a prefix for the fixed disk with the serial that Dir passes
  // by default.
  EXPECT_EQ(Scalar(t.db, "SELECT C_UniqueVolume FROM T_Volume"), std::optional<std::string>("FIX:4711"));
  // A removable medium's folders are invisible.
  const int64_t stick = Dir(t.db, "\\Fotos\\", 2, -1, 99);
  EXPECT_EQ(IntValue(t.db, "SELECT C_DirectoryFlags FROM T_Directory WHERE C_DirectoryID=" + std::to_string(stick)), 1);
  // Sub-folders inherit the parent's low six flag bits (the watched bit stays behind).
  Exec(t.db, "UPDATE T_Directory SET C_DirectoryFlags=65536+16+4 WHERE C_DirectoryID=" + std::to_string(music));
  // The parent's flags are 65536 + 16 + 4 = 65556. The low six bits are 65556 & 63 = 20, which is
  // what the new folder must carry; 65536 lies above them.
  const int64_t sub = Dir(t.db, "\\Musik\\Jazz\\", 1, music);
  EXPECT_EQ(IntValue(t.db, "SELECT C_DirectoryFlags FROM T_Directory WHERE C_DirectoryID=" + std::to_string(sub)),
            20);
  // Removing the volume takes its folders and files along.
  File(t.db, sub, "a.mp3");
  // The volume is read through the sub-folder because Dir returns only the directory. The folder
  // count below is limited to this volume, as the folder with serial 99 belongs to another one.
  const int64_t volume = IntValue(t.db, "SELECT C_RefVolumeID FROM T_Directory WHERE C_DirectoryID=" + std::to_string(sub));
  Exec(t.db, "EXECUTE PROCEDURE SP_REMOVE_VOLUME(" + std::to_string(volume) + ")");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files"), 0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Directory WHERE C_RefVolumeID=" + std::to_string(volume)), 0);
}

// Copies a file onto a folder that already has an entry of that name. The existing row's
// identifier must survive while its data, stream details and category assignments come from the
// source; what belongs to the source alone must stay behind.
TEST(DbProcedure, CopyEntryReplacesTheDestination) {
  auto t = VerifiedDatabase("copy");
  const int64_t a = Dir(t.db, "\\A\\"), b = Dir(t.db, "\\B\\");
  // Invisible, with both local audio identifier bits and one other FAC bit.
  const int64_t src = File(t.db, a, "song.mp3", 1 | 4, 0x03000000 | 0x10);
  Exec(t.db, "INSERT INTO T_StreamInfo (C_RefFileID, C_Streamlen, C_Bitrate, C_LocZerezAV2) VALUES (" +
                 std::to_string(src) + ", 1000, 128, 77)");
  const int64_t cat = IntValue(t.db, "INSERT INTO T_Category (C_Category, C_ParentID) VALUES ('Rock', NULL) RETURNING C_CategoryID");
  Exec(t.db, "INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (" + std::to_string(cat) + ", " +
                 std::to_string(src) + ")");
  // Has the same name as the source but lies in the other folder, with flags 4 and no stream or
  // category rows, so whatever appears there later came from the copy.
  const int64_t dst = File(t.db, b, "song.mp3", 4);
  const int64_t name = IntValue(t.db, "SELECT C_RefFilenameID FROM T_Files WHERE C_FileID=" + std::to_string(dst));
  const int64_t copy = IntValue(t.db, "EXECUTE PROCEDURE SP_COPY_ENTRY(" + std::to_string(src) + ", " +
                                          std::to_string(b) + ", " + std::to_string(name) + ")");
  // The destination's row is used again, so the number of files stays at 2.
  EXPECT_EQ(copy, dst);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files"), 2);
  // The source has 1 | 4 = 5, and the copy must have 4: the invisible bit is not taken over.
  // Likewise the FAC flags 0x03000010 lose the two audio identifier bits and leave 0x10.
  EXPECT_EQ(IntValue(t.db, "SELECT C_FileFlags FROM T_Files WHERE C_FileID=" + std::to_string(copy)), 4);
  EXPECT_EQ(IntValue(t.db, "SELECT C_FACFlags FROM T_Files WHERE C_FileID=" + std::to_string(copy)), 0x10);
  EXPECT_EQ(IntValue(t.db, "SELECT C_Streamlen FROM T_StreamInfo WHERE C_RefFileID=" + std::to_string(copy)), 1000);
  EXPECT_EQ(Scalar(t.db, "SELECT C_LocZerezAV2 FROM T_StreamInfo WHERE C_RefFileID=" + std::to_string(copy)),
            std::nullopt);
  // Counts the copy's assignment only; the source was assigned to the category before the copy was
  // made.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_CatAssign WHERE C_RefFileID=" + std::to_string(copy)), 1);
  // A source that does not exist copies nothing.
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_COPY_ENTRY(999999, " + std::to_string(b) + ", " + std::to_string(name) + ")"),
            std::nullopt);
}

// The procedure is meant to be called until it returns 0. With 250 files and portions of 100 that
// takes three calls, for 100, 100 and 50 files; a result of 1 says that more remain.
TEST(DbProcedure, DeleteAllEntriesInPortions) {
  auto t = VerifiedDatabase("deleteall");
  const int64_t dir = Dir(t.db, "\\Viele\\");
  // Runs the loop on the server as one statement. The names f0.mp3 to f249.mp3 are all different,
  // which gives the 250 name rows counted below.
  Exec(t.db, "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 250) DO BEGIN "
             "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags) VALUES "
             "(GEN_ID(G_PrimFileID, 1), (SELECT result FROM SP_GET_FILENAMEID2('f' || :i || '.mp3')), " +
                 std::to_string(dir) + ", 1, 4); i = i + 1; END END");
  EXPECT_EQ(IntValue(t.db, "EXECUTE PROCEDURE SP_DELETE_ALL_ENTRIES_2(100)"), 1);
  EXPECT_EQ(IntValue(t.db, "EXECUTE PROCEDURE SP_DELETE_ALL_ENTRIES_2(100)"), 1);
  // File names outlive the first two portions; they and the volume are gone only after the call
  // that returns 0.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Filename"), 250);
  EXPECT_EQ(IntValue(t.db, "EXECUTE PROCEDURE SP_DELETE_ALL_ENTRIES_2(100)"), 0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files"), 0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Filename"), 0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Volume"), 0);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_DeletedFiles"), 250);
}

// Puts in one row more than the 50000 that are kept, each a second later than the one before, so
// that exactly one row is the oldest and has to go.
TEST(DbProcedure, LimitUsageHistoryDropsTheOldest) {
  auto t = VerifiedDatabase("usage");
  const int64_t file = File(t.db, Dir(t.db, "\\U\\"), "u.mp3");
  Exec(t.db, "EXECUTE BLOCK AS DECLARE i INT = 0; BEGIN WHILE (i < 50001) DO BEGIN "
             "INSERT INTO T_UsageHistory (C_RefFileID, C_UsageType, C_UsageFlags, C_UsageTime, C_AmountOfUse) "
             "VALUES (" + std::to_string(file) + ", 1, 0, DATEADD(:i SECOND TO TIMESTAMP '2020-01-01 00:00:00'), 50); "
             "i = i + 1; END END");
  Exec(t.db, "EXECUTE PROCEDURE SP_ON_CLIENT_START(0)");  // bit 1 clear: nothing
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_UsageHistory"), 50001);
  Exec(t.db, "EXECUTE PROCEDURE SP_ON_CLIENT_START(1)");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_UsageHistory"), 50000);
  // The row with i = 0 had the time 00:00:00. A minimum of 00:00:01 shows that this row was
  // dropped and not just some row.
  EXPECT_EQ(Scalar(t.db, "SELECT MIN(C_UsageTime) FROM T_UsageHistory"),
            std::optional<std::string>("2020-01-01 00:00:01.0000"));
  // The time-zone log gets no second entry for the same offset.
  const int64_t entries = Count(t.db, "SELECT COUNT(*) FROM T_TimeZoneLog");
  Exec(t.db, "EXECUTE PROCEDURE SP_VERIFY_TIMEZONE_LOG");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_TimeZoneLog"), entries);
}

TEST(DbProcedure, InstrumentsWithGroups) {
  auto t = VerifiedDatabase("instr");
  // Without an instrument name there is no identifier, even though a group is given.
  EXPECT_EQ(Value(t.db, "SELECT LocInstrID FROM SP_GET_SPINSTRID(NULL, 'Saiten')"), std::nullopt);
  const int64_t guitar = IntValue(t.db, "SELECT LocInstrID FROM SP_GET_SPINSTRID('Gitarre', 'Saiten')");
  // Finds the instrument in spite of the different case. The NULL group must not clear the one it
  // has, which the count of 2 grouped instruments further down confirms.
  EXPECT_EQ(IntValue(t.db, "SELECT LocInstrID FROM SP_GET_SPINSTRID('gitarre', NULL)"), guitar);
  const int64_t bass = IntValue(t.db, "SELECT LocInstrID FROM SP_GET_SPINSTRID('Bass', NULL)");
  EXPECT_EQ(Scalar(t.db, "SELECT C_RefSPInstrGroupID FROM T_SPInstr WHERE C_SPInstrID=" + std::to_string(bass)),
            std::nullopt);
  // Bass was made without a group; naming one now fills it in on the existing row and does not
  // make a second Bass.
  EXPECT_EQ(IntValue(t.db, "SELECT LocInstrID FROM SP_GET_SPINSTRID('Bass', 'Saiten')"), bass);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_SPInstrGroup"), 1);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_SPInstr WHERE C_RefSPInstrGroupID IS NOT NULL"), 2);
  EXPECT_GT(IntValue(t.db, "SELECT LocStyleID FROM SP_GET_SPSTYLEID('Swing', 'Jazz')"), 0);
  // The last argument, 7, is the value that has to turn up in C_FID_AssignFlags of the new row.
  const int64_t face = IntValue(t.db, "SELECT result FROM SP_INS_FACE_DESC2(0.1, 0.2, 0.3, 0.4, 0, 7)");
  EXPECT_EQ(IntValue(t.db, "SELECT C_FID_AssignFlags FROM T_CatAssignDesc WHERE C_CatAssignDescID=" + std::to_string(face)), 7);
}

// The tree is Musik with the children Rock and Jazz, and Punk below Rock. Members are collected
// from all levels, whereas the children query stops after the first.
TEST(DbProcedure, CategoryMembersAndChildren) {
  auto t = VerifiedDatabase("cats");
  const int64_t dir = Dir(t.db, "\\C\\");
  const int64_t f1 = File(t.db, dir, "1.mp3"), f2 = File(t.db, dir, "2.mp3");
  // A parent of 0 stands for a top-level category and is written as NULL.
  auto cat = [&](const std::string& name, int64_t parent) {
    return IntValue(t.db, "INSERT INTO T_Category (C_Category, C_ParentID) VALUES ('" + name + "', " +
                              (parent ? std::to_string(parent) : std::string("NULL")) + ") RETURNING C_CategoryID");
  };
  const int64_t root = cat("Musik", 0), rock = cat("Rock", root), punk = cat("Punk", rock), jazz = cat("Jazz", root);
  auto assign = [&](int64_t c, int64_t f) {
    Exec(t.db, "INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (" + std::to_string(c) + ", " +
                   std::to_string(f) + ")");
  };
  assign(root, f1);
  assign(punk, f1);
  assign(jazz, f2);
  // Counts assignments, not files: f1 appears twice, through Musik and Punk, and f2 once through
  // Jazz. Rock has no file of its own and gets its single member from Punk.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM SP_GET_CAT_MEMBERS(" + std::to_string(root) + ")"), 3);
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM SP_GET_CAT_MEMBERS(" + std::to_string(rock) + ")"), 1);
  // One level of children only, the category itself first.
  auto children = schematest::Column(t.db, "SELECT C_CatARefID FROM SP_GET_CAT_AND_CHILDREN(" + std::to_string(root) + ")");
  // Musik, Rock and Jazz; Punk is two levels down and is left out. This is an ASSERT because
  // children[0] is read next.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(*children[0], std::to_string(root));
}

// Linking twice with the base name in different case must leave one reference. A base that is not
// in the library makes the procedure fail with an error that CDBExceptions can translate.
TEST(DbProcedure, HardLinkNeedsItsBase) {
  auto t = VerifiedDatabase("link");
  const int64_t dir = Dir(t.db, "\\L\\");
  const int64_t base = File(t.db, dir, "base.jpg"), linked = File(t.db, dir, "linked.xmp");
  Exec(t.db, "EXECUTE PROCEDURE SP_LINK_HARD('\\L\\', 'BASE.JPG', " + std::to_string(linked) + ")");
  Exec(t.db, "EXECUTE PROCEDURE SP_LINK_HARD('\\L\\', 'base.jpg', " + std::to_string(linked) + ")");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_HardReference WHERE C_RefedFileID=" + std::to_string(base)), 1);
  try {
    Exec(t.db, "EXECUTE PROCEDURE SP_LINK_HARD('\\L\\', 'gone.jpg', " + std::to_string(linked) + ")");
    // Reached only if the call did not throw. FAIL records the failure and returns from the test,
    // so the checks after the catch are skipped then.
    FAIL();
  } catch (const IBPP::SQLException& e) {
    CDBExceptions exceptions;
    // The cast makes the comparison unsigned: 0x80000027 has its top bit set and would be negative
    // as a signed 32-bit code.
    EXPECT_EQ(static_cast<uint32_t>(exceptions.GetErrorCode(e)), 0x80000027u) << e.what();
  }
  // Deleting the link deletes the linked file.
  Exec(t.db, "DELETE FROM T_HardReference");
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(linked)), 0);
}

// A base file's linked files live in a folder named after it; moving or
// copying the base carries that folder along.
TEST(DbProcedure, LinkedFoldersFollowTheirBase) {
  auto t = VerifiedDatabase("linked");
  const int64_t a = Dir(t.db, "\\A\\"), b = Dir(t.db, "\\B\\"), c = Dir(t.db, "\\C\\");
  const int64_t sub = Dir(t.db, "\\A\\pic.jpg\\thumbs\\");
  const int64_t base = File(t.db, a, "pic.jpg"), linked = File(t.db, sub, "t.jpg");
  // C_RefFileID is the linked file and C_RefedFileID the base it depends on.
  Exec(t.db, "INSERT INTO T_HardReference (C_RefFileID, C_RefedFileID) VALUES (" + std::to_string(linked) + ", " +
                 std::to_string(base) + ")");
  Exec(t.db, "UPDATE T_Files SET C_RefDirectoryID=" + std::to_string(b) + " WHERE C_FileID=" + std::to_string(base));
  EXPECT_EQ(Scalar(t.db, "SELECT C_Directory FROM T_Directory WHERE C_DirectoryID=" + std::to_string(sub)),
            std::optional<std::string>("\\B\\pic.jpg\\thumbs\\"));
  const int64_t name = IntValue(t.db, "SELECT C_RefFilenameID FROM T_Files WHERE C_FileID=" + std::to_string(base));
  const int64_t copy = IntValue(t.db, "EXECUTE PROCEDURE SP_COPY_ENTRY(" + std::to_string(base) + ", " +
                                          std::to_string(c) + ", " + std::to_string(name) + ")");
  // Starts from the new base and checks that its linked file lies in the matching folder below
  // \C\. A linked file still tied to the old base would not be counted.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID=f.C_RefDirectoryID "
                        "JOIN T_HardReference h ON h.C_RefFileID=f.C_FileID WHERE d.C_Directory='\\C\\pic.jpg\\thumbs\\' "
                        "AND h.C_RefedFileID=" + std::to_string(copy)),
            1);
  // Base and linked file, each with its copy.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files"), 4);
}

TEST(DbProcedure, BackupBookkeeping) {
  auto t = VerifiedDatabase("backup");
  const int64_t a = Dir(t.db, "\\A\\"), safe = Dir(t.db, "\\Sicherung\\");
  const int64_t original = File(t.db, a, "brief.doc");
  // Only the original gets a title, so finding it on the backup's row later proves that the data
  // was carried over.
  Exec(t.db, "UPDATE T_Files SET C_Title='Brief' WHERE C_FileID=" + std::to_string(original));
  const int64_t backup = File(t.db, safe, "brief.doc.bak");
  // The original is named by file name and folder, and the procedure returns its identifier. The 1
  // is the write time that File gives its rows, and 1000 is the backup time looked up below.
  EXPECT_EQ(IntValue(t.db, "EXECUTE PROCEDURE SP_SET_BACKUP_OF(" + std::to_string(backup) + ", 'brief.doc', " +
                               std::to_string(a) + ", 1, 1000)"),
            original);
  // The backup's row now carries the original's data and keeps its identifier.
  EXPECT_EQ(Scalar(t.db, "SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(backup)),
            std::optional<std::string>("Brief"));
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_BackupInfo WHERE C_RefFileID=" + std::to_string(original) +
                        " AND C_BackupFile=" + std::to_string(backup) + " AND C_BackupTime=1000"),
            1);
  // A backup of a file the library does not know: without a write time
  // nothing is recorded.
  EXPECT_EQ(Value(t.db, "EXECUTE PROCEDURE SP_SET_BACKUP_OF(" + std::to_string(backup) + ", 'weg.doc', " +
                            std::to_string(a) + ", NULL, 1)"),
            std::nullopt);
  // The one row is that of the first call; the unknown file added none.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_BackupInfo"), 1);
}

}  // namespace
}  // namespace ovdba
