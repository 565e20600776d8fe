#include "database/detail/WriteSupport.h"

#include <string>

#include "database/ColumnsAndTables.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"

namespace ovdba::detail {

CDBAccess* ThreadConnection(HRESULT& result) {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) {
    result = OVDB_E_OUTOFMEMORY;
    return nullptr;
  }
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  result = access ? 0 : status.GetResult();
  if (!access && result >= 0) result = OVDB_E_FAIL;
  return access;
}

bool GetText(IBPP::Statement& st, int column, OvString& out) {
  std::string value;
  if (st->Get(column, value)) return true;
  out = FromUtf8(value);
  return false;
}

bool GetInt32(IBPP::Statement& st, int column, int32_t& out) {
  int64_t value = 0;
  if (st->Get(column, value)) return true;
  out = static_cast<int32_t>(value);
  return false;
}

bool GetInt64(IBPP::Statement& st, int column, int64_t& out) { return st->Get(column, out); }

void WriteUpperPathParam(CSqlStream& sql, const OvString& text) {
  sql << L"UPPER(CAST(? AS VARCHAR(815) CHARACTER SET UTF8)" << CColumnsAndTables::CollationClause(1) << L")";
  sql.Params().Add(text);
}

const wchar_t kDirectoryKeyExpression[] =
    L"CAST(UPPER(C_Directory) AS VARCHAR(815) CHARACTER SET UTF8) || '|' || CAST(C_RefVolumeID AS VARCHAR(11))";

void WriteDirectoryKeyCondition(CSqlStream& sql, const wchar_t* prefix, const OvString& directory,
                                const CSqlStream& volumeSql) {
  sql << L"CAST(UPPER(" << prefix << L"C_Directory) AS VARCHAR(815) CHARACTER SET UTF8) || '|' || CAST(" << prefix
      << L"C_RefVolumeID AS VARCHAR(11))=CAST(";
  WriteUpperPathParam(sql, directory);
  sql << L" AS VARCHAR(815) CHARACTER SET UTF8) || '|' || CAST(" << volumeSql.Text() << L" AS VARCHAR(11))";
  sql.Params().Append(volumeSql.Params());
}

void WriteSubtreeCondition(CSqlStream& sql, const wchar_t* column, const OvString& directoryText) {
  sql << L"UPPER(" << column << L") STARTING WITH ";
  WriteUpperPathParam(sql, directoryText);
}

std::wstring Describe(const CSqlStream& sql) {
  std::wstring text = sql.Text();
  if (!sql.Params().Empty()) text += L" [" + sql.Params().Describe() + L"]";
  return text;
}

void LogStatement(int level, const wchar_t* prefix, const CSqlStream& sql) {
  if (!IsLogged(level)) return;
  CLogEntry(level) << prefix << Describe(sql);
}

OvString NormaliseDirectoryText(const OvString& directory) {
  OvString text(directory);
  text.Replace(L'/', L'\\');
  text.TrimLeft(L'\\');
  text.TrimRight(L'\\');
  if (text.IsEmpty()) return OvString(L"\\");
  return OvString(L"\\") + text + L"\\";
}

OvString ParentDirectoryText(const OvString& directory) {
  OvString text(directory);
  text.TrimRight(L'\\');
  if (text.IsEmpty()) return OvString();
  const int last = text.ReverseFind(L'\\');
  if (last < 0) return OvString(L"\\");
  return text.Left(last + 1);
}

int16_t CurrentUserIdIn(CDBAccess& access, IBPP::Transaction transaction) {
  wchar_t buffer[258] = {};
  DWORD size = 257;
  if (!GetUserNameW(buffer, &size) || !buffer[0])
    ThrowEngineError(L"CDBAccess::GetUserID_local", L"GetUserName failed", OVDB_E_FAIL);
  IBPP::Statement st = access.CreateStatement(transaction, L"Source\\WriteSupport");
  CSqlStream sql;
  sql << L"SELECT result FROM SP_GET_USERID(";
  WriteSqlParam(sql, buffer);
  sql << L")";
  ExecuteSql(st, sql);
  int32_t id = 0;
  if (!st->Fetch() || GetInt32(st, 1, id))
    ThrowEngineError(L"CDBAccess::GetUserID_local", L"Could not insert user!", OVDB_E_FAIL);
  return static_cast<int16_t>(id);
}

int64_t CurrentFileTimeUtc() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<int64_t>(static_cast<uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime);
}

}  // namespace ovdba::detail
