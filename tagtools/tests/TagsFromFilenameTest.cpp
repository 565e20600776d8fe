/*
 * Tests how tags are derived from file paths and then written. An analysis splits the paths into
 * levels, the file name being level 0 and its folders 1 and up, and finds the delimiters that the
 * names of a level share; kinds are then guessed or assigned to the parts between them, and each
 * row applies this pattern to its own path. Build has to come first and ApplyPattern last, because
 * a row reads the kinds that the analysis holds at that moment. Most tests use bare path texts
 * without files; the parameterized one encodes real audio and reads the result back with outside
 * tools. Small tests cover the text formatting, the number parsing and the cutting of a single
 * name.
 */
#include "tagtools/TagsFromFilename.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversion/WriteBackEditors.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/OvID3v2Core.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "media/tests/TagTestUtil.h"

using namespace mediatest;

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  // Characters outside ASCII all become "?", so this form suits messages and plain names; Codes
  // below is used where umlauts matter.
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Holds one reference to each record, taken with AddRef and given back in the destructor. The
// records carry only a path and a type, and no file has to exist. A copy of this struct would
// release the records twice, so it is passed around only through its list.
struct Records {
  explicit Records(const std::vector<const wchar_t*>& paths) {
    for (const wchar_t* path : paths) {
      auto* record = new CFileInfo();
      record->SetPathText(path);
      // Every record starts as MP3, whatever its extension; a test that needs another type sets it
      // afterwards.
      record->SetFileType(CFileInfo::eTypeMp3);
      record->AddRef();
      list.push_back(record);
    }
  }
  ~Records() {
    for (CFileInfo* record : list) record->Release();
  }
  std::vector<CFileInfo*> list;
};

// Makes one list row per record, in the same order, so that rows[i] belongs to records[i]. Tests
// declare it after the records, so the rows are destroyed before the records they were made from.
struct Rows {
  explicit Rows(const std::vector<CFileInfo*>& records) {
    for (CFileInfo* record : records) {
      owned.push_back(std::make_unique<CID3FromFileListboxItem>(*record));
      // The raw pointers are what GuessTagColumns takes. They stay valid while the owning vector
      // grows, because only the unique_ptrs move, not the rows.
      rows.push_back(owned.back().get());
    }
  }
  std::vector<std::unique_ptr<CID3FromFileListboxItem>> owned;
  std::vector<CID3FromFileListboxItem*> rows;
};

class TagsFromFilenameTest : public ::testing::Test {
 protected:
  // The format settings are set through free functions and belong to no analysis or row, so they
  // are set again before each test. Capitalized words are why "night" in a name is expected as
  // "Night".
  void SetUp() override {
    for (int kind = 1; kind < ec_Count; ++kind) SetTagFormatType(kind, eFormatCapitalizeWords);
    SetExtraSpaceSet(L" ");
    SetExtraPunctuationSet(L"");
  }
};

// A kind assignment: the level, the delimiter (-1: the first part) and the
// kind given to the part after it.
struct Assign {
  // Levels count from the file name upwards: {1, -1, ec_Album} makes the first part of the direct
  // folder the album.
  int level, delimiter, kind;
};
// One set of paths with the kinds assigned to it. Only the first path's row is checked; the others
// are there to determine which delimiters are shared.
struct PatternCase {
  const char* label;
  std::vector<const wchar_t*> paths;
  std::vector<Assign> assign;
  // Expected values of the first file by kind.
  std::map<int, std::wstring> values;
  bool incomplete = false;
};

// A part's kind is stored in the delimiter before it, and the first part, which has none, keeps
// its kind in the list itself. An index may lie past the delimiters the names share: the kind is
// then expected, but no name can supply it, and the rows count as incomplete.
void Apply(CTagsFromFilenameAnalysis& analysis, const std::vector<Assign>& assign) {
  for (const Assign& a : assign) {
    CMusicTagDelimiters& d = analysis.GetDelimiters(a.level);
    if (a.delimiter < 0)
      d.SetFirstFieldId(a.kind);
    else
      d.GetAt(a.delimiter).SetFieldId(a.kind);
  }
}

