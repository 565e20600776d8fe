// The product feature definition and the formatting helpers.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/FeatureDefinition.h"
#include "app/TextFormat.h"
#include "config/ProgramPath.h"
#include "platform/win32/user/Menu.h"

namespace {

std::wstring W(const OvOSAL::OvString& text) { return static_cast<const wchar_t*>(text); }

TEST(FeatureDefinition, FeatureStringsAndProductAnswers) {
  CFeatureDefinition* features = CFeatureDefinition::GetInstance();
  ASSERT_NE(features, nullptr);
  struct Case {
    int id;
    const wchar_t* text;
  } cases[] = {{0, L""}, {46, L""}, {47, L"String_47"}, {-1, L"String_-1"}};
  for (const Case& c : cases) EXPECT_EQ(W(features->GetFeatureString(c.id)), c.text) << c.id;
  EXPECT_EQ(W(features->GetProductId()), L"Orvel_Sonvera17");
  EXPECT_EQ(features->GetDefaultEncoderSet(), 19);
  EXPECT_EQ(W(features->GetCreationLogoLink()), L"");
  // No professional MP3 codec here; the answer stays as it was found.
  EXPECT_FALSE(features->IsL3CodecAvailable());
  EXPECT_FALSE(features->IsL3CodecAvailable());
}

TEST(FeatureDefinition, TheLinksEntryIsRemovedFromTheMenu) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 32700, L"Hilfe");
  AppendMenuW(menu, MF_STRING, CFeatureDefinition::kLinksMenuCommand, L"LINKS1...");
  EXPECT_TRUE(CFeatureDefinition::GetInstance()->RemoveMenuEntries(menu));
  EXPECT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemID(menu, 0), 32700u);
  EXPECT_FALSE(CFeatureDefinition::GetInstance()->RemoveMenuEntries(menu));
  DestroyMenu(menu);
}

TEST(FeatureDefinition, ThreadsAskingAtOnceShareOneInstance) {
  CFeatureDefinition* existing = CFeatureDefinition::PeekInstance();
  if (existing != nullptr) existing->OnApplicationClosing();
  ASSERT_EQ(CFeatureDefinition::PeekInstance(), nullptr);
  std::vector<CFeatureDefinition*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = CFeatureDefinition::GetInstance(); });
  for (std::thread& t : threads) t.join();
  const std::set<CFeatureDefinition*> distinct(seen.begin(), seen.end());
  EXPECT_EQ(distinct.size(), 1u);
  EXPECT_EQ(*distinct.begin(), CFeatureDefinition::PeekInstance());
}

TEST(TextFormat, ByteSizes) {
  struct Case {
    std::uint64_t bytes;
    int style, digits, largest;
    const wchar_t* text;
  } cases[] = {
      {0, 0, 3, -1, L"0 Bytes"},
      {1023, 0, 3, -1, L"1023 Bytes"},
      {1536, 0, 3, -1, L"1.50 kB"},
      {123456, 0, 3, -1, L"120 kB"},
      {5000000, 0, 3, 1, L"4882 kB"},  // cut, not rounded
      {5000000, 0, 3, -1, L"4.77 MB"},  // printed with rounding
      {1536, 1, 3, -1, L"1.50 KBytes"},
      {3ull << 30, 2, 2, -1, L"3.0 Gigabytes"},
      {1536, 7, 3, -1, L"1.50 "},  // an unknown style has no unit word
  };
  for (const Case& c : cases)
    EXPECT_EQ(W(FormatByteSize(c.bytes, c.style, c.digits, c.largest)), c.text) << c.bytes << " " << c.style;
}

TEST(TextFormat, Durations) {
  const std::wstring sep = GetTimeSeparator();
  ASSERT_GE(sep.size(), 2u);
  EXPECT_EQ(sep.front(), L' ');
  EXPECT_EQ(sep.back(), L' ');
  struct Case {
    std::uint64_t ms;
    int layout, style;
    std::wstring text;
  } cases[] = {
      {75000, 3, 0, L"01" + sep + L"15"},
      {5000, 3, 0, L"00" + sep + L"05"},
      {3725000, 3, 0, L"01" + sep + L"02" + sep + L"05"},
      {4800000, 6, 1, L"1 h 20 min"},
      {4800000, 6, 2, L"1 Stunde(n) 20 Minute(n)"},
      {90061000, 6, 1, L"1 d 1 h"},
      {42000, 6, 1, L"42 s"},
      {42000, 5, 2, L"42 Sekunde(n)"},
      {90061000, 5, 1, L"1 d"},
      {0, 0, 3, L"00"},               // layout 0: days always; minutes only in style 0
      {0, 0, 0, L"00" + sep + L"00"},
      {5000, 7, 0, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(W(FormatDuration(c.ms, c.layout, c.style)), c.text) << c.ms << " " << c.layout;
}

TEST(TextFormat, SystemErrorsAndResourceTexts) {
  OvOSAL::OvString out(L"unchanged");
  EXPECT_FALSE(FormatSystemError(0x7FFFFFF0u, out));
  EXPECT_EQ(W(out), L"unchanged");
  ASSERT_TRUE(FormatSystemError(2, out));  // ERROR_FILE_NOT_FOUND
  EXPECT_TRUE(W(out).ends_with(L" (2)")) << W(out);
  EXPECT_EQ(std::wstring(GetResourceText(0, L"given")), L"given");
  EXPECT_EQ(std::wstring(GetResourceText(12176)), L"Playlisten");
}

TEST(TextFormat, VersionStringsOfTheProgramFile) {
  // The test program declares its record (AppConfigTest.cpp).
  EXPECT_EQ(W(GetProductName()), L"sonvera Test");
  EXPECT_EQ(W(GetProductVersion()), L"5.0.0.12");
  EXPECT_EQ(W(GetVersionInfoString(nullptr)), L"");
  EXPECT_EQ(W(GetVersionInfoString(L"NoSuchKey")), L"");
  // The program's own texts come from its version resource: the same as
  // those read from its file by path.
  const std::wstring program = W(GetProgramFilePath());
  EXPECT_EQ(W(GetOriginalFilename()), program.substr(program.find_last_of(L"\\") + 1));
  for (const wchar_t* key : {L"ProductName", L"ProductVersion", L"FileDescription", L"OriginalFilename"})
    EXPECT_EQ(W(GetVersionInfoString(key)), W(GetVersionInfoString(program.c_str(), key))) << std::wstring(key);
}

}  // namespace
