// The online album lookup of a file list: ordering of the titles, the table
// of contents of an imagined CD (its disc id judged by python), the whole
// lookup over a list and a service standing in for the program, "Files.ini"
// read back by python's configparser, and the lookup through the disc-lookup
// client against a CDDB server on 127.0.0.1.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/testing/TestEnv.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/testing/Tool.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "platform/win32/files/PathMapping.h"
#include "views/AlbumLookup.h"
#include "views/ContentViewFiles.h"
#include "views/ContextMenuResources.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "views/tests/ContentViewTestSupport.h"

using OvOSAL::OvString;
using sonvera::testing::IniValue;
using sonvera::testing::RunTool;

namespace {

// Describes one title for the fakes. The defaults of length, track and file id mean "not set", and
// MakeTitle then leaves that field of the new record alone.
struct TitleSpec {
  const wchar_t* path;
  UINT type = CFileInfo::eTypeMp3;
  LONGLONG ms = 0;
  int track = 0;
  bool selected = true;
  int fileId = -1;
};

CFileInfo* MakeTitle(const TitleSpec& spec) {
  auto* record = new CFileInfo();
  record->SetPathText(spec.path);
  record->SetFileType(spec.type);
  // The record counts in units of 100 ns, 10000 to the millisecond. Four minutes, 240000 ms,
  // become 2400000000, which no longer fits a signed 32-bit number, hence the LONGLONG in the
  // spec.
  if (spec.ms > 0) record->SetStreamLength(spec.ms * 10000);
  if (spec.track > 0) record->SetTrackNumber(static_cast<SHORT>(spec.track));
  if (spec.fileId >= 0) record->SetFileID(spec.fileId);
  return record;
}

// Reduces the titles to their file names in array order, so that a test can compare an order at a
// glance.
std::vector<std::wstring> Names(const CFileInfoArray& titles) {
  std::vector<std::wstring> names;
  for (int i = 0; i < titles.GetCount(); ++i)
    names.emplace_back(static_cast<const wchar_t*>(titles.GetAt(i)->GetPath().GetFileNameAndExt()));
  return names;
}

// A file list in memory. The record and the selection flag of an item share an index in two
// vectors, so code that reorders one does not move the other. An index out of range throws through
// at() instead of reading past the end.
class FakeList : public IAlbumLookupList {
 public:
  explicit FakeList(const std::vector<TitleSpec>& specs) {
    for (const TitleSpec& spec : specs) {
      CFileInfo* record = MakeTitle(spec);
      // The list holds one reference to each record and gives it back in the destructor.
      record->AddRef();
      records.push_back(record);
      selected.push_back(spec.selected);
    }
  }
  ~FakeList() override {
    for (CFileInfo* r : records) r->Release();
  }
  int GetItemCount() override { return static_cast<int>(records.size()); }
  bool GetItemRecord(int index, CFileInfo& out) override {
    out = *records.at(index);
    return true;
  }
  bool IsItemSelected(int index) override { return selected.at(index); }
  int GetSelectedCount() override {
    int n = 0;
    for (bool s : selected) n += s ? 1 : 0;
    return n;
  }
  // Clears the flags but keeps their number, so that the indexes still match the records.
  void ClearSelection() override { selected.assign(selected.size(), false); }
  void SelectItem(int index) override { selected.at(index) = true; }
  void CollectFiles(CFileInfoArray& files, bool wholeList) override {
    collectedWhole = wholeList;
    // Hands out new records built from the list's own. With wholeList the selection is ignored,
    // otherwise the flagged items are taken, in list order.
    for (size_t i = 0; i < records.size(); ++i)
      if (wholeList || selected[i]) files.Add(new CFileInfo(records[i]));
  }
  bool IsLibraryView() override { return library; }
  bool IsExplorerList() override { return explorer; }
  void Refresh() override { ++refreshed; }

