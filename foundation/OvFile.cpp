#include "foundation/OvFile.h"

#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace OvOSAL {

namespace {
constexpr DWORD kErrorFileReadOnly = 6009;  // ERROR_FILE_READ_ONLY
}  // namespace

struct OvFileImpl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool open = false;
  OvPath path;
};

OvFile::OvFile(const OvPath& path) : m_pImpl(new OvFileImpl) { m_pImpl->path = path; }

OvFile::~OvFile() {
  if (m_pImpl->open) CloseHandle(m_pImpl->handle);
  delete m_pImpl;
}

OvFile::EResult OvFile::Open(unsigned mode, unsigned) {
  if (!(mode & (eModeRead | eModeWrite | eModeReadWrite))) return eFailed;
  if (m_pImpl->open) {
    CloseHandle(m_pImpl->handle);
    m_pImpl->handle = INVALID_HANDLE_VALUE;
    m_pImpl->open = false;
  }
  DWORD access = (mode & eModeReadWrite) ? GENERIC_READ | GENERIC_WRITE
                 : (mode & eModeWrite)   ? GENERIC_WRITE
                                         : GENERIC_READ;
  DWORD disposition;
  if (!(mode & (eModeWrite | eModeReadWrite)) || (mode & eModeOpenExisting)) disposition = OPEN_EXISTING;
  else if (mode & eModeCreateAlways) disposition = CREATE_ALWAYS;
  else disposition = OPEN_ALWAYS;
  HANDLE handle = CreateFileW(m_pImpl->path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    m_pImpl->open = false;
    switch (::GetLastError()) {
      case ERROR_FILE_NOT_FOUND: return eFileNotFound;
      case ERROR_ALREADY_EXISTS: return eAlreadyExists;
      case kErrorFileReadOnly: return eReadOnly;
      default: return eFailed;
    }
  }
  m_pImpl->handle = handle;
  m_pImpl->open = true;
  return eOK;
}

OvFile::EResult OvFile::Seek(LONGLONG distance, int origin) {
  if (!m_pImpl->open) return eNotOpen;
  LARGE_INTEGER move;
  move.QuadPart = distance;
  DWORD method = origin == 0 ? FILE_BEGIN : origin == 2 ? FILE_END : FILE_CURRENT;
  return SetFilePointerEx(m_pImpl->handle, move, nullptr, method) ? eOK : eFailed;
}

OvFile::EResult OvFile::Read(void* buffer, DWORD count, DWORD* read) {
  return ReadFile(m_pImpl->handle, buffer, count, read, nullptr) ? eOK : eFailed;
}

OvFile::EResult OvFile::SetFileTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  if (!creation && !lastAccess && !lastWrite) return eOK;
  if (m_pImpl->open) return ::SetFileTime(m_pImpl->handle, creation, lastAccess, lastWrite) ? eOK : eFailed;
  // Only an existing file gets its times: a time setter never creates one.
  OvFile temporary(m_pImpl->path);
  EResult opened = temporary.Open(eModeWrite | eModeOpenExisting);
  if (opened != eOK) return opened;
  return temporary.SetFileTime(creation, lastAccess, lastWrite);
}

}  // namespace OvOSAL
