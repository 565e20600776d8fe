/*
 * Keeps a circular, doubly linked list around an embedded head node, so linking and unlinking need
 * no special case for an empty list or its ends. Two cursors move through the ring independently,
 * and one resting on the head has no current element. The Get steps move a cursor and return the
 * data it lands on, while insert, replace and remove work at the main cursor. The list owns its
 * nodes but not the data they carry.
 */
#include "effects/MRList.h"

CMRListBase::CMRListBase(bool lockWhileEnumerating) : m_lockFlag(lockWhileEnumerating) {
  m_head.next = m_head.prev = &m_head;
  m_head.data = nullptr;
  m_cursor = m_second = &m_head;
  m_savedCursors.reserve(8);
  InitializeCriticalSection(&m_lock);
}

CMRListBase::~CMRListBase() {
  CMRListElem* node = m_head.next;
  while (node != &m_head) {
    CMRListElem* next = node->next;
    delete node;
    node = next;
  }
  DeleteCriticalSection(&m_lock);
}

bool CMRListBase::AddHeadRaw(void* data) {
  Enter();
  auto* node = new CMRListElem{m_head.next, &m_head, data};
  m_head.next->prev = node;
  m_head.next = node;
  ++m_count;
  Leave();
  return true;
}

bool CMRListBase::AddTailRaw(void* data) {
  Enter();
  auto* node = new CMRListElem{&m_head, m_head.prev, data};
  m_head.prev->next = node;
  m_head.prev = node;
  ++m_count;
  Leave();
  return true;
}

bool CMRListBase::InsertAfterCursorRaw(void* data) {
  Enter();
  // With the cursor on the head this inserts at the front. The cursor stays put, so inserting X
  // and then Y after A gives A, Y, X.
  CMRListElem* at = m_cursor;
  auto* node = new CMRListElem{at->next, at, data};
  at->next->prev = node;
  at->next = node;
  ++m_count;
  Leave();
  return true;
}

void* CMRListBase::ReplaceAtCursorRaw(void* data) {
  Enter();
  void* old = nullptr;
  if (m_cursor != &m_head) {
    old = m_cursor->data;
    m_cursor->data = data;
  }
  Leave();
  return old;
}

void* CMRListBase::RemoveAtCursorRaw() {
  Enter();
  CMRListElem* node = m_cursor;
  if (node == &m_head) {
    Leave();
    return nullptr;
  }
  void* data = node->data;
  // Read before the relinking. In A, B, C, removing B leaves the cursor on A, so the next step
  // gives C; removing A leaves it on B.
  const bool wasFirst = node->prev == &m_head;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  m_cursor = wasFirst ? m_head.next : node->prev;
  if (m_second == node)
    m_second = node->prev;
  --m_count;
  delete node;
  Leave();
  return data;
}

void* CMRListBase::GetFirstRaw(bool second) {
  Enter();
  void* data = nullptr;
  if (m_head.next != &m_head) {
    Cursor(second) = m_head.next;
    data = m_head.next->data;
  }
  Leave();
  return data;
}

void* CMRListBase::GetNextRaw(bool second) {
  Enter();
  void* data = nullptr;
  CMRListElem*& cursor = Cursor(second);
  // At the last element this returns null and the cursor stays there; from the head it steps to
  // the first.
  if (cursor->next != &m_head) {
    cursor = cursor->next;
    data = cursor->data;
  }
  Leave();
  return data;
}

void* CMRListBase::GetPrevRaw(bool second) {
  Enter();
  void* data = nullptr;
  CMRListElem*& cursor = Cursor(second);
  if (cursor->prev != &m_head) {
    cursor = cursor->prev;
    data = cursor->data;
  }
  Leave();
  return data;
}

void* CMRListBase::GetLastRaw(bool second) {
  Enter();
  void* data = nullptr;
  if (m_head.prev != &m_head) {
    Cursor(second) = m_head.prev;
    data = m_head.prev->data;
  }
  Leave();
  return data;
}

void* CMRListBase::GetCurrentRaw(bool second) const {
  const CMRListElem* cursor = second ? m_second : m_cursor;
  return cursor == &m_head ? nullptr : cursor->data;
}

bool CMRListBase::Contains(const CMRListElem* node) const {
  // The head counts as contained, so a saved cursor without an element can be restored. The node
  // is compared by address only, as it may already be deleted.
  if (node == &m_head)
    return true;
  for (const CMRListElem* n = m_head.next; n != &m_head; n = n->next)
    if (n == node)
      return true;
  return false;
}

void CMRListBase::BeginEnum() {
  Enter();
  m_savedCursors.push_back(m_cursor);
  ++m_depth;
  ++m_nesting;
  // With the flag set the lock stays held until EndEnum, so both calls must come from one thread.
  if (!m_lockFlag)
    Leave();
}

void CMRListBase::EndEnum() {
  if (!m_lockFlag)
    Enter();
  if (m_nesting > 0)
    --m_nesting;
  if (!m_savedCursors.empty()) {
    CMRListElem* saved = m_savedCursors.back();
    m_savedCursors.pop_back();
    // If the saved node was removed during the walk, the cursor stays where the walk left it.
    if (Contains(saved))
      m_cursor = saved;
    --m_depth;
  }
  Leave();
}
