/*
 * Implements a re-entrant lock from a mutex, a condition variable and an owner with a depth, and
 * guards the server-wide reference count with it. The mutex is held only while owner and depth are
 * examined or changed, so ownership outlasts the call that took it.
 */
#include "id3server/ServerModule.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace OvID3v2 {

namespace {

struct ServerLock {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  unsigned depth = 0;
};

ServerLock& Lock() {
  static ServerLock lock;
  return lock;
}

LONG g_references = 0;

}  // namespace

void EnterServerLock() {
  ServerLock& lock = Lock();
  std::unique_lock<std::mutex> hold(lock.mutex);
  std::thread::id self = std::this_thread::get_id();
  if (lock.depth && lock.owner == self) {
    ++lock.depth;
    return;
  }
  lock.released.wait(hold, [&] { return lock.depth == 0; });
  lock.owner = self;
  lock.depth = 1;
}

void LeaveServerLock() {
  ServerLock& lock = Lock();
  std::unique_lock<std::mutex> hold(lock.mutex);
  if (!lock.depth || lock.owner != std::this_thread::get_id()) return;
  if (--lock.depth == 0) {
    lock.owner = std::thread::id();
    // Leaving a nested level (depth 2 to 1) wakes nobody. On the last leave the mutex is freed
    // first, so the woken thread need not wait for it.
    hold.unlock();
    lock.released.notify_one();
  }
}

void ServerAddRef() {
  ServerLockHolder hold;
  ++g_references;
}

void ServerRelease() {
  ServerLockHolder hold;
  --g_references;
}

LONG ServerReferenceCount() {
  ServerLockHolder hold;
  return g_references;
}

}  // namespace OvID3v2

COvID3v2App::COvID3v2App() { initialised_ = InitInstance() != FALSE; }

BOOL COvID3v2App::InitInstance() { return TRUE; }

COvID3v2App& TheOvID3v2App() {
  static COvID3v2App app;
  return app;
}
