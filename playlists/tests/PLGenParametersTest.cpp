// The generator's settings: defaults, the ini section read and written (the
// written file judged by python's configparser), the moods and the one-time
// dynamic defaults from the library view's filters.

#include <gtest/gtest.h>

#include "config/IniFile.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenParameters.h"
#include "playlists/tests/PlaylistTestUtil.h"

using namespace pltest;

namespace {

// Value() spells the same section name in narrow characters; the two must agree, or the checks
// would look in another section than the one saved.
const wchar_t kSection[] = L"PlaylistGenerator";

// Plays the library view. Filter 1 answers with the artists, 2 with the albums and any other
// number with 0, all as a success; with give off the call fails and leaves count untouched.
struct FakeFilters : IPLGenLibraryFilters {
  int artists = 0;
  int albums = 0;
  bool give = true;
  bool GetFilterValueCount(int filter, int& count) override {
    if (!give) return false;
    count = filter == 1 ? artists : filter == 2 ? albums : 0;
    return true;
  }
};

// Registers the filters for one scope and sets the pointer back to null at its end, also when an
// ASSERT returns early. Declare the filters before the scope, so that they are destroyed after the
// pointer to them is cleared.
struct FiltersScope {
  explicit FiltersScope(IPLGenLibraryFilters* filters) { SetPLGenLibraryFilters(filters); }
  ~FiltersScope() { SetPLGenLibraryFilters(nullptr); }
};

// Reads the file on disk, so ini.Save() has to come first. An absent key comes back as
// "<missing>", which keeps it apart from a key stored with an empty value.
std::string Value(const std::string& file, const char* key) {
  bool ok = false;
  std::string value = sonvera::testing::IniValue(HostPath(file), "PlaylistGenerator", key, &ok);
  EXPECT_TRUE(ok) << file;
  return value;
}

}  // namespace

TEST(PLGenParameters, AMissingSectionGivesTheDefaultsAndSavesNoMood) {
  // The file holds a section of another name, so it counts as loaded while the generator's own
  // section is absent.
  WriteBytes(HostPath("plgen-empty.ini"), "[Other]\r\nx=1\r\n");
  COVIniFile ini(WinPath("plgen-empty.ini").c_str());
  ASSERT_TRUE(ini.IsLoaded());
  CPLGenParameters p;
  p.Load(ini, kSection);
  EXPECT_EQ(p.InternFlags, 0xA3u);
  EXPECT_EQ(p.StartRule, 0);
  EXPECT_EQ(p.ProgressionRule, 0);
  EXPECT_EQ(p.LastRule4Ref, 0);
  EXPECT_EQ(p.SizeUnit, 0);
  EXPECT_EQ(p.Size, 25);
  EXPECT_EQ(p.Blocksize, 4);
  EXPECT_EQ(p.MinTitleLen, 120000);
  EXPECT_EQ(p.MaxTitleLen, 480000);
  EXPECT_TRUE(p.LirumMoodRandom);
  EXPECT_FALSE(p.IgnoreArtist);
  EXPECT_FALSE(p.IgnoreAlbum);
  EXPECT_FALSE(p.HasFilterGenre);
  EXPECT_TRUE(p.FilterGenre.IsEmpty());
  // Starts with an entry, so that the empty result proves GetMoods replaces the map's contents
  // instead of adding to them.
  std::map<int, int> moods{{1, 1}};
  ASSERT_TRUE(p.GetMoods(moods));
  EXPECT_TRUE(moods.empty());

  p.Save(ini, kSection);
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(Value("plgen-empty.ini", "LirumMoods"), "0,0,0,0");
  // The flags are stored as a decimal number: 0xA3 is 10 * 16 + 3 = 163.
  EXPECT_EQ(Value("plgen-empty.ini", "InternFlags"), "163");
  EXPECT_EQ(Value("plgen-empty.ini", "MaxTitleLen"), "480000");
  EXPECT_EQ(Value("plgen-empty.ini", "LirumMoodRandom"), "1");
  EXPECT_EQ(Value("plgen-empty.ini", "FilterGenre"), "");
  // Written by Load only, and only when it decided something.
  EXPECT_EQ(Value("plgen-empty.ini", "DynamicMoodOptions"), "<missing>");
}

