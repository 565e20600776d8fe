#pragma once
// Grouped views: which albums, artists, genres, folders, extensions,
// instruments, styles or years occur in the library (under a condition),
// with the number of files, the total size and the latest times of each
// group. CDBView is a query (CRead) whose statement becomes a temporary
// database view "DYN_VIEW_%04i", read with a plain SELECT and watched
// through triggers of its own ("<view>_INS_Trigger" and so on, posting
// "<view>_INS_Event" ...). CEnhancedGroupedView, the only kind that is
// created, replaces the view text by a GROUP BY over the reference columns
// of the requested name columns:
//
//   CREATE VIEW DYN_VIEW_0042 (C_Count,C_Creationtime,C_LastWriteTime,
//     C_Filesize,C_RefAlbumID) AS SELECT COUNT(C_RefDirectoryID),
//     MAX(C_CREATIONTIME),MAX(C_LASTWRITETIME),SUM(C_Filesize),C_RefAlbumID
//     FROM T_Files WHERE (...) GROUP BY C_RefAlbumID
//
// and reads it with the joins of the columns of interest:
//
//   SELECT C_Album,C_RefAlbumID FROM DYN_VIEW_0042 LEFT JOIN T_Album ON ...
//
// Per group, C_Filesize reads the total size, C_CreationTime and
// C_LastWriteTime the latest times; Count gives the number of groups.
//
// A view's text is DDL and takes no parameters: the condition's values are
// written into it as literals checked and quoted by detail::InlineParameters
// (detail/SqlLiteral.h). The view's text is fixed when it is created. The
// last reference drops the triggers and the view; what a failure leaves
// behind goes at the next start (CDBAccess::CleanupDynamicObjects).

#include <cstdint>
#include <string>

#include "database/Read.h"
#include "database/ReadEventTrigger.h"

namespace ovdba {

class CDBView : public CRead {
 public:
  // A view without database objects; the first Execute, Count or
  // WatchEvent creates it. The first view number is pseudo-random, 0..9999.
  CDBView(CDBAccess* connection, IOVDBCondition* condition);
  // Drops triggers and view (at most 20 attempts, then left to the clean-up).
  ~CDBView() override;

  // In the repetition frame: Execute_intern, Count_intern.
  HRESULT Execute(int unused) override;
  HRESULT Count(DWORD& count) override;
  HRESULT WatchEvent_intern(int kinds, std::shared_ptr<CDBEvent> sink) override;

  // The CREATE VIEW text (the base: the query's own statement).
  virtual void CreateViewStatement(CSqlStream& sql);
  // Creates the view when needed, then executes the reading SELECT (raises).
  virtual void Execute_intern(CErrorStatus& status);
  // The number of rows (groups) of the view (raises).
  virtual DWORD Count_intern(CErrorStatus& status);
  // The reading SELECT.
  virtual void GetSelectStatement(CSqlStream& sql);

  const OvString& GetViewName() const { return m_sViewName; }
  uint16_t GetNextViewNumber() const { return m_nNextViewNumber; }
  // The number the next creation attempt takes.
  void SetNextViewNumber(uint16_t number) { m_nNextViewNumber = number; }
  const std::wstring& GetTemplate(int kind) const;

 protected:
  // The condition written without column set, its values as literals.
  std::wstring ConditionText();
  void ReleaseQueryStatement();

  OvString m_sViewName;
  uint16_t m_nNextViewNumber;
  const wchar_t* m_pszDropText = L"DROP VIEW ";
  std::wstring m_insertTemplate;
  std::wstring m_deleteTemplate;
  std::wstring m_updateTemplate;
};

class CEnhancedGroupedView : public CDBView {
 public:
  CEnhancedGroupedView(CDBAccess* connection, IOVDBCondition* condition);

  // On the given connection (IOVDBRead::ConstructEnhancedGroupedView does
  // the same on the calling thread's): 0 and one reference in *out, or
  // 0x80000006.
  static HRESULT Construct(CDBAccess* connection, IOVDBCondition* condition, IOVDBRead** out);

  // Adds the grouping pairs the set touches, then the set; DISTINCT is
  // never passed on.
  HRESULT AddColumnOfInterest(const TOVDBColumnsOfInterest& columns, BOOL distinct) override;
  using CRead::AddColumnOfInterest;

  void CreateViewStatement(CSqlStream& sql) override;
  void GetSelectStatement(CSqlStream& sql) override;
  // "C_RefAlbumID,C_RefArtistID,...,C_Year" for the name columns of interest.
  virtual void GetGroupColumns(std::wostream& out);
  virtual void GetFromClause(std::wostream& out);
  virtual void GetJoins(std::wostream& out);
};

// A trigger of a view: "%s_%s_Event" / "%s_%s_Trigger" from the view name
// and "INS", "UPD" or "DEL", the body from a template with "<view>" and
// "<event>" replaced.
class CViewEventTrigger : public CReadEventTrigger {
 public:
  CViewEventTrigger(CDBAccess* connection, const OvString& viewName, const wchar_t* kindText,
                    const std::wstring& bodyTemplate, IBPP::Statement& statement);

  static std::wstring FillTemplate(const std::wstring& bodyTemplate, const std::wstring& viewName,
                                   const std::wstring& eventName);
};

}  // namespace ovdba
