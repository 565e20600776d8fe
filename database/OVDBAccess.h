#pragma once
// The engine's entry interfaces, both implemented by the one access map of
// the process (CDBAccessMap, DBAccessMap.h). Every operation that needs the
// database works on the calling thread's connection, attached on demand,
// and returns an engine result code (Errors.h) unless stated otherwise.

#include <bitset>

#include "database/OVDBABase.h"
#include "foundation/OvString.h"

template <typename XCHAR>
class CStringT;

namespace OvOSAL {
class OvPath;
}

namespace ovdba {

class CErrorStatus;
class IOVDBCategory;
class IOVDBBuffer;
class IOVDBExtension;
class IOVDBExtensions;
class IOVDBDirectory;
class IOVDBDirIterator;
class IOVDBRead;
class IOVDBWrite;
class IOVDBCondition;
class IOVDBUsageIterator;
class IOVDBLirumOSLogin;
class IOVDBLirumOSEntry;
class IOVDBLirumOSIterator;

// The columns of interest callers name: bit n = column identifier n (0..82).
using TOVDBColumnsOfInterest = std::bitset<83>;

class IOVDBAccess : public IOVDBABase {
 public:
  // 0, or 6 when the calling thread had no connection.
  virtual HRESULT Logout() = 0;
  // The calling thread's last error text ("Not initialized or out of memory!"
  // when no connection object can be had).
  virtual HRESULT GetLastError(OvOSAL::OvString& text) = 0;
  virtual HRESULT GetLastErrorText(CStringT<wchar_t>& text) = 0;
  virtual HRESULT LocalFileChange(const wchar_t* oldPath, const wchar_t* newPath, int mode) = 0;
  virtual HRESULT FileChange(int volumeId, const wchar_t* oldPath, const wchar_t* newPath, int mode) = 0;
  virtual HRESULT GetDatabaseGUID(CStringT<wchar_t>& guid) = 0;
  virtual HRESULT GetDatabasePath(OvOSAL::OvPath& path) = 0;
  virtual HRESULT CreateCategory(IOVDBCategory** out, const wchar_t* name, IOVDBCategory* parent, IOVDBBuffer* icon,
                                 int flags) = 0;
  virtual HRESULT CreateExtension(IOVDBExtension** out, const wchar_t* extension) = 0;
  virtual HRESULT GetDirectory(IOVDBDirectory** out, const wchar_t* path, int locationType, DWORD serial,
                               int unused) = 0;
  virtual HRESULT CreateDir(IOVDBDirectory** out, const wchar_t* directory, int locationType,
                            const wchar_t* volumeName, const wchar_t* fileSystemName, DWORD serial,
                            const wchar_t* drive, int directoryType) = 0;
  virtual HRESULT CreateRead(IOVDBRead** out, IOVDBCondition* condition) = 0;
  virtual HRESULT CreateWrite(IOVDBWrite** out) = 0;
  virtual HRESULT CreateExtensions(IOVDBExtensions** out) = 0;
  virtual HRESULT CreateDirIterator(IOVDBDirIterator** out, int flags, int mode) = 0;
  // 1 when the status record's messages became the thread's last error
  // text, 0 when the thread has no connection object.
  virtual int FillErrorStatus(CErrorStatus& status) = 0;
  virtual HRESULT CreateUsageIterator(IOVDBUsageIterator** out, IOVDBCondition* condition,
                                      const TOVDBColumnsOfInterest& columns) = 0;
  virtual HRESULT GetLirumOSLogin(IOVDBLirumOSLogin** out, const wchar_t* userName, LONGLONG serviceUserNumber) = 0;
  virtual HRESULT CreateLirumOSEntry(IOVDBLirumOSEntry** out, IOVDBLirumOSLogin* login, int fileId, int create,
                                     const TOVDBColumnsOfInterest& columns) = 0;
  virtual HRESULT CreateLirumOSIterator(IOVDBLirumOSIterator** out, IOVDBLirumOSLogin* login, int pendingOnly,
                                        const TOVDBColumnsOfInterest& columns) = 0;
};

// Second interface of the same object (its count is the one of IOVDBAccess).
class IOVDBAccess_RAVU {
 public:
  // Stops the database server with a fresh status record; its result.
  virtual HRESULT ShutdownServer() = 0;
  // Maintenance pass over configuration and data.
  virtual HRESULT OVDBCheckDBDesign() = 0;
  // Automatic backup.
  virtual HRESULT OVDBAutoBackup() = 0;
  // Posts the file-changed event (SP_POST_FILE_CHANGED).
  virtual HRESULT PostFileChangedEvent() = 0;

 protected:
  ~IOVDBAccess_RAVU() = default;
};

}  // namespace ovdba