TEST(PLGenParameters, MoodsLoadFromTheRectangleAndValuesAbove100AreDropped) {
  struct Case {
    const char* text;
    std::map<int, int> moods;
  };
  // The four numbers stand for excited, quiet, cheerful and sad, in this order. A value outside 1
  // to 100 leaves no entry at all and is not clamped: 150, 101, -5 and 0 vanish, while 100 is
  // kept.
  const Case cases[] = {
      {"100,0,0,30", {{PLGEN_MOOD_EXCITED, 100}, {PLGEN_MOOD_SAD, 30}}},
      {"150,0,0,0", {}},
      {"0,40,60,0", {{PLGEN_MOOD_QUIET, 40}, {PLGEN_MOOD_CHEERFUL, 60}}},
      {"-5,101,100,0", {{PLGEN_MOOD_CHEERFUL, 100}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A file of its own per case: the ini cache keeps a file it has read.
    const std::string name = "plgen-moods" + std::to_string(n++) + ".ini";
    // DynamicMoodOptions=0 marks the dynamic defaults as decided, so the load is about the moods
    // alone.
    WriteBytes(HostPath(name), std::string("[PlaylistGenerator]\r\nDynamicMoodOptions=0\r\nLirumMoods=") + c.text + "\r\n");
    COVIniFile ini(WinPath(name).c_str());
    CPLGenParameters p;
    p.SetMood(PLGEN_MOOD_QUIET, 10);  // emptied by the load
    p.Load(ini, kSection);
    std::map<int, int> moods;
    ASSERT_TRUE(p.GetMoods(moods));
    EXPECT_EQ(moods, c.moods) << c.text;
  }
}

TEST(PLGenParameters, SavedSettingsReadBackAndOnlyTheFourMoodsAreStored) {
  WriteBytes(HostPath("plgen-round.ini"), "");
  CPLGenParameters p;
  // Differs from the default 0xA3, as do the other values set here, so a value that was not stored
  // would show up as its default after the reload.
  p.InternFlags = 0x13;
  p.StartRule = 1;
  p.ProgressionRule = 4;
  p.SizeUnit = 1;
  p.Size = 90;
  p.Blocksize = 3;
  // Zero is a real setting and has to come back as 0, not as the default of 120000.
  p.MinTitleLen = 0;
  p.IgnoreAlbum = true;
  p.HasFilterGenre = true;
  p.FilterGenre = L"Jazz & Blues";
  p.LirumMoodRandom = false;
  ASSERT_TRUE(p.SetMood(PLGEN_MOOD_SAD, 70));
  ASSERT_TRUE(p.SetMood(PLGEN_MOOD_SAD_COMPANION, 100));  // not one of the four: not stored
  {
    // The block ends the writing ini object before a second one opens the same file below.
    COVIniFile ini(WinPath("plgen-round.ini").c_str());
    p.Save(ini, kSection);
    ASSERT_TRUE(ini.Save());
  }
  EXPECT_EQ(Value("plgen-round.ini", "LirumMoods"), "0,0,0,70");
  EXPECT_EQ(Value("plgen-round.ini", "InternFlags"), "19");
  EXPECT_EQ(Value("plgen-round.ini", "IgnoreAlbum"), "1");
  EXPECT_EQ(Value("plgen-round.ini", "IgnoreArtist"), "0");
  EXPECT_EQ(Value("plgen-round.ini", "FilterGenre"), "Jazz & Blues");

  // Reads through a new ini object into a new parameter set, so nothing can be left over from p.
  COVIniFile ini(WinPath("plgen-round.ini").c_str());
  CPLGenParameters q;
  q.Load(ini, kSection);
  EXPECT_EQ(q.InternFlags, 0x13u);
  EXPECT_EQ(q.StartRule, 1);
  EXPECT_EQ(q.ProgressionRule, 4);
  EXPECT_EQ(q.SizeUnit, 1);
  EXPECT_EQ(q.Size, 90);
  EXPECT_EQ(q.Blocksize, 3);
  EXPECT_EQ(q.MinTitleLen, 0);
  EXPECT_TRUE(q.IgnoreAlbum);
  EXPECT_TRUE(q.HasFilterGenre);
  EXPECT_FALSE(q.LirumMoodRandom);
  EXPECT_EQ(W(q.FilterGenre), L"Jazz & Blues");
  std::map<int, int> moods;
  q.GetMoods(moods);
  // The companion mood was accepted by SetMood but is gone after the round trip, because
  // LirumMoods has room for four values only.
  EXPECT_EQ(moods, (std::map<int, int>{{PLGEN_MOOD_SAD, 70}}));
}

// Each block uses a file of its own, because the decision is kept in the file and would carry over
// to the next block.
TEST(PLGenParameters, DynamicDefaultsFollowTheLibrarysArtistsAndAlbums) {
  FakeFilters filters;
  FiltersScope scope(&filters);
  {
    // 60 artists, 70 albums: both options, 0x80 cleared, decided for good.
    filters.artists = 60;
    filters.albums = 70;
    WriteBytes(HostPath("plgen-dyn1.ini"), "");
    COVIniFile ini(WinPath("plgen-dyn1.ini").c_str());
    CPLGenParameters p;
    p.Load(ini, kSection);
    EXPECT_TRUE(p.IgnoreArtist);
    EXPECT_TRUE(p.IgnoreAlbum);
    // Clearing 0x80 from the default gives 0xA3 - 0x80 = 0x23.
    EXPECT_EQ(p.InternFlags, 0x23u);
    // p.Save is not called here, so the key found in the file afterwards comes from Load itself.
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Value("plgen-dyn1.ini", "DynamicMoodOptions"), "0");
    // Decided: a later, smaller library changes nothing.
    filters.artists = filters.albums = 0;
    CPLGenParameters again;
    again.Load(ini, kSection);
    // The first load stored its decision but not the options it chose; those reach the file
    // through the parameters' own Save. This load therefore starts from the plain defaults, 0xA3
    // included.
    EXPECT_FALSE(again.IgnoreArtist);
    EXPECT_EQ(again.InternFlags, 0xA3u);
  }
  {
    // 60 artists, 10 albums: only the artist option, the key stays unset.
    filters.artists = 60;
    filters.albums = 10;
    WriteBytes(HostPath("plgen-dyn2.ini"), "");
    COVIniFile ini(WinPath("plgen-dyn2.ini").c_str());
    CPLGenParameters p;
    p.Load(ini, kSection);
    EXPECT_TRUE(p.IgnoreArtist);
    EXPECT_FALSE(p.IgnoreAlbum);
    // With one option of the two set, 0x80 stays: the flag goes when artists and albums both
    // qualify.
    EXPECT_EQ(p.InternFlags, 0xA3u);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Value("plgen-dyn2.ini", "DynamicMoodOptions"), "<missing>");
  }
  {
    // An ignore option stored already ends the dynamic step for good.
    filters.artists = filters.albums = 100;
    WriteBytes(HostPath("plgen-dyn3.ini"), "[PlaylistGenerator]\r\nIgnoreAlbum=1\r\n");
    COVIniFile ini(WinPath("plgen-dyn3.ini").c_str());
    CPLGenParameters p;
    p.Load(ini, kSection);
    EXPECT_TRUE(p.IgnoreAlbum);
    EXPECT_FALSE(p.IgnoreArtist);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Value("plgen-dyn3.ini", "DynamicMoodOptions"), "0");
  }
  {
    // Without both lists nothing is decided.
    filters.give = false;
    WriteBytes(HostPath("plgen-dyn4.ini"), "");
    COVIniFile ini(WinPath("plgen-dyn4.ini").c_str());
    CPLGenParameters p;
    p.Load(ini, kSection);
    EXPECT_FALSE(p.IgnoreArtist);
    EXPECT_FALSE(p.IgnoreAlbum);
  }
}

