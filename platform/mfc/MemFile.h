#pragma once
// CMemFile: a CFile in memory. Its own buffer grows in steps of the grow
// size (malloc/realloc, so a detached buffer is freed with free()); a
// buffer attached with Attach is used as it is and never freed by the
// object. Writing past the end of a buffer that cannot grow (grow size 0)
// throws CMemoryException*, as MFC does. Duplicate, LockRange and
// UnlockRange throw CNotSupportedException*.

#include "platform/mfc/File.h"

class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)

 public:
  explicit CMemFile(UINT growBytes = 1024);
  // Attaches `buffer`; see Attach.
  CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
  ~CMemFile() override;

  // growBytes 0: the file is the whole buffer (its length is bufferSize) and
  // cannot grow. growBytes > 0: the file starts empty and the block is
  // reallocated (with realloc) when it must grow, so it must come from malloc.
  void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
  // Hands the buffer to the caller and leaves the file empty and closed.
  BYTE* Detach();

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  // Positions past the end are allowed (the gap is zero-filled by the next
  // write); before the start throws CFileException::badSeek.
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override { return m_nPosition; }
  ULONGLONG GetLength() const override { return m_nFileSize; }
  void SetLength(ULONGLONG newLength) override;
  void Flush() override {}
  void Close() override;
  void Abort() override { Close(); }
  CFile* Duplicate() const override;
  void LockRange(ULONGLONG position, ULONGLONG count) override;
  void UnlockRange(ULONGLONG position, ULONGLONG count) override;

  // Times zero, the file's length, attribute normal, no name.
  BOOL GetStatus(CFileStatus& status) const;

  // The size of the block, not of the file.
  SIZE_T GetBufferSize() const { return m_nBufferSize; }

 protected:
  virtual BYTE* Alloc(SIZE_T bytes);
  virtual BYTE* Realloc(BYTE* block, SIZE_T bytes);
  virtual void Free(BYTE* block);
  virtual void GrowFile(SIZE_T newLength);

  SIZE_T m_nGrowBytes;
  SIZE_T m_nPosition;
  SIZE_T m_nBufferSize;
  SIZE_T m_nFileSize;
  BYTE* m_lpBuffer;
  BOOL m_bAutoDelete;
};
