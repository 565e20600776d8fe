// The usage counters: counting in memory, storing into crm.ini, the counter
// list and its resolver, and the program's counter table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "config/CRMCounter.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/tests/IniTestUtil.h"
#include "platform/win32/files/PathMapping.h"

using namespace initest;
using OvOSAL::OvPath;

namespace {

// The position is the section number, from 0 to 43: GUI is 11 and SYSTEM2 is 40. Inserting or
// moving a name would send counters to the wrong ini section.
const wchar_t* const kSectionNames[] = {
    L"UNDEFINED", L"AUDIOFX", L"AUDIO_RECORDING", L"BACKUP", L"COVER", L"CPU", L"DATABASE", L"DJ", L"DRAG_DROP",
    L"EXPORT", L"FACEID", L"GUI", L"HELP", L"HELP_WIZARD", L"ID3", L"IMPORT", L"IMPORT_DEVICES", L"OV", L"MISC",
    L"MODULES", L"MULTIUSER", L"OVC3", L"NETWORK", L"NEWS", L"ONLINE", L"PHOTOFX", L"PLAY_CONTROL",
    L"PLAYED_TYPES", L"PLAYLIST", L"PODCAST", L"PORTABLE", L"PRINT", L"RegionFile", L"SEARCH", L"SESSIONS",
    L"SESSIONS2", L"KAVREL", L"STORAGE", L"SUMMARY", L"SYSTEM", L"SYSTEM2", L"VERSION", L"VISION", L"WEBRADIO"};

// Stands in for the data manager's section names.
class Resolver : public OvCRM::ICRM {
 public:
  ~Resolver() override = default;
  // Fills in the name alone. Numbers outside 1 to 43 get the name at position 0, so a bad number
  // cannot read past the table.
  OvCRM::OvSection GetSection(int section) override {
    OvCRM::OvSection record;
    record.name = (section >= 1 && section <= 43) ? kSectionNames[section] : kSectionNames[0];
    return record;
  }
};

std::wstring ChildStatisticsFile() {
  wchar_t buffer[2048];
  DWORD n = GetEnvironmentVariableW(L"SONVERA_CRM_CHILD_FILE", buffer, 2048);
  // On success the call returns the length without the closing zero; when the buffer is too small
  // it returns the size needed. A result of 2048 or more thus means that nothing usable was
  // copied, and it is treated like an unset variable.
  return n > 0 && n < 2048 ? std::wstring(buffer, n) : std::wstring();
}

class StatsManager : public OvConfigurationManager {
 public:
  // The path from the environment wins, so that a child process started by the last test writes to
  // the file its parent chose; an ordinary run uses crm.ini in the test's folder.
  OvPath GetCommonFilePath(const wchar_t*, int) override {
    std::wstring child = ChildStatisticsFile();
    return OvPath(child.empty() ? WinPath("crm.ini").c_str() : child.c_str());
  }
};

class Factory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static StatsManager* manager = new StatsManager;  // asked once per process, kept to the end
    return manager;
  }
};

// Switches the faked message between one with a control handle and one without;
// SourceCountsButtonOrOther flips it between counts.
bool g_fromControl = false;
bool FakeThreadState(OvCRM::DispatchedMessage* message) {
  *message = {0x0111, 1001, static_cast<LPARAM>(g_fromControl ? 0x1234 : 0)};
  return true;
}

