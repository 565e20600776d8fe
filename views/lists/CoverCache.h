#pragma once
// What the album-cover column asks of the cover cache: drawing the cover of
// a cover id (or the generic cover of an item) into a square, and telling
// its listeners when a cover has arrived. The cover subsystem installs its
// cache with SetCoverCache; until then no cover is drawn and nothing
// arrives, so the column draws its placeholder only.

#include "platform/win32/Windows.h"

class CFVFileItem;

class ICoverCacheListener {
 public:
  virtual ~ICoverCacheListener() = default;
  virtual void OnCoverArrived() = 0;
};

class ICoverCache {
 public:
  virtual ~ICoverCache() = default;
  // Draws the cover of `coverId` into `square`, or the generic cover of
  // `item` when the id is null; true when something was drawn.
  virtual bool DrawCover(HDC dc, const RECT& square, const int* coverId, CFVFileItem* item) = 0;
  virtual void AddListener(ICoverCacheListener* listener) = 0;
  virtual void RemoveListener(ICoverCacheListener* listener) = 0;
};

// The installed cache (a cache without pictures by default); never null.
ICoverCache& GetCoverCache();
// Installs `cache` (null: the default); answers the one before.
ICoverCache* SetCoverCache(ICoverCache* cache);
