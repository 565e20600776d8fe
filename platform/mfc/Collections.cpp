// Run-time classes and serialisation of the named collections.

#include "platform/mfc/Collections.h"

#include "platform/mfc/Archive.h"
#include "platform/mfc/Map.h"

// The SERIAL classes are those that override Serialize, and 0 is their schema number. The DYNAMIC
// ones get run-time class information only.
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)

namespace {

// The element count of an array being loaded: SetSize to it (a damaged
// count that cannot be allocated throws CMemoryException*).
template <typename Array>
void SizeFromArchive(CArchive& ar, Array& array) {
  DWORD_PTR count = ar.ReadCount();
  // The limit keeps the cast to INT_PTR from turning negative where that type has 32 bits, and
  // keeps CByteArray's length within a UINT.
  if (count > 0x7FFFFFFFu) AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
  array.SetSize(static_cast<INT_PTR>(count));
}

// Serves any element type that CArchive's operators take, CString included. The element type fixes
// the stored width, so changing it changes the format.
template <typename Array>
void SerializeNumbers(CArchive& ar, Array& array) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(array.GetSize()));
    for (INT_PTR i = 0; i < array.GetSize(); ++i) ar << array[i];
  } else {
    SizeFromArchive(ar, array);
    for (INT_PTR i = 0; i < array.GetSize(); ++i) ar >> array[i];
  }
}

}  // namespace

void CByteArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
    ar.Write(m_pData, static_cast<UINT>(m_nSize));
  } else {
    SizeFromArchive(ar, *this);
    // An empty array has no buffer, so Read is skipped. Read reports a short count, which is
    // turned into an exception here; the array then keeps its new size with only part of the data
    // loaded.
    if (m_nSize && ar.Read(m_pData, static_cast<UINT>(m_nSize)) != static_cast<UINT>(m_nSize))
      AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
  }
}

void CWordArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  SerializeNumbers(ar, *this);
}

void CDWordArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  SerializeNumbers(ar, *this);
}

void CStringArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  SerializeNumbers(ar, *this);
}

void CObArray::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
    for (INT_PTR i = 0; i < m_nSize; ++i) ar << m_pData[i];
  } else {
    SizeFromArchive(ar, *this);
    // Overwrites the slots without deleting the objects they pointed to, so a caller that owns old
    // elements must delete them first. Slots added by SetSize are null until read, so after an
    // exception part way the new ones not yet reached are still null.
    for (INT_PTR i = 0; i < m_nSize; ++i) ar >> m_pData[i];
  }
}

void CObList::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    // GetNext returns the current element and moves pos on; pos is null after the last one, which
    // ends the loop.
    for (POSITION pos = GetHeadPosition(); pos;) ar << GetNext(pos);
  } else {
    // Loading appends and does not empty the list first: a list of 2 that loads 3 ends with 5. The
    // arrays instead take the stored size.
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
      CObject* object;
      ar >> object;
      AddTail(object);
    }
  }
}

void CStringList::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    for (POSITION pos = GetHeadPosition(); pos;) ar << GetNext(pos);
  } else {
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
      CString text;
      ar >> text;
      // Adding at the tail restores the head-to-tail order in which the elements were written.
      AddTail(text);
    }
  }
}

void CMapStringToString::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    CString key, value;
    // The order of the pairs carries no meaning, since loading puts each one back by its key.
    for (POSITION pos = GetStartPosition(); pos;) {
      GetNextAssoc(pos, key, value);
      ar << key << value;
    }
  } else {
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
      CString key, value;
      ar >> key >> value;
      // Merges into what the map already holds: a key that is present takes the loaded value, and
      // other entries stay.
      SetAt(key, value);
    }
  }
}

void CMapStringToOb::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    CString key;
    CObject* value;
    for (POSITION pos = GetStartPosition(); pos;) {
      GetNextAssoc(pos, key, value);
      ar << key << value;
    }
  } else {
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
      CString key;
      CObject* value;
      ar >> key >> value;
      // When the key already exists its old pointer is replaced and the object is not deleted
      // here, so clear owned objects before loading.
      SetAt(key, value);
    }
  }
}

void CMapWordToOb::Serialize(CArchive& ar) {
  CObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    WORD key;
    CObject* value;
    for (POSITION pos = GetStartPosition(); pos;) {
      GetNextAssoc(pos, key, value);
      // Key first, then value, as the loading branch reads them. The key must stay a WORD on both
      // sides, or all that follows it in the archive is read from the wrong place.
      ar << key << value;
    }
  } else {
    for (DWORD_PTR count = ar.ReadCount(); count > 0; --count) {
      WORD key;
      CObject* value;
      ar >> key >> value;
      SetAt(key, value);
    }
  }
}
