/*
 * Keeps the Firebird text and version of each stored procedure and brings the database up to them.
 * The CStoredProcedures constructor makes one CStoredProcedure per row of kProcedures and links
 * callers to callees from kCalls. Create then visits the callees first, sends CREATE or ALTER only
 * for a procedure that is not current, and records the version afterwards. ResetFound opens a new
 * pass, since Create handles a procedure once per pass. Many of the texts share a pattern: look up
 * a row and return its id, or else draw an unused id from a generator and insert the row.
 */
#include "database/StoredProcedures.h"

#include "database/detail/SchemaSupport.h"

namespace ovdba {

namespace {

// The procedure texts: everything after the name in CREATE PROCEDURE.

// The last dot is the first one of the reversed name: LocTail counts the
// characters after it plus one (0 without a dot). The extension is the text
// after it when there is some and it is shorter than 255 characters.
const wchar_t kSP_EXTRACT_EXTENSION[] = LR"PSQL((FILENAME VARCHAR(256)) RETURNS (FILEEXT VARCHAR(256))
AS
DECLARE VARIABLE LocTail INTEGER;
BEGIN
  FILEEXT = NULL;
  IF (CHAR_LENGTH(FILENAME) >= 2) THEN
  BEGIN
    FILEEXT = '';
    LocTail = POSITION('.' IN REVERSE(FILENAME));
    IF (LocTail > 1 AND LocTail < 256) THEN FILEEXT = RIGHT(FILENAME, LocTail - 1);
  END
END)PSQL";

// Location 4 is looked up by its drive text, the other locations by serial number. The result is
// set to NULL first, because a SELECT ... INTO that finds no row leaves the variable as it was.
// The WHILE loop skips generator values already used as ids: with 7 and 8 taken, a generator that
// yields 7 leads to 9. A volume that is found keeps its stored name and file system.
const wchar_t kSP_GET_LOC_VOLUME_ID[] = LR"PSQL((InName VARCHAR(252), InSerial INT, InFileSys VARCHAR(252), InLocation INT, InDrive VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  IF (InLocation = 4) THEN
    SELECT FIRST 1 C_VolumeID FROM T_Volume WHERE C_Drive = :InDrive AND C_Location = :InLocation INTO :result;
  ELSE
    SELECT FIRST 1 C_VolumeID FROM T_Volume WHERE C_VolumeSerial = :InSerial AND C_Location = :InLocation INTO :result;
  IF (result IS NOT NULL) THEN EXIT;
  SELECT GEN_ID(G_VolumeID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Volume WHERE C_VolumeID = :result)) DO
    SELECT GEN_ID(G_VolumeID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_Location, C_FilesystemName, C_Drive)
    VALUES (:result, :InName, :InSerial, :InLocation, :InFileSys, :InDrive);
END)PSQL";

// The volume is resolved first, because a directory is identified by path and volume together. The
// "+ 0" keeps Firebird from using an index on C_RefVolumeID and leaves the search to the path. The
// upper-cased comparison in plain UTF8 drops rows that only the column's collation takes for
// equal. A new directory inherits the low four flag bits of its parent, and locations 2 and 3 add
// bit 0: parent flags 22 give 22 & 15 = 6, then 7.
const wchar_t kSP_GET_DIRID[] = LR"PSQL((INDIR VARCHAR(815), INDIRTYPE INT, INVNAME VARCHAR(252), INSERIAL INT, INFILESYS VARCHAR(252), INLOCATION INT, INDRIVE VARCHAR(252), INPARENTID INT) RETURNS (result INTEGER)
AS
DECLARE VARIABLE LocVolumeID INTEGER;
DECLARE VARIABLE LocFlags INTEGER;
BEGIN
  EXECUTE PROCEDURE SP_GET_LOC_VOLUME_ID(:INVNAME, :INSERIAL, :INFILESYS, :INLOCATION, :INDRIVE) RETURNING_VALUES :LocVolumeID;
  result = NULL;
  SELECT FIRST 1 C_DirectoryID FROM T_Directory WHERE C_Directory = :INDIR AND C_RefVolumeID + 0 = :LocVolumeID
    AND CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8) =
        CAST(UPPER(:INDIR COLLATE UTF8_FILESYS_OV) AS VARCHAR(815) CHARACTER SET UTF8)
    INTO :result;
  IF (result IS NOT NULL) THEN EXIT;
  SELECT GEN_ID(G_DirectoryID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Directory WHERE C_DirectoryID = :result)) DO
    SELECT GEN_ID(G_DirectoryID, 1) FROM RDB$DATABASE INTO :result;
  LocFlags = 0;
  IF (INPARENTID IS NOT NULL) THEN
  BEGIN
    SELECT "bin_and"(C_DirectoryFlags, 15) FROM T_Directory WHERE C_DirectoryID = :INPARENTID INTO :LocFlags;
    IF (LocFlags IS NULL) THEN LocFlags = 0;
  END
  IF (INLOCATION = 2 OR INLOCATION = 3) THEN LocFlags = "bin_or"(LocFlags, 1);
  INSERT INTO T_Directory (C_Directory, C_RefVolumeID, C_DirectoryType, C_DirectoryID, C_DirectoryFlags, C_RefParentDirID)
    VALUES (:INDIR, :LocVolumeID, :INDIRTYPE, :result, :LocFlags, :INPARENTID);
END)PSQL";

// Has no SUSPEND, so it is called with EXECUTE PROCEDURE, as SP_SET_BACKUP_OF does.
// SP_GET_FILENAMEID2 uses the same table and generator but suspends a row, so it can also be read
// with SELECT. FIRST 1 matters in these lookups: a plain SELECT ... INTO raises an error when it
// meets two rows.
const wchar_t kSP_GET_FILENAMEID[] = LR"PSQL((A VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  SELECT FIRST 1 C_FilenameID FROM T_Filename WHERE C_Filename = :A INTO :result;
  IF (result IS NOT NULL) THEN EXIT;
  SELECT GEN_ID(G_FilenameID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Filename WHERE C_FilenameID = :result)) DO
    SELECT GEN_ID(G_FilenameID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (:result, :A);
END)PSQL";

// Runs for every inserted file: the generator is drawn by assignment, without
// a read of RDB$DATABASE.
const wchar_t kSP_GET_FILENAMEID2[] = LR"PSQL((A VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  SELECT FIRST 1 C_FilenameID FROM T_Filename WHERE C_Filename = :A INTO :result;
  IF (result IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  result = GEN_ID(G_FilenameID, 1);
  WHILE (EXISTS (SELECT 1 FROM T_Filename WHERE C_FilenameID = :result)) DO
    result = GEN_ID(G_FilenameID, 1);
  INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (:result, :A);
  SUSPEND;
END)PSQL";

// NULL is a key of its own here. "=" never matches NULL, so the first call without a name inserts
// a row with a null C_Artist, and later calls find it through IS NULL. The found and the inserted
// path each suspend one row.
const wchar_t kSP_GET_ARTISTID[] = LR"PSQL((A VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  /* A name and the missing name each look up only their own key: with
     both in one condition the search also read the null row for a name. */
  IF (A IS NULL) THEN
    SELECT FIRST 1 C_ArtistID FROM T_Artist WHERE C_Artist IS NULL INTO :result;
  ELSE
    SELECT FIRST 1 C_ArtistID FROM T_Artist WHERE C_Artist = :A INTO :result;
  IF (result IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  SELECT GEN_ID(G_ArtistID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Artist WHERE C_ArtistID = :result)) DO
    SELECT GEN_ID(G_ArtistID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_Artist (C_ArtistID, C_Artist) VALUES (:result, :A);
  SUSPEND;
END)PSQL";