  std::vector<CFileInfo*> records;
  std::vector<bool> selected;
  bool library = false, explorer = false, collectedWhole = false;
  int refreshed = 0;
};

// Stands in for the program during a lookup: it answers from the public fields that a test sets
// and notes the calls in others, which the test then checks. Nothing is shown, sent or written to
// a file here.
class FakeService : public IAlbumLookupService {
 public:
  bool HasFileSystemManager() override { return true; }
  bool IsConnectedToInternet() override { return connected; }
  bool IsCDDrive(int drive) override { return drive == cdDrive; }
  bool IsNetworkFolder(const CFileInfo&) override { return false; }
  bool GetDriveDiscQuery(int drive, std::string& query) override {
    queriedDrive = drive;
    query = driveQuery;
    // An empty driveQuery stands for a drive that cannot supply a query.
    return !driveQuery.empty();
  }
  bool LookUpDisc(const std::string& query, SAlbumLookupResult& result) override {
    // Noted before the outcome is decided, so a failed lookup leaves its query behind as well.
    queries.push_back(query);
    // Lets a test run code while the lookup is under way, such as starting a second one.
    if (during) during();
    // Without an answer the lookup fails. The pointer is not owned, so the test's result object
    // must outlive the lookup.
    if (!answer) return false;
    result = *answer;
    return true;
  }
  bool QueryLibraryAlbum(const CFileInfo& first, CFileInfoArray& titles) override {
    libraryQueries.emplace_back(static_cast<const wchar_t*>(first.GetPath().ToString()));
    for (const TitleSpec& spec : libraryAlbum) titles.Add(MakeTitle(spec));
    return true;
  }
  bool ConfirmAudioCount(int count) override {
    confirmed.push_back(count);
    return true;
  }
  void ShowError(UINT id) override { errors.push_back(id); }
  void ShowAlbumText(const OvString& text) override { albumText = static_cast<const wchar_t*>(text); }
  OvString GetFilesIniPath() override { return OvString(filesIni.c_str()); }
  bool WriteTags(CFileInfo& record) override {
    // One line for each tagged file, in the order of writing: name=title|artist|album.
    written.push_back(std::wstring(record.GetPath().GetFileNameAndExt()) + L"=" +
                      static_cast<const wchar_t*>(record.GetTitle()) + L"|" +
                      static_cast<const wchar_t*>(record.GetArtist()) + L"|" +
                      static_cast<const wchar_t*>(record.GetAlbum()));
    return true;
  }

