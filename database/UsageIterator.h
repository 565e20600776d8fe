#pragma once
// Reading the usage history (T_UsageHistory): a query whose rows are usage
// rows joined with their files, handed out as usage entries. Through an
// entry a caller sets the flags of its file's usage rows; those updates
// collect in one transaction of the iterator and are committed by its next
// Execute (or when it goes).

#include "database/DataSet.h"
#include "database/OVDBAccess.h"
#include "database/Read.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccessMap;
class IOVDBCondition;

class IOVDBUsageEntry : public IOVDBABase {
 public:
  virtual HRESULT GetFileID(int& fileId) = 0;                 // 3
  virtual HRESULT GetUsageType(int& type) = 0;                // 4
  virtual HRESULT GetUsageFlags(DWORD& flags) = 0;            // 5
  // Local time for stamps after 5 June 2009.
  virtual HRESULT GetUsageTime(SYSTEMTIME& time) = 0;         // 6
  virtual HRESULT GetAmountOfUse(BYTE& percent) = 0;          // 7
  virtual HRESULT GetDataSet(IOVDBDataSet** dataSet) = 0;     // 8
  // Sets the flags of every usage row of the entry's file.
  virtual HRESULT SetUsageFlags(DWORD flags) = 0;             // 9
};

class IOVDBUsageIterator : public IOVDBABase {
 public:
  virtual HRESULT Execute(int unused) = 0;                    // 3
  // 0x80000031 after the last row.
  virtual HRESULT Next(IOVDBUsageEntry** entry) = 0;          // 4
  virtual HRESULT Count(DWORD& count) = 0;                    // 5

  // Through the process's access map (IOVDBAccess::CreateUsageIterator).
  static HRESULT Construct(IOVDBUsageIterator** out, IOVDBCondition* condition, const TOVDBColumnsOfInterest& columns);
};

// Fills the access map's createUsageIterator slot (also done at start-up).
void RegisterUsageSlots();

class CUsageIterator : public CRead, public IOVDBUsageIterator {
 public:
  CUsageIterator(CDBAccess* connection, IOVDBCondition* condition);
  ~CUsageIterator() override;

  // IOVDBAccess::CreateUsageIterator on a connection.
  static HRESULT Create(CDBAccess& access, IOVDBUsageIterator** out, IOVDBCondition* condition,
                        const TOVDBColumnsOfInterest& columns);

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  // Commits pending flag updates, then runs the query.
  HRESULT Execute(int unused) override;
  HRESULT Next(IOVDBUsageEntry** entry) override;
  HRESULT Count(DWORD& count) override { return CRead::Count(count); }

  CSqlStream& GetStatement(CSqlStream& sql, int kind, int rowLimit) override;
  CDataSet_Base* CreateDataSet() override;

  // Sets the flags of all usage rows of the file, in the iterator's pending
  // flag-update transaction (not committed here).
  HRESULT SetUsageFlags(int fileId, DWORD flags);

 private:
  IBPP::Transaction m_flagTransaction;
  IBPP::Statement m_flagStatement;
};

class CUsageHistoryEntry : public CDataSet, public IOVDBUsageEntry {
 public:
  CUsageHistoryEntry(CUsageIterator* iterator);
  ~CUsageHistoryEntry() override;

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  HRESULT GetFileID(int& fileId) override;
  HRESULT GetUsageType(int& type) override;
  HRESULT GetUsageFlags(DWORD& flags) override;
  HRESULT GetUsageTime(SYSTEMTIME& time) override;
  HRESULT GetAmountOfUse(BYTE& percent) override;
  HRESULT GetDataSet(IOVDBDataSet** dataSet) override;
  HRESULT SetUsageFlags(DWORD flags) override;

 private:
  CUsageIterator* m_pIterator;  // counted
};

}  // namespace ovdba
