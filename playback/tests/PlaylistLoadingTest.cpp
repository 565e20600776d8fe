// Loading playlist files of every kind into the player's playlist (files
// made by our writers and by python), and inserting records, folders and
// playlist files at a position with the file check and its question.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "appgui/InformationDlg.h"
#include "appgui/PlaylistEntry.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DynamicPlaylist.h"
#include "mainwindow/JorvoMainPlaylists.h"
#include "app/PlaylistFilesConnection.h"
#include "playback/PlaylistLoader.h"
#include "playback/SetupPlaylist.h"
#include "playlists/PlaylistJorvo.h"
#include "playlists/PlaylistM3U.h"

namespace {

// Shows the playlists an idle player: no crossfade and no playing deck, so deck positions in these
// tests come from the list operations alone.
struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

// The playlists reach this through SetFileInfoLibrary. Setting open to false makes EnsureOpen
// refuse, as a library that cannot be opened would; FlushFileInfo reports success without storing
// a thing.
struct Library final : IFileInfoLibrary {
  bool EnsureOpen() override { return open; }
  bool FlushFileInfo(CFileInfo&) override { return true; }
  bool open = true;
};

// The file-system manager's check as the program installs it, answering
// through a function of the test.
struct FunctionCheck final : media_detail::COrvelFM {
  bool ChecksFilesBeforePlay() const override { return true; }
  int CheckFileBeforePlay(CFileInfo* record, bool mayAsk, bool, const wchar_t* baseFolder) override {
    return answer(*record, mayAsk, baseFolder);
  }
  // Must be filled before the check is installed, since calling an empty std::function throws.
  // InstallCheck keeps that order.
  std::function<int(CFileInfo& record, bool mayAsk, const wchar_t* baseFolder)> answer;
};

// Gives each test a folder of its own and an empty list holding one reference. The library, the
// file check and the question handler are installed globally and reach back into the fixture or
// the running test, so TearDown takes them out again.
class PlaylistLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/playlist-loading-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run would spoil the tests that count on a file being missing, so the
    // folder is emptied before it is made anew.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    SetFileInfoLibrary(&library_);
    list_ = NewList();
  }
  void TearDown() override {
    // The list is released first, while the library and the check are still installed. Both point
    // at members of this fixture, and a question handler usually refers to locals of the test
    // body, so none of them may stay behind for the next test.
    list_->ReleaseReference();
    SetFileInfoLibrary(nullptr);
    media_detail::COrvelFM::SetInstance(nullptr);
    CSetupPlaylist::SetQuestionHandler(nullptr);
  }
  // Installs a manager whose check answers through `answer`.
  void InstallCheck(std::function<int(CFileInfo& record, bool mayAsk, const wchar_t* baseFolder)> answer) {
    check_.answer = std::move(answer);
    media_detail::COrvelFM::SetInstance(&check_);
  }
  // The caller owns the one reference taken here and gives it back with ReleaseReference.
  CSetupPlaylist* NewList() {
    auto* list = new CSetupPlaylist(&owner_, 7);
    list->AddReference();
    return list;
  }
  // Only translates the name; the file need not exist, which is how the tests name missing files
  // and files still to be written.
  std::wstring Mapped(const std::string& name) { return sonvera::win32::HostToMappedPath(dir_ + "/" + name); }
  // Cuts each wide character down to one char, so only ASCII paths come through unchanged.
  std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
  // A file with some bytes in the fixture folder; its mapped path.
  std::wstring Touch(const std::string& name) {
    // Makes the folders in between, so that a name such as "dir/sub/d2.wav" works at once. The
    // content is just four bytes: the file exists, but has no length or tags to read.
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + name).parent_path());
    std::ofstream(dir_ + "/" + name) << "RIFF";
    return Mapped(name);
  }
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps the CR LF line ends as given. Unlike Touch this makes no folders, so a
    // sub-folder must exist before a file is written into it.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }
  CFileInfo Record(const std::wstring& path) {
    CFileInfo r;
    r.SetPathText(path.c_str());
    r.SetFileType(CFileInfo::eTypeWav);
    // Everything else counts as a wave file, even a playlist or a .BMP, so tests that need another
    // type set it themselves. The length test keeps size() - 4 from wrapping around on a short
    // path.
    if (path.size() > 4 && path.substr(path.size() - 4) == L".jpg") r.SetFileType(CFileInfo::eTypePicture);
    return r;
  }
  // The file names (without extension) of the entries in list order.
  static std::string Names(CSetupPlaylist& list) {
    std::string s;
    for (int i = 0; i < list.GetCount(); ++i) {
      const std::wstring path = static_cast<const wchar_t*>(list.GetEntryFileInfo(i)->GetPath());
      // Without a backslash find_last_of gives npos, and npos + 1 is 0, so the whole path is taken
      // as the name. Otherwise "C:\x\a.wav" becomes "a.wav" here and "a" after the next line.
      std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
      name = name.substr(0, name.find(L'.'));
      if (!s.empty()) s += ' ';
      s += std::string(name.begin(), name.end());
    }
    return s;
  }
  int Python(const std::string& script) {
    const std::string file = dir_ + "/make.py";
    std::ofstream(file) << script;
    // The result is 0 only when the script ran to its end; a failed assert in python gives another
    // value, and the calling test fails with it.
    return std::system(("python3 " + file).c_str());
  }

  Owner owner_;
  Library library_;
  FunctionCheck check_;
  std::string dir_;
  CSetupPlaylist* list_ = nullptr;
};

