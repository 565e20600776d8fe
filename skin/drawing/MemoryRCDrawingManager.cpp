#include "skin/drawing/MemoryRCDrawingManager.h"

#include <algorithm>

#include "skin/drawing/ControlBase.h"

namespace {

bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// UnionRect: an empty rectangle adds nothing.
RECT Union(const RECT& a, const RECT& b) {
  if (IsEmptyRect(a)) return IsEmptyRect(b) ? RECT{0, 0, 0, 0} : b;
  if (IsEmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

bool Intersects(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

RECT BoundsOf(const COV_ControlBase& cb) {
  const auto pos = cb.Position.Get();
  const auto size = cb.Size.Get();
  return RECT{pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
}

}  // namespace

COVMemoryRCDrawingManager::COVMemoryRCDrawingManager(bool reverseOrder) : m_state(std::make_shared<State>()) {
  m_state->reverse = reverseOrder;
}

COVMemoryRCDrawingManager::~COVMemoryRCDrawingManager() {
  if (m_state) {
    for (const auto& entry : m_state->drawers)
      if (auto* accu = entry->drawer->GetDrawerListenerAccu(); accu != nullptr)
        accu->RemoveListener(static_cast<IOVMemoryRCDrawerListener*>(this));
  }
  m_state.reset();
  RemoveAll();
}

COVMemoryRCDrawingManager::Entry* COVMemoryRCDrawingManager::Find(IOVMemoryRCDrawer* drawer) const {
  if (!m_state || drawer == nullptr) return nullptr;
  for (const auto& entry : m_state->drawers)
    if (entry->drawer == drawer) return entry.get();
  return nullptr;
}

std::vector<std::shared_ptr<COVMemoryRCDrawingManager::Entry>> COVMemoryRCDrawingManager::InListOrder() const {
  std::vector<std::shared_ptr<Entry>> order;
  if (!m_state) return order;
  order = m_state->drawers;
  if (m_state->reverse) std::reverse(order.begin(), order.end());
  return order;
}

bool COVMemoryRCDrawingManager::OnDrawerQuery(IOVMemoryRCDrawer*, OVDrawerQuery& query) {
  COV_Sender sender(this);
  return FireManagerQuery(sender, query);
}

void COVMemoryRCDrawingManager::OnDrawerRectChanged(IOVMemoryRCDrawer* drawer, const RECT& rect) {
  if (Entry* entry = Find(drawer); entry != nullptr) entry->bounds = rect;
}

void COVMemoryRCDrawingManager::OnDrawerUpdate(IOVMemoryRCDrawer* drawer, const RECT& bounds) {
  if (drawer == nullptr) return;
  drawer->Render(0);
  if (dynamic_cast<COV_ControlBase*>(drawer) == nullptr) return;
  RECT redraw{0, 0, 0, 0};
  if (Entry* entry = Find(drawer); entry != nullptr) {
    redraw = Union(entry->bounds, bounds);
    entry->bounds = bounds;
  }
  COV_Sender sender(this);
  FireManagerUpdate(sender, redraw);
  if (m_state) m_state->flags |= 0x1;
}

void COVMemoryRCDrawingManager::OnDrawerShow(IOVMemoryRCDrawer* drawer, bool) {
  auto* cb = dynamic_cast<COV_ControlBase*>(drawer);
  if (cb == nullptr) return;
  COV_Sender sender(this);
  FireManagerUpdate(sender, BoundsOf(*cb));
}

void COVMemoryRCDrawingManager::OnDrawerDestroyed(IOVMemoryRCDrawer* drawer) { RemoveDrawer(drawer); }

void COVMemoryRCDrawingManager::OnDrawerDrawBackground(IOVMemoryRCDrawer*, CDC* dc, const RECT& bounds) {
  COV_Sender sender(this);
  FireManagerDrawBackground(sender, dc, bounds);
}

void COVMemoryRCDrawingManager::OnDrawerMouse(IOVMemoryRCDrawer*, OVRoutedMouse& mouse) { Route(mouse, false); }

bool COVMemoryRCDrawingManager::AddDrawer(IOVMemoryRCDrawer* drawer) {
  if (!m_state || drawer == nullptr || Find(drawer) != nullptr) return false;
  m_state->drawers.push_back(std::make_shared<Entry>(Entry{drawer, RECT{0, 0, 0, 0}}));
  if (auto* accu = drawer->GetDrawerListenerAccu(); accu != nullptr)
    accu->AddListener(static_cast<IOVMemoryRCDrawerListener*>(this), 0);
  return true;
}

bool COVMemoryRCDrawingManager::RemoveDrawer(IOVMemoryRCDrawer* drawer) {
  if (!m_state || drawer == nullptr) return false;
  auto& list = m_state->drawers;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e->drawer == drawer; });
  if (it == list.end()) return false;
  list.erase(it);
  if (m_state->hot == drawer) m_state->hot = nullptr;
  if (m_state->captured == drawer) m_state->captured = nullptr;
  // A drawer that is no longer listed must not call back into this manager.
  if (auto* accu = drawer->GetDrawerListenerAccu(); accu != nullptr)
    accu->RemoveListener(static_cast<IOVMemoryRCDrawerListener*>(this));
  return true;
}

void COVMemoryRCDrawingManager::ClearRect(RECT* rect) {
  if (rect != nullptr) *rect = RECT{0, 0, 0, 0};
}

IOVMemoryRCDrawer* COVMemoryRCDrawingManager::DrawerAtPoint(POINT pt) {
  OVDrawerQuery query;
  COV_Sender sender(this);
  FireManagerQuery(sender, query);
  IOVMemoryRCDrawer* hit = nullptr;
  for (const auto& entry : InListOrder()) {
    auto* cb = dynamic_cast<COV_ControlBase*>(entry->drawer);
    if (cb == nullptr || cb->GetVisibility() != OV_VISIBLE || cb->GetIntAttribute() == 0) continue;
    if (entry->drawer->HitTest(pt)) hit = entry->drawer;
  }
  return hit;
}

IOVMemoryRCDrawer* COVMemoryRCDrawingManager::Route(OVRoutedMouse& mouse, bool trackCapture) {
  if (!m_state) return nullptr;
  std::shared_ptr<State> state = m_state;  // the record outlives a drawer removing itself
  IOVMemoryRCDrawer* target = DrawerAtPoint(POINT{mouse.parentX, mouse.parentY});
  if (trackCapture && mouse.kind == OVRM_BUTTONDOWN) state->captured = target;
  if (target != nullptr) {
    target->OnRoutedMouse(mouse, true);
  } else if (mouse.kind == OVRM_BUTTONUP && state->captured != nullptr) {
    IOVMemoryRCDrawer* captured = state->captured;
    state->captured = nullptr;
    captured->OnRoutedMouse(mouse, true);
  }
  if (state->hot != nullptr && state->hot != target) {
    if (mouse.kind == OVRM_MOVE) {
      mouse.kind = OVRM_LEAVE;  // the caller's record says so afterwards, too
      state->hot->OnRoutedMouse(mouse, true);
    } else {
      if (mouse.kind == OVRM_LEAVE) state->hot = target;
      return target;
    }
  }
  if (mouse.kind == OVRM_MOVE || mouse.kind == OVRM_LEAVE) state->hot = target;
  return target;
}

IOVMemoryRCDrawer* COVMemoryRCDrawingManager::DispatchMouse(OVRoutedMouse& mouse) { return Route(mouse, true); }

IOVMemoryRCDrawer* COVMemoryRCDrawingManager::GetHotDrawer() { return m_state ? m_state->hot : nullptr; }

bool COVMemoryRCDrawingManager::PaintDrawers(IOVMemoryRC* target, const RECT& rect, int) {
  if (m_state && target != nullptr) target->GetDC();
  OVDrawerQuery query;
  COV_Sender sender(this);
  FireManagerQuery(sender, query);
  for (const auto& entry : InListOrder()) {
    auto* cb = dynamic_cast<COV_ControlBase*>(entry->drawer);
    if (cb == nullptr || cb->GetVisibility() != OV_VISIBLE) continue;
    const RECT bounds = BoundsOf(*cb);
    IOVMemoryRC* source = entry->drawer->GetMemoryRC();
    if (!Intersects(bounds, rect) || source == nullptr) continue;
    // The whole control, not only the part inside rect.
    const int mode = source->IsAlphaMode() ? 3 : 1;
    source->BlitWith(target != nullptr ? target->GetDC() : nullptr, bounds, mode, cb->LookAlpha.Get());
  }
  if (m_state) m_state->flags &= ~0x1u;
  return true;
}

IOVMemoryRCDrawer* COVMemoryRCDrawingManager::GetCapturedDrawer() const {
  return m_state ? m_state->captured : nullptr;
}
size_t COVMemoryRCDrawingManager::GetDrawerCount() const { return m_state ? m_state->drawers.size() : 0; }
bool COVMemoryRCDrawingManager::GetStoredBounds(IOVMemoryRCDrawer* drawer, RECT* bounds) const {
  Entry* entry = Find(drawer);
  if (entry == nullptr || bounds == nullptr) return false;
  *bounds = entry->bounds;
  return true;
}
bool COVMemoryRCDrawingManager::IsUpdatePending() const { return m_state && (m_state->flags & 0x1) != 0; }
