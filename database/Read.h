#pragma once
// The query object: the one way the program reads media records. A caller
// obtains it for an optional condition, names its columns of interest, an
// optional sort order and DISTINCT, executes it and fetches row after row
// as data sets; or counts its rows, or runs a statistic (SUM, MIN, MAX,
// AVG) over them. The condition's parameters are bound at every execution.

#include <memory>
#include <vector>

#include "database/ColumnIds.h"
#include "database/DataSet.h"
#include "database/OVDBABase.h"
#include "database/OVDBAccess.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;
class CDBEvent;
class CLirumOSLogin;
class CReadEventTrigger;
class CSqlStream;
class IOVDBCondition;
class IOVDBEventCallback;
class IOVDBLirumOSLogin;

// Statistic kinds of ExecuteStatistic and GetStatement.
enum TStatisticKind : int {
  ovdbstatNone = 0,
  ovdbstatSum = 1,
  ovdbstatMin = 2,
  ovdbstatMax = 3,
  ovdbstatAvg = 4,
};

class IOVDBRead : public IOVDBABase {
 public:
  // 0; 0x80000000 when an identifier of the set has no column (nothing is
  // added then, but DISTINCT stays set when asked).
  virtual HRESULT AddColumnOfInterest(const TOVDBColumnsOfInterest& columns, BOOL distinct) = 0;  // 3
  virtual HRESULT SetLogin(IOVDBLirumOSLogin* login) = 0;                                          // 4
  virtual HRESULT Execute(int unused) = 0;                                                         // 5
  // 0 and the next row; 0x80000030 before any execution, 0x80000031 after
  // the last row.
  virtual HRESULT Fetch(IOVDBDataSet** row) = 0;                                                   // 6
  virtual HRESULT Count(DWORD& count) = 0;                                                         // 7
  virtual HRESULT ExecuteStatistic(IOVDBDataSet** row, int kind) = 0;                              // 8
  virtual HRESULT WatchEvent(int kinds, IOVDBEventCallback* callback) = 0;                         // 9
  virtual HRESULT WatchEvent(int kinds, HWND window, UINT message) = 0;                            // 10
  virtual HRESULT AddSortOrder(int column, BOOL descending) = 0;                                   // 11

  // Through the process's access map (IOVDBAccess::CreateRead) on the
  // calling thread's connection.
  static HRESULT Construct(IOVDBCondition* condition, IOVDBRead** out);
  // A grouped view (DBView.h) on the calling thread's connection.
  static HRESULT ConstructEnhancedGroupedView(IOVDBCondition* condition, IOVDBRead** out);
};

class CRead : public IOVDBRead, public CDataSet_Base {
 public:
  // Takes a reference to the connection and to the condition (when it is
  // one of the engine's), which prepares itself for the connection.
  CRead(CDBAccess* connection, IOVDBCondition* condition);
  ~CRead() override;

  LONG AddRef() override { return AddRefBase(); }
  LONG Release() override { return ReleaseBase(); }

  HRESULT AddColumnOfInterest(const TOVDBColumnsOfInterest& columns, BOOL distinct) override;
  HRESULT SetLogin(IOVDBLirumOSLogin* login) override;
  HRESULT Execute(int unused) override;
  // Before Execute: the query reads the rows committed when it runs, in a
  // read-only read-committed transaction that stays started and goes back
  // to the connection with the statement. The next such query of the same
  // text neither starts nor commits a transaction (two round trips less);
  // it sees what a fresh transaction would see.
  void SetReadCommitted(bool on) { m_bReadCommitted = on; }
  HRESULT Fetch(IOVDBDataSet** row) override;
  HRESULT Count(DWORD& count) override;
  HRESULT ExecuteStatistic(IOVDBDataSet** row, int kind) override;
  // Watching (ReadEventTrigger.cpp): a sink for the callback or window,
  // then WatchEvent_intern.
  HRESULT WatchEvent(int kinds, IOVDBEventCallback* callback) override;
  HRESULT WatchEvent(int kinds, HWND window, UINT message) override;
  HRESULT AddSortOrder(int column, BOOL descending) override;

  // Creates the dynamic triggers of the kinds (1 insert, 2 update, 4
  // delete) and registers the sink under their event names: 0, or
  // 0x80000006 without sink, 0x80000000 on a database error. A watched
  // query stays watched; a second request returns 0 and creates nothing.
  virtual HRESULT WatchEvent_intern(int kinds, std::shared_ptr<CDBEvent> sink);

  // After the connection attached again (CDBAccess::RenewWatches): creates
  // the watch's triggers again where they are gone and registers the sinks
  // on the new attachment (raises the client library's exception).
  void RenewWatch();
  // Tells every sink once, with kind 0, that changes may have passed unseen.
  void NotifyRenewed();

  // One column; 0x80000000 for -1 or an identifier without a column.
  virtual HRESULT AddColumnOfInterest(int column, BOOL distinct);
  // The statement: SELECT [DISTINCT] columns FROM source [ORDER BY] [ROWS n];
  virtual CSqlStream& GetStatement(CSqlStream& sql, int kind, int rowLimit);
  virtual CSqlStream& GetCountStatement(CSqlStream& sql);
  virtual CDataSet_Base* CreateDataSet();

  // The data-set base part: the query's current row.
  IBPP::IStatement* GetCurrentRowStatement() override { return m_statement.intf(); }
  CDBAccess* GetConnection() override { return m_pConnection; }
  bool IsColumnOfInterest(int column) override;
  int GetColumnPosition(int column) override;

  bool IsDistinct() const { return m_bDistinct; }
  // The online-service login of the query (SetLogin), or none.
  CLirumOSLogin* GetLogin() const { return m_pLogin; }
  const CColumnIDs& GetColumnsOfInterest() const { return m_columns; }

 protected:
  HRESULT Execute_intern(int kind);
  void WriteSource(CSqlStream& sql, bool withSortList);
  // With a login: " WHERE ( T_LirumOS.C_RefLoginID IS NULL OR
  // T_LirumOS.C_RefLoginID=n)" (" AND ..." after a condition).
  void WriteLoginClause(CSqlStream& sql, bool afterCondition);
  // Ends a watch (the destructor): drops the created triggers under the
  // retry rule, then releases the sinks and trigger objects.
  void EndWatch();

  bool m_bDistinct = false;
  OvString m_sDynamicName;
  IOVDBCondition* m_pCondition = nullptr;  // counted; one of the engine's conditions
  CDBAccess* m_pConnection = nullptr;      // counted
  IBPP::Transaction m_transaction;
  IBPP::Statement m_statement;
  std::wstring m_preparedText;  // what Execute prepared m_statement with (kept for the next query)
  bool m_bAtEnd = false;
  bool m_bReadCommitted = false;
  struct CSortNode {
    int column;
    bool descending;
  };
  std::vector<CSortNode> m_sortList;
  CColumnIDs m_columns;
  // The watch: triggers by kind (insert, update, delete) and the sinks.
  std::unique_ptr<CReadEventTrigger> m_pTriggers[3];
  std::vector<std::shared_ptr<CDBEvent>> m_events;
  CLirumOSLogin* m_pLogin = nullptr;  // counted
};

}  // namespace ovdba