TEST_F(PlaylistLoadingTest, EveryFormatLoadsItsEntriesInOrderWithTheDecksOnTheFirstTwo) {
  const std::wstring a = Touch("a.wav"), b = Touch("b.wav"), c = Touch("c.wav");
  // Our own writers: M3U, the own format and XSPF from a filled playlist.
  {
    CFileInfoArray records;
    for (const auto& p : {a, b, c}) records.Add(new CFileInfo(Record(p)));
    ASSERT_TRUE(CPlaylistM3U::Write(Mapped("ours.m3u").c_str(), records, false, nullptr));
    CSetupPlaylist* source = NewList();
    for (const auto& p : {a, b, c}) source->InsertFileAt(-1, Record(p));
    CPlaylistJorvo writer;
    ASSERT_TRUE(writer.SaveFrom(*source, Mapped("ours.ovpl").c_str(), OvPlaylist::CPlaylist::eFormatOv));
    ASSERT_TRUE(writer.SaveFrom(*source, Mapped("ours.xspf").c_str(), OvPlaylist::CPlaylist::eFormatXSPF));
    source->ReleaseReference();
  }
  // By hand: M3U with comments and a blank line, PLS with mixed-case keys
  // and a number left out.
  ASSERT_EQ(Python("a, b, c = r'" + Narrow(a) + "', r'" + Narrow(b) + "', r'" + Narrow(c) + "'\n"
                   "open(r'" + dir_ + "/hand.m3u', 'wb').write(('#EXTM3U\\r\\n#EXTINF:1,A\\r\\n' + a + "
                   "'\\r\\n\\r\\n' + b + '\\r\\n# note\\r\\n' + c + '\\r\\n').encode('cp1252'))\n"
                   "open(r'" + dir_ + "/hand.pls', 'wb').write(('[Playlist]\\r\\nfile1=' + a + '\\r\\nFile2=' + b + "
                   "'\\r\\nFILE4=' + c + '\\r\\nNumberOfEntries=3\\r\\n').encode('cp1252'))\n"),
            0);
  // The answer is what LoadPath returns. M3U and PLS give the number of entries taken, here 3,
  // while the own format and XSPF give 1 for a success although they hold the same three entries.
  struct Case {
    const char* file;
    int answer;
  } cases[] = {{"ours.m3u", 3}, {"hand.m3u", 3}, {"hand.pls", 3}, {"ours.ovpl", 1}, {"ours.xspf", 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    CSetupPlaylist* list = NewList();
    EXPECT_EQ(list->LoadPath(Mapped(k.file).c_str(), 0, nullptr, nullptr), k.answer);
    EXPECT_EQ(Names(*list), "a b c");
    EXPECT_EQ(list->GetDeckIndex(0), 0);
    EXPECT_EQ(list->GetDeckIndex(1), 1);
    EXPECT_FALSE(list->IsModified());
    EXPECT_TRUE(list->IsNamed());
    // Only the own format makes HasFile true. A list loaded from M3U, PLS or XSPF still takes the
    // path and counts as named, but has no file in this sense.
    EXPECT_EQ(list->HasFile(), std::string(k.file) == "ours.ovpl");
    EXPECT_TRUE(list->GetPath() == Mapped(k.file).c_str());
    list->ReleaseReference();
  }
}

TEST_F(PlaylistLoadingTest, ACueSheetLoadsItsTracksAsRegionsOfTheAudioFile) {
  // The FILE line of the sheet gives a bare name, so the audio file is put beside the sheet.
  Touch("live.wav");
  Write("live.cue",
        "TITLE \"Live\"\r\nFILE \"live.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 01:30:00\r\n  TRACK 03 AUDIO\r\n    INDEX 01 "
        "02:00:00\r\n");
  EXPECT_EQ(list_->LoadPath(Mapped("live.cue").c_str(), 0, nullptr, nullptr), 3);
  ASSERT_EQ(list_->GetCount(), 3);
  // Markers count in units of 100 ns, ten million to the second. INDEX times are minutes, seconds
  // and frames, so 01:30:00 is 90 seconds, or 900000000 units.
  const LONGLONG second = 10000000;
  EXPECT_EQ(list_->GetEntryFileInfo(0)->GetInMarker(), 0);
  EXPECT_EQ(list_->GetEntryFileInfo(0)->GetOutMarker(), 90 * second);
  // A track ends where the next one starts: the second runs from 90 to 120 seconds. The third has
  // no follower, so only its start is checked.
  EXPECT_EQ(list_->GetEntryFileInfo(1)->GetInMarker(), 90 * second);
  EXPECT_EQ(list_->GetEntryFileInfo(1)->GetOutMarker(), 120 * second);
  EXPECT_EQ(list_->GetEntryFileInfo(2)->GetInMarker(), 120 * second);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list_->GetEntryFileInfo(i)->IsRegion()) << i;
  EXPECT_EQ(list_->GetEntryFileInfo(1)->GetTitle(), OvOSAL::OvString(L"Two"));
}

TEST_F(PlaylistLoadingTest, AudioGoesAheadOfAPictureAndTheVisualSlotTakesThePicture) {
  const std::wstring p = Touch("p.jpg"), a = Touch("a.wav"), b = Touch("b.wav");
  // The picture is the first line of the file on purpose: file order would give "p a b", and the
  // load has to move it behind the audio.
  Write("mixed.m3u", Narrow(p) + "\r\n" + Narrow(a) + "\r\n" + Narrow(b) + "\r\n");
  EXPECT_EQ(list_->LoadPath(Mapped("mixed.m3u").c_str(), 0, nullptr, nullptr), 3);
  EXPECT_EQ(Names(*list_), "a b p");
  EXPECT_EQ(list_->GetDeckIndex(0), 0);
  EXPECT_EQ(list_->GetDeckIndex(1), 1);
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), 2);
}

