#include "skin/treelist/DIBCache.h"

#include <memory>

#include "platform/win32/user/WinUser.h"

COV_DIBCache& COV_DIBCache::Instance() {
  static COV_DIBCache instance;
  return instance;
}

COV_DIBPtr COV_DIBCache::GetSubBitmap(const COV_DIBBase* source, const RECT& rect) {
  if (!source || ::IsRectEmpty(&rect)) return nullptr;
  auto sub = std::make_shared<COV_DIB>();
  if (!sub->CopyFrom(*source, rect)) return nullptr;
  return sub;
}
