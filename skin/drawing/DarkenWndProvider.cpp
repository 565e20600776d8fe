/*
 * Manages the darkening window laid over a dialog and forwards a dialog's drawing calls to one
 * shared drawing manager. Attach builds the window and its blend effect, SetDarkenParameters
 * stores timing and opacity, and Darken copies these into the effect and starts a fade. Darken
 * needs m_window, so it does nothing before Attach or after Detach. The drawing handler is the
 * manager's listener, and a suspend bit decides whether update and background notifications reach
 * the dialog.
 */
#include "skin/drawing/DarkenWndProvider.h"

#include "skin/drawing/DecorationWindowBlendEffect.h"
#include "skin/treelist/AlphaWindows.h"

namespace {
using DP = COV_DarkenWndProvider;
}

COV_DarkenWndProvider::COV_DarkenWndProvider()
    : m_owner(this),
      DecorationWindow(&m_owner, [](DP& p) { return p.m_window; },
                       [](DP& p, const COV_DecorationWindowPtr& w) { p.m_window = w; }) {}

COV_DarkenWndProvider::~COV_DarkenWndProvider() {
  m_effect.reset();
  m_window.reset();
}

void COV_DarkenWndProvider::Attach(CWnd* dialog) {
  DecorationWindow.Set(std::make_shared<COV_DecorationWindow>(dialog));
  COV_DecorationWindowPtr window = DecorationWindow.Get();
  if (!window) return;
  // Must come before the blend effect is made: the effect takes the window's current Alpha as its
  // hidden opacity, so fades out end at the value set here.
  window->Alpha.Set(0);
  if (window->m_hWnd != nullptr) window->ShowWindow(SW_HIDE);
  m_effect = std::make_unique<COVDecorationWindowBlendEffect>(window, false);
  if (dialog != nullptr && dialog->GetSafeHwnd() != nullptr) {
    RECT r{};
    dialog->GetWindowRect(&r);
    window->Size.Set(COVSize<int>(r.right - r.left, r.bottom - r.top));
    window->Position.Set(COVPoint<int>(r.left, r.top));
    window->CopyWindowRegion(dialog);
  }
}

// The effect is not reset here; it holds its own reference to the window object until the next
// Attach or the destructor.
BOOL COV_DarkenWndProvider::Detach() {
  if (!m_window) return 0;
  const BOOL result = m_window->GetSafeHwnd() != nullptr ? m_window->DestroyWindow() : 0;
  DecorationWindow.Set(COV_DecorationWindowPtr());
  return result;
}

// Durations, delays and opacity reach the effect at the next fade that Darken starts. The colour
// is not stored: it goes to the window at once, so call this after Attach.
void COV_DarkenWndProvider::SetDarkenParameters(DWORD blendInDuration, DWORD blendInDelay, DWORD blendOutDuration,
                                                DWORD blendOutDelay, BYTE targetAlpha, COLORREF blendColor) {
  m_blendInDuration = blendInDuration;
  m_blendInDelay = blendInDelay;
  m_blendOutDuration = blendOutDuration;
  m_blendOutDelay = blendOutDelay;
  m_targetAlpha = targetAlpha;
  if (m_window) m_window->SetColor(GetRValue(blendColor), GetGValue(blendColor), GetBValue(blendColor), 255);
}

void COV_DarkenWndProvider::EnableDarkening(bool enable) {
  if (enable)
    m_flags |= 0x1u;
  else
    m_flags &= ~0x1u;
}

bool COV_DarkenWndProvider::IsDarkeningEnabled() const { return (m_flags & 0x1u) != 0; }

void COV_DarkenWndProvider::Darken(bool darken) {
  if (!m_window || !m_effect) return;
  // Darken(true) with darkening disabled takes the else branch too, so it fades out a window that
  // was darkened before darkening was switched off.
  if (darken && IsDarkeningEnabled()) {
    m_effect->SetShownOpacity(m_targetAlpha);
    m_effect->SetFadeInDuration(m_blendInDuration);
    m_effect->SetFadeInDelay(m_blendInDelay);
    ++m_darkenCount;
    m_flags |= 0x2u;
    m_effect->Show();
  } else {
    m_effect->SetFadeOutDuration(m_blendOutDuration);
    m_effect->SetFadeOutDelay(m_blendOutDelay);
    m_flags &= ~0x2u;
    m_effect->Hide();
  }
}

void COV_DarkenWndProvider::HideDecoration() {
  if (!m_window) return;
  m_window->Alpha.Set(0);
  if (m_window->m_hWnd != nullptr) m_window->ShowWindow(SW_HIDE);
}

// ---- memory drawing handler ----

COVMemoryRCDrawingHandler::~COVMemoryRCDrawingHandler() {
  // GetDrawingManager hands out shared references, so the manager can outlive this object and must
  // forget the listener first.
  if (m_manager) m_manager->RemoveListener(static_cast<IOVMemoryRCDrawingManagerListener*>(this));
  m_manager.reset();
}

bool COVMemoryRCDrawingHandler::CreateDrawingManager(bool reverseOrder) {
  if (m_manager) return false;
  auto manager = std::make_shared<COVMemoryRCDrawingManager>(reverseOrder);
  // m_manager is assigned after the listener is accepted, so a refused listener leaves no manager
  // and a later call can try again.
  if (!manager->AddListener(static_cast<IOVMemoryRCDrawingManagerListener*>(this), 0))
    return false;
  m_manager = std::move(manager);
  return true;
}

bool COVMemoryRCDrawingHandler::AddDrawer(IOVMemoryRCDrawer* drawer) {
  return m_manager ? m_manager->AddDrawer(drawer) : false;
}
bool COVMemoryRCDrawingHandler::RemoveDrawer(IOVMemoryRCDrawer* drawer) {
  return m_manager ? m_manager->RemoveDrawer(drawer) : false;
}
IOVMemoryRCDrawer* COVMemoryRCDrawingHandler::GetCurrentDrawer() {
  return m_manager ? m_manager->GetHotDrawer() : nullptr;
}
void COVMemoryRCDrawingHandler::SuspendDrawing() { m_flags |= 0x1u; }
void COVMemoryRCDrawingHandler::ResumeDrawing() {
  m_flags &= ~0x1u;
  // Updates were dropped during the suspension, so the areas they named are unknown and everything
  // is repainted.
  InvalidateAll();
}
bool COVMemoryRCDrawingHandler::DrawDrawers(IOVMemoryRC* target, const RECT& rect, int flags) {
  return m_manager ? m_manager->PaintDrawers(target, rect, flags) : false;
}
IOVMemoryRCDrawer* COVMemoryRCDrawingHandler::DrawerAtPoint(POINT pt) {
  return m_manager ? m_manager->DrawerAtPoint(pt) : nullptr;
}

void COVMemoryRCDrawingHandler::OnManagerUpdate(COV_Sender&, const RECT& rect) {
  if (!IsDrawingSuspended()) InvalidateArea(rect);
}
void COVMemoryRCDrawingHandler::OnManagerDrawBackground(COV_Sender&, CDC* dc, const RECT& bounds) {
  if (!IsDrawingSuspended()) DrawArea(dc, bounds);
}
bool COVMemoryRCDrawingHandler::OnManagerQuery(COV_Sender&, OVDrawerQuery& query) {
  return IsControlBlitting(query);
}
