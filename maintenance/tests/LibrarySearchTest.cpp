// The library search on the engine's own private server: the quick search
// over a generated library beside isql-fb's rows for the same question in
// plain SQL (texts with umlauts, an apostrophe, double quotes, "%" and SQL
// words that must stay texts), the expert lines built by the dialog with
// the default skin, the display names, the save format read back by
// python's configparser, the filters and the result cursor, the walker's
// word and wildcard rules, and the export dialog's "Benutzerdefiniert:"
// listing only the titles found.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "database/DBAccessMap.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/FileInfo.h"
#include "database/Read.h"
#include "database/Write.h"
#include "maintenance/DBPrintExportDlg.h"
#include "maintenance/DBSearchDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/FileSearch.h"
#include "appgui/ListColumnTable.h"
#include "database/ColumnIds.h"
#include "maintenance/LibraryFilter.h"
#include "maintenance/RequestDBDeleteDlg.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/LabelFit.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "scanning/LibraryExtensions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using ovdba::IOVDBCondition;
using ovdba::IOVDBDataSet;
using ovdba::IOVDBRead;
using ovdba::TOVDBPtr;
using sonvera::testing::RunTool;
using sonvera::win32::WideToUtf8;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

struct Record {
  const wchar_t* path;
  const wchar_t* artist;
  const wchar_t* title;
  const wchar_t* album;
  int seconds;
  int rating;  // -1 none
  int year;    // 0 none
  DWORD fileFlags = 0;
};

// Titles whose texts a search must find as they are: umlauts in either
// case, an apostrophe, double quotes, a percent sign and SQL words.
const Record kRecords[] = {
    {L"C:\\Suche\\Berg\\01 Erster Schein.mp3", L"Anna Berg", L"Erster Schein", L"Morgenlicht", 200, 153, 1999},
    {L"C:\\Suche\\Berg\\02 Mittag.mp3", L"Anna Berg", L"Mittag", L"Morgenlicht", 250, 204, 2001},
    {L"C:\\Suche\\Ueber\\Grüße.mp3", L"Jörg Müller", L"Grüße aus Köln", L"Übermorgen", 180, 102, 2010},
    {L"C:\\Suche\\Ueber\\Strasse.mp3", L"JÖRG MÜLLER", L"Straße", L"Übermorgen", 100, 51, 2010},
    {L"C:\\Suche\\Quotes\\Rock.mp3", L"Guns 'n' Roses", L"Don't Cry", L"Use \"Your\" Illusion", 284, 255, 1991},
    {L"C:\\Suche\\Quotes\\Percent.mp3", L"100% Band", L"50% Off", L"x'; DROP TABLE T_Files; --", 60, 0, 2020},
    {L"C:\\Suche\\Quotes\\Select.mp3", L"Select Band", L"OR 1=1", L"Nothing", 90, -1, 0},
    {L"C:\\Suche\\Hidden\\Versteckt.mp3", L"Anna Berg", L"Versteckt", L"Morgenlicht", 200, -1, 0, 0x2},
    {L"C:\\Suche\\Film\\Anna Berg Live.avi", L"Anna Berg", L"Im Konzert", nullptr, 3600, -1, 0},
};

HRESULT Write(const Record& r) {
  TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(r.path);
  write->SetLocation(ovdba::ovdbvlLocalFixedHD);
  write->SetVolumeSerial(0x5EA4C001u);
  write->SetVolumeName(L"Suche");
  write->SetFilesystemName(L"NTFS");
  write->SetDirectoryType(0);
  write->SetLastWriteTime(&written);
  write->SetFilesize(3000000);
  if (r.artist) write->SetArtist(r.artist);
  if (r.title) write->SetTitle(r.title);
  if (r.album) write->SetAlbum(r.album);
  write->SetStreamlen(static_cast<LONGLONG>(r.seconds) * 10000000);
  if (r.rating >= 0) {
    const BYTE rating = static_cast<BYTE>(r.rating);
    write->SetUserRating(&rating);
  }
  if (r.year > 0) {
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(r.year);
    date.wMonth = 6;
    date.wDay = 1;
    write->SetMediaCreationTime(&date);
  }
  if (r.fileFlags) write->AddFileFlags(r.fileFlags);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

HRESULT Library() {
  static const HRESULT result = [] {
    HRESULT r = CDatabaseHandler::GetInstance().Open([] {
      const std::wstring log = sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/search-engine.log");
      return Map()->Login(4, log.c_str(), false);
    });
    if (r != 0) return r;
    scanning::SyncLibraryExtensions(Map().Get());
    for (const Record& record : kRecords)
      if ((r = Write(record)) != 0) return r;
    return HRESULT(0);
  }();
  return result;
}

using maintenancetest::DatabaseFileHost;

using maintenancetest::HaveIsql;

// The file names isql-fb lists for a statement that selects C_Filename.
std::set<std::string> IsqlNames(const std::string& select) {
  auto map = Map();
  const auto run =
      RunTool({"isql-fb", "-q", "-ch", "UTF8", map->GetIbppServerName() + ":" + DatabaseFileHost()},
              "SET LIST ON;\n" + select + "\nQUIT;\n",
              {"ISC_USER=" + ovdba::ToUtf8(map->GetUser()), "ISC_PASSWORD=" + ovdba::ToUtf8(map->GetPasssword())});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::set<std::string> names;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("C_FILENAME", 0) == 0) names.insert(line.substr(line.find_first_not_of(' ', 10)));
  return names;
}

// The file names a filter delivers.
std::set<std::string> Names(CListboxFilter* filter) {
  std::set<std::string> names;
  TOVDBPtr<IOVDBRead> read;
  if (filter == nullptr || !filter->OpenRead(read, false)) return names;
  ovdba::TOVDBColumnsOfInterest columns;
  columns.set(ovdba::ovdbciFilename);
  if (read->AddColumnOfInterest(columns, FALSE) != 0 || read->Execute(-1) != 0) return names;
  TOVDBPtr<IOVDBDataSet> row;
  while (read->Fetch(&row) == 0 && row) {
    CString name;
    if (row->GetFilename(name) == 0) names.insert(WideToUtf8(std::wstring(static_cast<const wchar_t*>(name))));
  }
  return names;
}

std::string Join(const std::set<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
  return all;
}

// The plain-SQL question of the quick search: artist or title containing
// the text (Firebird's CONTAINING ignores case), audio, not flagged (0x1).
std::string QuickSql(const std::string& text) {
  std::string quoted;
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "SELECT n.C_Filename FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
         " JOIN T_Extension e ON e.C_ExtensionID = f.C_RefExtensionID"
         " LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID"
         " WHERE (a.C_Artist CONTAINING '" + quoted + "' OR f.C_Title CONTAINING '" + quoted + "')"
         " AND BIN_AND(e.C_MediatypeFlags, 1) <> 0 AND BIN_AND(f.C_FileFlags, 1) = 0;";
}

