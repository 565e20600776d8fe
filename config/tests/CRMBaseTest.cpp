// The usage-counter bases: the section record, the counter base and its
// name operations, the statistics file's location, the control test and a
// counter that stores itself in the statistics file.

#include <gtest/gtest.h>

#include <atomic>

#include "config/CRMBase.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/tests/IniTestUtil.h"

using namespace initest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Places the statistics file in the test's folder and counts the questions.
class CountingManager : public OvConfigurationManager {
 public:
  // Answers with a file in the test's own folder whatever the arguments are, and keeps them so
  // that the test can check what the code under test asked for.
  OvPath GetCommonFilePath(const wchar_t* name, int preparation) override {
    ++calls;
    lastName = name;
    lastPreparation = preparation;
    return OvPath(WinPath(std::string("stats-") + "crm.ini").c_str());
  }
  std::atomic<int> calls{0};
  std::wstring lastName;
  int lastPreparation = -1;
};

// Hands out the manager it was given without owning it; the test that created the manager deletes
// it.
class Factory : public OvConfigurationManagerFactory {
 public:
  explicit Factory(OvConfigurationManager* m) : manager(m) {}
  OvConfigurationManager* GetConfigurationManager() override { return manager; }
  OvConfigurationManager* manager;
};

// A counter as the templates make them: its value under its name in the
// section the data manager names.
class TestCounter : public OvCRM::OvBaseTypeWithoutTemplates {
 public:
  // The name is set after the base is built, in two steps: append the text, then replace the
  // blanks. "Burn CD Copy" therefore becomes the ini key Burn_CD_Copy, which Load and Save both
  // use.
  TestCounter(int section, const wchar_t* name_, const wchar_t* sectionName)
      : OvBaseTypeWithoutTemplates(section, true), sectionName_(sectionName) {
    AppendToName(name_);
    NameSpacesToUnderscores();
    secondFlag = true;
  }
  virtual ~TestCounter() = default;
  // A key that is not in the file gives 0, so loading also clears whatever was counted before.
  void Load() override {
    COVIniFile ini(OvCRM::GetStatisticsIniPath().ToString());
    value = ini.GetInt(sectionName_, name, 0);
  }
  void Save() override {
    COVIniFile ini(OvCRM::GetStatisticsIniPath().ToString());
    // A failed ASSERT leaves this function but not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(ini.WriteInt(sectionName_, name, value));
    ASSERT_TRUE(ini.Save());
  }
  int value = 0;

 private:
  // Holds the pointer and not a copy of the text, so the section name must outlive the counter;
  // the tests pass string literals.
  const wchar_t* sectionName_;
};

class PlainCounter : public OvCRM::OvBaseTypeWithoutTemplates {
 public:
  using OvBaseTypeWithoutTemplates::OvBaseTypeWithoutTemplates;
  virtual ~PlainCounter() = default;
};

OvCRM::DispatchedMessage g_message{};
bool g_hasState = false;
// Stands in for the source of the dispatched message: false means that there is none, otherwise
// the caller gets a copy of g_message.
bool FakeThreadState(OvCRM::DispatchedMessage* message) {
  if (!g_hasState) return false;
  *message = g_message;
  return true;
}

}  // namespace

TEST(OvBaseTypeWithoutTemplates, Construction) {
  PlainCounter counter(9, true);
  EXPECT_EQ(counter.GetSection(), 9);
  EXPECT_TRUE(counter.IsPersistent());
  EXPECT_FALSE(counter.GetSecondFlag());
  EXPECT_TRUE(counter.GetName().IsEmpty());
  EXPECT_STREQ(static_cast<const wchar_t*>(counter.GetDescription()),
               L"Dieser Z\u00e4hler ist noch im PDF dokumentiert.");
  PlainCounter transient(2, false);
  EXPECT_FALSE(transient.IsPersistent());
}

TEST(OvBaseTypeWithoutTemplates, NameOperations) {
  struct Case {
    // Up to three pieces joined in order; null marks an unused place and is skipped by the loop.
    const wchar_t* parts[3];
    const wchar_t* expected;
  } cases[] = {
      {{L"Burn CD Copy", nullptr, nullptr}, L"Burn_CD_Copy"},
      {{L"Play", L" from ", L"List"}, L"Play_from_List"},
      {{L"  ", nullptr, nullptr}, L"__"},
      {{L"NoBlanks", nullptr, nullptr}, L"NoBlanks"},
  };
  for (const Case& c : cases) {
    PlainCounter counter(1, true);
    for (const wchar_t* part : c.parts)
      if (part) counter.AppendToName(part);
    // Runs once after all pieces are joined, so blanks at the seams are replaced too: "Play", "
    // from ", "List" gives Play_from_List. Neighbouring blanks are not merged, so two of them give
    // two underscores.
    counter.NameSpacesToUnderscores();
    EXPECT_STREQ(static_cast<const wchar_t*>(counter.GetName()), c.expected);
  }
}

