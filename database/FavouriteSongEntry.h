#pragma once
// Favourite songs: a row of T_FavouriteSongs marks a library file, a global
// audio identifier or a stream URL as a favourite, with an artist, a title,
// flags (bit 8 is tested by the favourite-songs condition) and the UTC time
// it was set. Entries are added by AddFavouriteSongEntry and read, re-flagged
// and removed through the entry a data set hands out for its row
// (IOVDBDataSet::GetFavouriteSongEntry), which reads the same current row.
// Every value reaches the statements as a bound parameter.

#include <cstdint>

#include "database/DataSet.h"
#include "database/Errors.h"
#include "platform/mfc/String.h"

namespace ovdba {

class IOVDBFavouriteSongEntry : public IOVDBABase {
 public:
  virtual HRESULT GetFileID(int& fileId) = 0;                    // 3  C_FileID
  virtual HRESULT GetGlobalZerezAV(LONGLONG& id) = 0;            // 4  C_GlobalZerezAV
  virtual HRESULT GetGlobalZerezAVText(CString& id) = 0;         // 5  the same as decimal text
  virtual HRESULT GetArtist(CString& artist) = 0;                // 6  C_FaveArtist
  virtual HRESULT GetTitle(CString& title) = 0;                  // 7  C_FaveRefTitle
  virtual HRESULT GetSetTime(SYSTEMTIME& time) = 0;              // 8  C_FaveSetTime, local time
  virtual HRESULT GetFlags(DWORD& flags) = 0;                    // 9  C_FaveFlags
  virtual HRESULT Reserved(int argument) = 0;                    // 10 always 0x80000004
  virtual HRESULT SetFlags(DWORD flags) = 0;                     // 11
  virtual HRESULT RemoveEntry() = 0;                             // 12
};

class CFavouriteSongEntry : public CDataSet_Base, public IOVDBFavouriteSongEntry {
 public:
  CFavouriteSongEntry(CDataSet_Base* owner, int favouriteId);

  // The entry of the owner's current row: reads C_FavouriteID (its failure
  // is the result), records the entry as the owner's current child and hands
  // it out with one reference; 0x80000006 when it cannot be created.
  static HRESULT CreateForRow(CDataSet_Base* owner, IOVDBFavouriteSongEntry** entry);

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  HRESULT GetFileID(int& fileId) override;
  HRESULT GetGlobalZerezAV(LONGLONG& id) override;
  HRESULT GetGlobalZerezAVText(CString& id) override;
  HRESULT GetArtist(CString& artist) override;
  HRESULT GetTitle(CString& title) override;
  HRESULT GetSetTime(SYSTEMTIME& time) override;
  HRESULT GetFlags(DWORD& flags) override;
  HRESULT Reserved(int argument) override;
  HRESULT SetFlags(DWORD flags) override;
  HRESULT RemoveEntry() override;

  int GetFavouriteID() const { return m_nFavouriteID; }

 private:
  HRESULT RunStatement(const wchar_t* logName, const CSqlStream& sql);

  int32_t m_nFavouriteID;
};

// Adds a favourite; absent values (null pointers) leave their columns out.
// On the calling thread's connection; the second form on a given one.
HRESULT AddFavouriteSongEntry(const int* fileId, const LONGLONG* globalZerezAV, const wchar_t* url,
                              const wchar_t* artist, const wchar_t* title, DWORD flags);
HRESULT AddFavouriteSongEntry(CDBAccess& connection, const int* fileId, const LONGLONG* globalZerezAV,
                              const wchar_t* url, const wchar_t* artist, const wchar_t* title, DWORD flags);
// The statement AddFavouriteSongEntry executes.
void WriteAddFavouriteStatement(CSqlStream& sql, const int* fileId, const LONGLONG* globalZerezAV, const wchar_t* url,
                                const wchar_t* artist, const wchar_t* title, DWORD flags);

}  // namespace ovdba