TEST_F(PlaylistLoadingTest, ExtensionsOfTheOwnFormatMustBeLowerCaseTheOthersAnyCase) {
  const std::wstring a = Touch("a.wav");
  Write("upper.M3U", Narrow(a) + "\r\n");
  CSetupPlaylist* source = NewList();
  source->InsertFileAt(-1, Record(a));
  CPlaylistJorvo writer;
  // The format comes from the argument and not from the name, so the content is a proper playlist.
  // The refusal further down can then only be due to the upper-case extension.
  ASSERT_TRUE(writer.SaveFrom(*source, Mapped("own.OVPL").c_str(), OvPlaylist::CPlaylist::eFormatOv));
  source->ReleaseReference();
  Touch("x.wav");
  // This entry shows whether a refused load touches the list: LoadPath has to turn the name down
  // before it clears anything.
  list_->InsertFileAt(-1, Record(Mapped("x.wav")));
  EXPECT_EQ(list_->LoadPath(Mapped("own.OVPL").c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(Names(*list_), "x");  // not cleared
  EXPECT_EQ(list_->LoadPath(Mapped("upper.M3U").c_str(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(Names(*list_), "a");
  // A one-entry list has both decks on it.
  EXPECT_EQ(list_->GetDeckIndex(0), 0);
  EXPECT_EQ(list_->GetDeckIndex(1), 0);
}

TEST_F(PlaylistLoadingTest, WithoutTheLibraryTheLineReadersTakeNothing) {
  Write("l.m3u", Narrow(Touch("a.wav")) + "\r\n");
  // The fixture registered a pointer to library_, so the change takes effect at once. The wave
  // file does exist, which leaves the closed library as the only reason for the 0.
  library_.open = false;
  EXPECT_EQ(list_->LoadPath(Mapped("l.m3u").c_str(), 0, nullptr, nullptr), 0);
  EXPECT_EQ(list_->GetCount(), 0);
}

// Loading reads the file and changes nothing about it: a read-only list
// loads and stays read-only.
TEST_F(PlaylistLoadingTest, AReadOnlyOwnFormatFileLoadsAndStaysReadOnly) {
  CSetupPlaylist* source = NewList();
  source->InsertFileAt(-1, Record(Touch("a.wav")));
  CPlaylistJorvo writer;
  ASSERT_TRUE(writer.SaveFrom(*source, Mapped("ro.ovpl").c_str(), OvPlaylist::CPlaylist::eFormatOv));
  source->ReleaseReference();
  const std::string host = dir_ + "/ro.ovpl";
  // The missing write permission of the host file is what the Win32 layer has to report as the
  // read-only attribute. The load must neither need the permission nor give it back.
  std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  EXPECT_EQ(list_->LoadPath(Mapped("ro.ovpl").c_str(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(list_->GetCount(), 1);
  EXPECT_EQ(std::filesystem::status(host).permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
  EXPECT_NE(::GetFileAttributesW(Mapped("ro.ovpl").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(PlaylistLoadingTest, AnM3UInsertedIntoAFilledListGoesAfterThePositionAndTheListKeepsItsName) {
  const std::wstring x = Touch("x.wav"), y = Touch("y.wav");
  Write("in.m3u", Narrow(Touch("a.wav")) + "\r\n" + Narrow(Touch("b.wav")) + "\r\n");
  list_->InsertFileAt(-1, Record(x));
  list_->InsertFileAt(-1, Record(y));
  list_->SetTitle(L"Mine");
  CFileInfo m3u = Record(Mapped("in.m3u"));
  // Record made this a wave file; only with the playlist type is the file opened and its entries
  // inserted in its place.
  m3u.SetFileType(CFileInfo::eTypePlaylist);
  // InsertFile answers 0 for success, where LoadPath would give the count of 2. Position 0 is the
  // entry x, and the new entries follow it, so y moves from index 1 to 3.
  EXPECT_EQ(list_->InsertFile(m3u, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Names(*list_), "x a b y");
  EXPECT_EQ(list_->GetName(), OvOSAL::OvString(L"Mine"));
  EXPECT_TRUE(list_->GetPath().IsEmpty());
  EXPECT_TRUE(list_->IsModified());
  // On an empty list the same file is loaded: the list takes its path.
  CSetupPlaylist* empty = NewList();
  // The same call behaves differently on an empty list: it counts as a load, so the list takes
  // over the path instead of staying unnamed.
  EXPECT_EQ(empty->InsertFile(m3u, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(Names(*empty), "a b");
  EXPECT_TRUE(empty->GetPath() == Mapped("in.m3u").c_str());
  empty->ReleaseReference();
}

TEST_F(PlaylistLoadingTest, NestedPlaylistsAndFoldersExpandAtThePosition) {
  const std::wstring x = Touch("x.wav");
  Touch("dir/d1.wav");
  Touch("dir/sub/d2.wav");
  // No entry may come from this file, since a folder only gives the files whose type is known. It
  // is written after the wave files because Touch makes the folder.
  Write("dir/notes.xyz", "not media");
  CSetupPlaylist* inner = NewList();
  inner->InsertFileAt(-1, Record(Touch("o1.wav")));
  inner->InsertFileAt(-1, Record(Touch("o2.wav")));
  CPlaylistJorvo writer;
  ASSERT_TRUE(writer.SaveFrom(*inner, Mapped("inner.ovpl").c_str(), OvPlaylist::CPlaylist::eFormatOv));
  inner->ReleaseReference();
  list_->InsertFileAt(-1, Record(x));
  CFileInfo own = Record(Mapped("inner.ovpl"));
  own.SetFileType(CFileInfo::eTypePlaylist);
  // Position 1 is already past the only entry, and the two entries still land behind x.
  list_->InsertFile(own, 1, 0, nullptr, nullptr);
  EXPECT_EQ(Names(*list_), "x o1 o2");
  CFileInfo folder;
  // The folder record carries its path with a closing backslash.
  folder.SetPathText((Mapped("dir") + L"\\").c_str());
  folder.SetFileType(CFileInfo::eTypeFolder);
  // Expands the folder with its sub-folder behind entry 0. The earlier o1 and o2 are pushed from 1
  // and 2 to 3 and 4.
  list_->InsertFile(folder, 0, 0, nullptr, nullptr);
  EXPECT_EQ(Names(*list_), "x d1 d2 o1 o2");
}

// The file-system manager's play check answers as the program's does: no
// picture is played, preset and unknown types are not supported, any other
// file is usable when it is there.
int ProgramLikeCheck(CFileInfo& r, bool, const wchar_t*) {
  // 0 lets a file in and 1 refuses it. The type is judged before the file is looked for, so a
  // picture gets 1 even when it is there. That a photo still enters the list must therefore be the
  // work of the insertion.
  const UINT type = r.GetFileType();
  if (type == CFileInfo::eTypePicture || type == 28) return 1;
  if ((type >= 9 && type <= 14) || type < 2 || type > 38) return 1;
  return GetFileAttributesW(static_cast<const wchar_t*>(r.GetPath())) != INVALID_FILE_ATTRIBUTES ? 0 : 1;
}

TEST_F(PlaylistLoadingTest, ACheckedInsertionTakesThePhotosThatAreThereBesideTheTitles) {
  InstallCheck(ProgramLikeCheck);
  struct Case {
    const char* name;
    bool present;
    bool taken;
  } cases[] = {
      {"a.mp3", true, true},      // a title
      {"p.jpg", true, true},      // a photo: not played, but the list holds it
      {"q.BMP", true, true},      // a photo of the other kind, any case
      {"r.png", true, false},     // not a type the program knows
      {"s.aus", true, false},     // an effect preset: the play check refuses it
      {"gone.jpg", false, false}, // a photo whose file is not there
  };
  for (const Case& c : cases) {
    CSetupPlaylist* list = NewList();
    // Only the path is set, so the type has to come from the extension. The fixture's Record would
    // call "q.BMP" a wave file and the case would test nothing.
    CFileInfo record;
    record.SetPathText((c.present ? Touch(c.name) : Mapped(c.name)).c_str());
    list->InsertRecord(record, 0, CSetupPlaylist::eInsertCheck, nullptr);
    EXPECT_EQ(list->GetCount(), c.taken ? 1 : 0) << c.name;
    list->ReleaseReference();
  }
  // The batch insertion of drops and menus checks every file: the titles go
  // ahead of the photos, the rest stays out.
  CFileInfoArray records;
  // The loop above has already made the files marked present, so mapping the names is enough here.
  for (const Case& c : cases) {
    auto* record = new CFileInfo;
    record->SetPathText(Mapped(c.name).c_str());
    records.Add(record);
  }
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 0);
  EXPECT_EQ(Names(*list_), "a p q");
  // The visual slot stands on p, the first picture, at index 1 behind the only title.
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), 1);
  // A playlist file loaded as the main window loads one (checked, kept in
  // the cache): its photos stay in the list, after its titles.
  list_->Clear();
  Write("photos.m3u", Narrow(Mapped("p.jpg")) + "\r\n" + Narrow(Mapped("a.mp3")) + "\r\n" + Narrow(Mapped("gone.jpg")) +
                          "\r\n" + Narrow(Mapped("q.BMP")) + "\r\n");
  // Four lines give 3 because gone.jpg is refused. The photo p is the first line of the file, yet
  // ends up behind the title a.
  EXPECT_EQ(list_->LoadPath(Mapped("photos.m3u").c_str(), 8450, nullptr, nullptr), 3);
  EXPECT_EQ(Names(*list_), "a p q");
  EXPECT_EQ(list_->GetDeckIndex(0), 0);
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), 1);
}

TEST_F(PlaylistLoadingTest, TheFileCheckRefusesMissingFilesAndItsCancelStopsTheInsertion) {
  const std::wstring a = Touch("a.wav"), m = Mapped("missing.wav"), b = Touch("b.wav");
  std::vector<std::wstring> asked;
  // The check below captures this by reference, so a later assignment changes its answer without
  // installing it again.
  int answer = 1;
  InstallCheck([&](CFileInfo& r, bool mayAsk, const wchar_t*) {
    const std::wstring path = static_cast<const wchar_t*>(r.GetPath());
    // Any other file is accepted at once, so asked collects nothing but attempts on the missing
    // one.
    if (path != m) return 0;
    if (mayAsk) asked.push_back(path);
    return answer;
  });
  EXPECT_EQ(list_->InsertRecord(Record(m), 0, CSetupPlaylist::eInsertCheck, nullptr), 1);
  // The check still runs and still refuses, but is told not to ask. That is why both calls answer
  // 1 while asked holds a single path.
  EXPECT_EQ(list_->InsertRecord(Record(m), 0, CSetupPlaylist::eInsertCheck | CSetupPlaylist::eInsertNoQuestions,
                                nullptr),
            1);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(list_->GetCount(), 0);
  // Unchecked, a missing file goes in.
  EXPECT_EQ(list_->InsertRecord(Record(m), 0, 0, nullptr), 0);
  EXPECT_EQ(list_->GetCount(), 1);
  // Takes the unchecked entry out again, so that the batch below starts from an empty list.
  list_->RemoveEntryAt(0, true);
  // The batch insertion checks every file: the missing one is skipped;
  // when the user cancels there, the rest is not inserted.
  CFileInfoArray records;
  for (const auto& p : {a, m, b}) records.Add(new CFileInfo(Record(p)));
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 0);
  EXPECT_EQ(Names(*list_), "a b");
  list_->Clear();
  answer = 3;
  // The batch answers 0 even though it was cut short. The entry a, inserted before the cancel,
  // stays, and b is never reached, so only the list's content shows what happened.
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 0);
  EXPECT_EQ(Names(*list_), "a");
}

// A record whose path is marked relative (record flag 0x10) names its file
// in the list's folder: a checked insertion takes the file name over into
// the folder of the list's own path and asks no file check; the mark alone,
// without the check, changes nothing, and an unmarked record still meets
// the check.
TEST_F(PlaylistLoadingTest, ACheckedInsertionResolvesAPathMarkedRelativeInTheListsFolder) {
  // Both paths end in the same file name, but only the one in Listen exists. The entry's path
  // therefore tells whether the insertion moved the record into the list's folder.
  const std::wstring inList = Touch("Listen/lied.wav");
  const std::wstring elsewhere = Mapped("anderswo/lied.wav");
  CFileInfo own;
  own.SetPathText(Mapped("Listen/meine.ovpl").c_str());
  own.SetFileType(CFileInfo::eTypePlaylist);
  // Gives the list a path of its own without loading anything. Its folder, Listen, is the one a
  // marked record is resolved in; the playlist file itself is never written.
  list_->SetOwnRecord(own);
  int checks = 0;
  InstallCheck([&](CFileInfo&, bool, const wchar_t*) {
    ++checks;
    return 1;  // refuses whatever it is asked about
  });
  struct Case {
    DWORD recordFlags;
    DWORD insertFlags;
    int answer;
    std::wstring path;  // of the inserted entry; empty: nothing inserted
    int checks;
  };
  // The first two rows turn "anderswo\lied.wav" into "Listen\lied.wav" without a single check. The
  // third keeps the path, as no check was asked for. The last is unmarked, so the check runs once
  // and its refusal keeps the list empty.
  const std::vector<Case> cases = {
      {0x10, CSetupPlaylist::eInsertCheck, 0, inList, 0},
      {0x10, CSetupPlaylist::eInsertCheck | CSetupPlaylist::eInsertNoQuestions, 0, inList, 0},
      {0x10, 0, 0, elsewhere, 0},
      {0, CSetupPlaylist::eInsertCheck, 1, L"", 1},
  };
  for (const Case& c : cases) {
    // Puts both flag words into one number for the failure text: the row with mark 0x10 and no
    // insert flags shows as 16000.
    SCOPED_TRACE(c.recordFlags * 1000 + c.insertFlags);
    // Drops the entries but not the list's own path, which the following rows need again.
    list_->Clear();
    checks = 0;
    CFileInfo record = Record(elsewhere);
    record.SetFlagsWord(c.recordFlags);
    EXPECT_EQ(list_->InsertRecord(record, 0, c.insertFlags, nullptr), c.answer);
    EXPECT_EQ(checks, c.checks);
    ASSERT_EQ(list_->GetCount(), c.path.empty() ? 0 : 1);
    if (!c.path.empty()) {
      EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list_->GetEntryFileInfo(0)->GetPath())), c.path);
    }
  }
}

TEST_F(PlaylistLoadingTest, TheInstalledFileCheckPutsAFoundFileInUnderItsNewPath) {
  // The file-system manager's check as the program installs it: it found
  // the missing file in a sub-folder of the folder it was given.
  struct MovedCheck final : media_detail::COrvelFM {
    bool ChecksFilesBeforePlay() const override { return true; }
    int CheckFileBeforePlay(CFileInfo* record, bool mayAsk, bool, const wchar_t* baseFolder) override {
      base = baseFolder;
      asked = mayAsk;
      if (std::wstring(static_cast<const wchar_t*>(record->GetPath())) != missing) return ePlayUsable;
      // The new path is written into the caller's record, and the insertion has to use the record
      // as it is after the check. With any other answer the path stays as it was.
      if (answer == ePlayUsable) record->SetPathText(found.c_str());
      return answer;
    }
    std::wstring missing, found, base;
    bool asked = false;
    int answer = ePlayUsable;
  } check;
  // This file is never made; only the one in Sub is. An entry under the old path would therefore
  // show that the check's change was lost.
  check.missing = Mapped("gone.wav");
  std::filesystem::create_directories(dir_ + "/Sub");
  check.found = Touch("Sub/gone.wav");
  media_detail::COrvelFM::SetInstance(&check);
  EXPECT_EQ(list_->InsertRecord(Record(check.missing), 0, CSetupPlaylist::eInsertCheck, nullptr), 0);
  // Without eInsertNoQuestions the check is allowed to ask.
  EXPECT_TRUE(check.asked);
  // An unnamed list: the entry's own folder is where the file is looked for.
  EXPECT_EQ(check.base, check.missing.substr(0, check.missing.find_last_of(L'\\') + 1));
  ASSERT_EQ(list_->GetCount(), 1);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(list_->GetEntryFileInfo(0)->GetPath())), check.found);
  // The user's cancel is the insertion's 2, anything else not usable its 1.
  check.answer = media_detail::COrvelFM::ePlayCancelled;
  // A checked insertion has three results: 0 for inserted, 1 for refused and 2 for cancelled.
  // Neither of the two calls here adds an entry, so the count stays at the one inserted above.
  EXPECT_EQ(list_->InsertRecord(Record(check.missing), 0, CSetupPlaylist::eInsertCheck, nullptr), 2);
  check.answer = media_detail::COrvelFM::ePlayRemoveEntry;
  EXPECT_EQ(list_->InsertRecord(Record(check.missing), 0, CSetupPlaylist::eInsertCheck, nullptr), 1);
  EXPECT_EQ(list_->GetCount(), 1);
  // The check is a local of this test and is gone before TearDown runs, so it must be taken out
  // while it still exists.
  media_detail::COrvelFM::SetInstance(nullptr);
}

TEST_F(PlaylistLoadingTest, ManyFilesAreAskedAboutAndNoStopsTheInsertion) {
  CFileInfoArray records;
  // 41 is the smallest batch that is asked about; the second half of the test shows that 40 go in
  // silently.
  for (int i = 0; i < 41; ++i) records.Add(new CFileInfo(Record(Touch("f" + std::to_string(i) + ".wav"))));
  std::vector<int> counts;
  int reply = 7;  // IDNO
  CSetupPlaylist::SetQuestionHandler([&](UINT id, int count) {
    EXPECT_EQ(id, 62377u);
    counts.push_back(count);
    return reply;
  });
  // The question comes before the first insertion, so a "no" leaves the list empty and the batch
  // answers 2.
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 2);
  EXPECT_EQ(list_->GetCount(), 0);
  EXPECT_EQ(list_->InsertRecords(records, -1, CSetupPlaylist::eInsertNoCountQuestion), 0);
  EXPECT_EQ(list_->GetCount(), 41);
  // One question with the count 41 came from the first call; eInsertNoCountQuestion kept the
  // second one silent.
  EXPECT_EQ(counts, std::vector<int>{41});
  // Forty files are not asked about.
  CFileInfoArray forty;
  // The records are copied because the array still holds its own after being inserted.
  for (int i = 0; i < 40; ++i) forty.Add(new CFileInfo(*records.GetAt(i)));
  // The list already has 41 entries and grows to 81. Still no question comes, so it is the size of
  // the batch that counts and not that of the list.
  EXPECT_EQ(list_->InsertRecords(forty, -1, 0), 0);
  EXPECT_EQ(counts.size(), 1u);
}

TEST_F(PlaylistLoadingTest, CDTracksWaitForTheConversionAndInsertNothingDirectly) {
  CFileInfoArray records;
  CFileInfo track;
  track.SetPathText(L"D:\\Track01.cda");
  track.SetFileType(CFileInfo::eTypeCDTrack);
  records.Add(new CFileInfo(track));
  // 3 tells the caller that the batch holds CD tracks which must be converted first. The record's
  // type decides this; no file of that name is made here.
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 3);
  EXPECT_EQ(list_->GetCount(), 0);
}

TEST_F(PlaylistLoadingTest, InsertingMovesTheDecksWithTheirEntriesAndKeepsPicturesLast) {
  const std::wstring a = Touch("a.wav"), b = Touch("b.wav"), c = Touch("c.wav");
  list_->InsertRecord(Record(a), 0, 0, nullptr);
  // With eInsertAfter the entry goes behind the position given; without it, as for c below, it
  // goes in front.
  list_->InsertRecord(Record(b), 0, CSetupPlaylist::eInsertAfter, nullptr);
  list_->SetCurrentIndex(0, 0);
  // Index -1 leaves the second deck without an entry, so the next insertion can show how an empty
  // deck is filled.
  list_->SetCurrentIndex(-1, 1);
  list_->InsertRecord(Record(c), 0, 0, nullptr);
  EXPECT_EQ(Names(*list_), "c a b");
  // Deck 0 stood on a and follows it from index 0 to 1. Deck 1 had no entry and takes the new c at
  // index 0.
  EXPECT_EQ(list_->GetDeckIndex(0), 1);
  EXPECT_EQ(list_->GetDeckIndex(1), 0);
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), -1);
  // A picture at position 0 goes after the audio, audio at the end goes
  // before the pictures.
  list_->InsertRecord(Record(Touch("p1.jpg")), 0, 0, nullptr);
  // Position 10 lies past the end of the list. The entry becomes the last audio file at index 3,
  // and the picture with its visual slot moves from 3 to 4.
  list_->InsertRecord(Record(Touch("d.wav")), 10, 0, nullptr);
  EXPECT_EQ(Names(*list_), "c a b d p1");
  EXPECT_EQ(list_->GetDeckIndex(CSetupPlaylist::kVisualSlot), 4);
  for (int i = 0; i < list_->GetCount(); ++i) {
    // GetEntryAt hands out a reference, which the loop gives back with Release. The position
    // stored in each entry must match its index after all the moving.
    CPlaylistEntry* e = list_->GetEntryAt(i);
    EXPECT_EQ(e->m_nListPosition, i);
    e->Release();
  }
}

