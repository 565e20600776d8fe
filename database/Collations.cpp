/*
 * Builds the CREATE COLLATION statement for the file-system collation and runs it only when the
 * collation has not already been found in the database.
 */
#include "database/Collations.h"

#include "database/detail/SchemaSupport.h"

namespace ovdba {

std::wstring CCollation::CreateText() const {
  std::wstring sql = std::wstring(L"CREATE COLLATION ") + m_name + L" FOR " + m_charset;
  // A null or empty definition adds nothing, so the statement then ends at the character set.
  if (m_definition && *m_definition) sql += std::wstring(L" ") + m_definition;
  return sql;
}

void CCollation::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsFound()) return;
  const std::wstring sql = CreateText();
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CCollation::Create: " + sql);
  detail::ExecuteSql(statement, sql);
}

CCollations::CCollations()
    : CNamedObjects(L"SELECT rdb$collation_name FROM rdb$collations"),
      m_UTF8_FILESYS_OV(L"UTF8_FILESYS_OV", L"UTF8", L"FROM UNICODE CASE INSENSITIVE") {
  Add(&m_UTF8_FILESYS_OV);
}

}  // namespace ovdba
