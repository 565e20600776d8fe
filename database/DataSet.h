#pragma once
// Result rows. CDataSet_Base knows where its row lives (the query or data
// set that delivered it) and reads one column of it as a given type, either
// from the fetched row or, when the column was not selected, by a one-row
// query by file identifier. CDataSet implements IOVDBDataSet on top of it:
// one operation per column and value type.
//
// Text columns arrive as UTF-8 and are converted to wide text. Time stamps
// are delivered as SYSTEMTIME; those that the server wrote in UTC are
// converted to local time when they lie after 5 June 2009.

#include <cstdint>

#include "database/OVDBABase.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

using OvOSAL::OvPath;
using OvOSAL::OvString;

class CDBAccess;
class IOVDBCategoryList;
class IOVDBFavouriteSongEntry;
class IOVDBLirumOSEntry;

class IOVDBDataSet : public IOVDBABase {
 public:
  virtual HRESULT GetFileID(int& fileId) = 0;                          // 3
  virtual HRESULT GetFilename(OvString& name) = 0;                     // 4
  virtual HRESULT GetFilename(CString& name) = 0;                      // 5
  virtual HRESULT GetDirectory(OvString& directory) = 0;               // 6
  virtual HRESULT GetDirectory(CString& directory) = 0;                // 7
  virtual HRESULT GetDrive(OvPath& root) = 0;                          // 8
  virtual HRESULT GetDrive(CString& root) = 0;                         // 9
  virtual HRESULT GetExtension(CString& extension) = 0;                // 10
  virtual HRESULT GetFullPath(OvPath& path) = 0;                       // 11
  virtual HRESULT GetFullPath(CString& path) = 0;                      // 12
  virtual HRESULT GetVolumeName(CString& name) = 0;                    // 13
  virtual HRESULT GetFileSystemName(CString& name) = 0;                // 14
  virtual HRESULT GetVolumeSerial(DWORD& serial) = 0;                  // 15
  virtual HRESULT GetLocation(DWORD& location) = 0;                    // 16
  virtual HRESULT GetDirectoryID(int& id) = 0;                         // 17
  virtual HRESULT GetUNCPath(OvPath& path) = 0;                        // 18
  virtual HRESULT GetUNCPath(CString& path) = 0;                       // 19
  virtual HRESULT GetVolumeID(int& id) = 0;                            // 20
  virtual HRESULT GetFilesize(LONGLONG& size) = 0;                     // 21
  virtual HRESULT GetLastWriteTime(LONGLONG& time) = 0;                // 22
  virtual HRESULT GetJpxLastWrite(LONGLONG& time) = 0;                 // 23
  virtual HRESULT GetCreationTime(LONGLONG& time) = 0;                 // 24
  virtual HRESULT GetLastDBWriteTime(SYSTEMTIME& time) = 0;            // 25
  virtual HRESULT GetLastUseTime(SYSTEMTIME& time) = 0;                // 26
  virtual HRESULT GetDBInsertTime(SYSTEMTIME& time) = 0;               // 27
  virtual HRESULT GetDirectoryType(DWORD& type) = 0;                   // 28
  virtual HRESULT GetDirectoryFlags(DWORD& flags) = 0;                 // 29
  virtual HRESULT GetUserSort(int& sort) = 0;                          // 30
  virtual HRESULT GetFolderCreationTime(LONGLONG& time) = 0;           // 31
  virtual HRESULT GetFileFlags(DWORD& flags) = 0;                      // 32
  virtual HRESULT GetFACFlags(DWORD& flags) = 0;                       // 33
  virtual HRESULT GetMediatypeFlags(DWORD& flags) = 0;                 // 34
  virtual HRESULT GetArtist(CString& text) = 0;                        // 35
  virtual HRESULT GetAlbum(CString& text) = 0;                         // 36
  virtual HRESULT GetGenre(CString& text) = 0;                         // 37
  virtual HRESULT GetComment(CString& text) = 0;                       // 38
  virtual HRESULT GetTitle(CString& text) = 0;                         // 39
  virtual HRESULT GetTrackNr(int16_t& track) = 0;                      // 40
  virtual HRESULT GetMediaCreationTime(SYSTEMTIME& time) = 0;          // 41
  virtual HRESULT GetYear(int& year) = 0;                              // 42
  virtual HRESULT GetArtistID(int& id) = 0;                            // 43
  virtual HRESULT GetAlbumID(int& id) = 0;                             // 44
  virtual HRESULT GetGenreID(int& id) = 0;                             // 45
  virtual HRESULT GetSPInstr(CString& text) = 0;                       // 46
  virtual HRESULT GetSPInstrGroup(CString& text) = 0;                  // 47
  virtual HRESULT GetSPStyle(CString& text) = 0;                       // 48
  virtual HRESULT GetSPStyleGroup(CString& text) = 0;                  // 49
  virtual HRESULT GetSPInstrID(int& id) = 0;                           // 50
  virtual HRESULT GetSPInstrGroupID(int& id) = 0;                      // 51
  virtual HRESULT GetSPStyleID(int& id) = 0;                           // 52
  virtual HRESULT GetSPStyleGroupID(int& id) = 0;                      // 53
  virtual HRESULT GetUsageCounter(int& count) = 0;                     // 54
  virtual HRESULT GetUserRating(BYTE& rating) = 0;                     // 55
  virtual HRESULT GetMetaDataSource(DWORD& source) = 0;                // 56
  virtual HRESULT GetStreamlen(LONGLONG& length) = 0;                  // 57
  virtual HRESULT GetTempo(float& tempo) = 0;                          // 58
  virtual HRESULT GetAutoLoudness(float& loudness) = 0;                // 59
  virtual HRESULT GetInMarker(LONGLONG& marker) = 0;                   // 60
  virtual HRESULT GetOutMarker(LONGLONG& marker) = 0;                  // 61
  virtual HRESULT GetStreamStart(LONGLONG& marker) = 0;                // 62
  virtual HRESULT GetStreamEnd(LONGLONG& marker) = 0;                  // 63
  virtual HRESULT GetBitrate(float& bitrate) = 0;                      // 64
  virtual HRESULT GetBitrateType(int& type) = 0;                       // 65
  virtual HRESULT GetStreamFlags(DWORD& flags) = 0;                    // 66
  virtual HRESULT GetResolution(int& horizontal, int& vertical) = 0;   // 67
  virtual HRESULT GetAspectRatio(float& ratio) = 0;                    // 68
  virtual HRESULT GetBackupTime(LONGLONG& time) = 0;                   // 69
  virtual HRESULT IsOwnUserEntry(BOOL& own) = 0;                       // 70
  virtual HRESULT GetUser(CString& user) = 0;                          // 71
  virtual HRESULT GetCatAssignCount(int16_t& count) = 0;               // 72
  virtual HRESULT GetCategoryList(IOVDBCategoryList** list) = 0;       // 73
  virtual HRESULT GetColumn64(int& value) = 0;                         // 74
  virtual HRESULT GetZerezAV2(LONGLONG& id, DWORD* scanLength, LONGLONG* version) = 0;  // 75
  virtual HRESULT GetGlobalZerezAV(LONGLONG& id) = 0;                  // 76
  virtual HRESULT GetCoverArtID(int& id, BOOL* albumCover) = 0;        // 77
  virtual HRESULT GetSource(int& type, OvString* description) = 0;     // 78
  virtual HRESULT GetFavouriteSongEntry(IOVDBFavouriteSongEntry** entry) = 0;  // 79
  virtual HRESULT GetLirumOSEntry(IOVDBLirumOSEntry** entry) = 0;      // 80
  virtual HRESULT GetLirumOSEntry(IOVDBLirumOSEntry*& entry) = 0;  // 81
};

