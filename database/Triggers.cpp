/*
 * Keeps the SQL text of the library's triggers and brings the database's copies up to date. The
 * constructor turns each row of kTriggers into a CTrigger and registers it with the base class,
 * whose query supplies name, description and inactive flag. OnFound takes in what the database
 * holds, and Create uses that to create, replace, reactivate or leave a trigger, so ResetFound has
 * to clear old findings before a new scan. Inside the database the triggers depend on each other:
 * many update T_Files or T_Album, which fires the triggers of those tables in turn.
 */
#include "database/Triggers.h"

#include "database/detail/SchemaSupport.h"

namespace ovdba {

namespace {

// The trigger texts: everything after "ACTIVE ". Touching a file means
// stamping C_LastDBWriteTime, which its own update trigger stamps again.

const wchar_t kTR_ON_DELETE_ARCHIVE[] = LR"PSQL(AFTER DELETE POSITION 5000 AS
BEGIN
  DELETE FROM T_Files WHERE C_FileID = OLD.C_RefFileID;
END)PSQL";

// A directory with a parent takes the parent's low six flag bits (63), replacing flags given by
// the insert: parent flags 65541 (65536 + 5) give 5. If bit 32 is among them, the insert is
// refused. With no parent, or a parent whose flags are NULL, the given flags stay. The user is
// inherited only when the insert names none.
const wchar_t kTR_ON_INSERT_DIR[] = LR"PSQL(BEFORE INSERT POSITION 1000 AS
DECLARE VARIABLE LocFlags INTEGER;
DECLARE VARIABLE LocUser SMALLINT;
BEGIN
  IF (NEW.C_RefParentDirID IS NOT NULL) THEN
  BEGIN
    LocFlags = NULL;
    LocUser = NULL;
    SELECT C_DirectoryFlags, C_RefDirUserID FROM T_Directory WHERE C_DirectoryID = NEW.C_RefParentDirID
      INTO :LocFlags, :LocUser;
    IF (LocFlags IS NOT NULL) THEN
    BEGIN
      NEW.C_DirectoryFlags = "bin_and"(LocFlags, 63);
      IF ("bin_and"(NEW.C_DirectoryFlags, 32) = 32) THEN EXCEPTION E_INSERT_BELOW_EXCLUSION;
    END
    IF (NEW.C_RefDirUserID IS NULL) THEN NEW.C_RefDirUserID = LocUser;
  END
END)PSQL";

// The event is posted only when bit 65536 changes; COALESCE makes NULL count as 0, so going from
// NULL to 0 is no change. Firebird delivers posted events when the transaction commits. Any update
// of the row, whatever column it changes, touches the files directly in this directory, but not
// those in directories below it, so its cost grows with the number of files.
const wchar_t kTR_ON_UPDATE_DIR[] = LR"PSQL(BEFORE UPDATE POSITION 1000 AS
BEGIN
  IF ("bin_and"(COALESCE(NEW.C_DirectoryFlags, 0), 65536) IS DISTINCT FROM
      "bin_and"(COALESCE(OLD.C_DirectoryFlags, 0), 65536)) THEN
    POST_EVENT 'EVT_WATCH_DIRS_CHANGED';
  UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_RefDirectoryID=NEW.C_DirectoryID;
END)PSQL";

// Runs for every inserted file. The flag tests use the built-in BIN_AND,
// which gives what the external "bin_and" gives for these integers without
// the call of an external function (each such call was a good part of the
// insert's time); the insert time is taken once for both stamps.
const wchar_t kTR_ON_INSERT_FILE[] = LR"PSQL(BEFORE INSERT POSITION 1000 AS
DECLARE VARIABLE LocID INTEGER;
DECLARE VARIABLE LocDirFlags INTEGER;
DECLARE VARIABLE LocDirUser SMALLINT;
DECLARE VARIABLE LocSourceType INTEGER;
BEGIN
  NEW.C_LastDBWriteTime = getExactTimestamp();
  NEW.C_DBInsertTm = NEW.C_LastDBWriteTime;
  EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_RefFilenameID) RETURNING_VALUES :LocID;
  NEW.C_RefExtensionID = LocID;
  LocDirFlags = NULL;
  LocDirUser = NULL;
  SELECT C_DirectoryFlags, C_RefDirUserID FROM T_Directory WHERE C_DirectoryID = NEW.C_RefDirectoryID
    INTO :LocDirFlags, :LocDirUser;
  IF (NEW.C_FileFlags IS NULL OR NEW.C_FileFlags = 0) THEN
  BEGIN
    IF (BIN_AND(COALESCE(LocDirFlags, 0), 32) = 32) THEN EXCEPTION E_INSERT_BELOW_EXCLUSION;
    NEW.C_FileFlags = BIN_AND(COALESCE(LocDirFlags, 0), 15);
  END
  IF (NEW.C_RefUserID IS NULL) THEN NEW.C_RefUserID = LocDirUser;
  /* The rows without a name are looked up here, as the procedures look
     for them; only the first file without one calls the procedure, which
     inserts the row. */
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
  /* The album cover is set by TR_AFTER_INSERT_FILE: the cover's foreign
     key needs the row to exist. A source comes only from one of the four
     source flags (65536, 524288, 2097152, 4194304: 6881280 together). */
  IF (NEW.C_RefSourceID IS NULL AND BIN_AND(COALESCE(NEW.C_FileFlags, 0), 6881280) <> 0) THEN
  BEGIN
    /* The last matching flag wins. */
    LocSourceType = NULL;
    IF (BIN_AND(COALESCE(NEW.C_FileFlags, 0), 65536) = 65536) THEN LocSourceType = 101;
    IF (BIN_AND(COALESCE(NEW.C_FileFlags, 0), 524288) = 524288) THEN LocSourceType = 201;
    IF (BIN_AND(COALESCE(NEW.C_FileFlags, 0), 2097152) = 2097152) THEN LocSourceType = 102;
    IF (BIN_AND(COALESCE(NEW.C_FileFlags, 0), 4194304) = 4194304) THEN LocSourceType = 106;
    IF (LocSourceType IS NOT NULL) THEN
    BEGIN
      SELECT result FROM SP_GET_SOURCEID(:LocSourceType, '') INTO :LocID;
      NEW.C_RefSourceID = LocID;
    END
  END