  bool connected = true;
  // Matches no drive number, so by default no drive is a CD drive.
  int cdDrive = -100;
  int queriedDrive = -1;
  std::string driveQuery;
  const SAlbumLookupResult* answer = nullptr;
  std::function<void()> during;
  std::vector<TitleSpec> libraryAlbum;
  std::vector<std::string> queries;
  std::vector<std::wstring> libraryQueries, written;
  std::vector<int> confirmed;
  std::vector<UINT> errors;
  std::wstring albumText, filesIni;
};

// An answer with the given number of tracks, titled from "Titel 1" on. The tracks carry nothing
// but a title, which is why the tests expect the album's artist in each tagged file.
SAlbumLookupResult Answer(int tracks) {
  SAlbumLookupResult result;
  result.artist = L"Die Band";
  result.album = L"Das Album";
  for (int i = 1; i <= tracks; ++i) result.tracks.push_back({OvString(L"Titel ") + std::to_wstring(i).c_str(), {}, {}});
  return result;
}

// freeDB's disc id, computed by python from the offsets (the last one is
// the lead-out), as the outside judge of ours.
std::string PythonDiscId(const std::vector<int>& offsets) {
  // The offsets travel as one argument with a comma after each; the script skips the empty piece
  // behind the last comma.
  std::string list;
  for (int o : offsets) list += std::to_string(o) + ",";
  // The id packs three values: the digit sum of the start seconds modulo 255, the playing time in
  // seconds, and the track count. For {150, 18150} the one track starts at second 2 and the
  // lead-out lies at 242, so the sum is 2, the time 240 (f0) and the count 1. The script prints
  // "0200f001 1 150 242".
  const std::string script =
      "import sys\n"
      "o=[int(x) for x in sys.argv[1].split(',') if x]\n"
      "t,lead=o[:-1],o[-1]\n"
      "def s(n):\n"
      "  r=0\n"
      "  while n>0:\n"
      "    r+=n%10; n//=10\n"
      "  return r\n"
      "n=sum(s(x//75) for x in t)\n"
      "print('%08x %d %s %d' % (((n%255)<<24)|((lead//75-t[0]//75)<<8)|len(t), len(t),"
      " ' '.join(str(x) for x in t), lead//75))\n";
  auto r = RunTool({"python3", "-c", script, list});
  // The line end that print adds is cut off, as the text is compared whole with the query.
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// ---- the table of contents -------------------------------------------------------------------

TEST(AlbumLookup, FourMinutesAreEighteenThousandFrames) {
  // 75 frames make a second, so 240000 ms * 75 / 1000 = 18000.
  EXPECT_EQ(album_lookup::FramesOfMilliseconds(240000), 18000);
  CFileInfoArray titles;
  titles.Add(MakeTitle({L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 240000}));
  titles.Add(MakeTitle({L"C:\\M\\b.mp3", CFileInfo::eTypeMp3, 1000}));
  // The first title starts at frame 150, and each further entry adds the length of the title
  // before it: 150 + 18000 = 18150, then 75 more for one second gives 18225. The last entry is the
  // lead-out, so two titles make three entries.
  EXPECT_EQ(album_lookup::BuildTableOfContents(titles, nullptr), (std::vector<int>{150, 18150, 18225}));
}

TEST(AlbumLookup, TheTableSkipsTitlesWithoutLengthOrOfOtherTypesAndCollectsTheirIds) {
  CFileInfoArray titles;
  titles.Add(MakeTitle({L"C:\\M\\a.mp3", CFileInfo::eTypeMp3, 185333, 0, true, 7}));
  titles.Add(MakeTitle({L"C:\\M\\b.mp3", CFileInfo::eTypeMp3, 0, 0, true, 8}));        // no length
  titles.Add(MakeTitle({L"C:\\M\\c.jpg", CFileInfo::eTypePicture, 5000, 0, true, 9}));  // no audio type
  titles.Add(MakeTitle({L"C:\\M\\d.ogg", CFileInfo::eTypeOgg, 61001}));                  // no file id
  titles.Add(MakeTitle({L"C:\\M\\e.flac", CFileInfo::eTypeFlac, 3000, 0, true, 11}));
  std::vector<int> ids;
  // The offsets add up as 150 + 13899 = 14049, + 4575 = 18624, + 225 = 18849. The title without
  // length and the picture add no entry.
  const std::vector<int> offsets = album_lookup::BuildTableOfContents(titles, &ids);
  // 185333 ms = 13899 frames (rounded down), 61001 ms = 4575, 3000 ms = 225.
  EXPECT_EQ(offsets, (std::vector<int>{150, 14049, 18624, 18849}));
  // The ogg title is in the table but has no id, so the ids can be fewer than the titles of the
  // table and must not be matched to them by index.
  EXPECT_EQ(ids, (std::vector<int>{7, 11}));
}

TEST(AlbumLookup, TheDiscIdAndQueryAgreeWithPython) {
  const std::vector<std::vector<int>> tables = {
      {150, 18150},
      {150, 14049, 18624, 18849},
      {150, 23456, 40000, 61234, 99999, 150000, 201234},
  };
  for (const auto& offsets : tables) {
    uint32_t id = 0;
    std::string query;
    // Stops the test here on failure, since id and query mean nothing then.
    ASSERT_TRUE(album_lookup::ComputeDiscQuery(offsets, id, query));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", id);
    // The number and the text must name the same disc: the query begins with the id as eight hex
    // digits.
    EXPECT_EQ(query.substr(0, 8), hex);
    EXPECT_EQ(query, PythonDiscId(offsets));
  }
  uint32_t id = 0;
  std::string query;
  // A single offset is a lead-out without any title, which makes no query.
  EXPECT_FALSE(album_lookup::ComputeDiscQuery({150}, id, query));
}

// ---- ordering --------------------------------------------------------------------------------

TEST(AlbumLookup, TitlesAreOrderedByTracksOrByTheNumbersOfTheirNames) {
  struct Case {
    const char* what;
    std::vector<TitleSpec> titles;
    std::vector<std::wstring> expected;
  };
  // Each case shows one rule of the order. Track tags decide only when they differ, and otherwise
  // the numbers in the names do, compared as numbers, so 10 follows 2. In the last case two names
  // share the number 1, and then the names alone order the whole list: "alpha 3" comes before both
  // titles numbered 1.
  const std::vector<Case> cases = {
      {"leading numbers without tags",
       {{L"C:\\A\\02 Song.mp3"}, {L"C:\\A\\01 Intro.mp3"}},
       {L"01 Intro.mp3", L"02 Song.mp3"}},
      {"trailing numbers",
       {{L"C:\\A\\Song 2.mp3"}, {L"C:\\A\\Song 10.mp3"}, {L"C:\\A\\Song 1.mp3"}},
       {L"Song 1.mp3", L"Song 2.mp3", L"Song 10.mp3"}},
      {"names without numbers keep the list order",
       {{L"C:\\A\\Song.mp3"}, {L"C:\\A\\Intro.mp3"}},
       {L"Song.mp3", L"Intro.mp3"}},
      {"distinct track tags win over names",
       {{L"C:\\A\\01 x.mp3", CFileInfo::eTypeMp3, 0, 2}, {L"C:\\A\\02 y.mp3", CFileInfo::eTypeMp3, 0, 1}},
       {L"02 y.mp3", L"01 x.mp3"}},
      {"equal track tags fall back to the names' numbers",
       {{L"C:\\A\\b 2.mp3", CFileInfo::eTypeMp3, 0, 5}, {L"C:\\A\\a 1.mp3", CFileInfo::eTypeMp3, 0, 5}},
       {L"a 1.mp3", L"b 2.mp3"}},
      {"equal name numbers fall back to the names, case ignored",
       {{L"C:\\A\\zeta 1.mp3"}, {L"C:\\A\\Beta 1.mp3"}, {L"C:\\A\\alpha 3.mp3"}},
       {L"alpha 3.mp3", L"Beta 1.mp3", L"zeta 1.mp3"}},
  };
  for (const Case& c : cases) {
    // Names the case in the failure message, as all cases share the checks below.
    SCOPED_TRACE(c.what);
    CFileInfoArray titles;
    for (const TitleSpec& t : c.titles) titles.Add(MakeTitle(t));
    EXPECT_TRUE(album_lookup::OrderTitles(titles));
    EXPECT_EQ(Names(titles), c.expected);
  }
}

// The flag picks the end of the name: false reads a number at the start, true one at the end.
// Spaces around it are skipped, and -1 means that there is no number at that end, as in "Track 12
// live" read from the end.
TEST(AlbumLookup, NumbersOfNames) {
  EXPECT_EQ(album_lookup::NumberOfName(L"  07 Intro", false), 7);
  EXPECT_EQ(album_lookup::NumberOfName(L"Intro", false), -1);
  EXPECT_EQ(album_lookup::NumberOfName(L"Track 12  ", true), 12);
  EXPECT_EQ(album_lookup::NumberOfName(L"Track 12 live", true), -1);
  // Fourteen digits would overflow an int, so the value stops at 999999999.
  EXPECT_EQ(album_lookup::NumberOfName(L"99999999999999", false), 999999999);
}

// ---- the lookup over a list ------------------------------------------------------------------

TEST(AlbumLookup, WithoutConnectionOnlyTheMessageComes) {
  // Two titles with lengths, so that the missing connection is the only reason to refuse.
  FakeList list({{L"C:\\A\\01.mp3", CFileInfo::eTypeMp3, 1000}, {L"C:\\A\\02.mp3", CFileInfo::eTypeMp3, 1000}});
  FakeService service;
  service.connected = false;
  std::vector<int> ids;
  EXPECT_FALSE(album_lookup::RunLookup(service, list, ids));
  EXPECT_EQ(service.errors, (std::vector<UINT>{album_lookup::IDS_NO_INTERNET}));
  // The refusal comes before any query is made.
  EXPECT_TRUE(service.queries.empty());
}

TEST(AlbumLookup, ASingleTitleNeverReachesTheLookup) {
  // The title has a usable length; its being alone is what stops the lookup.
  FakeList list({{L"C:\\A\\01.mp3", CFileInfo::eTypeMp3, 240000}});
  FakeService service;
  std::vector<int> ids;
  EXPECT_FALSE(album_lookup::RunLookup(service, list, ids));
  EXPECT_EQ(service.errors, (std::vector<UINT>{album_lookup::IDS_TOO_FEW_TITLES}));
  EXPECT_TRUE(service.queries.empty());
}

TEST(AlbumLookup, AListWithoutAudioGetsTheMessageOfTooFewTitles) {
  // Two items, but no audio among them: the minimum applies to audio titles, not to list items.
  FakeList list({{L"C:\\A\\a.jpg", CFileInfo::eTypePicture}, {L"C:\\A\\b.jpg", CFileInfo::eTypePicture}});
  FakeService service;
  std::vector<int> ids;
  EXPECT_FALSE(album_lookup::RunLookup(service, list, ids));
  EXPECT_EQ(service.errors, (std::vector<UINT>{album_lookup::IDS_TOO_FEW_TITLES}));
}

TEST(AlbumLookup, FilesOfOneAlbumGetTheAnswerInTrackOrder) {
  // The titles are listed out of order on purpose, so that the table and the tags show whether
  // they were sorted first.
  FakeList list({{L"C:\\A\\02 Zwei.mp3", CFileInfo::eTypeMp3, 200000},
                 {L"C:\\A\\03 Drei.mp3", CFileInfo::eTypeMp3, 0},  // no length: no track of the answer
                 {L"C:\\A\\01 Eins.mp3", CFileInfo::eTypeMp3, 240000}});
  list.explorer = true;
  FakeService service;
  const SAlbumLookupResult answer = Answer(2);
  service.answer = &answer;
  std::vector<int> ids;
  EXPECT_TRUE(album_lookup::RunLookup(service, list, ids));
  EXPECT_TRUE(service.errors.empty());
  // The title without length counts in the question to the user, although the table leaves it out.
  EXPECT_EQ(service.confirmed, (std::vector<int>{3}));
  // 150, +18000, +15000: the query python computes for that table.
  ASSERT_EQ(service.queries.size(), 1u);
  // Sorted, the four-minute title comes first: 150 + 18000 = 18150, + 15000 = 33150. In list order
  // the middle offset would be 15150, and the id a different one.
  EXPECT_EQ(service.queries[0], PythonDiscId({150, 18150, 33150}));
  // The answer's tracks go in order to the titles that are in the table. "03 Drei.mp3" is not
  // among them and keeps its tags.
  EXPECT_EQ(service.written, (std::vector<std::wstring>{L"01 Eins.mp3=Titel 1|Die Band|Das Album",
                                                        L"02 Zwei.mp3=Titel 2|Die Band|Das Album"}));
  EXPECT_EQ(service.albumText, L"[Die Band] Das Album");
  EXPECT_EQ(list.refreshed, 1);
  EXPECT_TRUE(service.filesIni.empty());
}

TEST(AlbumLookup, AFailedLookupWritesNothing) {
  // The service has no answer set, so its LookUpDisc returns false.
  FakeList list({{L"C:\\A\\1.mp3", CFileInfo::eTypeMp3, 1000}, {L"C:\\A\\2.mp3", CFileInfo::eTypeMp3, 1000}});
  FakeService service;
  std::vector<int> ids;
  EXPECT_FALSE(album_lookup::RunLookup(service, list, ids));
  // One query shows that the lookup got as far as the service and failed there.
  EXPECT_EQ(service.queries.size(), 1u);
  EXPECT_TRUE(service.written.empty());
  EXPECT_TRUE(service.albumText.empty());
}

TEST(AlbumLookup, ALibraryViewWithOneSelectedTitleLooksUpItsAlbumAndCollectsTheIds) {
  // Just the first title is selected; the second, from another folder, must play no part.
  FakeList list({{L"C:\\A\\x.mp3", CFileInfo::eTypeMp3, 1000, 0, true, 4},
                 {L"C:\\B\\y.mp3", CFileInfo::eTypeMp3, 1000, 0, false, 5}});
  list.library = true;
  FakeService service;
  // The album arrives in reverse track order, so the sorting has something to do.
  service.libraryAlbum = {{L"C:\\A\\b.mp3", CFileInfo::eTypeMp3, 3000, 2, true, 21},
                          {L"C:\\A\\a.mp3", CFileInfo::eTypeMp3, 2000, 1, true, 20}};
  const SAlbumLookupResult answer = Answer(2);
  service.answer = &answer;
  std::vector<int> ids;
  EXPECT_TRUE(album_lookup::RunLookup(service, list, ids));
  // The library is asked once, with the selected title as the key to its album.
  EXPECT_EQ(service.libraryQueries, (std::vector<std::wstring>{L"C:\\A\\x.mp3"}));
  // The ids come in track order, 20 before 21, and belong to the album's titles; the selected
  // record's own id 4 is not among them.
  EXPECT_EQ(ids, (std::vector<int>{20, 21}));
  EXPECT_EQ(service.written.front(), L"a.mp3=Titel 1|Die Band|Das Album");
}

// Gives each test an empty folder for its "Files.ini".
class AlbumLookupFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/albumlookup";
    // Removes what an earlier run left, so that the values read back must come from this one.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ini_ = dir_ + "/Files.ini";
  }
  std::string dir_, ini_;
};

