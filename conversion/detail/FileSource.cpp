/*
 * Serves positioned reads from one file handle and remembers the size found at opening. Since
 * ReadAt moves the handle's file pointer, concurrent calls on one object would disturb each other.
 */
#include "conversion/detail/FileSource.h"

#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace conversion_detail {

CFileSource::~CFileSource() { Close(); }

bool CFileSource::Open(LPCWSTR path) {
  Close();
  if (path == nullptr) return false;
  m_hFile = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (m_hFile == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size) || size.QuadPart < 0) {
    // Drops the handle, so that IsOpen does not report a half-opened source.
    Close();
    return false;
  }
  m_nSize = uint64_t(size.QuadPart);
  return true;
}

void CFileSource::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_nSize = 0;
}

uint32_t CFileSource::ReadAt(uint64_t offset, void* destination, uint32_t count) {
  if (m_hFile == INVALID_HANDLE_VALUE || offset >= m_nSize) return 0;
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN)) return 0;
  uint32_t total = 0;
  auto* out = static_cast<uint8_t*>(destination);
  // ReadFile may deliver less than asked, and succeeds with 0 bytes at the end. A read of 16 bytes
  // at offset 90 of a 100-byte file returns 10.
  while (total < count) {
    DWORD done = 0;
    if (!ReadFile(m_hFile, out + total, count - total, &done, nullptr) || done == 0) break;
    total += done;
  }
  return total;
}

}  // namespace conversion_detail
