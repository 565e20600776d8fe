/*
 * Wraps dlopen and dlsym so that failures come back as text, and builds on them a resolver that
 * stops at its first failure. Its opens append handle and soname to one list, and Find looks names
 * up by position in that list. A failed required step clears ok_ and leaves its text in error_,
 * which later ones keep by returning early.
 */
#include "platform/dynlib/Library.h"

#include <dlfcn.h>

#include <cstdio>

namespace sonvera::dynlib {

void* Open(const std::string& soname, std::string& error) {
  // Drops an error left by an earlier call, so the dlerror below speaks of this dlopen.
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

void Close(void* library) {
  if (library != nullptr) dlclose(library);
}

void ReportMissing(const char* what, const std::string& error, const char* consequence) {
  std::fprintf(stderr, "sonvera: %s is not available (%s); %s\n", what, error.c_str(), consequence);
}

bool Resolver::Open(const std::string& soname) {
  if (!ok_) return false;
  void* library = dynlib::Open(soname, error_);
  if (library == nullptr) {
    ok_ = false;
    return false;
  }
  libraries_.emplace_back(library, soname);
  return true;
}

bool Resolver::OpenFirst(std::initializer_list<const char*> sonames) {
  if (!ok_) return false;
  for (const char* soname : sonames) {
    if (void* library = dynlib::Open(soname, error_)) {
      // Candidates that failed before this one left their text here.
      error_.clear();
      libraries_.emplace_back(library, soname);
      return true;
    }
  }
  // An empty list tries no dlopen, so nothing else has set the error.
  if (sonames.size() == 0) error_ = "no library named";
  ok_ = false;
  return false;
}

void* Resolver::Find(std::size_t library, const char* name, bool required) {
  if (required && !ok_) return nullptr;
  if (library >= libraries_.size()) {
    if (required) {
      error_ = std::string("no library opened for ") + name;
      ok_ = false;
    }
    return nullptr;
  }
  const auto& [handle, soname] = libraries_[library];
  if (!required) {
    // Takes the message of a missing optional function, so that error_ stays as it was.
    std::string ignored;
    return Function(handle, soname, name, ignored);
  }
  void* function = Function(handle, soname, name, error_);
  if (function == nullptr) ok_ = false;
  return function;
}

}  // namespace sonvera::dynlib