TEST_F(AlbumLookupFiles, TheTracksOfAnAudioCdAreNamedAndFilesIniKeepsTheirAlbum) {
  // Two tracks on drive D: (3), the CD drive.
  FakeList list({{L"D:\\Track01.cda", CFileInfo::eTypeCDTrack, 1000}, {L"D:\\Track02.cda", CFileInfo::eTypeCDTrack, 1000}});
  // The serial number decides the section of "Files.ini" that the album is stored under.
  for (CFileInfo* r : list.records) r->SetSerialNumber(0x1234ABCD);
  FakeService service;
  service.cdDrive = 3;
  // The drive supplies the query here. It does not match the one-second lengths above, so finding
  // it unchanged in the service proves that the lengths were not used.
  service.driveQuery = "0c000a02 2 150 1000 30";
  // The lookup gets the path in its mapped Windows form, while the check below opens the same file
  // by its host path.
  service.filesIni = sonvera::win32::HostToMappedPath(ini_);
  const SAlbumLookupResult answer = Answer(2);
  service.answer = &answer;
  std::vector<int> ids;
  EXPECT_TRUE(album_lookup::RunLookup(service, list, ids));
  // Drive 3 was derived from the D: of the paths.
  EXPECT_EQ(service.queriedDrive, 3);
  EXPECT_EQ(service.queries, (std::vector<std::string>{"0c000a02 2 150 1000 30"}));
  EXPECT_EQ(service.written.size(), 2u);
  // The section is the volume's serial number as a signed decimal.
  const std::string section = std::to_string(static_cast<long>(static_cast<int32_t>(0x1234ABCD)));
  bool ok = false;
  EXPECT_EQ(IniValue(ini_, section, "AlbumName", &ok), "Das Album");
  EXPECT_TRUE(ok);
  EXPECT_EQ(IniValue(ini_, section, "ArtistName"), "Die Band");
}

