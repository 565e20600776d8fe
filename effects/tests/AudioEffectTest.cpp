/*
 * Exercises the effect base class through a small gain effect and a few factory-built ones:
 * reference counting, play states, switches, parameters, presets and buffers, then the linked
 * volume values and postponed reconfiguration. Play has a fixed order: GlobalPlayStart takes the
 * format, SetInfo 4 and 5 give the input and output formats, and only then can LocalPlayStart
 * succeed. The tests share no state. An effect from new or CreateEffect is given back through
 * Release, not delete, and the negative results are the class's own refusal codes.
 */
#include "effects/AudioEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "effects/BasicEffects.h"
#include "effects/EffectBlockBuffer.h"
#include "effects/EffectFactory.h"
#include "effects/EffectParameters.h"
#include "effects/tests/TestEffects.h"

namespace {

using effecttest::GainEffect;
using effecttest::StartFloatStereo;

TEST(AudioEffect, NewEffectIsOpenedWithDefaults) {
  CAudioEffect* e = new GainEffect(1.0f, 0);
  EXPECT_EQ(e->GetState(), EFFECT_OPENED);
  EXPECT_TRUE(e->GetStateWord() & EFFECT_DEFAULT);
  // The format codes are those of the play cases below: 6 is 16-bit, 7 is float. A null target is
  // answered with -3.
  int format = 0;
  ASSERT_EQ(e->GetInfo(11, &format), 0);
  EXPECT_EQ(format, 6);
  EXPECT_EQ(e->GetInfo(11, nullptr), -3);
  EXPECT_EQ(e->GetReferenceCount(), 1);
  // Release returns the references that remain, so 0 means the object is gone and the pointer must
  // not be used again.
  EXPECT_EQ(e->Release(), 0);

  CAudioEffect* converter = CreateEffect(15, nullptr);
  ASSERT_NE(converter, nullptr);
  // `format` still holds 6 from the gain effect, so reading 7 shows that this call wrote it.
  converter->GetInfo(11, &format);
  EXPECT_EQ(format, 7);
  converter->Release();
}

TEST(AudioEffect, StateNames) {
  EXPECT_STREQ(EffectStateName(EFFECT_CALC_ASYNCH), "EFFECT_CALC_ASYNCH");
  EXPECT_STREQ(EffectStateName(9), "??? (this is not a known state)");
  GainEffect* e = new GainEffect(1.0f, 0);
  // The last argument turns the check round: with false the named state is required, with true it
  // is the one forbidden. The effect is opened, so requiring EFFECT_CALC fails, and so does
  // forbidding EFFECT_OPENED.
  EXPECT_FALSE(e->CheckState(EFFECT_CALC, 1, false));
  EXPECT_EQ(e->LastDiagnostic(), "actual state=EFFECT_OPENED -- required state=EFFECT_CALC ");
  EXPECT_FALSE(e->CheckState(EFFECT_OPENED, 1, true));
  EXPECT_EQ(e->LastDiagnostic(), "wrong state (EFFECT_OPENED) ");
  // An unknown state number is not kept; the state falls to 0. The opened state has to be put back
  // before Release, which refuses in other states.
  e->SetState(11);
  EXPECT_EQ(e->GetState(), 0);
  e->SetState(EFFECT_OPENED);
  e->Release();
}

// Each row: a sequence of play calls and the answers and flags after it.
struct PlayCase {
  // Not only a label: the test compares this text to decide whether the effect is built to need
  // float input.
  const char* what;
  uint32_t mode;
  // 0 means the format is not set at all, since the test then skips SetInfo.
  int input, output;
  // Whether each start is called; the expected result of a start that is not called is never
  // looked at.
  bool global, local;
  int expectGlobal, expectLocal;
  bool globalPlaying, localPlaying;
};

TEST(AudioEffect, PlayStateMachine) {
  // A failed local start does not undo the global one, so the later rows still expect global
  // playing. An unset input gives -8 in mode 0x80, but in mode 0x20 the answer is -1, the same as
  // for two differing formats.
  const PlayCase cases[] = {
      {"local before global", 0x80, 7, 7, false, true, 0, -4, false, false},
      {"global and local", 0x80, 7, 7, true, true, 0, 0, true, true},
      {"bad mode", 0x30, 7, 7, true, true, -14, -4, false, false},
      {"float in, 16-bit out", 0x80, 7, 6, true, true, 0, -1, true, false},
      {"input not set", 0x80, 0, 6, true, true, 0, -8, true, false},
      {"in place, differing", 0x20, 0, 6, true, true, 0, -1, true, false},
      {"16-bit into a float effect", 0x80, 6, 6, true, true, 0, -2, true, false},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.what);
    const bool needsFloat = std::strcmp(c.what, "16-bit into a float effect") == 0;
    CAudioEffect* e = new GainEffect(1.0f, 0, needsFloat ? uint32_t(kEffectNeedsFloat) : 0u);
    AudioPlayFormat format;
    format.mode = c.mode;
    format.sampleRate = 44100;
    if (c.global) {
      EXPECT_EQ(e->GlobalPlayStart(&format), c.expectGlobal);
    }
    if (c.input)
      e->SetInfo(4, c.input);
    if (c.output)
      e->SetInfo(5, c.output);
    if (c.local) {
      EXPECT_EQ(e->LocalPlayStart(0), c.expectLocal);
    }
    EXPECT_EQ((e->GetStateWord() & EFFECT_GLOBAL_PLAYING) != 0, c.globalPlaying);
    EXPECT_EQ((e->GetStateWord() & EFFECT_LOCAL_PLAYING) != 0, c.localPlaying);
    // The refused mode 0x30 is not what the effect holds afterwards; it reads back as 0x10.
    if (c.expectGlobal == -14) {
      EXPECT_EQ(e->GetPlayFormat().mode, 0x10u);
    }
    e->Release();
  }
}

