/*
 * Turns a filter's condition into an engine read, and steps back and forth over the rows of such a
 * read. OpenRead builds the read and adds the sort entries in the order they were appended;
 * GetCount goes through it unsorted. The cursor takes a read the caller has executed, keeps the
 * fetched rows and asks the read for more only after the last kept one.
 */
#include "maintenance/LibraryFilter.h"

#include "appgui/ListColumnTable.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;

CDatabaseFilterBase::CDatabaseFilterBase(int kind, const wchar_t* name)
    : m_name(name != nullptr ? name : L""), m_kind(kind), m_sort(std::make_shared<std::vector<SortEntry>>()) {}

bool CDatabaseFilterBase::OpenRead(TOVDBPtr<IOVDBRead>& read, bool sorted) {
  // The caller's pointer is emptied here and set only after the last sort entry is accepted, so a
  // failure leaves it null.
  read.Clear();
  TOVDBPtr<IOVDBCondition> condition = GetCondition();
  if (!condition) return false;
  TOVDBPtr<IOVDBRead> made;
  if (IOVDBRead::Construct(condition.Get(), &made) != 0 || !made) return false;
  if (sorted)
    for (const SortEntry& entry : *m_sort)
      if (made->AddSortOrder(entry.column, entry.descending ? TRUE : FALSE) != 0) return false;
  read = made;
  return true;
}

bool CDatabaseFilterBase::GetCount(DWORD& count) {
  TOVDBPtr<IOVDBRead> read;
  if (!OpenRead(read, false)) return false;
  DWORD rows = 0;
  if (read->Count(rows) != 0) return false;
  count = rows;
  return true;
}

void CDatabaseFilterBase::AddSortOrder(int column, bool descending) { m_sort->push_back({column, descending}); }

bool CDynamicListboxFilter::GetDisplaySort(int& listColumn, bool& descending) const {
  for (const SortEntry& entry : *m_sort) {
    const int kind = CListColumnTable::Instance().FindKindByCode(entry.column);
    // A library column that no list column shows is passed over, and the next entry gets its
    // chance.
    if (kind == eColKindCount) continue;
    listColumn = kind;
    descending = entry.descending;
    return true;
  }
  return false;
}

CDatabaseFilter::CDatabaseFilter(IOVDBCondition* condition, int kind, const wchar_t* name)
    : CDatabaseFilterBase(kind, name), m_condition(condition) {}

// ---- the result cursor ----

void CLibraryResultCursor::SetRead(IOVDBRead* read) { m_read = read; }

bool CLibraryResultCursor::Next(TOVDBPtr<IOVDBDataSet>& row) {
  if (m_position < m_rows.size()) {
    ++m_position;
    row = m_rows[m_position - 1];
    return static_cast<bool>(row);
  }
  // Every delivered row was visited: one more from the read.
  TOVDBPtr<IOVDBDataSet> fetched;
  if (m_read && m_read->Fetch(&fetched) == 0 && fetched) {
    m_rows.push_back(fetched);
    m_position = m_rows.size();
    row = fetched;
    return true;
  }
  // Past the end: the next step back hands out the last row again.
  m_read.Clear();
  // With three rows this gives 4, so Previous steps to 3 and hands out the third row again.
  m_position = m_rows.size() + 1;
  return false;
}

bool CLibraryResultCursor::Previous(TOVDBPtr<IOVDBDataSet>& row) {
  // At position 1 the first row is current, so the position stays there.
  if (m_rows.empty() || m_position <= 1) return false;
  if (m_position > m_rows.size() + 1) m_position = m_rows.size() + 1;
  --m_position;
  row = m_rows[m_position - 1];
  return true;
}

void CLibraryResultCursor::Clear() {
  m_rows.clear();
  m_read.Clear();
  m_position = 0;
}
