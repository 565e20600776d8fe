#pragma once
// The types of the animation framework that the clock and the animated
// objects share: the timer event, the interface the animation manager
// steps, the progress events and their listeners, and the easing curve.
// The templates that animate a property live in Animation.h; the manager
// and the window-timer clock in skin/treelist/AnimationManager.h.
#include <cmath>
#include <string>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"

namespace ovlibs::timing {

// One tick of a timer: milliseconds since the previous tick (or since the
// timer was started), the time of that previous tick (timeGetTime) and the
// timer's interval.
struct TimerEvent {
  DWORD elapsed = 0;
  DWORD lastTick = 0;
  DWORD interval = 0;
};

}  // namespace ovlibs::timing

namespace ovlibs::animation {

using AnimationTickInfo = timing::TimerEvent;

// What happens when a pass ends. Values other than these end the animation
// after the pass, as CycleOnce does.
enum ECyclingBehavior : int { CycleOnce = 1, CycleRestart = 2, CyclePingPong = 3 };

// What the animation manager sees of an animation.
class IAnimation {
 public:
  virtual ~IAnimation() = default;
  virtual void Tick(const AnimationTickInfo& info) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsFinished() = 0;
  virtual std::wstring GetName() = 0;
  // CycleOnce lets an animation end after its current pass.
  virtual void SetCyclingBehavior(ECyclingBehavior cycling) = 0;
};

// The record of a progress or end event. The second text is always
// "<empty>"; tick points at the tick that raised the event.
struct AnimationEventInfo {
  std::wstring name;
  std::wstring text;
  DWORD elapsed = 0;
  DWORD duration = 0;
  DWORD delay = 0;
  const AnimationTickInfo* tick = nullptr;
};

class AnimationBaseEventSender;

class IAnimationBaseEventListener {
 public:
  virtual ~IAnimationBaseEventListener() = default;
  virtual void OnAnimationStep(AnimationBaseEventSender& sender, const AnimationEventInfo& info) = 0;
  virtual void OnAnimationFinished(AnimationBaseEventSender& sender, const AnimationEventInfo& info) = 0;
};

// The listener list of an animation. Both fire operations hold the list
// lock for the walk and tell a snapshot, so a listener may leave while it
// is told.
class AnimationBaseEventSender : public CListenerAccu<IAnimationBaseEventListener> {
 public:
  void FireStep(const AnimationEventInfo& info) {
    ForEachListener([&](IAnimationBaseEventListener* l) { l->OnAnimationStep(*this, info); });
  }
  void FireFinished(const AnimationEventInfo& info) {
    ForEachListener([&](IAnimationBaseEventListener* l) { l->OnAnimationFinished(*this, info); });
  }
};

// An easing curve that answers changes of value, not values: the animated
// property moves by differences, so a value written by someone else during
// a pass is kept and moved on from.
template <class V>
class IInterpolation {
 public:
  // The change of value for dt more milliseconds; context is unused.
  virtual V Step(void* context, DWORD dt) = 0;
  virtual void Init(V from, V to, DWORD duration) = 0;
  virtual ~IInterpolation() = default;
};

// start + (1 - cos(pi t)) / 2 x (end - start): slow at both ends. The
// arithmetic keeps the single-precision steps of the original curve so
// that the values land on the same integers.
template <class V>
class SmoothInterpolation : public IInterpolation<V> {
 public:
  V Step(void* /*context*/, DWORD dt) override {
    m_total += dt;
    const float p = static_cast<float>(m_total) / static_cast<float>(m_duration);
    const double s = std::sin(static_cast<double>(p * 3.1415927f) - static_cast<double>(1.5707964f));
    const float eased = (static_cast<float>(s) + 1.0f) * 0.5f;
    const V range = static_cast<V>(m_to - m_from);
    const V offset = static_cast<V>(static_cast<int>(static_cast<double>(eased) * static_cast<double>(range)));
    const V change = static_cast<V>(offset - m_lastOffset);
    m_lastOffset = offset;
    return change;
  }
  void Init(V from, V to, DWORD duration) override {
    m_from = from;
    m_to = to;
    m_duration = duration;
    m_lastOffset = 0;
    m_total = 0;
  }

 private:
  V m_from = 0;
  V m_to = 0;
  V m_lastOffset = 0;
  DWORD m_duration = 0;
  DWORD m_total = 0;
};

}  // namespace ovlibs::animation
