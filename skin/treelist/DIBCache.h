#pragma once
// COV_DIBCache: hands out rectangles of skin bitmaps (the frames of
// an animated icon's strip) as bitmaps of their own. Despite the name it
// keeps nothing: every request makes a new bitmap. One process-wide object.
#include "platform/win32/base/Types.h"
#include "skin/drawing/DIB.h"

class COV_DIBCache {
 public:
  COV_DIBCache() = default;
  virtual ~COV_DIBCache() = default;
  COV_DIBCache(const COV_DIBCache&) = delete;
  COV_DIBCache& operator=(const COV_DIBCache&) = delete;

  static COV_DIBCache& Instance();

  // A new bitmap holding rect of source (and source's name); none for no
  // source, an empty rectangle or a failed copy.
  virtual COV_DIBPtr GetSubBitmap(const COV_DIBBase* source, const RECT& rect);
  // Kept for the callers of the full cache interface; they do nothing.
  virtual void Insert(const COV_DIBPtr&) {}
  virtual COV_DIBPtr Find(const wchar_t*) { return nullptr; }
  virtual COV_DIBPtr FindByRect(const wchar_t*, const RECT&) { return nullptr; }
  virtual COV_DIBPtr Load(const wchar_t*) { return nullptr; }
  virtual bool Release(const COV_DIBPtr&) { return false; }
};
