#pragma once
// Named schema objects: every object the library database needs (tables and
// their columns, collations, generators, exceptions, external functions,
// procedures, constraints, indexes, triggers) is described by a named object,
// and the objects of one kind form a list. A list reads its system table,
// marks the objects that exist, and lets each object create or upgrade
// itself. A versioned object keeps its version as the text VERSION(n) in
// the RDB$DESCRIPTION blob of its system row.
//
// Firebird 3 refuses writes to its system tables, so versions are stored
// with COMMENT ON (an 80-byte binary literal: the text, then zero bytes),
// which gives the same blob the reader expects.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ibpp/Ibpp.h"

namespace ovdba {

class CDBAccess;

// Case-insensitive ordering of names (ASCII, as SQL identifiers are).
struct CNoCaseLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const;
};
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

class CNamedObject {
 public:
  explicit CNamedObject(const wchar_t* name) : m_name(name) {}
  virtual ~CNamedObject() = default;
  CNamedObject(const CNamedObject&) = delete;
  CNamedObject& operator=(const CNamedObject&) = delete;

  // The statement is positioned on the object's system-table row.
  virtual void OnFound(IBPP::Statement& statement);
  virtual void ResetFound() { m_found = 0; }
  // Creates or upgrades the object in the database when needed.
  virtual void Create(IBPP::Statement& statement, CDBAccess* connection) = 0;
  // Not supported unless a kind overrides it: engine exception 0x80000000
  // "not overridden" from "NamedObject::Drop".
  virtual void Drop(IBPP::Statement& statement);

  const wchar_t* GetName() const { return m_name; }
  bool IsFound() const { return m_found != 0; }

 protected:
  const wchar_t* m_name;
  int32_t m_found = 0;
};

class CNamedObjectVersioned : public CNamedObject {
 public:
  static constexpr int kVersionBlobSize = 80;

  CNamedObjectVersioned(int requiredVersion, const wchar_t* name)
      : CNamedObject(name), m_requiredVersion(requiredVersion), m_foundVersion(requiredVersion) {}

  // Marks found and, only when the required version is above 0, reads the
  // found version from column 2 of the row (NULL gives 0).
  void OnFound(IBPP::Statement& statement) override;

  int GetRequiredVersion() const { return m_requiredVersion; }
  int GetFoundVersion() const { return m_foundVersion; }
  // Whether the database holds this object at its required version.
  bool IsCurrent() const { return IsFound() && m_foundVersion >= m_requiredVersion; }

  // Reads the version of a description blob (none: 0).
  static int ReadVersion(IBPP::Blob blob);
  // The version of description bytes: 0 when fewer than 11 bytes, when they
  // do not begin with "VERSION(" or when no number follows.
  static int ParseVersion(const std::string& description);
  // "VERSION(n)" followed by zero bytes, 80 bytes in all.
  static std::string VersionBytes(int version);
  // The same as an SQL binary string literal: x'5645…00'.
  static std::string VersionLiteral(int version);

  // A blob on the statement's database and transaction holding the version
  // text of the required version; closed.
  IBPP::Blob MakeVersionBlob(IBPP::Statement& statement) const;
  // Stores the required version as the description of the object's system
  // row. objectKind is the COMMENT ON kind ("PROCEDURE", "INDEX",
  // "TRIGGER"); for a column, pass "COLUMN" and the table name. The found
  // version is not changed.
  void WriteVersion(IBPP::Statement& statement, const wchar_t* objectKind, const wchar_t* table = nullptr) const;

 protected:
  int32_t m_requiredVersion;
  int32_t m_foundVersion;
};

class CNamedObjects {
 public:
  explicit CNamedObjects(const wchar_t* catalogueQuery) : m_catalogueQuery(catalogueQuery) {}
  virtual ~CNamedObjects() = default;
  CNamedObjects(const CNamedObjects&) = delete;
  CNamedObjects& operator=(const CNamedObjects&) = delete;

  // A name already present keeps its first member; the member is appended
  // to the list either way.
  virtual void Add(CNamedObject* member);
  virtual void ResetFound();
  // Create of every member in list order; with partialCommit the
  // statement's transaction is committed and started again after each.
  virtual void CreateAll(IBPP::Statement& statement, CDBAccess* connection, bool partialCommit);
  // Runs the catalogue query; OnFound of every member named in column 1
  // (trimmed, without regard to case). Unknown names are ignored.
  virtual void ReadFound(IBPP::Statement& statement);

  // ResetFound, a statement on the transaction, ReadFound, CreateAll.
  void Verify(IBPP::Transaction transaction, CDBAccess* connection, bool partialCommit);

  CNamedObject* Find(const std::wstring& name) const;
  const std::vector<CNamedObject*>& Members() const { return m_members; }
  const wchar_t* GetCatalogueQuery() const { return m_catalogueQuery; }

 protected:
  std::map<std::wstring, CNamedObject*, CNoCaseLess> m_byName;
  std::vector<CNamedObject*> m_members;
  const wchar_t* m_catalogueQuery;
};

}  // namespace ovdba
