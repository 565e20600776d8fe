#pragma once
// Query conditions: engine objects that write the WHERE condition of a
// statement over the library's files, and for some kinds the FROM part that
// the condition needs. Callers build them with the factories of
// IOVDBCondition, combine them with AND and OR and hand them to a query
// (CRead), to the bulk update of the update object or to a change watch.
//
// Values never go into the statement text: every condition holds its text
// with "?" placeholders and the ordered values of those placeholders
// (CSqlParameters, Errors.h); writing a condition appends both to the
// statement's CSqlStream, so a combined condition's parameters follow the
// order of its text.
//
// Where Firebird cannot type a placeholder by itself (a text that is given
// a collation, "UPPER(?  COLLATE ...)"), the placeholder is written as
// CAST(? AS VARCHAR(8191) CHARACTER SET UTF8).

#include <cstdint>
#include <vector>

#include "database/ColumnIds.h"
#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "database/OVDBAccess.h"
#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace IBPP {
class EventInterface;
}

namespace ovdba {

class CDBAccess;
class CDBFileInfo;

// Comparators of column conditions.
enum TComparator : int {
  ovdbcmpEqual = 0,
  ovdbcmpNotEqual = 1,
  ovdbcmpLess = 2,
  ovdbcmpGreater = 3,
  ovdbcmpLessEqual = 4,
  ovdbcmpGreaterEqual = 5,
  ovdbcmpContaining = 6,
  ovdbcmpNotContaining = 7,
  ovdbcmpStarting = 8,
  ovdbcmpNotStarting = 9,
  ovdbcmpContainsNot = 10,
};

// Resolutions of time conditions.
enum TTimeResolution : int {
  ovdbtresExact = 0,
  ovdbtresDay = 1,
  ovdbtresMonth = 2,
  ovdbtresYear = 3,
};

// Operators of IOVDBCondition::Combine: 0 AND, anything else OR.
enum TConditionOperator : int {
  ovdbopAnd = 0,
  ovdbopOr = 1,
};

// Column identifier 45 has no column: text conditions use it for the name
// of a category the file is assigned to.
constexpr int ovdbciCategoryName = 45;

class IOVDBCondition : public IOVDBABase {
 public:
  // Without a column set: the condition alone. With the query's column set:
  // the FROM source the condition needs, the joins of the query's columns,
  // " WHERE " and the condition. Text and parameters go into the stream.
  virtual void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) = 0;
  // Prepares what the condition needs before a statement uses it.
  virtual void Prepare(CDBAccess* connection) = 0;
  // A query that uses the condition starts watching its rows.
  virtual void OnWatch(CDBAccess* connection, IBPP::EventInterface* sink) = 0;
  // The columns the condition refers to.
  virtual void GetConditionColumns(TOVDBColumnsOfInterest& columns) = 0;

  // ---- factories ----
  // Each stores the new condition in *out with one reference and returns 0;
  // 0x80000006 when it cannot be allocated, or the code named. Those that
  // work "on a connection" first take the calling thread's connection from
  // the access map (its lookup's result without one); an exception inside
  // goes to that connection's exception rule, *out is null and the rule's
  // result is returned.
  static HRESULT ConstructNumberColumn(IOVDBCondition** out, int column, LONG value, TComparator comparator);
  static HRESULT ConstructNumberColumnOrNull(IOVDBCondition** out, int column, const LONG* value,
                                               TComparator comparator);
  static HRESULT ConstructInt64Column(IOVDBCondition** out, int column, const LONGLONG* value, TComparator comparator);
  static HRESULT ConstructFloatColumn(IOVDBCondition** out, int column, float value, TComparator comparator);
  static HRESULT ConstructTextColumn(IOVDBCondition** out, int column, const wchar_t* text, TComparator comparator,
                                     BOOL caseSensitive);
  // time: local time, or null.
  static HRESULT ConstructTimeColumn(IOVDBCondition** out, int column, const SYSTEMTIME* time,
                                     TComparator comparator, int resolution);
  // Two extension conditions combined with OR merge into the first one
  // (which is the result, with one more reference); anything else gives a
  // combined condition. AND stays AND.
  static HRESULT Combine(IOVDBCondition** out, IOVDBCondition* first, IOVDBCondition* second, int op);

