#pragma once
// The browse history: the places visited, oldest first, each entry holding
// one reference, with a current position for back and forward. The main
// window keeps two (limits 20 and 40) and stores the second per user under
// "WorkHistory" (keys "Path_%d" and "ID_%d"). GUI thread only, no lock.

#include "foundation/OvString.h"
#include "platform/mfc/Collections.h"

class CBrowseFileInfo;
class CBFISimple;
class CFileInfo;

class CBrowseHistoryList {
 public:
  CBrowseHistoryList();
  virtual ~CBrowseHistoryList();
  CBrowseHistoryList(const CBrowseHistoryList&) = delete;
  CBrowseHistoryList& operator=(const CBrowseHistoryList&) = delete;

  // False (nothing changes) when the current entry is the same place;
  // otherwise older copies go, the record is appended (AddRef), the oldest
  // entry goes beyond the limit and the new one becomes current.
  bool Add(CBrowseFileInfo* record);
  // A CBFISimple of the path (owned by the list), or null when not added.
  CBFISimple* AddFolder(const wchar_t* path, int kind, CFileInfo* record);
  CBrowseFileInfo* GoTo(int index);
  CBrowseFileInfo* Step(bool back);
  // The neighbour's display name without moving; false when there is none.
  bool PeekStepName(bool back, OvOSAL::OvString* name) const;
  CBrowseFileInfo* GoToLastRegularEntry();
  void SetMaxCount(int count);
  void ReleaseAll();
  void Load(const wchar_t* section);
  void Save(const wchar_t* section);

  int GetCount() const { return static_cast<int>(m_entries.GetSize()); }
  int GetMaxCount() const { return m_nMaxCount; }
  int GetCurrentIndex() const { return m_nCurrent; }
  CBrowseFileInfo* GetAt(int index) const;

  // The work history's kind that the last regular entry skips.
  static constexpr int kWorkHistoryKind = 2956;

 private:
  void RemoveEntry(int index);

  int m_nMaxCount = 10;
  int m_nCurrent = -1;
  CPtrArray m_entries;
};
