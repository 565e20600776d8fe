// The typed settings objects: how each type reads the stored text (bad text
// gives 0 or keeps the value as the ini library's reads say), how it writes
// it, which file it uses, the guard against storing a never-loaded default,
// and the change notification of the listenable settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "config/RegistrySettingsMfc.h"
#include "config/detail/SettingsIni.h"
#include "config/tests/IniTestUtil.h"

using namespace initest;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// The underlying type is fixed so that casting -1 to it, as the format test does, is well defined.
enum ETestEnum : int { eZero = 0, eOne = 1, eSeven = 7 };

// Points the settings at two fresh files of the running test. `stored` is
// the content of the per-user file ("" for no file at all).
class RegistrySettingsFixture : public ::testing::Test {
 protected:
  // A text of "" writes no file, so the settings then meet a path with nothing behind it; a test
  // that needs a file without the key passes "[S]\r\n" instead. Loops pass a new tag for each
  // case, such as int0 and int1, so no case meets the file of the one before. The names are kept
  // for OnDisk.
  void UseFiles(const std::string& tag, const std::string& perUserText = "", const std::string& allUsersText = "") {
    perUserName = tag + ".user.ini";
    allUsersName = tag + ".all.ini";
    if (!perUserText.empty()) WriteBytes(perUserName, perUserText);
    if (!allUsersText.empty()) WriteBytes(allUsersName, allUsersText);
    settings_detail::SetSettingsIniPathsForTesting(WinPath(perUserName), WinPath(allUsersName));
  }
  void TearDown() override {
    // Pending writes go out first; the two empty paths then switch the override off, so the next
    // test does not start on these files.
    FlushIniCache(true);
    settings_detail::SetSettingsIniPathsForTesting(L"", L"");
  }
  // The stored text of an entry as the disk has it (the cache flushed).
  std::wstring OnDisk(bool perUser, const wchar_t* section, const wchar_t* key) {
    FlushIniCache(true);
    std::wstring path = WinPath(perUser ? perUserName : allUsersName);
    // Forgetting the kept text makes the load below go to the disk. Otherwise the reader could
    // answer from memory, and a write that did not arrive would go unseen.
    ForgetIniFileText(path.c_str());
    COVIniFileReader reader;
    // The two marker texts keep a missing file apart from a missing key, so a failed comparison
    // shows which one it met.
    if (!reader.LoadFromFile(path.c_str())) return L"<no file>";
    wchar_t value[2048];
    reader.GetString(section, key, L"<absent>", value, 2048);
    return value;
  }
  std::string perUserName, allUsersName;
};

std::string Entry(const std::string& text) { return "[S]\r\nK=" + text + "\r\n"; }

// ---- loading: a table per type -------------------------------------------

struct IntCase {
  const char* stored;  // null: no key
  int def;
  int expect;
};

// Both types take the leading number and drop the rest: "12abc" gives 12, and the flag holds 12
// too, not 1. Text without a number gives 0 even where the default is 5, and so does an empty
// entry with default 9; the default comes back just for an absent key.
TEST_F(RegistrySettingsFixture, IntAndBoolReadTheLeadingNumber) {
  const IntCase cases[] = {
      {nullptr, 1, 1}, {"0", 1, 0},  {"abc", 5, 0}, {"12abc", 5, 12},
      {" -7", 0, -7},  {"+3", 0, 3}, {"", 9, 0},    {"2147483647", 0, 2147483647},
  };
  int index = 0;
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(absent)");
    // A null case still gets a file with the section in it, so what is tested is a missing key and
    // not a missing file.
    UseFiles("int" + std::to_string(index++), c.stored ? Entry(c.stored) : "[S]\r\n");
    CRegInt number(L"S", L"K", c.def, 4);
    number.Load();
    EXPECT_EQ(number.m_nValue, c.expect);
    CRegBOOL flag(L"s", L"k", c.def, 4);  // section and key ignore case
    flag.Load();
    EXPECT_EQ(flag.m_nValue, c.expect);
  }
}