END)PSQL";

// The built-in BIN_AND, as in the insert trigger.
const wchar_t kTR_AFTER_INSERT_FILE[] = LR"PSQL(AFTER INSERT POSITION 1000 AS
BEGIN
  IF (BIN_AND(NEW.C_FileFlags, 33554432) = 33554432) THEN
    UPDATE t_album SET C_CoverArtID = New.C_FileID WHERE C_AlbumID=New.C_RefAlbumID AND C_CoverArtID IS NULL AND C_Album IS NOT NULL AND C_Album!='';
END)PSQL";

// Stamps the row on every update, which is why other triggers need only touch a file. The
// extension is looked up again only when the file points to another filename row; a name changed
// inside that row is handled by TR_ON_UPDATE_FILENAME. A raised usage counter sets the last use to
// now unless the statement changed that time too. A missing source is derived from the flags: with
// 65536 and 4194304 both set, type 101 is overwritten by 106. A source already set is kept.
const wchar_t kTR_ON_UPDATE_FILE[] = LR"PSQL(BEFORE UPDATE POSITION 1000 AS
DECLARE VARIABLE LocID INTEGER;
DECLARE VARIABLE LocSourceType INTEGER;
BEGIN
  NEW.C_LastDBWriteTime = getExactTimestamp();
  IF (NEW.C_RefFilenameID IS DISTINCT FROM OLD.C_RefFilenameID) THEN
  BEGIN
    EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_RefFilenameID) RETURNING_VALUES :LocID;
    NEW.C_RefExtensionID = LocID;
  END
  /* A time the statement sets itself (a use from the history) is kept. */
  IF (NEW.C_UsageCounter > OLD.C_UsageCounter AND NEW.C_LastUseTm IS NOT DISTINCT FROM OLD.C_LastUseTm) THEN
    NEW.C_LastUseTm = getExactTimestamp();
  IF (NEW.C_RefSourceID IS NULL) THEN
  BEGIN
    /* The last matching flag wins. */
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

