#pragma once
// The overlay that covers a page's list while the 3D collection view is
// being built, as the visualisation page and the touch page use it: shown
// over a window, hidden again (at once or after a delay), told the page's
// sizes. The overlay itself comes from a factory that its side installs;
// without one a page covers nothing and shows its list until the 3D view
// takes over.

#include <memory>

#include "platform/win32/base/Types.h"

class CWnd;

class ITabViewIntermission {
 public:
  virtual ~ITabViewIntermission() = default;
  // Covers `covered` with the 3D view's progress panel; nothing while shown.
  virtual void Show(CWnd* covered) = 0;
  // Ends the cover: `redraw` (may be null) is the window that gets the
  // covered one back and is repainted; `delayMs` 0 hides at once.
  virtual void Hide(CWnd* redraw, UINT delayMs) = 0;
  virtual bool IsShown() const = 0;
  virtual void OnSize(UINT type, int cx, int cy) = 0;
};

using TabViewIntermissionFactory = std::unique_ptr<ITabViewIntermission> (*)();
// Installs the overlay's factory (null: pages have no overlay).
void SetTabViewIntermissionFactory(TabViewIntermissionFactory factory);
// A new overlay, or null when none is installed.
std::unique_ptr<ITabViewIntermission> CreateTabViewIntermission();
