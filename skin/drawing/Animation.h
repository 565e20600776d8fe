/*
 * Moves a window property from a start to an end value by adding the increments of an easing
 * curve, and repeats, restarts or turns back when a pass is over. Animation forwards its
 * configuration to a shared AnimationBase, and Start passes that on to the manager, which then
 * drives it through Start and Tick. In Tick the elapsed time decides between waiting, stepping and
 * closing the pass. Configuration belongs before Start, because the curve takes over start, end
 * and duration when it is initialised.
 */
#pragma once
// Animating one integer property of a window over time (typically the
// opacity of a layered window). Animation<V, T> is what a caller creates,
// configures and starts; it holds an AnimationBase<V, T>, which the
// animation manager keeps alive while it is registered and steps on every
// tick of its timer. The target is a conceptual::Property<T, V> of the
// window; when the property is destroyed the animation ends silently.
#include <memory>
#include <string>

#include "skin/drawing/AnimationInterfaces.h"
#include "skin/drawing/ControlBase.h"
#include "skin/treelist/AnimationManager.h"

namespace ovlibs::animation {

// The animation itself. m_running says whether ticks move the target, m_alive whether the
// animation still has a future; a stopped one is still alive, a finished one is neither.
template <class V, class T>
class AnimationBase : public IAnimation, public AnimationBaseEventSender, public IPropertyListener {
 public:
  using TargetProperty = conceptual::Property<T, V, conceptual::PROPERTY_READWRITE>;
  using InterpolationPtr = std::shared_ptr<IInterpolation<V>>;
  // Each public property is a thin front for a getter and setter pair of this class, reached
  // through m_self.
  template <class X>
  using Prop = conceptual::Property<AnimationBase, X, conceptual::PROPERTY_READWRITE>;

  explicit AnimationBase(TargetProperty* target)
      : m_self(this),
        StartValue(&m_self, [](AnimationBase& a) { return a.GetStartValue(); },
                   [](AnimationBase& a, const V& v) { a.SetStartValue(v); }),
        EndValue(&m_self, [](AnimationBase& a) { return a.GetEndValue(); },
                 [](AnimationBase& a, const V& v) { a.SetEndValue(v); }),
        Duration(&m_self, [](AnimationBase& a) { return a.GetDuration(); },
                 [](AnimationBase& a, const DWORD& v) { a.SetDuration(v); }),
        Delay(&m_self, [](AnimationBase& a) { return a.GetDelay(); },
              [](AnimationBase& a, const DWORD& v) { a.SetDelay(v); }),
        CyclingBehavior(&m_self, [](AnimationBase& a) { return a.GetCyclingBehavior(); },
                        [](AnimationBase& a, const ECyclingBehavior& v) { a.SetCyclingBehavior(v); }),
        RepeatCount(&m_self, [](AnimationBase& a) { return a.GetRepeatCount(); },
                    [](AnimationBase& a, const DWORD& v) { a.SetRepeatCount(v); }),
        Name(&m_self, [](AnimationBase& a) { return a.GetName(); },
             [](AnimationBase& a, const std::wstring& v) { a.SetName(v); }),
        Interpolation(&m_self, [](AnimationBase& a) { return a.GetInterpolation(); },
                      [](AnimationBase& a, const InterpolationPtr& v) { a.SetInterpolation(v); }),
        m_target(target),
        m_interpolation(std::make_shared<SmoothInterpolation<V>>()) {
    // From here on the destruction of the property reaches OnPropertyDeleted; the destructor has
    // to undo the registration.
    if (m_target) m_target->AddListener(this);
  }

  ~AnimationBase() override {
    // Once the property has reported its end, m_target dangles and must not be touched, not even
    // to leave its listener list.
    if (m_target && !m_detached) m_target->RemoveListener(this);
    m_interpolation.reset();
  }

  // The properties are built with the address of this object's m_self and the target knows this
  // object as a listener, so a copy would be tied to the wrong object.
  AnimationBase(const AnimationBase&) = delete;
  AnimationBase& operator=(const AnimationBase&) = delete;