// Runs after the row is stored and handles moves, covers and sources. A new name or directory is
// passed to SP_MOVE_SUBDIR once for each directory holding files that refer to this one. If
// flagged file 7, the cover of album 3, goes to album 4, it becomes the cover there only if album
// 4 has none, and album 3 gets another flagged file or NULL. Clearing flag 33554432 gives up the
// cover likewise. A changed source is copied to the referring files; that update fires this
// trigger for them, so it travels on through those with flag 1048576.
const wchar_t kTR_AFTER_UPDATE_FILE[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
DECLARE VARIABLE LocDir INTEGER;
DECLARE VARIABLE LocCover INTEGER;
BEGIN
  IF (NEW.C_RefFilenameID IS DISTINCT FROM OLD.C_RefFilenameID OR
      NEW.C_RefDirectoryID IS DISTINCT FROM OLD.C_RefDirectoryID) THEN
    FOR SELECT DISTINCT f.C_RefDirectoryID FROM T_HardReference h JOIN T_Files f ON f.C_FileID = h.C_RefFileID
      WHERE h.C_RefedFileID = NEW.C_FileID INTO :LocDir DO
      EXECUTE PROCEDURE SP_MOVE_SUBDIR(:LocDir, OLD.C_RefDirectoryID, OLD.C_RefFilenameID, NEW.C_RefDirectoryID,
                                       NEW.C_RefFilenameID);
  IF (("bin_and"(NEW.C_FileFlags, 33554432) = 33554432 AND "bin_and"(OLD.C_FileFlags, 33554432) <> 33554432) OR
      NEW.C_RefAlbumID IS DISTINCT FROM OLD.C_RefAlbumID) THEN
  BEGIN
    IF ("bin_and"(NEW.C_FileFlags, 33554432) = 33554432) THEN
      UPDATE T_Album SET C_CoverArtID = NEW.C_FileID WHERE C_AlbumID = NEW.C_RefAlbumID AND C_CoverArtID IS NULL
        AND C_Album IS NOT NULL AND C_Album <> '';
    IF (NEW.C_RefAlbumID IS DISTINCT FROM OLD.C_RefAlbumID) THEN
    BEGIN
      LocCover = NULL;
      SELECT FIRST 1 C_FileID FROM T_Files WHERE C_RefAlbumID = OLD.C_RefAlbumID AND C_FileID <> OLD.C_FileID
        AND "bin_and"(C_FileFlags, 33554432) = 33554432 INTO :LocCover;
      UPDATE T_Album SET C_CoverArtID = :LocCover WHERE C_AlbumID = OLD.C_RefAlbumID AND C_CoverArtID = OLD.C_FileID
        AND C_Album IS NOT NULL AND C_Album <> '';
    END
  END
  ELSE IF ("bin_and"(OLD.C_FileFlags, 33554432) = 33554432 AND "bin_and"(NEW.C_FileFlags, 33554432) <> 33554432) THEN
  BEGIN
    LocCover = NULL;
    SELECT FIRST 1 C_FileID FROM T_Files WHERE C_RefAlbumID = OLD.C_RefAlbumID AND C_FileID <> OLD.C_FileID
      AND "bin_and"(C_FileFlags, 33554432) = 33554432 INTO :LocCover;
    UPDATE T_Album SET C_CoverArtID = :LocCover WHERE C_AlbumID = OLD.C_RefAlbumID AND C_CoverArtID = OLD.C_FileID
      AND C_Album IS NOT NULL AND C_Album <> '';
  END
  IF (NEW.C_RefSourceID IS DISTINCT FROM OLD.C_RefSourceID AND "bin_and"(NEW.C_FileFlags, 1048576) = 1048576) THEN
    UPDATE T_Files SET C_RefSourceID = NEW.C_RefSourceID
      WHERE C_FileID IN (SELECT C_RefFileID FROM T_HardReference WHERE C_RefedFileID = NEW.C_FileID);
END)PSQL";

// Deleting a flagged file gives its album another flagged file as cover, or NULL if there is none.
// Unlike the update trigger, this also fills an album whose cover is already NULL. A cover that is
// some other file stays. The deletion is recorded in T_DeletedFiles for every file, flagged or
// not.
const wchar_t kTR_AFTER_DEL_FILE[] = LR"PSQL(AFTER DELETE POSITION 1000 AS
DECLARE VARIABLE LocCover INTEGER;
BEGIN
  IF ("bin_and"(OLD.C_FileFlags, 33554432) = 33554432) THEN
  BEGIN
    LocCover = NULL;
    SELECT FIRST 1 C_FileID FROM T_Files WHERE C_RefAlbumID = OLD.C_RefAlbumID AND C_FileID <> OLD.C_FileID
      AND "bin_and"(C_FileFlags, 33554432) = 33554432 INTO :LocCover;
    UPDATE T_Album SET C_CoverArtID = :LocCover WHERE C_AlbumID = OLD.C_RefAlbumID
      AND (C_CoverArtID = OLD.C_FileID OR C_CoverArtID IS NULL) AND C_Album IS NOT NULL AND C_Album <> '';
  END
  INSERT INTO T_DeletedFiles(C_RefFileID,C_DBDeleteTime) VALUES(Old.C_FileID, getExactTimestamp());
END)PSQL";

// The generator's value replaces any ID the insert supplies, so callers can't choose one. If the
// generator stands at -1, the first call gives 0 and the second gives 1, which is used.
const wchar_t kTR_ON_INSERT_CATEGORY[] = LR"PSQL(BEFORE INSERT POSITION 1 AS
BEGIN
  NEW.C_CateGoryID = GEN_ID( G_CategoryID, 1);
  /* 0 stays the invalid category. */
  IF (NEW.C_CategoryID = 0) THEN NEW.C_CategoryID = GEN_ID( G_CategoryID, 1);
  POST_EVENT 'T_Category_INS_EVENT';
END)PSQL";

// Touches each file that SP_GET_CAT_MEMBERS returns for the category, one update per file, so
// changing a large category is costly. The event is posted even when the category has no members.
const wchar_t kTR_ON_UPDATE_CATEGORY[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
DECLARE VARIABLE LocFile INTEGER;
BEGIN
  POST_EVENT 'T_Category_UPD_EVENT';
  FOR SELECT C_CatAFileID FROM SP_GET_CAT_MEMBERS(NEW.C_CategoryID) INTO :LocFile DO
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=:LocFile;
END)PSQL";

// Only announces the deletion; no file is touched here, unlike when a category is updated.
const wchar_t kTR_ON_DELETE_CATEGORY[] = LR"PSQL(AFTER DELETE POSITION 1000 AS
BEGIN
  POST_EVENT 'T_Category_DEL_EVENT';
END)PSQL";