// Takes the same steps as SP_GET_ARTISTID. The row is inserted before the SUSPEND, so the caller
// can refer to the returned id at once.
const wchar_t kSP_GET_ALBUMID[] = LR"PSQL((A VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  /* A name and the missing name each look up only their own key: with
     both in one condition the search also read the null row for a name. */
  IF (A IS NULL) THEN
    SELECT FIRST 1 C_AlbumID FROM T_Album WHERE C_Album IS NULL INTO :result;
  ELSE
    SELECT FIRST 1 C_AlbumID FROM T_Album WHERE C_Album = :A INTO :result;
  IF (result IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  SELECT GEN_ID(G_AlbumID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Album WHERE C_AlbumID = :result)) DO
    SELECT GEN_ID(G_AlbumID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_Album (C_AlbumID, C_Album) VALUES (:result, :A);
  SUSPEND;
END)PSQL";

// Genre counterpart of the two lookups above. Without the IS NULL branch, each call with a missing
// name would insert another null row.
const wchar_t kSP_GET_GENREID[] = LR"PSQL((A VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  /* A name and the missing name each look up only their own key: with
     both in one condition the search also read the null row for a name. */
  IF (A IS NULL) THEN
    SELECT FIRST 1 C_GenreID FROM T_Genre WHERE C_Genre IS NULL INTO :result;
  ELSE
    SELECT FIRST 1 C_GenreID FROM T_Genre WHERE C_Genre = :A INTO :result;
  IF (result IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  SELECT GEN_ID(G_GenreID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Genre WHERE C_GenreID = :result)) DO
    SELECT GEN_ID(G_GenreID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_Genre (C_GenreID, C_Genre) VALUES (:result, :A);
  SUSPEND;
END)PSQL";

// Repeats the search that SP_GET_EXTENSIONID2 has already made, so that a direct caller also gets
// the existing id and not a second row for the same extension.
const wchar_t kSP_GET_EXTENSIONID[] = LR"PSQL((INEXTENSION VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  SELECT FIRST 1 C_ExtensionID FROM T_Extension WHERE C_Extension = :INEXTENSION INTO :result;
  IF (result IS NOT NULL) THEN EXIT;
  SELECT GEN_ID(G_ExtensionID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_Extension WHERE C_ExtensionID = :result)) DO
    SELECT GEN_ID(G_ExtensionID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_Extension (C_ExtensionID, C_Extension) VALUES (:result, :INEXTENSION);
END)PSQL";

// Runs for every inserted file: the extension is taken from the name in
// place (as SP_EXTRACT_EXTENSION does) and looked up here; only a new
// extension goes through SP_GET_EXTENSIONID, which inserts it.
const wchar_t kSP_GET_EXTENSIONID2[] = LR"PSQL((INFNAMEID INTEGER) RETURNS (result INTEGER)
AS
DECLARE VARIABLE LocName VARCHAR(256);
DECLARE VARIABLE LocExt VARCHAR(256);
DECLARE VARIABLE LocTail INTEGER;
BEGIN
  LocName = NULL;
  SELECT C_Filename FROM T_Filename WHERE C_FilenameID = :INFNAMEID INTO :LocName;
  /* Names shorter than two characters have no extension: they share the '' row. */
  LocExt = '';
  IF (CHAR_LENGTH(LocName) >= 2) THEN
  BEGIN
    LocTail = POSITION('.' IN REVERSE(LocName));
    IF (LocTail > 1 AND LocTail < 256) THEN LocExt = RIGHT(LocName, LocTail - 1);
  END
  result = NULL;
  SELECT FIRST 1 C_ExtensionID FROM T_Extension WHERE C_Extension = :LocExt INTO :result;
  IF (result IS NULL) THEN
    EXECUTE PROCEDURE SP_GET_EXTENSIONID(:LocExt) RETURNING_VALUES :result;
END)PSQL";

// The target's old rows go first, so copying twice leaves no doubles, and a source without a row
// leaves the target without one. Source and target must be different files, because the DELETE
// would otherwise remove the row that the INSERT reads.
const wchar_t kSP_COPY_VISUAL[] = LR"PSQL((InSrcFileID INT, INDSTFILEID INT)
AS
BEGIN
  DELETE FROM T_VisualInfo WHERE C_RefFileID = :INDSTFILEID;
  INSERT INTO T_VisualInfo (C_RefFileID, C_HRes, C_VRes, C_AspectRatio)
    SELECT :INDSTFILEID, C_HRes, C_VRes, C_AspectRatio FROM T_VisualInfo WHERE C_RefFileID = :InSrcFileID;
END)PSQL";

// Works like SP_COPY_VISUAL. INSERT and SELECT pair their columns by position, so a new column of
// T_StreamInfo has to enter both lists at the same place to reach the copies.
const wchar_t kSP_COPY_STREAM[] = LR"PSQL((InSrcFileID INT, INDSTFILEID INT)
AS
BEGIN
  DELETE FROM T_StreamInfo WHERE C_RefFileID = :INDSTFILEID;
  INSERT INTO T_StreamInfo (C_RefFileID, C_Streamlen, C_Bitrate, C_BitrateType, C_StreamStart, C_StreamEnd, C_Tempo,
                            C_InMarker, C_OutMarker, C_AutoLoudness, C_GlobalZerezAV)
    SELECT :INDSTFILEID, C_Streamlen, C_Bitrate, C_BitrateType, C_StreamStart, C_StreamEnd, C_Tempo,
           C_InMarker, C_OutMarker, C_AutoLoudness, C_GlobalZerezAV
      FROM T_StreamInfo WHERE C_RefFileID = :InSrcFileID;
END)PSQL";