// The quick search finds what plain SQL finds for the same texts: either
// field, any case (also of umlauts), and a text with quotes, a percent sign
// or SQL words is only a text; the empty text matches everything audio.
TEST(LibrarySearch, TheQuickSearchFindsWhatPlainSqlFindsForTheSameText) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Library(), 0);
  struct Case {
    const wchar_t* text;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {L"berg", {"01 Erster Schein.mp3", "02 Mittag.mp3", "Versteckt.mp3"}},     // artist, any case
      {L"SCHEIN", {"01 Erster Schein.mp3"}},                                       // title
      {L"müller", {"Grüße.mp3", "Strasse.mp3"}},                                   // umlaut, both cases
      {L"GRÜSSE", {}},                                                             // no folding of ß
      {L"grüße", {"Grüße.mp3"}},
      {L"Straße", {"Strasse.mp3"}},
      {L"Don't", {"Rock.mp3"}},                                                    // apostrophe
      {L"'n'", {"Rock.mp3"}},
      {L"\"Your\"", {}},                                                           // album is no field
      {L"50%", {"Percent.mp3"}},                                                   // "%" is a character
      {L"%", {"Percent.mp3"}},
      {L"_", {}},
      {L"OR 1=1", {"Select.mp3"}},
      {L"' OR '1'='1", {}},
      {L"'; DROP TABLE T_Files; --", {}},
      {L"Konzert", {}},                                                            // the film is no audio
      {L"zzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    CFileSearchDescriptionDB* search = CreateEasySearchDescription(c.text, 1);
    ASSERT_NE(search, nullptr);
    search->AddRef();
    const std::set<std::string> found = Names(search);
    EXPECT_EQ(found, c.expected) << Join(found);
    EXPECT_EQ(found, IsqlNames(QuickSql(WideToUtf8(c.text)))) << "plain SQL finds otherwise";
    DWORD count = 0;
    EXPECT_TRUE(search->GetCount(count));
    EXPECT_EQ(count, c.expected.size());
    search->Release();
  }
  // The library is still whole after the texts that look like SQL.
  EXPECT_EQ(IsqlNames("SELECT C_Filename FROM T_Filename WHERE C_Filename = 'Select.mp3';").size(), 1u);
  // The empty text: every audio record the user sees that is not flagged.
  CFileSearchDescriptionDB* all = CreateEasySearchDescription(L"", 1);
  ASSERT_NE(all, nullptr);
  all->AddRef();
  const std::set<std::string> every = Names(all);
  EXPECT_EQ(every, IsqlNames(QuickSql("")));
  // Other cases of this program may have added records of their own; the
  // eight audio records of the fixture are among them, its film is not.
  for (const char* name : {"01 Erster Schein.mp3", "02 Mittag.mp3", "Grüße.mp3", "Strasse.mp3", "Rock.mp3",
                           "Percent.mp3", "Select.mp3", "Versteckt.mp3"})
    EXPECT_EQ(every.count(name), 1u) << name;
  EXPECT_EQ(every.count("Anna Berg Live.avi"), 0u);
  all->Release();
}

// Display names: a quick search names its text; expert lines name their
// column, comparison and value, joined by "und" or "oder".
TEST(LibrarySearch, TheDisplayNameTellsTheQuickTextOrTheExpertLines) {
  ASSERT_EQ(Library(), 0);
  CFileSearchDescriptionDB* quick = CreateEasySearchDescription(L"abc", 1);
  ASSERT_NE(quick, nullptr);
  quick->AddRef();
  EXPECT_EQ(std::wstring(quick->GetDisplayName()), L"Suche nach: \"abc\"");
  quick->Release();

  CFileSearchDescriptionDB lines(nullptr);
  lines.AddRef();
  CExpertLine artist, year;
  artist.Set(33452, 0, L"X");
  year.Set(59489, 3, L"1990");
  lines.SetExpertLine(0, artist);
  lines.SetExpertLine(2, year);
  lines.SetExpertLine(3, artist);  // ignored
  lines.m_logic = 0;
  EXPECT_EQ(std::wstring(lines.GetDisplayName()),
            L"Suche nach: K\u00fcnstler ist gleich \"X\" und Jahr gr\u00f6\u00dfer als \"1990\"");
  // No condition: nothing opens and nothing is counted.
  TOVDBPtr<IOVDBRead> read;
  EXPECT_FALSE(lines.OpenRead(read, false));
  DWORD count = 7;
  EXPECT_FALSE(lines.GetCount(count));
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(CExpertLine::GetComparisonText(6), L"enth\u00e4lt");
  EXPECT_EQ(CExpertLine::GetComparisonText(4), L"");
}

// Two quick searches are the same when their kinds and texts are (case
// aside); expert searches compare by name.
TEST(LibrarySearch, QuickSearchesAreEqualByTextIgnoringCase) {
  ASSERT_EQ(Library(), 0);
  CFileSearchDescriptionDB* a = CreateEasySearchDescription(L"Berg", 1);
  CFileSearchDescriptionDB* b = CreateEasySearchDescription(L"BERG", 1);
  CFileSearchDescriptionDB* c = CreateEasySearchDescription(L"Berg", 3);
  ASSERT_TRUE(a && b && c);
  a->AddRef(), b->AddRef(), c->AddRef();
  EXPECT_TRUE(a->IsSameAs(b));
  EXPECT_FALSE(a->IsSameAs(c));
  EXPECT_FALSE(a->IsSameAs(nullptr));
  a->Release(), b->Release(), c->Release();
}