// The assigned file is touched as well as the event posted, because the assignment is stored
// outside T_Files and would otherwise leave the file's write time unchanged.
const wchar_t kTR_ON_INSERT_CATASSIGN[] = LR"PSQL(BEFORE INSERT POSITION 1000 AS
BEGIN
  POST_EVENT 'T_CATASSIGN_INS_EVENT';
  UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_RefFileID;
END)PSQL";

// When an assignment moves to another file, both the file that loses it and the one that gains it
// are touched. The comparison avoids touching the same file twice when only other columns changed.
const wchar_t kTR_ON_UPDATE_CATASSIGN[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
BEGIN
  POST_EVENT 'T_CATASSIGN_UPD_EVENT';
  UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=OLD.C_RefFileID;
  IF (NEW.C_RefFileID IS DISTINCT FROM OLD.C_RefFileID) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_RefFileID;
END)PSQL";

// Uses OLD, since a delete trigger has no NEW row. TR_AFTER_DELETE_CATASSIGN runs for the same
// event at the same position; the two work on different tables, so neither depends on running
// first.
const wchar_t kTR_ON_DELETE_CATASSIGN[] = LR"PSQL(AFTER DELETE POSITION 1000 AS
BEGIN
  POST_EVENT 'T_CATASSIGN_DEL_EVENT';
  UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=OLD.C_RefFileID;
END)PSQL";

// Several files can share one filename row, so the extension is determined once and written to all
// of them. TR_ON_UPDATE_FILE does not notice this change because the files' C_RefFilenameID stays
// the same. The procedure receives only the ID, so this has to run after the new name is stored.
const wchar_t kTR_ON_UPDATE_FILENAME[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
DECLARE VARIABLE LocExt INTEGER;
BEGIN
  IF (NEW.C_Filename IS DISTINCT FROM OLD.C_Filename) THEN
  BEGIN
    EXECUTE PROCEDURE SP_GET_EXTENSIONID2(NEW.C_FilenameID) RETURNING_VALUES :LocExt;
    UPDATE T_Files SET C_RefExtensionID = :LocExt WHERE C_RefFilenameID = NEW.C_FilenameID;
  END
END)PSQL";

// An ID given by the insert is kept, unlike for categories, and does not advance the generator.
const wchar_t kTR_ON_INSERT_USER[] = LR"PSQL(BEFORE INSERT POSITION 100 AS
BEGIN
  IF (NEW.C_UserID IS NULL) THEN NEW.C_UserID = GEN_ID(G_UserID, 1);
END)PSQL";

// Chains backups of the same file. With a row (file 10, backup 20) present, inserting (10, 30)
// first changes the old row to (30, 20), giving 10 to 30 to 20. It has to run before the insert:
// afterwards the update would also match the new row and turn it into (30, 30).
const wchar_t kTR_ON_INSERT_BACKUP[] = LR"PSQL(BEFORE INSERT POSITION 100 AS
BEGIN
  UPDATE T_BackupInfo SET C_RefFileID=New.C_BackupFile WHERE C_RefFileID=New.C_RefFileID;
END)PSQL";

// Builds the volume's key from its location type, replacing any value the insert gave: location 1
// with serial 1234 gives 'FIX:1234'. Types 1 to 3 use the serial, type 4 the drive text. If the
// part used is NULL, the whole key is NULL, as SQL concatenation works. A NULL location matches no
// branch and raises the exception, like an unknown number.
const wchar_t kTR_BEFORE_INSERT_VOLUME_VOLUME[] = LR"PSQL(BEFORE INSERT POSITION 100 AS
BEGIN
  IF (NEW.C_Location = 1) THEN NEW.C_UniqueVolume = 'FIX:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));
  ELSE IF (NEW.C_Location = 2) THEN NEW.C_UniqueVolume = 'REM:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));
  ELSE IF (NEW.C_Location = 3) THEN NEW.C_UniqueVolume = 'CDR:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));
  ELSE IF (NEW.C_Location = 4) THEN NEW.C_UniqueVolume = 'UNC:' || NEW.C_Drive;
  ELSE EXCEPTION E_UNKNOWN_VOL_LOCATION;
END)PSQL";

// Rebuilds the key on every update, so it follows changes of location, serial or drive, and a
// value written directly to C_UniqueVolume is lost. The prefixes must stay equal to those of the
// insert trigger, or a volume's key would change at its first update.
const wchar_t kTR_BEFORE_UPDATE_VOLUME_VOLUME[] = LR"PSQL(BEFORE UPDATE POSITION 100 AS
BEGIN
  IF (NEW.C_Location = 1) THEN NEW.C_UniqueVolume = 'FIX:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));
  ELSE IF (NEW.C_Location = 2) THEN NEW.C_UniqueVolume = 'REM:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));
  ELSE IF (NEW.C_Location = 3) THEN NEW.C_UniqueVolume = 'CDR:' || CAST(NEW.C_VolumeSerial AS VARCHAR(16));
  ELSE IF (NEW.C_Location = 4) THEN NEW.C_UniqueVolume = 'UNC:' || NEW.C_Drive;
  ELSE EXCEPTION E_UNKNOWN_VOL_LOCATION;