// LocFound tells a missing source, for which NULL is returned, from one whose columns are null.
// The mask -50331649 clears bits 24 and 25 (50331648 = 0x3000000), and -2 clears bit 0. A file
// already at the target directory and name is deleted and its id reused. Categories, visual and
// stream data follow once the new row exists, as they refer to it. Files with a hard reference to
// the source are then copied recursively, each into the directory from SP_COPY_SUBDIR, and linked
// to the copy.
const wchar_t kSP_COPY_ENTRY[] = LR"PSQL((InSrcFileID INT, InDstDirID INT, InDstFNameID INT) RETURNS (OutDstFileID INTEGER)
AS
DECLARE VARIABLE LocFound INTEGER;
DECLARE VARIABLE LocExtID SMALLINT;
DECLARE VARIABLE LocLastWrite BIGINT;
DECLARE VARIABLE LocSize BIGINT;
DECLARE VARIABLE LocFAC INTEGER;
DECLARE VARIABLE LocFlags INTEGER;
DECLARE VARIABLE LocTitle VARCHAR(250);
DECLARE VARIABLE LocGenre INTEGER;
DECLARE VARIABLE LocArtist INTEGER;
DECLARE VARIABLE LocAlbum INTEGER;
DECLARE VARIABLE LocComment VARCHAR(1024);
DECLARE VARIABLE LocUserSort SMALLINT;
DECLARE VARIABLE LocUser SMALLINT;
DECLARE VARIABLE LocMediaTm BIGINT;
DECLARE VARIABLE LocTrack SMALLINT;
DECLARE VARIABLE LocRating SMALLINT;
DECLARE VARIABLE LocMetaSource SMALLINT;
DECLARE VARIABLE LocInstr INTEGER;
DECLARE VARIABLE LocStyle INTEGER;
DECLARE VARIABLE LocOld INTEGER;
DECLARE VARIABLE LocSrcDir VARCHAR(815);
DECLARE VARIABLE LocSrcFName VARCHAR(256);
DECLARE VARIABLE LocLinked INTEGER;
DECLARE VARIABLE LocLinkedDir INTEGER;
DECLARE VARIABLE LocLinkedFName INTEGER;
DECLARE VARIABLE LocNewDir INTEGER;
DECLARE VARIABLE LocNewLinked INTEGER;
BEGIN
  OutDstFileID = NULL;
  LocFound = 0;
  SELECT 1, C_RefExtensionID, C_LastWriteTime, C_Filesize, C_FACFlags, C_FileFlags, C_Title, C_RefGenreID,
         C_RefArtistID, C_RefAlbumID, C_Comment, C_UserSort, C_RefUserID, C_MediaCreationTm, C_TrackNr,
         C_UserRating, C_MetaDataSource, C_RefSPInstrID, C_RefSPStyleID
    FROM T_Files WHERE C_FileID = :InSrcFileID
    INTO :LocFound, :LocExtID, :LocLastWrite, :LocSize, :LocFAC, :LocFlags, :LocTitle, :LocGenre,
         :LocArtist, :LocAlbum, :LocComment, :LocUserSort, :LocUser, :LocMediaTm, :LocTrack,
         :LocRating, :LocMetaSource, :LocInstr, :LocStyle;
  IF (LocFound = 0) THEN EXIT;
  /* The local audio identifiers belong to the source file. */
  IF (LocFAC IS NOT NULL) THEN LocFAC = "bin_and"(LocFAC, -50331649);
  FOR SELECT C_FileID FROM T_Files WHERE C_RefFilenameID = :InDstFNameID AND C_RefDirectoryID = :InDstDirID
    INTO :LocOld DO
  BEGIN
    OutDstFileID = LocOld;
    DELETE FROM T_Files WHERE C_FileID = :LocOld;
  END
  IF (OutDstFileID IS NULL) THEN
  BEGIN
    SELECT GEN_ID(G_PrimFileID, 1) FROM RDB$DATABASE INTO :OutDstFileID;
    WHILE (EXISTS (SELECT 1 FROM T_Files WHERE C_FileID = :OutDstFileID)) DO
      SELECT GEN_ID(G_PrimFileID, 1) FROM RDB$DATABASE INTO :OutDstFileID;
  END
  LocFlags = "bin_and"(LocFlags, -2);
  INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_RefExtensionID, C_LastWriteTime, C_Filesize,
                       C_FACFlags, C_FileFlags, C_Title, C_RefGenreID, C_RefArtistID, C_RefAlbumID, C_Comment,
                       C_UserSort, C_RefUserID, C_MediaCreationTm, C_TrackNr, C_UserRating, C_MetaDataSource,
                       C_RefSPInstrID, C_RefSPStyleID)
    VALUES (:OutDstFileID, :InDstFNameID, :InDstDirID, :LocExtID, :LocLastWrite, :LocSize,
            :LocFAC, :LocFlags, :LocTitle, :LocGenre, :LocArtist, :LocAlbum, :LocComment,
            :LocUserSort, :LocUser, :LocMediaTm, :LocTrack, :LocRating, :LocMetaSource,
            :LocInstr, :LocStyle);
  INSERT INTO T_CatAssign (C_RefCategoryID, C_RefFileID, C_RefCatAssignDescID)
    SELECT C_RefCategoryID, :OutDstFileID, C_RefCatAssignDescID FROM T_CatAssign WHERE C_RefFileID = :InSrcFileID;
  EXECUTE PROCEDURE SP_COPY_VISUAL(:InSrcFileID, :OutDstFileID);
  EXECUTE PROCEDURE SP_COPY_STREAM(:InSrcFileID, :OutDstFileID);
  SELECT d.C_Directory, n.C_Filename FROM T_Files f
    JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID
    JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID
    WHERE f.C_FileID = :InSrcFileID INTO :LocSrcDir, :LocSrcFName;
  FOR SELECT h.C_RefFileID, f.C_RefDirectoryID, f.C_RefFilenameID FROM T_HardReference h
    JOIN T_Files f ON f.C_FileID = h.C_RefFileID
    WHERE h.C_RefedFileID = :InSrcFileID INTO :LocLinked, :LocLinkedDir, :LocLinkedFName DO
  BEGIN
    EXECUTE PROCEDURE SP_COPY_SUBDIR(:LocLinkedDir, :LocSrcDir, :LocSrcFName, :InDstDirID, :InDstFNameID)
      RETURNING_VALUES :LocNewDir;
    EXECUTE PROCEDURE SP_COPY_ENTRY(:LocLinked, :LocNewDir, :LocLinkedFName) RETURNING_VALUES :LocNewLinked;
    INSERT INTO T_HardReference (C_RefFileID, C_RefedFileID) VALUES (:LocNewLinked, :OutDstFileID);
  END
END)PSQL";

// The path alone is not enough to find the source, as it can occur on several volumes. Just the
// files directly under that path are selected; files in other directories come along only where a
// hard reference leads to them. Each copy keeps its file name id, since T_Filename rows are shared
// between directories.
const wchar_t kSP_COPY_DIRECTORY[] = LR"PSQL((InSrcDir VARCHAR(815), InSrcSerial INT, InSrcLocation INT, InDstDirID INT)
AS
DECLARE VARIABLE LocFile INTEGER;
DECLARE VARIABLE LocFName INTEGER;
DECLARE VARIABLE LocNew INTEGER;
BEGIN
  FOR SELECT f.C_FileID, f.C_RefFilenameID FROM T_Files f
    JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID
    JOIN T_Volume v ON v.C_VolumeID = d.C_RefVolumeID
    WHERE d.C_Directory = :InSrcDir AND v.C_VolumeSerial = :InSrcSerial AND v.C_Location = :InSrcLocation
    INTO :LocFile, :LocFName DO
    EXECUTE PROCEDURE SP_COPY_ENTRY(:LocFile, :InDstDirID, :LocFName) RETURNING_VALUES :LocNew;
END)PSQL";

// Variant of SP_COPY_DIRECTORY for callers that know the directory's id, which makes the joins to
// path and volume unnecessary. The ids that SP_COPY_ENTRY returns are not passed on.
const wchar_t kSP_COPY_DIRECTORY2[] = LR"PSQL((InSrcDirID INT, InDstDirID INT)
AS
DECLARE VARIABLE LocFile INTEGER;
DECLARE VARIABLE LocFName INTEGER;
DECLARE VARIABLE LocNew INTEGER;
BEGIN
  FOR SELECT C_FileID, C_RefFilenameID FROM T_Files WHERE C_RefDirectoryID = :InSrcDirID INTO :LocFile, :LocFName DO
    EXECUTE PROCEDURE SP_COPY_ENTRY(:LocFile, :InDstDirID, :LocFName) RETURNING_VALUES :LocNew;
END)PSQL";

// Returns the category's own files first, then those of each child with its whole subtree. Files
// are not made unique: with file 9 assigned to category 1 and to its child 2, a call for 1 returns
// 9 twice. The C_ParentID links must form no cycle, or the recursion would find no end.
const wchar_t kSP_GET_CAT_MEMBERS[] = LR"PSQL((INCATID INT) RETURNS (C_CatAFileID INTEGER)
AS
DECLARE VARIABLE LocChild INTEGER;
BEGIN
  FOR SELECT C_RefFileID FROM T_CatAssign WHERE C_RefCategoryID = :INCATID INTO :C_CatAFileID DO
    SUSPEND;
  FOR SELECT C_CategoryID FROM T_Category WHERE C_ParentID = :INCATID INTO :LocChild DO
    FOR SELECT C_CatAFileID FROM SP_GET_CAT_MEMBERS(:LocChild) INTO :C_CatAFileID DO
      SUSPEND;
END)PSQL";