TEST_F(TagsFromFilenameTest, PatternsGiveTheValuesOfEachKind) {
  // The blank in "Sea Breeze" does not cut, since "02 - Moon - Dance" has no blank in that place.
  // In "1999_night_train" both underscores are shared, so "train" is a part of its own without a
  // kind, and the title is just "Night".
  const std::vector<PatternCase> cases = {
      {"track, artist and title in the name, album and artist from the folders",
       {L"C:\\Music\\Razo\\Gold\\01 - Sea Breeze - Waves.mp3", L"C:\\Music\\Razo\\Gold\\02 - Moon - Dance.mp3"},
       {{0, -1, ec_Track}, {0, 0, ec_Artist}, {0, 1, ec_Titel}, {1, -1, ec_Album}, {2, -1, ec_Comment}},
       {{ec_Name, L"01 - Sea Breeze - Waves.mp3"}, {ec_Track, L"01"}, {ec_Artist, L"Sea Breeze"},
        {ec_Titel, L"Waves"}, {ec_Album, L"Gold"}, {ec_Comment, L"Razo"}}},
      {"the same kind on a folder and the name: folder text first",
       {L"C:\\Music\\Razo\\01 - Sea.mp3", L"C:\\Music\\Razo\\02 - Moon.mp3"},
       {{0, 0, ec_Titel}, {1, -1, ec_Titel}},
       {{ec_Titel, L"Razo Sea"}}},
      {"two parts of one kind on one level join with a blank",
       {L"C:\\M\\01 - Sea - Breeze.mp3", L"C:\\M\\02 - Moon - Dance.mp3"},
       {{0, 0, ec_Titel}, {0, 1, ec_Titel}},
       {{ec_Titel, L"Sea Breeze"}}},
      {"a year and an underscore pattern",
       {L"C:\\M\\1999_night_train.mp3", L"C:\\M\\2004_day_boat.mp3"},
       {{0, -1, ec_Year}, {0, 0, ec_Titel}},
       {{ec_Year, L"1999"}, {ec_Titel, L"Night"}}},
      {"an expected kind without a value marks the row incomplete",
       {L"C:\\M\\01 - Sea.mp3", L"C:\\M\\02 - Moon - Extra.mp3"},
       {{0, -1, ec_Track}, {0, 0, ec_Titel}, {0, 1, ec_Genre}},
       {{ec_Track, L"01"}, {ec_Titel, L"Sea"}},
       true},
      {"a share path gives levels up to the share",
       {L"\\\\server\\share\\Rock\\07 - Go.mp3", L"\\\\server\\share\\Rock\\08 - Stop.mp3"},
       {{0, -1, ec_Track}, {0, 0, ec_Titel}, {1, -1, ec_Genre}},
       {{ec_Track, L"07"}, {ec_Titel, L"Go"}, {ec_Genre, L"Rock"}}},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.label);
    Records records(c.paths);
    CTagsFromFilenameAnalysis analysis;
    analysis.Build(records.list, true, false);
    Apply(analysis, c.assign);
    // The row is made after the kinds were assigned, but only ApplyPattern reads them.
    CID3FromFileListboxItem row(*records.list[0]);
    row.ApplyPattern(&analysis);
    for (const auto& [kind, text] : c.values) EXPECT_EQ(Narrow(row.GetValue(kind)), Narrow(text)) << "kind " << kind;
    // Every other kind from 1 up must stay empty, so a value that lands in the wrong field is
    // noticed too.
    for (int kind = 1; kind < ec_Count; ++kind) {
      if (c.values.count(kind) == 0) {
        EXPECT_FALSE(row.HasValue(kind)) << "kind " << kind << " " << Narrow(row.GetValue(kind));
      }
    }
    EXPECT_EQ(row.IsIncomplete(), c.incomplete);
  }
}

TEST_F(TagsFromFilenameTest, NamesOfDelimitersOnlyGiveNoValues) {
  // Without their extensions the names are " - ", " - ", an empty text and "x".
  Records records({L"C:\\M\\ - .mp3", L"C:\\M\\ - .ogg", L"C:\\M\\.mp3", L"C:\\M\\x.txt"});
  // The constructor gave this record the MP3 type as well; only with an unknown type is it left
  // out of the analysis.
  records.list[3]->SetFileType(CFileInfo::eTypeUnknownExt);
  CTagsFromFilenameAnalysis analysis;
  analysis.Build(records.list, true, false);
  ASSERT_EQ(analysis.GetLevelCount(), 2);
  // The text file is no audio file; the paths are taken once each.
  EXPECT_EQ(analysis.GetLevel(0).GetNames().size(), 3u);
  Rows rows(records.list);
  // No part is a number and no known values are passed, so there is nothing to propose and the
  // result is false.
  EXPECT_FALSE(GuessTagColumns(analysis, rows.rows, nullptr, 2026));
  analysis.GetDelimiters(0).SetFirstFieldId(ec_Titel);
  // No delimiter is common to "-" and the empty name: every name is one
  // part, the empty one none, so that row lacks its title.
  EXPECT_EQ(analysis.GetDelimiters(0).GetCount(), 0);
  for (CID3FromFileListboxItem* row : rows.rows) row->ApplyPattern(&analysis);
  // The blanks around the hyphen are trimmed from the value.
  EXPECT_EQ(Narrow(rows.rows[0]->GetValue(ec_Titel)), "-");
  EXPECT_FALSE(rows.rows[0]->IsIncomplete());
  EXPECT_FALSE(rows.rows[2]->HasValue(ec_Titel));
  EXPECT_TRUE(rows.rows[2]->IsIncomplete());
  // The name value keeps the extension, although the names of level 0 are held without it.
  EXPECT_EQ(Narrow(rows.rows[2]->GetValue(ec_Name)), ".mp3");
}