// The row-reading base of every row object and of the query itself.
class CDataSet_Base {
 public:
  // With an owner: takes a reference to it and reads the row's file
  // identifier from select position 1 when C_FileID is of interest.
  explicit CDataSet_Base(CDataSet_Base* owner);
  virtual ~CDataSet_Base();
  CDataSet_Base(const CDataSet_Base&) = delete;
  CDataSet_Base& operator=(const CDataSet_Base&) = delete;

  // The owner's answers; without owner: none, the own connection, false, -1.
  virtual IBPP::IStatement* GetCurrentRowStatement();
  virtual CDBAccess* GetConnection();
  virtual bool IsColumnOfInterest(int column);
  virtual int GetColumnPosition(int column);
  virtual LONG AddRefBase();
  virtual LONG ReleaseBase();

  void SetFileID(int fileId) {
    m_bHasFileID = true;
    m_nFileID = fileId;
  }
  bool HasFileID() const { return m_bHasFileID; }
  int GetFileIDValue() const { return m_nFileID; }

  // The row object most recently made on top of this one.
  CDataSet_Base* GetCurrentChild() const { return m_pCurrentChild; }
  void SetCurrentChild(CDataSet_Base* child) { m_pCurrentChild = child; }
  // Detaches from the owner: takes an own reference to the connection and
  // gives the owner up; every column is then read by the one-row query.
  // The own child is detached first.
  void Detach();

