// Animations driven by synthetic ticks through a manager: the eased curve,
// delays, duration 0, cycling and repeat counts, replacing by name, Stop,
// and a target property that goes away while it is animated.
#include "skin/drawing/Animation.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ovlibs::animation;

// An object with one animatable short property.
struct Target {
  Target()
      : cell(this),
        Value(&cell, [](Target& t) { return t.value; }, [](Target& t, const short& v) { t.value = v; }) {}
  Target* cell;
  short value = 0;
  conceptual::Property<Target, short, conceptual::PROPERTY_READWRITE> Value;
};

using TestAnimation = Animation<short, Target>;

struct Recorder : IAnimationBaseEventListener {
  struct Event {
    bool finished;
    std::wstring name;
    std::wstring text;
    DWORD elapsed;
    DWORD duration;
    DWORD delay;
    DWORD tickElapsed;
  };
  void OnAnimationStep(AnimationBaseEventSender&, const AnimationEventInfo& e) override { Add(false, e); }
  void OnAnimationFinished(AnimationBaseEventSender&, const AnimationEventInfo& e) override { Add(true, e); }
  void Add(bool finished, const AnimationEventInfo& e) {
    events.push_back({finished, e.name, e.text, e.elapsed, e.duration, e.delay, e.tick ? e.tick->elapsed : 0xFFFFFFFF});
  }
  int Steps() const {
    int n = 0;
    for (const Event& e : events) n += e.finished ? 0 : 1;
    return n;
  }
  int Finishes() const { return static_cast<int>(events.size()) - Steps(); }
  std::vector<Event> events;
};

class SkinAnimationTest : public ::testing::Test {
 protected:
  void Tick(DWORD dt) {
    ovlibs::timing::TimerEvent e;
    e.elapsed = dt;
    e.lastTick = now;
    e.interval = 30;
    now += dt;
    helper.GetManager()->Tick(e);
  }
  // Values of the target after each of n ticks of dt.
  std::vector<short> Run(Target& t, int n, DWORD dt) {
    std::vector<short> values;
    for (int i = 0; i < n; ++i) {
      Tick(dt);
      values.push_back(t.value);
    }
    return values;
  }
  // The helper's own timer is never pumped here: the ticks are the test's.
  AnimationHelper helper;
  DWORD now = 1000;
};

struct CurveCase {
  const char* label;
  std::optional<short> start;  // unset: the animation starts from the target
  short initial;               // the target before Start
  short end;
  DWORD duration;
  DWORD delay;
  DWORD dt;
  short atStart;  // the target right after Start
  std::vector<short> values;
  int finishTick;  // 1-based tick that raised OnAnimationFinished
};