// Gives each test an empty statistics file, a resolver for the section names and active
// registration, and puts the process-wide state back afterwards. The program's global counters
// live through all the tests, so their values have to be cleared as well.
class CRMTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    // Other tests of the process may have asked for the path with their
    // own manager: this one asks again, and starts from no file.
    OvCRM::ForgetStatisticsIniPath();
    std::wstring path = static_cast<const wchar_t*>(OvCRM::GetStatisticsIniPath().ToString());
    ASSERT_FALSE(path.empty());
    // The statistics path is in Windows form; std::filesystem and the streams need the host's form
    // of it.
    ASSERT_TRUE(sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Create, hostPath));
    FlushIniCache(true);
    std::filesystem::remove(hostPath);
    // Flushed once more after the removal, so that the test does not start on content cached from
    // the removed file.
    FlushIniCache(true);
    resolver = std::make_unique<Resolver>();
    // The list gets a plain pointer while the fixture keeps the ownership, so the resolver has to
    // stay alive as long as the list may ask it for names.
    OvCRM::OvList::GetInstance()->SetResolver(resolver.get());
    OvCRM::SetRegistrationActive(true);
  }
  void TearDown() override {
    // A test that stopped early may have left registration off; the tests that follow rely on it
    // being on.
    OvCRM::SetRegistrationActive(true);
    resolver.reset();  // takes itself out of the list
    OvCRM::SetDispatchedMessageSource(nullptr);
    size_t count = 0;
    const OvCRM::CounterTableRow* table = OvCRM::GetCounterTable(&count);
    for (size_t i = 0; i < count; ++i) table[i].counter->Load();  // back to 0, nothing for exit to store
    OvConfigurationManager::SetFactory(nullptr);
    OvCRM::ForgetStatisticsIniPath();
  }
  // Writes a value straight through the ini class, to prepare what an earlier run would have left
  // behind.
  static void Put(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    COVIniFile ini(OvCRM::GetStatisticsIniPath().ToString());
    ASSERT_TRUE(ini.WriteString(section, key, value));
    ASSERT_TRUE(ini.Save());
  }
  // Read back through a fresh ini content from the file on disk.
  static std::wstring Get(const wchar_t* section, const wchar_t* key) {
    FlushIniCache(true);
    COVIniFile ini(OvCRM::GetStatisticsIniPath().ToString());
    // The default text tells a missing key from one that is present with an empty value.
    return static_cast<const wchar_t*>(ini.GetString(section, key, L"<absent>"));
  }
  // Binary mode keeps the mark, the zero bytes and the line ends exactly as they are on disk.
  std::string Bytes() const {
    std::ifstream in(hostPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string hostPath;
  std::unique_ptr<Resolver> resolver;
};

}  // namespace