// Unlike the int and the flag, these keep what they hold when the text has no leading number:
// "abc" leaves 42 and 2.5. -9000000000 does not fit 32 bits, and "0.944444" read as an integer
// stops at the point and gives 0.
TEST_F(RegistrySettingsFixture, Int64AndDoubleKeepTheValueWhenNothingConverts) {
  struct Case {
    const char* stored;
    LONGLONG expect64;
    double expectDouble;
  } cases[] = {
      {nullptr, 42, 2.5},  {"abc", 42, 2.5},          {"-9000000000", -9000000000LL, -9e9},
      {"12abc", 12, 12.0}, {"0.944444", 0, 0.944444},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(absent)");
    UseFiles("i64_" + std::to_string(index++), c.stored ? Entry(c.stored) : "[S]\r\n");
    CRegInt64 big(L"S", L"K", 42, 4);
    big.Load();
    EXPECT_EQ(big.m_nValue, c.expect64);
    CRegDouble real(L"S", L"K", 2.5, 4);
    real.Load();
    EXPECT_DOUBLE_EQ(real.m_dValue, c.expectDouble);
  }
}

TEST_F(RegistrySettingsFixture, EnumLoadsItsDefaultNotTheChangedValue) {
  UseFiles("enum_absent", "[S]\r\n");
  CRegEnum<ETestEnum> choice(L"S", L"K", eSeven, 4);
  EXPECT_EQ(choice.m_Value, eZero);  // zero until the first load
  choice.Load();
  EXPECT_EQ(choice.m_Value, eSeven);
  // The key is absent, so the next load falls back to the constructor's default eSeven and drops
  // the eOne assigned here.
  choice = eOne;
  choice.Load();
  EXPECT_EQ(choice.m_Value, eSeven);

  UseFiles("enum_text", Entry("abc"));
  // An entry that is present but holds no number gives 0, not the default 7, as with the int.
  CRegEnum<ETestEnum> bad(L"S", L"K", eSeven, 4);
  bad.Load();
  EXPECT_EQ(bad.m_Value, eZero);
}

TEST_F(RegistrySettingsFixture, StringsAndPathsReadTheTextCutTo1023) {
  // 1500 stored characters come back as 1023, so the last 477 are dropped on loading.
  std::string longText(1500, 'x');
  UseFiles("text", "[S]\r\nK=some text\r\nLong=" + longText + "\r\nP=C:\\Music\\Rock\r\n");
  CRegString text(L"S", L"K", L"default", 4);
  text.Load();
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"some text");
  CRegString absent(L"S", L"Missing", L"default", 4);
  absent.Load();
  EXPECT_STREQ(static_cast<const wchar_t*>(absent), L"default");
  CRegString cut(L"S", L"Long", L"", 4);
  cut.Load();
  EXPECT_EQ(cut.GetLength(), 1023);
  CRegPath path(OvString(L"S"), OvString(L"P"), OvPath(L"D:\\"), 4);
  path.Load();
  EXPECT_STREQ(path.ToString(), L"C:\\Music\\Rock");
  CRegPath keep(OvString(L"S"), OvString(L"Q"), OvPath(L"D:\\Keep"), 4);
  keep.Load();
  EXPECT_STREQ(keep.ToString(), L"D:\\Keep");
}

// A line that does not yield four numbers changes none of the sides: "1,2,3" leaves 9,9,9,9 and
// not 1,2,3,9. The prefix chooses the base, so "0x10,010,3,4" reads as 16, 8, 3, 4, and a blank
// after a comma is accepted.
TEST_F(RegistrySettingsFixture, RectangleNeedsExactlyFourNumbers) {
  struct Case {
    const char* stored;
    RECT expect;
  } cases[] = {
      {nullptr, {9, 9, 9, 9}},         {"1,2,3", {9, 9, 9, 9}},
      {"0x10,010,3,4", {16, 8, 3, 4}}, {"-1, -2,-3,-4", {-1, -2, -3, -4}},
      {"a,b,c,d", {9, 9, 9, 9}},       {"NotFound", {9, 9, 9, 9}},
  };
  const RECT start = {9, 9, 9, 9};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(absent)");
    UseFiles("rect" + std::to_string(index++), c.stored ? Entry(c.stored) : "[S]\r\n");
    CRegCRect rect(L"S", L"K", &start, 4);
    rect.Load();
    EXPECT_EQ(rect.left, c.expect.left);
    EXPECT_EQ(rect.top, c.expect.top);
    EXPECT_EQ(rect.right, c.expect.right);
    EXPECT_EQ(rect.bottom, c.expect.bottom);
  }
}

