/*
 * Fades a layered window between two opacities and hides it once it has faded out. Show and Hide
 * start a named animation on the window's Alpha through Fade, and m_shown records which of them
 * came last. When an animation ends, OnAnimationFinished reads m_shown to decide whether to hide
 * the window. The effect listens to the fades it starts and so has to leave those still alive
 * before it is destroyed.
 */
#include "skin/drawing/DecorationWindowBlendEffect.h"

#include <algorithm>
#include <atomic>

#include "skin/drawing/Animation.h"
#include "skin/treelist/AlphaWindows.h"

namespace {

using Effect = COVDecorationWindowBlendEffect;
using OpacityAnimation = ovlibs::animation::Animation<short, COV_LayeredWindow>;

// The first name is opacityanimation#1; the atomic counter keeps names distinct when effects are
// made on several threads.
std::wstring NextAnimationName() {
  static std::atomic<unsigned> serial{0};
  return L"opacityanimation#" + std::to_wstring(++serial);
}

// Shows or hides the window when it has a live handle.
void ShowControl(COV_DecorationWindow* window, int command) {
  if (window && window->m_hWnd && ::IsWindow(window->m_hWnd)) ::ShowWindow(window->m_hWnd, command);
}

}  // namespace

COVDecorationWindowBlendEffect::COVDecorationWindowBlendEffect(std::shared_ptr<COV_DecorationWindow> window,
                                                               bool hideOnDestroy)
    : m_self(this),
      ShownOpacity(&m_self, [](Effect& e) { return e.GetShownOpacity(); },
                   [](Effect& e, const BYTE& v) { e.SetShownOpacity(v); }),
      FadeInDuration(&m_self, [](Effect& e) { return e.GetFadeInDuration(); },
                     [](Effect& e, const DWORD& v) { e.SetFadeInDuration(v); }),
      FadeInDelay(&m_self, [](Effect& e) { return e.GetFadeInDelay(); },
                  [](Effect& e, const DWORD& v) { e.SetFadeInDelay(v); }),
      FadeOutDuration(&m_self, [](Effect& e) { return e.GetFadeOutDuration(); },
                      [](Effect& e, const DWORD& v) { e.SetFadeOutDuration(v); }),
      FadeOutDelay(&m_self, [](Effect& e) { return e.GetFadeOutDelay(); },
                   [](Effect& e, const DWORD& v) { e.SetFadeOutDelay(v); }),
      m_window(std::move(window)),
      m_hideOnDestroy(hideOnDestroy),
      m_animationName(NextAnimationName()) {
  if (m_window) m_hiddenOpacity = static_cast<BYTE>(m_window->Alpha.Get() & 0xFF);
}

COVDecorationWindowBlendEffect::~COVDecorationWindowBlendEffect() {
  // Has to run before the loop, because Hide adds one more fade to m_fades that must be left as
  // well.
  if (m_shown && m_hideOnDestroy) Hide();
  for (const auto& weak : m_fades) {
    if (auto sender = weak.lock()) sender->RemoveListener(this);
  }
  m_window.reset();
}

// Reads m_window without a check; Show and Hide return early when it is null.
void COVDecorationWindowBlendEffect::Fade(DWORD duration, BYTE opacity, DWORD delay) {
  // The fade starts from wherever the window's opacity is now.
  OpacityAnimation animation(&m_window->Alpha);
  animation.SetName(m_animationName);
  animation.SetDuration(duration);
  animation.SetEndValue(opacity);
  animation.SetDelay(delay);
  animation.Start(true);
  auto base = animation.GetBase();
  base->AddListener(this);
  // Senders that are gone are dropped here, so repeated fades do not make the list grow without
  // end.
  m_fades.erase(std::remove_if(m_fades.begin(), m_fades.end(), [](const auto& w) { return w.expired(); }),
                m_fades.end());
  m_fades.push_back(base);
}

void COVDecorationWindowBlendEffect::Show() {
  if (!m_window) return;
  ShowControl(m_window.get(), SW_SHOW);
  Fade(m_fadeInDuration, m_shownOpacity, m_fadeInDelay);
  m_shown = true;
}

void COVDecorationWindowBlendEffect::Hide() {
  if (!m_window) return;
  Fade(m_fadeOutDuration, m_hiddenOpacity, m_fadeOutDelay);
  m_shown = false;
}

void COVDecorationWindowBlendEffect::OnAnimationStep(ovlibs::animation::AnimationBaseEventSender&,
                                                     const ovlibs::animation::AnimationEventInfo&) {}

void COVDecorationWindowBlendEffect::OnAnimationFinished(ovlibs::animation::AnimationBaseEventSender&,
                                                         const ovlibs::animation::AnimationEventInfo&) {
  // A Show during a fade out sets m_shown, so an end reported for the older fade leaves the window
  // visible.
  if (!m_shown && m_window) ShowControl(m_window.get(), SW_HIDE);
}
