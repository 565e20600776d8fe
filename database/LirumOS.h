#pragma once
// Logins of the online recommendation service and their upload entries:
// T_LirumOSLogin (one row per account) and T_LirumOS (one row per account
// and library file). A login is found or created by the service's account
// number; an entry is also a data set over the file it belongs to; the
// iterator is a query over the entries of one login.
//
// The rows hold no secret: an account is its user name and the service's
// account number; no password or token of the service is stored here.

#include <cstdint>

#include "database/DataSet.h"
#include "database/OVDBABase.h"
#include "database/OVDBAccess.h"
#include "database/Read.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class CDBAccessMap;
class CSqlStream;

class IOVDBLirumOSLogin : public IOVDBABase {
 public:
  virtual bool IsSameLogin(IOVDBLirumOSLogin* other) = 0;      // 3
  // 0x80000000 for NULL, 0x80000032 without row.
  virtual HRESULT GetLastChangeTime(LONGLONG& time) = 0;       // 4
  virtual HRESULT SetLastChangeTime(LONGLONG time) = 0;        // 5
  virtual HRESULT GetLastFileChange(FILETIME& time) = 0;       // 6
  virtual HRESULT GetLoginFlags(DWORD& flags) = 0;             // 7
  virtual HRESULT SetLoginFlags(DWORD bits) = 0;               // 8
  virtual HRESULT ClearLoginFlags(DWORD bits) = 0;             // 9
};

class IOVDBLirumOSEntry : public IOVDBABase {
 public:
  virtual HRESULT GetFileID(int& fileId) = 0;                  // 3
  // A file is set only once: 0 for the same one, 0x8000000B for another.
  virtual HRESULT SetFileID(int fileId) = 0;                   // 4
  virtual HRESULT GetUploadID(LONGLONG& id) = 0;               // 5
  // An upload number is set only once (as SetFileID).
  virtual HRESULT SetUploadID(LONGLONG id) = 0;                // 6
  virtual HRESULT GetEntryFlags(DWORD& flags) = 0;             // 7
  virtual HRESULT SetEntryFlags(DWORD bits) = 0;               // 8
  virtual HRESULT ClearEntryFlags(DWORD bits) = 0;             // 9
  virtual HRESULT GetUploadBegin(LONGLONG& time) = 0;          // 10
  virtual HRESULT GetUploadEnd(LONGLONG& time) = 0;            // 11
  virtual HRESULT SetUploadEnd(LONGLONG time) = 0;             // 12
  virtual HRESULT Remove() = 0;                                // 13
  // 0x80000000 when the entry has no file.
  virtual HRESULT GetDataSet(IOVDBDataSet** dataSet) = 0;      // 14
};

class IOVDBLirumOSIterator : public IOVDBABase {
 public:
  // 0x80000031 after the last entry.
  virtual HRESULT Next(IOVDBLirumOSEntry** entry) = 0;         // 3
  virtual HRESULT Execute(int unused) = 0;                     // 4
  virtual HRESULT Count(DWORD& count) = 0;                     // 5
};

class CLirumOSLogin : public TOVDBRefCounted<IOVDBLirumOSLogin> {
 public:
  CLirumOSLogin(CDBAccessMap* map, int loginId);
  ~CLirumOSLogin() override;

  // Finds the login row of the account number or inserts one.
  static HRESULT GetLirumOSLogin(CDBAccessMap& map, CDBAccess& access, IOVDBLirumOSLogin** out,
                                 const wchar_t* userName, LONGLONG serviceUserNumber);

  bool IsSameLogin(IOVDBLirumOSLogin* other) override;
  HRESULT GetLastChangeTime(LONGLONG& time) override;
  HRESULT SetLastChangeTime(LONGLONG time) override;
  HRESULT GetLastFileChange(FILETIME& time) override;
  HRESULT GetLoginFlags(DWORD& flags) override;
  HRESULT SetLoginFlags(DWORD bits) override;
  HRESULT ClearLoginFlags(DWORD bits) override;

  int GetLoginID() const { return m_nLoginID; }
  CDBAccessMap* GetAccessMap() const { return m_pMap; }

 private:
  template <class T>
  HRESULT ReadColumn(const wchar_t* column, T& value);
  HRESULT Write(CSqlStream& sql);

  CDBAccessMap* m_pMap;  // counted
  int m_nLoginID;
};

// Fills the access map's online-service slots (also done at start-up).
void RegisterLirumOSSlots();

// The engine's login class, or none (logged as a failed cast at level 3).
CLirumOSLogin* AsLirumOSLogin(IOVDBLirumOSLogin* login);

class CLirumOSEntry : public IOVDBLirumOSEntry, public CDataSet {
 public:
  CLirumOSEntry(CDataSet_Base* owner, CLirumOSLogin* login, DWORD entryFlags);
  ~CLirumOSEntry() override;

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  HRESULT GetFileID(int& fileId) override;
  HRESULT SetFileID(int fileId) override;
  HRESULT GetUploadID(LONGLONG& id) override;
  HRESULT SetUploadID(LONGLONG id) override;
  HRESULT GetEntryFlags(DWORD& flags) override;
  HRESULT SetEntryFlags(DWORD bits) override;
  HRESULT ClearEntryFlags(DWORD bits) override;
  HRESULT GetUploadBegin(LONGLONG& time) override;
  HRESULT GetUploadEnd(LONGLONG& time) override;
  HRESULT SetUploadEnd(LONGLONG time) override;
  HRESULT Remove() override;
  HRESULT GetDataSet(IOVDBDataSet** dataSet) override;

 protected:
  IOVDBLirumOSEntry* AddRefLirumOSEntry() override {
    AddRefBase();
    return this;
  }

 private:
  // Appends the key: " ( T_LirumOS.C_UploadID = ?" or the file, then
  // " AND C_RefLoginID=? )"; 0x8000000B with neither.
  HRESULT Write(CSqlStream& sql);
  HRESULT Write_intern(CSqlStream& sql);
  // "UPDATE T_LirumOS SET <column> = ? WHERE <key>" with the value bound.
  template <class T>
  HRESULT UpdateColumn(const wchar_t* column, T value);

  CLirumOSLogin* m_pLogin;  // counted
  bool m_bHasFile = false;
  int m_nFile = 0;
  bool m_bHasUploadID = false;
  LONGLONG m_llUploadID = 0;
  DWORD m_dwEntryFlags = 0;
  bool m_bHasUploadBegin = false;
  LONGLONG m_llUploadBegin = 0;
  bool m_bHasUploadEnd = false;
  LONGLONG m_llUploadEnd = 0;
};

class CLirumOSIterator : public CRead, public IOVDBLirumOSIterator {
 public:
  // List mode: every (or every pending) entry of the login.
  CLirumOSIterator(CDBAccess* connection, CLirumOSLogin* login, bool pendingOnly);
  // One-file mode: the entry of the login for one file.
  CLirumOSIterator(CDBAccess* connection, CLirumOSLogin* login, int fileId);

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  HRESULT Next(IOVDBLirumOSEntry** entry) override;
  HRESULT Execute(int unused) override { return CRead::Execute(unused); }
  HRESULT Count(DWORD& count) override { return CRead::Count(count); }

  CSqlStream& GetStatement(CSqlStream& sql, int kind, int rowLimit) override;
  CSqlStream& GetCountStatement(CSqlStream& sql) override;
  CDataSet_Base* CreateDataSet() override;

 private:
  void WriteFilter(CSqlStream& sql);

  int m_bPendingOnly = 0;
  bool m_bListMode = true;
  int m_nFile = 0;
};

}  // namespace ovdba
