#pragma once
// Shows and hides a decoration window (the layered darkening laid over a
// dialog's owner) by fading its opacity with the animation framework
// instead of switching it at once. The darkening provider makes one effect
// per decoration window, sets opacity, durations and delays, and calls
// Show and Hide.
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "skin/drawing/AnimationInterfaces.h"
#include "skin/drawing/ControlBase.h"

class COV_DecorationWindow;

class IOVDecorationWindowEffect {
 public:
  virtual ~IOVDecorationWindowEffect() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class COVDecorationWindowBlendEffect : public IOVDecorationWindowEffect,
                                       public ovlibs::animation::IAnimationBaseEventListener {
 public:
  template <class T>
  using Prop = conceptual::Property<COVDecorationWindowBlendEffect, T, conceptual::PROPERTY_READWRITE>;

  // Keeps a reference to the window (may be null) and takes its current
  // opacity as the hidden opacity.
  COVDecorationWindowBlendEffect(std::shared_ptr<COV_DecorationWindow> window, bool hideOnDestroy);
  // A shown effect made with hideOnDestroy hides (fades out) first. The
  // effect stops listening to every fade it started, so the fades that
  // outlive it (its last fade out included) run to their end without it:
  // such a window is left at the faded opacity, not hidden.
  ~COVDecorationWindowBlendEffect() override;
  COVDecorationWindowBlendEffect(const COVDecorationWindowBlendEffect&) = delete;
  COVDecorationWindowBlendEffect& operator=(const COVDecorationWindowBlendEffect&) = delete;

  // Shows the window and fades it to the shown opacity.
  void Show() override;
  // Fades to the hidden opacity; the window is hidden when that fade ends.
  void Hide() override;

  virtual void SetShownOpacity(BYTE opacity) { m_shownOpacity = opacity; }
  virtual BYTE GetShownOpacity() const { return m_shownOpacity; }
  virtual void SetFadeInDuration(DWORD ms) { m_fadeInDuration = ms; }
  virtual DWORD GetFadeInDuration() const { return m_fadeInDuration; }
  virtual void SetFadeInDelay(DWORD ms) { m_fadeInDelay = ms; }
  virtual DWORD GetFadeInDelay() const { return m_fadeInDelay; }
  virtual void SetFadeOutDuration(DWORD ms) { m_fadeOutDuration = ms; }
  virtual DWORD GetFadeOutDuration() const { return m_fadeOutDuration; }
  virtual void SetFadeOutDelay(DWORD ms) { m_fadeOutDelay = ms; }
  virtual DWORD GetFadeOutDelay() const { return m_fadeOutDelay; }

  void OnAnimationStep(ovlibs::animation::AnimationBaseEventSender& sender,
                       const ovlibs::animation::AnimationEventInfo& info) override;
  // A fade out that ends hides the window.
  void OnAnimationFinished(ovlibs::animation::AnimationBaseEventSender& sender,
                           const ovlibs::animation::AnimationEventInfo& info) override;

  bool IsShown() const { return m_shown; }
  BYTE GetHiddenOpacity() const { return m_hiddenOpacity; }
  // The name of this effect's fades: "opacityanimation" and a number of the
  // effect, so that a fade replaces the previous fade of the same window only.
  const std::wstring& GetAnimationName() const { return m_animationName; }

 private:
  void Fade(DWORD duration, BYTE opacity, DWORD delay);

  COVDecorationWindowBlendEffect* m_self;

 public:
  Prop<BYTE> ShownOpacity;
  Prop<DWORD> FadeInDuration;
  Prop<DWORD> FadeInDelay;
  Prop<DWORD> FadeOutDuration;
  Prop<DWORD> FadeOutDelay;

 private:
  std::shared_ptr<COV_DecorationWindow> m_window;
  BYTE m_shownOpacity = 100;
  DWORD m_fadeInDuration = 200;
  DWORD m_fadeInDelay = 0;
  DWORD m_fadeOutDuration = 200;
  DWORD m_fadeOutDelay = 0;
  BYTE m_hiddenOpacity = 0;
  bool m_shown = false;
  bool m_hideOnDestroy;
  std::wstring m_animationName;
  // The senders of the fades this effect listens to, to leave them when it goes.
  std::vector<std::weak_ptr<ovlibs::animation::AnimationBaseEventSender>> m_fades;
};
