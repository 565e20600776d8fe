#pragma once
// The framework's hash maps: the CMap template and the named maps
// (CMapStringToString, CMapStringToPtr, CMapStringToOb, CMapWordToPtr,
// CMapWordToOb, CMapPtrToPtr, CMapPtrToWord).
//
// Iteration order is MFC's, because callers see it (GetStartPosition /
// GetNextAssoc walk the buckets from 0 up, and each bucket from its newest
// entry to its oldest). The table has a fixed number of buckets (17 unless
// InitHashTable says otherwise; it never grows) and the bucket of a key is
// HashKey(key) % size:
//   strings          nHash = (nHash << 5) + nHash + ch over the characters
//                    (UTF-16 units, as Windows stores them; narrow chars are
//                    signed, as MSVC's char is)
//   other keys       the value shifted right by four bits
// A program may specialise HashKey<ARG_KEY> for its own key types.

#include <type_traits>

#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"

template <typename ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  using Key = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_pointer_v<Key>)
    return static_cast<UINT>(reinterpret_cast<DWORD_PTR>(key) >> 4);
  else
    return static_cast<UINT>(static_cast<DWORD_PTR>(key)) >> 4;
}

namespace sonvera::mfc::detail {
inline UINT HashString(const wchar_t* key) {
  if (!key) AfxThrowInvalidArgException();
  UINT hash = 0;
  for (; *key; ++key) {
    UINT ch = static_cast<UINT>(*key);
    if (ch > 0xFFFF) {  // a pair of surrogates on Windows
      ch -= 0x10000;
      hash = (hash << 5) + hash + (0xD800 + (ch >> 10));
      hash = (hash << 5) + hash + (0xDC00 + (ch & 0x3FF));
    } else {
      hash = (hash << 5) + hash + ch;
    }
  }
  return hash;
}
inline UINT HashString(const char* key) {
  if (!key) AfxThrowInvalidArgException();
  UINT hash = 0;
  for (; *key; ++key) hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
  return hash;
}
}  // namespace sonvera::mfc::detail

template <>
inline UINT HashKey<LPCWSTR>(LPCWSTR key) { return sonvera::mfc::detail::HashString(key); }
template <>
inline UINT HashKey<LPCSTR>(LPCSTR key) { return sonvera::mfc::detail::HashString(key); }
template <>
inline UINT HashKey<const CStringW&>(const CStringW& key) { return sonvera::mfc::detail::HashString(key.GetString()); }
template <>
inline UINT HashKey<const CStringA&>(const CStringA& key) { return sonvera::mfc::detail::HashString(key.GetString()); }
template <>
inline UINT HashKey<CStringW>(CStringW key) { return sonvera::mfc::detail::HashString(key.GetString()); }
template <>
inline UINT HashKey<CStringA>(CStringA key) { return sonvera::mfc::detail::HashString(key.GetString()); }

