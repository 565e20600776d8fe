// The product feature definition, and the program file's version texts
// (config/TextFormat.h) read from this program's version record.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/FeatureDefinition.h"
#include "app/detail/AppStrings.h"
#include "config/ProgramPath.h"
#include "config/TextFormat.h"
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

TEST(TextFormat, ResourceTextsReadTheApplicationsStrings) {
  app_detail::EnsureAppStrings();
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
