#pragma once
// The files removed from the library (T_DeletedFiles, written by the delete
// trigger of T_Files with the local time of removal), optionally since a
// given time, so that views can drop them. The object keeps one read-only
// snapshot transaction for its life: every execution sees the database as
// it was when the object was made.

#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;

class IOVDBDeletedFiles : public IOVDBABase {
 public:
  // since: the earliest delete time (local time, to the second), or null.
  virtual HRESULT Execute(const SYSTEMTIME* since) = 0;  // 3
  // 0; 0x80000030 before Execute; 0x80000031 after the last row; 0x80000000
  // for a null value or an error. stillInLibrary: 1 when a file of that
  // identifier is in the library again.
  virtual HRESULT Fetch(int& fileId, SYSTEMTIME* deleteTime, int* stillInLibrary) = 0;  // 4

  // On the calling thread's connection.
  static HRESULT Construct(IOVDBDeletedFiles** out);
};

class CDeletedFiles : public TOVDBRefCounted<IOVDBDeletedFiles> {
 public:
  explicit CDeletedFiles(CDBAccess* connection);
  // Starts the object's transaction (read-only, snapshot, waiting); raises
  // the allocation-failure exception when it cannot be made.
  void Open();
  ~CDeletedFiles() override;

  // On a given connection, in the repetition frame.
  static HRESULT Construct(CDBAccess& connection, IOVDBDeletedFiles** out);

  HRESULT Execute(const SYSTEMTIME* since) override;
  HRESULT Fetch(int& fileId, SYSTEMTIME* deleteTime, int* stillInLibrary) override;

  // The statement Execute runs.
  static void WriteStatement(CSqlStream& sql, const SYSTEMTIME* since);

 private:
  CDBAccess* m_pConnection;  // counted
  IBPP::Transaction m_transaction;
  IBPP::Statement m_statement;
};

}  // namespace ovdba