TEST_F(CRMTest, IntegerStoreAddsToTheStoredText) {
  // The stored text counts by its leading digits: "12abc" is 12 and gives 15, "abc" is 0 and gives
  // 3. The sum wraps at 32 bits, so 4294967295 plus 2 gives 1. Without accumulation the count
  // replaces the 5. A count of 0 leaves the file as it was, whether the key exists or not.
  struct Case {
    const wchar_t* stored;  // null: key absent
    bool accumulate;
    int counts;
    const wchar_t* expected;
  } cases[] = {
      {L"5", true, 3, L"8"},        {L"5", false, 3, L"3"},  {nullptr, true, 3, L"3"},
      {L"12abc", true, 3, L"15"},   {L"abc", true, 3, L"3"}, {L"4294967295", true, 2, L"1"},
      {L"5", true, 0, L"5"},        {nullptr, true, 0, L"<absent>"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A key of its own for each row, since all rows write to the same section of the same file.
    std::wstring key = L"Key" + std::to_wstring(n++);
    if (c.stored) Put(L"SESSIONS", key.c_str(), c.stored);
    {
      OvCRM::CJorvoCrmInt counter(CRM::SESSIONS, key.c_str(), L"none", CRM::eVersion0, c.accumulate, false);
      for (int i = 0; i < c.counts; ++i) ++counter;
    }  // the destructor stores
    EXPECT_EQ(Get(L"SESSIONS", key.c_str()), c.expected) << key;
  }
}

// Assignment and addition both skip values below 1, so 0 and negative amounts leave the 7 alone; 5
// and one increment then make 13.
TEST_F(CRMTest, OperatorsIgnoreAmountsBelowOne) {
  OvCRM::CJorvoCrmInt counter(CRM::GUI, L"Ops", L"none", CRM::eVersion0, true, false);
  counter = 7;
  EXPECT_EQ(counter.GetValue(), 7);
  counter = 0;
  counter = -3;
  EXPECT_EQ(counter.GetValue(), 7);
  counter += 0;
  counter += -2;
  EXPECT_EQ(counter.GetValue(), 7);
  counter += 5;
  ++counter;
  EXPECT_EQ(counter.GetValue(), 13);
}

TEST_F(CRMTest, CountsFromManyThreadsWithoutLoss) {
  OvCRM::CJorvoCrmInt counter(CRM::GUI, L"Threads", L"none", CRM::eVersion0, true, false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&counter] {
      // Each round adds 1 and then 2, mixing both operators on one counter. A single lost update
      // would leave the total below 8 * 20000 * 3 = 480000.
      for (int i = 0; i < 20000; ++i) {
        ++counter;
        counter += 2;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter.GetValue(), 8 * 20000 * 3);
  counter.Save();
  EXPECT_EQ(Get(L"GUI", L"Threads"), L"480000");
}

TEST_F(CRMTest, BlanksInTheNameBecomeUnderscoresOnDisk) {
  {
    // The inner scope ends the counter's life, and with it stores the 4, before the file is read.
    OvCRM::CJorvoCrmInt counter(CRM::EXPORT, L"Burn CD Copy", L"none", CRM::eVersion0, true, false);
    counter += 4;
  }
  EXPECT_EQ(Get(L"EXPORT", L"Burn_CD_Copy"), L"4");
  std::string bytes = Bytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));  // a new file is UTF-16 LE with BOM
  EXPECT_NE(bytes.find(Utf16Le("[EXPORT]")), std::string::npos);
  EXPECT_NE(bytes.find(Utf16Le("Burn_CD_Copy=4")), std::string::npos);
  // The form with blanks must not appear anywhere, neither as a second key nor as a leftover of
  // the original name.
  EXPECT_EQ(bytes.find(Utf16Le("Burn CD")), std::string::npos);
  size_t line = bytes.find(Utf16Le("Burn_CD_Copy=4"));
  ASSERT_NE(line, std::string::npos);
  // The length 4 is given explicitly because the literal contains zero bytes and would otherwise
  // end after the first character. Finding the line end right behind the 4 also shows that the
  // value has no further digits.
  EXPECT_EQ(bytes.substr(line + Utf16Le("Burn_CD_Copy=4").size(), 4), std::string("\r\0\n\0", 4));
  // The statistics are the user's alone.
  auto perms = std::filesystem::status(hostPath).permissions();
  // The mask leaves the read, write and execute bits of owner, group and others; only reading and
  // writing by the owner may be set.
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(CRMTest, PersistentCounterLoadsItsStoredNumber) {
  // Has to be in the file before the counter is built, because a persistent counter reads its
  // number during construction.
  Put(L"SESSIONS", L"StartCount", L"41");
  // Persistent and not accumulating belong together here: the counter starts at 41, counts to 42
  // and replaces the stored number. Adding to the file instead would give 41 + 42 = 83.
  OvCRM::CJorvoCrmInt persistent(CRM::SESSIONS, L"StartCount", L"none", CRM::eVersion0, false, true);
  EXPECT_EQ(persistent.GetValue(), 41);
  ++persistent;
  persistent.Save();
  EXPECT_EQ(Get(L"SESSIONS", L"StartCount"), L"42");
  // Same section and key, but not persistent: it starts at 0 although the file now holds 42.
  OvCRM::CJorvoCrmInt transient(CRM::SESSIONS, L"StartCount", L"none", CRM::eVersion0, true, false);
  EXPECT_EQ(transient.GetValue(), 0);
}

TEST_F(CRMTest, NothingReachesTheFileWithoutNamesOrAfterClose) {
  OvCRM::CJorvoCrmInt counter(CRM::GUI, L"Quiet", L"none", CRM::eVersion0, true, false);
  // Without a resolver the section number cannot be turned into a name, so Save has nowhere to
  // write and leaves the file alone.
  OvCRM::OvList::GetInstance()->SetResolver(nullptr);
  ++counter;
  counter.Save();
  EXPECT_EQ(Get(L"GUI", L"Quiet"), L"<absent>");
  OvCRM::OvList::GetInstance()->SetResolver(resolver.get());
  // The second way to block a save: the resolver is back, but registration is off.
  OvCRM::SetRegistrationActive(false);
  counter += 5;  // counting still works in memory
  EXPECT_EQ(counter.GetValue(), 6);
  counter.Save();
  EXPECT_EQ(Get(L"GUI", L"Quiet"), L"<absent>");
  OvCRM::SetRegistrationActive(true);
  // The two blocked saves lost nothing: the 1 counted without a resolver and the 5 counted with
  // registration off arrive together as 6.
  counter.Save();
  EXPECT_EQ(Get(L"GUI", L"Quiet"), L"6");
}

TEST_F(CRMTest, SourceCountsButtonOrOther) {
  OvCRM::SetDispatchedMessageSource(&FakeThreadState);
  {
    // One source holds two counters, named after it with _Button and _Other, and the dispatched
    // message decides which of them an increment reaches.
    OvCRM::OvIntegerSource play(CRM::PLAY_CONTROL, L"Play", L"none", CRM::eVersion0, true, false);
    g_fromControl = true;
    play++;
    play++;
    g_fromControl = false;
    play++;
    EXPECT_EQ(play.GetButton().GetValue(), 2);
    EXPECT_EQ(play.GetOther().GetValue(), 1);
    // The source's own value stays 0, which is why no plain Play key appears in the file below.
    EXPECT_EQ(play.GetValue(), 0);
    EXPECT_STREQ(static_cast<const wchar_t*>(play.GetButton().GetName()), L"Play_Button");
  }
  EXPECT_EQ(Get(L"PLAY_CONTROL", L"Play_Button"), L"2");
  EXPECT_EQ(Get(L"PLAY_CONTROL", L"Play_Other"), L"1");
  EXPECT_EQ(Get(L"PLAY_CONTROL", L"Play"), L"<absent>");
}

TEST_F(CRMTest, MapEntriesKeepBlanksAndAddUpAcrossMaps) {
  {
    // The key is the map's name followed directly by the entry's text, with the blanks kept:
    // "OvMedia Usage" and " Burn Disc" give "OvMedia Usage Burn Disc". The separator therefore has
    // to be part of the entry's text.
    OvCRM::OvIntegerMap usage(CRM::OV, L"OvMedia Usage", L"none", CRM::eVersion1, true);
    usage.Add(L" Burn Disc", 2);
    usage.Add(L"", 9);  // ignored
    EXPECT_EQ(usage.GetEntryCount(), 1u);
    // Two maps with the same section and name write to the same key, so their amounts must add up
    // in the file and not overwrite each other.
    OvCRM::OvIntegerMap first(CRM::PLAYED_TYPES, L"Format", L"none", CRM::eVersion0, true);
    OvCRM::OvIntegerMap second(CRM::PLAYED_TYPES, L"Format", L"none", CRM::eVersion0, true);
    first.Add(L"_MP3", 1);
    second.Add(L"_MP3", 1);
    // The data manager's save and reload: stored once, then emptied.
    first.Save();
    // Emptying the map after the save keeps its destructor from storing the same amount again. The
    // file gets 1 from this save and 1 from the destructor of the second map, 2 in all.
    first.Load();
    EXPECT_EQ(first.GetAmount(L"_MP3"), 0);
  }
  EXPECT_EQ(Get(L"OV", L"OvMedia Usage Burn Disc"), L"2");
  EXPECT_EQ(Get(L"PLAYED_TYPES", L"Format_MP3"), L"2");
}

TEST_F(CRMTest, TextCounterKeepsTheFirstStoredText) {
  {
    OvCRM::OvString first(CRM::SESSIONS, L"FirstStart", L"10:00:00 01.02.2026", true, CRM::eVersion0);
    // Blanks in the text become underscores as soon as the counter is built, not just on disk.
    EXPECT_STREQ(static_cast<const wchar_t*>(first.GetValue()), L"10:00:00_01.02.2026");
  }
  EXPECT_EQ(Get(L"SESSIONS", L"FirstStart"), L"10:00:00_01.02.2026");
  {
    // The flag true makes the stored text win: the new time is dropped, and the object itself
    // already reports the old one. LastStart below passes false and stores the text it was given.
    OvCRM::OvString again(CRM::SESSIONS, L"FirstStart", L"11:00:00 02.02.2026", true, CRM::eVersion0);
    EXPECT_STREQ(static_cast<const wchar_t*>(again.GetValue()), L"10:00:00_01.02.2026");
    OvCRM::OvString last(CRM::SESSIONS, L"LastStart", L"11:00:00 02.02.2026", false, CRM::eVersion0);
  }
  EXPECT_EQ(Get(L"SESSIONS", L"FirstStart"), L"10:00:00_01.02.2026");
  EXPECT_EQ(Get(L"SESSIONS", L"LastStart"), L"11:00:00_02.02.2026");
}

TEST_F(CRMTest, ListKeepsRegistrationOrderAndIsOneAcrossThreads) {
  auto list = OvCRM::OvList::GetInstance();
  // The program's global counters are already in the list, so the test compares positions relative
  // to this count.
  size_t before = list->GetCount();
  auto a = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::GUI, L"A", L"none", CRM::eVersion0, true, false);
  auto b = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::GUI, L"B", L"none", CRM::eVersion0, true, false);
  auto c = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::GUI, L"C", L"none", CRM::eVersion0, true, false);
  // Removing the middle counter must close the gap without changing the order of its neighbours,
  // so c moves up to the place right after a.
  b.reset();
  std::vector<OvCRM::OvBaseType*> counters = list->GetCounters();
  ASSERT_EQ(counters.size(), before + 2);
  EXPECT_EQ(counters[before], a.get());
  EXPECT_EQ(counters[before + 1], c.get());

  std::vector<OvCRM::OvList*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes to its own element of a vector that already has its full size, so the
  // writes need no lock.
  for (int t = 0; t < 8; ++t) threads.emplace_back([&seen, t] { seen[t] = OvCRM::OvList::GetInstance().get(); });
  for (auto& thread : threads) thread.join();
  for (OvCRM::OvList* p : seen) EXPECT_EQ(p, list.get());
}

