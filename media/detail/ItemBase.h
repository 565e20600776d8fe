#pragma once
// The three item parts of the playlist document model (file, tags, volume).
// They are the first bases of the media-file record and of the playlist
// items (playlists/Item.h); they live here because the media library sits
// below the playlist library in the link order.
// No lock: values of the record or item that holds them.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace OvPlaylist {

// File part: creation time, last-write time and size, each with a bit.
class CItemBase {
 public:
  enum : BYTE { eFileSizeSet = 0x01, eCreatedSet = 0x02 };

  CItemBase() { Clear(); }
  CItemBase(const CItemBase&) = default;
  CItemBase& operator=(const CItemBase&) = default;
  virtual ~CItemBase() = default;

  void Clear();
  void Assign(const CItemBase& other) { *this = other; }
  // A zero time changes nothing; any other is stored and its bit set.
  void SetCreated(const FILETIME& time);
  // The local time converted to UTC; the bit is set whatever the time.
  void SetCreatedFromLocal(const FILETIME& local);
  void SetCreatedFromLocalSystemTime(const SYSTEMTIME& local);
  void SetModified(const FILETIME& time) { m_ftModified = time; }
  void SetModifiedFromLocal(const FILETIME& local);
  void SetFileSize(ULONGLONG size);
  bool HasCreated() const { return (m_bFileFlags & eCreatedSet) != 0; }
  bool HasFileSize() const { return (m_bFileFlags & eFileSizeSet) != 0; }
  ULONGLONG GetFileSize() const { return m_ullFileSize; }
  const FILETIME& GetCreated() const { return m_ftCreated; }
  const FILETIME& GetModified() const { return m_ftModified; }
  // The creation time as local SYSTEMTIME; false when the conversion fails.
  bool GetCreatedLocal(SYSTEMTIME& out) const;
  SYSTEMTIME GetCreatedLocal() const;
  FILETIME GetCreatedLocalFileTime() const;
  BYTE GetFileFlags() const { return m_bFileFlags; }

 protected:
  FILETIME m_ftCreated;
  FILETIME m_ftModified;
  ULONGLONG m_ullFileSize;
  BYTE m_bFileFlags;
};

// Tag part: five texts, the date, the track number and the field bits.
class CItemBaseContent {
 public:
  enum : BYTE {
    eAlbum = 0x01, eArtist = 0x02, eComment = 0x04, eTitle = 0x08,
    eDate = 0x10, eGenre = 0x20, eTrackNumber = 0x40, eYearOnly = 0x80,
  };

  CItemBaseContent();
  CItemBaseContent(const CItemBaseContent&) = default;
  CItemBaseContent& operator=(const CItemBaseContent&) = default;
  virtual ~CItemBaseContent() = default;

  bool HasAlbum() const { return (m_bContentFlags & eAlbum) != 0; }
  bool HasArtist() const { return (m_bContentFlags & eArtist) != 0; }
  bool HasComment() const { return (m_bContentFlags & eComment) != 0; }
  bool HasTitle() const { return (m_bContentFlags & eTitle) != 0; }
  bool HasDate() const { return (m_bContentFlags & eDate) != 0; }
  bool HasGenre() const { return (m_bContentFlags & eGenre) != 0; }
  bool HasTrackNumber() const { return (m_bContentFlags & eTrackNumber) != 0; }
  bool IsYearOnly() const { return (m_bContentFlags & eYearOnly) != 0; }
  bool HasCompleteDate() const { return HasDate() && (m_bContentFlags & eYearOnly) == 0; }

  const OvOSAL::OvString& GetTitle() const { return m_sTitle; }
  const OvOSAL::OvString& GetArtist() const { return m_sArtist; }
  const OvOSAL::OvString& GetAlbum() const { return m_sAlbum; }
  const OvOSAL::OvString& GetComment() const { return m_sComment; }
  const OvOSAL::OvString& GetGenre() const { return m_sGenre; }
  const SYSTEMTIME& GetDate() const { return m_Date; }
  WORD GetYear() const { return m_Date.wYear; }
  SHORT GetTrackNumber() const { return m_nTrackNumber; }
  // "%u" of the track number; empty when none is set.
  OvOSAL::OvString GetTrackNumberText() const;
  BYTE GetContentFlags() const { return m_bContentFlags; }