  static HRESULT ConstructDirectoryOnVolume(IOVDBCondition** out, const wchar_t* directory, int volumeId);
  static HRESULT ConstructDirectory(IOVDBCondition** out, const wchar_t* folderPath);
  // The files of the folder and of every folder below it, on its volume
  // (fixed, removable and CD drives).
  static HRESULT ConstructDirectoryTree(IOVDBCondition** out, const wchar_t* folderPath);
  static HRESULT ConstructFile(IOVDBCondition** out, const wchar_t* filePath);
  static HRESULT ConstructFileOnVolume(IOVDBCondition** out, const wchar_t* filePath, DWORD serial,
                                       const wchar_t* drive, int location);
  static HRESULT ConstructExtension(IOVDBCondition** out, const wchar_t* extension);
  static HRESULT ConstructMediatype(IOVDBCondition** out, int mediatypeMask);
  static HRESULT ConstructLocation(IOVDBCondition** out, int directoryTypeMask, int locationKind);
  static HRESULT ConstructFavouriteSongs(IOVDBCondition** out, BOOL excludeFlagged);
  static HRESULT ConstructPathCompare(IOVDBCondition** out, const wchar_t* path, TComparator comparator);
  static HRESULT ConstructVisibility(IOVDBCondition** out, int hiddenFileFlags, BOOL allUsers);
};

// ---- the condition classes ---------------------------------------------------

// Text with placeholders and their values.
struct CSqlFragment {
  std::wstring text;
  CSqlParameters params;

  void Clear() {
    text.clear();
    params.Clear();
  }
  void WriteTo(CSqlStream& stream) const;
};

class CBaseCondition : public TOVDBRefCounted<IOVDBCondition> {
 public:
  CBaseCondition() = default;
  ~CBaseCondition() override = default;

  // Plain writing: "(" text ")", or " T_Files ", the joins, " WHERE ("
  // text ")" with a column set.
  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void Prepare(CDBAccess* connection) override;
  void OnWatch(CDBAccess* connection, IBPP::EventInterface* sink) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;

  const CSqlFragment& GetConditionText() const { return m_condition; }
  void SetConditionText(const CSqlFragment& fragment) { m_condition = fragment; }

  // True when the source written with a column set selects exactly the
  // rows of " T_Files " with the joins and the plain condition, so that a
  // sorted query may read from it too. False for sources that add or drop
  // rows (the favourites' own table, the stream rows) and for the plain one.
  virtual bool OwnSourceKeepsRows() const { return false; }

 protected:
  void WritePlain(CSqlStream& stream, CColumnIDs* columns) const;

  CSqlFragment m_condition;
  TOVDBColumnsOfInterest m_columns;
};

class CColumnCnd : public CBaseCondition {
 public:
  // collation: the clause of the file-system collation (" COLLATE
  // UTF8_FILESYS_OV") used by case-insensitive text conditions; by default
  // the one of the library schema.
  CColumnCnd();
  explicit CColumnCnd(const OvString& collation);

  // Fill the condition; each raises CIBPPExtensionException (context
  // "CColumnCnd::Set"): 0x8000000B for bad comparators, NaN, texts that are
  // no numbers, bad resolutions and failed time conversions; 0x80000004 for
  // columns the form does not support.
  void Set(int column, const LONG* value, TComparator comparator);
  void Set(int column, const LONGLONG* value, TComparator comparator);
  void Set(int column, float value, TComparator comparator);
  void Set(int column, const wchar_t* text, TComparator comparator, BOOL caseSensitive);
  void Set(int column, const SYSTEMTIME* time, TComparator comparator, int resolution);

  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;

  int GetColumn() const { return m_column; }
  const CSqlFragment& GetOwnSource() const { return m_ownSource; }
  const CSqlFragment& GetOwnWhere() const { return m_ownWhere; }

  // The comparator as text, for a value or for null.
  static const wchar_t* ComparatorText(TComparator comparator, bool isNull);

 private:
  void Begin(int column, TComparator comparator, bool isNull);
  void SetNullableInt(int column, const LONG* value, TComparator comparator);
  void SetFlags(const wchar_t* name, const LONG* value, TComparator comparator, CSqlFragment& out);
  void SetYear(const wchar_t* text, TComparator comparator);

  int m_column = -1;
  OvString m_sCollation;
  CSqlFragment m_ownSource;
  CSqlFragment m_ownWhere;
};

