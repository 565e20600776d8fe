#include "platform/dynlib/LazyStubs.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/dynlib/Library.h"

namespace {

// One lock for every library: a first call is rare, and two libraries'
// first calls on two threads at once only wait a little.
std::mutex& ResolveLock() {
  static std::mutex lock;
  return lock;
}

// A program linked against the library cannot go on without it.
[[noreturn]] void Fail(const std::string& error) {
  std::fprintf(stderr, "sonvera: %s\n", error.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" void* SonveraLazyResolve(SonveraLazyLibrary* library, unsigned index) {
  std::lock_guard<std::mutex> lock(ResolveLock());
  void* function = __atomic_load_n(&library->slots[index], __ATOMIC_ACQUIRE);
  if (function != nullptr) return function;
  std::string error;
  if (library->handle == nullptr) {
    void* handle = sonvera::dynlib::Open(library->soname, error);
    if (handle == nullptr) Fail(error);
    __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
  }
  function = sonvera::dynlib::Function(library->handle, library->soname, library->names[index], error);
  if (function == nullptr) Fail(error);
  __atomic_store_n(&library->slots[index], function, __ATOMIC_RELEASE);
  return function;
}

namespace sonvera::dynlib {
bool LazyLibraryOpened(const SonveraLazyLibrary& library) {
  return __atomic_load_n(&library.handle, __ATOMIC_ACQUIRE) != nullptr;
}
}  // namespace sonvera::dynlib
