/*
 * Checks how a rename mask such as "[A]-[T]" becomes a file name. Most tests build records from a
 * few tags, give them to an engine, set a mask and compare the name and the result code. The
 * engine works on items copied from the records at construction, and its cursor moves through them
 * when NextName or NextRename gets a null item. The category source and the abbreviation list in
 * the user's ini outlive one engine, so the tests that set them also clear them.
 */
#include "tagtools/RenameEx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/system/Time.h"

using OvOSAL::OvString;

namespace {

// Characters from 128 up become "?", so a wrong character shows in a failure message instead of
// being cut to some other byte.
std::string Narrow(const OvString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return out;
}

// A null text, a negative track or a year of 0 leaves that field of the record unset. Track 0 is
// still set, which is why the default is -1 and not 0.
struct Tags {
  const wchar_t* path = L"C:\\Music\\song.mp3";
  const wchar_t* title = nullptr;
  const wchar_t* artist = nullptr;
  const wchar_t* album = nullptr;
  const wchar_t* genre = nullptr;
  int track = -1;
  int year = 0;
};

CFileInfo* MakeRecord(const Tags& t) {
  auto* record = new CFileInfo();
  record->SetPathText(t.path);
  if (t.title) record->SetTitle(t.title);
  if (t.artist) record->SetArtist(t.artist);
  if (t.album) record->SetAlbum(t.album);
  if (t.genre) record->SetGenre(t.genre);
  if (t.track >= 0) record->SetTrackNumber(static_cast<SHORT>(t.track));
  if (t.year > 0) record->SetYear(static_cast<WORD>(t.year));
  return record;
}

// The name the mask gives the first record; the code in `code`.
std::string NameOf(const wchar_t* mask, const Tags& tags, int* code = nullptr) {
  // One record is enough here, and it makes [C] give "01". The engine takes its items from the
  // records in its constructor, so the record must be added first.
  CFileInfoArray records;
  records.Add(MakeRecord(tags));
  CRenameEx engine(records);
  engine.SetMask(mask);
  OvString name;
  const int c = engine.BuildName(engine.GetItems().front(), name);
  if (code) *code = c;
  return Narrow(name);
}

TEST(RenameExTest, MasksGiveTheirNames) {
  Tags full;
  full.path = L"C:\\Music\\Track 05 - Intro.mp3";
  full.title = L"Blue Moon";
  full.artist = L"Razo";
  full.album = L"Gold";
  full.genre = L"Jazz";
  full.track = 7;
  full.year = 1999;
  Tags empty;
  Tags slash;
  slash.artist = L"TR/ON";
  // Code 0 is success, 1 a placeholder that is not known (the name is then "[X]"), and 2 brackets
  // that do not match (the name is then empty). The [N...] rows cut the 16-character stem "Track
  // 05 - Intro", counting from 1. [N3-17] starts at "a" and stops at the end of the stem, and the
  // swapped bounds of [N17-3] give the same. [N7-] runs from the "0" on, [N-5] takes the last five
  // characters, and [N-10- - ] drops everything from " - " on.
  struct Case {
    const wchar_t* mask;
    const Tags* tags;
    const char* name;
    int code;
  } cases[] = {
      {L"[A]-[T]", &empty, "-.mp3", 0},
      {L"[C]-[A]-[B]-[T]", &empty, "01---.mp3", 0},
      {L"[N3-17]", &full, "ack 05 - Intro.mp3", 0},
      {L"[N17-3]", &full, "ack 05 - Intro.mp3", 0},
      {L"[N5]", &full, "Track.mp3", 0},
      {L"[N0]", &full, "Track 05 - Intro.mp3", 0},
      {L"[N7-]", &full, "05 - Intro.mp3", 0},
      {L"[N-5]", &full, "Intro.mp3", 0},
      {L"[N-10- - ]", &full, "Track 05.mp3", 0},
      {L"[N-10-xyz]", &full, "Track 05 - Intro.mp3", 0},
      {L"[N-10-]", &full, "05 - Intro.mp3", 0},
      {L"[N-20- - ]", &full, "Track 05 - Intro.mp3", 0},
      {L"[TT]", &full, "BLUE MOON.mp3", 0},
      {L"[Tt]", &full, "blue moon.mp3", 0},
      {L"[tt]", &full, "blue moon.mp3", 0},
      {L"[T]", &full, "Blue Moon.mp3", 0},
      {L"[R00]", &full, "007.mp3", 0},
      {L"[R0]-[T]", &full, "07-Blue Moon.mp3", 0},
      {L"[R]", &full, "7.mp3", 0},
      {L"[R]", &empty, ".mp3", 0},
      {L"[P]", &full, "1999.mp3", 0},
      {L"[P]", &empty, "0.mp3", 0},
      {L"[B]-[A]-[G]", &full, "Gold-Razo-Jazz.mp3", 0},
      {L"[A]", &slash, "TR-ON.mp3", 0},
      {L"[[A]]x", &full, "[[A]]x.mp3", 0},
      {L"[[[A]", &full, "[[Razo.mp3", 0},
      {L"[A]]", &full, "", 2},
      {L"[A", &full, "", 2},
      {L"[X]", &full, "[X]", 1},
      {L"Demo", &full, "Demo.mp3", 0},
      {L"[K]-[T]", &full, "-Blue Moon.mp3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.mask));
    // None of the expected codes is -1, so a code that was never stored fails the check below.
    int code = -1;
    EXPECT_EQ(NameOf(c.mask, *c.tags, &code), c.name);
    EXPECT_EQ(code, c.code);
  }
}

// Values never make folders and nothing leaves the file's folder: a tag's
// separators become "-", only the mask's own backslashes make sub-folders,
// and "..", "." and empty parts between them are left out.
TEST(RenameExTest, ValuesMakeNoFoldersAndNamesStayBelowTheFilesFolder) {
  Tags tags;
  tags.path = L"C:\\Music\\a..b.mp3";
  tags.title = L"Live/Studio";
  // The separator becomes "-", so this value is the plain part "..-x" and stays. The album ".."
  // has no separator, forms a whole part in "[B]\[T]" and is left out like a ".." typed in the
  // mask. Dots inside a longer name, as in "a..b", are kept.
  tags.artist = L"..\\x";
  tags.album = L"..";
  struct Case {
    const wchar_t* mask;
    const char* name;
  } cases[] = {
      {L"[T]", "Live-Studio.mp3"},
      {L"[A]", "..-x.mp3"},
      {L"[A]\\[T]", "..-x\\Live-Studio.mp3"},
      {L"[B]\\[T]", "Live-Studio.mp3"},
      {L"..\\[T]", "Live-Studio.mp3"},
      {L"\\.\\[B]\\..\\[T]", "Live-Studio.mp3"},
      {L"Best\\\\[T]", "Best\\Live-Studio.mp3"},
      {L"[N]", "a..b.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.mask));
    int code = -1;
    EXPECT_EQ(NameOf(c.mask, tags, &code), c.name);
    EXPECT_EQ(code, 0);
  }
}

TEST(RenameExTest, TimeAndDateComeFromTheModificationOrCreationTime) {
  // The expected names are in local time, while the record holds UTC. The time is therefore
  // converted before it is stored, and the engine has to convert it back.
  SYSTEMTIME local{};
  local.wYear = 2024;
  local.wMonth = 3;
  local.wDay = 5;
  local.wHour = 9;
  local.wMinute = 5;
  local.wSecond = 3;
  FILETIME localFile{}, utc{};
  ASSERT_TRUE(::SystemTimeToFileTime(&local, &localFile));
  ASSERT_TRUE(::LocalFileTimeToFileTime(&localFile, &utc));
  CFileInfoArray records;
  CFileInfo* record = MakeRecord(Tags{});
  record->SetModified(utc);
  records.Add(record);
  CRenameEx engine(records);
  struct Case {
    const wchar_t* mask;
    const char* name;
  } cases[] = {{L"[hms.]", "09.05.03.mp3"}, {L"[hms]", "090503.mp3"}, {L"[D.M.Y]", "05.03.2024.mp3"},
               {L"[YMD]", "20240305.mp3"},  {L"[Y-M]", "2024-03.mp3"}};
  // One engine serves all cases: a new mask replaces the old one while the items stay. In "[hms.]"
  // the last character is the separator between the parts, giving "09.05.03"; without it the
  // digits run together.
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.mask));
    engine.SetMask(c.mask);
    OvString name;
    ASSERT_EQ(engine.BuildName(engine.GetItems().front(), name), 0);
    EXPECT_EQ(Narrow(name), c.name);
  }
  // With the creation time chosen, the (unset) creation time counts.
  engine.SetUseCreationTime(true);
  engine.SetMask(L"[YMD]");
  OvString name;
  engine.BuildName(engine.GetItems().front(), name);
  // Compares for a difference only, since the text for an unset time is not laid down here.
  EXPECT_NE(Narrow(name), "20240305.mp3");
}