TEST_F(RegistrySettingsFixture, CStringReadsAndWritesTheText) {
  UseFiles("cstring", "[S]\r\nK=stored\r\n");
  CRegCString text(L"S", L"K", L"none", 4);
  EXPECT_STREQ(text.GetString(), L"none");
  text.Load();
  EXPECT_STREQ(text.GetString(), L"stored");
  CRegCString other(L"S", L"Other", CString(L"[C]-[A]-[B]-[T]"), 4);
  other.Load();
  EXPECT_STREQ(other.GetString(), L"[C]-[A]-[B]-[T]");
  text = L"new";
  text.Store();
  // This one holds its default, but it was loaded, so the store writes it.
  other.Store();
  EXPECT_EQ(OnDisk(true, L"S", L"K"), L"new");
  EXPECT_EQ(OnDisk(true, L"S", L"Other"), L"[C]-[A]-[B]-[T]");
}

// The entry is the 64-bit time as hex digits, low byte first: 300 is 0x012c and becomes 2c 01
// followed by six zero bytes. An odd number of digits or fewer than eight bytes keeps the old
// value 777, while Long holds nine bytes and the ninth is ignored, which gives 300.
TEST_F(RegistrySettingsFixture, TimeIsEightLittleEndianBytes) {
  UseFiles("time", "[S]\r\nOdd=2c0\r\nShort=2c01\r\nLong=2c0100000000000001\r\nGood=0100000000000000\r\n");
  const CTime start(static_cast<__time64_t>(777));
  struct Case {
    const wchar_t* key;
    __time64_t expect;
  } cases[] = {{L"Missing", 777}, {L"Odd", 777}, {L"Short", 777}, {L"Long", 300}, {L"Good", 1}};
  for (const Case& c : cases) {
    CRegCTime time(L"S", c.key, &start, 4);
    time.Load();
    EXPECT_EQ(time.GetTime(), c.expect) << static_cast<int>(c.expect);
  }
  CRegCTime written(L"S", L"Written", &start, 4);
  written.Load();
  written = CTime(static_cast<__time64_t>(300));
  written.Store();
  EXPECT_EQ(OnDisk(true, L"S", L"Written"), L"2c01000000000000");
  // Without a default: 1 January 2000, midnight, local time.
  CRegCTime fallback(L"S", L"Fallback", nullptr, 4);
  // The last argument -1 leaves it to the C runtime whether daylight saving time applies on that
  // day.
  EXPECT_EQ(fallback.GetTime(), CTime(2000, 1, 1, 0, 0, 0, -1).GetTime());
  EXPECT_EQ(fallback.GetYear(), 2000);
  EXPECT_EQ(fallback.GetHour(), 0);
}

// ---- storing: the text each type writes ----------------------------------

TEST_F(RegistrySettingsFixture, StoreWritesEachTypesFormat) {
  UseFiles("formats");
  CRegBOOL flag(L"F", L"Bool", 0, 4);
  CRegInt number(L"F", L"Int", 0, 4);
  CRegInt64 big(L"F", L"Int64", 0, 4);
  CRegDouble real(L"F", L"Double", 0.0, 4);
  // A float widened to double is not exactly 0.944444, yet six decimals round it to that text.
  CRegDouble monitor(L"F", L"Monitor", static_cast<double>(0.944444f), 4);
  CRegString text(L"F", L"String", L"", 4);
  CRegPath path(OvString(L"F"), OvString(L"Path"), OvPath(), 4);
  CRegEnum<ETestEnum> choice(L"F", L"Enum", eZero, 4);
  const RECT empty = {0, 0, 0, 0};
  CRegCRect rect(L"F", L"Rect", &empty, 4);
  const std::vector<CJorvoDRBase*> all{&flag, &number, &big, &real, &monitor, &text, &path, &choice, &rect};
  // The monitor value is not assigned below, so it needs this load for its default to be written.
  for (CJorvoDRBase* s : all) s->Load();
  flag = 1;
  number = -5;
  big = -1234567890123LL;
  real = 1.0;
  // The text has an equals sign and blanks of its own; they must not be taken for the end of the
  // key or be trimmed away.
  text = L"a = b";
  path = OvPath(L"C:\\Some Folder\\");
  // Written as unsigned: -1 becomes 2^32 - 1, which is 4294967295.
  choice = static_cast<ETestEnum>(-1);
  // 0x7fffffff is the largest LONG, 2147483647; the sides are written in the order left, top,
  // right, bottom.
  rect = RECT{-10, 20, 300, 0x7fffffff};
  for (CJorvoDRBase* s : all) s->Store();
  EXPECT_EQ(OnDisk(true, L"F", L"Bool"), L"1");
  EXPECT_EQ(OnDisk(true, L"F", L"Int"), L"-5");
  EXPECT_EQ(OnDisk(true, L"F", L"Int64"), L"-1234567890123");
  EXPECT_EQ(OnDisk(true, L"F", L"Double"), L"1.000000");
  EXPECT_EQ(OnDisk(true, L"F", L"Monitor"), L"0.944444");
  EXPECT_EQ(OnDisk(true, L"F", L"String"), L"a = b");
  EXPECT_EQ(OnDisk(true, L"F", L"Path"), L"C:\\Some Folder\\");
  EXPECT_EQ(OnDisk(true, L"F", L"Enum"), L"4294967295");  // "%u"
  EXPECT_EQ(OnDisk(true, L"F", L"Rect"), L"-10,20,300,2147483647");
}