TEST(AlbumLookup, ACdWithDataFilesButNoTracksSaysSo) {
  FakeList list({{L"D:\\readme.txt", CFileInfo::eTypeUnknownExt}, {L"D:\\setup.exe", CFileInfo::eTypeUnknownExt}});
  FakeService service;
  // Makes D: the CD drive. That is why the message speaks of missing audio tracks and not of too
  // few titles, as for the pictures on C: above.
  service.cdDrive = 3;
  std::vector<int> ids;
  EXPECT_FALSE(album_lookup::RunLookup(service, list, ids));
  EXPECT_EQ(service.errors, (std::vector<UINT>{album_lookup::IDS_NO_AUDIO_TRACKS}));
}

TEST(AlbumLookup, ACdWithDataFilesUsesItsTracksByTheirLengths) {
  // The flags belong to positions, not to records: the swap below moves the data file to the front
  // but leaves the order of the flags as it is, so the one selected position then holds Track01.
  FakeList list({{L"D:\\Track01.cda", CFileInfo::eTypeCDTrack, 240000, 0, false},
                 {L"D:\\readme.txt", CFileInfo::eTypeUnknownExt, 0, 0, true},
                 {L"D:\\Track02.cda", CFileInfo::eTypeCDTrack, 240000, 0, false}});
  // The walk stops at the first track: the data file after it counts only
  // when it comes first.
  std::swap(list.records[0], list.records[1]);
  FakeService service;
  service.cdDrive = 3;
  const SAlbumLookupResult answer = Answer(2);
  service.answer = &answer;
  std::vector<int> ids;
  EXPECT_TRUE(album_lookup::RunLookup(service, list, ids));
  // The lookup itself selected both tracks and left the data file at the front unselected.
  EXPECT_EQ(list.selected, (std::vector<bool>{false, true, true}));
  ASSERT_EQ(service.queries.size(), 1u);
  // driveQuery is empty, so the offsets come from the lengths of the tracks: 150, then twice 18000
  // more.
  EXPECT_EQ(service.queries[0], PythonDiscId({150, 18150, 36150}));
}

