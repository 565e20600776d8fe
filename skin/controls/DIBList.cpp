#include "skin/controls/DIBList.h"

#include <cwchar>
#include <new>

#include "platform/win32/process/Modules.h"

bool LoadLibraryOnce(HINSTANCE* slot, const wchar_t* fileName) {
  if (slot == nullptr || fileName == nullptr) return false;
  if (*slot != nullptr) return true;
  *slot = LoadLibraryW(fileName);
  return *slot != nullptr;
}

bool FreeLibraryOnce(HINSTANCE* slot) {
  if (slot == nullptr) return false;
  if (*slot != nullptr) FreeLibrary(*slot);
  *slot = nullptr;
  return true;
}

COVDLL::COVDLL(const wchar_t* fileName) : m_fileName(fileName ? fileName : L"") {
  LoadLibraryOnce(&m_module, fileName);
}

COVDLL::~COVDLL() { FreeLibraryOnce(&m_module); }

FARPROC COVDLL::GetProc(const char* name) const {
  if (m_module == nullptr || name == nullptr) return nullptr;
  return GetProcAddress(m_module, name);
}

// ---- bitmap list ---------------------------------------------------------------

COV_DIBList::~COV_DIBList() { RemoveAll(); }

int COV_DIBList::BitmapBytes(const COV_DIB* bitmap) {
  if (bitmap == nullptr || bitmap->GetHeader() == nullptr) return 0;
  const BITMAPINFOHEADER& h = bitmap->GetHeader()->bmiHeader;
  const long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
  return static_cast<int>(height * h.biBitCount * h.biWidth / 8 + 40);
}

COVDIBListEntry* COV_DIBList::FindByName(const wchar_t* fileName, int* index) {
  for (size_t i = 0; fileName != nullptr && i < m_entries.size(); ++i)
    if (std::wcscmp(m_entries[i]->fileName, fileName) == 0) {
      if (index) *index = static_cast<int>(i);
      return m_entries[i];
    }
  if (index) *index = static_cast<int>(m_entries.size());
  return nullptr;
}

COVDIBListEntry* COV_DIBList::FindByBitmap(const COV_DIB* bitmap, int* index) {
  for (size_t i = 0; bitmap != nullptr && i < m_entries.size(); ++i)
    if (m_entries[i]->bitmap == bitmap) {
      if (index) *index = static_cast<int>(i);
      return m_entries[i];
    }
  if (index) *index = static_cast<int>(m_entries.size());
  return nullptr;
}

COV_DIB* COV_DIBList::GetBitmap(const wchar_t* fileName, bool keep) {
  if (fileName == nullptr) return nullptr;
  if (COVDIBListEntry* found = FindByName(fileName)) {
    ++found->references;
    return found->bitmap;
  }
  // The name field holds 259 characters and the terminator; a longer name
  // is refused rather than cut (a cut name could match another file).
  if (std::wcslen(fileName) >= 260) return nullptr;
  auto* entry = new (std::nothrow) COVDIBListEntry{};
  if (entry == nullptr) return nullptr;
  m_entries.push_back(entry);
  entry->bitmap = new (std::nothrow) COV_DIB;
  if (entry->bitmap == nullptr || !entry->bitmap->LoadFromFile(fileName, 6) || entry->bitmap->IsEmpty()) {
    RemoveAt(static_cast<int>(m_entries.size()) - 1);
    return nullptr;
  }
  std::wcsncpy(entry->fileName, fileName, 260);
  entry->fileName[259] = 0;
  entry->keep = keep;
  entry->references = 1;
  m_bytes += BitmapBytes(entry->bitmap);
  return entry->bitmap;
}

bool COV_DIBList::ReleaseBitmap(COV_DIB** bitmap) {
  if (bitmap == nullptr || *bitmap == nullptr) return false;
  int index = 0;
  COVDIBListEntry* entry = FindByBitmap(*bitmap, &index);
  if (entry == nullptr) return false;
  if (--entry->references <= 0 && !entry->keep) RemoveAt(index);
  *bitmap = nullptr;
  return true;
}

void COV_DIBList::RemoveAt(int index) {
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
  COVDIBListEntry* entry = m_entries[static_cast<size_t>(index)];
  // Only a loaded entry (its name is set then) was counted.
  if (entry->fileName[0] != 0) m_bytes -= BitmapBytes(entry->bitmap);
  delete entry->bitmap;
  delete entry;
  m_entries.erase(m_entries.begin() + index);
}

void COV_DIBList::RemoveAll() {
  for (int i = static_cast<int>(m_entries.size()) - 1; i >= 0; --i) RemoveAt(i);
}