TEST_F(PlaylistLoadingTest, ASecondEqualPhotoIsAskedAboutAndNoRemovesTheOlderCopy) {
  const std::wstring p = Touch("p.jpg");
  // The handler answers with Win32 button codes: 7 is IDNO and 6 is IDYES.
  int reply = 7;
  int asked = 0;
  CSetupPlaylist::SetQuestionHandler([&](UINT id, int) {
    EXPECT_EQ(id, 62424u);
    ++asked;
    return reply;
  });
  list_->InsertRecord(Record(p), 0, 0, nullptr);
  // The new photo lands right behind its equal, and eInsertPhotoCheck brings up the question. With
  // "no" one copy is left, with "yes" further down both stay.
  list_->InsertRecord(Record(p), 0, CSetupPlaylist::eInsertAfter | CSetupPlaylist::eInsertPhotoCheck, nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(list_->GetCount(), 1);
  reply = 6;
  list_->InsertRecord(Record(p), 0, CSetupPlaylist::eInsertAfter | CSetupPlaylist::eInsertPhotoCheck, nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(list_->GetCount(), 2);
}

TEST_F(PlaylistLoadingTest, EqualPhotosThatBecomeNeighboursByARemovalAreAskedAbout) {
  const std::wstring p = Touch("p.jpg"), q = Touch("q.jpg");
  int reply = 7;
  int asked = 0;
  CSetupPlaylist::SetQuestionHandler([&](UINT id, int) {
    EXPECT_EQ(id, 62424u);
    ++asked;
    return reply;
  });
  // Position 99 always means the end here. The photos alternate so that no equal ones are
  // neighbours yet.
  for (const std::wstring& photo : {p, q, p, q}) list_->InsertRecord(Record(photo), 99, 0, nullptr);
  ASSERT_EQ(Names(*list_), "p q p q");
  EXPECT_EQ(asked, 0);
  // Kept ("Ja"): the two stay side by side.
  reply = 6;
  CPlaylistEntry* second = list_->GetEntryAt(3);
  // Taking the last q away leaves "p q p", where equal photos still do not touch, so nothing is
  // asked.
  list_->RemoveEntriesById({second->GetSequenceNumber()}, true);
  second->Release();
  EXPECT_EQ(asked, 0) << "no equal photos met";
  CPlaylistEntry* middle = list_->GetEntryAt(1);
  // Now the q between the two p goes, and its neighbours meet. The removal itself has to bring up
  // the question that an insertion asks only with eInsertPhotoCheck.
  list_->RemoveEntriesById({middle->GetSequenceNumber()}, true);
  middle->Release();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Names(*list_), "p p");
  // "Nein": one of the two goes.
  list_->InsertRecord(Record(q), 1, 0, nullptr);
  ASSERT_EQ(Names(*list_), "p q p");
  reply = 7;
  // Removing by index must ask just as removing by sequence number does. With "no" the list
  // shrinks by two: the q that was removed and one of the equal photos.
  list_->RemoveEntryAt(1, true);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Names(*list_), "p");
  CSetupPlaylist::SetQuestionHandler(nullptr);
}