TEST_F(TagsFromFilenameTest, LevelsAndTheSharedDelimiter) {
  Records records({L"C:\\Music\\Razo\\Gold\\01 - Sea Breeze.mp3", L"C:\\Music\\Razo\\Gold\\02 - Moonlit Dance.mp3"});
  CTagsFromFilenameAnalysis analysis;
  analysis.Build(records.list, true, false);
  // The file name and three folders make four levels; the drive is none.
  ASSERT_EQ(analysis.GetLevelCount(), 4);
  EXPECT_EQ(Narrow(analysis.GetLevel(0).GetNames()[0]), "01 - Sea Breeze");
  EXPECT_EQ(Narrow(analysis.GetLevel(0).GetNames()[1]), "02 - Moonlit Dance");
  // Both names hold the hyphen run and, in their second part, a blank.
  ASSERT_EQ(analysis.GetDelimiters(0).GetCount(), 2);
  EXPECT_EQ(Narrow(analysis.GetDelimiters(0)[0].GetText()), " - ");
  EXPECT_EQ(Narrow(analysis.GetDelimiters(0)[1].GetText()), " ");
  const char* folders[] = {"Gold", "Razo", "Music"};
  // Level 1 is the folder next to the file, so the list runs from the inside out. A folder that
  // all the files share has one name and here no delimiter.
  for (int level = 1; level <= 3; ++level) {
    EXPECT_EQ(Narrow(analysis.GetLevel(level).GetNames()[0]), folders[level - 1]);
    EXPECT_EQ(analysis.GetDelimiters(level).GetCount(), 0);
  }
  // The name with the most structure is the sample.
  EXPECT_EQ(analysis.GetSample(), records.list[1]);
  Rows rows(records.list);
  // The last argument is the latest year accepted. A fixed number keeps the result independent of
  // the clock.
  EXPECT_TRUE(GuessTagColumns(analysis, rows.rows, nullptr, 2026));
  EXPECT_EQ(analysis.GetDelimiters(0).GetFirstFieldId(), ec_Track);
  // A kind of -1 means that nothing is assigned: without known values the text after the number
  // stays open.
  EXPECT_EQ(analysis.GetDelimiters(0)[0].GetFieldId(), -1);
}

TEST_F(TagsFromFilenameTest, PathsWithoutDriveOrShareGiveOnlyTheFileLevel) {
  // Neither a drive nor a share starts this path, so its folder "Gold" does not become a level.
  Records records({L"Music\\Gold\\01 - Sea.mp3"});
  CTagsFromFilenameAnalysis analysis;
  analysis.Build(records.list, true, false);
  EXPECT_EQ(analysis.GetLevelCount(), 1);
  std::wstring folder = L"C:\\Music\\song.mp3";
  // On success the function shortens its argument to the parent, which is why each call gets a
  // variable of its own. A file directly under the drive has no folder to offer, so C:\song.mp3
  // fails.
  EXPECT_TRUE(IsRootedPathWithParent(folder));
  EXPECT_EQ(Narrow(folder), "C:\\Music");
  std::wstring root = L"C:\\song.mp3";
  EXPECT_FALSE(IsRootedPathWithParent(root));
  std::wstring inShare = L"\\\\server\\share";
  // A share still has its server as parent, while the server alone has none.
  EXPECT_TRUE(IsRootedPathWithParent(inShare));
  std::wstring drive = L"C:";
  EXPECT_FALSE(IsRootedPathWithParent(drive));
  std::wstring share = L"\\\\server";
  EXPECT_FALSE(IsRootedPathWithParent(share));
}

// In both kind fields -1 stands for no proposal, and in the second also for a level without any
// delimiter.
struct GuessCase {
  const char* label;
  std::vector<const wchar_t*> paths;
  int firstKind;      // kind proposed for the first part of level 0
  int secondKind;     // kind proposed for the part after the first delimiter
};

TEST_F(TagsFromFilenameTest, GuessedNumbersKeepToTheirRanges) {
  // A number counts as a track up to 255 and as a year only after 1900 and not after the year
  // passed in, here 2026. One row out of range spoils the column: 2001 alone would be a year, but
  // next to 2027 nothing is proposed. The same holds for 03 beside 1999, where each number is
  // valid but as a different kind.
  const std::vector<GuessCase> cases = {
      {"0 is no track", {L"C:\\M\\0 - A.mp3", L"C:\\M\\0 - B.mp3"}, -1, -1},
      {"255 is a track", {L"C:\\M\\255 - A.mp3", L"C:\\M\\12 - B.mp3"}, ec_Track, -1},
      {"256 is neither", {L"C:\\M\\256 - A.mp3", L"C:\\M\\256 - B.mp3"}, -1, -1},
      {"1900 is no year", {L"C:\\M\\1900 - A.mp3", L"C:\\M\\1900 - B.mp3"}, -1, -1},
      {"a year after this one is none", {L"C:\\M\\2027 - A.mp3", L"C:\\M\\2001 - B.mp3"}, -1, -1},
      {"track and year", {L"C:\\M\\03 - 1999 - A.mp3", L"C:\\M\\04 - 2001 - B.mp3"}, ec_Track, ec_Year},
      {"rows must agree", {L"C:\\M\\03 - A.mp3", L"C:\\M\\1999 - B.mp3"}, -1, -1},
      {"a row without the part", {L"C:\\M\\Go - 03.mp3", L"C:\\M\\Stop.mp3"}, -1, -1},
  };
  for (const GuessCase& c : cases) {
    SCOPED_TRACE(c.label);
    Records records(c.paths);
    CTagsFromFilenameAnalysis analysis;
    analysis.Build(records.list, true, false);
    Rows rows(records.list);
    GuessTagColumns(analysis, rows.rows, nullptr, 2026);
    const CMusicTagDelimiters& d = analysis.GetDelimiters(0);
    EXPECT_EQ(d.GetFirstFieldId(), c.firstKind);
    // "Go - 03" and "Stop" share no delimiter, so the count is tested before the first one is
    // read.
    EXPECT_EQ(d.GetCount() > 0 ? d[0].GetFieldId() : -1, c.secondKind);
  }
}