// Goes one level deep, unlike SP_GET_CAT_MEMBERS: with 2 under 1 and 3 under 2, a call for 1
// returns 1 and 2, not 3. The given id is returned without a look into T_Category, so an unknown
// id still yields one row.
const wchar_t kSP_GET_CAT_AND_CHILDREN[] = LR"PSQL((INCATID INT) RETURNS (C_CatARefID INTEGER)
AS
BEGIN
  C_CatARefID = INCATID;
  SUSPEND;
  FOR SELECT C_CategoryID FROM T_Category WHERE C_ParentID = :INCATID INTO :C_CatARefID DO
    SUSPEND;
END)PSQL";

// When the original is known, its T_BackupInfo rows without a backup file are removed, and
// SP_COPY_ENTRY writes the original's data over the backup's entry. The directory and name of that
// entry are read beforehand because the copy needs them as its target. When the original is not
// known, a null INLWTIME ends the call; otherwise a T_Files row is made for it with that write
// time and the low four flag bits of its directory.
const wchar_t kSP_SET_BACKUP_OF[] = LR"PSQL((InBackupFileID INT, INFNAME VARCHAR(252), INDIRID INT, INLWTIME BIGINT, INBACKUPTIME BIGINT) RETURNS (ORIGINALID INTEGER)
AS
DECLARE VARIABLE LocFNameID INTEGER;
DECLARE VARIABLE LocBackupDir INTEGER;
DECLARE VARIABLE LocBackupFName INTEGER;
DECLARE VARIABLE LocBackupID INTEGER;
DECLARE VARIABLE LocNewID INTEGER;
DECLARE VARIABLE LocFlags INTEGER;
BEGIN
  ORIGINALID = NULL;
  EXECUTE PROCEDURE SP_GET_FILENAMEID(:INFNAME) RETURNING_VALUES :LocFNameID;
  SELECT C_RefDirectoryID, C_RefFilenameID FROM T_Files WHERE C_FileID = :InBackupFileID
    INTO :LocBackupDir, :LocBackupFName;
  SELECT FIRST 1 C_FileID FROM T_Files WHERE C_RefDirectoryID = :INDIRID AND C_RefFilenameID = :LocFNameID
    INTO :ORIGINALID;
  IF (ORIGINALID IS NOT NULL) THEN
  BEGIN
    DELETE FROM T_BackupInfo WHERE C_RefFileID = :ORIGINALID AND C_BackupFile IS NULL;
    EXECUTE PROCEDURE SP_COPY_ENTRY(:ORIGINALID, :LocBackupDir, :LocBackupFName) RETURNING_VALUES :LocBackupID;
    INSERT INTO T_BackupInfo (C_RefFileID, C_BackupTime, C_FilenameID, C_DirectoryID, C_BACKUPFILE)
      VALUES (:ORIGINALID, :INBACKUPTIME, :LocFNameID, :INDIRID, :LocBackupID);
    EXIT;
  END
  IF (INLWTIME IS NULL) THEN EXIT;
  SELECT GEN_ID(G_PrimFileID, 1) FROM RDB$DATABASE INTO :LocNewID;
  WHILE (EXISTS (SELECT 1 FROM T_Files WHERE C_FileID = :LocNewID)) DO
    SELECT GEN_ID(G_PrimFileID, 1) FROM RDB$DATABASE INTO :LocNewID;
  LocFlags = 0;
  SELECT "bin_and"(C_DirectoryFlags, 15) FROM T_Directory WHERE C_DirectoryID = :INDIRID INTO :LocFlags;
  INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FACFlags, C_FileFlags)
    VALUES (:LocNewID, :LocFNameID, :INDIRID, :INLWTIME, 0, COALESCE(:LocFlags, 0));
  INSERT INTO T_BackupInfo (C_RefFileID, C_BackupTime, C_FilenameID, C_DirectoryID, C_BACKUPFILE)
    VALUES (:ORIGINALID, :INBACKUPTIME, :LocFNameID, :INDIRID, :InBackupFileID);
END)PSQL";

// Firebird delivers an event when the posting transaction commits, so a listener can already read
// the new rows when it is told. After a rollback nothing is delivered.
const wchar_t kSP_POST_FILE_CHANGED[] = LR"PSQL( AS BEGIN post_event 'EVT_NAKED_NEW_FILE'; END)PSQL";

// The base is searched on the volume of the linked file. An unknown linked file leaves LocVolume
// null, which matches no base and also ends in E_NO_HARD_LINK_BASE. Firebird resolves that
// exception when the procedure is created, so it must exist by then. Linking the same pair again
// changes nothing.
const wchar_t kSP_LINK_HARD[] = LR"PSQL((INBASEDIR VARCHAR(815), INBASEFILENAME VARCHAR(252), INLINKEDFILEID INTEGER)
AS
DECLARE VARIABLE LocVolume INTEGER;
DECLARE VARIABLE LocBase INTEGER;
BEGIN
  SELECT d.C_RefVolumeID FROM T_Files f JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID
    WHERE f.C_FileID = :INLINKEDFILEID INTO :LocVolume;
  LocBase = NULL;
  SELECT FIRST 1 f.C_FileID FROM T_Files f
    JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID
    JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID
    WHERE d.C_Directory = :INBASEDIR AND d.C_RefVolumeID = :LocVolume AND n.C_Filename = :INBASEFILENAME
    INTO :LocBase;
  IF (LocBase IS NULL) THEN EXCEPTION E_NO_HARD_LINK_BASE;
  IF (EXISTS (SELECT 1 FROM T_HardReference WHERE C_RefFileID = :INLINKEDFILEID AND C_RefedFileID = :LocBase)) THEN
    EXIT;
  INSERT INTO T_HardReference (C_RefFileID, C_RefedFileID) VALUES (:INLINKEDFILEID, :LocBase);
END)PSQL";

const wchar_t kSP_MOVE_SUBDIR[] = LR"PSQL((InSubDirID INT, InSrcDirID INT, InSrcFNameID INT, InDstDirID INT, InDstFNameID INT)
AS
DECLARE VARIABLE LocSrcPath VARCHAR(1100);
DECLARE VARIABLE LocDstPath VARCHAR(1100);
DECLARE VARIABLE LocDstVolume INTEGER;
DECLARE VARIABLE LocSubPath VARCHAR(815);
DECLARE VARIABLE LocNewPath VARCHAR(815);
DECLARE VARIABLE LocOther INTEGER;
BEGIN
  SELECT d.C_Directory || n.C_Filename FROM T_Directory d, T_Filename n
    WHERE d.C_DirectoryID = :InSrcDirID AND n.C_FilenameID = :InSrcFNameID INTO :LocSrcPath;
  SELECT d.C_Directory || n.C_Filename, d.C_RefVolumeID FROM T_Directory d, T_Filename n
    WHERE d.C_DirectoryID = :InDstDirID AND n.C_FilenameID = :InDstFNameID INTO :LocDstPath, :LocDstVolume;
  SELECT C_Directory FROM T_Directory WHERE C_DirectoryID = :InSubDirID INTO :LocSubPath;
  LocNewPath = LocDstPath || SUBSTRING(LocSubPath FROM CHAR_LENGTH(LocSrcPath) + 1);
  FOR SELECT C_DirectoryID FROM T_Directory
    WHERE C_Directory = :LocNewPath AND C_RefVolumeID = :LocDstVolume AND C_DirectoryID <> :InSubDirID
    INTO :LocOther DO
  BEGIN
    DELETE FROM T_Files WHERE C_RefDirectoryID = :LocOther;
    DELETE FROM T_Directory WHERE C_DirectoryID = :LocOther;
  END
  UPDATE T_Directory SET C_Directory = :LocNewPath, C_RefVolumeID = :LocDstVolume WHERE C_DirectoryID = :InSubDirID;
END)PSQL";