TEST_F(PlaylistLoadingTest, TheNameSearchFindsTheInsertPosition) {
  for (const char* n : {"a", "c", "d"}) list_->InsertRecord(Record(Touch(std::string(n) + ".wav")), 99, 0, nullptr);
  struct Case {
    const wchar_t* name;
    // The names a, c and d stand at 0, 1 and 2. A new name gets the index of the first larger one:
    // "cc" falls between c and d, so 2, and "e" goes to the end at 3. An equal name gives the
    // position of its equal, and case does not matter.
    int position;
  } cases[] = {{L"b", 1}, {L"a", 0}, {L"A", 0}, {L"e", 3}, {L"0", 0}, {L"cc", 2}};
  for (const Case& k : cases) EXPECT_EQ(list_->FindInsertPositionByName(k.name, 0, 3), k.position) << k.name;
}

}  // namespace

namespace {

// Saving, the M3U export and the playlist cache.
class PlaylistSavingTest : public PlaylistLoadingTest {
 protected:
  CFileInfo Titled(const std::wstring& path, const wchar_t* title, LONGLONG ms) {
    CFileInfo r = Record(path);
    if (title) r.SetTitle(title);
    // Stream lengths count in units of 100 ns, 10000 to the millisecond. A null title leaves the
    // record's title unset, which the export must cope with.
    r.SetStreamLength(ms * 10000);
    return r;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so comparing the content does not
    // tell a missing file from an empty one.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }
  // Gives 0 when the file is well-formed and, with a schema, also valid. It needs xmllint on the
  // machine, and its messages are thrown away, so only the result tells of a failure.
  int XmlLint(const std::string& name, const std::string& schema = "") {
    std::string cmd = "xmllint --noout ";
    if (!schema.empty()) cmd += "--schema " + schema + " ";
    return std::system((cmd + dir_ + "/" + name + " 2>/dev/null").c_str());
  }
};

TEST_F(PlaylistSavingTest, TheM3UExportIsReadBackByPythonLineForLine) {
  const std::wstring a = Touch("music/a.wav"), b = Touch("b.wav");
  list_->InsertRecord(Titled(a, L"A", 215900), 0, 0, nullptr);
  list_->InsertRecord(Titled(b, nullptr, 61000), 1, 0, nullptr);
  EXPECT_TRUE(list_->IsModified());
  EXPECT_EQ(list_->ExportM3U(Mapped("full.m3u").c_str(), false, nullptr), 1);
  // A successful export counts as saving: it clears the modified flag.
  EXPECT_FALSE(list_->IsModified());
  EXPECT_EQ(list_->ExportM3U(Mapped("names.m3u").c_str(), true, nullptr), 1);
  // python splits the lines, checks each ends with CR LF and prints them
  // joined by "|".
  const std::string script =
      "import sys\n"
      "for name in ('full.m3u', 'names.m3u'):\n"
      "    data = open(r'" + dir_ + "/' + name, 'rb').read()\n"
      "    assert data.endswith(b'\\r\\n') and not data.startswith(b'\\xef\\xbb\\xbf')\n"
      "    lines = data.decode('cp1252').split('\\r\\n')[:-1]\n"
      "    assert all('\\n' not in l for l in lines)\n"
      "    open(r'" + dir_ + "/' + name + '.txt', 'w').write('|'.join(lines))\n";
  ASSERT_EQ(Python(script), 0);
  // 215900 ms becomes 215, so the length is cut to whole seconds and not rounded to 216. A record
  // without a title keeps the comma with nothing behind it.
  EXPECT_EQ(Read("full.m3u.txt"), "#EXTM3U|#EXTINF:215,A|" + Narrow(a) + "|#EXTINF:61,|" + Narrow(b));
  EXPECT_EQ(Read("names.m3u.txt"), "#EXTM3U|#EXTINF:215,A|a.wav|#EXTINF:61,|b.wav");
}

TEST_F(PlaylistSavingTest, PicturesAreSkippedWithOneNoticeAndAnEmptyListWritesNoFile) {
  std::vector<UINT> notices;
  CSetupPlaylist::SetNoticeHandler([&](UINT id, int) {
    notices.push_back(id);
    return 1;
  });
  // An empty list is no failure: the answer is 1, though no file is made.
  EXPECT_EQ(list_->ExportM3U(Mapped("empty.m3u").c_str(), false, nullptr), 1);
  EXPECT_FALSE(Exists("empty.m3u"));
  for (const char* n : {"p1.jpg", "p2.jpg", "p3.jpg"}) list_->InsertRecord(Record(Touch(n)), 99, 0, nullptr);
  // The collector is shared by both exports and remembers that the notice was shown. Three
  // pictures and two runs therefore give one notice.
  CMultiReq collector;
  EXPECT_EQ(list_->ExportM3U(Mapped("pictures.m3u").c_str(), false, &collector), 1);
  EXPECT_EQ(list_->ExportM3U(Mapped("pictures.m3u").c_str(), false, &collector), 1);
  EXPECT_EQ(notices, std::vector<UINT>{64210});
  EXPECT_EQ(Read("pictures.m3u").find("#EXTM3U"), std::string::npos);
  // Without a collector nothing is shown.
  EXPECT_EQ(list_->ExportM3U(Mapped("pictures.m3u").c_str(), false, nullptr), 1);
  EXPECT_EQ(notices.size(), 1u);
  // The handler refers to the local notices, and TearDown does not reset the notice handler, so it
  // has to go here.
  CSetupPlaylist::SetNoticeHandler(nullptr);
  // A path that cannot be made: no file, the export fails and the list
  // keeps its changes.
  list_->SetModified(true);
  EXPECT_EQ(list_->ExportM3U(Mapped("no/such/folder/x.m3u").c_str(), false, nullptr), 0);
  EXPECT_FALSE(Exists("no/such/folder/x.m3u"));
  EXPECT_TRUE(list_->IsModified());
}

TEST_F(PlaylistSavingTest, SavingWritesListOrderAndXmllintAcceptsBothFormats) {
  for (auto [n, ms] : {std::pair{"a.wav", 3000}, {"b.wav", 5000}, {"c.wav", 4000}})
    list_->InsertRecord(Titled(Touch(n), nullptr, ms), 99, 0, nullptr);
  // Sorting by length with false puts the longest first: 5000, 4000 and 3000 ms give b, c, a. The
  // order shown now differs from the list order a, b, c, so the test can tell which of them is
  // written.
  list_->SetSort(CSetupPlaylist::eSortLength, false);
  ASSERT_EQ(Names(*list_), "b c a");
  EXPECT_TRUE(list_->SaveAs(Mapped("saved.ovpl").c_str(), false, 1));
  EXPECT_TRUE(list_->HasFile());
  EXPECT_FALSE(list_->IsModified());
  EXPECT_TRUE(list_->GetPath() == Mapped("saved.ovpl").c_str());
  EXPECT_EQ(Names(*list_), "b c a");  // still sorted
  EXPECT_TRUE(list_->SaveFormat(Mapped("saved.xspf").c_str()));
  // Saving as XSPF takes the own-format file away from the list again, the counterpart of HasFile
  // after loading.
  EXPECT_FALSE(list_->HasFile());
  EXPECT_EQ(XmlLint("saved.ovpl"), 0);
  EXPECT_EQ(XmlLint("saved.xspf", std::string(PLAYBACK_SOURCE_ROOT) + "/playlists/tests/data/xspf-1.xsd"), 0);
  for (const char* file : {"saved.ovpl", "saved.xspf"}) {
    CSetupPlaylist* back = NewList();
    // Both files give a, b, c, the order of insertion: the sort belongs to the view and is not
    // saved.
    EXPECT_EQ(back->LoadPath(Mapped(file).c_str(), 0, nullptr, nullptr), 1) << file;
    EXPECT_EQ(Names(*back), "a b c") << file;
    back->ReleaseReference();
  }
  // A writer that fails leaves the flags as they were.
  list_->SetModified(true);
  EXPECT_FALSE(list_->SaveAs(Mapped("no/such/folder/x.ovpl").c_str(), false, 1));
  EXPECT_TRUE(list_->IsModified());
  // The path is still that of the last save that worked, the XSPF file.
  EXPECT_TRUE(list_->GetPath() == Mapped("saved.xspf").c_str());
}

TEST_F(PlaylistSavingTest, TheCacheSharesOnePlaylistPerPathUntilTheLastRelease) {
  CSetupPlaylist* source = NewList();
  source->InsertFileAt(-1, Record(Touch("a.wav")));
  CPlaylistJorvo writer;
  ASSERT_TRUE(writer.SaveFrom(*source, Mapped("A.ovpl").c_str(), 1));
  source->ReleaseReference();
  CSetupPlaylist *first = nullptr, *second = nullptr, *third = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(first, &owner_, Mapped("A.ovpl").c_str(), 0, nullptr, nullptr, 1));
  ASSERT_EQ(first->GetCount(), 1);
  // Another spelling of the same path finds it without reading a file.
  std::filesystem::remove(dir_ + "/A.ovpl");
  std::wstring upper = Mapped("a.OVPL");
  ASSERT_TRUE(CSetupPlaylist::Load(second, &owner_, upper.c_str(), 0, nullptr, nullptr, 1));
  EXPECT_EQ(first, second);
  // Each Load adds a reference for its caller, and both must be released before the cache lets the
  // playlist go.
  EXPECT_EQ(first->GetRefCount(), 2);
  second->ReleaseReference();
  first->ReleaseReference();
  // Gone after the last release: the file is read again (and is missing now).
  EXPECT_FALSE(CSetupPlaylist::Load(third, &owner_, Mapped("A.ovpl").c_str(), 0, nullptr, nullptr, 1));
  EXPECT_EQ(third, nullptr);
  // Kept in the cache without a file when asked to.
  ASSERT_TRUE(CSetupPlaylist::Load(third, &owner_, Mapped("A.ovpl").c_str(), CSetupPlaylist::eInsertKeepInCache,
                                   nullptr, nullptr, 1));
  CSetupPlaylist* again = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(again, &owner_, Mapped("A.ovpl").c_str(), 0, nullptr, nullptr, 1));
  EXPECT_EQ(again, third);
  again->ReleaseReference();
  third->ReleaseReference();
}