  // A text (an empty one too) is stored and its bit set; null empties the
  // field and clears the bit.
  void SetTitle(const wchar_t* text) { SetText(m_sTitle, eTitle, text); }
  void SetArtist(const wchar_t* text) { SetText(m_sArtist, eArtist, text); }
  void SetAlbum(const wchar_t* text) { SetText(m_sAlbum, eAlbum, text); }
  void SetComment(const wchar_t* text) { SetText(m_sComment, eComment, text); }
  void SetGenre(const wchar_t* text) { SetText(m_sGenre, eGenre, text); }
  void ClearTitle() { SetTitle(nullptr); }
  void ClearArtist() { SetArtist(nullptr); }
  void ClearAlbum() { SetAlbum(nullptr); }
  void ClearComment() { SetComment(nullptr); }
  void ClearGenre() { SetGenre(nullptr); }

  // Empty texts, track number -1, the cleared date, no bits.
  void Clear() { ClearContentBase(); }
  // Values and the whole flag byte, so the set/unset state goes along.
  void Assign(const CItemBaseContent& other) { *this = other; }
  // Title, album, artist, genre and comment (case matters) and all eight
  // date fields; neither the track number nor the flags.
  bool IsSameContent(const CItemBaseContent& other) const;

  void SetYear(WORD year);
  void SetDate(const SYSTEMTIME& date);
  // Bit 0x10 cleared, the date set to Monday 1 January 1900 00:00:00.
  void ClearDate();
  void SetYearFromText(const wchar_t* text);
  // 1: a complete date; anything else: the year only.
  void SetDateComplete(int complete);
  // -1 clears the bit.
  void SetTrackNumber(SHORT number);

 protected:
  void ClearContentBase();
  static void SetText(OvOSAL::OvString& field, BYTE bit, const wchar_t* text, BYTE* flags);
  void SetText(OvOSAL::OvString& field, BYTE bit, const wchar_t* text) { SetText(field, bit, text, &m_bContentFlags); }

  OvOSAL::OvString m_sAlbum;
  OvOSAL::OvString m_sArtist;
  OvOSAL::OvString m_sComment;
  OvOSAL::OvString m_sGenre;
  OvOSAL::OvString m_sTitle;
  SYSTEMTIME m_Date;
  SHORT m_nTrackNumber;
  BYTE m_bContentFlags;
};

// Volume part: serial number, file-system name, UNC root, volume name and
// the Windows drive type of the drive an item lies on.
class CItemBaseVolume {
 public:
  CItemBaseVolume() = default;
  CItemBaseVolume(const CItemBaseVolume&) = default;
  CItemBaseVolume& operator=(const CItemBaseVolume&) = default;
  virtual ~CItemBaseVolume() = default;

  DWORD GetSerialNumber() const { return m_dwSerialNumber; }
  void SetSerialNumber(DWORD serial) { m_dwSerialNumber = serial; }
  const OvOSAL::OvString& GetFileSystemName() const { return m_sFileSystemName; }
  void SetFileSystemName(const wchar_t* name) { m_sFileSystemName = name ? name : L""; }
  const OvOSAL::OvString& GetUncPath() const { return m_sUncRoot; }
  // Stores the text with a trailing separator; an empty text stays empty.
  void SetUncPath(const wchar_t* text);
  const OvOSAL::OvString& GetVolumeName() const { return m_sVolumeName; }
  void SetVolumeName(const wchar_t* name) { m_sVolumeName = name ? name : L""; }
  DWORD GetDriveType() const { return m_dwDriveType; }
  void SetDriveType(DWORD type) { m_dwDriveType = type; }
  // Drive types 2 (removable) and 5 (CD-ROM).
  bool IsRemovableDrive() const { return m_dwDriveType == 2 || m_dwDriveType == 5; }
  void Assign(const CItemBaseVolume& other) { *this = other; }
  // Same drive type of 2 to 5, and then for a remote volume the same UNC
  // path (case ignored), else the same serial number.
  bool IsSameVolume(const CItemBaseVolume& other) const;

 protected:
  DWORD m_dwSerialNumber = 0;
  OvOSAL::OvString m_sFileSystemName;
  OvOSAL::OvString m_sUncRoot;
  OvOSAL::OvString m_sVolumeName;
  DWORD m_dwDriveType = 0;
};

}  // namespace OvPlaylist