  // Direct readers of a select position of the current row: 0x80000000
  // without statement or for null (output unchanged).
  HRESULT ReadValue(int position, int16_t& value);
  HRESULT ReadValue(int position, int32_t& value);
  HRESULT ReadValue(int position, DWORD& value);
  HRESULT ReadValue(int position, float& value);
  HRESULT ReadValue(int position, int64_t& value);
  HRESULT ReadValue(int position, OvString& value);
  HRESULT ReadValue(int position, CString& value);
  HRESULT ReadValue(int position, IBPP::Timestamp& value);

  // A column by identifier: the selected position, or the one-row query by
  // file identifier (0x8000000B without file identifier or for an unknown
  // column, 0x80000000 without connection or for null).
  template <class T>
  HRESULT GetValue(int column, T& value);

  // Time-stamp conversions: plain (milliseconds and day of week 0), and
  // from UTC to local time for values after 5 June 2009.
  static void TimestampToSystemTime(const IBPP::Timestamp& stamp, SYSTEMTIME& time);
  static void TimestampToLocalTime(const IBPP::Timestamp& stamp, SYSTEMTIME& time);
  // yyyymmddhhmmssmmmW
  static void UnpackMediaTime(LONGLONG packed, SYSTEMTIME& time);

 protected:
  volatile LONG m_lRefCount = 0;
  CDataSet_Base* m_pCurrentChild = nullptr;
  CDBAccess* m_pOwnConnection = nullptr;  // counted
  CDataSet_Base* m_pOwner = nullptr;      // counted
  bool m_bHasFileID = false;
  int m_nFileID = 0;

 private:
  template <class T>
  HRESULT ReadByFileID(int column, T& value);
};