class CCombinedCondition : public CBaseCondition {
 public:
  // Parts that are not engine conditions count as missing.
  CCombinedCondition(IOVDBCondition* first, IOVDBCondition* second, int op);
  ~CCombinedCondition() override;

  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void OnWatch(CDBAccess* connection, IBPP::EventInterface* sink) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;

  CBaseCondition* GetFirst() const { return m_pFirst; }
  CBaseCondition* GetSecond() const { return m_pSecond; }
  int GetOperator() const { return m_nOperator; }

 private:
  CBaseCondition* m_pFirst = nullptr;   // counted
  CBaseCondition* m_pSecond = nullptr;  // counted
  int m_nOperator;
};

// One or more extensions (merged by OR). The merged form selects the
// extension rows by an EXISTS over T_Extension with the combined texts as
// parameters; a view of them cannot be made, as a view's text cannot carry
// parameters.
class CExtensionCnd : public CBaseCondition {
 public:
  explicit CExtensionCnd(const wchar_t* extension);

  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;

  // Appends " OR " and the other condition's extension text.
  void Merge(const CExtensionCnd& other);
  int GetMergedCount() const { return m_nMerged; }
  const CSqlFragment& GetExtensionText() const { return m_extension; }

 private:
  int m_nMerged = 1;
  CSqlFragment m_extension;
};

class CLocationCnd : public CBaseCondition {
 public:
  CLocationCnd(int directoryTypeMask, int locationKind);
  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;

 private:
  int m_nLocationKind;
  int m_nDirectoryTypeMask;
};

class CMediatypeCondition : public CBaseCondition {
 public:
  explicit CMediatypeCondition(int mediatypeMask);
  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;
};

class CFavouriteSongsCondition : public CBaseCondition {
 public:
  explicit CFavouriteSongsCondition(BOOL excludeFlagged);
  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;
};

class CDirectoryCnd : public CBaseCondition {
 public:
  // The directory with the given volume row.
  CDirectoryCnd(const OvString& directory, int volumeId);
  // The folder on its volume, described by its path description.
  explicit CDirectoryCnd(const CDBFileInfo& folder);
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;
};

// The files of a folder and of every folder below it, on the folder's
// volume: the folders whose text starts with the folder's, compared as the
// library compares paths. Read with the query's columns it drives the
// query from the folder rows (the files of each by their folder's key).
class CDirectoryTreeCnd : public CBaseCondition {
 public:
  CDirectoryTreeCnd(const CDBFileInfo& folder, const OvString& collation);
  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;
  bool OwnSourceKeepsRows() const override { return true; }

 private:
  CSqlFragment m_ownWhere;
};

class CFileCnd : public CBaseCondition {
 public:
  // The file of the description on the given volume (location 1 to 4).
  CFileCnd(const CDBFileInfo& file, DWORD serial, const OvString& drive, DWORD location);
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;
};

// The file of a path description on the volume its volume condition
// selects (the update object's way to its row).
class CLocalFileCnd : public CBaseCondition {
 public:
  explicit CLocalFileCnd(const CDBFileInfo& file);
  void GetConditionColumns(TOVDBColumnsOfInterest& columns) override;
};

class CVisibilityCnd : public CBaseCondition {
 public:
  // userId: the connection's user identifier (used when !allUsers).
  CVisibilityCnd(int hiddenFileFlags, BOOL allUsers, int16_t userId);
};

class CPathCnd : public CBaseCondition {
 public:
  CPathCnd() = default;
  // Fills the condition; false for a comparator without a rule (10), after
  // the log line. Raises "Invalid comparator!" above 10.
  bool Set(const wchar_t* path, TComparator comparator, const OvString& collation);
  // The subtree of a folder ("starting"), read with the query's columns,
  // starts from the folder rows whose text starts with the folder's and
  // takes the files of each by their folder's key; the other comparisons
  // read T_Files with the plain condition.
  void WriteCondition(CDBAccess* connection, CSqlStream& stream, CColumnIDs* columns) override;
  bool OwnSourceKeepsRows() const override { return m_bSubtree; }

 private:
  bool m_bSubtree = false;
  CSqlFragment m_ownWhere;
};

// The engine's own condition behind an interface, or null.
CBaseCondition* AsEngineCondition(IOVDBCondition* condition);

}  // namespace ovdba