END)PSQL";

// Deletes a description once no assignment uses it. It runs after the delete so that the removed
// row no longer counts in the EXISTS test: of two assignments sharing a description, deleting the
// first keeps it and deleting the second removes it.
const wchar_t kTR_AFTER_DELETE_CATASSIGN[] = LR"PSQL(AFTER DELETE POSITION 1000 AS
BEGIN
  IF (OLD.C_RefCatAssignDescID IS NOT NULL AND NOT EXISTS
      (SELECT 1 FROM T_CatAssign WHERE C_RefCatAssignDescID = OLD.C_RefCatAssignDescID)) THEN
    DELETE FROM T_CatAssignDesc WHERE C_CatAssignDescID = OLD.C_RefCatAssignDescID;
END)PSQL";

// Enforces 0 <= start <= in marker <= out marker <= end <= length. LocLimit holds the largest
// position so far, and NULL values are skipped without breaking the chain: in marker 500, no out
// marker and end 400 raises E_INVAL_STREAM_END. Equal neighbours are allowed, but an out marker of
// 0 is refused even when the limit is still 0.
const wchar_t kTR_BEFORE_INSERT_STREAM_INFO[] = LR"PSQL(BEFORE INSERT POSITION 100 AS
DECLARE VARIABLE LocLimit BIGINT;
BEGIN
  LocLimit = 0;
  IF (NEW.C_StreamStart IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_StreamStart < LocLimit) THEN EXCEPTION E_INVAL_STREAM_START;
    LocLimit = NEW.C_StreamStart;
  END
  IF (NEW.C_InMarker IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_InMarker < LocLimit) THEN EXCEPTION E_INVAL_IN_MARKER;
    LocLimit = NEW.C_InMarker;
  END
  IF (NEW.C_OutMarker IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_OutMarker = 0) THEN EXCEPTION E_INVAL_OUT_MARKER_ZERO;
    IF (NEW.C_OutMarker < LocLimit) THEN EXCEPTION E_INVAL_OUT_MARKER;
    LocLimit = NEW.C_OutMarker;
  END
  IF (NEW.C_StreamEnd IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_StreamEnd < LocLimit) THEN EXCEPTION E_INVAL_STREAM_END;
    LocLimit = NEW.C_StreamEnd;
  END
  IF (NEW.C_Streamlen IS NOT NULL AND NEW.C_Streamlen < LocLimit) THEN EXCEPTION E_INVAL_STREAMLEN;
END)PSQL";

// Applies the insert rules to the whole new row, not just to the changed columns. Markers that
// move together therefore belong in one statement: going from in 100, out 200 to in 300, out 400
// fails if the in marker is set first, because 300 lies past the old 200. Keep the checks the same
// as in the insert trigger.
const wchar_t kTR_BEFORE_UPDATE_STREAM_INFO[] = LR"PSQL(BEFORE UPDATE POSITION 100 AS
DECLARE VARIABLE LocLimit BIGINT;
BEGIN
  LocLimit = 0;
  IF (NEW.C_StreamStart IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_StreamStart < LocLimit) THEN EXCEPTION E_INVAL_STREAM_START;
    LocLimit = NEW.C_StreamStart;
  END
  IF (NEW.C_InMarker IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_InMarker < LocLimit) THEN EXCEPTION E_INVAL_IN_MARKER;
    LocLimit = NEW.C_InMarker;
  END
  IF (NEW.C_OutMarker IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_OutMarker = 0) THEN EXCEPTION E_INVAL_OUT_MARKER_ZERO;
    IF (NEW.C_OutMarker < LocLimit) THEN EXCEPTION E_INVAL_OUT_MARKER;
    LocLimit = NEW.C_OutMarker;
  END
  IF (NEW.C_StreamEnd IS NOT NULL) THEN
  BEGIN
    IF (NEW.C_StreamEnd < LocLimit) THEN EXCEPTION E_INVAL_STREAM_END;
    LocLimit = NEW.C_StreamEnd;
  END
  IF (NEW.C_Streamlen IS NOT NULL AND NEW.C_Streamlen < LocLimit) THEN EXCEPTION E_INVAL_STREAMLEN;
END)PSQL";

// Gives a newly referring file the source of the file it refers to, if that one has a source and
// flag 1048576. Later changes of the source are passed on by TR_AFTER_UPDATE_FILE.
const wchar_t kTR_AFTER_INS_HARDLINK[] = LR"PSQL(AFTER INSERT POSITION 1000 AS
DECLARE VARIABLE LocSource INTEGER;
DECLARE VARIABLE LocFlags INTEGER;
BEGIN
  LocSource = NULL;
  LocFlags = NULL;
  SELECT C_RefSourceID, C_FileFlags FROM T_Files WHERE C_FileID = New.C_RefedFileID INTO :LocSource, :LocFlags;
  IF (LocSource IS NOT NULL AND "bin_and"(COALESCE(LocFlags, 0), 1048576) = 1048576) THEN
    UPDATE T_Files SET C_RefSourceID = :LocSource WHERE C_FileID = New.C_RefFileID;