TEST(RenameExTest, CategoriesComeFromTheLibrarysList) {
  // The source is static and so shared by all engines, including the one NameOf makes for each
  // call. The text behind the O joins the categories; a small o before it makes them lower case,
  // and "--" gives a single "-".
  CRenameEx::SetCategorySource([](const OvString&) { return std::vector<OvString>{L"Rock", L"Pop"}; });
  EXPECT_EQ(NameOf(L"[O,]", Tags{}), "Rock,Pop.mp3");
  EXPECT_EQ(NameOf(L"[Oo;]", Tags{}), "rock;pop.mp3");
  EXPECT_EQ(NameOf(L"[O--]", Tags{}), "Rock-Pop.mp3");
  EXPECT_EQ(NameOf(L"[O]", Tags{}), "RockPop.mp3");
  // Clears the shared source for later tests. The checks above are EXPECT and not ASSERT, so this
  // line is reached even when one of them fails.
  CRenameEx::SetCategorySource(nullptr);
  EXPECT_EQ(NameOf(L"[O,]", Tags{}), ".mp3");
}

TEST(RenameExTest, UniquenessCountersAndTheWalk) {
  CFileInfoArray records;
  for (int i = 0; i < 12; ++i) {
    Tags t;
    // MakeRecord must read the path before this string goes out of scope, because the Tags hold
    // just a pointer into it.
    std::wstring path = L"C:\\Music\\f" + std::to_wstring(i) + L".mp3";
    t.path = path.c_str();
    records.Add(MakeRecord(t));
  }
  CRenameEx engine(records);
  // A mask without placeholders gives all twelve files the same name, so both uniqueness checks
  // must say no.
  engine.SetMask(L"Demo");
  EXPECT_FALSE(engine.CheckNamesUnique());
  EXPECT_FALSE(engine.HasDistinctNames());
  OvString newPath, oldPath;
  // A null item means the next one at the cursor, so the two calls return f0 and then f1. The last
  // argument is the number added behind the stem; with 12 files it is padded to two digits, "_01".
  ASSERT_EQ(engine.NextRename(nullptr, newPath, oldPath, 1), 0);
  EXPECT_EQ(Narrow(newPath), "C:\\Music\\Demo_01.mp3");
  EXPECT_EQ(Narrow(oldPath), "C:\\Music\\f0.mp3");
  ASSERT_EQ(engine.NextRename(nullptr, newPath, oldPath, 2), 0);
  EXPECT_EQ(Narrow(newPath), "C:\\Music\\Demo_02.mp3");
  EXPECT_EQ(Narrow(oldPath), "C:\\Music\\f1.mp3");

  engine.SetMask(L"[N]-[C]");
  EXPECT_TRUE(engine.PrepareNames());
  EXPECT_TRUE(engine.NamesUnique());
  // The two NextRename calls moved the cursor, so the walk has to go back to the first item to
  // collect all 12 names.
  engine.ResetIteration();
  std::vector<std::string> names;
  OvString name;
  int code;
  while ((code = engine.NextName(nullptr, name, 0)) == 0) names.push_back(Narrow(name));
  // Code 3 marks the end of the walk and is no failure. Checking it shows that the loop did not
  // stop early on another code.
  EXPECT_EQ(code, 3);
  ASSERT_EQ(names.size(), 12u);
  EXPECT_EQ(names[0], "f0-01.mp3");
  EXPECT_EQ(names[11], "f11-12.mp3");
  engine.SetCounterStart(0);
  engine.SetCounterDigits(3);
  // The item is passed in, so this works although the walk has ended. The counter follows the
  // item's place and not the number of calls: the first item gets the start value 0, padded to
  // "000".
  ASSERT_EQ(engine.NextName(engine.GetItems().front(), name, 0), 0);
  EXPECT_EQ(Narrow(name), "f0-000.mp3");

  // Up to 9 files one digit.
  CFileInfoArray few;
  for (int i = 0; i < 3; ++i) few.Add(MakeRecord(Tags{}));
  CRenameEx small(few);
  small.SetMask(L"Demo");
  ASSERT_EQ(small.NextRename(nullptr, newPath, oldPath, 2), 0);
  EXPECT_EQ(Narrow(newPath), "C:\\Music\\Demo_2.mp3");
  // An empty stem gives code 4; a counter on a name without "." too.
  small.SetMask(L"[T]");
  EXPECT_EQ(small.NextRename(nullptr, newPath, oldPath, 0), 4);
  Tags bare;
  bare.path = L"C:\\Music\\README";
  CFileInfoArray one;
  one.Add(MakeRecord(bare));
  CRenameEx noDot(one);
  noDot.SetMask(L"x");
  EXPECT_EQ(noDot.NextName(nullptr, name, 1), 4);
  // The item that failed with code 4 is used up all the same, so the next call finds the end of
  // the walk instead of trying it again.
  EXPECT_EQ(noDot.NextName(nullptr, name, 1), 3);
}