TEST(AlbumLookup, OnlyOneLookupRunsAtATime) {
  contentview_test::FakeHost host;
  contentview_test::FakeFilesView view;
  FakeList list({{L"C:\\A\\1.mp3", CFileInfo::eTypeMp3, 1000}, {L"C:\\A\\2.mp3", CFileInfo::eTypeMp3, 1000}});
  FakeService service;
  const SAlbumLookupResult answer = Answer(2);
  service.answer = &answer;
  // Starts as true, so that the false expected below can only come from the inner call.
  bool second = true;
  // Runs inside the service's LookUpDisc, so the view is asked again while its first lookup has
  // not returned.
  service.during = [&] { second = view.LookUpAlbumOnline(nullptr, &list); };
  // The service is installed for the whole program. The former one must be back before this local
  // object is destroyed.
  IAlbumLookupService* before = SetAlbumLookupService(&service);
  std::vector<int> ids;
  EXPECT_TRUE(view.LookUpAlbumOnline(&ids, &list));
  SetAlbumLookupService(before);
  EXPECT_FALSE(second);
  // The refused call never got to the service.
  EXPECT_EQ(service.queries.size(), 1u);
  // The counter is back at its idle value after both the finished and the refused call.
  EXPECT_EQ(CContentViewFiles::GetAlbumLookupCounter(), -1);
}

