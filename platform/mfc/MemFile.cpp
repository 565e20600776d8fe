/*
 * Implements a file held in one memory block, tracked by a position, a logical length and a block
 * size. Read stops at the length, while Write and SetLength first ask GrowFile for a larger block
 * and then move the length. Block memory goes through the virtual Alloc, Realloc and Free. Attach,
 * Detach and Close decide who owns the block, through m_bAutoDelete.
 */
#include "platform/mfc/MemFile.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes)
    : m_nGrowBytes(growBytes),
      m_nPosition(0),
      m_nBufferSize(0),
      m_nFileSize(0),
      m_lpBuffer(nullptr),
      m_bAutoDelete(TRUE) {}

// Delegating first sets m_lpBuffer to null, which Attach tests before it stores the new block.
CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) : CMemFile(0) {
  Attach(buffer, bufferSize, growBytes);
}

// During destruction a virtual call stops at this class, so an override of Free is reached only if
// the derived destructor calls Close itself.
CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes) {
  if (m_lpBuffer) Close();
  if (!buffer && bufferSize) AfxThrowInvalidArgException();
  m_nGrowBytes = growBytes;
  m_nPosition = 0;
  m_nBufferSize = bufferSize;
  // With 100 bytes attached, grow size 0 gives a file of length 100; grow size 16 gives length 0
  // with 100 bytes of room.
  m_nFileSize = growBytes == 0 ? bufferSize : 0;
  m_lpBuffer = buffer;
  // This stays FALSE after GrowFile replaces the block, so the caller gets the current block back
  // with Detach.
  m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
  BYTE* buffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nFileSize = 0;
  m_nBufferSize = 0;
  m_nPosition = 0;
  m_bAutoDelete = TRUE;
  return buffer;
}

BYTE* CMemFile::Alloc(SIZE_T bytes) { return static_cast<BYTE*>(std::malloc(bytes)); }
BYTE* CMemFile::Realloc(BYTE* block, SIZE_T bytes) {
  if (bytes == 0) {
    Free(block);
    return nullptr;
  }
  return static_cast<BYTE*>(std::realloc(block, bytes));
}
void CMemFile::Free(BYTE* block) { std::free(block); }

void CMemFile::GrowFile(SIZE_T newLength) {
  if (newLength <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  SIZE_T newSize = m_nBufferSize;
  // Whole steps only: from 0 with a grow size of 1024, a request for 1500 ends at 2048.
  while (newSize < newLength) {
    if (newSize > static_cast<SIZE_T>(-1) - m_nGrowBytes) AfxThrowMemoryException();
    newSize += m_nGrowBytes;
  }
  BYTE* block = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
  // m_lpBuffer is replaced only after success, so a failed realloc leaves the old block and its
  // contents in place.
  if (!block) AfxThrowMemoryException();
  m_lpBuffer = block;
  m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  if (m_nPosition >= m_nFileSize) return 0;
  SIZE_T left = m_nFileSize - m_nPosition;
  // At position 90 of 100, a request for 20 bytes returns 10.
  UINT n = count < left ? count : static_cast<UINT>(left);
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return n;
}

void CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  if (m_nPosition > static_cast<SIZE_T>(-1) - count) AfxThrowFileException(CFileException::badSeek);
  SIZE_T end = m_nPosition + count;
  if (end > m_nBufferSize) GrowFile(end);
  // With length 10 and position 15, writing 3 bytes clears bytes 10 to 14 first and leaves the
  // length at 18.
  if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  std::memmove(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base;
  switch (from) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_nPosition); break;
    case end: base = static_cast<LONGLONG>(m_nFileSize); break;
    default: AfxThrowInvalidArgException();
  }
  LONGLONG position = base + offset;
  if (position < 0) AfxThrowFileException(CFileException::badSeek);
  m_nPosition = static_cast<SIZE_T>(position);
  return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength) {
  if (newLength > m_nBufferSize) GrowFile(static_cast<SIZE_T>(newLength));
  if (newLength > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<SIZE_T>(newLength) - m_nFileSize);
  // Shrinking pulls the position back to the new end; growing leaves it where it is.
  if (newLength < m_nPosition) m_nPosition = static_cast<SIZE_T>(newLength);
  m_nFileSize = static_cast<SIZE_T>(newLength);
}

void CMemFile::Close() {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nPosition = 0;
  m_nBufferSize = 0;
  m_nFileSize = 0;
  m_bAutoDelete = TRUE;
}

BOOL CMemFile::GetStatus(CFileStatus& status) const {
  status = CFileStatus();
  status.m_size = m_nFileSize;
  status.m_attribute = normal;
  return TRUE;
}

CFile* CMemFile::Duplicate() const { AfxThrowNotSupportedException(); }
void CMemFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
void CMemFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
