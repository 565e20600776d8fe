#pragma once
// The filters through which file lists read library records: a filter names
// a set of records, opens a read of the engine that delivers them (sorted
// by its sort order when asked) and counts them. Filters are counted
// objects (CBrowseFileInfo): a new one has the count 0, whoever keeps it
// adds a reference.
//
// CLibraryResultCursor turns a forward-only read into a cursor that steps
// back and forth over the rows delivered so far.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Read.h"

class CListboxFilter : public CBrowseFileInfo {
 public:
  // A read that delivers the filter's records (not yet executed; the user
  // sets its columns); with `sorted` in the filter's sort order.
  virtual bool OpenRead(ovdba::TOVDBPtr<ovdba::IOVDBRead>& read, bool sorted) = 0;
  // The number of records the filter delivers.
  virtual bool GetCount(DWORD& count) = 0;
  // -1: no limit.
  virtual int GetMaxResults() const { return -1; }
};

class CDatabaseFilterBase : public CListboxFilter {
 public:
  struct SortEntry {
    int column;
    bool descending;
  };

  CDatabaseFilterBase(int kind, const wchar_t* name);

  LONG AddRef() override { return DoAddRef(); }
  LONG Release() override { return DoRelease(); }
  int GetKind() const override { return m_kind; }
  OvOSAL::OvString GetDisplayName() const override { return OvOSAL::OvString(m_name.c_str()); }
  void SetDisplayName(const wchar_t* name) override { m_name = name != nullptr ? name : L""; }

  bool OpenRead(ovdba::TOVDBPtr<ovdba::IOVDBRead>& read, bool sorted) override;
  bool GetCount(DWORD& count) override;

  void SetType(int kind) { m_kind = kind; }
  // The filter's condition with a reference for the caller; null when it
  // has none.
  virtual ovdba::TOVDBPtr<ovdba::IOVDBCondition> GetCondition() const = 0;

  // Appends one entry to the sort order (shared by copies of the filter).
  void AddSortOrder(int column, bool descending);
  const std::vector<SortEntry>& GetSortOrder() const { return *m_sort; }

 protected:
  std::wstring m_name;
  int m_kind;
  std::shared_ptr<std::vector<SortEntry>> m_sort;
};

// A filter over a fixed condition (null allowed: it then opens nothing).
class CDatabaseFilter : public CDatabaseFilterBase {
 public:
  CDatabaseFilter(ovdba::IOVDBCondition* condition, int kind, const wchar_t* name);
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> GetCondition() const override { return m_condition; }

 private:
  ovdba::TOVDBPtr<ovdba::IOVDBCondition> m_condition;
};

// The base of the dynamic playlists: each supplies its condition; the sort
// order they build is shown by the file lists where a list column can show
// it.
class CDynamicListboxFilter : public CDatabaseFilterBase {
 public:
  using CDatabaseFilterBase::CDatabaseFilterBase;
  // The first sort entry whose library column a list column shows: that
  // column kind and its direction; false when no entry has one.
  bool GetDisplaySort(int& listColumn, bool& descending) const;
};

// Steps forward and back through the rows of a read; each step forward
// past the rows seen fetches at most one more row. At the end the read is
// dropped, so later steps do not query the engine again.
class CLibraryResultCursor {
 public:
  CLibraryResultCursor() = default;
  ~CLibraryResultCursor() { Clear(); }
  CLibraryResultCursor(const CLibraryResultCursor&) = delete;
  CLibraryResultCursor& operator=(const CLibraryResultCursor&) = delete;

  // The read must be executed.
  void SetRead(ovdba::IOVDBRead* read);
  bool Next(ovdba::TOVDBPtr<ovdba::IOVDBDataSet>& row);
  bool Previous(ovdba::TOVDBPtr<ovdba::IOVDBDataSet>& row);
  void Clear();
  size_t GetRowCount() const { return m_rows.size(); }

 private:
  std::vector<ovdba::TOVDBPtr<ovdba::IOVDBDataSet>> m_rows;
  ovdba::TOVDBPtr<ovdba::IOVDBRead> m_read;
  // 0 is the place before the first row, n is row n - 1, and one past the
  // last row is the place after the end.
  size_t m_position = 0;
};