TEST(RenameExTest, FindItemIgnoresCaseAndLeavesTheCursorBehindIt) {
  CFileInfoArray records;
  Tags a, b;
  a.path = L"c:\\music\\a.mp3";
  b.path = L"c:\\music\\b.mp3";
  records.Add(MakeRecord(a));
  records.Add(MakeRecord(b));
  CRenameEx engine(records);
  engine.SetMask(L"[N]");
  // The probe has nothing but a path, so a match cannot depend on tags.
  CFileInfo probe;
  probe.SetPathText(L"C:\\Music\\A.MP3");
  CRenameCB* item = engine.FindItem(&probe);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Index(), 0);
  OvString name;
  // FindItem left the cursor behind a.mp3, so the walk goes on with b.mp3.
  ASSERT_EQ(engine.NextName(nullptr, name, 0), 0);
  EXPECT_EQ(Narrow(name), "b.mp3");
  probe.SetPathText(L"C:\\Music\\c.mp3");
  EXPECT_EQ(engine.FindItem(&probe), nullptr);
  // The item holds its own copy of the record.
  CFileInfo* original = records.GetAt(0);
  original->SetTitle(L"Changed");
  engine.SetMask(L"[T]");
  probe.SetPathText(L"C:\\Music\\A.MP3");
  // The title set on the record after construction does not reach the item, so [T] is empty.
  // BuildName still returns 0 for an empty stem, where NextRename returns 4.
  EXPECT_EQ(engine.BuildName(engine.FindItem(&probe), name), 0);
  EXPECT_EQ(Narrow(name), ".mp3");
}