// Computes the new path as SP_MOVE_SUBDIR does, but leaves the source directory in place and takes
// the source path as text. A directory already at the new path is reused, so several linked files
// of one subdirectory end up together when SP_COPY_ENTRY calls this for each of them. A new row
// takes type, flags and creation time from the source directory.
const wchar_t kSP_COPY_SUBDIR[] = LR"PSQL((InSubDirID INT, InSrcDir VARCHAR(815), InSrcFName VARCHAR(252), InDstDirID INT, InDstFNameID INT) RETURNS (OutDstDirID INTEGER)
AS
DECLARE VARIABLE LocSrcPath VARCHAR(1100);
DECLARE VARIABLE LocDstPath VARCHAR(1100);
DECLARE VARIABLE LocDstVolume INTEGER;
DECLARE VARIABLE LocSubPath VARCHAR(815);
DECLARE VARIABLE LocNewPath VARCHAR(815);
BEGIN
  LocSrcPath = InSrcDir || InSrcFName;
  SELECT d.C_Directory || n.C_Filename, d.C_RefVolumeID FROM T_Directory d, T_Filename n
    WHERE d.C_DirectoryID = :InDstDirID AND n.C_FilenameID = :InDstFNameID INTO :LocDstPath, :LocDstVolume;
  SELECT C_Directory FROM T_Directory WHERE C_DirectoryID = :InSubDirID INTO :LocSubPath;
  LocNewPath = LocDstPath || SUBSTRING(LocSubPath FROM CHAR_LENGTH(LocSrcPath) + 1);
  OutDstDirID = NULL;
  SELECT FIRST 1 C_DirectoryID FROM T_Directory WHERE C_Directory = :LocNewPath AND C_RefVolumeID = :LocDstVolume
    INTO :OutDstDirID;
  IF (OutDstDirID IS NOT NULL) THEN EXIT;
  SELECT GEN_ID(G_DirectoryID, 1) FROM RDB$DATABASE INTO :OutDstDirID;
  WHILE (EXISTS (SELECT 1 FROM T_Directory WHERE C_DirectoryID = :OutDstDirID)) DO
    SELECT GEN_ID(G_DirectoryID, 1) FROM RDB$DATABASE INTO :OutDstDirID;
  INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID, C_DirectoryType, C_DirectoryFlags,
                           C_FolderCreationTm, C_RefParentDirID)
    SELECT :OutDstDirID, :LocNewPath, :LocDstVolume, C_DirectoryType, C_DirectoryFlags, C_FolderCreationTm, :InDstDirID
      FROM T_Directory WHERE C_DirectoryID = :InSubDirID;
END)PSQL";

// Merges volumes that share location and serial into the one at hand, then names it: location 1
// with serial 1234 becomes FIX:1234. Where both hold the same path, files whose name exists in the
// kept directory are deleted and the others moved. Backup rows and child directories are
// redirected before the duplicate directory goes, as they refer to it. The other volume's
// remaining directories move next, and its own row is deleted last.
const wchar_t kSP_FILL_UNIQUE_VOLUME_COLUMN[] = LR"PSQL(
AS
DECLARE VARIABLE V INTEGER;
DECLARE VARIABLE L INTEGER;
DECLARE VARIABLE S INTEGER;
DECLARE VARIABLE D VARCHAR(256);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE LocDir INTEGER;
DECLARE VARIABLE LocOther INTEGER;
DECLARE VARIABLE LocText VARCHAR(250);
BEGIN
  FOR SELECT C_VolumeID, C_Location, C_VolumeSerial, C_Drive FROM T_Volume WHERE C_UniqueVolume IS NULL
    INTO :V, :L, :S, :D DO
  BEGIN
    /* A volume merged into an earlier one is gone. */
    IF (EXISTS (SELECT 1 FROM T_Volume WHERE C_VolumeID = :V)) THEN
    BEGIN
      FOR SELECT C_VolumeID FROM T_Volume WHERE C_Location = :L AND C_VolumeSerial = :S AND C_VolumeID <> :V
        INTO :W DO
      BEGIN
        FOR SELECT d.C_DirectoryID, MIN(w.C_DirectoryID) FROM T_Directory d
          JOIN T_Directory w ON w.C_RefVolumeID = :W AND w.C_Directory = d.C_Directory
          WHERE d.C_RefVolumeID = :V GROUP BY d.C_DirectoryID INTO :LocDir, :LocOther DO
        BEGIN
          DELETE FROM T_Files f WHERE f.C_RefDirectoryID = :LocOther AND EXISTS
            (SELECT 1 FROM T_Files k WHERE k.C_RefDirectoryID = :LocDir AND k.C_RefFilenameID = f.C_RefFilenameID);
          UPDATE T_Files SET C_RefDirectoryID = :LocDir WHERE C_RefDirectoryID = :LocOther;
          UPDATE T_BackupInfo SET C_DirectoryID = :LocDir WHERE C_DirectoryID = :LocOther;
          UPDATE T_Directory SET C_RefParentDirID = :LocDir WHERE C_RefParentDirID = :LocOther;
          DELETE FROM T_Directory WHERE C_DirectoryID = :LocOther;
        END
        UPDATE T_Directory SET C_RefVolumeID = :V WHERE C_RefVolumeID = :W;
        DELETE FROM T_Volume WHERE C_VolumeID = :W;
      END
      LocText = NULL;
      IF (L = 1) THEN LocText = 'FIX:' || CAST(S AS VARCHAR(16));
      ELSE IF (L = 2) THEN LocText = 'REM:' || CAST(S AS VARCHAR(16));
      ELSE IF (L = 3) THEN LocText = 'CDR:' || CAST(S AS VARCHAR(16));
      ELSE IF (L = 4) THEN LocText = 'UNC:' || D;
      /* Other locations get no text; the volume triggers reject them. */
      IF (LocText IS NOT NULL) THEN UPDATE T_Volume SET C_UniqueVolume = :LocText WHERE C_VolumeID = :V;
    END
  END
END)PSQL";

// Tables that refer to others are emptied before them: assignments and detail rows, then files,
// then names, directories and volumes, and styles and instruments before their groups. A new table
// has to stand before the tables it refers to. T_UsageHistory and T_TimeZoneLog are not in the
// list and keep their rows. The generators are not reset, so later ids continue from where they
// were.
const wchar_t kSP_DELETE_ALL_ENTRIES[] = LR"PSQL(
AS
BEGIN
  DELETE FROM T_CatAssign;
  DELETE FROM T_Category;
  DELETE FROM T_VisualInfo;
  DELETE FROM T_StreamInfo;
  DELETE FROM T_BackupInfo;
  DELETE FROM T_SoftReference;
  DELETE FROM T_HardReference;
  DELETE FROM T_FILES;
  DELETE FROM T_Filename;
  DELETE FROM T_Directory;
  DELETE FROM T_Volume;
  DELETE FROM T_Extension;
  DELETE FROM T_Album;
  DELETE FROM T_Genre;
  DELETE FROM T_Artist;
  DELETE FROM T_User;
  DELETE FROM T_SPStyle;
  DELETE FROM T_SPStyleGroup;
  DELETE FROM T_SPInstr;
  DELETE FROM T_SPInstrGroup;
  DELETE FROM T_CatAssignDesc;
  DELETE FROM T_SourceDesc;
  DELETE FROM T_DatabaseInfo;
END)PSQL";