TEST_F(PlaylistSavingTest, RenamingMovesTheCachedPlaylistAndSaveToGoesThroughTheCache) {
  CSetupPlaylist *old = nullptr, *other = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(old, &owner_, Mapped("old.ovpl").c_str(), CSetupPlaylist::eInsertKeepInCache,
                                   nullptr, nullptr, 1));
  ASSERT_TRUE(CSetupPlaylist::Load(other, &owner_, Mapped("new.ovpl").c_str(), CSetupPlaylist::eInsertKeepInCache,
                                   nullptr, nullptr, 1));
  old->SetTitle(L"old");
  // Both names are in the cache at this point. The renamed playlist takes over the new path, and
  // the one that had it before can no longer be saved, so that two playlists never write to one
  // file.
  CSetupPlaylist::RenameCached(Mapped("old.ovpl").c_str(), Mapped("new.ovpl").c_str());
  EXPECT_FALSE(other->IsSavable());
  EXPECT_TRUE(old->GetPath() == Mapped("new.ovpl").c_str());
  // The playlist is named after its file: the title follows the new name.
  EXPECT_STREQ(static_cast<const wchar_t*>(old->GetName()), L"new");
  CSetupPlaylist* found = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(found, &owner_, Mapped("new.ovpl").c_str(), 0, nullptr, nullptr, 1));
  EXPECT_EQ(found, old);
  found->ReleaseReference();
  // A null new name takes the playlist out from under its path. The object lives on through the
  // reference held here, but has no file left to be saved to.
  CSetupPlaylist::RenameCached(Mapped("new.ovpl").c_str(), nullptr);
  EXPECT_FALSE(old->IsSavable());
  old->ReleaseReference();
  other->ReleaseReference();

  // SaveTo another path fills that path's cached playlist and writes it.
  list_->InsertRecord(Record(Touch("a.wav")), 99, 0, nullptr);
  list_->InsertRecord(Record(Touch("b.wav")), 99, 0, nullptr);
  CSetupPlaylist* shown = nullptr;
  ASSERT_TRUE(CSetupPlaylist::Load(shown, &owner_, Mapped("target.ovpl").c_str(),
                                   CSetupPlaylist::eInsertKeepInCache, nullptr, nullptr, 1));
  EXPECT_TRUE(list_->SaveTo(Mapped("target.ovpl").c_str(), false));
  EXPECT_TRUE(list_->HasFile());
  // The holder of the cached playlist sees the new entries at once, without loading again.
  EXPECT_EQ(Names(*shown), "a b");
  EXPECT_TRUE(shown->HasFile());
  shown->ReleaseReference();
  // A fresh list loaded by path reads the file itself, which shows that SaveTo wrote it and did
  // not just fill the cache.
  CSetupPlaylist* back = NewList();
  EXPECT_EQ(back->LoadPath(Mapped("target.ovpl").c_str(), 0, nullptr, nullptr), 1);
  EXPECT_EQ(Names(*back), "a b");
  back->ReleaseReference();
}

}  // namespace

