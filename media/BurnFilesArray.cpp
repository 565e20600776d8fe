/*
 * Takes a snapshot of a record list, holding one reference to each record until destruction and
 * adding a target name that can be set per entry. Null records keep their place, so indexes match
 * the source list.
 */
#include "media/BurnFilesArray.h"

#include <stdexcept>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"

CBurnFilesArray::CBurnFilesArray(const CFileInfoArray& list) {
  m_entries.reserve(static_cast<size_t>(list.GetCount()));
  for (int i = 0; i < list.GetCount(); ++i) {
    CFileInfo* record = list.GetAt(i);
    if (record) record->AddRef();
    m_entries.push_back(Entry{record, CString()});
  }
}

CBurnFilesArray::~CBurnFilesArray() {
  for (Entry& e : m_entries)
    if (e.record) e.record->Release();
}

CBurnFilesArray::Entry& CBurnFilesArray::At(int index) {
  if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
    throw std::out_of_range("invalid vector<T> subscript");
  return m_entries[static_cast<size_t>(index)];
}

// Throws for an index out of range; a null record or null out copies nothing and still returns 1.
int CBurnFilesArray::GetFileInfo(CFileInfo* out, int index) {
  Entry& e = At(index);
  if (out && e.record) out->CopyFrom(e.record);
  return 1;
}

void CBurnFilesArray::SetTargetName(const wchar_t* name, int index) { At(index).targetName = name ? name : L""; }

CString CBurnFilesArray::GetTargetName(int index) { return At(index).targetName; }

CFileInfo* CBurnFilesArray::PeekFileInfo(int index) { return At(index).record; }