END)PSQL";

// Setting or clearing an album's cover is an album update too, so the cover steps of the file
// triggers lead here and touch all files of that album.
const wchar_t kTR_AFTER_UPDATE_ALBUM[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
DECLARE VARIABLE LocTime TIMESTAMP;
BEGIN
  LocTime = getExactTimestamp();
  UPDATE T_Files SET C_LastDBWriteTime = :LocTime WHERE C_RefAlbumID = NEW.C_AlbumID;
END)PSQL";

// Counts a use only above 90: an amount of 91 counts, 90 does not. Counter and time are set in one
// statement so that TR_ON_UPDATE_FILE finds a changed time and keeps the one from the history
// instead of the current time.
const wchar_t kTR_AFTER_INS_USAGEHISTORY[] = LR"PSQL(AFTER INSERT POSITION 1000 AS
BEGIN
  IF (NEW.C_AmountOfUse > 90) THEN
    UPDATE T_Files SET C_UsageCounter = C_UsageCounter + 1, C_LastUseTm = NEW.C_UsageTime
      WHERE C_FileID = NEW.C_RefFileID;
END)PSQL";

// An entry may have no file; then there is nothing to touch.
const wchar_t kTR_AFTER_INS_FAVOURITE_SONG[] = LR"PSQL(AFTER INSERT POSITION 1000 AS
BEGIN
  IF (NEW.C_FaveRefFileID IS NOT NULL) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_FaveRefFileID;
END)PSQL";

// When the entry switches to another file, both files are touched. If the file stays the same,
// only the first update runs, so it is not touched twice.
const wchar_t kTR_AFTER_UPDATE_FAVOURITE_SONG[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
BEGIN
  IF (NEW.C_FaveRefFileID IS NOT NULL) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_FaveRefFileID;
  IF (OLD.C_FaveRefFileID IS NOT NULL AND OLD.C_FaveRefFileID IS DISTINCT FROM NEW.C_FaveRefFileID) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=OLD.C_FaveRefFileID;
END)PSQL";

// The file has left the favourites but its own row did not change, so it is touched through the
// OLD reference.
const wchar_t kTR_AFTER_DEL_FAVOURITE_SONG[] = LR"PSQL(AFTER DELETE POSITION 1000 AS
BEGIN
  IF (OLD.C_FaveRefFileID IS NOT NULL) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=OLD.C_FaveRefFileID;
END)PSQL";

// An upload ID can be set once: NULL to a value passes, while a change to another value or back to
// NULL is refused. IS DISTINCT FROM is needed for the latter, since a plain <> with NULL is not
// true and would let the ID be cleared.
const wchar_t kTR_BEFORE_UPDATE_LIRUMOS[] = LR"PSQL(BEFORE UPDATE POSITION 1000 AS
BEGIN
  IF (OLD.C_UploadID IS NOT NULL AND NEW.C_UploadID IS DISTINCT FROM OLD.C_UploadID) THEN
    EXCEPTION E_OVERWRITE_LIRUM_OS_UPID;
END)PSQL";

// When a row loses its file, its login gets flag 1 and a UTC change time. If the row has no upload
// ID either, all rows with neither file nor upload ID are deleted, not only this one; a row with
// an upload ID stays. While the row has a file, each update touches that file.
const wchar_t kTR_AFTER_UPDATE_LIRUMOS[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
BEGIN
  IF (NEW.C_RefLirumOSFileID IS NULL) THEN
  BEGIN
    IF (OLD.C_RefLirumOSFileID IS NOT NULL) THEN
      UPDATE T_LirumOSLogin SET C_LoginFlags = "bin_or"(C_LoginFlags, 1), C_LastFileChange = getExactTimestampUTC()
        WHERE C_LoginID = NEW.C_RefLoginID;
    IF (NEW.C_UploadID IS NULL) THEN
      DELETE FROM T_LirumOS WHERE C_UploadID IS NULL AND C_RefLirumOSFileID IS NULL;
  END
  ELSE
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_RefLirumOSFileID;
END)PSQL";

// A row inserted without a file touches nothing.
const wchar_t kTR_AFTER_INSERT_LIRUMOS[] = LR"PSQL(AFTER INSERT POSITION 1000 AS
BEGIN
  IF (NEW.C_RefLirumOSFileID IS NOT NULL) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_RefLirumOSFileID;
END)PSQL";

// The rows that TR_AFTER_UPDATE_LIRUMOS clears away have no file, so for them this does nothing.
const wchar_t kTR_AFTER_DELETE_LIRUMOS[] = LR"PSQL(AFTER DELETE POSITION 1000 AS
BEGIN
  IF (OLD.C_RefLirumOSFileID IS NOT NULL) THEN
    UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=OLD.C_RefLirumOSFileID;
END)PSQL";