// Does the work of SP_DELETE_ALL_ENTRIES in slices, so that the caller can commit between calls.
// The lookup tables follow only when no file is left to refer to them. b_remain tells whether to
// call again: 2500 files with a granularity of 1000 give 1, 1 and 0. The granularity must be at
// least 1, because 0 deletes no file and b_remain would stay 1.
const wchar_t kSP_DELETE_ALL_ENTRIES_2[] = LR"PSQL((granularity integer) RETURNS (b_remain integer)
AS
DECLARE VARIABLE LocID INTEGER;
BEGIN
  DELETE FROM T_CatAssign;
  DELETE FROM T_Category;
  DELETE FROM T_VisualInfo;
  DELETE FROM T_StreamInfo;
  DELETE FROM T_BackupInfo;
  DELETE FROM T_SoftReference;
  DELETE FROM T_HardReference;
  DELETE FROM T_FILES ROWS :GRANULARITY;
  b_remain = 0;
  FOR SELECT C_FileiD FROM T_FILES rows 1 INTO :LocID DO
    b_remain = 1;
  IF (b_remain = 0) THEN
  BEGIN
    DELETE FROM T_Filename;
    DELETE FROM T_Directory;
    DELETE FROM T_Volume;
    DELETE FROM T_Extension;
    DELETE FROM T_Album;
    DELETE FROM T_Genre;
    DELETE FROM T_Artist;
    DELETE FROM T_User;
    DELETE FROM T_SPStyle;
    DELETE FROM T_SPStyleGroup;
    DELETE FROM T_SPInstr;
    DELETE FROM T_SPInstrGroup;
    DELETE FROM T_CatAssignDesc;
    DELETE FROM T_SourceDesc;
    DELETE FROM T_DatabaseInfo;
  END
END)PSQL";

// A null instrument returns no row. A known one is suspended at once; a group it already has is
// kept, and one is added only where it was missing. That addition stands behind the SUSPEND, so it
// runs when the caller fetches on past the first row. The EXIT after the UPDATE keeps the
// instrument from being inserted a second time. A new group is stored before the instrument's row,
// which refers to it.
const wchar_t kSP_GET_SPINSTRID[] = LR"PSQL((InInstr VARCHAR(128), InInstrGroup VARCHAR(128)) RETURNS (LocInstrID INTEGER)
AS
DECLARE VARIABLE LocGroup INTEGER;
DECLARE VARIABLE LocGroupID INTEGER;
BEGIN
  LocInstrID = NULL;
  IF (InInstr IS NULL) THEN EXIT;
  LocGroup = NULL;
  SELECT FIRST 1 C_SPInstrID, C_RefSPInstrGroupID FROM T_SPInstr WHERE C_SPInstr = :InInstr INTO :LocInstrID, :LocGroup;
  IF (LocInstrID IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    IF (LocGroup IS NOT NULL OR InInstrGroup IS NULL) THEN EXIT;
  END
  LocGroupID = NULL;
  IF (InInstrGroup IS NOT NULL) THEN
  BEGIN
    SELECT FIRST 1 C_SPInstrGroupID FROM T_SPInstrGroup WHERE C_SPInstrGroup = :InInstrGroup INTO :LocGroupID;
    IF (LocGroupID IS NULL) THEN
    BEGIN
      SELECT GEN_ID(G_SPInstrGroupID, 1) FROM RDB$DATABASE INTO :LocGroupID;
      WHILE (EXISTS (SELECT 1 FROM T_SPInstrGroup WHERE C_SPInstrGroupID = :LocGroupID)) DO
        SELECT GEN_ID(G_SPInstrGroupID, 1) FROM RDB$DATABASE INTO :LocGroupID;
      INSERT INTO T_SPInstrGroup (C_SPInstrGroupID, C_SPInstrGroup) VALUES (:LocGroupID, :InInstrGroup);
    END
  END
  IF (LocInstrID IS NOT NULL) THEN
  BEGIN
    UPDATE T_SPInstr SET C_RefSPInstrGroupID = :LocGroupID WHERE C_SPInstrID = :LocInstrID;
    EXIT;
  END
  SELECT GEN_ID(G_SPInstrID, 1) FROM RDB$DATABASE INTO :LocInstrID;
  WHILE (EXISTS (SELECT 1 FROM T_SPInstr WHERE C_SPInstrID = :LocInstrID)) DO
    SELECT GEN_ID(G_SPInstrID, 1) FROM RDB$DATABASE INTO :LocInstrID;
  INSERT INTO T_SPInstr (C_SPInstrID, C_SPInstr, C_RefSPInstrGroupID) VALUES (:LocInstrID, :InInstr, :LocGroupID);
  SUSPEND;
END)PSQL";

// Style twin of SP_GET_SPINSTRID. Once a style has group A, a call with group B returns the same
// id, leaves A in place and does not create B, because the EXIT comes before the group lookup.
const wchar_t kSP_GET_SPSTYLEID[] = LR"PSQL((InStyle VARCHAR(128), InStyleGroup VARCHAR(128)) RETURNS (LocStyleID INTEGER)
AS
DECLARE VARIABLE LocGroup INTEGER;
DECLARE VARIABLE LocGroupID INTEGER;
BEGIN
  LocStyleID = NULL;
  IF (InStyle IS NULL) THEN EXIT;
  LocGroup = NULL;
  SELECT FIRST 1 C_SPStyleID, C_RefSPStyleGroupID FROM T_SPStyle WHERE C_SPStyle = :InStyle INTO :LocStyleID, :LocGroup;
  IF (LocStyleID IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    IF (LocGroup IS NOT NULL OR InStyleGroup IS NULL) THEN EXIT;
  END
  LocGroupID = NULL;
  IF (InStyleGroup IS NOT NULL) THEN
  BEGIN
    SELECT FIRST 1 C_SPStyleGroupID FROM T_SPStyleGroup WHERE C_SPStyleGroup = :InStyleGroup INTO :LocGroupID;
    IF (LocGroupID IS NULL) THEN
    BEGIN
      SELECT GEN_ID(G_SPStyleGroupID, 1) FROM RDB$DATABASE INTO :LocGroupID;
      WHILE (EXISTS (SELECT 1 FROM T_SPStyleGroup WHERE C_SPStyleGroupID = :LocGroupID)) DO
        SELECT GEN_ID(G_SPStyleGroupID, 1) FROM RDB$DATABASE INTO :LocGroupID;
      INSERT INTO T_SPStyleGroup (C_SPStyleGroupID, C_SPStyleGroup) VALUES (:LocGroupID, :InStyleGroup);
    END
  END
  IF (LocStyleID IS NOT NULL) THEN
  BEGIN
    UPDATE T_SPStyle SET C_RefSPStyleGroupID = :LocGroupID WHERE C_SPStyleID = :LocStyleID;
    EXIT;
  END
  SELECT GEN_ID(G_SPStyleID, 1) FROM RDB$DATABASE INTO :LocStyleID;
  WHILE (EXISTS (SELECT 1 FROM T_SPStyle WHERE C_SPStyleID = :LocStyleID)) DO
    SELECT GEN_ID(G_SPStyleID, 1) FROM RDB$DATABASE INTO :LocStyleID;
  INSERT INTO T_SPStyle (C_SPStyleID, C_SPStyle, C_RefSPStyleGroupID) VALUES (:LocStyleID, :InStyle, :LocGroupID);
  SUSPEND;
END)PSQL";

// Adds a row on each call, without a search for equal coordinates. The ids come from G_FilenameID,
// which T_Filename uses too, so the numbers in both tables have gaps. The loop tests against
// T_CatAssignDesc, the table the id is for.
const wchar_t kSP_INS_FACE_DESC[] = LR"PSQL((InX1 FLOAT, InY1 FLOAT, InX2 FLOAT, InY2 FLOAT, InAngle FLOAT) RETURNS (result INTEGER)
AS
BEGIN
  SELECT GEN_ID(G_FilenameID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_CatAssignDesc WHERE C_CatAssignDescID = :result)) DO
    SELECT GEN_ID(G_FilenameID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_CatAssignDesc (C_CatAssignDescID, C_FID_Desc_X1, C_FID_Desc_Y1, C_FID_Desc_X2, C_FID_Desc_Y2, C_FID_Desc_Angle) VALUES (:result, :InX1, :InY1, :InX2, :InY2, :InAngle);
  SUSPEND;
END)PSQL";