TEST_F(TagsFromFilenameTest, KnownArtistsAreGuessedAndJoined) {
  Records records({L"C:\\M\\01 - Sea - Breeze - Waves.mp3", L"C:\\M\\02 - Sea - Breeze - Dance.mp3"});
  CTagsFromFilenameAnalysis analysis;
  analysis.Build(records.list, true, false);
  Rows rows(records.list);
  STagKnownValues known;
  // List 1 holds the artists. The entry is in lower case and has a blank where the names have a
  // hyphen, and it still has to be recognized over two parts.
  known.lists[1] = {L"sea breeze"};
  EXPECT_TRUE(GuessTagColumns(analysis, rows.rows, &known, 2026));
  const CMusicTagDelimiters& d = analysis.GetDelimiters(0);
  ASSERT_EQ(d.GetCount(), 3);
  EXPECT_EQ(d[0].GetFieldId(), ec_Artist);
  EXPECT_EQ(d[1].GetFieldId(), ec_Artist);
  // Ignored means that this delimiter no longer cuts, so "Sea" and "Breeze" become one part.
  EXPECT_TRUE(d[1].IsIgnored());
  rows.rows[0]->ApplyPattern(&analysis);
  // Because the part is not cut, the hyphen between the words stays in the value. Two separate
  // parts of the same kind would be joined by a blank instead.
  EXPECT_EQ(Narrow(rows.rows[0]->GetValue(ec_Artist)), "Sea - Breeze");
}

// From the names alone to the tags: the delimiters every name of a level
// shares, the kinds guessed for the parts (track numbers, years, and artists
// the library knows), the kinds a user gives the other parts, and the values
// every row gets.
// The text's characters as numbers, so that a difference outside ASCII shows.
std::string Codes(const std::wstring& text) {
  // Printable ASCII stays readable and everything else, the blank included, becomes its number: an
  // a-umlaut, a blank and a "b" give "<228><32>b". This way a no-break space cannot pass for a
  // blank.
  std::string out;
  for (wchar_t c : text) out += (c < 128 && c > 32 ? std::string(1, char(c)) : "<" + std::to_string(int(c)) + ">");
  return out;
}

// Unlike PatternCase, this one also fixes what the analysis finds and guesses before any kind is
// assigned, and it checks every row.
struct NamesToTagsCase {
  const char* label;
  std::vector<const wchar_t*> paths;
  std::vector<std::wstring> knownArtists;  // empty: the library's lists are not available
  std::wstring delimiters;                 // level 0's delimiter texts, "|" between them
  std::vector<int> guessed;                // level 0's kinds: first part, then after each delimiter
  std::vector<Assign> assign;              // kinds given afterwards
  std::vector<std::map<int, std::wstring>> values;  // per row
  std::vector<bool> incomplete;
};