namespace {

TEST_F(PlaylistLoadingTest, ThePlaylistRecordsOfABatchExpandThroughTheInstalledLoader) {
  CSetupPlaylist* inner = NewList();
  inner->InsertFileAt(-1, Record(Touch("o1.wav")));
  inner->InsertFileAt(-1, Record(Touch("o2.wav")));
  CPlaylistJorvo writer;
  ASSERT_TRUE(writer.SaveFrom(*inner, Mapped("inner.ovpl").c_str(), 1));
  inner->ReleaseReference();
  CFileInfo own = Record(Mapped("inner.ovpl"));
  own.SetFileType(CFileInfo::eTypePlaylist);
  CFileInfoArray records;
  records.Add(new CFileInfo(Record(Touch("a.wav"))));
  records.Add(new CFileInfo(own));
  records.Add(new CFileInfo(Record(Touch("b.wav"))));
  // Without a loader a playlist record expands to nothing.
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 0);
  EXPECT_EQ(Names(*list_), "a b");
  list_->Clear();
  // Playlist records in a batch are expanded by a global loader. It uses the owner it is given, so
  // it is removed right after the call, before the fixture ends.
  InstallPlaylistLoader(&owner_);
  EXPECT_EQ(list_->InsertRecords(records, -1, 0), 0);
  RemovePlaylistLoader();
  EXPECT_EQ(GetPlaylistLoader(), nullptr);
  // The record list puts a playlist's entries after the other records.
  EXPECT_EQ(Names(*list_), "a b o1 o2");
}

}  // namespace

