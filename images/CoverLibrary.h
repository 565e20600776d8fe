#pragma once
// What the library keeps about covers: the own-cover flag of a file
// (C_FileFlags), the cover-search flags (C_FACFlags) and the album's cover
// file (C_CoverArtID), read and written for the cover cache; and the
// folder snapshot whose records carry their cover ids.

#include <cstdint>
#include <string>

#include "maintenance/LibraryFolderListings.h"
#include "media/FileInfo.h"

namespace covers {

// C_FileFlags: the file's picture is its own cover, stored under its id.
constexpr DWORD kOwnCoverFlag = 0x2000000;
// C_FACFlags: all four bits set once the cover search of the file is done.
constexpr DWORD kCoverSearchMask = 0x5C000000;
// C_FileFlags of files the library scan leaves alone.
constexpr DWORD kNoCoverScanFlags = 0x10000B;
// C_FileFlags set on the library entry of the store's own container.
constexpr DWORD kStoreFileFlags = 0x1000001;

// The cover fields of one library row.
struct SCoverRow {
  int fileId = 0;
  DWORD fileFlags = 0;
  DWORD facFlags = 0;
  bool facKnown = false;
  int coverId = 0;  // own id with the own-cover flag, else the album's (0: none)
  bool fromAlbum = false;
};

// The row of a record (by its library id, else by its path); false when the
// library is closed or has no row for it.
bool ReadCoverRow(const CFileInfo& record, SCoverRow& row);
bool ReadCoverRowById(int fileId, SCoverRow& row);
// Adds and clears C_FileFlags and C_FACFlags bits of a file's row in one
// update; false on any failure.
bool ChangeCoverFlags(int fileId, DWORD addFile, DWORD removeFile, DWORD addFac, DWORD removeFac);
// Whether the library is open on this process.
bool CoverLibraryOpen();

}  // namespace covers

// A library record with the cover id its row reports: its own id when the
// own-cover flag is set, else the album's cover file.
class CFileInfoCoverArt : public CFileInfo {
 public:
  bool HasCoverId() const { return m_hasCoverId; }
  int GetCoverId() const { return m_coverId; }
  DWORD GetCoverFACFlags() const { return m_facFlags; }
  bool IsCoverSearchDone() const { return (m_facFlags & covers::kCoverSearchMask) == covers::kCoverSearchMask; }
  void MarkCoverSearchDone() { m_facFlags |= covers::kCoverSearchMask; }
  // The cover is the record's own: its cover id is its own file id.
  bool HasOwnCover() const { return m_hasCoverId && HasFileID() && m_coverId == GetFileID(); }

 private:
  friend class CDBDirInfosWithCover;
  bool m_hasCoverId = false;
  int m_coverId = 0;
  DWORD m_facFlags = 0;
};

// The library's files of one folder with their cover ids.
class CDBDirInfosWithCover : public CDBDirInfos {
 public:
  explicit CDBDirInfosWithCover(const wchar_t* folderPath) { Load(folderPath); }
  CFileInfo* CreateRecord(ovdba::IOVDBDataSet& row) override;
  bool SetColumns(ovdba::IOVDBRead& read) override;
};