TEST(PLGenParameters, MoodOperationsAndTheSharedParameterSet) {
  CPLGenParameters p;
  ASSERT_NE(p.GetKavrelParameters(), nullptr);
  ASSERT_TRUE(p.SetMood(PLGEN_MOOD_CHEERFUL, 80));
  // A refused value leaves the mood as it was: the map below still holds 80.
  EXPECT_FALSE(p.SetMood(PLGEN_MOOD_CHEERFUL, 101));
  std::map<int, int> moods;
  p.GetMoods(moods);
  EXPECT_EQ(moods, (std::map<int, int>{{PLGEN_MOOD_CHEERFUL, 80}}));
  EXPECT_TRUE(p.SetMinSimilarity(0.4f));
  // -1 is accepted as a count and handed back unchanged by GetCount.
  EXPECT_TRUE(p.SetResultCount(-1));
  EXPECT_FLOAT_EQ(p.GetKavrelParameters()->GetThreshold(), 0.4f);
  EXPECT_EQ(p.GetKavrelParameters()->GetCount(), -1);

  // A copy shares the set: a mood set through one is seen by the other.
  CPLGenParameters copy(p);
  EXPECT_EQ(copy.GetKavrelParameters(), p.GetKavrelParameters());
  copy.SetMood(PLGEN_MOOD_SAD, 10);
  p.GetMoods(moods);
  EXPECT_EQ(moods.count(PLGEN_MOOD_SAD), 1u);
  p.ClearMoods();
  copy.GetMoods(moods);
  EXPECT_TRUE(moods.empty());

  p.SetInternFlag(PLGEN_DEBUG_REPORT, true);
  p.SetInternFlag(PLGEN_MIN_LENGTH, false);
  // From the default 0xA3, the first call adds 0x10 and the second takes away 0x01: 0xA3 + 0x10 -
  // 0x01 = 0xB2. The other bits stay.
  EXPECT_EQ(p.InternFlags, 0xB2u);
}
