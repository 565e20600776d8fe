#pragma once
// The framework's collections: CArray and CList templates and the named
// arrays and lists over them (CStringArray, CUIntArray, CDWordArray,
// CPtrArray, CByteArray, CWordArray, CObArray, CStringList, CPtrList,
// CObList), with MFC's growth rules and POSITION iteration.
//
// Errors as in MFC: an index out of range, a negative size or count, or the
// head of an empty list throws CInvalidArgException*; a failed allocation
// CMemoryException*.

#include <new>
#include <type_traits>
#include <utility>

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"

// An opaque iterator into a list or map; null past the end.
struct __POSITION {};
typedef __POSITION* POSITION;
// The position GetStartPosition answers for a map before the first element.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

// Element equality as CList::Find and the maps use it.
template <typename TYPE, typename ARG_TYPE>
inline BOOL CompareElements(const TYPE* element1, const std::remove_reference_t<ARG_TYPE>* element2) {
  return *element1 == *element2;
}

// ---- CArray --------------------------------------------------------------------

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  ~CArray() override { DestroyAll(); }

  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  INT_PTR GetUpperBound() const { return m_nSize - 1; }

  // Grows or shrinks to newSize elements (new ones default-constructed:
  // zero for the plain types). growBy >= 0 sets the growth step; 0 (the
  // default) lets the array grow by an eighth of its size, 4 to 1024.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    if (newSize < 0) AfxThrowInvalidArgException();
    if (growBy >= 0) m_nGrowBy = growBy;
    if (newSize == 0) {
      DestroyAll();
      return;
    }
    if (m_pData == nullptr) {
      INT_PTR alloc = newSize > m_nGrowBy ? newSize : m_nGrowBy;
      m_pData = AllocateRaw(alloc);
      ConstructRange(m_pData, newSize);
      m_nSize = newSize;
      m_nMaxSize = alloc;
    } else if (newSize <= m_nMaxSize) {
      if (newSize > m_nSize)
        ConstructRange(m_pData + m_nSize, newSize - m_nSize);
      else
        DestroyRange(m_pData + newSize, m_nSize - newSize);
      m_nSize = newSize;
    } else {
      INT_PTR grow = m_nGrowBy;
      if (grow == 0) {
        grow = m_nSize / 8;
        grow = grow < 4 ? 4 : (grow > 1024 ? 1024 : grow);
      }
      INT_PTR newMax = newSize < m_nMaxSize + grow ? m_nMaxSize + grow : newSize;
      TYPE* fresh = AllocateRaw(newMax);
      for (INT_PTR i = 0; i < m_nSize; ++i) {
        new (fresh + i) TYPE(std::move(m_pData[i]));
        m_pData[i].~TYPE();
      }
      ConstructRange(fresh + m_nSize, newSize - m_nSize);
      ::operator delete(m_pData);
      m_pData = fresh;
      m_nSize = newSize;
      m_nMaxSize = newMax;
    }
  }

  void FreeExtra() {
    if (m_nSize == m_nMaxSize) return;
    TYPE* fresh = m_nSize ? AllocateRaw(m_nSize) : nullptr;
    for (INT_PTR i = 0; i < m_nSize; ++i) {
      new (fresh + i) TYPE(std::move(m_pData[i]));
      m_pData[i].~TYPE();
    }
    ::operator delete(m_pData);
    m_pData = fresh;
    m_nMaxSize = m_nSize;
  }
  void RemoveAll() { SetSize(0, -1); }

  const TYPE& GetAt(INT_PTR index) const { return m_pData[Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_pData[Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_pData[Checked(index)] = element; }
  TYPE& ElementAt(INT_PTR index) { return m_pData[Checked(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return m_pData[Checked(index)]; }
  const TYPE* GetData() const { return m_pData; }
  TYPE* GetData() { return m_pData; }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }

  // Sets element `index`, growing the array (with default elements) first.
  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) AfxThrowInvalidArgException();
    if (index >= m_nSize) {
      TYPE copy(element);  // the element may live in this array
      SetSize(index + 1, -1);
      m_pData[index] = std::move(copy);
      return;
    }
    m_pData[index] = element;
  }
  INT_PTR Add(ARG_TYPE element) {
    INT_PTR index = m_nSize;
    SetAtGrow(index, element);
    return index;
  }
  // Appends the elements of `source`; returns the index of the first one.
  INT_PTR Append(const CArray& source) {
    if (&source == this) AfxThrowInvalidArgException();
    INT_PTR old = m_nSize;
    SetSize(m_nSize + source.m_nSize);
    for (INT_PTR i = 0; i < source.m_nSize; ++i) m_pData[old + i] = source.m_pData[i];
    return old;
  }
  void Copy(const CArray& source) {
    if (&source == this) return;
    SetSize(source.m_nSize);
    for (INT_PTR i = 0; i < source.m_nSize; ++i) m_pData[i] = source.m_pData[i];
  }

  // Inserts `count` copies of `element` at `index`; an index past the end
  // first grows the array to it.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count <= 0) AfxThrowInvalidArgException();
    TYPE copy(element);
    if (index >= m_nSize) {
      SetSize(index + count, -1);
    } else {
      INT_PTR oldSize = m_nSize;
      SetSize(m_nSize + count, -1);
      for (INT_PTR i = oldSize - 1; i >= index; --i) m_pData[i + count] = std::move(m_pData[i]);
    }
    for (INT_PTR i = 0; i < count; ++i) m_pData[index + i] = copy;
  }
  void InsertAt(INT_PTR startIndex, const CArray* newArray) {
    if (!newArray || startIndex < 0 || newArray == this) AfxThrowInvalidArgException();
    if (newArray->GetSize() == 0) return;
    InsertAt(startIndex, newArray->GetAt(0), newArray->GetSize());
    for (INT_PTR i = 0; i < newArray->GetSize(); ++i) SetAt(startIndex + i, newArray->GetAt(i));
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index + count > m_nSize) AfxThrowInvalidArgException();
    if (count == 0) return;
    for (INT_PTR i = index + count; i < m_nSize; ++i) m_pData[i - count] = std::move(m_pData[i]);
    DestroyRange(m_pData + m_nSize - count, count);
    m_nSize -= count;
  }

 protected:
  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  INT_PTR m_nGrowBy = 0;

 private:
  INT_PTR Checked(INT_PTR index) const {
    if (index < 0 || index >= m_nSize) AfxThrowInvalidArgException();
    return index;
  }
  static TYPE* AllocateRaw(INT_PTR count) {
    if (count <= 0) return nullptr;
    if (static_cast<size_t>(count) > static_cast<size_t>(-1) / sizeof(TYPE)) AfxThrowMemoryException();
    void* p = ::operator new(static_cast<size_t>(count) * sizeof(TYPE), std::nothrow);
    if (!p) AfxThrowMemoryException();
    return static_cast<TYPE*>(p);
  }
  static void ConstructRange(TYPE* p, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) new (p + i) TYPE();  // value-initialised: zero for plain types
  }
  static void DestroyRange(TYPE* p, INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) p[i].~TYPE();
  }
  void DestroyAll() {
    DestroyRange(m_pData, m_nSize);
    ::operator delete(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  }
};