// Runs only once the range checks of TR_BEFORE_UPDATE_STREAM_INFO have passed, as a refused update
// never gets to its AFTER triggers.
const wchar_t kTR_AFTER_UPDATE_STREAM_INFO[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
BEGIN
  UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_RefFileID;
END)PSQL";

// Touches the file because its visual data is kept in a table of its own.
const wchar_t kTR_AFTER_UPDATE_VISUAL_INFO[] = LR"PSQL(AFTER UPDATE POSITION 1000 AS
BEGIN
  UPDATE T_Files SET C_LastDBWriteTime=getExactTimestamp() WHERE C_FileID=NEW.C_RefFileID;
END)PSQL";

// One trigger's definition. The object made from it keeps the text as a pointer, so the text has
// to live as long as the program, as these constants do.
struct TriggerEntry {
  // Used without quotes in the statements, so Firebird stores it in upper case; the names are
  // written that way here.
  const wchar_t* name;
  // Needed only to create the trigger. Case does not matter, as it is used without quotes:
  // T_HardReference and T_HARDREFERENCE are the same table.
  const wchar_t* table;
  // Has to be raised whenever the text changes; otherwise databases that already store this
  // version keep the old trigger.
  int version;
  // Starts with the timing, event and position, since CreateStatement puts the name, table and
  // ACTIVE before it.
  const wchar_t* text;
};

// Objects are made and registered in this order. Versions are counted per trigger, so raising one
// leaves the others alone.
const TriggerEntry kTriggers[] = {
    {L"TR_ON_DELETE_ARCHIVE", L"T_HardReference", 1, kTR_ON_DELETE_ARCHIVE},
    {L"TR_ON_INSERT_DIR", L"T_Directory", 8, kTR_ON_INSERT_DIR},
    {L"TR_ON_UPDATE_DIR", L"T_Directory", 4, kTR_ON_UPDATE_DIR},
    {L"TR_ON_INSERT_FILE", L"T_Files", 11, kTR_ON_INSERT_FILE},
    {L"TR_ON_UPDATE_FILE", L"T_Files", 5, kTR_ON_UPDATE_FILE},
    // Firebird checks the cover's foreign key at once, so the cover of a
    // newly inserted file is set after the insert, not before it.
    {L"TR_AFTER_INSERT_FILE", L"T_Files", 2, kTR_AFTER_INSERT_FILE},
    {L"TR_AFTER_UPDATE_FILE", L"T_Files", 3, kTR_AFTER_UPDATE_FILE},
    {L"TR_AFTER_DEL_FILE", L"T_Files", 5, kTR_AFTER_DEL_FILE},
    {L"TR_ON_INSERT_CATEGORY", L"T_Category", 2, kTR_ON_INSERT_CATEGORY},
    {L"TR_ON_UPDATE_CATEGORY", L"T_Category", 4, kTR_ON_UPDATE_CATEGORY},
    {L"TR_ON_DELETE_CATEGORY", L"T_Category", 1, kTR_ON_DELETE_CATEGORY},
    {L"TR_ON_INSERT_CATASSIGN", L"T_CatAssign", 2, kTR_ON_INSERT_CATASSIGN},
    {L"TR_ON_UPDATE_CATASSIGN", L"T_CatAssign", 3, kTR_ON_UPDATE_CATASSIGN},
    {L"TR_ON_DELETE_CATASSIGN", L"T_CatAssign", 3, kTR_ON_DELETE_CATASSIGN},
    {L"TR_ON_UPDATE_FILENAME", L"T_Filename", 1, kTR_ON_UPDATE_FILENAME},
    {L"TR_ON_INSERT_USER", L"T_User", 2, kTR_ON_INSERT_USER},
    {L"TR_ON_INSERT_BACKUP", L"T_BackupInfo", 2, kTR_ON_INSERT_BACKUP},
    {L"TR_BEFORE_INSERT_VOLUME_VOLUME", L"T_Volume", 2, kTR_BEFORE_INSERT_VOLUME_VOLUME},
    {L"TR_BEFORE_UPDATE_VOLUME_VOLUME", L"T_Volume", 1, kTR_BEFORE_UPDATE_VOLUME_VOLUME},
    {L"TR_AFTER_DELETE_CATASSIGN", L"T_CatAssign", 1, kTR_AFTER_DELETE_CATASSIGN},
    {L"TR_BEFORE_INSERT_STREAM_INFO", L"T_StreamInfo", 2, kTR_BEFORE_INSERT_STREAM_INFO},
    {L"TR_BEFORE_UPDATE_STREAM_INFO", L"T_StreamInfo", 2, kTR_BEFORE_UPDATE_STREAM_INFO},
    {L"TR_AFTER_INS_HARDLINK", L"T_HARDREFERENCE", 1, kTR_AFTER_INS_HARDLINK},
    {L"TR_AFTER_UPDATE_ALBUM", L"T_Album", 2, kTR_AFTER_UPDATE_ALBUM},
    {L"TR_AFTER_INS_USAGEHISTORY", L"T_UsageHistory", 1, kTR_AFTER_INS_USAGEHISTORY},
    {L"TR_AFTER_INS_FAVOURITE_SONG", L"T_FavouriteSongs", 2, kTR_AFTER_INS_FAVOURITE_SONG},
    {L"TR_AFTER_UPDATE_FAVOURITE_SONG", L"T_FavouriteSongs", 1, kTR_AFTER_UPDATE_FAVOURITE_SONG},
    {L"TR_AFTER_DEL_FAVOURITE_SONG", L"T_FavouriteSongs", 1, kTR_AFTER_DEL_FAVOURITE_SONG},
    {L"TR_BEFORE_UPDATE_LIRUMOS", L"T_LirumOS", 1, kTR_BEFORE_UPDATE_LIRUMOS},
    {L"TR_AFTER_UPDATE_LIRUMOS", L"T_LirumOS", 3, kTR_AFTER_UPDATE_LIRUMOS},
    {L"TR_AFTER_INSERT_LIRUMOS", L"T_LirumOS", 1, kTR_AFTER_INSERT_LIRUMOS},
    {L"TR_AFTER_DELETE_LIRUMOS", L"T_LirumOS", 1, kTR_AFTER_DELETE_LIRUMOS},
    {L"TR_AFTER_UPDATE_STREAM_INFO", L"T_StreamInfo", 1, kTR_AFTER_UPDATE_STREAM_INFO},
    {L"TR_AFTER_UPDATE_VISUAL_INFO", L"T_VisualInfo", 1, kTR_AFTER_UPDATE_VISUAL_INFO},
};

}  // namespace