  // --- IAnimation ----------------------------------------------------------
  void Start() override {
    m_elapsed = 0;
    // A given start value is written at once, even when a delay follows. Without one the pass
    // begins at whatever the target holds now, not at what it held when the animation was
    // configured.
    if (m_startGiven)
      WriteTarget(m_start);
    else
      m_start = ReadTarget();
    if (m_interpolation) m_interpolation->Init(m_start, m_end, m_duration);
    // The alive flag stays as it is: a finished animation stays finished.
    m_running = true;
  }

  void Tick(const AnimationTickInfo& info) override {
    const DWORD dt = info.elapsed;
    // A stopped animation keeps counting time but writes nothing. Only Start sets m_running again,
    // and it begins from zero, so there is no resuming in mid-pass.
    if (!m_running || m_elapsed < m_delay) {
      m_elapsed += dt;
      return;
    }
    // With no delay, a duration of 100 and ticks of 30 ms, the ticks that find 0, 30, 60 and 90
    // elapsed take a step; the fifth finds 120 and closes the pass. A duration of 0 never gets
    // here, so the curve does not divide by it.
    if (m_elapsed < m_delay + m_duration) {
      // Without a curve the value stands still during the pass and jumps to the end value when it
      // closes.
      const V change = m_interpolation ? m_interpolation->Step(nullptr, dt) : V{};
      WriteTarget(static_cast<V>(ReadTarget() + change));
      // The event goes out after the write but before the time is advanced, so a listener sees the
      // new value with the time elapsed before this tick.
      FireStep(MakeEvent(info));
      m_elapsed += dt;
      return;
    }
    // The pass is complete.
    WriteTarget(m_end);
    // Passes are counted down only after SetRepeatCount. Otherwise m_repeat stays at 1 and a
    // cycling animation goes on until its mode is changed, it is stopped or its property goes
    // away.
    if (m_counted) --m_repeat;
    switch (m_cycling) {
      case CycleRestart:
        WriteTarget(m_start);
        if (m_interpolation) m_interpolation->Init(m_start, m_end, m_duration);
        // Setting the time to the delay, not to 0, lets the next pass begin without waiting again.
        m_elapsed = m_delay;
        break;
      case CyclePingPong:
        m_forward = !m_forward;
        // This relies on the end value having just been written: after a pass from 0 to 255,
        // Reverse reads 255 as the new start and takes 0 as the new end.
        Reverse();
        m_elapsed = m_delay;
        break;
      // Clearing the count here ends the animation after this one pass, whatever repeat count was
      // set.
      default:
        m_repeat = 0;
        m_elapsed += dt;
        break;
    }
    // Both flags drop before the event goes out, so a listener that asks IsFinished already gets
    // true.
    if (m_repeat == 0) {
      m_running = false;
      m_alive = false;
      FireFinished(MakeEvent(info));
    }
  }

  // Leaves m_alive set, so IsFinished does not report a stopped animation as finished.
  void Stop() override { m_running = false; }
  bool IsFinished() override { return !m_alive; }
  std::wstring GetName() override { return m_name; }

  // A swinging animation moving forward turns round first, so that
  // switching it to CycleOnce brings it back to its start value.
  void SetCyclingBehavior(ECyclingBehavior cycling) override {
    // The old mode decides, so switching from CycleOnce to CyclePingPong turns nothing round.
    // Turning round starts the curve afresh from the current value but leaves the elapsed time
    // alone: the pass still closes at the moment it would have, now with the old start value.
    if (m_cycling == CyclePingPong && m_forward) {
      m_forward = false;
      Reverse();
    }
    m_cycling = cycling;
  }

  // --- IPropertyListener -------------------------------------------------
  void OnPropertyDeleted() override {
    // With m_alive cleared IsFinished becomes true without an event, and m_detached keeps every
    // later read or write away from the dead property.
    m_running = false;
    m_alive = false;
    m_startGiven = false;
    m_forward = false;
    m_counted = false;
    m_detached = true;
  }

