// The condition factories that work on the calling thread's connection.
#include <new>

#include "database/ColumnsAndTables.h"
#include "database/Condition.h"
#include "database/DBAccess.h"
#include "database/DBAccessMap.h"

namespace ovdba {

namespace {

OvString FileSystemCollation() {
  OvString clause(L" ");
  clause += CColumnsAndTables::CollationClause(1);
  return clause;
}

// Takes the calling thread's connection, builds the condition with fill
// (which returns 0 or a refusal code) and hands it out. An exception goes
// to the connection's exception rule, whose result is returned.
template <class Fill>
HRESULT ConstructOnConnection(IOVDBCondition** out, Fill fill) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) return OVDB_E_OUTOFMEMORY;
  CErrorStatus status;
  CDBAccess* access = map->GetDBAccessPtr(status);
  if (access == nullptr) return status.GetResult();
  TOVDBPtr<CBaseCondition> condition;
  try {
    const HRESULT result = fill(*access, condition);
    if (result != 0) return result;
  } catch (const IBPP::Exception& e) {
    access->HandleException(e, status);
    status.EnsureFailure();
    return status.GetResult();
  }
  if (!condition) return OVDB_E_OUTOFMEMORY;
  *out = condition.Detach();
  return 0;
}

template <class Set>
HRESULT ConstructColumn(IOVDBCondition** out, Set set) {
  return ConstructOnConnection(out, [&](CDBAccess&, TOVDBPtr<CBaseCondition>& result) -> HRESULT {
    TOVDBPtr<CColumnCnd> condition(new (std::nothrow) CColumnCnd(FileSystemCollation()));
    if (!condition) return OVDB_E_OUTOFMEMORY;
    set(*condition);
    result = condition.Get();
    return 0;
  });
}

}  // namespace

HRESULT IOVDBCondition::ConstructNumberColumn(IOVDBCondition** out, int column, LONG value, TComparator comparator) {
  return ConstructColumn(out, [&](CColumnCnd& c) { c.Set(column, &value, comparator); });
}

HRESULT IOVDBCondition::ConstructNullableNumberColumn(IOVDBCondition** out, int column, const LONG* value,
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

HRESULT IOVDBCondition::ConstructPath(IOVDBCondition** out, const wchar_t* path, TComparator comparator) {
  if (out) *out = nullptr;
  if (path == nullptr) return OVDB_E_INVALIDARG;
  return ConstructOnConnection(out, [&](CDBAccess&, TOVDBPtr<CBaseCondition>& result) -> HRESULT {
    TOVDBPtr<CPathCnd> condition(new (std::nothrow) CPathCnd);
    if (!condition) return OVDB_E_OUTOFMEMORY;
    if (!condition->Set(path, comparator, FileSystemCollation())) return OVDB_E_NOTIMPL;
    result = condition.Get();
    return 0;
  });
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