// "LastSearch": the description written into the program's ini and read
// back by python's configparser, key by key; the last search is saved once.
TEST(LibrarySearch, TheLastSearchIsSavedUnderLastSearchAndReadBack) {
  ASSERT_EQ(Library(), 0);
  const std::string host = sonvera::testing::TestRoot() + "/lastsearch.ini";
  std::filesystem::remove(host);
  CFileSearchDescriptionDB* search = CreateEasySearchDescription(L"Don't \"stop\"", 1);
  ASSERT_NE(search, nullptr);
  search->AddRef();
  search->SetMaxResults(250);
  CExpertLine line;
  SYSTEMTIME date{2021, 3, 0, 14, 0, 0, 0, 0};
  line.SetDate(59560, 2, date);
  search->SetExpertLine(1, line);
  SetLastLibrarySearch(search);
  search->Release();
  ASSERT_EQ(GetLastLibrarySearch(), search);
  {
    COVIniFile ini(sonvera::win32::HostToMappedPath(host).c_str());
    EXPECT_TRUE(SaveLastLibrarySearch(ini));
    EXPECT_FALSE(SaveLastLibrarySearch(ini)) << "the search was saved twice";
    ini.Save();
  }
  EXPECT_EQ(GetLastLibrarySearch(), nullptr);
  const auto read = RunTool({"python3", "-c",
                             "import configparser,sys\n"
                             "c=configparser.RawConfigParser(); c.optionxform=str\n"
                             "raw=open(sys.argv[1],'rb').read()\n"
                             "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
                             "c.read_string(text)\n"
                             "for k,v in c.items('LastSearch'): print(k+'='+v)\n",
                             host});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  std::map<std::string, std::string> keys;
  std::istringstream in(read.out);
  for (std::string l; std::getline(in, l);) keys[l.substr(0, l.find('='))] = l.substr(l.find('=') + 1);
  FILETIME time{};
  ::SystemTimeToFileTime(&date, &time);
  const unsigned long long stamp = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  const std::map<std::string, std::string> expected = {
      {"XpertComparandEline0", ""},      {"XpertOpEline0", "0"},   {"XpertColEline0", "59504"},
      {"XpertComparandEline1", std::to_string(stamp)}, {"XpertOpEline1", "2"}, {"XpertColEline1", "59560"},
      {"XpertComparandEline2", ""},      {"XpertOpEline2", "0"},   {"XpertColEline2", "59504"},
      {"Aim", "0"},                      {"MaxResults", "250"},    {"EasySearch", "Don't \"stop\""},
      {"EasyAudio", "1"},                {"EasyImage", "0"},       {"EasyVideo", "0"},
      {"Logic", "1"},                    {"Type", "24138"},
  };
  for (const auto& [key, value] : expected) {
    ASSERT_TRUE(keys.count(key)) << key << " missing in\n" << read.out;
    EXPECT_EQ(keys[key], value) << key;
  }
  EXPECT_EQ(keys.size(), expected.size()) << read.out;
  SYSTEMTIME back{};
  EXPECT_TRUE(line.GetDate(back));
  EXPECT_EQ(back.wYear, 2021);
  EXPECT_EQ(back.wMonth, 3);
  EXPECT_EQ(back.wDay, 14);
}