  // --- configuration -----------------------------------------------------
  V GetStartValue() const { return m_start; }
  void SetStartValue(V value) {
    m_start = value;
    m_startGiven = true;
  }
  V GetEndValue() const { return m_end; }
  void SetEndValue(V value) { m_end = value; }
  DWORD GetDuration() const { return m_duration; }
  void SetDuration(DWORD ms) { m_duration = ms; }
  DWORD GetDelay() const { return m_delay; }
  void SetDelay(DWORD ms) { m_delay = ms; }
  ECyclingBehavior GetCyclingBehavior() const { return m_cycling; }
  // The stored count of passes left: 2 n after SetRepeatCount(n).
  DWORD GetRepeatCount() const { return m_repeat; }
  // One there-and-back counts as two passes.
  void SetRepeatCount(DWORD n) {
    m_repeat = 2 * n;
    // Counting holds for CycleRestart as well: n = 3 stores 6, which means six passes from start
    // to end.
    m_counted = true;
  }
  void SetName(const std::wstring& name) { m_name = name; }
  InterpolationPtr GetInterpolation() const { return m_interpolation; }
  void SetInterpolation(const InterpolationPtr& interpolation) { m_interpolation = interpolation; }

  bool IsRunning() const { return m_running; }
  DWORD GetElapsed() const { return m_elapsed; }

 private:
  // A target that is missing or gone reads as zero, and writes to it are dropped, so Tick needs no
  // checks of its own.
  V ReadTarget() const { return (m_target && !m_detached) ? m_target->Get() : V{}; }
  void WriteTarget(V value) {
    if (m_target && !m_detached) m_target->Set(value);
  }
  // The new end is the old start; the new start is where the target is.
  void Reverse() {
    // The old start has to be saved as the end before the next line overwrites it.
    m_end = m_start;
    m_start = ReadTarget();
    if (m_interpolation) m_interpolation->Init(m_start, m_end, m_duration);
  }
  AnimationEventInfo MakeEvent(const AnimationTickInfo& info) const {
    AnimationEventInfo e;
    e.name = m_name;
    e.text = L"<empty>";
    e.elapsed = m_elapsed;
    e.duration = m_duration;
    e.delay = m_delay;
    // Points into the caller's tick, so a listener that keeps the record must not follow this
    // pointer after the event.
    e.tick = &info;
    return e;
  }

  // Declared ahead of the properties, since members are initialised in declaration order and each
  // property is given the address of this one.
  AnimationBase* m_self;

 public:
  Prop<V> StartValue;
  Prop<V> EndValue;
  Prop<DWORD> Duration;
  Prop<DWORD> Delay;
  Prop<ECyclingBehavior> CyclingBehavior;
  Prop<DWORD> RepeatCount;
  Prop<std::wstring> Name;
  Prop<InterpolationPtr> Interpolation;

 private:
  TargetProperty* m_target;
  V m_start = 0;
  V m_end = 0;
  DWORD m_duration = 0;
  DWORD m_delay = 0;
  ECyclingBehavior m_cycling = CycleOnce;
  // Must not be 0 by default: Tick takes 0 after a pass as the sign to finish.
  DWORD m_repeat = 1;
  std::wstring m_name;
  InterpolationPtr m_interpolation;
  DWORD m_elapsed = 0;
  bool m_running = false;
  bool m_alive = true;
  bool m_startGiven = false;
  bool m_forward = true;
  bool m_detached = false;
  bool m_counted = false;
};

// The object a caller configures and starts; usually a local that goes
// right after Start, the manager keeping the running animation alive.
template <class V, class T>
class Animation {
 public:
  using Base = AnimationBase<V, T>;
  using TargetProperty = typename Base::TargetProperty;
  using InterpolationPtr = typename Base::InterpolationPtr;
  template <class X>
  using Prop = conceptual::Property<Animation, X, conceptual::PROPERTY_READWRITE>;

