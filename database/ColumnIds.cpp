/*
 * Turns a set of column identifiers into the pieces of a SELECT statement: the column list, plain
 * or aggregated, the joins that reach the tables of those columns, and the position at which each
 * value comes back. The list and the positions both walk the set in ascending identifier order,
 * which keeps them in step. Names and joins come from the column registry. A change to the set
 * discards the computed positions until they are next asked for.
 */
#include "database/ColumnIds.h"

#include <ostream>
#include <stdexcept>

#include "database/ColumnsAndTables.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/detail/SchemaSupport.h"

namespace ovdba {

namespace {

// The text the program's callers know from the standard library it was
// first built with.
[[noreturn]] void ThrowInvalidPosition() { throw std::out_of_range("invalid bitset<N> position"); }

// Real positions run from 1 to at most 93, so 255 cannot be mistaken for one.
constexpr uint8_t kNotSelected = 255;

}  // namespace

CColumnIDs::CColumnIDs(CDBAccess* connection) : CColumnIDs(connection, nullptr) {}

CColumnIDs::CColumnIDs(CDBAccess* connection, const CColumnsAndTables* registry)
    : m_connection(connection), m_registry(registry) {
  if (m_connection) {
    m_connection->AddRef();
    // An explicit registry wins over the one of the design. When there is neither, the pointer
    // stays null and GetRegistry falls back to the shared description.
    if (!m_registry)
      if (CDBDesign* design = GetDBDesign(m_connection)) m_registry = &design->m_columnsAndTables;
  }
}

CColumnIDs::~CColumnIDs() {
  // The connection is destroyed when its count reaches zero.
  if (m_connection) m_connection->Release();
}

const CColumnsAndTables& CColumnIDs::GetRegistry() const {
  return m_registry ? *m_registry : CColumnsAndTables::Shared();
}

void CColumnIDs::AddColumns(const TColumnsOfInterest& columns) {
  m_positionsValid = false;
  for (int id = 0; id < kPublicColumnIdCount; ++id)
    if (columns.test(static_cast<size_t>(id))) m_columns.set(static_cast<size_t>(id));
}

void CColumnIDs::AddColumn(int id) {
  m_positionsValid = false;
  // Tested before the range check, which would otherwise throw for -1.
  if (id == ovdbciNone) return;
  if (id < 0 || id > kMaxInternColumnID) ThrowInvalidPosition();
  m_columns.set(static_cast<size_t>(id));
}

void CColumnIDs::AddTableColumns(const TColumnIDSet& columns) {
  m_positionsValid = false;
  m_columns |= columns;
}

void CColumnIDs::RemoveColumns(const TColumnIDSet& columns) {
  m_positionsValid = false;
  m_columns &= ~columns;
}

bool CColumnIDs::HasColumn(int id) const {
  if (id < 0 || id > kMaxInternColumnID) ThrowInvalidPosition();
  return m_columns.test(static_cast<size_t>(id));
}

bool CColumnIDs::Intersects(const TColumnIDSet& columns) const { return (m_columns & columns).any(); }

uint8_t CColumnIDs::GetColumnPosition(int id) {
  if (!m_positionsValid) {
    // With identifiers 0, 4 and 12 selected, these get positions 1, 2 and 3 and the other entries
    // 255.
    uint8_t next = 1;
    for (int n = 0; n < kInternColumnIdCount; ++n)
      m_positions[n] = m_columns.test(static_cast<size_t>(n)) ? next++ : kNotSelected;
    m_positionsValid = true;
  }
  // An identifier out of range gets an answer here, whereas HasColumn throws for it.
  if (id < 0 || id > kMaxInternColumnID) return kNotSelected;
  return m_positions[id];
}

const CColumn& CColumnIDs::LookUp(int id) const {
  const CColumn* column = GetRegistry().GetColumn(id);
  if (!column)
    detail::ThrowEngineError("CColumnIDs::GetColumnString", "Fatal error: could not get column for Flag",
                             static_cast<int32_t>(0x80000000u));
  return *column;
}

void CColumnIDs::GetColumnString(std::wostream& out) const { GetColumnString(out, ovdbaggPlain); }

void CColumnIDs::GetColumnString(std::wostream& out, int aggregateKind) const {
  static const wchar_t* const kAggregates[] = {nullptr, L"SUM(", L"MIN(", L"MAX(", L"AVG("};
  bool first = true;
  for (int id = 0; id < kInternColumnIdCount; ++id) {
    if (!m_columns.test(static_cast<size_t>(id))) continue;
    const CColumn& column = LookUp(id);
    if (aggregateKind < 0 || aggregateKind > 4)
      detail::ThrowEngineError("CColumnIDs::GetColumnString", "unknown stat type", static_cast<int32_t>(0x8000000Bu));
    if (!first) out << L",";
    first = false;
    if (aggregateKind == ovdbaggPlain)
      out << column.GetName();
    else
      out << kAggregates[aggregateKind] << column.GetName() << L")";
  }
}

void CColumnIDs::GetJoinString(std::wostream& out) const {
  TJoinTextSet written;
  GetJoinString(out, written);
}

void CColumnIDs::GetJoinString(std::wostream& out, TJoinTextSet& written) const {
  const CColumnsAndTables& registry = GetRegistry();
  const wchar_t* volumeJoin = registry.m_T_Volume.GetJoinText();
  const wchar_t* directoryJoin = registry.m_T_Directory.GetJoinText();
  for (int id = 0; id < kInternColumnIdCount; ++id) {
    if (!m_columns.test(static_cast<size_t>(id))) continue;
    const wchar_t* join = LookUp(id).GetTableJoin();
    // A null join marks a column that needs no further table, such as those of T_Files.
    if (!join || written.count(join)) continue;
    // T_Volume is reached through C_RefVolumeID of T_Directory, whose join
    // must therefore come first.
    if (join == volumeJoin && !written.count(directoryJoin)) {
      // Selecting only ovdbciDrive (6) thus writes the T_Directory join and then the T_Volume
      // join. Recording the first keeps a later directory column, such as 32, from adding it
      // again.
      out << directoryJoin;
      written.insert(directoryJoin);
    }
    out << join;
    written.insert(join);
  }
}

}  // namespace ovdba
