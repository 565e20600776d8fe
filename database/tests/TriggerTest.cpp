// The triggers on a verified database: their effects on the rows, the
// database exceptions they raise, and the events they post, seen by a
// listener on a second attachment.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "database/DBExceptions.h"
#include "database/tests/SchemaTestSupport.h"
#include "database/testing/ServerFixture.h"

namespace ovdba {
namespace {

using schematest::Count;
using schematest::Exec;
using schematest::IntValue;
using schematest::Scalar;
using schematest::Value;
using schematest::VerifiedDatabase;

// Runs the procedure and returns the folder's id. The volume arguments are the same for each call,
// so the folders of a test differ only in path and parent. A negative parent, the default, is sent
// as NULL. The path goes into the SQL literal as it is, so it must hold no single quote.
int64_t Dir(IBPP::Database db, const std::string& path, int64_t parent = -1) {
  return IntValue(db, "EXECUTE PROCEDURE SP_GET_DIRID('" + path + "', 0, 'Daten', 4711, 'NTFS', 1, 'X:', " +
                          (parent < 0 ? std::string("NULL") : std::to_string(parent)) + ")");
}

// Only builds the statement; the caller runs it, through IntValue when it wants the new id from
// RETURNING or through RaisedCode when the insert should be refused. The extra columns and values
// are pasted straight behind the last fixed ones, so both must begin with a comma and match in
// number and order.
std::string InsertFile(int64_t dir, const std::string& name, int flags, const std::string& extraColumns = "",
                       const std::string& extraValues = "") {
  // The nested select on the procedure supplies the file name's id within the same statement, so a
  // caller passes a plain name and needs no T_Filename row beforehand.
  return "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags" +
         extraColumns + ") VALUES (GEN_ID(G_PrimFileID, 1), (SELECT result FROM SP_GET_FILENAMEID2('" + name +
         "')), " + std::to_string(dir) + ", 1, " + std::to_string(flags) + extraValues + ") RETURNING C_FileID";
}

// The engine result of the database exception a statement raises.
uint32_t RaisedCode(IBPP::Database db, const std::string& sql, std::string* name = nullptr) {
  // Only IBPP::SQLException is turned into a code; an exception of another type leaves the
  // function and fails the test by itself.
  try {
    Value(db, sql);
  } catch (const IBPP::SQLException& e) {
    // The text is written only when the statement raises. After a statement that passes, the
    // caller's string keeps its former content.
    if (name) *name = e.ErrorMessage();
    CDBExceptions exceptions;
    // The cast to unsigned lets the result be compared with literals such as 0x80000028u without a
    // mix of signed and unsigned.
    return static_cast<uint32_t>(exceptions.GetErrorCode(e));
  }
  // Zero stands for "nothing raised". The codes the tests expect are all nonzero, so a statement
  // that passes unexpectedly fails the comparison.
  return 0;
}

// One folder gets the flag value 32, which makes inserts of a sub-folder or a file below it fail.
// The file for the stream cases therefore lies in a second folder without that flag. The stream
// cases complete a shared INSERT prefix with start, in marker, out marker, end and length, in that
// order.
TEST(DbTrigger, RaisedExceptions) {
  auto t = VerifiedDatabase("raise");
  const int64_t dir = Dir(t.db, "\\Raus\\");
  // The flag is set after the folder exists and before the cases run; without it the first two
  // cases would insert their rows and raise nothing.
  Exec(t.db, "UPDATE T_Directory SET C_DirectoryFlags=32 WHERE C_DirectoryID=" + std::to_string(dir));
  const int64_t file = IntValue(t.db, InsertFile(Dir(t.db, "\\Drin\\"), "s.mp3", 4));
  const std::string stream = "INSERT INTO T_StreamInfo (C_RefFileID, C_StreamStart, C_InMarker, C_OutMarker, "
                             "C_StreamEnd, C_Streamlen) VALUES (" + std::to_string(file) + ", ";
  // Several exceptions share one code: five of the six stream errors could be swapped for one
  // another and still give 0x80000028. The name is therefore checked as well as the code. Example:
  // "10, 20, 30, 40, 35" has its markers in order, but the end 40 lies beyond the length 35, so it
  // must name E_INVAL_STREAMLEN.
  struct Case {
    std::string sql;
    const char* exception;
    uint32_t code;
  } cases[] = {
      {"EXECUTE PROCEDURE SP_GET_DIRID('\\Raus\\Unten\\', 0, 'Daten', 4711, 'NTFS', 1, 'X:', " + std::to_string(dir) + ")",
       "E_INSERT_BELOW_EXCLUSION", 0x80000000u},
      {InsertFile(dir, "x.mp3", 0), "E_INSERT_BELOW_EXCLUSION", 0x80000000u},
      {stream + "-1, NULL, NULL, NULL, NULL)", "E_INVAL_STREAM_START", 0x80000028u},
      {stream + "20, 10, NULL, NULL, NULL)", "E_INVAL_IN_MARKER", 0x80000028u},
      {stream + "NULL, NULL, 0, NULL, NULL)", "E_INVAL_OUT_MARKER_ZERO", 0x80000028u},
      {stream + "NULL, 30, 20, NULL, NULL)", "E_INVAL_OUT_MARKER", 0x80000028u},
      {stream + "NULL, NULL, 50, 40, NULL)", "E_INVAL_STREAM_END", 0x80000028u},
      {stream + "10, 20, 30, 40, 35)", "E_INVAL_STREAMLEN", 0x80000028u},
      {"INSERT INTO T_Volume (C_VolumeID, C_Location, C_VolumeSerial) VALUES (GEN_ID(G_VolumeID, 1), 5, 1)",
       "E_UNKNOWN_VOL_LOCATION", 0x80000000u},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, since RaisedCode leaves it alone on success; a message left
    // from the case before could otherwise satisfy the name check.
    std::string message;
    EXPECT_EQ(RaisedCode(t.db, c.sql, &message), c.code) << c.exception;
    EXPECT_NE(message.find(c.exception), std::string::npos) << c.exception << ": " << message;
  }
  // A valid row passes: markers in order, each not below the one before.
  EXPECT_NO_THROW(Exec(t.db, stream + "10, 20, 30, 40, 50)"));

  // An upload number, once set, is not overwritten.
  Exec(t.db, "INSERT INTO T_LirumOSLogin (C_LoginID, C_UserName, C_UserID) VALUES (1, 'u', 7)");
  // Inserting the row with the number 5 already in it is the first setting and must pass; the
  // updates below then try to change it.
  Exec(t.db, "INSERT INTO T_LirumOS (C_RefLoginID, C_RefLirumOSFileID, C_UploadID) VALUES (1, " + std::to_string(file) + ", 5)");
  std::string message;
  // Another number and NULL are both refused with the same code. The refused first update leaves
  // the 5 in place, so the second also starts from a number that is set.
  EXPECT_EQ(RaisedCode(t.db, "UPDATE T_LirumOS SET C_UploadID=6", &message), 0x80000033u) << message;
  EXPECT_EQ(RaisedCode(t.db, "UPDATE T_LirumOS SET C_UploadID=NULL", &message), 0x80000033u) << message;
}

// Follows one file row from insert to delete. It is inserted with flags 0 and without album,
// artist, genre or extension, so the values found afterwards come from the database. The steps
// build on each other: the rename works on the name row that the file was switched to just before.
TEST(DbTrigger, FileRowsAreCompleted) {
  auto t = VerifiedDatabase("files");
  const int64_t dir = Dir(t.db, "\\Musik\\");
  // The folder's flags are 16+3 = 19. The file must end up with 3, which shows that the bit of
  // value 16 is not handed down.
  Exec(t.db, "UPDATE T_Directory SET C_DirectoryFlags=16+3 WHERE C_DirectoryID=" + std::to_string(dir));
  const int64_t file = IntValue(t.db, InsertFile(dir, "Lied.MP3", 0));
  const std::string where = " FROM T_Files WHERE C_FileID=" + std::to_string(file);
  // Flags from the folder (low four bits), extension from the name, times set.
  EXPECT_EQ(IntValue(t.db, "SELECT C_FileFlags" + where), 3);
  EXPECT_EQ(Scalar(t.db, "SELECT C_Extension FROM T_Extension JOIN T_Files ON C_ExtensionID=C_RefExtensionID WHERE C_FileID=" +
                             std::to_string(file)),
            std::optional<std::string>("MP3"));
  // The condition names one file id, so the count is 1 when both times are set and 0 when either
  // is NULL.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*)" + where + " AND C_DBInsertTm IS NOT NULL AND C_LastDBWriteTime IS NOT NULL"), 1);
  // Null album, artist and genre get the rows without a name, made on first use.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Files JOIN T_Album ON C_AlbumID=C_RefAlbumID JOIN T_Artist ON "
                        "C_ArtistID=C_RefArtistID JOIN T_Genre ON C_GenreID=C_RefGenreID WHERE C_Album IS NULL AND "
                        "C_Artist IS NULL AND C_Genre IS NULL"),
            1);
  // A new name re-derives the extension; renaming a file name updates its files.
  const int64_t flac = IntValue(t.db, "EXECUTE PROCEDURE SP_GET_FILENAMEID('Lied.flac')");
  // Only the reference to the name changes here; the extension reference is not part of the update
  // and must follow by itself.
  Exec(t.db, "UPDATE T_Files SET C_RefFilenameID=" + std::to_string(flac) + " WHERE C_FileID=" + std::to_string(file));
  EXPECT_EQ(Scalar(t.db, "SELECT C_Extension FROM T_Extension JOIN T_Files ON C_ExtensionID=C_RefExtensionID WHERE C_FileID=" +
                             std::to_string(file)),
            std::optional<std::string>("flac"));
  // The T_Files row is not touched by this statement. The change has to travel from the name row
  // to the files that refer to it, here from "flac" to "ogg".
  Exec(t.db, "UPDATE T_Filename SET C_Filename='Lied.ogg' WHERE C_FilenameID=" + std::to_string(flac));
  EXPECT_EQ(Scalar(t.db, "SELECT C_Extension FROM T_Extension JOIN T_Files ON C_ExtensionID=C_RefExtensionID WHERE C_FileID=" +
                             std::to_string(file)),
            std::optional<std::string>("ogg"));
  // Source types from the flags, the last matching flag winning.
  const int64_t sourced = IntValue(t.db, InsertFile(dir, "cd.wav", 4 | 65536 | 2097152));
  EXPECT_EQ(IntValue(t.db, "SELECT C_SourceType FROM T_SourceDesc JOIN T_Files ON C_SourceID=C_RefSourceID WHERE C_FileID=" +
                               std::to_string(sourced)),
            102);
  // A deleted file is logged.
  Exec(t.db, "DELETE FROM T_Files WHERE C_FileID=" + std::to_string(file));
  // The log row holds the id of a file that no longer exists, and a single delete must leave
  // exactly one such row.
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_DeletedFiles WHERE C_RefFileID=" + std::to_string(file)), 1);
}

