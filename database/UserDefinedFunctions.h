#pragma once
// The external functions the stored SQL calls, from the server's function
// libraries fbudf and ib_udf. bin_or and bin_and are declared under quoted
// lower-case names, which keeps them apart from the built-in BIN_OR and
// BIN_AND. A missing function is declared; an existing one is left alone.

#include "database/NamedObject.h"

namespace ovdba {

class CUserDefinedFunction : public CNamedObject {
 public:
  // declaration: everything after the name ("INTEGER, INTEGER RETURNS ...
  // ENTRY_POINT '...' MODULE_NAME '...';").
  CUserDefinedFunction(const wchar_t* name, const wchar_t* declaration)
      : CNamedObject(name), m_declaration(declaration) {}
  ~CUserDefinedFunction() override = default;
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  const wchar_t* GetDeclaration() const { return m_declaration; }
  // "DECLARE EXTERNAL FUNCTION name declaration"
  virtual std::wstring DeclareText() const;

 protected:
  const wchar_t* m_declaration;
};

// Declared with its name in double quotes (case-sensitive lower case).
class CUserDefinedFunction_old : public CUserDefinedFunction {
 public:
  using CUserDefinedFunction::CUserDefinedFunction;
  std::wstring DeclareText() const override;
};

class CUserDefinedFunctions : public CNamedObjects {
 public:
  CUserDefinedFunctions();

  CUserDefinedFunction m_getExactTimestamp;
  CUserDefinedFunction_old m_bin_or;
  CUserDefinedFunction_old m_bin_and;
  CUserDefinedFunction m_substr;
  CUserDefinedFunction m_strlen;
  CUserDefinedFunction m_getExactTimestampUTC;
};

}  // namespace ovdba