// The mend: a counter deleted while registration is off (or a resolver
// deleted) leaves no pointer in a list that someone still holds.
TEST_F(CRMTest, NoListKeepsAPointerToADeletedCounter) {
  auto held = OvCRM::OvList::GetInstance();
  auto counter = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::GUI, L"Gone", L"none", CRM::eVersion0, true, false);
  ASSERT_TRUE(held->Contains(counter.get()));
  OvCRM::SetRegistrationActive(false);
  // Kept for comparison alone; the object is gone when Contains is asked, so the pointer must not
  // be dereferenced.
  const OvCRM::OvBaseType* address = counter.get();
  counter.reset();
  EXPECT_FALSE(held->Contains(address));
  OvCRM::SetRegistrationActive(true);

  auto temporary = std::make_unique<Resolver>();
  held->SetResolver(temporary.get());
  temporary.reset();
  EXPECT_EQ(held->GetResolver(), nullptr);
  // Puts the fixture's resolver back in place of the one just deleted.
  held->SetResolver(resolver.get());
}

// Close: the list's last reference saves and reloads every counter; later
// destruction of a counter touches no list.
TEST_F(CRMTest, DestroyInstanceSavesAndReloadsEveryCounter) {
  // Remembered because the list is about to go away while these counters live on; the loop at the
  // end enters them into the new list. The reference from GetInstance is not kept in a variable,
  // since a list that is still held would not be stored by DestroyInstance.
  std::vector<OvCRM::OvBaseType*> programCounters = OvCRM::OvList::GetInstance()->GetCounters();
  auto counter = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::DJ, L"Closing", L"none", CRM::eVersion0, true, false);
  *counter += 3;
  OvCRM::OvList::DestroyInstance();
  EXPECT_EQ(Get(L"DJ", L"Closing"), L"3");
  // The reload brings a counter that is not persistent back to 0. Its destructor then has nothing
  // to add, and the file keeps 3 instead of going to 6.
  EXPECT_EQ(counter->GetValue(), 0);
  counter.reset();
  EXPECT_EQ(Get(L"DJ", L"Closing"), L"3");
  // A new list starts empty; counters built from now on enter it.
  auto list = OvCRM::OvList::GetInstance();
  EXPECT_EQ(list->GetCount(), 0u);
  // The resolver belonged to the old list; the new one needs it set again before its counters can
  // be stored.
  list->SetResolver(resolver.get());
  OvCRM::CJorvoCrmInt later(CRM::DJ, L"Later", L"none", CRM::eVersion0, true, false);
  EXPECT_TRUE(list->Contains(&later));
  // The program's counters enter the new list again (for the tests after this one).
  for (OvCRM::OvBaseType* counter : programCounters) counter->Register();
}