// Covers four separate effects in one database: usage counting, album covers, sources passed along
// links, and the unique text of volumes. The cover steps depend on their order, because each one
// starts from the cover the previous one left.
TEST(DbTrigger, UsesAlbumCoversAndLinks) {
  auto t = VerifiedDatabase("uses");
  const int64_t dir = Dir(t.db, "\\U\\");
  const int64_t file = IntValue(t.db, InsertFile(dir, "u.mp3", 4));
  // Adds one usage row with a fixed time, so that the last-use time can be compared as text; only
  // the amount varies.
  auto use = [&](int amount) {
    Exec(t.db, "INSERT INTO T_UsageHistory (C_RefFileID, C_UsageType, C_UsageFlags, C_UsageTime, C_AmountOfUse) "
               "VALUES (" + std::to_string(file) + ", 1, 0, TIMESTAMP '2021-03-04 05:06:07', " + std::to_string(amount) + ")");
  };
  // The pair 90 and 91 pins the limit: an amount of 90 leaves the counter at 0, while 91 raises it
  // to 1.
  use(90);
  EXPECT_EQ(IntValue(t.db, "SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(file)), 0);
  use(91);
  EXPECT_EQ(IntValue(t.db, "SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(file)), 1);
  EXPECT_EQ(Scalar(t.db, "SELECT C_LastUseTm FROM T_Files WHERE C_FileID=" + std::to_string(file)),
            std::optional<std::string>("2021-03-04 05:06:07.0000"));
  EXPECT_THROW(use(101), IBPP::SQLException);  // CC_AmountOfUse

  // Cover: a flagged file of a named album becomes its cover; when it loses
  // the flag, another flagged file of the album takes over.
  const int64_t album = IntValue(t.db, "SELECT result FROM SP_GET_ALBUMID('Blue')");
  // Extra column and value for InsertFile, each with its leading comma, to put a file into the
  // named album.
  const std::string inAlbum = ", C_RefAlbumID";
  const std::string albumValue = ", " + std::to_string(album);
  const int64_t first = IntValue(t.db, InsertFile(dir, "1.jpg", 4, inAlbum, albumValue));
  // The 4 is kept and only 33554432 is added, so the cover flag is the one bit that differs from
  // the insert above.
  Exec(t.db, "UPDATE T_Files SET C_FileFlags=4+33554432 WHERE C_FileID=" + std::to_string(first));
  EXPECT_EQ(IntValue(t.db, "SELECT C_CoverArtID FROM T_Album WHERE C_AlbumID=" + std::to_string(album)), first);
  const int64_t second = IntValue(t.db, InsertFile(dir, "2.jpg", 4 + 33554432, inAlbum, albumValue));
  // At this point both files carry the flag. Taking it from the first leaves the second as the
  // only candidate in the album.
  Exec(t.db, "UPDATE T_Files SET C_FileFlags=4 WHERE C_FileID=" + std::to_string(first));
  EXPECT_EQ(IntValue(t.db, "SELECT C_CoverArtID FROM T_Album WHERE C_AlbumID=" + std::to_string(album)), second);
  Exec(t.db, "DELETE FROM T_Files WHERE C_FileID=" + std::to_string(second));
  // With the second file deleted, the album's remaining file has no cover flag, so the cover goes
  // back to NULL. This also sets up the next step, which needs an album without a cover.
  EXPECT_EQ(Scalar(t.db, "SELECT C_CoverArtID FROM T_Album WHERE C_AlbumID=" + std::to_string(album)), std::nullopt);
  // Inserted with the flag into an album without a cover.
  const int64_t third = IntValue(t.db, InsertFile(dir, "3.jpg", 4 + 33554432, inAlbum, albumValue));
  EXPECT_EQ(IntValue(t.db, "SELECT C_CoverArtID FROM T_Album WHERE C_AlbumID=" + std::to_string(album)), third);
  // Albums without a name get no cover.
  const int64_t unnamed = IntValue(t.db, "SELECT C_RefAlbumID FROM T_Files WHERE C_FileID=" + std::to_string(file));
  // Run for its insert only; the id is not needed. No album is given, so the file falls to the
  // album row without a name, the same one whose id was just read from the first file.
  IntValue(t.db, InsertFile(dir, "4.jpg", 4 + 33554432));
  EXPECT_EQ(Scalar(t.db, "SELECT C_CoverArtID FROM T_Album WHERE C_AlbumID=" + std::to_string(unnamed)), std::nullopt);

  // A source set on a base file (from NULL) passes to its linked files.
  const int64_t base = IntValue(t.db, InsertFile(dir, "base.raw", 4 + 1048576));
  const int64_t linked = IntValue(t.db, InsertFile(dir, "base.xmp", 4));
  // C_RefFileID is the linked file and C_RefedFileID the base it points to. The link must exist
  // before the base gets its source, since it is that update that passes the source on.
  Exec(t.db, "INSERT INTO T_HardReference (C_RefFileID, C_RefedFileID) VALUES (" + std::to_string(linked) + ", " +
                 std::to_string(base) + ")");
  const int64_t source = IntValue(t.db, "SELECT result FROM SP_GET_SOURCEID(300, 'Kamera')");
  Exec(t.db, "UPDATE T_Files SET C_RefSourceID=" + std::to_string(source) + " WHERE C_FileID=" + std::to_string(base));
  EXPECT_EQ(IntValue(t.db, "SELECT C_RefSourceID FROM T_Files WHERE C_FileID=" + std::to_string(linked)), source);

  // Volumes get their unique text.
  Exec(t.db, "INSERT INTO T_Volume (C_VolumeID, C_Location, C_Drive) VALUES (GEN_ID(G_VolumeID, 1), 4, '\\\\srv\\share')");
  // After the C++ escapes the stored drive text is a path with two leading backslashes, and the
  // expected value is that same path behind "UNC:".
  EXPECT_EQ(Count(t.db, "SELECT COUNT(*) FROM T_Volume WHERE C_UniqueVolume='UNC:\\\\srv\\share'"), 1);
}

TEST(DbTrigger, CategoryIdentifiersSkipZero) {
  auto t = VerifiedDatabase("catid");
  // The generator starts at 1, so a first draw never gives 0 ...
  const int64_t first = IntValue(t.db, "INSERT INTO T_Category (C_Category) VALUES ('A') RETURNING C_CategoryID");
  EXPECT_GT(first, 0);
  // ... and a draw that gives 0 is drawn again.
  Exec(t.db, "SET GENERATOR G_CategoryID TO -1");
  // From -1 the next draw gives 0, which is refused, and the one after gives 1. Exactly 1 is
  // expected, so a skip of more than one value would show too.
  EXPECT_EQ(IntValue(t.db, "INSERT INTO T_Category (C_Category) VALUES ('B') RETURNING C_CategoryID"), 1);
  // Users get an identifier when the insert gives none.
  EXPECT_GT(IntValue(t.db, "INSERT INTO T_User (C_User) VALUES ('Otto') RETURNING C_UserID"), 0);
}

// Counts posted events on its own attachment.
class EventCounter : public IBPP::EventInterface {
 public:
  // Called from within Dispatch, on the thread that runs the test, so the map needs no lock. The
  // count is added, so posts that arrive in several deliveries sum up.
  void ibppEventHandler(IBPP::IDatabase*, const std::string& name, int count) override { counts[name] += count; }
  std::map<std::string, int> counts;
};

// Statements run on one attachment while a second one listens. The folder, file and category that
// the cases use are made before the listener registers, so their own events do not belong to a
// case.
TEST(DbTrigger, PostedEvents) {
  auto t = VerifiedDatabase("events");
  const int64_t dir = Dir(t.db, "\\E\\");
  const int64_t file = IntValue(t.db, InsertFile(dir, "e.mp3", 4));
  const int64_t cat = IntValue(t.db, "INSERT INTO T_Category (C_Category) VALUES ('Base') RETURNING C_CategoryID");
  const std::string c = std::to_string(cat), f = std::to_string(file), d = std::to_string(dir);

  auto& server = sonvera::dbtest::Server();
  IBPP::Database listener = IBPP::DatabaseFactory(server.ServerName(), t.path, "SYSDBA", server.Password());
  listener->Connect();
  EventCounter counter;
  // Events belong to the attachment they are made from. The counter is passed to them as a plain
  // pointer, so it is declared first and outlives them.
  IBPP::Events events = IBPP::EventsFactory(listener);
  const char* names[] = {"T_Category_INS_EVENT",  "T_Category_UPD_EVENT",  "T_Category_DEL_EVENT",
                         "T_CATASSIGN_INS_EVENT", "T_CATASSIGN_UPD_EVENT", "T_CATASSIGN_DEL_EVENT",
                         "EVT_WATCH_DIRS_CHANGED", "EVT_NAKED_NEW_FILE"};
  for (const char* name : names) events->Add(name, &counter);

  // The cases run in this order and lean on it: the category 'Neu' of the first is deleted later,
  // and the assignment inserted by the third is then updated and deleted. The statements on
  // T_CatAssign have no WHERE because that one row is all the test put there.
  struct Case {
    std::string sql;
    const char* event;  // posted once
  } cases[] = {
      {"INSERT INTO T_Category (C_Category) VALUES ('Neu')", "T_Category_INS_EVENT"},
      {"UPDATE T_Category SET C_CategoryFlags=1 WHERE C_CategoryID=" + c, "T_Category_UPD_EVENT"},
      {"INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID) VALUES (" + c + ", " + f + ")", "T_CATASSIGN_INS_EVENT"},
      {"UPDATE T_CatAssign SET C_RefCatAssignDescID=NULL", "T_CATASSIGN_UPD_EVENT"},
      {"DELETE FROM T_CatAssign", "T_CATASSIGN_DEL_EVENT"},
      {"DELETE FROM T_Category WHERE C_Category='Neu'", "T_Category_DEL_EVENT"},
      {"UPDATE T_Directory SET C_DirectoryFlags=65536 WHERE C_DirectoryID=" + d, "EVT_WATCH_DIRS_CHANGED"},
      {"EXECUTE PROCEDURE SP_POST_FILE_CHANGED", "EVT_NAKED_NEW_FILE"},
  };
  for (const Case& k : cases) {
    // Cleared before the statement runs, so that posts of the former case are not counted and
    // those of this one are not lost.
    counter.counts.clear();
    Exec(t.db, k.sql);  // committed: only then are events delivered
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the first arrival only, with a limit of 20 seconds so that an event never posted
    // fails the check instead of hanging the test. Reading a name not yet in the map creates it
    // with 0.
    while (counter.counts[k.event] == 0 && std::chrono::steady_clock::now() < deadline) {
      events->Dispatch();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A count of 0 means the wait ran out; 2 or more means that one statement posted the event
    // repeatedly.
    EXPECT_EQ(counter.counts[k.event], 1) << k.sql;
  }
  // A directory update that leaves the watched bit alone posts nothing.
  counter.counts.clear();
  Exec(t.db, "UPDATE T_Directory SET C_DirectoryType=3 WHERE C_DirectoryID=" + d);
  // The absence of an event cannot be waited for directly. This second, later commit posts an
  // event that is sure to come; once it has arrived, one posted by the update before it would have
  // been seen as well.
  Exec(t.db, "EXECUTE PROCEDURE SP_POST_FILE_CHANGED");  // a marker that arrives after it
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (counter.counts["EVT_NAKED_NEW_FILE"] == 0 && std::chrono::steady_clock::now() < deadline) {
    events->Dispatch();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(counter.counts["EVT_NAKED_NEW_FILE"], 1);
  EXPECT_EQ(counter.counts["EVT_WATCH_DIRS_CHANGED"], 0);
  // The registrations are dropped while their attachment is still open, then the attachment is
  // closed.
  events->Clear();
  listener->Disconnect();
}

}  // namespace
}  // namespace ovdba