TEST(RenameExTest, DialogButtonsInsertTheirPlaceholders) {
  // Built with true, the engine lets InsertPlaceholder change the mask; built with false, as
  // below, it returns the mask as it was.
  CRenameEx engine(true);
  engine.SetMask(L"[A]-x");
  // Position 2 lies inside "[A]". The new placeholder goes in front of it, because splitting it
  // would break the mask.
  EXPECT_EQ(Narrow(engine.InsertPlaceholder(5808, 2)), "[T][A]-x");
  EXPECT_EQ(Narrow(engine.InsertPlaceholder(4437, -1)), "[T][A]-x[YMD]");
  EXPECT_EQ(Narrow(engine.InsertPlaceholder(9999, 0)), "[T][A]-x[YMD]");
  // Position 6 is just behind "[T][A]", a border between placeholder and text, so [N] goes exactly
  // there. A position of -1 appends, and an id that is not known changes nothing.
  EXPECT_EQ(Narrow(engine.InsertPlaceholder(5807, 6)), "[T][A][N]-x[YMD]");
  ASSERT_EQ(engine.GetPlaceholders().size(), 4u);
  CRenameEx plain(false);
  plain.SetMask(L"x");
  EXPECT_EQ(Narrow(plain.InsertPlaceholder(5808, 0)), "x");
  OvString mask = L"keep";
  // Kind 1 has no default mask and leaves the string untouched, so a caller's own mask survives.
  GetDefaultRenameMask(mask, 1);
  EXPECT_EQ(Narrow(mask), "keep");
  GetDefaultRenameMask(mask, 5);
  EXPECT_EQ(Narrow(mask), "[A]-[B]-[R0]-[T]");
}

