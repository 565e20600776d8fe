/*
 * Builds and runs the DECLARE EXTERNAL FUNCTION statements for functions not found in
 * RDB$FUNCTIONS. The collection supplies the lookup query and registers its members, and Create
 * then works on each member through the virtual DeclareText.
 */
#include "database/UserDefinedFunctions.h"

#include "database/detail/SchemaSupport.h"

namespace ovdba {

std::wstring CUserDefinedFunction::DeclareText() const {
  return std::wstring(L"DECLARE EXTERNAL FUNCTION ") + m_name + L" " + m_declaration;
}

// Firebird folds unquoted names to upper case, so SQL calling these functions must quote the name
// too, as in "bin_or"(1, 2).
std::wstring CUserDefinedFunction_old::DeclareText() const {
  return std::wstring(L"DECLARE EXTERNAL FUNCTION \"") + m_name + L"\" " + m_declaration;
}

// Relies on the found mark being set beforehand; declaring an existing function again would fail.
void CUserDefinedFunction::Create(IBPP::Statement& statement, CDBAccess* /*connection*/) {
  if (IsFound()) return;
  const std::wstring sql = DeclareText();
  if (detail::SchemaLogEnabled(4)) detail::SchemaLog(4, L"CUserDefinedFunction::Create: " + sql);
  detail::ExecuteSql(statement, sql);
}

CUserDefinedFunctions::CUserDefinedFunctions()
    : CNamedObjects(L"SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS"),
      m_getExactTimestamp(L"getExactTimestamp",
                          L"TIMESTAMP RETURNS PARAMETER 1 ENTRY_POINT 'getExactTimestamp' MODULE_NAME 'fbudf';"),
      m_bin_or(L"bin_or", L"INTEGER, INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_bin_or' MODULE_NAME 'ib_udf';"),
      m_bin_and(L"bin_and",
                L"INTEGER, INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_bin_and' MODULE_NAME 'ib_udf';"),
      m_substr(L"substr", L"CSTRING(1024), SMALLINT, SMALLINT RETURNS CSTRING(1024) FREE_IT "
                          L"ENTRY_POINT 'IB_UDF_substr' MODULE_NAME 'ib_udf';"),
      m_strlen(L"strlen", L"CSTRING(8092) RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';"),
      m_getExactTimestampUTC(
          L"getExactTimestampUTC",
          L"TIMESTAMP RETURNS PARAMETER 1 ENTRY_POINT 'getExactTimestampUTC' MODULE_NAME 'fbudf';") {
  // The casts give the braced list a single pointer type, without which it could not be deduced.
  // The pointers refer to members, so they are valid only as long as this object.
  for (CUserDefinedFunction* f :
       {&m_getExactTimestamp, static_cast<CUserDefinedFunction*>(&m_bin_or),
        static_cast<CUserDefinedFunction*>(&m_bin_and), &m_substr, &m_strlen, &m_getExactTimestampUTC})
    Add(f);
}

}  // namespace ovdba