TEST_F(TagsFromFilenameTest, NamesGiveTheirPatternTheGuessedKindsAndTheTags) {
  // "(1999)" and "(2004)" make " (" and ")" shared delimiters, so the year is a part between them
  // and an empty part without a kind follows. Where the second name has only one hyphen, the first
  // keeps its other one inside the value, as in "Sea - 1999". In the umlaut case the blank inside
  // the artist is shared and cuts, while the one in the first title is not, because the second
  // title is a single word.
  const std::vector<NamesToTagsCase> cases = {
      {"several delimiters: the runs every name holds, in order",
       {L"C:\\Musik\\Live\\01 - Anna Berg - Erster Schein (1999).mp3",
        L"C:\\Musik\\Live\\02 - Bo - Weg (2004).mp3"},
       {},
       L" - | - | (|)",
       {ec_Track, -1, -1, ec_Year, -1},
       {{0, 0, ec_Artist}, {0, 1, ec_Titel}, {1, -1, ec_Album}},
       {{{ec_Track, L"01"}, {ec_Artist, L"Anna Berg"}, {ec_Titel, L"Erster Schein"}, {ec_Year, L"1999"},
         {ec_Album, L"Live"}},
        {{ec_Track, L"02"}, {ec_Artist, L"Bo"}, {ec_Titel, L"Weg"}, {ec_Year, L"2004"}, {ec_Album, L"Live"}}},
       {false, false}},
      {"leading zeros stay in the text of a guessed track",
       {L"C:\\M\\007_agent_theme.mp3", L"C:\\M\\012_bond_song.mp3", L"C:\\M\\100_last_one.mp3"},
       {},
       L"_|_",
       {ec_Track, -1, -1},
       {{0, 0, ec_Comment}, {0, 1, ec_Titel}},
       {{{ec_Track, L"007"}, {ec_Comment, L"Agent"}, {ec_Titel, L"Theme"}},
        {{ec_Track, L"012"}, {ec_Comment, L"Bond"}, {ec_Titel, L"Song"}},
        {{ec_Track, L"100"}, {ec_Comment, L"Last"}, {ec_Titel, L"One"}}},
       {false, false, false}},
      {"a field one name lacks: not guessed, and that row is incomplete",
       {L"C:\\M\\01 - Sea - 1999.mp3", L"C:\\M\\02 - Moon.mp3"},
       {},
       L" - ",
       {ec_Track, -1},
       {{0, 0, ec_Titel}},
       {{{ec_Track, L"01"}, {ec_Titel, L"Sea - 1999"}}, {{ec_Track, L"02"}, {ec_Titel, L"Moon"}}},
       {false, false}},
      {"a kind the pattern expects after a delimiter one name lacks",
       {L"C:\\M\\01 - Sea - Waves.mp3", L"C:\\M\\02 - Moon.mp3"},
       {},
       L" - ",
       {ec_Track, -1},
       {{0, 0, ec_Titel}, {0, 1, ec_Genre}},
       {{{ec_Track, L"01"}, {ec_Titel, L"Sea - Waves"}}, {{ec_Track, L"02"}, {ec_Titel, L"Moon"}}},
       {true, true}},
      {"umlauts and sharp s keep their words; the known artist's two words are joined",
       {L"C:\\Musik\\Lieder\\03 - j\u00f6rg \u00f6st - \u00fcbermut gr\u00fc\u00dfe.mp3",
        L"C:\\Musik\\Lieder\\04 - j\u00f6rg \u00f6st - \u00e4rger.mp3"},
       {L"j\u00f6rg \u00f6st"},
       L" - | | - ",
       {ec_Track, ec_Artist, ec_Artist, -1},
       {{0, 2, ec_Titel}, {1, -1, ec_Comment}},
       {{{ec_Track, L"03"}, {ec_Artist, L"J\u00f6rg \u00d6st"}, {ec_Titel, L"\u00dcbermut Gr\u00fc\u00dfe"},
         {ec_Comment, L"Lieder"}},
        {{ec_Track, L"04"}, {ec_Artist, L"J\u00f6rg \u00d6st"}, {ec_Titel, L"\u00c4rger"}, {ec_Comment, L"Lieder"}}},
       {false, false}},
      {"an en dash and a no-break space delimit as a hyphen and a blank do",
       {L"C:\\M\\01 \u2013 Nord \u2013 Wind.mp3", L"C:\\M\\02 \u2013 S\u00fcd \u2013 Regen\u00a0Tag.mp3"},
       {},
       L" \u2013 | \u2013 ",
       {ec_Track, -1, -1},
       {{0, 0, ec_Artist}, {0, 1, ec_Titel}},
       {{{ec_Track, L"01"}, {ec_Artist, L"Nord"}, {ec_Titel, L"Wind"}},
        {{ec_Track, L"02"}, {ec_Artist, L"S\u00fcd"}, {ec_Titel, L"Regen Tag"}}},
       {false, false}},
      {"an artist the library does not know is left to the user",
       {L"C:\\M\\05 - Nobody - A.mp3", L"C:\\M\\06 - Nobody - B.mp3"},
       {L"someone else"},
       L" - | - ",
       {ec_Track, -1, -1},
       {},
       {{{ec_Track, L"05"}}, {{ec_Track, L"06"}}},
       {false, false}},
  };
  for (const NamesToTagsCase& c : cases) {
    SCOPED_TRACE(c.label);
    Records records(c.paths);
    CTagsFromFilenameAnalysis analysis;
    analysis.Build(records.list, true, false);
    Rows rows(records.list);
    STagKnownValues known;
    known.lists[1] = c.knownArtists;
    // An empty list of artists is passed on as null, which stands for a library that is not
    // available and not for one without artists.
    GuessTagColumns(analysis, rows.rows, c.knownArtists.empty() ? nullptr : &known, 2026);
    const CMusicTagDelimiters& d = analysis.GetDelimiters(0);
    std::wstring texts;
    // The first part has a kind but no delimiter, so there is one kind more than there are
    // delimiters: four delimiters give five kinds.
    std::vector<int> kinds = {d.GetFirstFieldId()};
    for (int i = 0; i < d.GetCount(); ++i) {
      // The text pointer can be null, and a wstring must not be built from null.
      texts += (i > 0 ? L"|" : L"") + std::wstring(d[i].GetText() != nullptr ? d[i].GetText() : L"");
      kinds.push_back(d[i].GetFieldId());
    }
    EXPECT_EQ(Narrow(texts), Narrow(c.delimiters));
    EXPECT_EQ(kinds, c.guessed);
    // Only after the guessed kinds were copied and compared, because the assignments change the
    // same delimiter list that d refers to.
    Apply(analysis, c.assign);
    // The loop uses the row number as an index into the expected values, so a different count has
    // to stop the test here.
    ASSERT_EQ(rows.rows.size(), c.values.size());
    for (size_t r = 0; r < rows.rows.size(); ++r) {
      CID3FromFileListboxItem& row = *rows.rows[r];
      row.ApplyPattern(&analysis);
      for (const auto& [kind, text] : c.values[r])
        EXPECT_EQ(Codes(row.GetValue(kind)), Codes(text)) << "row " << r << " kind " << kind;
      // A kind missing from the table must have no value, which shows for instance that an unknown
      // artist is not filled in.
      for (int kind = 1; kind < ec_Count; ++kind) {
        if (c.values[r].count(kind) == 0) {
          EXPECT_FALSE(row.HasValue(kind)) << "row " << r << " kind " << kind;
        }
      }
      EXPECT_EQ(row.IsIncomplete(), c.incomplete[r]) << "row " << r;
    }
  }
}