TEST(RenameExTest, PhrasesMatchAcrossDelimitersWithoutWordBoundaries) {
  struct Case {
    const wchar_t* text;
    const wchar_t* phrase;
    // The length covers the delimiters found in the text, not those of the phrase: "Symphony -
    // Orchestra" is 8 + 3 + 9 = 20 characters, though the phrase has 18. A word in between, or a
    // phrase of blanks, gives -1.
    int at, length;
  } cases[] = {
      {L"The Symphony - Orchestra", L"Symphony Orchestra", 4, 20},
      {L"symphony_orchestra", L"Symphony  Orchestra", 0, 18},
      {L"Feature", L"feat", 0, 4},
      {L"Symphony Band Orchestra", L"Symphony Orchestra", -1, 0},
      {L"", L"x", -1, 0},
      {L"abc", L"   ", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.text));
    int length = -1;
    EXPECT_EQ(CRenameEx::FindPhrase(c.text, c.phrase, length), c.at);
    if (c.at >= 0) {
      EXPECT_EQ(length, c.length);
    }
  }
}

// The list is read from the user's ini, which is shared between tests. Each test must therefore
// write its entries before it builds the engine.
class RenameAbbreviationTest : public ::testing::Test {
 protected:
  void Write(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& entries) {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    // Null key and value clear the section first, so entries of an earlier test do not remain and
    // Write({}) empties the list. The key is the abbreviation, the value the phrase it replaces.
    ini.WriteString(L"MRAbbrevList", nullptr, nullptr);
    for (const auto& e : entries) ini.WriteString(L"MRAbbrevList", e.first, e.second);
    ini.Save();
  }
  // Runs after a failed ASSERT too, so later names with [K] do not meet leftover entries.
  void TearDown() override { Write({}); }
};

TEST_F(RenameAbbreviationTest, SelectedEntriesShortenTheNameLongestFirst) {
  Write({{L"Orch.", L"Orchestra"}, {L"Sym.", L"Symphony"}, {L"SO", L"Symphony Orchestra"}, {L"Ft.", L"feat"}});
  Tags t;
  t.title = L"Symphony Orchestra feat Feature";
  CFileInfoArray records;
  records.Add(MakeRecord(t));
  CRenameEx engine(records);
  ASSERT_EQ(engine.GetAbbreviations().GetCount(), 4);
  // The numbers follow the map's order; find them by abbreviation.
  auto number = [&](const wchar_t* abbreviation) {
    OvString key, value;
    for (int i = 0; engine.GetAbbreviations().GetAt(i, key, value); ++i)
      if (key == abbreviation) return i + 1;
    // Numbers in a mask count from 1, so 0 is free to mean that the abbreviation was not found.
    return 0;
  };
  OvString mask;
  mask.Format(L"[K%d,%d][T]", number(L"Orch."), number(L"Sym."));
  engine.SetMask(mask);
  OvString name;
  ASSERT_EQ(engine.BuildName(engine.GetItems().front(), name), 0);
  // The K placeholder adds no text itself; it picks the entries applied to the name. "feat" stays
  // because its entry was not picked.
  EXPECT_EQ(Narrow(name), "Sym. Orch. feat Feature.mp3");
  // The longer phrase first: one entry for both words.
  mask.Format(L"[K%d,%d,%d][T]", number(L"Orch."), number(L"Sym."), number(L"SO"));
  engine.SetMask(mask);
  engine.BuildName(engine.GetItems().front(), name);
  // The mask lists the entry for both words last, yet it wins. With the shorter ones first, the
  // name would hold "Sym. Orch." and the long phrase would no longer match.
  EXPECT_EQ(Narrow(name), "SO feat Feature.mp3");
  // No word boundaries.
  mask.Format(L"[K%d][T]", number(L"Ft."));
  engine.SetMask(mask);
  engine.BuildName(engine.GetItems().front(), name);
  // Case is ignored, so the first four letters of "Feature" are replaced as well and "ure" is left
  // behind.
  EXPECT_EQ(Narrow(name), "Symphony Orchestra Ft. Ft.ure.mp3");
  // [K] is every entry; a number without an entry selects nothing; only the
  // first K placeholder chooses.
  engine.SetMask(L"[K][T]");
  EXPECT_EQ(Narrow(engine.GetAbbreviationSelection()), "1,2,3,4");
  engine.SetMask(L"[K9][T]");
  engine.BuildName(engine.GetItems().front(), name);
  EXPECT_EQ(Narrow(name), "Symphony Orchestra feat Feature.mp3");
  mask.Format(L"[K%d][T][K%d]", number(L"Ft."), number(L"Sym."));
  engine.SetMask(mask);
  engine.BuildName(engine.GetItems().front(), name);
  EXPECT_EQ(Narrow(name), "Symphony Orchestra Ft. Ft.ure.mp3");
}