// Checks the whole table against fixed totals, so adding, removing or moving a counter means
// updating the numbers here. It also expects values of 0, which holds after other tests because
// the fixture's TearDown reloads every row.
TEST(CRMCounterTable, SectionsCountsAndNames) {
  size_t count = 0;
  const OvCRM::CounterTableRow* table = OvCRM::GetCounterTable(&count);
  ASSERT_EQ(count, 605u);
  std::map<int, int> perSection;
  std::map<std::pair<int, std::wstring>, int> perKey;
  int counted = 0;
  auto list = OvCRM::OvList::GetInstance();
  for (size_t i = 0; i < count; ++i) {
    const OvCRM::CJorvoCrmInt& c = *table[i].counter;
    std::wstring key = static_cast<const wchar_t*>(c.GetName());
    ASSERT_FALSE(key.empty());
    // Blanks are ruled out as well, since they have already become underscores; the hyphen is
    // needed for names such as iTunes-Library-Cover-Count.
    for (wchar_t ch : key) EXPECT_TRUE(iswalnum(ch) || ch == L'_' || ch == L'-') << key;
    ++perSection[c.GetCrmSection()];
    ++perKey[{c.GetCrmSection(), key}];
    counted += table[i].counted ? 1 : 0;
    EXPECT_FALSE(c.IsPersistentValue());
    EXPECT_FALSE(c.IsWriteThrough());
    EXPECT_EQ(c.GetValue(), 0);
    EXPECT_TRUE(list->Contains(&c)) << key;
    // These three describe a state of the machine and not a number of events, so they replace the
    // stored value while the other rows add to it.
    bool state = c.GetCrmSection() == CRM::VISION &&
                 (key == L"Touch_Available" || key == L"Touch_FingersMax" || key == L"Touch_AvailableNot");
    EXPECT_EQ(c.IsAccumulating(), !state) << key;
    if (c.GetVersion() == CRM::eVersion0 && !(c.GetCrmSection() == CRM::PHOTOFX && key.rfind(L"Rotation", 0) == 0)) {
      EXPECT_STREQ(static_cast<const wchar_t*>(c.GetDescription()), L"none") << key;
    }
  }
  EXPECT_EQ(counted, 477);
  // Section number and number of rows; the amounts add up to the 605 checked above. A section
  // without counters has no entry, because the map gains one only when a row is counted.
  const std::map<int, int> expectedSections = {
      {1, 19}, {2, 6},  {3, 1},  {4, 12}, {6, 18}, {7, 1},  {8, 20}, {9, 30},  {11, 88}, {12, 18},
      {14, 37}, {15, 48}, {18, 2}, {19, 8}, {20, 3}, {22, 6}, {23, 9}, {24, 23}, {25, 35}, {26, 19},
      {28, 16}, {29, 1}, {31, 47}, {32, 3}, {33, 8}, {35, 3}, {36, 42}, {40, 7}, {42, 47}, {43, 28}};
  EXPECT_EQ(perSection, expectedSections);
  // Keys are unique within their section except those declared more than once.
  std::map<std::pair<int, std::wstring>, int> repeated;
  for (const auto& [k, n] : perKey)
    if (n > 1) repeated[k] = n;
  // Ten keys are shared by two or three rows, 12 rows more than there are distinct keys. Such rows
  // are separate objects in memory whose counts meet in one line of the file.
  const std::map<std::pair<int, std::wstring>, int> expectedRepeats = {
      {{1, L"RenderAutoLoudness"}, 2}, {{1, L"RenderEffect"}, 2},     {{6, L"Rating"}, 3},
      {{9, L"BurnCD_Audio_Playlist"}, 2}, {{14, L"ID3InfoDlgOpen"}, 3}, {{31, L"Extern"}, 2},
      {{36, L"ScanTitleManual"}, 2},   {{36, L"CreatePlaylistFromTitle"}, 2}, {{43, L"UpdateList"}, 2},
      {{43, L"Marker_Auto"}, 2}};
  EXPECT_EQ(repeated, expectedRepeats);
  // The same key in two sections is two counters.
  EXPECT_EQ(perKey.count({CRM::PLAY_CONTROL, L"Record"}), 1u);
  EXPECT_EQ(perKey.count({CRM::WEBRADIO, L"Record"}), 1u);
  EXPECT_EQ(perKey.count({CRM::IMPORT, L"Trace_Unfinished"}), 1u);
  EXPECT_EQ(perKey.count({CRM::PRINT, L"Trace_Unfinished"}), 1u);
}

