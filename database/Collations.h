#pragma once
// The file-system collation UTF8_FILESYS_OV: names of files, folders,
// extensions, volumes and users compare without regard to case, the way the
// Windows file system compares them. It is created on the database itself
// from the UNICODE collation with the case-insensitive attribute, so the
// server needs no character-set configuration of its own.

#include "database/NamedObject.h"

namespace ovdba {

class CCollation : public CNamedObject {
 public:
  CCollation(const wchar_t* name, const wchar_t* charset, const wchar_t* definition)
      : CNamedObject(name), m_charset(charset), m_definition(definition) {}
  ~CCollation() override = default;
  // "CREATE COLLATION name FOR charset definition" when missing.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  std::wstring CreateText() const;
  const wchar_t* GetCharset() const { return m_charset; }

 private:
  const wchar_t* m_charset;
  const wchar_t* m_definition;
};

class CCollations : public CNamedObjects {
 public:
  CCollations();
  CCollation m_UTF8_FILESYS_OV;
};

}  // namespace ovdba