// One call of FormatName with the text before and after. The two sets list the characters treated
// as blanks and as punctuation.
struct FormatCase {
  const wchar_t* in;
  bool clean;
  const wchar_t* spaces;
  const wchar_t* punctuation;
  int type;
  const wchar_t* out;
};

TEST_F(TagsFromFilenameTest, FormatName) {
  // A hyphen in the punctuation set starts a new word, as in "Rock-N-Roll", but an apostrophe does
  // not: "don't" becomes "Don't". With eFormatNone even the underscore stays. Without cleaning,
  // two blanks at an end leave one and a single one disappears. The tab turns into a blank
  // although the set of blanks is empty.
  const FormatCase cases[] = {
      {L"the_LARKSPURS don't stop", true, L"_", L"'", eFormatCapitalizeWords, L"The Larkspurs Don't Stop"},
      {L"\u00f6st_\u00fcber \u00e9t\u00e9", true, L"_", L"", eFormatCapitalizeWords, L"\u00d6st \u00dcber \u00c9t\u00e9"},
      {L"a-\u00fcber", true, L" ", L"-", eFormatCapitalizeWords, L"A-\u00dcber"},
      {L"  a  b  ", false, L"", L"", -1, L" a b "},
      {L" a b ", false, L"", L"", -1, L"a b"},
      {L"the_LARKSPURS", true, L"_", L"", eFormatNone, L"the_LARKSPURS"},
      {L"the_LARKSPURS  go", true, L"_", L"", eFormatLower, L"the larkspurs go"},
      {L"the_larkspurs go", true, L"_", L"", eFormatUpper, L"THE LARKSPURS GO"},
      {L"the_LARKSPURS go", true, L"_", L"", eFormatFirstCapital, L"The larkspurs go"},
      {L"the_LARKSPURS  go", true, L"_", L"", eFormatSpacesOnly, L"the LARKSPURS go"},
      {L"rock-n-roll", true, L"", L"-", eFormatCapitalizeWords, L"Rock-N-Roll"},
      {L"a\tb", true, L"", L"", eFormatCapitalizeWords, L"A B"},
  };
  for (const FormatCase& c : cases) {
    // FormatName changes the text in place, so it works on a copy of the table's constant.
    std::wstring text = c.in;
    FormatName(text, c.clean, c.spaces, c.punctuation, c.type);
    EXPECT_EQ(Codes(text), Codes(c.out)) << Codes(c.in) << " type " << c.type;
  }
}

TEST_F(TagsFromFilenameTest, NumbersAndKnownValues) {
  // Text before the first digit is skipped and the "b" ends the number. A text without digits
  // gives 0, which is not a valid track.
  EXPECT_EQ(ParseLeadingNumber(L"CD 07b"), 7);
  EXPECT_EQ(ParseLeadingNumber(L"none"), 0);
  const std::vector<std::wstring> list = {L"The Sea Breeze Band", L"Moon"};
  // The value may be part of a longer entry, without regard to case, but only as whole words: "sea
  // bree" ends inside a word, and "Moonlight" is more than the entry "Moon".
  EXPECT_TRUE(InKnownValueList(list, L"sea breeze"));
  EXPECT_FALSE(InKnownValueList(list, L"sea bree"));
  EXPECT_FALSE(InKnownValueList(list, L"Moonlight"));
  EXPECT_TRUE(InKnownValueList(list, L"moon"));
}

TEST_F(TagsFromFilenameTest, CorrectionsWinAndStayWithoutThePattern) {
  Records records({L"C:\\M\\01 - Sea.mp3", L"C:\\M\\02 - Moon.mp3"});
  CTagsFromFilenameAnalysis analysis;
  analysis.Build(records.list, true, false);
  CID3FromFileListboxItem row(*records.list[0]);
  // Corrections are stored in the row by kind. No part of the pattern has the album, so that value
  // can come only from here.
  row.GetCorrections()[ec_Album] = L"typed album";
  row.GetCorrections()[ec_Titel] = L"typed title";
  analysis.GetDelimiters(0).GetAt(0).SetFieldId(ec_Titel);
  row.ApplyPattern(&analysis);
  // The pattern alone would give "Sea". The typed text wins and keeps its lower case, although the
  // fixture's format capitalizes words.
  EXPECT_EQ(Narrow(row.GetValue(ec_Titel)), "typed title");
  EXPECT_EQ(Narrow(row.GetValue(ec_Album)), "typed album");
}

// ---------------------------------------------------------------- writing

class FakeLibrary : public IFileInfoLibrary {
 public:
  // Stands in for the database: opening and flushing always succeed, and the path of each flushed
  // record is kept so that the test can count them.
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo& record) override {
    flushed.push_back(static_cast<const wchar_t*>(record.GetPath().ToString()));
    return true;
  }
  std::vector<std::wstring> flushed;
};

struct WriteCase {
  // The file extension with its dot, which selects the encoder and ends the names of the files.
  const char* name;
};

