#pragma once
// The per-thread handle maps of the drawing objects, device contexts and
// menus (permanent: attached by the program; temporary: made by FromHandle,
// deleted at idle time or at the thread's end without touching the handle).

#include <unordered_map>

class CGdiObject;
class CDC;
class CMenu;

namespace sonvera::mfc::detail {

struct GdiMaps {
  ~GdiMaps();
  std::unordered_map<void*, CGdiObject*> permanentObjects, temporaryObjects;
  std::unordered_map<void*, CDC*> permanentDCs, temporaryDCs;
  std::unordered_map<void*, CMenu*> permanentMenus, temporaryMenus;
};

GdiMaps& Maps();
// Frees every temporary object of the three kinds (called with the window
// map's cleanup).
void DeleteDrawingTempMaps();

}  // namespace sonvera::mfc::detail
