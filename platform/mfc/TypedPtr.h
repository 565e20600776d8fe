/*
 * Gives the untyped pointer collections a typed face: elements are cast to the declared type on
 * the way out and handed to the base on the way in, while storage, growth and lookup stay with the
 * base class. Copies come out by static_cast; references are the base's own slots seen through
 * reinterpret_cast. No cast checks the pointed-to type at run time, so a collection must hold only
 * elements of its declared type.
 */
#pragma once
// CTypedPtrArray, CTypedPtrList and CTypedPtrMap: the pointer collections
// (CPtrArray, CObArray, CPtrList, CObList, CMapStringToPtr, CMapPtrToPtr, ...)
// with their elements typed, as MFC's wrappers give them. They add no data;
// the elements are the base collection's pointers.

#include "platform/mfc/Collections.h"
#include "platform/mfc/Map.h"

template <typename BASE_CLASS, typename TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(BASE_CLASS::GetAt(index)); }
  // The reference is the stored slot itself, so assigning to it changes the array. This relies on
  // TYPE being a pointer with the same bits as the base's element; for a CObject collection,
  // CObject must sit at the start of the object.
  TYPE& ElementAt(INT_PTR index) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(index)); }
  void SetAt(INT_PTR index, TYPE element) { BASE_CLASS::SetAt(index, element); }
  void SetAtGrow(INT_PTR index, TYPE element) { BASE_CLASS::SetAtGrow(index, element); }
  INT_PTR Add(TYPE element) { return BASE_CLASS::Add(element); }
  INT_PTR Append(const CTypedPtrArray& source) { return BASE_CLASS::Append(source); }
  void Copy(const CTypedPtrArray& source) { BASE_CLASS::Copy(source); }
  void InsertAt(INT_PTR index, TYPE element, INT_PTR count = 1) { BASE_CLASS::InsertAt(index, element, count); }
  void InsertAt(INT_PTR startIndex, CTypedPtrArray* newArray) { BASE_CLASS::InsertAt(startIndex, newArray); }
  TYPE operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }
};

template <typename BASE_CLASS, typename TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  // Only the list entry goes; the object it points to is not deleted and stays the caller's to
  // dispose of.
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  POSITION AddHead(TYPE element) { return BASE_CLASS::AddHead(element); }
  POSITION AddTail(TYPE element) { return BASE_CLASS::AddTail(element); }
  void AddHead(CTypedPtrList* list) { BASE_CLASS::AddHead(list); }
  void AddTail(CTypedPtrList* list) { BASE_CLASS::AddTail(list); }
  // Answers the element at position, then moves position on, to null after the last. To remove
  // that element, keep the old position before the call.
  TYPE& GetNext(POSITION& position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(position)); }
  TYPE GetNext(POSITION& position) const { return static_cast<TYPE>(BASE_CLASS::GetNext(position)); }
  TYPE& GetPrev(POSITION& position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(position)); }
  TYPE GetPrev(POSITION& position) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(position)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
  void SetAt(POSITION position, TYPE element) { BASE_CLASS::SetAt(position, element); }
  POSITION InsertBefore(POSITION position, TYPE element) { return BASE_CLASS::InsertBefore(position, element); }
  POSITION InsertAfter(POSITION position, TYPE element) { return BASE_CLASS::InsertAfter(position, element); }
};

template <typename BASE_CLASS, typename KEY, typename VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  explicit CTypedPtrMap(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

  BOOL Lookup(KEY key, VALUE& value) const {
    typename BASE_CLASS::BASE_VALUE raw{};
    if (!BASE_CLASS::Lookup(key, raw)) return FALSE;
    // Reached only when the key was found, so a miss leaves the caller's value as it was.
    value = static_cast<VALUE>(raw);
    return TRUE;
  }
  // A missing key is added with a null value, so use Lookup to test for presence.
  VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& position, KEY& key, VALUE& value) const {
    // The base writes through references to its own key and value types, so it needs locals of
    // those types before the casts.
    typename BASE_CLASS::BASE_KEY rawKey{};
    typename BASE_CLASS::BASE_VALUE rawValue{};
    BASE_CLASS::GetNextAssoc(position, rawKey, rawValue);
    key = static_cast<KEY>(rawKey);
    value = static_cast<VALUE>(rawValue);
  }
};