class SkinAnimationCurveTest : public SkinAnimationTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(SkinAnimationCurveTest, FollowsTheEasedCurveAndEndsExactly) {
  const CurveCase& c = GetParam();
  Target target;
  target.value = c.initial;
  Recorder rec;
  {
    TestAnimation anim(&target.Value);
    if (c.start) anim.SetStartValue(*c.start);
    anim.SetEndValue(c.end);
    anim.SetDuration(c.duration);
    anim.SetDelay(c.delay);
    anim.SetName(L"curve");
    anim.StartWith(&helper, false);
    anim.GetBase()->AddListener(&rec);
  }  // the manager keeps the running animation alive
  EXPECT_EQ(target.value, c.atStart);
  std::vector<short> values = Run(target, static_cast<int>(c.values.size()), c.dt);
  EXPECT_EQ(values, c.values);
  ASSERT_EQ(rec.Finishes(), 1);
  // Every tick that moved the value raised a step before the finish.
  EXPECT_TRUE(rec.events.back().finished);
  const int moving = c.finishTick - 1 - static_cast<int>(c.delay / c.dt);
  EXPECT_EQ(rec.Steps(), moving);
  for (const Recorder::Event& e : rec.events) {
    EXPECT_EQ(e.text, L"<empty>");
    EXPECT_EQ(e.name, L"curve");
    EXPECT_EQ(e.duration, c.duration);
    EXPECT_EQ(e.delay, c.delay);
    EXPECT_EQ(e.tickElapsed, c.dt);
  }
  // The finished animation leaves the manager at the next tick.
  ASSERT_EQ(helper.GetManager()->RunningList().size(), 1u);
  Tick(c.dt);
  EXPECT_TRUE(helper.GetManager()->RunningList().empty());
  EXPECT_EQ(rec.Finishes(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkinAnimationCurveTest,
    ::testing::Values(
        // (1 - cos(pi t)) / 2 x 100 at t = 0.15, 0.30 ... 1.05, cut toward zero;
        // the tick after 200 ms sets 100 exactly.
        CurveCase{"cosine30ms", std::nullopt, 0, 100, 200, 0, 30, 0, {5, 20, 42, 65, 85, 97, 99, 100}, 8},
        // A given start value is written into the target at Start.
        CurveCase{"givenStart", short(0), 77, 255, 200, 0, 50, 0, {37, 127, 217, 255, 255}, 5},
        // Two ticks of waiting, then the pass.
        CurveCase{"delay", std::nullopt, 0, 100, 60, 60, 30, 0, {0, 0, 50, 100, 100}, 5},
        // Duration 0: the first tick after the delay sets the end value.
        CurveCase{"duration0", std::nullopt, 10, 90, 0, 0, 30, 10, {90}, 1},
        CurveCase{"duration0Delayed", std::nullopt, 10, 90, 0, 30, 30, 10, {10, 90}, 2},
        // Downward, across zero.
        CurveCase{"negative", short(100), 0, -100, 100, 0, 50, 100, {0, -100, -100}, 3}),
    [](const ::testing::TestParamInfo<CurveCase>& info) { return std::string(info.param.label); });

TEST_F(SkinAnimationTest, AValueWrittenDuringThePassIsMovedOnFrom) {
  Target target;
  TestAnimation anim(&target.Value);
  anim.SetEndValue(100);
  anim.SetDuration(200);
  anim.StartWith(&helper, false);
  Tick(30);
  Tick(30);
  ASSERT_EQ(target.value, 20);
  target.value = 50;  // someone else moves the value
  Tick(30);           // the curve's change from 20 to 42 is added
  EXPECT_EQ(target.value, 72);
  Run(target, 5, 30);
  EXPECT_EQ(target.value, 100);
}

TEST_F(SkinAnimationTest, ReplaceDropsTheRunningAnimationOfThatNameSilently) {
  for (bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "replace" : "no replace");
    helper.GetManager()->Clear();
    Target target;
    Recorder first;
    TestAnimation a(&target.Value);
    a.SetEndValue(100);
    a.SetDuration(200);
    a.SetName(L"fade");
    a.StartWith(&helper, false);
    a.GetBase()->AddListener(&first);
    Run(target, 3, 30);
    ASSERT_EQ(target.value, 42);

    TestAnimation b(&target.Value);
    b.SetEndValue(0);
    b.SetDuration(60);
    b.SetName(L"fade");
    b.StartWith(&helper, replace);
    // Without a start value the new fade starts where the old one left the target.
    EXPECT_EQ(b.GetStartValue(), 42);
    const size_t eventsBefore = first.events.size();
    Run(target, 3, 30);
    const auto running = helper.GetManager()->RunningList();
    const bool aRegistered = helper.GetManager()->Contains(a.GetBase());
    if (replace) {
      EXPECT_FALSE(aRegistered);
      EXPECT_EQ(first.events.size(), eventsBefore);  // no event for the dropped one
      EXPECT_EQ(target.value, 0);
    } else {
      EXPECT_TRUE(aRegistered);
      EXPECT_GT(first.events.size(), eventsBefore);
    }
  }
}

struct PingPongCase {
  DWORD repeat;  // 0: uncounted
  int ticksToFinish;
};

class SkinAnimationPingPongTest : public SkinAnimationTest, public ::testing::WithParamInterface<PingPongCase> {};

TEST_P(SkinAnimationPingPongTest, RepeatCountGivesTwoPassesPerCycle) {
  const PingPongCase& c = GetParam();
  Target target;
  Recorder rec;
  TestAnimation anim(&target.Value);
  anim.StartValue.Set(0);
  anim.EndValue.Set(100);
  anim.Duration.Set(60);
  anim.CyclingBehavior.Set(CyclePingPong);
  if (c.repeat) {
    anim.RepeatCount.Set(c.repeat);
    EXPECT_EQ(anim.RepeatCount.Get(), 2 * c.repeat);
  }
  anim.StartWith(&helper, false);
  anim.GetBase()->AddListener(&rec);
  // Each pass: two moving ticks (p = 0.5, 1.0) and the pass-end tick.
  const std::vector<short> there = {50, 100, 100};
  const std::vector<short> back = {50, 0, 0};
  const int ticks = c.repeat ? c.ticksToFinish : 60;
  std::vector<short> values = Run(target, ticks, 30);
  for (int i = 0; i < ticks; ++i) {
    const int pass = i / 3;
    const std::vector<short>& expected = (pass % 2 == 0) ? there : back;
    ASSERT_EQ(values[i], expected[i % 3]) << "tick " << i + 1;
  }
  if (c.repeat) {
    EXPECT_EQ(rec.Finishes(), 1);
    EXPECT_TRUE(rec.events.back().finished);
    EXPECT_EQ(target.value, 0);  // an even number of passes ends at the start value
    EXPECT_TRUE(anim.GetBase()->IsFinished());
  } else {
    EXPECT_EQ(rec.Finishes(), 0);
    EXPECT_FALSE(anim.GetBase()->IsFinished());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkinAnimationPingPongTest,
                         ::testing::Values(PingPongCase{1, 6}, PingPongCase{2, 12}, PingPongCase{3, 18},
                                           PingPongCase{0, 0}));

TEST_F(SkinAnimationTest, CycleOnceOnAForwardPingPongTurnsBackAndEndsAtTheStart) {
  Target target;
  Recorder rec;
  TestAnimation anim(&target.Value);
  anim.SetEndValue(100);
  anim.SetDuration(200);
  anim.SetCyclingBehavior(CyclePingPong);
  anim.StartWith(&helper, false);
  anim.GetBase()->AddListener(&rec);
  Run(target, 3, 30);
  ASSERT_EQ(target.value, 42);
  anim.SetCyclingBehavior(CycleOnce);
  EXPECT_EQ(anim.GetEndValue(), 0);
  EXPECT_EQ(anim.GetStartValue(), 42);
  // The rest of the pass (four more moving ticks) goes back toward 0, then
  // the tick at which the pass would have ended sets 0 and finishes.
  std::vector<short> values = Run(target, 5, 30);
  for (size_t i = 1; i < 4; ++i) EXPECT_LT(values[i], values[i - 1]);
  EXPECT_EQ(values.back(), 0);
  EXPECT_EQ(rec.Finishes(), 1);
  EXPECT_EQ(rec.events.size(), 8u);  // seven moving ticks, one finish
}

TEST_F(SkinAnimationTest, CycleRestartRunsEveryPassFromTheStart) {
  Target target;
  TestAnimation anim(&target.Value);
  anim.SetStartValue(0);
  anim.SetEndValue(100);
  anim.SetDuration(60);
  anim.SetDelay(30);
  anim.SetCyclingBehavior(CycleRestart);
  anim.StartWith(&helper, false);
  // The delay is waited once; each restart goes back to 0 at the pass end.
  EXPECT_EQ(Run(target, 10, 30), (std::vector<short>{0, 50, 100, 0, 50, 100, 0, 50, 100, 0}));
  EXPECT_FALSE(anim.GetBase()->IsFinished());
}

TEST_F(SkinAnimationTest, StopFreezesTheTargetWithoutEventsUntilStartedAgain) {
  Target target;
  Recorder rec;
  TestAnimation anim(&target.Value);
  anim.SetEndValue(100);
  anim.SetDuration(200);
  anim.StartWith(&helper, false);
  anim.GetBase()->AddListener(&rec);
  Run(target, 2, 30);
  anim.Stop();
  const size_t events = rec.events.size();
  std::vector<short> values = Run(target, 20, 30);
  EXPECT_EQ(values, std::vector<short>(20, 20));
  EXPECT_EQ(rec.events.size(), events);
  EXPECT_FALSE(anim.GetBase()->IsFinished());
  EXPECT_TRUE(helper.GetManager()->Contains(anim.GetBase()));
  EXPECT_EQ(anim.GetBase()->GetElapsed(), 60u + 20u * 30u);  // ticks still count
  // A new Start runs a whole pass from where the target is.
  anim.GetBase()->Start();
  EXPECT_EQ(anim.GetBase()->GetElapsed(), 0u);
  Run(target, 8, 30);
  EXPECT_EQ(target.value, 100);
  EXPECT_EQ(rec.Finishes(), 1);
}

TEST_F(SkinAnimationTest, DestroyedTargetEndsTheAnimationSilently) {
  auto target = std::make_unique<Target>();
  Recorder rec;
  std::weak_ptr<AnimationBase<short, Target>> weak;
  {
    TestAnimation anim(&target->Value);
    anim.SetEndValue(100);
    anim.SetDuration(200);
    anim.StartWith(&helper, false);
    anim.GetBase()->AddListener(&rec);
    weak = anim.GetBase();
  }
  Run(*target, 2, 30);
  ASSERT_EQ(rec.events.size(), 2u);
  target.reset();
  ASSERT_FALSE(weak.expired());
  EXPECT_TRUE(weak.lock()->IsFinished());
  Tick(30);  // dropped here, without an event
  EXPECT_EQ(rec.events.size(), 2u);
  EXPECT_TRUE(helper.GetManager()->RunningList().empty());
  // Deleted with the manager's last reference, without touching the property.
  EXPECT_TRUE(weak.expired());
}

TEST_F(SkinAnimationTest, WrapperPropertiesReachTheBase) {
  Target target;
  TestAnimation anim(&target.Value);
  EXPECT_EQ(anim.RepeatCount.Get(), 1u);
  EXPECT_EQ(anim.CyclingBehavior.Get(), CycleOnce);
  EXPECT_EQ(anim.Name.Get(), L"");
  EXPECT_NE(anim.Interpolation.Get(), nullptr);  // the smooth curve by default
  anim.Name.Set(L"x");
  anim.Delay.Set(40);
  anim.Duration.Set(70);
  anim.EndValue.Set(-5);
  auto base = anim.GetBase();
  EXPECT_EQ(base->GetName(), L"x");
  EXPECT_EQ(base->Delay.Get(), 40u);
  EXPECT_EQ(base->Duration.Get(), 70u);
  EXPECT_EQ(base->EndValue.Get(), -5);
  base->StartValue.Set(3);
  EXPECT_EQ(anim.StartValue.Get(), 3);
}

// A linear curve in place of the smooth one: the interpolation is a
// replaceable part of the animation.
struct LinearInterpolation : IInterpolation<short> {
  short Step(void*, DWORD dt) override {
    total += dt;
    const short offset = static_cast<short>((to - from) * static_cast<int>(total) / static_cast<int>(duration));
    const short change = static_cast<short>(offset - last);
    last = offset;
    return change;
  }
  void Init(short f, short t, DWORD d) override {
    from = f;
    to = t;
    duration = d;
    total = 0;
    last = 0;
  }
  short from = 0, to = 0, last = 0;
  DWORD duration = 1, total = 0;
};

TEST_F(SkinAnimationTest, AnotherInterpolationDrivesTheSteps) {
  Target target;
  TestAnimation anim(&target.Value);
  anim.SetInterpolation(std::make_shared<LinearInterpolation>());
  anim.SetEndValue(90);
  anim.SetDuration(90);
  anim.StartWith(&helper, false);
  EXPECT_EQ(Run(target, 4, 30), (std::vector<short>{30, 60, 90, 90}));
}

}  // namespace
