#pragma once
// Functions of a shared library that the program calls by name but that its
// start does not need: the program links stubs of them (make-stubs.py,
// sonvera_lazy_link in this folder's CMakeLists.txt) instead of the library,
// and the library is opened on the first call of any of them.
//
// Each stub jumps through a slot of its own; a slot is empty until its
// function's first call, which asks SonveraLazyResolve for the function and
// fills the slot. A library that does not load, or that lacks the function,
// ends the process with one line on the standard error: a program that was
// linked against it cannot go on without it.

#include <cstdint>

extern "C" {

// The record the stubs' assembly lays out for one library.
struct SonveraLazyLibrary {
  const char* soname;
  const char* const* names;  // of the functions, by stub index
  void** slots;              // filled on each function's first call
  std::uint64_t count;
  void* handle;  // the opened library, null until its first call
};

// The function `index` of `library`, opening the library on its first call
// and filling the function's slot; thread safe.
void* SonveraLazyResolve(SonveraLazyLibrary* library, unsigned index);
}

namespace sonvera::dynlib {
// Whether the library of a record of lazy stubs has been opened.
bool LazyLibraryOpened(const SonveraLazyLibrary& library);
}  // namespace sonvera::dynlib
