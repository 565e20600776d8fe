#pragma once
// OvFile: a plain file handle for reading a file byte by byte and for
// setting file times. Closed until Open succeeds; closed by the destructor.

#include "foundation/OvPath.h"
#include "platform/win32/base/Types.h"

namespace OvOSAL {

struct OvFileImpl;

class OvFile {
 public:
  enum EResult : int {
    eOK = 0,
    eFailed = 1,
    eFileNotFound = 3,  // ERROR_FILE_NOT_FOUND
    eAlreadyExists = 4,  // ERROR_ALREADY_EXISTS
    eReadOnly = 5,      // ERROR_FILE_READ_ONLY
    eNotOpen = 8,       // Seek before Open
  };
  // Mode flags of Open.
  enum EOpenMode : unsigned {
    eModeRead = 0x01,
    eModeWrite = 0x02,
    eModeReadWrite = 0x04,
    eModeOpenExisting = 0x08,  // with write access: do not create
    eModeCreateAlways = 0x10,  // with write access: truncate or create
  };

  OvFile(const OvPath& path);
  virtual ~OvFile();
  OvFile(const OvFile&) = delete;
  OvFile& operator=(const OvFile&) = delete;

  // Write access without eModeOpenExisting opens always (creating the file).
  EResult Open(unsigned mode, unsigned unused = 0);
  // origin 0 from the start, 2 from the end, anything else from the
  // current position.
  EResult Seek(LONGLONG distance, int origin);
  EResult Read(void* buffer, DWORD count, DWORD* read);
  // Null times stay unchanged. On a file that is not open a temporary
  // handle is opened for writing; a missing file is not created (3).
  EResult SetFileTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);

 private:
  OvFileImpl* m_pImpl;
};

}  // namespace OvOSAL
