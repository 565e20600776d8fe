#pragma once
// Frees what libxml2 hands out (strings, buffers) through its own free
// function. libxml2 keeps that function in a variable, xmlFree; asking for
// it through xmlMemGet instead leaves the variable out of the program's
// link, so that libxml2 can be opened on the program's first XML call
// rather than at its start.

#include <libxml/xmlmemory.h>

namespace sonvera::xml {

inline void LibxmlFree(void* memory) {
  if (memory == nullptr) return;
  xmlFreeFunc free = nullptr;
  xmlMemGet(&free, nullptr, nullptr, nullptr);
  if (free != nullptr) free(memory);
}

}  // namespace sonvera::xml