TEST(CRMCounterTable, SpotValues) {
  EXPECT_EQ(g_crmCOVER_MultiSelection_Count.GetVersion(), CRM::eVersion2);
  EXPECT_STREQ(static_cast<const wchar_t*>(g_crmCOVER_MultiSelection_Count.GetDescription()),
               L"Wie oft wurden Cover gesucht?");
  EXPECT_EQ(g_crmID3_FreeDB_Search.GetVersion(), CRM::eVersion1);
  EXPECT_EQ(g_crmID3_FreeDB_Search.GetCrmSection(), CRM::ID3);
  EXPECT_EQ(g_crmVISION_Type_Galaxy.GetVersion(), CRM::eVersion1);
  EXPECT_STREQ(static_cast<const wchar_t*>(g_crmPHOTOFX_RotationLeft.GetDescription()), L"RotationLeft");
  EXPECT_STREQ(static_cast<const wchar_t*>(g_crmAUDIOFX_10BandEQ.GetName()), L"10BandEQ");
  EXPECT_STREQ(static_cast<const wchar_t*>(g_crmIMPORT_iTunes_Library_Cover_Count.GetName()),
               L"iTunes-Library-Cover-Count");
  // Compares with the plain number, which ties the section constant to its position in
  // kSectionNames.
  EXPECT_EQ(g_crmSYSTEM2_StartUpTimeInfinite.GetCrmSection(), 40);
}