class TagsFromFilenameWriteTest : public TagsFromFilenameTest, public ::testing::WithParamInterface<WriteCase> {
 protected:
  // The tools are checked before anything global is set. GTEST_SKIP returns from this function,
  // and the test body is then not run.
  void SetUp() override {
    TagsFromFilenameTest::SetUp();
    if (!HaveTool("sox") || !HaveTool("lame") || !HaveTool("oggenc") || !HaveTool("ffmpeg"))
      GTEST_SKIP() << "sox, lame, oggenc and ffmpeg are needed";
    if (RunTool({"/usr/bin/python3", "-c", "import mutagen"}).exitCode != 0) GTEST_SKIP() << "python3-mutagen is needed";
    // Library and core are members of this fixture, and the global pointers to them must not
    // outlive it.
    SetFileInfoLibrary(&library);
    // FLAC files are written by the conversion layer's tag editors.
    conversion::RegisterWriteBackTagEditors();
    CWriteContentInfo::SetId3Core(&core);
    CWriteContentInfo::SetMp3Options(false, true);
  }
  // GoogleTest calls this after a skipped SetUp as well; the pointers are then just set to null.
  void TearDown() override {
    CWriteContentInfo::SetId3Core(nullptr);
    SetFileInfoLibrary(nullptr);
  }
  // Encodes a short tone without giving any tags, so the tags read later come from the code under
  // test. Returns the host path. Failures are reported but do not stop the caller.
  std::string Make(const std::string& folder, const std::string& name) {
    RunTool({"mkdir", "-p", folder});
    const std::string path = folder + "/" + name;
    const std::string wav = path + ".wav";
    EXPECT_EQ(0u, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5", "sine", "440"})
                      .exitCode);
    const std::string ext = path.substr(path.rfind('.'));
    // Extensions other than .mp3 and .ogg go to ffmpeg, as FLAC or otherwise as AAC.
    ToolResult made = ext == ".mp3"   ? RunTool({"lame", "--quiet", "-b", "128", wav, path})
                      : ext == ".ogg" ? RunTool({"oggenc", "-Q", "-q", "1", "-o", path, wav})
                                      : RunTool({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a",
                                                 ext == ".flac" ? "flac" : "aac", path});
    EXPECT_EQ(0u, made.exitCode) << made.output;
    std::remove(wav.c_str());
    return path;
  }
  COvID3v2Core core{Mapped(std::string(SONVERA_PROGRAM_DIR_FOR_TESTS) + "/OvID3v2.dll").c_str()};
  FakeLibrary library;
};

TEST_P(TagsFromFilenameWriteTest, WrittenTagsAreReadByMutagen) {
  const std::string ext = GetParam().name;
  if (ext == ".mp3") {
    // Only MP3 depends on the ID3 library, so the other formats run without it.
    ASSERT_TRUE(core.IsAvailable()) << "build the OvID3v2 target";
  }
  // Each format gets a scratch folder of its own. The album comes from the innermost folder.
  const std::string album = ScratchDir(std::string("write") + ext.substr(1)) + "/Sea Breeze/Gold Coast";
  // "dance" is in lower case on purpose: the tag has to read "Moonlit Dance", which shows that the
  // formatted value is written and not the raw text.
  const std::string first = Make(album, "01 - Sea Breeze - Moonlit dance" + ext);
  Make(album, "02 - Sea Breeze - Low tide" + ext);
  std::vector<CFileInfo*> records;
  for (const char* name : {"01 - Sea Breeze - Moonlit dance", "02 - Sea Breeze - Low tide"}) {
    auto* record = new CFileInfo;
    // This reference is given back in the last statement of the test.
    record->AddRef();
    // Unlike the path-only records of the other tests, these are filled from the real file.
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(Mapped(album + "/" + std::string(name) + ext).c_str()), *record, 0, 0));
    record->SetUpToDate(true);
    records.push_back(record);
  }
  CTagsFromFilenameAnalysis analysis;
  analysis.Build(records, true, false);
  Rows rows(records);
  ASSERT_TRUE(GuessTagColumns(analysis, rows.rows, nullptr, 2026));
  // The name's runs are " - ", " ", " - ", " ": the blanks inside the
  // artist and the title do not cut, the folder's two words are one album.
  CMusicTagDelimiters& name = analysis.GetDelimiters(0);
  ASSERT_EQ(name.GetCount(), 4);
  name.GetAt(0).SetFieldId(ec_Artist);
  // Ignoring the blank keeps "Sea Breeze" in one piece, since the artist belongs to the delimiter
  // before it.
  name.GetAt(1).SetIgnored(true);
  name.GetAt(2).SetFieldId(ec_Titel);
  name.GetAt(3).SetIgnored(true);
  // The folder takes the other way: its blank still cuts, but both parts have the same kind and
  // are joined again as "Gold Coast".
  analysis.GetDelimiters(1).SetFirstFieldId(ec_Album);
  analysis.GetDelimiters(1).GetAt(0).SetFieldId(ec_Album);
  for (CID3FromFileListboxItem* row : rows.rows) row->ApplyPattern(&analysis);
  {
    // The writer is destroyed at the end of the block, before the second write and before the file
    // is read.
    CWriteContentInfo writer(true, false);
    EXPECT_TRUE(rows.rows[0]->WriteTags(&writer));
    EXPECT_TRUE(rows.rows[1]->WriteTags(&writer));
  }
  // A second write finds nothing to change.
  EXPECT_FALSE(rows.rows[0]->WriteTags(nullptr));
  ToolResult read = RunTool({"/usr/bin/python3", "-c",
                             "import sys, mutagen\n"
                             "f = mutagen.File(sys.argv[1], easy=True)\n"
                             "for k in ('title', 'artist', 'album', 'tracknumber'):\n"
                             "    print(k + '=' + '|'.join(f.get(k, [])))\n",
                             first});
  ASSERT_EQ(0u, read.exitCode) << read.output;
  EXPECT_NE(read.output.find("title=Moonlit Dance\n"), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("artist=Sea Breeze\n"), std::string::npos) << read.output;
  EXPECT_NE(read.output.find("album=Gold Coast\n"), std::string::npos) << read.output;
  // The name says "01" but the tag holds the number 1. Some formats add the total after a slash,
  // so both forms are accepted.
  EXPECT_TRUE(read.output.find("tracknumber=1\n") != std::string::npos ||
              read.output.find("tracknumber=1/") != std::string::npos)
      << read.output;
  ToolResult decode = RunTool({"ffmpeg", "-v", "error", "-i", first, "-f", "null", "-"});
  EXPECT_EQ(0u, decode.exitCode) << decode.output;
  // One flush for each of the two writes; the call that changed nothing must not add a third.
  EXPECT_EQ(library.flushed.size(), 2u);
  for (CFileInfo* record : records) record->Release();
}