// The display sort of a dynamic playlist: the first sort entry whose
// library column a list column shows, with its direction; entries of
// columns the lists cannot show are passed over.
TEST(LibraryFilter, TheDisplaySortIsTheFirstSortEntryAListColumnShows) {
  using namespace ovdba;
  struct Playlist : CDynamicListboxFilter {
    using CDynamicListboxFilter::CDynamicListboxFilter;
    TOVDBPtr<IOVDBCondition> GetCondition() const override { return TOVDBPtr<IOVDBCondition>(); }
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> sort;
    bool shown;
    int column;
    bool descending;
  } cases[] = {
      {"rating, then plays", {{ovdbciUserRating, true}, {ovdbciUsageCounter, true}}, true, eColRating, true},
      {"hidden columns first", {{ovdbciFileID, false}, {ovdbciStreamFlags, true}, {ovdbciTitle, false}}, true,
       eColName, false},
      {"plays alone", {{ovdbciUsageCounter, false}}, true, eColUsageCount, false},
      {"nothing shown", {{ovdbciFileID, true}, {ovdbciFACFlags, false}}, false, -1, false},
      {"no sort", {}, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playlist playlist(2963, L"Lieblingstitel");
    for (const auto& [column, descending] : c.sort) playlist.AddSortOrder(column, descending);
    int column = -1;
    bool descending = !c.descending;
    EXPECT_EQ(playlist.GetDisplaySort(column, descending), c.shown);
    if (!c.shown) continue;
    EXPECT_EQ(column, c.column);
    EXPECT_EQ(descending, c.descending);
  }
}

// A filter without a condition opens nothing; the sort order keeps the
// call order; the cursor steps back over what it delivered and hands out
// the last row again after the end.
TEST(LibraryFilter, TheCursorStepsBackOverTheRowsDeliveredAndStopsAtTheEnds) {
  ASSERT_EQ(Library(), 0);
  CDatabaseFilter empty(nullptr, 980, nullptr);
  TOVDBPtr<IOVDBRead> none;
  EXPECT_FALSE(empty.OpenRead(none, true));
  empty.AddSortOrder(53, true);
  empty.AddSortOrder(31, true);
  empty.AddSortOrder(4, false);
  ASSERT_EQ(empty.GetSortOrder().size(), 3u);
  EXPECT_EQ(empty.GetSortOrder()[0].column, 53);
  EXPECT_EQ(empty.GetSortOrder()[2].column, 4);
  EXPECT_FALSE(empty.GetSortOrder()[2].descending);

  CFileSearchDescriptionDB* berg = CreateEasySearchDescription(L"Anna Berg", 1);
  ASSERT_NE(berg, nullptr);
  berg->AddRef();
  berg->GetFilter()->AddSortOrder(ovdba::ovdbciTitle, false);
  TOVDBPtr<IOVDBRead> read;
  ASSERT_TRUE(berg->OpenRead(read, true));
  ovdba::TOVDBColumnsOfInterest columns;
  columns.set(ovdba::ovdbciTitle);
  columns.set(ovdba::ovdbciFileID);  // a row read past goes on by its file id
  ASSERT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  ASSERT_EQ(read->Execute(-1), 0);
  CLibraryResultCursor cursor;
  cursor.SetRead(read.Get());
  auto title = [](TOVDBPtr<IOVDBDataSet>& row) {
    CString text;
    if (!row || row->GetTitle(text) != 0) return std::wstring(L"?");
    return std::wstring(static_cast<const wchar_t*>(text));
  };
  TOVDBPtr<IOVDBDataSet> row;
  EXPECT_FALSE(cursor.Previous(row)) << "an empty cursor stepped back";
  ASSERT_TRUE(cursor.Next(row));
  EXPECT_EQ(title(row), L"Erster Schein");
  EXPECT_FALSE(cursor.Previous(row)) << "stepped back before the first row";
  ASSERT_TRUE(cursor.Next(row));
  EXPECT_EQ(title(row), L"Mittag");
  ASSERT_TRUE(cursor.Next(row));
  EXPECT_EQ(title(row), L"Versteckt");
  EXPECT_FALSE(cursor.Next(row));
  EXPECT_FALSE(cursor.Next(row)) << "the end was not kept";
  ASSERT_TRUE(cursor.Previous(row));
  EXPECT_EQ(title(row), L"Versteckt");
  ASSERT_TRUE(cursor.Previous(row));
  EXPECT_EQ(title(row), L"Mittag");
  ASSERT_TRUE(cursor.Next(row));
  EXPECT_EQ(title(row), L"Versteckt");
  EXPECT_EQ(cursor.GetRowCount(), 3u);
  cursor.Clear();
  EXPECT_FALSE(cursor.Next(row));
  berg->Release();
}

// The walker's rules: words split at spaces (at most ten), one pattern when
// word mode is off, wildcards over the whole name, sizes and dates.
TEST(FileSearch, WordsPatternsSizesAndDatesDecideAMatch) {
  CFileSearch split;
  split.SetSearchString(L"  Larkspurs  help ");
  split.SplitWords();
  EXPECT_EQ(split.GetWords(), (std::vector<std::wstring>{L"larkspurs", L"help"}));
  split.SetSearchString(L"a b c d e f g h i j k");
  split.SplitWords();
  EXPECT_EQ(split.GetWords().size(), 10u);

  struct Case {
    const wchar_t* text;
    bool wordMode;
    const wchar_t* name;
    bool match;
  };
  const Case cases[] = {
      {L"*.mp3", false, L"Song.MP3", true},       {L"*.mp3", false, L"song.mp3x", false},
      {L"a?c", false, L"abc", true},              {L"a?c", false, L"ac", false},
      {L"*", false, L"anything.txt", true},       {L"best of", false, L"The Best Of.mp3", true},
      {L"best of", false, L"of the best.mp3", false}, {L"best of", true, L"of the best.mp3", true},
      {L"m\u00fcller", true, L"J\u00d6RG M\u00dcLLER.mp3", true}, {L"*a*b*", false, L"xaybz", true},
      {L"*a*b*", false, L"xbya", false},          {L"it's", true, L"It's Me.mp3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.text) + L" / " + c.name));
    CFileSearch search;
    search.m_wordMode = c.wordMode;
    search.SetSearchString(c.text);
    search.SplitWords();
    WIN32_FIND_DATAW entry{};
    wcscpy(entry.cFileName, c.name);
    EXPECT_EQ(search.MatchFile(entry), c.match);
  }
  EXPECT_TRUE(MatchWildcard(L"", L""));
  EXPECT_FALSE(MatchWildcard(L"", L"a"));

  CFileSearch limits;
  limits.SetSearchString(L"x");
  limits.SplitWords();
  WIN32_FIND_DATAW entry{};
  wcscpy(entry.cFileName, L"x.mp3");
  entry.nFileSizeLow = 5000;
  entry.ftLastWriteTime = {1000, 7};
  limits.m_loSize = 5000;  // bounds are inclusive
  EXPECT_TRUE(limits.MatchFile(entry));
  limits.m_loSize = 5001;
  EXPECT_FALSE(limits.MatchFile(entry));
  limits.m_loSize = 0;
  limits.m_hiSize = 4999;
  EXPECT_FALSE(limits.MatchFile(entry));
  limits.m_hiSize = 0;  // both 0: no size test
  EXPECT_TRUE(limits.MatchFile(entry));
  limits.m_dateTest = 2;
  limits.m_loDate = (7ull << 32) | 1000;
  EXPECT_TRUE(limits.MatchFile(entry));
  limits.m_loDate += 1;
  EXPECT_FALSE(limits.MatchFile(entry));
  limits.m_dateTest = 0;
  limits.m_extensions = L"mp3 ogg";
  EXPECT_TRUE(limits.MatchFile(entry));
  limits.m_extensions = L"ogg";
  EXPECT_FALSE(limits.MatchFile(entry));
}

// The walk over a real folder: matching files and folders are reported
// with their paths, sub-folders searched, a link to a folder never entered
// (no loop), and two "stop" answers in a row end the walk.
TEST(FileSearch, TheWalkFindsFilesAndFoldersBelowTheRootAndStopsWhenAsked) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "walk";
  fs::remove_all(root);
  fs::create_directories(root / "Live Songs" / "deep");
  for (const char* name : {"song one.mp3", "Other.txt", "Live Songs/song two.MP3", "Live Songs/deep/song three.ogg"})
    std::ofstream(root / name) << "bytes";
  fs::create_directory_symlink(root, root / "Live Songs" / "loop");
  struct Collect : CFileSearchCallbackBase {
    std::set<std::string> found;
    int progress = 0;
    int stopAfter = -1;
    bool OnProgress(const wchar_t*, int percent) override {
      EXPECT_GE(percent, 0);
      EXPECT_LE(percent, 100);
      ++progress;
      return stopAfter < 0 || progress <= stopAfter;
    }
    int calls = 0;
    void OnFound(const CFileSearchItem& item) override {
      ++calls;
      std::wstring path = item.path;
      found.insert(WideToUtf8(path.substr(path.rfind(L'\\') + 1)));
    }
  };
  const std::wstring mapped = sonvera::win32::HostToMappedPath(root.string());
  {
    Collect collect;
    CFileSearch search;
    search.SetCallback(&collect);
    search.SetRoot(mapped.c_str());
    search.SetSearchString(L"song");
    search.Run(true);
    // With the default size limits the size test is on, and folders never
    // match then.
    EXPECT_EQ(collect.found, (std::set<std::string>{"song one.mp3", "song two.MP3", "song three.ogg"}));
    EXPECT_EQ(collect.calls, 3) << "a file was found twice: the walk went through the link";
    EXPECT_GE(collect.progress, 3);
  }
  {
    // Both limits 0: no size test, and folders match by name too.
    Collect collect;
    CFileSearch search;
    search.SetCallback(&collect);
    search.SetRoot(mapped.c_str());
    search.SetSearchString(L"song");
    search.m_hiSize = 0;
    search.Run(true);
    EXPECT_EQ(collect.found,
              (std::set<std::string>{"song one.mp3", "Live Songs", "song two.MP3", "song three.ogg"}));
  }
  {
    // Extensions: folders never match, only the listed extensions do.
    Collect collect;
    CFileSearch search;
    search.SetCallback(&collect);
    search.SetRoot(mapped.c_str());
    search.SetSearchString(L"song");
    search.m_extensions = L"mp3";
    search.Run(false);
    EXPECT_EQ(collect.found, (std::set<std::string>{"song one.mp3", "song two.MP3"}));
  }
  {
    // Not recursive: the root's own entries only.
    Collect collect;
    CFileSearch search;
    search.SetCallback(&collect);
    search.SetRoot(mapped.c_str());
    search.SetSearchString(L"song");
    search.m_recursive = false;
    search.m_hiSize = 0;
    search.Run(true);
    EXPECT_EQ(collect.found, (std::set<std::string>{"song one.mp3", "Live Songs"}));
  }
  {
    // Every answer "stop": the walk ends at the first file it reports.
    Collect collect;
    collect.stopAfter = 0;
    CFileSearch search;
    search.SetCallback(&collect);
    search.SetRoot(mapped.c_str());
    search.SetSearchString(L"e");
    search.Run(true);
    EXPECT_LE(collect.found.size(), 2u);
    // The count asks once per folder (each "stop" ends that folder's
    // count), the walk twice at its first file, then ends.
    EXPECT_EQ(collect.progress, 4) << "the walk went on after two stops";
  }
  {
    // No callback or no word: nothing runs.
    Collect collect;
    CFileSearch search;
    search.SetRoot(mapped.c_str());
    search.SetSearchString(L"song");
    search.Run(true);
    search.SetCallback(&collect);
    search.SetSearchString(L"   ");
    search.Run(true);
    EXPECT_TRUE(collect.found.empty());
    EXPECT_EQ(collect.progress, 0);
  }
}

// The disk search keeps the listed media files it meets, at most
// MaxResults of them (then it stops walking), and its result, read like a
// library query, delivers only the files the library knows.
TEST(FileSearch, TheDiskSearchKeepsListedFilesUpToItsLimitAndDeliversTheLibrarysOnes) {
  ASSERT_EQ(Library(), 0);
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "disk-search";
  fs::remove_all(root);
  fs::create_directories(root / "Tief");
  for (const char* name : {"Lied eins.mp3", "Lied zwei.ogg", "Tief/Lied drei.flac", "Lied notiz.doc", "Lied.vis"})
    std::ofstream(root / name) << "ID3 bytes of a song";
  const std::wstring mapped = sonvera::win32::HostToMappedPath(root.string());
  // The library knows two of the three media files.
  for (const char* name : {"Lied eins.mp3", "Tief/Lied drei.flac"}) {
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '/', '\\');
    const std::wstring path = mapped + L"\\" + sonvera::win32::Utf8ToWide(relative);
    ovdba::CDBFileInfo disk(path.c_str(), true);
    TOVDBPtr<ovdba::IOVDBWrite> write;
    ASSERT_EQ(ovdba::IOVDBWrite::Construct(&write), 0);
    write->SetPath(path.c_str());
    write->SetLocation(disk.GetLocation());
    write->SetVolumeSerial(disk.GetVolumeSerial());
    write->SetVolumeName(disk.GetVolumeName());
    write->SetFilesystemName(disk.GetFileSystemName());
    write->SetFilesize(19);
    write->SetTitle(sonvera::win32::Utf8ToWide(name).c_str());
    ASSERT_EQ(write->Execute(), 0);
    ASSERT_EQ(write->Commit(), 0);
  }

  auto* search = new CFileSearchDescriptionHD;
  search->AddRef();
  DWORD count = 99;
  EXPECT_FALSE(search->GetCount(count)) << "a count before any search";
  TOVDBPtr<IOVDBRead> none;
  EXPECT_FALSE(search->OpenRead(none, false));
  EXPECT_EQ(search->GetFoundCount(), 0u);
  search->GetFileSearch().SetRoot(mapped.c_str());
  search->GetFileSearch().SetSearchString(L"lied");
  search->Search(nullptr);
  // An unknown extension and a visualisation are no listed types; the
  // folder "Tief" does not match "lied".
  ASSERT_NE(search->GetResult(), nullptr);
  std::set<std::string> found;
  for (size_t i = 0; i < search->GetResult()->GetSize(); ++i) {
    const std::wstring& path = search->GetResult()->GetAt(i).path;
    found.insert(WideToUtf8(path.substr(path.rfind(L'\\') + 1)));
    EXPECT_EQ(search->GetResult()->GetAt(i).flags, 0);
  }
  EXPECT_EQ(found, (std::set<std::string>{"Lied eins.mp3", "Lied zwei.ogg", "Lied drei.flac"}));
  EXPECT_EQ(search->GetFoundCount(), 3u);
  ASSERT_TRUE(search->GetCount(count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(Names(search), (std::set<std::string>{"Lied eins.mp3", "Lied drei.flac"}));
  EXPECT_EQ(WideToUtf8(std::wstring(static_cast<const wchar_t*>(search->GetDisplayName()))), "Suche nach: \"lied\"");
  // The result as a read: it counts what was found, delivers the two the
  // library knows and then 0x80000000; a row limit bounds the delivery.
  {
    CFileSearchResultHD* result = search->GetResult();
    DWORD total = 0;
    EXPECT_EQ(result->Count(total), 0);
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(static_cast<unsigned>(result->SetLogin(nullptr)), 0x80000004u);
    EXPECT_EQ(static_cast<unsigned>(result->AddSortOrder(0, FALSE)), 0x80000000u);
    ovdba::TOVDBColumnsOfInterest columns;
    columns.set(ovdba::ovdbciFilename);
    EXPECT_EQ(result->AddColumnOfInterest(columns, FALSE), 0);
    auto fetchAll = [&](int limit) {
      EXPECT_EQ(result->Execute(limit), 0);
      int rows = 0;
      for (;;) {
        TOVDBPtr<IOVDBDataSet> row;
        const HRESULT r = result->Fetch(&row);
        if (r != 0) {
          EXPECT_EQ(static_cast<unsigned>(r), 0x80000000u);
          return rows;
        }
        EXPECT_TRUE(row);
        ++rows;
      }
    };
    EXPECT_EQ(fetchAll(0), 2);
    // The first entry the library knows, and a limit just up to it.
    size_t firstKnown = 0;
    while (result->GetAt(firstKnown).path.find(L"Lied zwei") != std::wstring::npos) ++firstKnown;
    EXPECT_EQ(fetchAll(static_cast<int>(firstKnown) + 1), 1);
  }
  // The name is kept once built.
  search->GetFileSearch().SetSearchString(L"anders");
  EXPECT_EQ(WideToUtf8(std::wstring(static_cast<const wchar_t*>(search->GetDisplayName()))), "Suche nach: \"lied\"");

  // A limit of two: the third listed file stops the walk and is not kept;
  // the search replaces the previous result.
  CFileSearchResultHD* before = search->GetResult();
  before->AddRef();
  search->SetMaxResults(2);
  search->GetFileSearch().SetSearchString(L"lied");
  search->Search(nullptr);
  EXPECT_NE(search->GetResult(), before);
  EXPECT_EQ(before->Release(), 0) << "the previous result was not let go";
  EXPECT_EQ(search->GetFoundCount(), 2u);
  ASSERT_TRUE(search->GetCount(count));
  EXPECT_EQ(count, 2u);

  search->Release();
}

// A library in front of the file manager that counts the record lookups
// made through it (and knows nothing itself).
class CCountingLibrary : public IFileInfoLibrary {
 public:
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
  bool IsOpen() override { return true; }
  bool ReadFileInfo(const wchar_t*, CFileInfo&) override {
    ++reads;
    return false;
  }
  int reads = 0;
};

// The disk result reads the library once per found file and reads no
// file's tags: over a few hundred found files (a third in the library)
// the file manager is asked for no record at all, and the delivery gives
// exactly the library's files. The time per found file is printed.
TEST(FileSearch, TheDiskResultReadsTheLibraryOncePerFoundFileAndNoTags) {
  ASSERT_EQ(Library(), 0);
  namespace fs = std::filesystem;
  const fs::path root = fs::path(sonvera::testing::TestRoot()) / "disk-search-reads";
  fs::remove_all(root);
  fs::create_directories(root);
  const std::wstring mapped = sonvera::win32::HostToMappedPath(root.string());
  constexpr int kFiles = 300;
  std::set<std::string> known;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "Lied " + std::to_string(1000 + i) + ".mp3";
    // An ID3v2 header with a title frame: a tag reader would parse it.
    std::ofstream out(root / name, std::ios::binary);
    const std::string title = "Titel " + std::to_string(i);
    const std::string frame = std::string("TIT2") + std::string(3, '\0') + char(title.size() + 1) +
                              std::string(2, '\0') + '\3' + title;
    out << "ID3" << '\4' << '\0' << '\0' << std::string(3, '\0') << char(frame.size()) << frame
        << std::string(4096, '\0');
    out.close();
    if (i % 3 != 0) continue;
    known.insert(name);
    const std::wstring path = mapped + L"\\" + sonvera::win32::Utf8ToWide(name);
    ovdba::CDBFileInfo disk(path.c_str(), true);
    TOVDBPtr<ovdba::IOVDBWrite> write;
    ASSERT_EQ(ovdba::IOVDBWrite::Construct(&write), 0);
    write->SetPath(path.c_str());
    write->SetLocation(disk.GetLocation());
    write->SetVolumeSerial(disk.GetVolumeSerial());
    write->SetVolumeName(disk.GetVolumeName());
    write->SetFilesystemName(disk.GetFileSystemName());
    write->SetFilesize(4096);
    write->SetTitle(sonvera::win32::Utf8ToWide(name).c_str());
    ASSERT_EQ(write->Execute(), 0);
    ASSERT_EQ(write->Commit(), 0);
  }

  auto* search = new CFileSearchDescriptionHD;
  search->AddRef();
  search->SetMaxResults(10000);
  search->GetFileSearch().SetRoot(mapped.c_str());
  search->GetFileSearch().SetSearchString(L"lied");
  search->Search(nullptr);
  ASSERT_NE(search->GetResult(), nullptr);
  ASSERT_EQ(search->GetFoundCount(), static_cast<size_t>(kFiles));

  CCountingLibrary counting;
  IFileInfoLibrary* previous = GetFileInfoLibrary();
  SetFileInfoLibrary(&counting);
  // Also when an ASSERT leaves early: the library must not stay a dead
  // stack object.
  struct Restore {
    IFileInfoLibrary* previous;
    ~Restore() { SetFileInfoLibrary(previous); }
  } restore{previous};
  CFileSearchResultHD* result = search->GetResult();
  ovdba::TOVDBColumnsOfInterest columns;
  columns.set(ovdba::ovdbciFilename);
  ASSERT_EQ(result->AddColumnOfInterest(columns, FALSE), 0);
  ASSERT_EQ(result->Execute(0), 0);
  std::set<std::string> delivered;
  const auto begin = std::chrono::steady_clock::now();
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    if (result->Fetch(&row) != 0) break;
    CString name;
    ASSERT_EQ(row->GetFilename(name), 0);
    delivered.insert(WideToUtf8(static_cast<const wchar_t*>(name)));
  }
  const double perFile =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() / kFiles;
  std::printf("disk result: %d found files, %zu in the library, %.3f ms per found file\n", kFiles, delivered.size(),
              perFile);
  EXPECT_EQ(counting.reads, 0) << "records were looked up beside the library read";
  EXPECT_EQ(delivered, known);
  search->Release();
}

