#pragma once
// The module state of the tag server: the server lock and the server-wide
// reference count that DllCanUnloadNow reads, and the application object.

#include "platform/win32/base/Types.h"

namespace OvID3v2 {

// The server lock is recursive and owned by a thread, like a critical
// section: LockServer(TRUE) holds it for the calling thread until
// LockServer(FALSE), and other threads then wait at every AddRef, Release,
// CreateTag and CreateFrame. A Leave from a thread that does not hold it
// does nothing.
void EnterServerLock();
void LeaveServerLock();

class ServerLockHolder {
 public:
  ServerLockHolder() { EnterServerLock(); }
  ~ServerLockHolder() { LeaveServerLock(); }
  ServerLockHolder(const ServerLockHolder&) = delete;
  ServerLockHolder& operator=(const ServerLockHolder&) = delete;
};

// Every AddRef and Release of every server object also counts here.
void ServerAddRef();
void ServerRelease();
LONG ServerReferenceCount();

}  // namespace OvID3v2

// The library's application object. The server has no window and no
// message loop; the object exists so that loading runs its InitInstance.
class COvID3v2App {
 public:
  COvID3v2App();
  virtual ~COvID3v2App() = default;
  virtual BOOL InitInstance();
  bool Initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

COvID3v2App& TheOvID3v2App();
