#pragma once
// The dialog side of memory render-context drawing: IOVMemoryRCDrawingHandler
// is what a skinned dialog offers its drawer controls (they ask it whether
// the dialog composes them and hand themselves to it); the handler owns the
// dialog's drawing manager and turns the manager's notifications into the
// dialog's invalidation and painting.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "skin/drawing/OVGeometry.h"

class IOVMemoryRC;
class IOVMemoryRCDrawer;

// The question a drawer control puts to its dialog; both fields start 0. A
// handler that answers may set `windowless` to 1: the control is then drawn
// by the drawing manager without a window of its own.
struct OVDrawerQuery {
  int windowless = 0;
  int reserved = 0;
};

class IOVMemoryRCDrawingHandler {
 public:
  virtual ~IOVMemoryRCDrawingHandler() = default;
  virtual bool CreateDrawingManager(bool reverseOrder) = 0;
  virtual bool AddDrawer(IOVMemoryRCDrawer* drawer) = 0;
  virtual bool RemoveDrawer(IOVMemoryRCDrawer* drawer) = 0;
  virtual IOVMemoryRCDrawer* GetCurrentDrawer() = 0;
  // True when the dialog composes its controls; query.windowless tells
  // whether it also draws them without their windows.
  virtual bool IsControlBlitting(OVDrawerQuery& query) = 0;
  virtual void SuspendDrawing() = 0;
  virtual void ResumeDrawing() = 0;
  virtual bool DrawDrawers(IOVMemoryRC* target, const RECT& rect, int flags) = 0;
  virtual IOVMemoryRCDrawer* DrawerAtPoint(POINT pt) = 0;
  virtual void InvalidateArea(const RECT& rect) = 0;
  virtual void InvalidateAll() = 0;
  virtual void DrawArea(CDC* target, const RECT& rect) = 0;

  // The drawing-mode question of the drawer controls.
  bool QueryDrawingMode(OVDrawerQuery& query) { return IsControlBlitting(query); }
};

class COVMemoryRCDrawingManager;
class IOVMemoryRCDrawingManagerListener;
