#pragma once
// The integrity rules of the library database: 76 constraints (primary,
// unique and foreign keys and one check) and 12 indexes. Verification adds a
// missing constraint, drops and adds again one whose stored version is
// lower, and creates missing indexes. For unique keys on columns that allow
// NULL it then rewrites the rows whose key columns are all NULL, so that the
// tables' update triggers see them. Both lists also find the objects that
// lie on a column, so that the column can be changed.
//
// UK_TDirectory is a unique key over a VARCHAR(815) name in the case-
// insensitive file-system collation, whose index key would be larger than
// Firebird allows (a quarter of the page). It is kept as a unique index of
// the same name over the upper-case name in the binary UTF8 collation and
// the volume, which gives the same uniqueness within the key limit; a
// violation names UK_TDIRECTORY just as the key would.

#include <memory>
#include <vector>

#include "database/StoredProcedures.h"

namespace ovdba {

class CConstraint : public CStoredProcedure {
 public:
  CConstraint(int requiredVersion, const wchar_t* name, const wchar_t* table, const wchar_t* definition,
              const wchar_t* kindText)
      : CStoredProcedure(requiredVersion, name, L""), m_table(table), m_definition(definition), m_kind(kindText) {}
  ~CConstraint() override = default;

  // Drops (when outdated) and adds; then stores the version on the key's
  // index.
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  // Drops the constraint when the database has it.
  void Drop(IBPP::Statement& statement) override;
  // True when the constraint lies on that column of that table; a foreign
  // key also answers for the column it references.
  virtual bool IsOnColumn(const wchar_t* table, const wchar_t* column) const;

  const wchar_t* GetTable() const { return m_table; }
  const wchar_t* GetDefinition() const { return m_definition; }
  const wchar_t* GetKindText() const { return m_kind; }
  // "ALTER TABLE t ADD CONSTRAINT name kind definition"
  virtual std::wstring AddStatement() const;

 protected:
  // Step 1 of Create for an outdated constraint.
  virtual void DropOutdated(IBPP::Statement& statement);

  const wchar_t* m_table;
  const wchar_t* m_definition;
  const wchar_t* m_kind;
};

class CPrimKeyConstraint : public CConstraint {
 public:
  CPrimKeyConstraint(int v, const wchar_t* name, const wchar_t* table, const wchar_t* definition)
      : CConstraint(v, name, table, definition, L" PRIMARY KEY ") {}
};

class CUnqConstraint : public CConstraint {
 public:
  CUnqConstraint(int v, const wchar_t* name, const wchar_t* table, const wchar_t* definition)
      : CConstraint(v, name, table, definition, L" UNIQUE ") {}
};

class CForeignKeyConstraint : public CConstraint {
 public:
  CForeignKeyConstraint(int v, const wchar_t* name, const wchar_t* table, const wchar_t* definition)
      : CConstraint(v, name, table, definition, L" foreign key ") {}
};

class CCheckConstraint : public CConstraint {
 public:
  CCheckConstraint(int v, const wchar_t* name, const wchar_t* table, const wchar_t* definition)
      : CConstraint(v, name, table, definition, L" CHECK ") {}
};

// A unique key on columns in which NULL is allowed.
class CUnqConstraintOnNullEnabled : public CUnqConstraint {
 public:
  using CUnqConstraint::CUnqConstraint;
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  // UPDATE t SET c=NULL WHERE c IS NULL (for every key column). A table that
  // does not exist yet is logged and ignored.
  void RefreshNullRows(IBPP::Statement& statement);
  std::wstring RefreshStatement() const;
};

// A unique key kept as a unique computed index (see above).
class CUnqIndexConstraint : public CUnqConstraint {
 public:
  CUnqIndexConstraint(int v, const wchar_t* name, const wchar_t* table, const wchar_t* definition,
                      const wchar_t* computedBy)
      : CUnqConstraint(v, name, table, definition), m_computedBy(computedBy) {}
  void Drop(IBPP::Statement& statement) override;
  std::wstring AddStatement() const override;

 protected:
  void DropOutdated(IBPP::Statement& statement) override { Drop(statement); }

 private:
  const wchar_t* m_computedBy;
};

class CConstraints : public CNamedObjects {
 public:
  CConstraints();
  ~CConstraints() override;

  // Appends, in list order, every constraint on the column; true.
  bool FindConstraintsOnColumn(const wchar_t* table, const wchar_t* column, std::vector<CConstraint*>& out) const;
  // RefreshNullRows of every null-enabled unique key that was missing or
  // outdated at the last read (or of all of them with force).
  void UpdateNullEnabledUniques(IBPP::Transaction transaction, IBPP::Database database, bool force);
  CConstraint* FindConstraint(const std::wstring& name) const { return static_cast<CConstraint*>(Find(name)); }

 private:
  std::vector<std::unique_ptr<CConstraint>> m_constraints;
};

class CIndex : public CNamedObject {
 public:
  CIndex(const wchar_t* name, const wchar_t* table, const wchar_t* columnText, const wchar_t* createVerb)
      : CNamedObject(name), m_table(table), m_columnText(columnText), m_verb(createVerb) {}
  ~CIndex() override = default;
  void Create(IBPP::Statement& statement, CDBAccess* connection) override;
  void Drop(IBPP::Statement& statement) override;
  // The table must match (without regard to case) and the column name must
  // stand between separators of the column text (blanks, commas and
  // parentheses).
  bool IsOnColumn(const wchar_t* table, const wchar_t* column) const;
  std::wstring CreateStatement() const;
  const wchar_t* GetTable() const { return m_table; }

 private:
  const wchar_t* m_table;
  const wchar_t* m_columnText;
  const wchar_t* m_verb;
};

class CIndexes : public CNamedObjects {
 public:
  CIndexes();
  ~CIndexes() override;
  bool FindIndexesOnColumn(const wchar_t* table, const wchar_t* column, std::vector<CIndex*>& out) const;

 private:
  std::vector<std::unique_ptr<CIndex>> m_indexes;
};

}  // namespace ovdba
