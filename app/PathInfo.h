#pragma once
// One installed skin of the skin list.

#include <string>

class CPathInfo {
 public:
  std::wstring name;    // display name; empty when the skin has none
  std::wstring folder;  // full path, without trailing separator
  int installIndex = 0; // "About"/"INSTALL_IDX" of its "surface.ini"
};
