#pragma once
// CFMFile: the base of the file-system manager's media-file readers, as far
// as the container reader needs it (the manager's own readers join it when
// that layer exists; the class then moves there unchanged).

#include <cstdlib>

#include "foundation/OvString.h"
#include "foundation/OvcsContainer.h"
#include "platform/win32/base/Types.h"

class CFMFile {
 public:
  explicit CFMFile(const OvOSAL::OvString& path) : m_strPath(path) {}
  virtual ~CFMFile() {
    if (m_pFormat != nullptr) std::free(m_pFormat);
  }
  CFMFile(const CFMFile&) = delete;
  CFMFile& operator=(const CFMFile&) = delete;

  virtual int GetKind() = 0;
  virtual int Open(int mode, BOOL loadIntoMemory, DWORD value) = 0;
  virtual void Close() = 0;
  virtual ULONGLONG GetSize() = 0;
  virtual DWORD GetBlockAlign() = 0;
  virtual double GetBitRate() = 0;
  // Whether the reader can seek freely; every block reader can.
  virtual BOOL CanSeek() { return TRUE; }
  virtual DWORD GetBuffer(ULONGLONG offset, DWORD count, BYTE* destination) = 0;

  const OvOSAL::OvString& GetPath() const { return m_strPath; }
  // The format record of the data delivered (owned; freed with free).
  const WAVEFORMATEX* GetFormat() const { return m_pFormat; }

 protected:
  OvOSAL::OvString m_strPath;
  WAVEFORMATEX* m_pFormat = nullptr;
  void* m_pData = nullptr;
};