TEST(AudioEffect, GlobalStartTwiceAndMinimumBlock) {
  auto* e = new GainEffect(1.0f, 0);
  AudioPlayFormat format;
  format.mode = 0x80;
  // The minimum exceeds the maximum, so the maximum is raised from 1024 to 4096, in the caller's
  // structure as well as in the effect's own format.
  format.minimumBlock = 4096;
  format.maximumBlock = 1024;
  EXPECT_EQ(e->GlobalPlayStart(&format), 0);
  EXPECT_EQ(format.maximumBlock, 4096);
  EXPECT_EQ(e->GetPlayFormat().maximumBlock, 4096);
  EXPECT_EQ(e->globalStarts, 1);
  // A second start while playing answers 0 but changes nothing: the mode stays 0x80 and the start
  // hook is not run again.
  AudioPlayFormat other;
  other.mode = 0x40;
  EXPECT_EQ(e->GlobalPlayStart(&other), 0);
  EXPECT_EQ(e->GetPlayFormat().mode, 0x80u);
  EXPECT_EQ(e->globalStarts, 1);
  EXPECT_EQ(e->GlobalPlayStop(), 0);
  EXPECT_EQ(e->globalStops, 1);
  EXPECT_EQ(e->GetBlockBuffer(), nullptr);
  e->Release();
}

TEST(AudioEffect, LastReleaseStopsBothPlays) {
  // The counters live in the test because the effect no longer exists when the last stops are
  // checked.
  int globalStops = 0, localStops = 0;
  auto* e = new GainEffect(1.0f, 0);
  e->globalStopCounter = &globalStops;
  e->localStopCounter = &localStops;
  StartFloatStereo(e);
  ASSERT_TRUE(e->GetStateWord() & EFFECT_LOCAL_RESOURCES);
  // Clone(0) only adds a reference, so the first Release must leave play running and the second
  // one stops both.
  e->Clone(0);
  EXPECT_EQ(e->GetReferenceCount(), 2);
  EXPECT_EQ(e->Release(), 1);
  EXPECT_EQ(localStops, 0);
  EXPECT_EQ(e->Release(), 0);
  EXPECT_EQ(localStops, 1);
  EXPECT_EQ(globalStops, 1);
}