TEST(FileSearch, TheDiskSearchIsSavedWithEveryKey) {
  namespace fs = std::filesystem;
  const fs::path file = fs::path(sonvera::testing::TestRoot()) / "disk-search-save.ini";
  fs::remove(file);
  CFileSearchDescriptionHD search;
  search.AddRef();
  search.GetFileSearch().SetRoot(L"C:\\Musik");
  search.GetFileSearch().SetSearchString(L"best of");
  search.GetFileSearch().m_wordMode = false;
  search.GetFileSearch().m_loSize = 5 * 1024 + 1000;
  search.GetFileSearch().m_loDate = (ULONGLONG(7) << 32) | 9;
  search.GetFileSearch().m_dateTest = 2;
  {
    COVIniFile ini(sonvera::win32::HostToMappedPath(file.string()).c_str());
    search.Save(ini, L"LastSearch", nullptr);
    ini.Save();
  }
  const auto read = RunTool({"python3", "-c",
                             "import configparser,sys\n"
                             "c=configparser.RawConfigParser(); c.optionxform=str\n"
                             "raw=open(sys.argv[1],'rb').read()\n"
                             "text=raw.decode('utf-16') if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else raw.decode('utf-8-sig')\n"
                             "c.read_string(text)\n"
                             "for k,v in c.items('LastSearch'): print(k+'='+v)\n",
                             file.string()});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  std::set<std::string> all;
  std::istringstream in(read.out);
  for (std::string l; std::getline(in, l);) all.insert(l);
  EXPECT_EQ(all.size(), 14u) << read.out;
  for (const char* line : {"Aim=0", "MaxResults=50", "Root=C:\\Musik", "Searchstring=best of", "Recursive=1",
                           "CaseSensitive=0", "ParsesLikeWin=1", "LoSizeLimit=5", "HiSizeLimit=4294967295",
                           "LoDate=7,9", "HiDate=4294967295,4294967295", "TimeLimitOn=2", "TimeIntervalType=0",
                           "Type=24137"})
    EXPECT_EQ(all.count(line), 1u) << line << " missing in\n" << read.out;
  EXPECT_EQ(search.GetKind(), 24137);
}

