#pragma once
// The least of the file-system manager that the media record and its lists
// need: type lookups over the one file-type table (scanning/FileTypes.h),
// media classes and required field masks of the type codes, the standard
// genre list, drive numbers and drive types, and the filling of a record
// from the disk. The file-system manager of the scanning folder replaces the
// instance (SetInstance) with one that also reads tags and the library.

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