TEST(AudioEffect, ReleaseOutsideOpenedKeepsTheObject) {
  auto* e = new GainEffect(1.0f, 0);
  e->SetState(EFFECT_CALC);
  // A refused Release keeps the reference, so the caller still owns the effect and must release it
  // again once it is opened.
  EXPECT_EQ(e->Release(), -1);
  EXPECT_EQ(e->GetReferenceCount(), 1);
  e->SetState(EFFECT_OPENED);
  EXPECT_EQ(e->Release(), 0);
}

// Many threads adding and dropping references at once must end with the
// count they started with.
TEST(AudioEffect, ReferenceCountIsAtomic) {
  auto* e = new GainEffect(1.0f, 0);
  constexpr int kThreads = 8, kRounds = 2000;
  // All 8 * 2000 = 16000 extra references are taken here first, and the threads only release. With
  // the original one the count starts at 16001 and cannot reach 0 while they run; a lost decrement
  // would leave more than 1.
  for (int i = 0; i < kThreads * kRounds; ++i)
    e->Clone(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([e] {
      for (int i = 0; i < kRounds; ++i)
        e->Release();
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(e->GetReferenceCount(), 1);
  EXPECT_EQ(e->Release(), 0);
}

TEST(AudioEffect, SwitchesHonourOptions) {
  auto* converter = CreateEffect(15, nullptr);  // bypass and off not allowed
  converter->SetSwitches(kSwitchOff | kSwitchBypass, false);
  EXPECT_EQ(converter->GetSwitches(), 0);
  EXPECT_FALSE(converter->SetBypass(true, 0, false));
  converter->Release();

  auto* e = new GainEffect(1.0f, 0);
  // The last argument stores the switch position found before the call. The second call overwrites
  // what the first stored, so the restore brings back "bypassed". The restore calls return the
  // restored position, not success, which is why RestoreEnabled can rightly give false below.
  EXPECT_TRUE(e->SetBypass(true, 0, true));
  EXPECT_TRUE(e->IsBypassed());
  EXPECT_TRUE(e->SetBypass(false, 0, true));  // remembers "bypassed"
  EXPECT_FALSE(e->IsBypassed());
  EXPECT_TRUE(e->RestoreBypass());
  EXPECT_TRUE(e->SetEnabled(false, 0, true));  // remembers "on"
  EXPECT_FALSE(e->IsEnabled());
  EXPECT_TRUE(e->RestoreEnabled());
  EXPECT_TRUE(e->IsEnabled());
  e->SetEnabled(false, 0, false);
  EXPECT_TRUE(e->SetEnabled(true, 0, true));  // remembers "off"
  EXPECT_FALSE(e->RestoreEnabled());
  EXPECT_FALSE(e->IsEnabled());
  // With true the flag is cleared as it is read, so the second call finds 0.
  EXPECT_EQ(e->GetModified(true), 1);
  EXPECT_EQ(e->GetModified(false), 0);
  e->Release();
}

TEST(AudioEffect, SwitchingOffReleasesLocalResources) {
  auto* e = new GainEffect(1.0f, 0);
  StartFloatStereo(e);
  ASSERT_TRUE(e->GetStateWord() & EFFECT_LOCAL_RESOURCES);
  e->SetEnabled(false, 0, false);
  EXPECT_FALSE(e->GetStateWord() & EFFECT_LOCAL_RESOURCES);
  // Local play was never stopped, so switching on takes the resources again without another
  // LocalPlayStart.
  e->SetEnabled(true, 0, false);
  EXPECT_TRUE(e->GetStateWord() & EFFECT_LOCAL_RESOURCES);
  e->Release();
}

TEST(AudioEffectParams, Registration) {
  auto* e = new GainEffect(1.0f, 0);
  EXPECT_EQ(e->AddParameter(16385, L"x", 0, 1, 0, 0), -17);
  EXPECT_EQ(e->AddParameter(16648, L"x", 0, 1, 0, 0), -17);
  // The default of 60 lies outside 1 to 50. The refused parameter leaves nothing behind, so id 7
  // is still free for the next call.
  EXPECT_EQ(e->AddParameter(7, L"x", 1, 50, 60, 0), -16);
  EXPECT_EQ(e->AddParameter(7, L"level", 1, 50, 10, 0), 0);
  // One parameter comes with the gain effect itself, the other is id 7.
  EXPECT_EQ(e->GetParamCount(), 2);
  EXPECT_STREQ(e->GetParamNameById(7), L"level");
  EXPECT_STREQ(e->GetParamNameById(99), L"");
  EXPECT_EQ(e->GetParamIdChecked(5), -1);
  EXPECT_FLOAT_EQ(e->GetParamValueById(7), 10.0f);
  // An unknown id reads as 0, which a caller cannot tell from a real value of 0.
  EXPECT_FLOAT_EQ(e->GetParamValueById(99), 0.0f);

  // The fourth argument asks for clamping: 70 becomes 50 with it and is stored as 70 without it.
  e->SetParamValueById(7, 70, false, true);
  EXPECT_FLOAT_EQ(e->GetParamValueById(7), 50.0f);
  e->SetParamValueById(7, 70, false, false);
  EXPECT_FLOAT_EQ(e->GetParamValueById(7), 70.0f);

  // A range whose minimum equals its maximum is not taken over, yet the call by id still answers
  // true; the old 1 to 50 stays. The call by index reports false for the same values.
  EXPECT_TRUE(e->SetParamRangeById(7, 5, 5, 5));
  float mn = 0, mx = 0, df = 0;
  ASSERT_TRUE(e->GetParamRangeById(7, &mn, &mx, &df));
  EXPECT_EQ(mn, 1.0f);
  EXPECT_EQ(mx, 50.0f);
  EXPECT_FALSE(e->SetParamRangeByIndex(1, 5, 5, 5));
  EXPECT_FALSE(e->GetParamRangeById(99, &mn, &mx, &df));
  e->Release();
}

TEST(AudioEffectParams, UnchangedValueNotifiesNothingButMarksModified) {
  auto* e = new GainEffect(1.0f, 0);
  // Clears the modified mark first, so that the one seen below comes from the write of an equal
  // value.
  e->GetModified(true);
  ASSERT_TRUE(e->GetStateWord() & EFFECT_DEFAULT);
  const int before = e->paramChanges;
  e->SetParamValueById(0, e->GetParamValueById(0), true);
  EXPECT_EQ(e->paramChanges, before);
  EXPECT_FALSE(e->GetStateWord() & EFFECT_DEFAULT);
  EXPECT_TRUE(e->GetStateWord() & EFFECT_MODIFIED);
  e->SetParamValueById(0, 0.5f, true);
  EXPECT_EQ(e->paramChanges, before + 1);
  // Switched off, only parameters with flag 4 notify.
  e->SetEnabled(false, 0, false);
  const int off = e->paramChanges;
  e->SetParamValueById(0, 0.25f, true);
  EXPECT_EQ(e->paramChanges, off);
  e->Release();
}

TEST(AudioEffectParams, PresetsMatchWithTolerance) {
  auto* e = new GainEffect(1.0f, 0);
  ASSERT_EQ(e->AddParameter(1, L"b", -10000, 10000, 0, 0), 0);
  const int ids[] = {0, 1};
  // The first value is off zero by less than the tolerance, so a parameter at exactly 0 must still
  // match this preset.
  const float p0[] = {0.0000005f, 0.5f};
  const float p1[] = {0.0f, 1000.0f};
  EXPECT_EQ(e->AddPreset(nullptr, p0, ids, 2), -11);
  EXPECT_EQ(e->AddPreset(L"x", p0, ids, 0), -12);
  ASSERT_EQ(e->AddPreset(L"zero", p0, ids, 2), 0);
  ASSERT_EQ(e->AddPreset(L"thousand", p1, ids, 2), 0);
  e->SetParamValueById(0, 0.0f, false);
  e->SetParamValueById(1, 0.6f, false);
  // Starts at a value that is no valid answer, so the -1 shows that a failed search writes the
  // index too.
  int index = 7;
  EXPECT_EQ(e->FindMatchingPreset(&index), nullptr);
  EXPECT_EQ(index, -1);
  e->SetParamValueById(1, 0.5f, false);
  EXPECT_EQ(e->FindMatchingPreset(&index), e->GetPreset(0));
  EXPECT_EQ(index, 0);
  // Near 1000 a float can still tell 1000.0005 from 1000, so this match comes from the tolerance
  // and not from rounding.
  e->SetParamValueById(1, 1000.0005f, false);
  EXPECT_EQ(e->GetCurrentPresetIndex(), 1);

  e->ApplyPreset(1);
  EXPECT_FLOAT_EQ(e->GetParamValueById(1), 1000.0f);
  EXPECT_TRUE(e->GetStateWord() & EFFECT_DEFAULT);
  e->ApplyPreset(0);
  EXPECT_TRUE(e->GetStateWord() & EFFECT_WAS_RESETED);
  EXPECT_FALSE(e->GetStateWord() & EFFECT_MODIFIED);
  e->Release();
}

TEST(AudioEffectParams, LongPresetNameIsCut) {
  // The letters run through the alphabet so that a cut at the wrong place would show. 61
  // characters stay and three dots follow, 64 in all.
  std::wstring name(70, L'a');
  for (int i = 0; i < 70; ++i)
    name[size_t(i)] = wchar_t(L'A' + i % 26);
  const int id = 0;
  const float value = 1;
  AudioEffectPreset* p = CAudioEffect::CreatePreset(name.c_str(), &value, &id, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::wstring(p->name), name.substr(0, 61) + L"...");
  // The preset was never added to an effect, so the test owns it.
  delete p;
}

TEST(AudioEffectParams, BuffersGrowTogether) {
  auto* e = new GainEffect(1.0f, 0);
  const float initial[3] = {1, 2, 3};
  ASSERT_EQ(e->AddFloatBuffer(5, L"curve", 3, initial, 0), 0);
  // Buffer ids are shared between the types: a byte buffer cannot take the id of a float buffer.
  EXPECT_EQ(e->AddByteBuffer(5, L"again", 4, nullptr, 0), -2);
  // Asking for 6 elements grows the buffer from 3, keeps the old values and fills the rest with 0.
  // GetSize counts bytes, hence 6 * 4 = 24.
  auto* data = static_cast<float*>(e->GetBufferData(5, 6));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[2], 3.0f);
  EXPECT_EQ(data[5], 0.0f);
  CAudioParameterBuffer* b = e->FindBuffer(5);
  EXPECT_EQ(b->GetSize(), 24);
  data[0] = 9;
  // The reset writes into the same storage, so `data` stays valid and shows the initial value
  // again.
  b->ResetToInitial();
  EXPECT_EQ(data[0], 1.0f);
  EXPECT_EQ(b->GetType(), 2);
  e->Release();
}

// ---- volume ----

TEST(Volume, FourDescriptionsAgree) {
  CAudioEffect* v = CreateEffect(192, nullptr);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetName(), L"unknown Effect ID");
  EXPECT_FLOAT_EQ(v->GetParamValueById(0), 0.0f);
  EXPECT_FLOAT_EQ(v->GetParamValueById(2), 1.0f);
  EXPECT_FLOAT_EQ(v->GetParamValueById(4), 0.0f);
  EXPECT_FLOAT_EQ(v->GetParamValueById(5), 65535.0f);

  // Parameters 0 and 1 are the two sides in dB, 2 and 3 the same sides as factors. A balance of
  // 0.5 in parameter 4 lowers the first side to 1 - 0.5 = 0.5, about -6.02 dB, and leaves the
  // other at 1.
  v->SetParamValueById(4, 0.5f, true);
  EXPECT_NEAR(v->GetParamValueById(0), 20 * std::log10(0.5), 1e-4);
  EXPECT_NEAR(v->GetParamValueById(1), 0.0, 1e-6);
  EXPECT_NEAR(v->GetParamValueById(2), 0.5, 1e-6);
  EXPECT_NEAR(v->GetParamValueById(3), 1.0, 1e-6);

  // With the balance back at 0, twice 65535 is a factor of 2 on both sides, about +6.02 dB.
  v->SetParamValueById(4, 0.0f, true);
  v->SetParamValueById(5, 131070.0f, true);
  EXPECT_NEAR(v->GetParamValueById(0), 20 * std::log10(2.0), 1e-4);
  EXPECT_NEAR(v->GetParamValueById(1), 20 * std::log10(2.0), 1e-4);

  // A factor of 0 has no finite dB value, so the level stops at -50.
  v->SetParamValueById(2, 0.0f, true);
  EXPECT_FLOAT_EQ(v->GetParamValueById(0), -50.0f);

  v->SetParamValueById(1, -6.0f, true);
  EXPECT_NEAR(v->GetParamValueById(3), std::pow(10.0, -6.0 / 20), 1e-5);
  v->Release();
}

TEST(NullEffect, StartsOff) {
  CAudioEffect* n = CreateEffect(3, nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_FALSE(n->IsEnabled());
  EXPECT_EQ(n->GetName(), L"no effect");
  n->Release();
}

}  // namespace

namespace {

TEST(AudioEffect, FullCopyTakesValuesAndSwitches) {
  CAudioEffect* v = CreateEffect(192, nullptr);
  v->SetParamValueById(0, -6.0f, true);
  v->SetBypass(true, 0, false);
  // Clone(4) makes a separate object with its own single reference, unlike Clone(0) below, which
  // returns the same object and so needs a second Release.
  CAudioEffect* copy = v->Clone(4);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, v);
  EXPECT_EQ(copy->GetReferenceCount(), 1);
  EXPECT_FLOAT_EQ(copy->GetParamValueByIndex(0), -6.0f);
  EXPECT_TRUE(copy->IsBypassed());
  EXPECT_FALSE(copy->GetStateWord() & EFFECT_GLOBAL_PLAYING);
  copy->Release();
  EXPECT_EQ(v->Clone(0), v);
  EXPECT_EQ(v->Release(), 1);
  v->Release();
}

// Records the arguments of the latest Reconfigure call and counts the calls, so a test can tell a
// postponed request from a delivered one.
class ReconfiguringEffect : public effecttest::GainEffect {
public:
  ReconfiguringEffect() : GainEffect(1.0f, 0) {}
  int Reconfigure(int formatChanges, int otherChanges) override {
    lastFormat = formatChanges;
    lastOther = otherChanges;
    ++calls;
    return 0;
  }
  int lastFormat = 0, lastOther = 0, calls = 0;
};

TEST(AudioEffect, ReconfigurationWaitsForLocalPlayToEnd) {
  auto* e = new ReconfiguringEffect;
  AudioPlayFormat format;
  format.mode = kPlayModeDelayed;
  format.sampleRate = 48000;
  ASSERT_EQ(e->GlobalPlayStart(&format), 0);
  EXPECT_EQ(e->calls, 1);
  EXPECT_EQ(e->lastFormat, 1);  // the rate changed
  int rate = 0;
  e->GetInfo(1, &rate);
  EXPECT_EQ(rate, 48000);
  e->SetInfo(4, 7);
  e->SetInfo(5, 7);
  ASSERT_EQ(e->LocalPlayStart(0), 0);
  // During local play the request is only kept, and ApplyPendingChanges delivers it, here with
  // local play still on. After LocalPlayStop a request goes through at once, which gives the third
  // call.
  e->RequestReconfigure(8);
  EXPECT_EQ(e->calls, 1);
  EXPECT_EQ(e->ApplyPendingChanges(), 0);
  EXPECT_EQ(e->calls, 2);
  EXPECT_EQ(e->lastOther, 8);
  e->LocalPlayStop();
  e->RequestReconfigure(2);
  EXPECT_EQ(e->calls, 3);
  e->Release();
}

}  // namespace
