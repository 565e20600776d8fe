#pragma once
// CFileInfo: the reference-counted record of one media item (a file, a
// folder, a playlist, a CD track, a stream or a region of an audio file),
// composed of the file, content, volume, stream and visual parts. Records
// are shared across threads by pointer; only the count is thread-safe.
// A record starts with the count 0; holders AddRef and Release, and the
// last Release deletes it.

#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "media/ContentInfo.h"
#include "media/StreamInfo.h"
#include "media/VisualInfo.h"
#include "media/VolumeInfo.h"
#include "media/detail/ItemBase.h"
#include "platform/mfc/String.h"

class CRadioDef;  // a web-radio station definition (not owned)
namespace OvOSAL {
class OvFileSystemItem;
}

class CFileInfo : public OvPlaylist::CItemBase,
                  public CContentInfo,
                  public CVolumeInfo,
                  public CStreamInfo,
                  public CVisualInfo {
 public:
  // First flag byte.
  enum : BYTE {
    eStateLibraryFlag0 = 0x01, eStateHidden = 0x02, eState04 = 0x04, eState08 = 0x08,
    eState10 = 0x10, eState20 = 0x20, eState40 = 0x40, eStateUpToDate = 0x80,
  };
  // Second flag byte.
  enum : BYTE {
    eKind01 = 0x01, eKind02 = 0x02, eKindLibraryFlag16 = 0x10, eKindRegion = 0x20,
    eKindHasRegions = 0x40, eKind80 = 0x80,
  };
  // Third flag byte.
  enum : BYTE {
    eStatusVirtual = 0x01, eStatus02 = 0x02, eStatus04 = 0x04, eStatusHiddenValid = 0x08,
    eStatusTitleLabel = 0x10, eStatusFolderFlagA = 0x20, eStatusFolderFlagB = 0x40, eStatusUpToDate = 0x80,
  };
  // Fourth flag byte.
  enum : BYTE {
    eLibTextValid = 0x01, eLibFileIdValid = 0x02, eLibInsertionTimeValid = 0x04, eLibLastUseTimeValid = 0x08,
    eLibNoPlayCountFlush = 0x10, eLibFavourite = 0x20, eLibFavouriteValid = 0x40, eLibMissing = 0x80,
  };
  // The file type codes the record's own operations test.
  enum : UINT {
    eTypeNone = 0, eTypeUnknownExt = 1, eTypeCDTrack = 2, eTypeWav = 3, eTypeMp3 = 4, eTypePlaylist = 8, eTypeUrl = 9,
    eTypeWebStream = 22, eTypeOgg = 24, eTypeFolder = 25, eTypeWma = 26, eTypePicture = 27,
    eTypeDevice33 = 33, eTypeAac = 34, eTypeRadio = 35, eTypeStream = 36, eTypeFlac = 38,
  };
  enum { eMediaOther = 0, eMediaAudio = 1, eMediaVideo = 2, eMediaPicture = 3, eMediaPlaylist = 4 };
  static constexpr size_t kExchangeRecordSize = 1328;

  CFileInfo();
  // Copy: every part and the own members; pending plays and the count 0.
  CFileInfo(const CFileInfo* other);
  CFileInfo(const CFileInfo& other) : CFileInfo(&other) {}
  // From a 1328-byte exchange record; null gives the empty record.
  explicit CFileInfo(const void* exchangeRecord);
  CFileInfo& operator=(const CFileInfo& other) { CopyFrom(&other); return *this; }

  // Flushes pending plays to the library (see FileInfoLibrary.h) unless
  // library bit 0x10 is set.
  virtual ~CFileInfo();
  virtual void Clear();
  virtual CFileInfo* Clone() const;
  virtual void SetPath(const OvOSAL::OvPath& path);
  virtual void SetPathString(const OvOSAL::OvString& path) { SetPathText(path); }
  virtual void SetPathCString(const CString& path) { SetPathText(path); }
  virtual void SetPathText(const wchar_t* text);
  virtual const OvOSAL::OvPath& GetPath() const { return m_Path; }
  virtual void SetRoot(const wchar_t* root);
  // The file that holds the item: for a region the audio file.
  virtual OvOSAL::OvString GetItemPath() const;
  virtual void MoveItemTo(const OvOSAL::OvPath& path);
  virtual const OvOSAL::OvString& GetName() const { return m_sName; }
  virtual void SetName(const wchar_t* name) { m_sName = name ? name : L""; }
  virtual int GetMediaClass() const;
  virtual void CopyContent(const CFileInfo* other);
  // Writes the 1328-byte exchange record into `buffer`.
  virtual void ExportRecord(void* buffer) const;
  virtual bool IsParentEntry() const;
  virtual bool IsFolder() const { return m_dwFileType == eTypeFolder; }
  virtual bool IsDriveRoot() const;
  virtual bool IsDesktop() const;
  virtual bool IsDriveList() const;
  virtual bool IsWorkHistory() const;
  virtual bool IsNetwork() const;
  virtual bool IsStreamType() const { return m_dwFileType == eTypeWebStream || m_dwFileType == eTypeRadio; }
  virtual DWORD GetRequiredFieldMask() const;

  // ---- copying ----
  void CopyFrom(const CFileInfo* other);
  void MergeLibraryState(const CFileInfo* from);

  // ---- reference count ----
  LONG AddRef();
  LONG Release();
  LONG GetRefCount() const { return m_lRefCount; }

  // ---- type, plays, library values ----
  UINT GetFileType() const { return m_dwFileType; }
  void SetFileType(UINT code);
  void UpdatePathAndType(const wchar_t* extension, UINT code);
  int GetPlayCount() const { return m_nPlayCount + m_nPendingPlayCount; }
  int GetStoredPlayCount() const { return m_nPlayCount; }
  int GetPendingPlayCount() const { return m_nPendingPlayCount; }
  void CountPlay() { ++m_nPendingPlayCount; }
  void SetPlayCount(int count) { m_nPlayCount = count; }
  void SetPendingPlayCount(int count) { m_nPendingPlayCount = count; }
  int GetFileID() const { return m_nFileId; }
  bool HasFileID() const { return (m_bLibrary & eLibFileIdValid) != 0; }
  void SetFileID(int id) { m_nFileId = id; m_bLibrary |= eLibFileIdValid; }
  void SetInsertionTime(const SYSTEMTIME& time) { m_InsertionTime = time; m_bLibrary |= eLibInsertionTimeValid; }
  void SetLastUseTime(const SYSTEMTIME& time) { m_LastUseTime = time; m_bLibrary |= eLibLastUseTimeValid; }
  const SYSTEMTIME& GetInsertionTime() const { return m_InsertionTime; }
  const SYSTEMTIME& GetLastUseTime() const { return m_LastUseTime; }
  void SetLibraryText(const wchar_t* text) { m_sLibraryText = text ? text : L""; m_bLibrary |= eLibTextValid; }
  const CString& GetLibraryText() const { return m_sLibraryText; }
  bool HasLibraryText() const { return (m_bLibrary & eLibTextValid) != 0; }
  DWORD GetFilledFieldMask() const { return m_dwFilledMask; }
  void SetFilledFieldMask(DWORD mask) { m_dwFilledMask = mask; }
  CRadioDef* GetStation() const { return m_pStation; }
  void SetStation(CRadioDef* station) { m_pStation = station; }

  // ---- flags ----
  BYTE GetStateFlags() const { return m_bState; }
  BYTE GetKindFlags() const { return m_bKind; }
  BYTE GetStatusFlags() const { return m_bStatus; }
  BYTE GetLibraryFlags() const { return m_bLibrary; }
  void SetStateFlags(BYTE f) { m_bState = f; }
  void SetKindFlags(BYTE f) { m_bKind = f; }
  void SetStatusFlags(BYTE f) { m_bStatus = f; }
  void SetLibraryFlags(BYTE f) { m_bLibrary = f; }
  bool IsRegion() const { return (m_bKind & eKindRegion) != 0; }
  bool IsVirtual() const { return (m_bStatus & eStatusVirtual) != 0; }
  bool IsHidden() const { return (m_bState & eStateHidden) != 0; }
  // The path is relative to the list the record came in (flag word bit 0x10).
  bool IsPathRelative() const { return (m_bState & eState40) != 0; }
  bool IsFavourite() const { return (m_bLibrary & eLibFavourite) != 0; }
  void SetHidden(bool hidden);
  void SetExists(bool exists);
  // Whether the file's existence was checked (`SetExists`, `Exists`), and
  // what that check found.
  bool IsExistenceChecked() const { return (m_bExistsChecked & 0x01) != 0; }
  bool IsMarkedMissing() const { return (m_bLibrary & eLibMissing) != 0; }
  void SetFavourite(bool favourite);
  int SetFolderFlagA(bool flag);
  int SetFolderFlagB(bool flag);
  // The flags word of the exchange record: its bits each carry one bit of
  // the flag bytes (0x20 is set while the record is not up to date); the
  // tempo (0x2) and loudness (0x40) bits tell whether those values are
  // known and are not read back.
  static constexpr DWORD kFlagsWordHasTempo = 0x2;
  static constexpr DWORD kFlagsWordNotUpToDate = 0x20;
  static constexpr DWORD kFlagsWordHasLoudness = 0x40;
  static constexpr DWORD kFlagsWordVirtual = 0x2000;
  void SetFlagsWord(DWORD word);
  DWORD GetFlagsWord() const;

  // ---- path questions ----
  // What a location column shows and what a fresh read of a library row
  // starts from: for a record of the library kind (eKindLibraryFlag16) the
  // folder of its path without the trailing separator, else the path text.
  OvOSAL::OvString GetLocationText() const;
  // One path of the process-wide path table: its number (from 1, in the
  // order the paths first came) and the path as it came first.
  struct SPathEntry {
    LONG sequence;
    OvOSAL::OvString path;
  };
  // The entry of the record's path (compared without letter case), made
  // when the table has none; entries live as long as the process. Null
  // for a record without path. Any thread.
  const SPathEntry* LookupPathEntry() const;
  int GetDriveNumber() const { return m_Path.GetDriveNumber(); }
  bool IsVideoOrPicture() const { int c = GetMediaClass(); return c == eMediaVideo || c == eMediaPicture; }
  bool IsFileSystemPath() const;
  bool IsSpecialLocation() const;
  int GetRegionIndex() const;
  bool IsRawPicture() const;
  bool IsLocalFile() const { return !IsFolder() && !IsRegion() && !IsNetwork(); }
  void SetPathToDrive(int driveNumber);

  // ---- up to date, existence ----
  void SetUpToDate(bool upToDate);
  bool CheckUpToDate();
  bool CheckUpToDateAgainst(const FILETIME& lastWrite, ULONGLONG size);
  bool CheckUpToDateAgainst(const OvOSAL::OvFileSystemItem& item);
  bool Exists();

  // ---- helpers ----
  // Styles: 1 "YYYY:MM:DD hh:mm:ss", 2 the date (resource 62834), 3 date
  // and time (62821), 4 "YYYYMMDDhhmmss", 5 a duration "h:mm:ss" / "mm:ss".
  // False for other styles, `out` unchanged.
  static bool FormatSystemTime(const SYSTEMTIME& time, OvOSAL::OvString& out, int style);
  static bool FormatFileTime(const FILETIME& time, OvOSAL::OvString& out, int style);
  // On a stored exchange record: the length at 1320 and, when the play
  // end is 0 or beyond it, the play end. Non-zero when the play end was
  // not 0 before.
  static int SetExchangeRecordLength(void* record, LONGLONG samples);

 protected:
  // One bit of the flags word and the flag-byte bit it carries.
  struct FlagsWordBit {
    DWORD word;
    BYTE CFileInfo::*field;
    BYTE bit;
    bool inverted;  // the word's bit is set while the byte's is clear
  };
  static const FlagsWordBit kFlagsWordBits[];

  void ClearOwnMembers();
  void CopyOwnMembers(const CFileInfo& other);
  void ImportRecord(const BYTE* record);

  BYTE m_bState;
  BYTE m_bKind;
  BYTE m_bStatus;
  BYTE m_bLibrary;
  BYTE m_bExistsChecked;
  OvOSAL::OvString m_sName;
  OvOSAL::OvPath m_Path;
  UINT m_dwFileType;
  int m_nPlayCount;
  int m_nPendingPlayCount;
  volatile LONG m_lRefCount = 0;
  CRadioDef* m_pStation;
  DWORD m_dwFilledMask;
  CString m_sLibraryText;
  int m_nFileId;
  SYSTEMTIME m_InsertionTime{};
  SYSTEMTIME m_LastUseTime{};
};