// Both settings share a section, and both keys are looked up in both files, so a write to the
// wrong file or to both would fail.
TEST_F(RegistrySettingsFixture, FlagFourSelectsThePerUserFile) {
  UseFiles("files");
  CRegInt mine(L"Where", L"Mine", 1, 4);
  CRegInt shared(L"Where", L"Shared", 2, 0);
  mine.Load();
  shared.Load();
  mine = 11;
  shared = 22;
  mine.Store();
  shared.Store();
  EXPECT_EQ(OnDisk(true, L"Where", L"Mine"), L"11");
  EXPECT_EQ(OnDisk(true, L"Where", L"Shared"), L"<absent>");
  EXPECT_EQ(OnDisk(false, L"Where", L"Shared"), L"22");
  EXPECT_EQ(OnDisk(false, L"Where", L"Mine"), L"<absent>");
}

// Without an override the configuration manager's two program ini files
// are used: flag 4 the per-user one, no flag the all-users one.
TEST_F(RegistrySettingsFixture, ManagerFilesPerUserAndAllUsers) {
  // The empty paths end the override, so the settings now use the files the manager names and not
  // files made for this test; the section name keeps the entries apart.
  settings_detail::SetSettingsIniPathsForTesting(L"", L"");
  std::wstring user = settings_detail::SettingsIniPath(true);
  std::wstring all = settings_detail::SettingsIniPath(false);
  // Without two different files the lookups at the end could not tell where a value went, so the
  // test stops here.
  ASSERT_FALSE(user.empty());
  ASSERT_FALSE(all.empty());
  ASSERT_NE(user, all);
  CRegString mine(L"RegistrySettingsTest", L"Mine", L"", 4);
  CRegString shared(L"RegistrySettingsTest", L"Shared", L"", 0);
  mine.Load();
  shared.Load();
  mine = L"user text";
  shared = L"machine text";
  mine.Store();
  shared.Store();
  FlushIniCache(false);
  // OnDisk cannot serve here: it builds its paths from perUserName and allUsersName, which are
  // empty because UseFiles was not called. The flush was done above, so this drops the kept text
  // and reads.
  auto onDisk = [](const std::wstring& path, const wchar_t* key) {
    ForgetIniFileText(path.c_str());
    COVIniFileReader reader;
    if (!reader.LoadFromFile(path.c_str())) return std::wstring(L"<no file>");
    wchar_t value[256];
    reader.GetString(L"RegistrySettingsTest", key, L"<absent>", value, 256);
    return std::wstring(value);
  };
  EXPECT_EQ(onDisk(user, L"Mine"), L"user text");
  EXPECT_EQ(onDisk(user, L"Shared"), L"<absent>");
  EXPECT_EQ(onDisk(all, L"Shared"), L"machine text");
  EXPECT_EQ(onDisk(all, L"Mine"), L"<absent>");
}

TEST_F(RegistrySettingsFixture, LoadedDefaultIsWrittenButNeverLoadedDefaultIsNot) {
  // The stored 7 differs from the default 1 used below, so an overwrite would show.
  UseFiles("late", "[S]\r\nK=7\r\n");
  {
    // Built after start-up, never loaded: the stored 7 survives.
    CRegInt late(L"S", L"K", 1, 4);
    late.Store();
    CRegBOOL lateFlag(L"S", L"Flag", 1, 4);
    lateFlag.Store();
    CRegEnum<ETestEnum> lateEnum(L"S", L"Enum", eSeven, 4);
    lateEnum.Store();
  }
  EXPECT_EQ(OnDisk(true, L"S", L"K"), L"7");
  EXPECT_EQ(OnDisk(true, L"S", L"Flag"), L"<absent>");
  EXPECT_EQ(OnDisk(true, L"S", L"Enum"), L"<absent>");
  {
    // A value its owner set is written even without a load.
    CRegInt late(L"S", L"K", 1, 4);
    // The assignment lifts the guard: 9 replaces the stored 7 although the entry was not read.
    late = 9;
    late.Store();
    // A loaded default is written (the settings no feature reads land in
    // the file at the first shut-down).
    CRegBOOL flag(L"S", L"Flag", 1, 4);
    flag.Load();
    flag.Store();
  }
  EXPECT_EQ(OnDisk(true, L"S", L"K"), L"9");
  EXPECT_EQ(OnDisk(true, L"S", L"Flag"), L"1");
}