  // The properties call the virtual getters and setters, so a derived class that overrides one
  // changes what the property does as well.
  explicit Animation(TargetProperty* target)
      : m_self(this),
        StartValue(&m_self, [](Animation& a) { return a.GetStartValue(); },
                   [](Animation& a, const V& v) { a.SetStartValue(v); }),
        EndValue(&m_self, [](Animation& a) { return a.GetEndValue(); },
                 [](Animation& a, const V& v) { a.SetEndValue(v); }),
        Duration(&m_self, [](Animation& a) { return a.GetDuration(); },
                 [](Animation& a, const DWORD& v) { a.SetDuration(v); }),
        Delay(&m_self, [](Animation& a) { return a.GetDelay(); }, [](Animation& a, const DWORD& v) { a.SetDelay(v); }),
        CyclingBehavior(&m_self, [](Animation& a) { return a.GetCyclingBehavior(); },
                        [](Animation& a, const ECyclingBehavior& v) { a.SetCyclingBehavior(v); }),
        RepeatCount(&m_self, [](Animation& a) { return a.GetRepeatCount(); },
                    [](Animation& a, const DWORD& v) { a.SetRepeatCount(v); }),
        Name(&m_self, [](Animation& a) { return a.GetName(); }, [](Animation& a, const std::wstring& v) { a.SetName(v); }),
        Interpolation(&m_self, [](Animation& a) { return a.GetInterpolation(); },
                      [](Animation& a, const InterpolationPtr& v) { a.SetInterpolation(v); }),
        m_base(std::make_shared<Base>(target)) {}

  virtual ~Animation() = default;
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Hands the animation to the helper's manager (which starts it at once);
  // with replace, the first registered animation of the same name is
  // dropped first, without an event.
  virtual void StartWith(AnimationHelper* helper, bool replace) {
    // A missing helper or manager means the animation silently does not start.
    if (!m_base || !helper) return;
    std::shared_ptr<AnimationManager> manager = helper->GetManager();
    if (manager) manager->Add(m_base, replace);
  }
  // The same on the process-wide helper.
  virtual void Start(bool replace) {
    std::shared_ptr<AnimationHelper> helper = AnimationHelper::GetInstance();
    StartWith(helper.get(), replace);
  }
  // Stops the shared animation but does not take it off the manager's list.
  virtual void Stop() {
    if (m_base) m_base->Stop();
  }

  virtual V GetStartValue() { return m_base ? m_base->GetStartValue() : V{}; }
  virtual void SetStartValue(V v) {
    if (m_base) m_base->SetStartValue(v);
  }
  virtual V GetEndValue() { return m_base ? m_base->GetEndValue() : V{}; }
  virtual void SetEndValue(V v) {
    if (m_base) m_base->SetEndValue(v);
  }
  virtual DWORD GetDuration() { return m_base ? m_base->GetDuration() : 0; }
  virtual void SetDuration(DWORD v) {
    if (m_base) m_base->SetDuration(v);
  }
  virtual DWORD GetDelay() { return m_base ? m_base->GetDelay() : 0; }
  virtual void SetDelay(DWORD v) {
    if (m_base) m_base->SetDelay(v);
  }
  // The fallback of 1 is the same as the count AnimationBase starts with.
  virtual DWORD GetRepeatCount() { return m_base ? m_base->GetRepeatCount() : 1; }
  virtual void SetRepeatCount(DWORD v) {
    if (m_base) m_base->SetRepeatCount(v);
  }
  virtual ECyclingBehavior GetCyclingBehavior() { return m_base ? m_base->GetCyclingBehavior() : CycleOnce; }
  virtual void SetCyclingBehavior(ECyclingBehavior v) {
    if (m_base) m_base->SetCyclingBehavior(v);
  }
  virtual std::wstring GetName() { return m_base ? m_base->GetName() : std::wstring(); }
  virtual void SetName(const std::wstring& v) {
    if (m_base) m_base->SetName(v);
  }
  virtual InterpolationPtr GetInterpolation() { return m_base ? m_base->GetInterpolation() : InterpolationPtr(); }
  virtual void SetInterpolation(const InterpolationPtr& v) {
    if (m_base) m_base->SetInterpolation(v);
  }

  // The animated object, whose event sender takes the progress listeners.
  std::shared_ptr<Base> GetBase() const { return m_base; }

 private:
  Animation* m_self;

 public:
  Prop<V> StartValue;
  Prop<V> EndValue;
  Prop<DWORD> Duration;
  Prop<DWORD> Delay;
  Prop<ECyclingBehavior> CyclingBehavior;
  Prop<DWORD> RepeatCount;
  Prop<std::wstring> Name;
  Prop<InterpolationPtr> Interpolation;

 private:
  // Shared with the manager once started. Changing the configuration here afterwards still reaches
  // the running animation.
  std::shared_ptr<Base> m_base;
};

}  // namespace ovlibs::animation