namespace {

// A library query over a table of rows (file id, name) the test changes.
struct Rows final : IDynamicPlaylistRows {
  explicit Rows(struct Query& q) : query(q) {}
  bool Execute(int maxRows) override;
  // The index starts at -1, so NextRow has to be called once before any row is read, and it
  // answers false past the last one.
  bool NextRow() override { return ++at < int(taken.size()); }
  bool GetFileID(int& id) override {
    id = taken[size_t(at)].first;
    // An id of 0 or less counts as having none.
    return id > 0;
  }
  bool GetChangeTime(SYSTEMTIME&) override { return false; }
  bool FillFileInfo(CFileInfo& record) override;
  struct Query& query;
  std::vector<std::pair<int, std::wstring>> taken;
  int at = -1;
};

struct Query final : IDynamicPlaylistSource {
  void AddRef() override { ++refs; }
  // Only counts: the query lives on the test's stack and must not delete itself. The count has to
  // be back at 0 when the playlist is gone.
  void Release() override { --refs; }
  OvOSAL::OvString GetTitle() override { return L"Favoriten"; }
  int GetMaxCount() override { return max; }
  IDynamicPlaylistRows* OpenQuery() override { return fails ? nullptr : new Rows(*this); }
  std::vector<std::pair<int, std::wstring>> rows;
  int max = 0;
  int refs = 0;
  bool fails = false;
};

bool Rows::Execute(int maxRows) {
  // Works on a copy, so a change of the query's rows shows only in the next run. A maximum of 0
  // means no limit; with 2, three rows are cut to the first two.
  taken = query.rows;
  if (maxRows > 0 && int(taken.size()) > maxRows) taken.resize(size_t(maxRows));
  return true;
}

bool Rows::FillFileInfo(CFileInfo& record) {
  record.SetPathText(taken[size_t(at)].second.c_str());
  record.SetFileType(CFileInfo::eTypeWav);
  record.SetFileID(taken[size_t(at)].first);
  return true;
}

TEST_F(PlaylistLoadingTest, ADynamicPlaylistFollowsItsQueryAndTheDecksStayOnTheirEntries) {
  Query query;
  query.rows = {{7, Touch("7.wav")}, {9, Touch("9.wav")}};
  CSetupPlaylist* list = nullptr;
  ASSERT_TRUE(CSetupPlaylist::GetDynamicPlaylist(list, &owner_, &query, 0, 3));
  EXPECT_TRUE(list->IsDynamic());
  EXPECT_EQ(list->GetName(), OvOSAL::OvString(L"Favoriten"));
  EXPECT_EQ(Names(*list), "7 9");
  // An entry without a file id joins; the deck stands on 9.
  list->InsertRecord(Record(Touch("loose.wav")), 99, 0, nullptr);
  // Puts deck 0 on the entry with id 9, at index 1. After the refresh that entry is at index 2,
  // and the deck has to follow it instead of keeping the number.
  list->SetCurrentIndex(1, 0);
  query.rows = {{7, Mapped("7.wav")}, {8, Touch("8.wav")}, {9, Mapped("9.wav")}};
  EXPECT_TRUE(list->RefreshIfDynamic());
  // The loose entry is gone because no row of the query stands for it, and 8 has been put in
  // between.
  EXPECT_EQ(Names(*list), "7 8 9");
  EXPECT_EQ(list->GetDeckIndex(0), 2);
  EXPECT_FALSE(list->IsModified());
  for (int i = 0; i < list->GetCount(); ++i) {
    CPlaylistEntry* e = list->GetEntryAt(i);
    EXPECT_EQ(e->m_nListPosition, i);
    e->Release();
  }
  // The same query gives the same cached playlist.
  CSetupPlaylist* again = nullptr;
  ASSERT_TRUE(CSetupPlaylist::GetDynamicPlaylist(again, &owner_, &query, 0, 3));
  EXPECT_EQ(again, list);
  again->ReleaseReference();
  // A maximum keeps the first rows only; a reversed query reverses the list.
  query.max = 2;
  ASSERT_TRUE(list->SetDynamicSource(&query, 0));
  query.rows = {{9, Mapped("9.wav")}, {8, Mapped("8.wav")}, {7, Mapped("7.wav")}};
  EXPECT_TRUE(list->RefreshDynamic(0));
  // Three rows come in the order 9, 8, 7 and the maximum of 2 cuts off the last. Entries already
  // in the list are put into the query's order.
  EXPECT_EQ(Names(*list), "9 8");
  // A query that cannot be built keeps the entries and answers false.
  query.fails = true;
  // The failure is noticed before any entry is dropped, so a query that fails for a while does not
  // empty the list.
  EXPECT_FALSE(list->RefreshDynamic(0));
  EXPECT_EQ(Names(*list), "9 8");
  list->ReleaseReference();
  // The playlist must have given back each reference it took, also those from setting the same
  // source a second time.
  EXPECT_EQ(query.refs, 0);
}

}  // namespace

namespace {

TEST_F(PlaylistSavingTest, TheControllersPlaylistFileOperationsReachThePlayersPlaylists) {
  IJorvoPlaylistFiles* files = InstallPlaylistFiles(&owner_);
  ISetupPlaylist* temporary = files->CreateTemporaryPlaylist();
  // A new temporary playlist without entries has nothing worth saving; the two files added below
  // change that.
  EXPECT_TRUE(files->HasNothingToSave(*temporary));
  CFileInfoArray records;
  records.Add(new CFileInfo(Record(Touch("a.wav"))));
  records.Add(new CFileInfo(Record(Touch("b.wav"))));
  ASSERT_TRUE(temporary->AppendFiles(records, 64));
  EXPECT_FALSE(files->HasNothingToSave(*temporary));
  EXPECT_TRUE(files->IsModified(*temporary));
  // Saved by extension: the own format, XSPF and M3U.
  EXPECT_TRUE(files->SaveTo(*temporary, Mapped("c.ovpl").c_str()));
  EXPECT_TRUE(files->SaveTo(*temporary, Mapped("c.xspf").c_str()));
  EXPECT_TRUE(files->SaveTo(*temporary, Mapped("c.m3u").c_str()));
  EXPECT_FALSE(files->IsModified(*temporary));
  for (const char* name : {"c.ovpl", "c.xspf", "c.m3u"}) {
    // Record knows no playlist extensions, so the type is set by hand before loading.
    CFileInfo record = Record(Mapped(name));
    record.SetFileType(CFileInfo::eTypePlaylist);
    ISetupPlaylist* loaded = files->LoadPlaylist(record, 8450, 1);
    ASSERT_NE(loaded, nullptr) << name;
    EXPECT_EQ(loaded->GetEntryCount(), 2) << name;
    EXPECT_FALSE(files->IsDynamic(*loaded));
    files->Clear(*loaded);
    EXPECT_EQ(loaded->GetEntryCount(), 0);
    // LoadPlaylist hands out a reference, as CreateTemporaryPlaylist does, and the caller releases
    // it.
    loaded->Release();
  }
  temporary->Release();
  // Comes last, after the final use of the files pointer and the release of the playlists obtained
  // through it.
  RemovePlaylistFiles();
}

}  // namespace