TEST_F(CRMTest, TableCountersReachTheFile) {
  // Two selections of 3 and 5 albums.
  ++g_crmCOVER_MultiSelection_Count;
  g_crmCOVER_MultiSelection_NumberOfAlbums += 3;
  ++g_crmCOVER_MultiSelection_Count;
  g_crmCOVER_MultiSelection_NumberOfAlbums += 5;
  // Two objects of one key add up in the file.
  ++g_crmPRINT_Extern;
  ++g_crmPRINT_Extern_2;
  ++g_crmPRINT_Extern_2;
  // A touch state replaces what the file held, and 0 writes nothing.
  Put(L"VISION", L"Touch_FingersMax", L"4");
  // Replaces the 4 written above, so the file shows 10 and not 14.
  g_crmVISION_Touch_FingersMax = 10;
  auto list = OvCRM::OvList::GetInstance();
  // Save first, then load: the load sets the counters back to 0, so in the other order the counts
  // would be lost before they were stored.
  list->SaveAll();
  list->LoadAll();
  EXPECT_EQ(Get(L"COVER", L"MultiSelection_Count"), L"2");
  EXPECT_EQ(Get(L"COVER", L"MultiSelection_NumberOfAlbums"), L"8");
  EXPECT_EQ(Get(L"PRINT", L"Extern"), L"3");
  EXPECT_EQ(Get(L"VISION", L"Touch_FingersMax"), L"10");
  EXPECT_EQ(Get(L"GUI", L"Lirum_GoTo"), L"<absent>");
  EXPECT_EQ(g_crmPRINT_Extern.GetValue(), 0);
  // All values are 0 now. The accumulating counters add nothing, so the count stays 2, and the
  // touch state does not overwrite the stored 10 with 0.
  list->SaveAll();  // a run without touch input
  EXPECT_EQ(Get(L"VISION", L"Touch_FingersMax"), L"10");
  EXPECT_EQ(Get(L"COVER", L"MultiSelection_Count"), L"2");
}

