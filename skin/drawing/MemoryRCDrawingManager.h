#pragma once
// The memory render-context drawing manager of a skinned dialog that
// composes its controls into one off-screen picture: it lists the dialog's
// drawer controls, keeps each one's last bounds, asks the dialog to redraw
// what changed, paints every control into the dialog's render context in
// list order and routes mouse input to the control under the mouse (with
// capture on a button press and a leave notice for the control it left).

#include <memory>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "skin/controls/MemoryRCDrawer.h"

class IOVMemoryRCDrawingManagerListener : public COV_Listener {
 public:
  virtual void OnManagerUpdate(COV_Sender& sender, const RECT& rect) = 0;
  virtual void OnManagerDrawBackground(COV_Sender& sender, CDC* dc, const RECT& bounds) = 0;
  // Delivery stops at the first listener that answers true.
  virtual bool OnManagerQuery(COV_Sender& sender, OVDrawerQuery& query) = 0;
};

enum : DWORD {
  OVMANAGER_EV_UPDATE = 0x01,
  OVMANAGER_EV_QUERY = 0x02,
  OVMANAGER_EV_BACKGROUND = 0x04,
};

class COVMemoryRCDrawingManagerListenerAccu : public COV_ListenerAccuT<IOVMemoryRCDrawingManagerListener> {
 public:
  void FireManagerUpdate(COV_Sender& s, const RECT& r) {
    FireVoid(OVMANAGER_EV_UPDATE, [&](IOVMemoryRCDrawingManagerListener* l) { l->OnManagerUpdate(s, r); });
  }
  void FireManagerDrawBackground(COV_Sender& s, CDC* dc, const RECT& r) {
    FireVoid(OVMANAGER_EV_BACKGROUND,
             [&](IOVMemoryRCDrawingManagerListener* l) { l->OnManagerDrawBackground(s, dc, r); });
  }
  bool FireManagerQuery(COV_Sender& s, OVDrawerQuery& q) {
    return FireFirstClaims(OVMANAGER_EV_QUERY,
                           [&](IOVMemoryRCDrawingManagerListener* l) { return l->OnManagerQuery(s, q); });
  }
};

class IOVMemoryRCDrawingManager : public IOVMemoryRCDrawerListener {
 public:
  virtual bool AddDrawer(IOVMemoryRCDrawer* drawer) = 0;
  virtual bool RemoveDrawer(IOVMemoryRCDrawer* drawer) = 0;
  virtual void ClearRect(RECT* rect) = 0;
  virtual IOVMemoryRCDrawer* DrawerAtPoint(POINT pt) = 0;
  virtual IOVMemoryRCDrawer* DispatchMouse(OVRoutedMouse& mouse) = 0;
  virtual IOVMemoryRCDrawer* GetHotDrawer() = 0;
  virtual bool PaintDrawers(IOVMemoryRC* target, const RECT& rect, int unused) = 0;
};

class COVMemoryRCDrawingManager : public IOVMemoryRCDrawingManager, public COVMemoryRCDrawingManagerListenerAccu {
 public:
  // reverseOrder: the list is walked last to first for painting and hit tests.
  explicit COVMemoryRCDrawingManager(bool reverseOrder = false);
  ~COVMemoryRCDrawingManager() override;
  COVMemoryRCDrawingManager(const COVMemoryRCDrawingManager&) = delete;
  COVMemoryRCDrawingManager& operator=(const COVMemoryRCDrawingManager&) = delete;

  // Drawer events (the manager listens to every drawer it lists, mask 0).
  bool OnDrawerQuery(IOVMemoryRCDrawer* drawer, OVDrawerQuery& query) override;
  void OnDrawerRectChanged(IOVMemoryRCDrawer* drawer, const RECT& rect) override;
  void OnDrawerUpdate(IOVMemoryRCDrawer* drawer, const RECT& bounds) override;
  void OnDrawerShow(IOVMemoryRCDrawer* drawer, bool shown) override;
  void OnDrawerDestroyed(IOVMemoryRCDrawer* drawer) override;
  void OnDrawerDrawBackground(IOVMemoryRCDrawer* drawer, CDC* dc, const RECT& bounds) override;
  // Routing as DispatchMouse, but a button press does not record a capture.
  void OnDrawerMouse(IOVMemoryRCDrawer* drawer, OVRoutedMouse& mouse) override;

  bool AddDrawer(IOVMemoryRCDrawer* drawer) override;
  bool RemoveDrawer(IOVMemoryRCDrawer* drawer) override;
  void ClearRect(RECT* rect) override;
  // The topmost visible, enabled control base whose HitTest takes pt (parent client coordinates).
  IOVMemoryRCDrawer* DrawerAtPoint(POINT pt) override;
  IOVMemoryRCDrawer* DispatchMouse(OVRoutedMouse& mouse) override;
  IOVMemoryRCDrawer* GetHotDrawer() override;
  // Blits every visible drawer whose bounds meet rect onto target's DC, in list order.
  bool PaintDrawers(IOVMemoryRC* target, const RECT& rect, int unused) override;

  IOVMemoryRCDrawer* GetCapturedDrawer() const;
  size_t GetDrawerCount() const;
  // The stored bounds of a listed drawer (all 0 until it reports them).
  bool GetStoredBounds(IOVMemoryRCDrawer* drawer, RECT* bounds) const;
  bool IsUpdatePending() const;

 private:
  struct Entry {
    IOVMemoryRCDrawer* drawer;
    RECT bounds;
  };
  struct State {
    std::vector<std::shared_ptr<Entry>> drawers;
    IOVMemoryRCDrawer* hot = nullptr;
    IOVMemoryRCDrawer* captured = nullptr;
    DWORD flags = 0;
    bool reverse = false;
  };
  Entry* Find(IOVMemoryRCDrawer* drawer) const;
  std::vector<std::shared_ptr<Entry>> InListOrder() const;
  IOVMemoryRCDrawer* Route(OVRoutedMouse& mouse, bool trackCapture);

  std::shared_ptr<State> m_state;
};