template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap : public CObject {
 protected:
  struct CAssoc {
    CAssoc* pNext;
    UINT nHashValue;
    KEY key;
    VALUE value;
  };

 public:
  typedef KEY BASE_KEY;
  typedef ARG_KEY BASE_ARG_KEY;
  typedef VALUE BASE_VALUE;
  typedef ARG_VALUE BASE_ARG_VALUE;

  explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  // Sets the number of buckets (a prime, best about 20% above the expected
  // count). Only while the map is empty; the table is made now or on the
  // first insertion.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
    if (m_nCount != 0 || hashSize == 0) AfxThrowInvalidArgException();
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    if (allocNow) m_pHashTable = new CAssoc*[hashSize]();
    m_nHashTableSize = hashSize;
  }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    UINT bucket, hash;
    CAssoc* assoc = GetAssocAt(key, bucket, hash);
    if (!assoc) return FALSE;
    value = assoc->value;
    return TRUE;
  }
  // The value of `key`, added (default-constructed) when missing.
  VALUE& operator[](ARG_KEY key) {
    UINT bucket, hash;
    CAssoc* assoc = GetAssocAt(key, bucket, hash);
    if (!assoc) {
      if (!m_pHashTable) InitHashTable(m_nHashTableSize);
      assoc = new CAssoc{m_pHashTable[bucket], hash, KEY(key), VALUE()};
      m_pHashTable[bucket] = assoc;  // newest first within its bucket
      ++m_nCount;
    }
    return assoc->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key) {
    if (!m_pHashTable) return FALSE;
    UINT hash = HashKey<ARG_KEY>(key);
    CAssoc** link = &m_pHashTable[hash % m_nHashTableSize];
    for (CAssoc* assoc = *link; assoc; link = &assoc->pNext, assoc = *link) {
      if (assoc->nHashValue == hash && CompareElements<KEY, ARG_KEY>(&assoc->key, &key)) {
        *link = assoc->pNext;
        delete assoc;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    if (m_pHashTable) {
      for (UINT i = 0; i < m_nHashTableSize; ++i) {
        for (CAssoc* assoc = m_pHashTable[i]; assoc;) {
          CAssoc* next = assoc->pNext;
          delete assoc;
          assoc = next;
        }
      }
    }
    delete[] m_pHashTable;
    m_pHashTable = nullptr;
    m_nCount = 0;
  }

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& nextPosition, KEY& key, VALUE& value) const {
    CAssoc* assoc = reinterpret_cast<CAssoc*>(nextPosition);
    if (!assoc || !m_pHashTable) AfxThrowInvalidArgException();
    if (nextPosition == BEFORE_START_POSITION) {
      assoc = nullptr;
      for (UINT bucket = 0; bucket < m_nHashTableSize && !assoc; ++bucket) assoc = m_pHashTable[bucket];
      if (!assoc) AfxThrowInvalidArgException();
    }
    CAssoc* next = assoc->pNext;
    for (UINT bucket = assoc->nHashValue % m_nHashTableSize + 1; !next && bucket < m_nHashTableSize; ++bucket)
      next = m_pHashTable[bucket];
    nextPosition = reinterpret_cast<POSITION>(next);
    key = assoc->key;
    value = assoc->value;
  }

 protected:
  CAssoc* GetAssocAt(ARG_KEY key, UINT& bucket, UINT& hash) const {
    hash = HashKey<ARG_KEY>(key);
    bucket = hash % m_nHashTableSize;
    if (!m_pHashTable) return nullptr;
    for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext)
      if (assoc->nHashValue == hash && CompareElements<KEY, ARG_KEY>(&assoc->key, &key)) return assoc;
    return nullptr;
  }

  CAssoc** m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

// Serializable maps write a count and then key and value of each entry in
// iteration order; loading adds them with SetAt.
class CMapStringToString : public CMap<CString, LPCWSTR, CString, LPCWSTR> {
  DECLARE_SERIAL(CMapStringToString)
  using CMap::CMap;
  void Serialize(CArchive& ar) override;
  // The stored key for `key` (the map's own copy).
  BOOL LookupKey(LPCWSTR key, LPCWSTR& storedKey) const {
    UINT bucket, hash;
    CAssoc* assoc = GetAssocAt(key, bucket, hash);
    if (!assoc) return FALSE;
    storedKey = assoc->key.GetString();
    return TRUE;
  }
};
class CMapStringToPtr : public CMap<CString, LPCWSTR, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)
  using CMap::CMap;
};
class CMapStringToOb : public CMap<CString, LPCWSTR, CObject*, CObject*> {
  DECLARE_SERIAL(CMapStringToOb)
  using CMap::CMap;
  void Serialize(CArchive& ar) override;
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)
  using CMap::CMap;
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
  DECLARE_SERIAL(CMapWordToOb)
  using CMap::CMap;
  void Serialize(CArchive& ar) override;
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)
  using CMap::CMap;
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)
  using CMap::CMap;
};