// Adds the inactive flag to what the base class takes from the row.
void CTrigger::OnFound(IBPP::Statement& statement) {
  CNamedObjectVersioned::OnFound(statement);
  int16_t inactive = 1;
  // IBPP counts columns from 1, so 3 is RDB$TRIGGER_INACTIVE in the constructor's query. Get
  // returns true for SQL NULL, which is treated as inactive so that Create switches the trigger
  // on.
  if (statement->Get(3, inactive))
    m_inactive = 1;
  else
    m_inactive = inactive == 1 ? 1 : inactive;
}

// Sets the flag to -1, meaning not read yet, so that a result from an earlier scan can't cause an
// activation.
void CTrigger::ResetFound() {
  CStoredProcedure::ResetFound();
  m_inactive = -1;
}

// ALTER names no table because a Firebird trigger stays with the table it was created for; moving
// one means dropping and creating it. Both forms say ACTIVE, so replacing an outdated trigger also
// switches on a disabled one. A result begins like "CREATE TRIGGER TR_ON_INSERT_USER FOR T_User
// ACTIVE BEFORE INSERT".
std::wstring CTrigger::CreateStatement(bool alter) const {
  if (alter) return std::wstring(L"ALTER TRIGGER ") + m_name + L" ACTIVE " + m_text;
  return std::wstring(L"CREATE TRIGGER ") + m_name + L" FOR " + m_table + L" ACTIVE " + m_text;
}

// Unlike a procedure, a trigger does not bring the procedures it calls up to date. Firebird
// compiles the text here, so those procedures, and the exceptions and tables it names, must exist
// beforehand.
void CTrigger::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsCurrent()) {
    // A current trigger needs work only if it was switched off; then it is activated without
    // sending its text or writing its version again.
    if (m_inactive != 1) return;
    const std::wstring activate = std::wstring(L"ALTER TRIGGER ") + m_name + L" ACTIVE;";
    if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CTrigger: " + activate);
    detail::ExecuteSql(statement, activate);
    return;
  }
  // A trigger that was found but is outdated is altered; one that was not found is created.
  const std::wstring sql = CreateStatement(IsFound());
  // The level is tested first so that the long text is not copied for a message nobody logs.
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CTrigger: " + sql);
  detail::ExecuteSql(statement, sql);
  // Comes after the statement because the version marks the text as installed; written earlier, it
  // could make a trigger count as current while its old text was still in place.
  WriteVersion(statement, L"TRIGGER");
}

// Leaves the found state as it was, so the triggers have to be reset and scanned again before
// Create can make this one anew.
void CTrigger::Drop(IBPP::Statement& statement) {
  detail::ExecuteSql(statement, std::wstring(L"DROP TRIGGER ") + m_name);
}

// The column order is fixed by OnFound, which reads the inactive flag as the third column.
CTriggers::CTriggers()
    : CNamedObjects(L"SELECT RDB$TRIGGER_NAME,RDB$DESCRIPTION,RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS") {
  m_triggers.reserve(sizeof kTriggers / sizeof kTriggers[0]);
  for (const TriggerEntry& entry : kTriggers) {
    m_triggers.push_back(std::make_unique<CTrigger>(entry.version, entry.name, entry.text, entry.table));
    // The base class gets a plain pointer while m_triggers keeps ownership. The objects live on
    // the heap, so the pointer would stay valid even if the vector moved its elements.
    Add(m_triggers.back().get());
  }
}

CTriggers::~CTriggers() = default;

}  // namespace ovdba
