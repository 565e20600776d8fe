// The condition factories of columns and paths, and the visibility
// condition, which reads the user on the calling thread's connection.
#include <new>

#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/Errors.h"
#include "database/FileInfo.h"
#include "database/VolumeManager.h"

namespace ovdba {

namespace {

OvString FileSystemCollation() {
  OvString clause(L" ");
  clause += CColumnsAndTables::CollationClause(1);
  return clause;
}

// A column condition needs no connection: it is made here, and the reader
// it goes to runs it on its own connection. (Taking the calling thread's
// connection first would open the default library, and start its server,
// for a reader of another library.)
// A refusal of the condition's own (a value it cannot take) as its code,
// as the connection's exception rule gives it.
HRESULT Refusal(const IBPP::Exception& e) {
  CLogEntry(2) << L"IOVDBCondition: the condition was refused :\n" << e;
  if (e.SqlCode() == DB_SELF_GENERATED_SQL_ERR)
    if (const CIBPPExtensionException* own = AsEngineException(e)) return own->GetResult();
  return OVDB_E_FAIL;
}

template <class Set>
HRESULT ConstructColumn(IOVDBCondition** out, Set set) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CColumnCnd> condition(new (std::nothrow) CColumnCnd(FileSystemCollation()));
  if (!condition) return OVDB_E_OUTOFMEMORY;
  try {
    set(*condition);
  } catch (const IBPP::Exception& e) {
    return Refusal(e);
  }
  *out = condition.Detach();
  return 0;
}

}  // namespace

HRESULT IOVDBCondition::ConstructNumberColumn(IOVDBCondition** out, int column, LONG value, TComparator comparator) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, &value, comparator); });
}

HRESULT IOVDBCondition::ConstructNumberColumnOrNull(IOVDBCondition** out, int column, const LONG* value,
                                                      TComparator comparator) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, value, comparator); });
}

HRESULT IOVDBCondition::ConstructInt64Column(IOVDBCondition** out, int column, const LONGLONG* value,
                                             TComparator comparator) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, value, comparator); });
}

HRESULT IOVDBCondition::ConstructFloatColumn(IOVDBCondition** out, int column, float value, TComparator comparator) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, value, comparator); });
}

HRESULT IOVDBCondition::ConstructTextColumn(IOVDBCondition** out, int column, const wchar_t* text,
                                            TComparator comparator, BOOL caseSensitive) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, text, comparator, caseSensitive); });
}

HRESULT IOVDBCondition::ConstructTimeColumn(IOVDBCondition** out, int column, const SYSTEMTIME* time,
                                            TComparator comparator, int resolution) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, time, comparator, resolution); });
}

HRESULT IOVDBCondition::ConstructPathCompare(IOVDBCondition** out, const wchar_t* path, TComparator comparator) {
  if (out) *out = nullptr;
  if (path == nullptr) return OVDB_E_INVALIDARG;
  // As a column condition: no connection needed.
  TOVDBPtr<CPathCnd> condition(new (std::nothrow) CPathCnd);
  if (!condition) return OVDB_E_OUTOFMEMORY;
  try {
    if (!condition->Set(path, comparator, FileSystemCollation())) return OVDB_E_NOTIMPL;
  } catch (const IBPP::Exception& e) {
    return Refusal(e);
  }
  *out = condition.Detach();
  return 0;
}

HRESULT IOVDBCondition::ConstructDirectoryTree(IOVDBCondition** out, const wchar_t* folderPath) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  if (folderPath == nullptr || *folderPath == 0) return OVDB_E_INVALIDARG;
  CDBFileInfo folder(folderPath, false);
  if (folder.GetLocation() < ovdbLocationFixed || folder.GetLocation() > ovdbLocationCD) return OVDB_E_INVALIDARG;
  TOVDBPtr<CDirectoryTreeCnd> condition(new (std::nothrow) CDirectoryTreeCnd(folder, FileSystemCollation()));
  if (!condition) return OVDB_E_OUTOFMEMORY;
  *out = condition.Detach();
  return 0;
}

HRESULT IOVDBCondition::ConstructVisibility(IOVDBCondition** out, int hiddenFileFlags, BOOL allUsers) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  if (access == nullptr) return status.GetResult();
  TOVDBPtr<CBaseCondition> condition;
  // The user look-up may meet lock conflicts: the repetition frame.
  const HRESULT result = RunWithRetry(access, status, [&]() -> HRESULT {
    const int16_t userId = allUsers ? int16_t(0) : access->GetUserID_local(nullptr, nullptr);
    condition = new (std::nothrow) CVisibilityCnd(hiddenFileFlags, allUsers, userId);
    return condition ? 0 : OVDB_E_OUTOFMEMORY;
  });
  if (result != 0) return result;
  *out = condition.Detach();
  return 0;
}

}  // namespace ovdba