// Stores InFlags as well. SP_INS_FACE_DESC does not name C_FID_AssignFlags, which leaves that
// column at its default.
const wchar_t kSP_INS_FACE_DESC2[] = LR"PSQL((InX1 FLOAT, InY1 FLOAT, InX2 FLOAT, InY2 FLOAT, InAngle FLOAT, InFlags INT) RETURNS (result INTEGER)
AS
BEGIN
  SELECT GEN_ID(G_FilenameID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_CatAssignDesc WHERE C_CatAssignDescID = :result)) DO
    SELECT GEN_ID(G_FilenameID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_CatAssignDesc (C_CatAssignDescID, C_FID_Desc_X1, C_FID_Desc_Y1, C_FID_Desc_X2, C_FID_Desc_Y2, C_FID_Desc_Angle, C_FID_AssignFlags) VALUES (:result, :InX1, :InY1, :InX2, :InY2, :InAngle, :InFlags);
  SUSPEND;
END)PSQL";

// Walks down the C_RefParentDirID links, which must form no cycle. Files are updated in the given
// directory and in those below it, but C_RefDirUserID only in those below: the starting
// directory's own value stays as it was.
const wchar_t kSP_RECURSIVE_ASSIGN_TO_USER[] = LR"PSQL((In_DirectoryID INTEGER, In_UserID INTEGER)
AS
DECLARE VARIABLE LocChild INTEGER;
BEGIN
  UPDATE T_Files SET C_RefUserID = :In_UserID WHERE C_RefDirectoryID = :In_DirectoryID;
  FOR SELECT C_DirectoryID FROM T_Directory WHERE C_RefParentDirID = :In_DirectoryID INTO :LocChild DO
  BEGIN
    UPDATE T_Directory SET C_RefDirUserID = :In_UserID WHERE C_DirectoryID = :LocChild;
    EXECUTE PROCEDURE SP_RECURSIVE_ASSIGN_TO_USER(:LocChild, :In_UserID);
  END
END)PSQL";

// Treats a missing name within one condition: for a null A the first half is unknown and the
// second finds the null row, so users without a name share one id.
const wchar_t kSP_GET_USERID[] = LR"PSQL((A VARCHAR(252)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  SELECT FIRST 1 C_UserID FROM T_User WHERE (C_User = :A OR (:A IS NULL AND C_User IS NULL)) INTO :result;
  IF (result IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  SELECT GEN_ID(G_UserID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_User WHERE C_UserID = :result)) DO
    SELECT GEN_ID(G_UserID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_User (C_UserID, C_User) VALUES (:result, :A);
  SUSPEND;
END)PSQL";

// A source is identified by type and text together: the same text under types 1 and 2 gets two
// ids.
const wchar_t kSP_GET_SOURCEID[] = LR"PSQL((inType INTEGER, inDesc VARCHAR(815)) RETURNS (result INTEGER)
AS
BEGIN
  result = NULL;
  SELECT FIRST 1 C_SourceID FROM T_SourceDesc WHERE C_SourceType = :inType AND C_SourceDesc = :inDesc INTO :result;
  IF (result IS NOT NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  SELECT GEN_ID(G_SourceDescID, 1) FROM RDB$DATABASE INTO :result;
  WHILE (EXISTS (SELECT 1 FROM T_SourceDesc WHERE C_SourceID = :result)) DO
    SELECT GEN_ID(G_SourceDescID, 1) FROM RDB$DATABASE INTO :result;
  INSERT INTO T_SourceDesc (C_SourceID, C_SourceType, C_SourceDesc) VALUES (:result, :inType, :inDesc);
  SUSPEND;
END)PSQL";

// Bit 0 of the flags asks for the housekeeping: 3 runs both procedures, 2 runs none. The unquoted
// bin_and is folded to upper case and means Firebird's built-in BIN_AND, unlike the quoted
// lower-case "bin_and" in other texts here, which is a separate function the database must know.
const wchar_t kSP_ON_CLIENT_START[] = LR"PSQL((inStartFlags INTEGER)
AS
BEGIN
  if( bin_and( inStartFlags, 1) = 1) THEN BEGIN
    EXECUTE PROCEDURE SP_LIMIT_USAGE_HISTORY;
    EXECUTE PROCEDURE SP_VERIFY_TIMEZONE_LOG;
  END
END)PSQL";

// Keeps the 50000 latest entries: with 50120 rows the ascending order puts the oldest first, and
// ROWS 120 deletes those. The IF keeps a negative count away from ROWS.
const wchar_t kSP_LIMIT_USAGE_HISTORY[] = LR"PSQL(
AS
DECLARE VARIABLE LocTotalCount INTEGER;
BEGIN
  SELECT COUNT(*) FROM T_UsageHistory INTO :LocTotalCount;
  IF (LocTotalCount > 50000) THEN
    DELETE FROM t_usagehistory order BY C_Usagetime ascending  ROWS (:LocTotalCount-50000);
END)PSQL";

// The difference of two timestamps is in days, so times 1440 gives minutes: two hours ahead of UTC
// is 120, stored as 120 / 1440 = 0.0833. Without the rounding, tiny differences between the two
// clock reads would add a row at nearly every start. With an empty log LocLast stays 0, so a clock
// on UTC adds no row. Change times are in UTC, which keeps their order when the local clock is set
// back.
const wchar_t kSP_VERIFY_TIMEZONE_LOG[] = LR"PSQL(
AS
DECLARE VARIABLE LocDiff FLOAT;
DECLARE VARIABLE LocLast FLOAT;
BEGIN
  /* Rounded to the minute: the two clocks are read one after the other. */
  LocDiff = ROUND((getExactTimestamp() - getExactTimestampUTC()) * 1440) / 1440.0;
  LocLast = 0;
  FOR SELECT C_LocalVsUTC FROM T_TimeZoneLog ORDER BY C_ChangeTime DESCENDING ROWS 1 INTO :LocLast DO
    LocLast = COALESCE(LocLast, 0);
  IF (LocDiff <> LocLast) THEN
    INSERT INTO T_TimeZoneLog (C_ChangeTime, C_LocalVsUTC) VALUES (getExactTimestampUTC(), :LocDiff);
END)PSQL";

// Files and backup rows refer to directories, and directories to the volume, so the deletion runs
// in that order. Backup rows are matched by their own C_DirectoryID, which does not depend on a
// file row still being there.
const wchar_t kSP_REMOVE_VOLUME[] = LR"PSQL((inVolumeID INTEGER)
AS
DECLARE VARIABLE LocDir INTEGER;
BEGIN
  FOR SELECT C_DirectoryID FROM T_Directory WHERE C_RefVolumeID = :inVolumeID INTO :LocDir DO
  BEGIN
    DELETE FROM T_BackupInfo WHERE C_DirectoryID = :LocDir;
    DELETE FROM T_Files WHERE C_RefDirectoryID = :LocDir;
  END
  DELETE FROM T_Directory WHERE C_RefVolumeID = :inVolumeID;
  DELETE FROM T_Volume WHERE C_VolumeID = :inVolumeID;
END)PSQL";

struct ProcedureEntry {
  const wchar_t* name;
  int version;
  // Starts with the parameter list, if there is one; CreateStatement puts the verb and the name
  // before it.
  const wchar_t* text;
};