TEST(AlbumLookup, TheProgramWithoutDiscDatabaseSaysThereIsNoConnection) {
  contentview_test::FakeHost host;
  contentview_test::FakeFilesView view;
  FakeList list({{L"C:\\A\\1.mp3", CFileInfo::eTypeMp3, 1000}, {L"C:\\A\\2.mp3", CFileInfo::eTypeMp3, 1000}});
  // No service is installed by this test, so the view uses whatever the program has by default.
  // The two titles are enough for a lookup, and the refusal is about the connection.
  EXPECT_FALSE(view.LookUpAlbumOnline(nullptr, &list));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, 62142u);
  // Compares the icon bits alone and leaves the rest of the style open.
  EXPECT_EQ(host.messages[0].second & MB_ICONERROR, static_cast<UINT>(MB_ICONERROR));
  // The resources are registered before their texts are loaded by id below.
  views::EnsureContextMenuResources();
  EXPECT_EQ(std::wstring(views::LoadViewString(62142)), L"Keine Verbindung zum Internet.");
  EXPECT_EQ(std::wstring(views::LoadViewString(60183)),
            L"Es wurde nicht genug Audiotitel f\u00fcr die freeDB-Abfrage ermittelt.");
}

}  // namespace

// ---- through the disc-lookup client ------------------------------------------------------------

namespace {

using sonvera::inet::testing::LoopbackServer;

// Decodes the value of a query parameter: "cddb+query" and "cddb%20query" both give "cddb query".
// A percent sign without two characters behind it is copied as it is.
std::string UrlDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Skips the two hex digits; the loop itself steps over the percent sign.
      i += 2;
    } else out += s[i];
  }
  return out;
}

// A CDDB server on 127.0.0.1 answering "cmd" from a table.
struct CddbServer {
  std::mutex mutex;
  std::map<std::string, std::string> replies;
  std::vector<std::string> commands;
  // Declared last, so that it is built after the mutex, the replies and the commands that its
  // handler uses, and destroyed before them.
  LoopbackServer server{[this](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string command;
    const std::string path = r.Path();
    const size_t at = path.find("cmd=");
    // The value starts four characters on, behind "cmd=", and runs to the next '&'. Without one
    // the count becomes huge, and substr stops at the end of the path.
    if (at != std::string::npos) command = UrlDecode(path.substr(at + 4, path.find('&', at) - at - 4));
    std::string reply;
    {
      std::lock_guard<std::mutex> lock(mutex);
      commands.push_back(command);
      auto found = replies.find(command);
      // A command missing from the table gets an error reply, so a query that differs in one digit
      // makes the lookup fail.
      reply = found == replies.end() ? "500 Command syntax error.\r\n" : found->second;
    }
    // Sent after the lock is released, so a slow connection does not hold up a test that reads the
    // commands.
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                 std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
  }};
};

