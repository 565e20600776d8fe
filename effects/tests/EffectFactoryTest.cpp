/*
 * Checks the effect factory and the lookups around it. Effects are created by number and asked for
 * what they report about themselves, while names, filters and preset texts are looked up by id
 * with no object at hand. A test that creates an effect holds its single reference and gives it
 * back with Release. Texts are written into the caller's wide character buffer, so several cases
 * pin where a long one is cut.
 */
#include "effects/EffectFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/AudioEffect.h"
#include "effects/EffectParameters.h"
#include "platform/win32/resources/StringTable.h"

namespace {

TEST(EffectFactory, IdsAndNames) {
  EXPECT_EQ(CreateEffect(99, nullptr), nullptr);
  EXPECT_EQ(EffectIdName(99), L"unknown Effect ID");
  EXPECT_EQ(EffectIdName(47), L"1/8 delay");
  // An unknown name does not mean there is no object: 192 has the same name as 99, yet it is
  // created.
  struct Case {
    int id;
    int classType;
    const wchar_t* name;
  } const cases[] = {{1, 2, L"Audio Effect Chain"},
                     {3, 0, L"no effect"},
                     {15, 0, L"short to float converter"},
                     {17, 0, L"mono to stereo converter"},
                     {192, 0, L"unknown Effect ID"}};
  for (const Case& c : cases) {
    CAudioEffect* e = CreateEffect(c.id, nullptr);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->GetEffectId(), c.id);
    EXPECT_EQ(e->GetClassType(), c.classType);
    EXPECT_EQ(e->GetName(), c.name);
    EXPECT_EQ(e->GetState(), EFFECT_OPENED);
    EXPECT_EQ(e->GetReferenceCount(), 1);
    e->Release();
  }
}

TEST(EffectFactory, FormatRateIsTaken) {
  AudioPlayFormat format;
  format.sampleRate = 48000;
  CAudioEffect* e = CreateEffect(192, &format);
  int rate = 0;
  e->GetInfo(1, &rate);
  EXPECT_EQ(rate, 48000);
  e->Release();
}

TEST(EffectFactory, UniqueName) {
  CAudioEffect* e = CreateEffect(3, nullptr);
  wchar_t buffer[64];
  // The number becomes a two-digit suffix, 3 giving "_G03", and -1 leaves it off.
  ASSERT_TRUE(e->GetUniqueName(buffer, 64, 3));
  EXPECT_EQ(std::wstring(buffer), L"no effect_G03");
  ASSERT_TRUE(e->GetUniqueName(buffer, 64, -1));
  EXPECT_EQ(std::wstring(buffer), L"no effect");
  // The size counts the terminator: 4 leaves room for "no " and the call still succeeds.
  ASSERT_TRUE(e->GetUniqueName(buffer, 4, -1));
  EXPECT_EQ(std::wstring(buffer), L"no ");
  e->Release();
}

TEST(EffectFactory, KindFilters) {
  // A filter is more than equality: 170 refuses id 170 but takes 171, while 77 takes 77 itself.
  struct Case {
    int id, filter;
    bool match;
  } const cases[] = {{240, 20, true}, {59, 40, false}, {80, 80, false}, {170, 170, false}, {171, 170, true},
                     {30, 21, true},  {39, 21, false}, {5, 0, true},    {5, 4, false},     {77, 77, true},
                     {212, 211, true}, {211, 211, false}, {229, 221, true}, {101, 100, true}};
  for (const Case& c : cases)
    EXPECT_EQ(EffectIdMatches(c.id, c.filter), c.match) << c.id << " " << c.filter;
}

TEST(EffectFactory, LocalizedPresetNames) {
  wchar_t out[64];
  GetLocalizedPresetName(26, 12, L"fallback", out);
  EXPECT_EQ(std::wstring(out), L"fallback");
  GetLocalizedPresetName(101, 6, L"x", out);
  EXPECT_EQ(std::wstring(out), L"R&&B");
  GetLocalizedPresetName(24, 2, L"x", out);
  EXPECT_EQ(std::wstring(out), L"Mittelgroßer Raum");
  GetLocalizedPresetName(192, 0, L"unknown Effect ID", out);
  EXPECT_EQ(std::wstring(out), L"unknown Effect ID");
  // A text longer than 63 characters: its first 60 and "...".
  const std::wstring longText(70, L'x');
  // 60 characters, three dots and the terminator fill the 64 exactly.
  sonvera::win32::RegisterStringTable(nullptr, {{40224, longText.c_str()}});
  GetLocalizedPresetName(237, 24, L"x", out);
  EXPECT_EQ(std::wstring(out), std::wstring(60, L'x') + L"...");
  const std::wstring longFallback(80, L'y');
  // A long fallback is cut without dots: 63 of the 80 characters stay.
  GetLocalizedPresetName(3, 0, longFallback.c_str(), out);
  EXPECT_EQ(std::wstring(out), std::wstring(63, L'y'));
}

}  // namespace
