#include "platform/dynlib/LazyStubs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// One lock for every library: a first call is rare, and two libraries'
// first calls on two threads at once only wait a little.
std::mutex& ResolveLock() {
  static std::mutex lock;
  return lock;
}

[[noreturn]] void Fail(const char* what, const char* soname, const char* detail) {
  std::fprintf(stderr, "sonvera: %s %s: %s\n", what, soname, detail != nullptr ? detail : "unknown reason");
  std::fflush(stderr);
  std::abort();
}

}  // namespace

extern "C" void* SonveraLazyResolve(SonveraLazyLibrary* library, unsigned index) {
  std::lock_guard<std::mutex> lock(ResolveLock());
  void* function = __atomic_load_n(&library->slots[index], __ATOMIC_ACQUIRE);
  if (function != nullptr) return function;
  if (library->handle == nullptr) {
    // RTLD_LOCAL: the library's own names reach only the stubs' lookups, as
    // a library linked at start would not reach later ones either.
    void* handle = dlopen(library->soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) Fail("cannot load", library->soname, dlerror());
    __atomic_store_n(&library->handle, handle, __ATOMIC_RELEASE);
  }
  dlerror();
  function = dlsym(library->handle, library->names[index]);
  if (function == nullptr) {
    std::fprintf(stderr, "sonvera: %s has no function %s\n", library->soname, library->names[index]);
    std::fflush(stderr);
    std::abort();
  }
  __atomic_store_n(&library->slots[index], function, __ATOMIC_RELEASE);
  return function;
}

namespace sonvera::dynlib {
bool LazyLibraryOpened(const SonveraLazyLibrary& library) {
  return __atomic_load_n(&library.handle, __ATOMIC_ACQUIRE) != nullptr;
}
}  // namespace sonvera::dynlib