// The named collections have MFC's run-time classes; the serializable ones
// write a count (CArchive::WriteCount) and then their elements: bytes,
// words and double words as little-endian numbers, strings and objects
// with CArchive's operators. Their data stays the caller's: loading an
// object array or list creates the objects, and deleting them is the
// caller's task, as in MFC.
class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_SERIAL(CByteArray)
  void Serialize(CArchive& ar) override;
};
class CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
  void Serialize(CArchive& ar) override;
};
class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)
};
class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
  void Serialize(CArchive& ar) override;
};
class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};
class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)
  void Serialize(CArchive& ar) override;
};
class CStringArray : public CArray<CString, const CString&> {
  DECLARE_SERIAL(CStringArray)
  void Serialize(CArchive& ar) override;
  using CArray::Add;
  INT_PTR Add(LPCTSTR text) { return CArray::Add(CString(text)); }
};

// ---- CList -----------------------------------------------------------------------

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { return Ensure(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return Ensure(m_pNodeHead)->data; }
  TYPE& GetTail() { return Ensure(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return Ensure(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    CNode* node = Ensure(m_pNodeHead);
    TYPE value(std::move(node->data));
    Unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode* node = Ensure(m_pNodeTail);
    TYPE value(std::move(node->data));
    Unlink(node);
    return value;
  }
  POSITION AddHead(ARG_TYPE element) { return InsertBefore(nullptr, element); }
  POSITION AddTail(ARG_TYPE element) { return InsertAfter(nullptr, element); }
  void AddHead(CList* list) {
    if (!list) AfxThrowInvalidArgException();
    // Added from its tail backwards so the other list keeps its order.
    for (POSITION pos = list->GetTailPosition(); pos;) AddHead(list->GetPrev(pos));
  }
  void AddTail(CList* list) {
    if (!list) AfxThrowInvalidArgException();
    for (POSITION pos = list->GetHeadPosition(); pos;) AddTail(list->GetNext(pos));
  }
  void RemoveAll() {
    CNode* node = m_pNodeHead;
    while (node) {
      CNode* next = node->pNext;
      delete node;
      node = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
  POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }
  // Returns the element at `position` and moves it on (null after the last).
  TYPE& GetNext(POSITION& position) {
    CNode* node = Ensure(FromPosition(position));
    position = ToPosition(node->pNext);
    return node->data;
  }
  const TYPE& GetNext(POSITION& position) const {
    CNode* node = Ensure(FromPosition(position));
    position = ToPosition(node->pNext);
    return node->data;
  }
  TYPE& GetPrev(POSITION& position) {
    CNode* node = Ensure(FromPosition(position));
    position = ToPosition(node->pPrev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& position) const {
    CNode* node = Ensure(FromPosition(position));
    position = ToPosition(node->pPrev);
    return node->data;
  }
  TYPE& GetAt(POSITION position) { return Ensure(FromPosition(position))->data; }
  const TYPE& GetAt(POSITION position) const { return Ensure(FromPosition(position))->data; }
  void SetAt(POSITION position, ARG_TYPE element) { Ensure(FromPosition(position))->data = element; }
  void RemoveAt(POSITION position) { Unlink(Ensure(FromPosition(position))); }

  // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE element) {
    CNode* next = position ? FromPosition(position) : m_pNodeHead;
    CNode* node = new CNode{next, next ? next->pPrev : m_pNodeTail, TYPE(element)};
    Link(node);
    return ToPosition(node);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE element) {
    CNode* prev = position ? FromPosition(position) : m_pNodeTail;
    CNode* node = new CNode{prev ? prev->pNext : m_pNodeHead, prev, TYPE(element)};
    Link(node);
    return ToPosition(node);
  }
  // Searches from the head, or from after `startAfter`.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    CNode* node = startAfter ? FromPosition(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
      if (CompareElements<TYPE, TYPE>(&node->data, &searchValue)) return ToPosition(node);
    return nullptr;
  }
  // The position of the zero-based index-th element; null when out of range.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    CNode* node = m_pNodeHead;
    while (index--) node = node->pNext;
    return ToPosition(node);
  }
  void MoveToHead(POSITION position) {
    CNode* node = Ensure(FromPosition(position));
    if (node == m_pNodeHead) return;
    Detach(node);
    node->pPrev = nullptr;
    node->pNext = m_pNodeHead;
    Link(node);
  }
  void MoveToTail(POSITION position) {
    CNode* node = Ensure(FromPosition(position));
    if (node == m_pNodeTail) return;
    Detach(node);
    node->pNext = nullptr;
    node->pPrev = m_pNodeTail;
    Link(node);
  }

 private:
  static POSITION ToPosition(CNode* node) { return reinterpret_cast<POSITION>(node); }
  static CNode* FromPosition(POSITION position) { return reinterpret_cast<CNode*>(position); }
  static CNode* Ensure(CNode* node) {
    if (!node) AfxThrowInvalidArgException();
    return node;
  }
  // Links a node whose pPrev/pNext are already set to its neighbours.
  void Link(CNode* node) {
    if (node->pPrev)
      node->pPrev->pNext = node;
    else
      m_pNodeHead = node;
    if (node->pNext)
      node->pNext->pPrev = node;
    else
      m_pNodeTail = node;
    ++m_nCount;
  }
  void Detach(CNode* node) {
    if (node->pPrev)
      node->pPrev->pNext = node->pNext;
    else
      m_pNodeHead = node->pNext;
    if (node->pNext)
      node->pNext->pPrev = node->pPrev;
    else
      m_pNodeTail = node->pPrev;
    --m_nCount;
  }
  void Unlink(CNode* node) {
    Detach(node);
    delete node;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
  using CList::CList;
};
class CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
  using CList::CList;
  void Serialize(CArchive& ar) override;
};
class CStringList : public CList<CString, const CString&> {
  DECLARE_SERIAL(CStringList)
  using CList::CList;
  void Serialize(CArchive& ar) override;
  using CList::AddHead;
  using CList::AddTail;
  using CList::Find;
  POSITION AddHead(LPCTSTR text) { return CList::AddHead(CString(text)); }
  POSITION AddTail(LPCTSTR text) { return CList::AddTail(CString(text)); }
  POSITION Find(LPCTSTR text, POSITION startAfter = nullptr) const { return CList::Find(CString(text), startAfter); }
};
