#pragma once
// The locked intrusive list with a cursor that holds a chain's members, an
// effect's presets and its parameter buffers. The list lock guards single
// link and cursor steps only; nothing is ever called with it held.
// BeginEnum/EndEnum save and restore the main cursor, so an inner walk (also
// a member calling back into its chain) leaves an outer walk's place alone.

#include <vector>

#include "platform/win32/kernel/Sync.h"

struct CMRListElem {
  CMRListElem* next;
  CMRListElem* prev;
  void* data;  // in the head node: unused, the cursor is kept beside it
};

class CMRListBase {
public:
  explicit CMRListBase(bool lockWhileEnumerating = false);
  ~CMRListBase();
  CMRListBase(const CMRListBase&) = delete;
  CMRListBase& operator=(const CMRListBase&) = delete;

  int GetCount() const { return m_count; }
  bool AddHeadRaw(void* data);
  bool AddTailRaw(void* data);
  bool InsertAfterCursorRaw(void* data);
  void* ReplaceAtCursorRaw(void* data);
  void* RemoveAtCursorRaw();
  void* GetFirstRaw(bool second = false);
  void* GetNextRaw(bool second = false);
  void* GetPrevRaw(bool second = false);
  void* GetLastRaw(bool second = false);
  void* GetCurrentRaw(bool second = false) const;
  void BeginEnum();
  void EndEnum();

private:
  void Enter() { EnterCriticalSection(&m_lock); }
  void Leave() { LeaveCriticalSection(&m_lock); }
  bool Contains(const CMRListElem* node) const;
  CMRListElem*& Cursor(bool second) { return second ? m_second : m_cursor; }

  CMRListElem m_head;
  CMRListElem* m_cursor;
  int m_count = 0;
  bool m_lockFlag;
  std::vector<CMRListElem*> m_savedCursors;
  int m_depth = 0;
  int m_nesting = 0;
  CMRListElem* m_second;
  CRITICAL_SECTION m_lock;
};

template <class T>
class CMRList : public CMRListBase {
public:
  using CMRListBase::CMRListBase;
  bool AddHead(T* data) { return AddHeadRaw(data); }
  bool AddTail(T* data) { return AddTailRaw(data); }
  bool InsertAfterCursor(T* data) { return InsertAfterCursorRaw(data); }
  T* ReplaceAtCursor(T* data) { return static_cast<T*>(ReplaceAtCursorRaw(data)); }
  T* RemoveAtCursor() { return static_cast<T*>(RemoveAtCursorRaw()); }
  T* GetFirst(bool second = false) { return static_cast<T*>(GetFirstRaw(second)); }
  T* GetNext(bool second = false) { return static_cast<T*>(GetNextRaw(second)); }
  T* GetPrev(bool second = false) { return static_cast<T*>(GetPrevRaw(second)); }
  T* GetLast(bool second = false) { return static_cast<T*>(GetLastRaw(second)); }
  T* GetCurrent(bool second = false) const { return static_cast<T*>(GetCurrentRaw(second)); }
};
