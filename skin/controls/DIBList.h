#pragma once
// A library held by file name for the lifetime of an object, and the
// process-wide list of skin bitmaps loaded from files: each file is loaded
// once and shared by reference count, with a running total of the memory
// the bitmaps take.

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "skin/drawing/DIB.h"

// False for a null slot or name; true at once when the slot holds a module.
bool LoadLibraryOnce(HINSTANCE* slot, const wchar_t* fileName);
// False for a null slot; frees a held module and clears the slot.
bool FreeLibraryOnce(HINSTANCE* slot);

class COVDLL {
 public:
  explicit COVDLL(const wchar_t* fileName);
  virtual ~COVDLL();
  COVDLL(const COVDLL&) = delete;
  COVDLL& operator=(const COVDLL&) = delete;

  // Null when the export or the library is missing.
  FARPROC GetProc(const char* name) const;
  HINSTANCE GetHandle() const { return m_module; }
  const std::wstring& GetFileName() const { return m_fileName; }

 private:
  std::wstring m_fileName;
  HINSTANCE m_module = nullptr;
};

struct COVDIBListEntry {
  wchar_t fileName[260];
  COV_DIB* bitmap;
  bool keep;
  int references;
};

class COV_DIBList {
 public:
  COV_DIBList() = default;
  virtual ~COV_DIBList();
  COV_DIBList(const COV_DIBList&) = delete;
  COV_DIBList& operator=(const COV_DIBList&) = delete;

  // The bitmap of the file, loaded on first request; null when it cannot be
  // loaded or the name does not fit the 260-character field.
  COV_DIB* GetBitmap(const wchar_t* fileName, bool keep);
  // Lowers the count and nulls *bitmap; a kept entry survives a count of 0.
  bool ReleaseBitmap(COV_DIB** bitmap);
  COVDIBListEntry* FindByName(const wchar_t* fileName, int* index = nullptr);
  COVDIBListEntry* FindByBitmap(const COV_DIB* bitmap, int* index = nullptr);
  void RemoveAt(int index);
  void RemoveAll();

  int GetByteTotal() const { return m_bytes; }
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // |height| x bits per pixel x width / 8 + 40.
  static int BitmapBytes(const COV_DIB* bitmap);

 private:
  std::vector<COVDIBListEntry*> m_entries;
  int m_bytes = 0;
};