class CDataSet : public IOVDBDataSet, public CDataSet_Base {
 public:
  explicit CDataSet(CDataSet_Base* owner);
  // A row without owner, read only by file identifier on the connection.
  CDataSet(CDBAccess* connection, int fileId);
  ~CDataSet() override;

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  HRESULT GetFileID(int& fileId) override;
  HRESULT GetFilename(OvString& name) override;
  HRESULT GetFilename(CString& name) override;
  HRESULT GetDirectory(OvString& directory) override;
  HRESULT GetDirectory(CString& directory) override;
  HRESULT GetDrive(OvPath& root) override;
  HRESULT GetDrive(CString& root) override;
  HRESULT GetExtension(CString& extension) override;
  HRESULT GetFullPath(OvPath& path) override;
  HRESULT GetFullPath(CString& path) override;
  HRESULT GetVolumeName(CString& name) override;
  HRESULT GetFileSystemName(CString& name) override;
  HRESULT GetVolumeSerial(DWORD& serial) override;
  HRESULT GetLocation(DWORD& location) override;
  HRESULT GetDirectoryID(int& id) override;
  HRESULT GetUNCPath(OvPath& path) override;
  HRESULT GetUNCPath(CString& path) override;
  HRESULT GetVolumeID(int& id) override;
  HRESULT GetFilesize(LONGLONG& size) override;
  HRESULT GetLastWriteTime(LONGLONG& time) override;
  HRESULT GetJpxLastWrite(LONGLONG& time) override;
  HRESULT GetCreationTime(LONGLONG& time) override;
  HRESULT GetLastDBWriteTime(SYSTEMTIME& time) override;
  HRESULT GetLastUseTime(SYSTEMTIME& time) override;
  HRESULT GetDBInsertTime(SYSTEMTIME& time) override;
  HRESULT GetDirectoryType(DWORD& type) override;
  HRESULT GetDirectoryFlags(DWORD& flags) override;
  HRESULT GetUserSort(int& sort) override;
  HRESULT GetFolderCreationTime(LONGLONG& time) override;
  HRESULT GetFileFlags(DWORD& flags) override;
  HRESULT GetFACFlags(DWORD& flags) override;
  HRESULT GetMediatypeFlags(DWORD& flags) override;
  HRESULT GetArtist(CString& text) override;
  HRESULT GetAlbum(CString& text) override;
  HRESULT GetGenre(CString& text) override;
  HRESULT GetComment(CString& text) override;
  HRESULT GetTitle(CString& text) override;
  HRESULT GetTrackNr(int16_t& track) override;
  HRESULT GetMediaCreationTime(SYSTEMTIME& time) override;
  HRESULT GetYear(int& year) override;
  HRESULT GetArtistID(int& id) override;
  HRESULT GetAlbumID(int& id) override;
  HRESULT GetGenreID(int& id) override;
  HRESULT GetSPInstr(CString& text) override;
  HRESULT GetSPInstrGroup(CString& text) override;
  HRESULT GetSPStyle(CString& text) override;
  HRESULT GetSPStyleGroup(CString& text) override;
  HRESULT GetSPInstrID(int& id) override;
  HRESULT GetSPInstrGroupID(int& id) override;
  HRESULT GetSPStyleID(int& id) override;
  HRESULT GetSPStyleGroupID(int& id) override;
  HRESULT GetUsageCounter(int& count) override;
  HRESULT GetUserRating(BYTE& rating) override;
  HRESULT GetMetaDataSource(DWORD& source) override;
  HRESULT GetStreamlen(LONGLONG& length) override;
  HRESULT GetTempo(float& tempo) override;
  HRESULT GetAutoLoudness(float& loudness) override;
  HRESULT GetInMarker(LONGLONG& marker) override;
  HRESULT GetOutMarker(LONGLONG& marker) override;
  HRESULT GetStreamStart(LONGLONG& marker) override;
  HRESULT GetStreamEnd(LONGLONG& marker) override;
  HRESULT GetBitrate(float& bitrate) override;
  HRESULT GetBitrateType(int& type) override;
  HRESULT GetStreamFlags(DWORD& flags) override;
  HRESULT GetResolution(int& horizontal, int& vertical) override;
  HRESULT GetAspectRatio(float& ratio) override;
  HRESULT GetBackupTime(LONGLONG& time) override;
  HRESULT IsOwnUserEntry(BOOL& own) override;
  HRESULT GetUser(CString& user) override;
  HRESULT GetCatAssignCount(int16_t& count) override;
  HRESULT GetCategoryList(IOVDBCategoryList** list) override;
  HRESULT GetColumn64(int& value) override;
  HRESULT GetZerezAV2(LONGLONG& id, DWORD* scanLength, LONGLONG* version) override;
  HRESULT GetGlobalZerezAV(LONGLONG& id) override;
  HRESULT GetCoverArtID(int& id, BOOL* albumCover) override;
  HRESULT GetSource(int& type, OvString* description) override;
  HRESULT GetFavouriteSongEntry(IOVDBFavouriteSongEntry** entry) override;
  HRESULT GetLirumOSEntry(IOVDBLirumOSEntry** entry) override;
  HRESULT GetLirumOSEntry(IOVDBLirumOSEntry*& entry) override;

  // Not part of the interface.
  virtual HRESULT GetDirectoryTypeValue(DWORD& type);      // 82: C_DirectoryType
  virtual HRESULT GetMediaCreationTm(LONGLONG& packed);    // 83: C_MediaCreationTm

 protected:
  // The online-service entry behind this row, with one added reference,
  // when the row is one (the online-service entry class overrides it).
  virtual IOVDBLirumOSEntry* AddRefLirumOSEntry() { return nullptr; }

 private:
  template <class T>
  HRESULT Get(int column, T& value) {
    return GetValue(column, value);
  }
  HRESULT ReadFlags64(int column, DWORD& flags);
};

}  // namespace ovdba
