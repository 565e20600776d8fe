#pragma once
// The least of the file-system manager that the media record and its lists
// need: type lookups over the one file-type table (media/FileTypes.h),
// media classes and required field masks of the type codes, the standard
// genre list, drive numbers and drive types, the filling of a record from
// the disk, and the check before play. The file-system manager of the
// scanning folder replaces the instance (SetInstance) with one that also
// reads tags and the library and checks files before play.
//
// Threads: the lookups are called from any thread. The video and picture
// genre lists are guarded by their own lock, the per-drive facts (type and
// volume, kept for one second) by another; neither is held while the other
// is taken or while the disk is asked. The instance pointer itself is not
// guarded: SetInstance belongs to the start and the end of the program,
// when no scan or playback thread asks for the instance.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

class CFileInfo;

namespace media_detail {


class COrvelFM {
 public:
  virtual ~COrvelFM() = default;

  // The instance set with SetInstance, otherwise a process-wide one made on
  // first use. The caller keeps ownership of what it sets; null restores
  // the built-in one.
  static COrvelFM& GetInstance();
  static void SetInstance(COrvelFM* manager);

  // A drive number of a drive letter, A: (0) to Z: (25); not a UNC path's
  // (eDriveNetwork) nor none.
  static constexpr bool IsLetterDrive(int driveNumber) {
    return driveNumber >= OvOSAL::eDriveA && driveNumber <= OvOSAL::eDriveZ;
  }

  // ---- tables ----
  // The code of an extension (".mp3" or "mp3", any case); 0 when unlisted.
  static UINT LookupFileType(const wchar_t* extension);
  // 1 audio, 2 video, 3 picture, 4 playlist, 0 other (also outside 2..38).
  static int GetMediaClass(UINT fileType);
  // The groups of the filled-field mask that a full read of the type fills.
  static DWORD GetRequiredFieldMask(UINT fileType);
  // The standard list (ID3v1 with the Winamp extensions, 0..125) for the
  // audio and playlist classes; the video and picture lists as filled
  // (AddMediaGenre, compared as whole texts); class 0 answers no name and
  // number 0. Null / 0xFFFF when not found.
  static const wchar_t* GetGenreName(UINT number, UINT fileType);
  static UINT GetGenreNumber(const wchar_t* name, UINT fileType);
  // Appends a name to the process-wide video (class 2) or picture (class 3)
  // genre list, which other parts fill; names handed out stay valid. False
  // for another class, an empty name or one the list has.
  static bool AddMediaGenre(int mediaClass, const wchar_t* name);

  // ---- drives ----
  // 0..25 for a drive letter, 100 for a network path, -1 for none.
  static int GetDriveNumberOfPath(const wchar_t* path);
  // 4 for 100, 0 for other numbers outside 0..25, else the drive's type.
  static UINT GetDriveTypeOfNumber(int driveNumber);
  static bool IsCDDrive(int driveNumber);
  // The UNC path ("\\server\share") of a network drive a path lies on;
  // false, leaving `out` unchanged, for any other path.
  static bool GetUncPath(const wchar_t* path, OvOSAL::OvString& out);

  // ---- records ----
  // The type from the path (folder or extension); the stream codes 22, 35,
  // 36, the code 32 and a refined code (19..21 over 18, 29..31 over 5, 23
  // over 6) stay. True when the result is known and not 1.
  virtual bool UpdateFileType(CFileInfo& record);
  // Fills the record for a folder or a file from the disk: path, type,
  // times, size and volume. False (ERROR_FILE_NOT_FOUND or
  // ERROR_PATH_NOT_FOUND) when the path does not exist. This manager reads
  // no tags; the scanning subsystem's manager does.
  virtual bool GetFileInfo(const OvOSAL::OvPath& path, CFileInfo& record, int mode, int flags);
  // GetFileInfo and the stream's length where a reader of this folder
  // knows the file's type (WAV from its format and data chunk, MP3 from its
  // frame counts); a record of another type keeps no length. The scanning
  // subsystem's manager answers with its full lookup, which reads every
  // format it knows. For a caller that needs the length of the stream a
  // record describes (the end of a cue sheet's last track).
  virtual bool GetFileInfoWithLength(const OvOSAL::OvPath& path, CFileInfo& record);
  // Whether the record's file can be reached: streams always, the drive
  // list never, folders and files when they exist. This manager has no
  // prompt for a missing volume; *cancel is set to 0.
  virtual BOOL EnsureFileAvailableEx(CFileInfo& record, BOOL noLibraryUpdate, BOOL* cancel);
  // The region file operation: the output path of a region record in a
  // folder, and the cutters. This manager has no cutters: they fail with
  // ERROR_NOT_SUPPORTED.
  virtual bool GetRegionOutputPath(const CFileInfo& record, const OvOSAL::OvPath& targetFolder,
                                   OvOSAL::OvPath& out);
  virtual bool WriteMp3Region(const CFileInfo& record, const OvOSAL::OvPath& path);
  virtual bool WriteWmaRegion(const CFileInfo& record, const OvOSAL::OvPath& path);

  // ---- the check before play ----
  // The check a file gets before a deck plays it or the player's playlist
  // takes it: the scanning subsystem's manager finds a moved file below a
  // base folder (writing its new path into the record) and may ask the user
  // about a missing one. This manager has none: its callers then keep their
  // plain existence test (the deck opens what it is given and reports a
  // missing file in its own box, the player's playlist counts a missing
  // file as missing, an insertion takes files that exist).
  enum { ePlayUsable = 0, ePlayNotUsable = 1, ePlayRemoveEntry = 2, ePlayCancelled = 3 };
  // The installed manager when it checks files before play, else null.
  static COrvelFM* GetPlayFileCheck();
  // The same for one record: only files on a file system are checked.
  static COrvelFM* GetPlayFileCheckFor(const CFileInfo& record);
  virtual bool ChecksFilesBeforePlay() const { return false; }
  // ePlayUsable (the record may carry the path the file was found under),
  // ePlayNotUsable, ePlayRemoveEntry (the user removed the title),
  // ePlayCancelled (the user cancelled the missing-file window).
  // `interactive`: windows may be shown; `quick`: the existence test and the
  // search below `searchFolder` only. This manager answers by the existence
  // test alone (what lies outside the file system is usable).
  virtual int CheckFileBeforePlay(CFileInfo* record, bool interactive, bool quick, const wchar_t* searchFolder);
};

// The smallest prime not below n (1 for n below 1).
UINT NextPrime(int n);

}  // namespace media_detail

namespace media_detail {

// The file lists' test: the extension is one of the audio, video and
// playlist rows of the file-type table marked for listing.
bool IsListedMediaFile(const OvOSAL::OvPath& path);
// File type 8 with one of the extensions ".alb", ".cue", ".m3x", ".m3u",
// ".jvl", ".ovpl", ".pls".
bool IsPlaylistFile(const CFileInfo& record);
// The portable devices' format codes: 1..8, 10..21 and 23..35 pass
// through, 36 gives 38, 42..52 give 27, 54..61 give 8, 64 gives 22, any
// other code 0.
UINT MapDeviceFormatToFileType(UINT deviceFormat);

}  // namespace media_detail