TEST(OvSection, CopiesAllThreeTexts) {
  OvCRM::OvSection a;
  EXPECT_TRUE(a.first.IsEmpty() && a.name.IsEmpty() && a.third.IsEmpty());
  a.first = L"1";
  a.name = L"Burning";
  a.third = L"3";
  // Built empty first and then assigned, so that the assignment operator is exercised and not the
  // copy constructor.
  OvCRM::OvSection b;
  b = a;
  EXPECT_STREQ(static_cast<const wchar_t*>(b.first), L"1");
  EXPECT_STREQ(static_cast<const wchar_t*>(b.name), L"Burning");
  EXPECT_STREQ(static_cast<const wchar_t*>(b.third), L"3");
}

// The path is asked once, and counters stored there read back their values.
TEST(GetStatisticsIniPath, AskedOnceAndCountersRoundTrip) {
  auto* manager = new CountingManager();
  Factory factory(manager);
  OvConfigurationManager::SetFactory(&factory);
  // Drops a path remembered from an earlier test; without this the manager's call count could stay
  // at 0.
  OvCRM::ForgetStatisticsIniPath();
  // The factory and the manager are this test's: neither may outlive it in
  // the process's state, also when an assertion ends the test early.
  struct Restore {
    ~Restore() {
      OvConfigurationManager::SetFactory(nullptr);
      OvCRM::ForgetStatisticsIniPath();
    }
  } restore;
  OvPath first = OvCRM::GetStatisticsIniPath();
  OvPath second = OvCRM::GetStatisticsIniPath();
  EXPECT_EQ(manager->calls.load(), 1);
  EXPECT_EQ(manager->lastName, L"crm.ini");
  EXPECT_EQ(manager->lastPreparation, 0);
  EXPECT_STREQ(static_cast<const wchar_t*>(first.ToString()), WinPath("stats-crm.ini").c_str());
  EXPECT_STREQ(static_cast<const wchar_t*>(second.ToString()), static_cast<const wchar_t*>(first.ToString()));
  EXPECT_FALSE(Exists("stats-crm.ini"));  // preparation 0 creates nothing

  TestCounter burn(9, L"Burn CD Copy", L"Burning");
  burn.value = 42;
  burn.Save();
  TestCounter rip(9, L"Rip", L"Burning");
  rip.value = -7;
  rip.Save();
  // A second object with the same name and section starts at 0, so the 42 it shows after Load can
  // come only from the file.
  TestCounter again(9, L"Burn CD Copy", L"Burning");
  again.Load();
  EXPECT_EQ(again.value, 42);
  TestCounter ripAgain(9, L"Rip", L"Burning");
  ripAgain.Load();
  EXPECT_EQ(ripAgain.value, -7);
  std::string bytes = ReadBytes("stats-crm.ini");
  // The file holds UTF-16 LE text, so the search pattern has to be converted to the same bytes.
  EXPECT_NE(bytes.find(Utf16Le("Burn_CD_Copy=42")), std::string::npos);
  EXPECT_NE(bytes.find(Utf16Le("[Burning]")), std::string::npos);

  // Restore does the same, but its destructor runs after the delete below. Unhooking the factory
  // here keeps the process from reaching a deleted manager in between.
  OvConfigurationManager::SetFactory(nullptr);
  OvCRM::ForgetStatisticsIniPath();
  delete manager;
}

TEST(IsCommandFromControl, ByTheDispatchedMessage) {
  constexpr UINT kCommand = 0x0111, kNotify = 0x004E;
  OvCRM::SetDispatchedMessageSource(nullptr);
  EXPECT_FALSE(OvCRM::IsCommandFromControl());
  OvCRM::SetDispatchedMessageSource(&FakeThreadState);
  // Each row differs from the accepted one in a single respect: no state, a zero last field, or
  // another message number.
  struct Case {
    bool hasState;
    OvCRM::DispatchedMessage message;
    bool expected;
  } cases[] = {
      {false, {kCommand, 1001, 0x1234}, false},  // no thread state
      {true, {kCommand, 1001, 0}, false},        // a menu or a shortcut
      {true, {kCommand, 1001, 0x1234}, true},    // a button's click
      {true, {kNotify, 1001, 0x1234}, false},    // not a command
  };
  for (const Case& c : cases) {
    g_hasState = c.hasState;
    g_message = c.message;
    EXPECT_EQ(OvCRM::IsCommandFromControl(), c.expected);
  }
  // The source is process-wide state, so it is taken out again for the tests that follow.
  OvCRM::SetDispatchedMessageSource(nullptr);
}

TEST(SetCounterListAlive, ProcessWideFlag) {
  // Expects the flag to be set on entry and leaves it set, so the order of the tests does not
  // matter.
  EXPECT_TRUE(OvCRM::IsCounterListAlive());
  OvCRM::SetCounterListAlive(false);
  EXPECT_FALSE(OvCRM::IsCounterListAlive());
  OvCRM::SetCounterListAlive(true);
  EXPECT_TRUE(OvCRM::IsCounterListAlive());
}