// An ini object with no file behind it (what the configuration manager
// hands out when it has none): the reads answer 0, 0.0 or empty text, so
// the numbers and texts load those; a rectangle and a time keep their
// values; every write is refused and changes nothing.
TEST_F(RegistrySettingsFixture, NoFileBehindLoadsZeroesAndKeepsRectAndTime) {
  // No per-user file at all (the all-users one is only there to keep the
  // override on).
  UseFiles("nofile");
  settings_detail::SetSettingsIniPathsForTesting(L"", WinPath(allUsersName));
  CRegInt number(L"S", L"K", 5, 4);
  CRegBOOL flag(L"S", L"K", 1, 4);
  CRegInt64 big(L"S", L"K", 5, 4);
  CRegDouble real(L"S", L"K", 2.5, 4);
  CRegString text(L"S", L"K", L"default", 4);
  CRegPath path(OvString(L"S"), OvString(L"K"), OvPath(L"C:\\x"), 4);
  CRegEnum<ETestEnum> choice(L"S", L"K", eSeven, 4);
  const RECT start = {1, 2, 3, 4};
  CRegCRect rect(L"S", L"K", &start, 4);
  const CTime when(static_cast<__time64_t>(1234));
  CRegCTime time(L"S", L"K", &when, 4);
  const std::vector<CJorvoDRBase*> all{&number, &flag, &big, &real, &text, &path, &choice, &rect, &time};
  for (CJorvoDRBase* s : all) s->Load();
  // Not the default 5: that is used when the file is there and the key is not. Here the ini object
  // answers 0 and the load takes it.
  EXPECT_EQ(number.m_nValue, 0);
  EXPECT_EQ(flag.m_nValue, 0);
  EXPECT_EQ(big.m_nValue, 0);
  EXPECT_EQ(real.m_dValue, 0.0);
  EXPECT_STREQ(static_cast<const wchar_t*>(text), L"");
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(choice.m_Value, eZero);
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.bottom, 4);
  EXPECT_EQ(time.GetTime(), 1234);
  number = 9;
  for (CJorvoDRBase* s : all) s->Store();  // refused, silently
  COVIniFile ini;
  // Opens the ini object the way the setting's flags select it and shows directly that it has no
  // file and that a write returns false, which the loop above does not look at.
  number.OpenIniFile(ini);
  EXPECT_FALSE(ini.IsLoaded());
  EXPECT_FALSE(ini.WriteString(L"S", L"K", L"1"));
}

TEST(RegistrySettings, IsSameSettingIgnoresCaseAndFlags) {
  // The first two differ in type, default and flags as well as in case, so section and key alone
  // decide. One more character in the key of the third makes it another setting.
  CRegInt a(L"Setup", L"ShowBPMMarker", 0, 4);
  CRegBOOL b(L"SETUP", L"showbpmmarker", 1, 0);
  CRegBOOL c(L"Setup", L"ShowBPMMarker2", 1, 4);
  EXPECT_TRUE(a.IsSameSetting(b));
  EXPECT_TRUE(b.IsSameSetting(a));
  EXPECT_FALSE(a.IsSameSetting(c));
}

TEST(RegistrySettings, EveryObjectEntersAndLeavesTheRegistry) {
  // Other settings of the process may be registered too, so the test compares with the count at
  // the start. Leaving the block destroys both objects and must bring that count back.
  INT_PTR before = CDynamicRegistryBase::GetRegisteredCount();
  {
    CRegInt a(L"S", L"A", 0, 0);
    CRegString b(L"S", L"B", nullptr, 4);
    EXPECT_EQ(CDynamicRegistryBase::GetRegisteredCount(), before + 2);
    EXPECT_STREQ(static_cast<const wchar_t*>(b), L"");
  }
  EXPECT_EQ(CDynamicRegistryBase::GetRegisteredCount(), before);
}

