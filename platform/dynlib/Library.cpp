#include "platform/dynlib/Library.h"

#include <dlfcn.h>

#include <cstdio>

namespace sonvera::dynlib {

void* Open(const std::string& soname, std::string& error) {
  dlerror();
  void* library = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + soname + (reason ? std::string(": ") + reason : std::string());
  }
  return library;
}

void* Function(void* library, const std::string& soname, const char* name, std::string& error) {
  void* function = library != nullptr ? dlsym(library, name) : nullptr;
  if (function == nullptr) error = soname + " has no function " + name;
  return function;
}

void ReportMissing(const char* what, const std::string& error, const char* consequence) {
  std::fprintf(stderr, "sonvera: %s is not available (%s); %s\n", what, error.c_str(), consequence);
}

}  // namespace sonvera::dynlib
