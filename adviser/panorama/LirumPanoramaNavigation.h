#pragma once
// What the 3D view's small panels tell the view and its host: the
// minimap's navigation (its zoom buttons held or released, a drag to a
// place of the camera's box), the mouse messages a panel hands on to the
// view (screen coordinates), and the start and end of a camera move from
// a panel, during which the view keeps its song panels hidden.

#include "platform/win32/base/Types.h"

class ILirumPanoramaNavigationChange {
 public:
  virtual ~ILirumPanoramaNavigationChange() = default;
  virtual void OnNavigationButton(UINT id, bool pressed) = 0;
  // Fractions of the camera's box: 0 at its lower X and Y ends, 1 at the upper.
  virtual void OnNavigateTo(float fx, float fy) = 0;
};

class ILirumPanoramaControlMessages {
 public:
  virtual ~ILirumPanoramaControlMessages() = default;
  virtual void OnMouseWheel(UINT flags, short delta, POINT screen) = 0;
  // A move over a panel lying on the view (screen coordinates).
  virtual void OnMouseMove(UINT flags, POINT screen) = 0;
};

class ILirumPanoramaMinimapSynchronisation {
 public:
  virtual ~ILirumPanoramaMinimapSynchronisation() = default;
  virtual void BeginSynchronisation() = 0;
  virtual void EndSynchronisation() = 0;
};