// Create passes over a procedure that counts as current, so a changed text needs a new number here
// to reach databases that already have the procedure. The order of the rows is free, since kCalls
// settles what is created first.
const ProcedureEntry kProcedures[] = {
    {L"SP_EXTRACT_EXTENSION", 4, kSP_EXTRACT_EXTENSION},
    {L"SP_GET_LOC_VOLUME_ID", 2, kSP_GET_LOC_VOLUME_ID},
    {L"SP_GET_DIRID", 3, kSP_GET_DIRID},
    {L"SP_GET_FILENAMEID", 1, kSP_GET_FILENAMEID},
    {L"SP_GET_FILENAMEID2", 2, kSP_GET_FILENAMEID2},
    {L"SP_GET_ARTISTID", 3, kSP_GET_ARTISTID},
    {L"SP_GET_ALBUMID", 3, kSP_GET_ALBUMID},
    {L"SP_GET_GENREID", 3, kSP_GET_GENREID},
    {L"SP_GET_EXTENSIONID", 1, kSP_GET_EXTENSIONID},
    {L"SP_GET_EXTENSIONID2", 3, kSP_GET_EXTENSIONID2},
    {L"SP_COPY_VISUAL", 1, kSP_COPY_VISUAL},
    {L"SP_COPY_STREAM", 3, kSP_COPY_STREAM},
    {L"SP_COPY_ENTRY", 12, kSP_COPY_ENTRY},
    {L"SP_COPY_DIRECTORY", 2, kSP_COPY_DIRECTORY},
    {L"SP_COPY_DIRECTORY2", 1, kSP_COPY_DIRECTORY2},
    {L"SP_GET_CAT_MEMBERS", 1, kSP_GET_CAT_MEMBERS},
    {L"SP_GET_CAT_AND_CHILDREN", 1, kSP_GET_CAT_AND_CHILDREN},
    {L"SP_SET_BACKUP_OF", 2, kSP_SET_BACKUP_OF},
    {L"SP_POST_FILE_CHANGED", 1, kSP_POST_FILE_CHANGED},
    {L"SP_LINK_HARD", 1, kSP_LINK_HARD},
    {L"SP_MOVE_SUBDIR", 2, kSP_MOVE_SUBDIR},
    {L"SP_COPY_SUBDIR", 3, kSP_COPY_SUBDIR},
    {L"SP_FILL_UNIQUE_VOLUME_COLUMN", 4, kSP_FILL_UNIQUE_VOLUME_COLUMN},
    {L"SP_DELETE_ALL_ENTRIES", 5, kSP_DELETE_ALL_ENTRIES},
    {L"SP_DELETE_ALL_ENTRIES_2", 1, kSP_DELETE_ALL_ENTRIES_2},
    {L"SP_GET_SPINSTRID", 1, kSP_GET_SPINSTRID},
    {L"SP_GET_SPSTYLEID", 1, kSP_GET_SPSTYLEID},
    {L"SP_INS_FACE_DESC", 1, kSP_INS_FACE_DESC},
    {L"SP_INS_FACE_DESC2", 1, kSP_INS_FACE_DESC2},
    {L"SP_RECURSIVE_ASSIGN_TO_USER", 1, kSP_RECURSIVE_ASSIGN_TO_USER},
    {L"SP_GET_USERID", 1, kSP_GET_USERID},
    {L"SP_GET_SOURCEID", 1, kSP_GET_SOURCEID},
    {L"SP_ON_CLIENT_START", 1, kSP_ON_CLIENT_START},
    {L"SP_LIMIT_USAGE_HISTORY", 1, kSP_LIMIT_USAGE_HISTORY},
    {L"SP_VERIFY_TIMEZONE_LOG", 1, kSP_VERIFY_TIMEZONE_LOG},
    {L"SP_REMOVE_VOLUME", 1, kSP_REMOVE_VOLUME},
};

// Both names have to occur in kProcedures, because the constructor uses what FindProcedure returns
// without a test. A new EXECUTE PROCEDURE or SELECT on another procedure needs a row in kCalls.
// Procedures that call themselves, such as SP_GET_CAT_MEMBERS, have none for that call.
struct CallEntry {
  const wchar_t* caller;
  const wchar_t* callee;
};

// Which procedure calls which (Firebird resolves the calls at creation).
const CallEntry kCalls[] = {
    {L"SP_GET_DIRID", L"SP_GET_LOC_VOLUME_ID"},
    {L"SP_GET_EXTENSIONID2", L"SP_GET_EXTENSIONID"},
    {L"SP_COPY_ENTRY", L"SP_COPY_VISUAL"},
    {L"SP_COPY_ENTRY", L"SP_COPY_STREAM"},
    {L"SP_COPY_ENTRY", L"SP_COPY_SUBDIR"},
    {L"SP_COPY_DIRECTORY", L"SP_COPY_ENTRY"},
    {L"SP_COPY_DIRECTORY2", L"SP_COPY_ENTRY"},
    {L"SP_SET_BACKUP_OF", L"SP_GET_FILENAMEID"},
    {L"SP_SET_BACKUP_OF", L"SP_COPY_ENTRY"},
    {L"SP_ON_CLIENT_START", L"SP_LIMIT_USAGE_HISTORY"},
    {L"SP_ON_CLIENT_START", L"SP_VERIFY_TIMEZONE_LOG"},
};

}  // namespace

// The mark has to go together with the found state: if it stayed set, Create would return at once
// in the next pass.
void CStoredProcedure::ResetFound() {
  CNamedObjectVersioned::ResetFound();
  m_doneInThisPass = false;
}

// For SP_REMOVE_VOLUME this gives "ALTER PROCEDURE SP_REMOVE_VOLUME (inVolumeID INTEGER) AS ...".
// Both verbs take the same full text, so an altered procedure ends up like a new one.
std::wstring CStoredProcedure::CreateStatement(bool alter) const {
  return std::wstring(alter ? L"ALTER PROCEDURE " : L"CREATE PROCEDURE ") + m_name + L" " + m_text;
}

// Works depth first along the callee links, so what a text calls is in place before that text is
// compiled.
void CStoredProcedure::Create(IBPP::Statement& statement, CDBAccess* connection) {
  if (m_doneInThisPass) return;
  // Set before the callees are visited, so a cycle in the links would end here. It also keeps
  // SP_COPY_ENTRY, which is reached from three callers, from being handled more than once.
  m_doneInThisPass = true;
  // Comes before the test for being current, because a current caller can still have an outdated
  // callee.
  for (CStoredProcedure* callee : m_callees) callee->Create(statement, connection);
  if (IsCurrent()) return;
  const std::wstring sql = CreateStatement(IsFound());
  // The level is tested first to spare joining the long text when nothing is logged.
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CStoredProcedure::Create: " + sql);
  detail::ExecuteSql(statement, sql);
  // Written last, so that an exception from the statement leaves the new version unrecorded.
  WriteVersion(statement, L"PROCEDURE");
}

// The query hands the base class the names in the database together with their descriptions, the
// place where versions are kept.
CStoredProcedures::CStoredProcedures()
    : CNamedObjects(L"SELECT RDB$PROCEDURE_NAME,RDB$DESCRIPTION FROM RDB$PROCEDURES") {
  m_procedures.reserve(sizeof kProcedures / sizeof kProcedures[0]);
  for (const ProcedureEntry& entry : kProcedures) {
    m_procedures.push_back(std::make_unique<CStoredProcedure>(entry.version, entry.name, entry.text));
    // The base gets a plain pointer, while m_procedures owns the object. The object sits on the
    // heap, so its address holds even if the vector grows.
    Add(m_procedures.back().get());
  }
  // Runs after the first loop because both ends of a link must exist, whatever their order in
  // kProcedures.
  for (const CallEntry& call : kCalls) FindProcedure(call.caller)->AddCallee(FindProcedure(call.callee));
}

}  // namespace ovdba