// ---- change notification -------------------------------------------------

class RecordingListener : public IRegistryListener {
 public:
  // Listeners share one log, so its entries show the order across them. The log is borrowed and
  // must outlive the listener.
  explicit RecordingListener(std::vector<std::pair<int, CJorvoDRBase*>>* log, int id) : m_log(log), m_id(id) {}
  void OnSettingChanged(CJorvoDRBase* setting) override { m_log->push_back({m_id, setting}); }

 private:
  std::vector<std::pair<int, CJorvoDRBase*>>* m_log;
  int m_id;
};

TEST(RegistrySettingsListening, ListenersAreToldOnceInOrderOfAdding) {
  std::vector<std::pair<int, CJorvoDRBase*>> log;
  RecordingListener first(&log, 1), second(&log, 2);
  CRegBoolListenable setting(L"Setup", L"ShowID3TagExplorer", 0, 4);
  setting.FireChanged(&setting);  // no list yet: nothing
  setting.RemoveListener(&first);
  setting.AddListener(&first);
  setting.AddListener(&second);
  // A second add of the same listener and a null are ignored, so two entries follow, not three or
  // four.
  setting.AddListener(&first);
  setting.AddListener(nullptr);
  setting.FireChanged(&setting);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].first, 1);
  EXPECT_EQ(log[1].first, 2);
  EXPECT_EQ(log[0].second, static_cast<CJorvoDRBase*>(&setting));
  setting.RemoveListener(&first);
  log.clear();
  setting.FireChanged(&setting);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].first, 2);
}

// A listener that changes another listenable setting from inside its
// notification, and one that leaves the list while it is told.
TEST(RegistrySettingsListening, NotificationsNestAndListenersMayLeave) {
  CRegEnum<ETestEnum> other(L"Explorer", L"ShowParentDirItem", eZero, 0);
  CRegBoolListenable setting(L"NewsFeedCtrl", L"ShowCtrl", 1, 0);
  std::vector<std::pair<int, CJorvoDRBase*>> log;
  RecordingListener watcher(&log, 3);
  other.AddListener(&watcher);
  struct Chain : IRegistryListener {
    CRegEnum<ETestEnum>* target;
    CRegBoolListenable* own;
    int calls = 0;
    void OnSettingChanged(CJorvoDRBase*) override {
      ++calls;
      // Leaves before the nested notification, so the second FireChanged below finds no listener
      // and the call count stays 1. The list has to cope with losing the entry that is being told.
      own->RemoveListener(this);
      *target = eOne;
      // Assigning does not notify by itself; the code that changes a value calls FireChanged
      // afterwards. The log ends with one entry, so the assignment added none.
      target->FireChanged(target);
    }
  } chain;
  chain.target = &other;
  chain.own = &setting;
  setting.AddListener(&chain);
  setting = 0;
  setting.FireChanged(&setting);
  setting.FireChanged(&setting);
  EXPECT_EQ(chain.calls, 1);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].second->IsSameSetting(other));
  EXPECT_EQ(other.m_Value, eOne);
}

// A listener that removes the next one while it is told: the removed one is
// not told any more (its owner may already be gone).
TEST(RegistrySettingsListening, AListenerRemovedDuringANotificationIsNotToldAnyMore) {
  CRegBoolListenable setting(L"NewsFeedCtrl", L"ShowCtrl", 1, 0);
  std::vector<std::pair<int, CJorvoDRBase*>> log;
  RecordingListener removed(&log, 2), last(&log, 3);
  struct Remover : IRegistryListener {
    CRegBoolListenable* own = nullptr;
    IRegistryListener* next = nullptr;
    std::vector<std::pair<int, CJorvoDRBase*>>* log = nullptr;
    void OnSettingChanged(CJorvoDRBase* s) override {
      log->push_back({1, s});
      // Takes out the entry that would be told next. A walk over a copy of the list made
      // beforehand would still call it, so the walk must notice the removal; the log of 1 and then
      // 3 shows that it did and that the last listener kept its turn.
      own->RemoveListener(next);
    }
  } remover;
  remover.own = &setting;
  remover.next = &removed;
  remover.log = &log;
  setting.AddListener(&remover);
  setting.AddListener(&removed);
  setting.AddListener(&last);
  setting.FireChanged(&setting);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].first, 1);
  EXPECT_EQ(log[1].first, 3);
}

}  // namespace