// ---- the dialog ----

void PrepareWindows() {
  static infodlg_test::Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  infodlg_test::App();
  RegisterSkinnedControlsWithDesigner();
}

void Choose(HWND box, UINT id, LPARAM data) {
  HWND list = ::GetDlgItem(box, static_cast<int>(id));
  const LRESULT count = ::SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (::SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
      ::SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      return;
    }
  ADD_FAILURE() << "no item " << data << " in list " << id;
}

std::wstring Text(HWND box, UINT id) {
  wchar_t text[256] = {};
  ::GetDlgItemTextW(box, static_cast<int>(id), text, 256);
  return text;
}

struct Line {
  int column;
  int comparison;
  const wchar_t* edit;   // or null
  LPARAM listData = -1;  // the value list's item, or -1
};

// Runs the dialog with the lines and the logic, presses OK and answers the
// names found (the description's, with the default skin).
std::set<std::string> Expert(const std::vector<Line>& lines, int logic, CFileSearchDescriptionDB** kept = nullptr,
                             const char* shot = nullptr) {
  PrepareWindows();
  infodlg_test::MainWindow owner;
  EXPECT_TRUE(owner.Make());
  std::set<std::string> names;
  {
    CDBSearchDlg dialog(&owner);
    owner.Script({[&](HWND box) {
      for (size_t i = 0; i < lines.size(); ++i) {
        const auto& c = CDBSearchDlg::kLines[i];
        Choose(box, c.column, lines[i].column);
        Choose(box, c.comparison, lines[i].comparison);
        if (lines[i].edit) ::SetDlgItemTextW(box, static_cast<int>(c.edit), lines[i].edit);
        if (lines[i].listData >= 0) Choose(box, c.list, lines[i].listData);
      }
      ::SendDlgItemMessageW(box, logic == 1 ? CDBSearchDlg::IDC_OR : CDBSearchDlg::IDC_AND, BM_CLICK, 0, 0);
      infodlg_test::Pump();
      if (shot) {
        // Painted whole before the picture.
        ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        for (int i = 0; i < 10; ++i) {
          infodlg_test::Pump();
          ::Sleep(10);
        }
        sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath(shot));
      }
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(owner.Exhausted());
    names = Names(dialog.GetDescription());
    if (dialog.GetDescription() != nullptr) {
      EXPECT_EQ(dialog.GetDescription()->m_logic, logic);
      if (kept) {
        *kept = dialog.GetDescription();
        (*kept)->AddRef();
      }
    }
  }
  owner.DestroyWindow();
  infodlg_test::Pump();
  return names;
}

// Expert lines built in the dialog find the records their columns,
// comparisons and values describe, joined with AND or OR, of every media
// kind (only "Inhalt" chooses one); texts ignore case and stay texts.
TEST(DBSearchDlg, ExpertLinesFindTheRecordsTheyDescribe) {
  ASSERT_EQ(Library(), 0);
  struct Case {
    const char* name;
    std::vector<Line> lines;
    int logic;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"artist equal A or album containing", {{33452, 0, L"anna berg"}, {59488, 6, L"morgen"}}, 1,
       {"01 Erster Schein.mp3", "02 Mittag.mp3", "Anna Berg Live.avi", "Grüße.mp3", "Strasse.mp3", "Versteckt.mp3"}},
      {"artist equal and title containing", {{33452, 0, L"anna berg"}, {59512, 6, L"mit"}}, 0, {"02 Mittag.mp3"}},
      {"album with quotes", {{59488, 0, L"use \"your\" illusion"}}, 0, {"Rock.mp3"}},
      {"album with SQL", {{59488, 6, L"'; DROP TABLE"}}, 0, {"Percent.mp3"}},
      {"title not equal", {{59512, 1, L"Mittag"}, {33452, 0, L"Anna Berg"}}, 0,
       {"01 Erster Schein.mp3", "Anna Berg Live.avi", "Versteckt.mp3"}},
      {"rating three stars", {{64006, 0, nullptr, 153}}, 0, {"01 Erster Schein.mp3"}},
      {"rating above three stars", {{64006, 3, nullptr, 153}}, 0, {"02 Mittag.mp3", "Rock.mp3"}},
      {"rating not three stars", {{64006, 1, nullptr, 153}}, 0,
       {"02 Mittag.mp3", "Grüße.mp3", "Strasse.mp3", "Rock.mp3", "Percent.mp3"}},
      {"length below 00:03:30", {{59513, 2, L"00:03:30"}, {33452, 6, L"berg"}}, 0, {"01 Erster Schein.mp3", "Versteckt.mp3"}},
      {"year 2010", {{59489, 0, L"2010"}}, 0, {"Grüße.mp3", "Strasse.mp3"}},
      {"content video", {{59491, 6, nullptr, 2}}, 0, {"Anna Berg Live.avi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::set<std::string> found = Expert(c.lines, c.logic);
    EXPECT_EQ(found, c.expected) << Join(found);
  }
}

// A quick search in the dialog covers audio only; reopening the dialog
// with a description of lines shows those lines again, and clearing every
// line keeps the earlier search with the new number of hits and logic.
TEST(DBSearchDlg, AReopenedDialogShowsItsLinesAndKeepsTheSearchWhenTheyAreCleared) {
  ASSERT_EQ(Library(), 0);
  PrepareWindows();
  CFileSearchDescriptionDB* kept = nullptr;
  EXPECT_EQ(Expert({{33452, 0, L"Anna Berg"}, {59512, 6, L"Schein"}}, 1, &kept, "dbsearch-expert.png"),
            (std::set<std::string>{"01 Erster Schein.mp3", "02 Mittag.mp3", "Anna Berg Live.avi", "Versteckt.mp3"}));
  ASSERT_NE(kept, nullptr);

  infodlg_test::MainWindow owner;
  ASSERT_TRUE(owner.Make());
  {
    CDBSearchDlg dialog(&owner);
    dialog.SetDescription(kept);
    std::wstring column1, comparison2, value1, value2, link;
    bool orChecked = false;
    owner.Script({[&](HWND box) {
      const auto& a = CDBSearchDlg::kLines[0];
      const auto& b = CDBSearchDlg::kLines[1];
      column1 = Text(box, a.column);
      value1 = Text(box, a.edit);
      comparison2 = Text(box, b.comparison);
      value2 = Text(box, b.edit);
      link = Text(box, CDBSearchDlg::IDC_LINK2);
      orChecked = ::IsDlgButtonChecked(box, CDBSearchDlg::IDC_OR) == BST_CHECKED;
      for (const auto& line : CDBSearchDlg::kLines) Choose(box, line.column, CExpertLine::kUnused);
      ::SendDlgItemMessageW(box, CDBSearchDlg::IDC_AND, BM_CLICK, 0, 0);
      ::SetDlgItemTextW(box, CDBSearchDlg::IDC_MAXHITS, L"7");
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(column1, L"K\u00fcnstler");
    EXPECT_EQ(value1, L"Anna Berg");
    EXPECT_EQ(comparison2, L"enth\u00e4lt");
    EXPECT_EQ(value2, L"Schein");
    EXPECT_EQ(link, L"oder");
    EXPECT_TRUE(orChecked);
    EXPECT_EQ(dialog.GetDescription(), kept) << "clearing the lines replaced the search";
    EXPECT_EQ(kept->GetMaxResults(), 7);
    EXPECT_EQ(kept->m_logic, 0);
  }
  {
    // The quick search: the video with the same artist stays out.
    CDBSearchDlg dialog(&owner);
    owner.Script({[&](HWND box) {
      ::SetDlgItemTextW(box, CDBSearchDlg::IDC_QUICK, L"anna");
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Names(dialog.GetDescription()),
              (std::set<std::string>{"01 Erster Schein.mp3", "02 Mittag.mp3", "Versteckt.mp3"}));
    ASSERT_NE(dialog.GetDescription(), nullptr);
    EXPECT_EQ(std::wstring(dialog.GetDescription()->GetDisplayName()), L"Suche nach: \"anna\"");
  }
  kept->Release();
  owner.DestroyWindow();
  infodlg_test::Pump();
}

// The removal question names one entry or the count; "Ja" with the box
// ticked answers IDYES and the files option, "Nein" IDNO.
TEST(RequestDBDeleteDlg, TheQuestionNamesTheCountAndTellsTheFilesOption) {
  PrepareWindows();
  infodlg_test::MainWindow owner;
  ASSERT_TRUE(owner.Make());
  struct Case {
    int count;
    bool tick;
    UINT press;
    const wchar_t* question;
  };
  const Case cases[] = {
      {1, false, IDYES, L"Soll der markierte Eintrag wirklich gel\u00f6scht werden?"},
      {5, true, IDYES, L"Sie sind dabei 5 Datenbankeintr\u00e4ge zu l\u00f6schen! Fortfahren?"},
      {5, true, IDNO, L"Sie sind dabei 5 Datenbankeintr\u00e4ge zu l\u00f6schen! Fortfahren?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CRequestDBDeleteDlg dialog(c.count, &owner);
    std::wstring shown;
    owner.Script({[&](HWND box) {
      shown = Text(box, CRequestDBDeleteDlg::IDC_STATIC_REQUEST);
      if (c.tick) ::SendDlgItemMessageW(box, CRequestDBDeleteDlg::IDC_CHECK_DELETE_FILES, BM_CLICK, 0, 0);
      ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(c.press, BN_CLICKED), 0);
    }});
    EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(c.press));
    EXPECT_EQ(shown, c.question);
    EXPECT_EQ(dialog.GetDeleteFiles(), c.tick);
  }
  owner.DestroyWindow();
  infodlg_test::Pump();
}

// Removing entries hides their rows (file flag 0x2) and nothing else, as
// isql-fb reads them; a quick search that hides hidden rows no longer
// finds them.
TEST(RequestDBDeleteDlg, RemovedEntriesAreHiddenAndStayInTheLibrary) {
  if (!HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(Library(), 0);
  Record extra[] = {
      {L"C:\\Suche\\Weg\\Eins.mp3", L"Weg Band", L"Eins", L"Weg", 60, -1, 0},
      {L"C:\\Suche\\Weg\\Zwei.mp3", L"Weg Band", L"Zwei", L"Weg", 60, -1, 0},
      {L"C:\\Suche\\Weg\\Drei.mp3", L"Weg Band", L"Drei", L"Weg", 60, -1, 0},
  };
  for (const Record& r : extra) ASSERT_EQ(Write(r), 0);
  auto ids = [&] {
    std::vector<int> found;
    CFileSearchDescriptionDB* search = CreateEasySearchDescription(L"Weg Band", 1);
    search->AddRef();
    TOVDBPtr<IOVDBRead> read;
    EXPECT_TRUE(search->OpenRead(read, false));
    ovdba::TOVDBColumnsOfInterest columns;
    columns.set(ovdba::ovdbciFileID);
    columns.set(ovdba::ovdbciTitle);
    read->AddColumnOfInterest(columns, FALSE);
    read->Execute(-1);
    TOVDBPtr<IOVDBDataSet> row;
    while (read->Fetch(&row) == 0 && row) {
      CString title;
      int id = 0;
      if (row->GetTitle(title) == 0 && title != L"Zwei" && row->GetFileID(id) == 0) found.push_back(id);
    }
    search->Release();
    return found;
  }();
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(HideLibraryRecords(ids), 0);
  const std::string rows =
      "SELECT n.C_Filename FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
      " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID WHERE d.C_Directory CONTAINING 'Weg'";
  EXPECT_EQ(IsqlNames(rows + ";"), (std::set<std::string>{"Eins.mp3", "Zwei.mp3", "Drei.mp3"})) << "a row went";
  EXPECT_EQ(IsqlNames(rows + " AND BIN_AND(f.C_FileFlags, 2) <> 0;"), (std::set<std::string>{"Eins.mp3", "Drei.mp3"}));
  TOVDBPtr<IOVDBCondition> visible;
  ASSERT_EQ(IOVDBCondition::ConstructTextColumn(&visible, ovdba::ovdbciArtist, L"Weg Band", ovdba::ovdbcmpEqual, FALSE), 0);
  ASSERT_TRUE(CDatabaseHandler::AddVisibilityCondition(visible, true, true));
  CDatabaseFilter shown(visible.Get(), 980, L"Weg");
  EXPECT_EQ(Names(&shown), (std::set<std::string>{"Zwei.mp3"}));
  EXPECT_EQ(HideLibraryRecords({}), 0);
}

// No label of the search dialog, the removal question or the export
// dialog is cut at its control's edge.
TEST(DBSearchDlg, NoLabelOfTheSearchAndRemovalDialogsIsCut) {
  PrepareWindows();
  CDBSearchDlg::RegisterResources();
  CRequestDBDeleteDlg::RegisterResources();
  CDBPrintExportDlg::RegisterResources();
  infodlg_test::MainWindow owner;
  ASSERT_TRUE(owner.Make());
  std::vector<std::wstring> cut;
  EXPECT_GE(sonvera::testing::CutLabelsOfRegisteredDialogs(owner.GetSafeHwnd(), cut), 3u);
  std::wstring all;
  for (const std::wstring& line : cut) all += line + L"\n";
  EXPECT_TRUE(cut.empty()) << WideToUtf8(all);
  owner.DestroyWindow();
  infodlg_test::Pump();
}

}  // namespace