TEST_F(CRMTest, ProgramSourcesAndMapsAreRegisteredAndStore) {
  auto list = OvCRM::OvList::GetInstance();
  // A source enters the list as three objects, itself and its two inner counters, and each of them
  // has to be found there.
  const OvCRM::OvBaseType* objects[] = {&g_crmSourcePlay, &g_crmSourcePlay.GetButton(), &g_crmSourcePlay.GetOther(),
                                        &g_crmMapOvMediaUsage, &g_crmMapPhotoprintLayout, &g_crmMapMegaPixel};
  for (const OvCRM::OvBaseType* object : objects) EXPECT_TRUE(list->Contains(object));
  EXPECT_EQ(g_crmMapOvMediaUsage.GetVersion(), CRM::eVersion1);
  EXPECT_STREQ(static_cast<const wchar_t*>(g_crmMapSorting.GetDescription()), L"Baselistbox Sorting");
  EXPECT_STREQ(static_cast<const wchar_t*>(g_crmSourceStop.GetOther().GetName()), L"Stop_Other");
  g_crmMapOvMediaUsage.Add(L" Export", 2);
  g_crmMapPhotoprintLayout.Add(L"_A4", 1);
  list->SaveAll();
  // After the reload the maps hold no entries, so a later save or their destruction at exit does
  // not add these amounts a second time.
  list->LoadAll();
  EXPECT_EQ(Get(L"OV", L"OvMedia Usage Export"), L"2");
  EXPECT_EQ(Get(L"PRINT", L"Format_A4"), L"1");
  EXPECT_EQ(g_crmMapOvMediaUsage.GetEntryCount(), 0u);
}

// A run of the program: counts, and leaves the storing to the counters'
// destructors at exit (the resolver stays alive to the end, as the data
// manager's would while the statistics are open).
TEST(CRMCounterChild, DISABLED_CountAndExit) {
  // Does nothing unless a parent process passed a file, so running the disabled tests by hand
  // leaves no counts behind.
  if (ChildStatisticsFile().empty()) GTEST_SKIP();
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  // Allocated and not deleted, so it still answers when the global counters are destroyed after
  // main; a resolver destroyed before them would leave them without section names.
  static Resolver* resolver = new Resolver;
  OvCRM::OvList::GetInstance()->SetResolver(resolver);
  g_crmSEARCH_FoundByMeta += 3;
  ++g_crmSESSIONS2_AutoStartCount;
}

// Storing at exit can be seen only from outside, so the test starts its own program twice and
// reads the file afterwards. Each run counts 3 and 1 from zero and adds them to what is stored,
// which gives 6 and 2.
TEST(CRMCounterProcess, GlobalCountersStoreAtExitAndAddUpOverRuns) {
  std::wstring path = WinPath("runs-crm.ini");
  // The link leads to the running test program, so the child is the same binary wherever it was
  // built.
  std::string self = std::filesystem::canonical("/proc/self/exe").string();
  for (int run = 0; run < 2; ++run)
    ASSERT_EQ(RunProgram({HostArg(self), L"--gtest_filter=CRMCounterChild.DISABLED_CountAndExit",
                          L"--gtest_also_run_disabled_tests"},
                         60000, {L"SONVERA_CRM_CHILD_FILE=" + path}),
              0);
  FlushIniCache(true);
  COVIniFile ini(path.c_str());
  // The default -1 cannot result from counting, so a missing key shows up as such and not as a 0.
  EXPECT_EQ(ini.GetInt(L"SEARCH", L"FoundByMeta", -1), 6);
  EXPECT_EQ(ini.GetInt(L"SESSIONS2", L"AutoStartCount", -1), 2);
  EXPECT_FALSE(ini.HasEntry(L"SEARCH", L"FoundByBinary"));  // never counted, never written
}