INSTANTIATE_TEST_SUITE_P(Formats, TagsFromFilenameWriteTest,
                         ::testing::Values(WriteCase{".mp3"}, WriteCase{".ogg"}, WriteCase{".flac"}, WriteCase{".m4a"}),
                         [](const auto& info) { return std::string(info.param.name + 1); });

// The cut that the list items' values and the pattern field's blocks share.
TEST(TagNameCut, DelimitersCutTheNameInOrder) {
  // The kind belongs to the part after the delimiter, and a merged delimiter is one set to
  // ignored.
  struct SDelimiter {
    const wchar_t* text;
    int kind;
    bool merged;
  };
  struct SCase {
    const char* name;
    std::wstring text;
    int firstKind;
    std::vector<SDelimiter> delimiters;
    // Start and end form a half-open range. "01 - Anna Berg" gives P(0,2), then D(2,5) for the
    // three characters of " - ", then the artist from 5. The first part has index -1, and each
    // later one has the index and kind of the delimiter before it.
    std::string pieces;  // P or D (start,end,index,kind)
    // The index of the first delimiter that was not found, which equals their number when all were
    // used.
    int unused;
  };
  // A merged delimiter is still looked up in its turn: the first " - " at 2 is passed over, so the
  // second one is found at 14. A missing text stops everything after it: "_" is not in the name,
  // so the last " - " is not tried although it occurs, and the rest from 5 to 30 stays one part.
  const std::vector<SCase> cases = {
      {"every delimiter cuts", L"01 - Anna Berg - Erster Schein", 4, {{L" - ", 2, false}, {L" - ", 1, false}},
       "P(0,2,-1,4) D(2,5,0,2) P(5,14,0,2) D(14,17,1,1) P(17,30,1,1)", 2},
      {"a merged delimiter does not cut", L"01 - Anna Berg - Erster Schein", 4, {{L" - ", 2, true}, {L" - ", 1, false}},
       "P(0,14,-1,4) D(14,17,1,1) P(17,30,1,1)", 2},
      {"a missing text ends the cutting", L"01 - Anna Berg - Erster Schein", -1,
       {{L" - ", 2, false}, {L"_", 3, false}, {L" - ", 1, false}}, "P(0,2,-1,-1) D(2,5,0,2) P(5,30,0,2)", 1},
      {"no empty part before a leading delimiter", L"- x", 5, {{L"- ", 7, false}}, "D(0,2,0,7) P(2,3,0,7)", 1},
      {"without delimiters the name is one part", L"Erster Schein", 1, {}, "P(0,13,-1,1)", 0},
      {"an empty name has no pieces", L"", 1, {{L" - ", 2, false}}, "", 0},
      {"a delimiter at the end leaves no empty last part", L"Anna - ", 2, {{L" - ", 1, false}},
       "P(0,4,-1,2) D(4,7,0,1)", 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CMusicTagDelimiters delimiters;
    delimiters.SetFirstFieldId(c.firstKind);
    for (const SDelimiter& d : c.delimiters) {
      // The reference is used up before the next Append, so it does not matter whether the list
      // moves its elements as it grows.
      CMusicTagDelimiter& added = delimiters.Append(d.text);
      added.SetFieldId(d.kind);
      added.SetIgnored(d.merged);
    }
    // No case expects -5, so it shows at once if the function leaves the value unset, also for the
    // empty name, where 0 is expected.
    int unused = -5;
    std::string pieces;
    for (const STagNameCut& piece : CutLevelName(c.text, delimiters, &unused)) {
      // Writing all the pieces into one text checks their number, order and ranges in a single
      // comparison, and a failure shows the whole cut.
      if (!pieces.empty()) pieces += ' ';
      pieces += (piece.delimiter ? "D(" : "P(") + std::to_string(piece.start) + "," + std::to_string(piece.end) + "," +
                std::to_string(piece.index) + "," + std::to_string(piece.kind) + ")";
    }
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(unused, c.unused);
  }
}

}  // namespace