// Keeps the fake program around the lookup but sends the disc query through the client to a
// server. The answer and during fields of the base have no effect here, as this LookUpDisc does
// not use them.
class ClientService : public FakeService {
 public:
  explicit ClientService(LONG port) {
    server.host = L"127.0.0.1", server.port = port, server.timeoutMs = 5000;
    // Every test asks the server: the client's cache of earlier answers goes.
    IViRozoVE_Manager* manager = nullptr;
    if (ViRozoVECreateManager(nullptr, &manager) == S_OK && manager != nullptr) {
      manager->ClearCache();
      manager->Release();
    }
  }
  bool LookUpDisc(const std::string& query, SAlbumLookupResult& result) override {
    queries.push_back(query);
    return album_lookup::LookUpDiscThroughClient(server, query, result);
  }
  album_lookup::SDiscLookupServer server;
};

TEST(AlbumLookup, TheFilesTableOfContentsFindsItsAlbumThroughTheDiscLookupClient) {
  CddbServer cddb;
  // Two titles of 4 and 3 minutes: the query python computes for them.
  const std::string query = PythonDiscId({150, 18150, 31650});
  // The reply and the read command name the disc by this id alone, not by the whole query.
  const std::string id = query.substr(0, 8);
  // The lookup takes two commands: the query returns category and id, and the read command uses
  // both to fetch the entry with its titles.
  cddb.replies["cddb query " + query] = "200 rock " + id + " Die Band / Das Album\r\n";
  cddb.replies["cddb read rock " + id] = "210 rock " + id + " CD database entry follows\r\n"
                                         "DISCID=" + id + "\r\nDTITLE=Die Band / Das Album\r\n"
                                         "DGENRE=Rock\r\nTTITLE0=Anfang\r\nTTITLE1=Gast / Ende\r\n.\r\n";
  FakeList list({{L"C:\\A\\2 b.mp3", CFileInfo::eTypeMp3, 180000}, {L"C:\\A\\1 a.mp3", CFileInfo::eTypeMp3, 240000}});
  ClientService service(cddb.server.Port());
  std::vector<int> ids;
  ASSERT_TRUE(album_lookup::RunLookup(service, list, ids));
  // "Gast / Ende" is split into the track's own artist and its title. "Anfang" has no such part
  // and takes the artist of the disc.
  EXPECT_EQ(service.written, (std::vector<std::wstring>{L"1 a.mp3=Anfang|Die Band|Das Album",
                                                        L"2 b.mp3=Ende|Gast|Das Album"}));
  EXPECT_EQ(service.albumText, L"[Die Band] Das Album");
  // The server's handler writes the commands under this mutex, so reading them needs it too.
  std::lock_guard<std::mutex> lock(cddb.mutex);
  ASSERT_FALSE(cddb.commands.empty());
  EXPECT_EQ(cddb.commands.front(), "cddb query " + query);
}

TEST(AlbumLookup, AnUnknownDiscIsAFailedLookup) {
  CddbServer cddb;
  // Same lengths as in the test before, so the same table. The reply is a proper "no match", not
  // the error that an unlisted command gets.
  cddb.replies["cddb query " + PythonDiscId({150, 18150, 31650})] = "202 No match found.\r\n";
  FakeList list({{L"C:\\A\\1.mp3", CFileInfo::eTypeMp3, 240000}, {L"C:\\A\\2.mp3", CFileInfo::eTypeMp3, 180000}});
  ClientService service(cddb.server.Port());
  std::vector<int> ids;
  EXPECT_FALSE(album_lookup::RunLookup(service, list, ids));
  // No match must leave the tags of the files as they were.
  EXPECT_TRUE(service.written.empty());
}

}  // namespace