TEST_F(RenameAbbreviationTest, AnAbbreviationHoldingItsPhraseEnds) {
  // The abbreviation contains its own phrase when case is ignored. The search has to go on behind
  // the inserted text, or it would find "Live" in "Live!" again and never end.
  Write({{L"Live!", L"live"}});
  Tags t;
  t.title = L"live and live";
  CFileInfoArray records;
  records.Add(MakeRecord(t));
  CRenameEx engine(records);
  engine.SetMask(L"[K1][T]");
  OvString name;
  ASSERT_EQ(engine.BuildName(engine.GetItems().front(), name), 0);
  EXPECT_EQ(Narrow(name), "Live! and Live!.mp3");
}

TEST_F(RenameAbbreviationTest, AnEmptyListLeavesNamesAlone) {
  // Nothing is written here, so the test needs the empty list that TearDown leaves.
  Tags t;
  t.title = L"Orchestra";
  EXPECT_EQ(NameOf(L"[K][T]", t), "Orchestra.mp3");
  EXPECT_EQ(NameOf(L"[K?][T]", t), "Orchestra.mp3");
}

TEST(HashOrderMapTest, BucketsInOrderNewestFirstWithinABucket) {
  // Keys sorted into buckets by the FNV-1 hash over every s-th character.
  EXPECT_EQ(CHashOrderMap::BucketOf(L""), 2166136261u % 17);
  // FNV-1 multiplies first and then applies the character with XOR; the product must wrap at 32
  // bits, as unsigned arithmetic does. The empty text keeps the start value and lands in bucket 1
  // of 17, "a" in bucket 15.
  const uint32_t a = (2166136261u * 16777619u) ^ 'a';
  EXPECT_EQ(CHashOrderMap::BucketOf(L"a"), a % 17);
  // Find two keys of one bucket and one of another.
  std::vector<std::wstring> same;
  // Stays empty if no key with a higher bucket turns up, for instance when "k0" is in the last
  // one. The checks further down allow for that.
  std::wstring other;
  const unsigned bucket = CHashOrderMap::BucketOf(L"k0");
  for (int i = 1; i < 500 && (same.size() < 1 || other.empty()); ++i) {
    std::wstring key = L"k" + std::to_wstring(i);
    if (CHashOrderMap::BucketOf(key.c_str()) == bucket)
      same.push_back(key);
    else if (other.empty() && CHashOrderMap::BucketOf(key.c_str()) > bucket)
      other = key;
  }
  ASSERT_EQ(same.size(), 1u);
  CHashOrderMap map;
  map.SetAt(L"k0", L"first");
  map.SetAt(same[0].c_str(), L"second");
  map.SetAt(L"k0", L"changed");  // keeps its place
  if (!other.empty()) map.SetAt(other.c_str(), L"later bucket");
  OvString key, value;
  ASSERT_TRUE(map.GetAt(0, key, value));
  // Added after "k0" to the same bucket, so it comes first. Changing the value of "k0" did not
  // move that key to the front.
  EXPECT_EQ(std::wstring(key), same[0]);
  ASSERT_TRUE(map.GetAt(1, key, value));
  EXPECT_EQ(Narrow(key), "k0");
  EXPECT_EQ(Narrow(value), "changed");
  if (!other.empty()) {
    ASSERT_TRUE(map.GetAt(2, key, value));
    EXPECT_EQ(std::wstring(key), other);
  }
  EXPECT_FALSE(map.GetAt(3, key, value));
  EXPECT_TRUE(map.RemoveKey(L"k0"));
  EXPECT_FALSE(map.RemoveKey(L"k0"));
  // Of the two or three entries one was removed; the second RemoveKey found nothing and must not
  // lower the count.
  EXPECT_EQ(map.GetCount(), other.empty() ? 1 : 2);
}

}  // namespace
