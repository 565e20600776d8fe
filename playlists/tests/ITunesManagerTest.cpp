// The iTunes application access over a recording stand-in of the
// application: what reaches it, the texts of its failures, the question
// before many files; and without an application the refusal.

#include "playlists/ITunesManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/PlaylistSource.h"
#include "playlists/PlaylistITunesXML.h"

namespace {

// The manager's failure texts land here too, although the hook is set through CPlaylistITunesXML.
// The text is copied, so it can be checked after the reporting call has returned.
std::vector<std::pair<UINT, std::wstring>> g_messages;
void CollectMessage(UINT id, const wchar_t* text) { g_messages.emplace_back(id, text); }

// One global record, because the manager makes the application and its playlists itself and a test
// never holds them. made minus gone is the number of living connections. An empty failingPath
// matches no real file, so nothing fails until a test sets it.
struct Recorded {
  std::vector<std::wstring> library;
  std::vector<std::pair<std::wstring, std::wstring>> playlistFiles;  // playlist, file
  std::vector<std::wstring> playlists;
  int made = 0;
  int gone = 0;
  HRESULT failFile = 0;
  std::wstring failingPath;
  HRESULT failCreate = 0;
} g_app;

class FakePlaylist : public IITunesPlaylist {
 public:
  explicit FakePlaylist(std::wstring name) : m_name(std::move(name)) {}
  HRESULT AddFile(const wchar_t* path) override {
    // The failing file is answered before it is recorded, so the list holds what was accepted.
    // failFile has to be set along with failingPath: at 0 the file would count as sent without
    // being recorded.
    if (g_app.failingPath == path) return g_app.failFile;
    g_app.playlistFiles.emplace_back(m_name, path);
    return 0;
  }

 private:
  std::wstring m_name;
};

class FakeApp : public IITunesApplication {
 public:
  FakeApp() { ++g_app.made; }
  ~FakeApp() override { ++g_app.gone; }
  HRESULT AddFileToLibrary(const wchar_t* path) override {
    if (g_app.failingPath == path) return g_app.failFile;
    g_app.library.emplace_back(path);
    return 0;
  }
  HRESULT CreatePlaylist(const wchar_t* name, IITunesPlaylist** out) override {
    // A refusal leaves out untouched, so the caller must look at the result first. On success the
    // new playlist passes to the caller; nothing here keeps a pointer to it.
    if (g_app.failCreate != 0) return g_app.failCreate;
    g_app.playlists.emplace_back(name);
    *out = new FakePlaylist(name);
    return 0;
  }
};

IITunesApplication* MakeFake() { return new FakeApp(); }

std::vector<int> g_asked;
bool g_answer = true;
std::vector<std::pair<int, int>> g_limits;
// Answers in place of the user. Count and limits are recorded before the answer, so a refused
// question is visible to the test as well.
bool Question(int count, int lower, int upper, UINT id) {
  EXPECT_EQ(id, CITunesManager::kStrAskCount);
  g_limits.emplace_back(lower, upper);
  g_asked.push_back(count);
  return g_answer;
}

// Reference counting does nothing because the tests keep the object on the stack. GetEntryFileInfo
// hands out a pointer into the vector, which holds until records changes; the index must lie below
// GetEntryCount.
class Playlist : public ISetupPlaylist {
 public:
  void AddRef() override {}
  void Release() override {}
  int GetEntryCount() override { return static_cast<int>(records.size()); }
  CFileInfo* GetEntryFileInfo(int index) override { return &records[static_cast<size_t>(index)]; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(L"Lieblinge"); }
  std::vector<CFileInfo> records;
};

CFileInfo Record(const wchar_t* path, UINT type) {
  CFileInfo record;
  record.SetPathText(path);
  record.SetFileType(type);
  return record;
}

// Points at an array of the running test and must be set before SyncLibrary, since LibraryTitles
// dereferences it.
CFileInfoArray* g_library = nullptr;
bool LibraryTitles(CFileInfoArray& out) {
  out.AppendCopies(*g_library);
  return true;
}

class ITunesManagerTest : public ::testing::Test {
 protected:
  // No factory is set here, so a test starts without the application and has to install MakeFake
  // itself.
  void SetUp() override {
    g_app = Recorded();
    g_messages.clear();
    g_asked.clear();
    g_limits.clear();
    g_answer = true;
    CPlaylistITunesXML::SetReportMessage(CollectMessage);
    CITunesManager::SetQuestion(Question);
  }
  // The hooks are static and would outlive the test; a factory left behind would give an
  // application to a test that expects none.
  void TearDown() override {
    CPlaylistITunesXML::SetReportMessage(nullptr);
    CITunesManager::SetQuestion(nullptr);
    CITunesManager::SetApplicationFactory(nullptr);
    CITunesManager::SetLibraryTitles(nullptr);
  }
};

TEST_F(ITunesManagerTest, WithoutTheApplicationNothingIsSentAndTheUserIsTold) {
  CITunesManager manager;
  EXPECT_FALSE(manager.Connect());
  EXPECT_FALSE(manager.IsConnected());
  EXPECT_FALSE(manager.AddFileToLibrary(L"C:\\Musik\\a.mp3", true));
  EXPECT_FALSE(manager.SyncLibrary());
  // One message each from Connect, AddFileToLibrary and SyncLibrary: the last two try to connect
  // on their own and report it again, while IsConnected stays silent.
  ASSERT_EQ(g_messages.size(), 3u);
  for (const auto& [id, text] : g_messages) {
    EXPECT_EQ(id, CITunesManager::kStrCannotStart);
    EXPECT_EQ(text.rfind(L"iTunes konnte leider nicht gestartet werden!", 0), 0u);
  }
  EXPECT_TRUE(SyncWithITunes(nullptr) == false);
}

TEST_F(ITunesManagerTest, FilesGoToTheLibraryAndFailuresShowTheirText) {
  CITunesManager::SetApplicationFactory(MakeFake);
  CITunesManager manager;
  ASSERT_TRUE(manager.Connect());
  ASSERT_TRUE(manager.Connect());  // kept
  EXPECT_EQ(g_app.made, 1);
  EXPECT_TRUE(manager.AddFileToLibrary(L"C:\\a.mp3", false));
  g_app.failingPath = L"C:\\b.mp3";
  struct Case {
    // Held as DWORD because the values lie above the range of a signed 32-bit HRESULT; the cast in
    // the loop turns them into negative failure codes.
    DWORD hr;
    std::wstring text;
  } cases[] = {
      {0x80004003, L"filePaths or iStatus is NULL. "},
      {0x80004005, L"An unexpected error occurred "},
      {0x80070057, L"filePaths is the wrong VARIANT type, or includes a file that would require conversion. "},
      {0xA0040202, L"This playlist has been deleted."},
      {0xA0040203, L"This playlist is read-only."},
      {0x80004001, L""},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    g_app.failFile = static_cast<HRESULT>(c.hr);
    EXPECT_FALSE(manager.AddFileToLibrary(L"C:\\b.mp3", false));
    // 0x80004001 has no text of its own: the call still returns false but shows nothing, so
    // silence is no sign of success.
    if (c.text.empty()) {
      EXPECT_TRUE(g_messages.empty());
    } else {
      ASSERT_EQ(g_messages.size(), 1u);
      EXPECT_EQ(g_messages[0].second, c.text);
    }
  }
  EXPECT_EQ(g_app.library, std::vector<std::wstring>{L"C:\\a.mp3"});
  EXPECT_TRUE(manager.AddFileToLibrary(L"C:\\c.mp3", true));
  // The second argument true ended the connection after the file and destroyed the application;
  // with false in the calls above it stayed open.
  EXPECT_FALSE(manager.IsConnected());
  EXPECT_EQ(g_app.gone, 1);
}

TEST_F(ITunesManagerTest, ManyFilesAreSentOnlyAfterTheQuestion) {
  CITunesManager::SetApplicationFactory(MakeFake);
  CITunesManager manager;
  // 40 is the lower limit itself, 41 the first count above it and 201 the first above the upper
  // limit of 200. No Connect comes first: SendFiles connects on its own.
  for (int count : {40, 41, 201}) {
    g_app.library.clear();
    CFileInfoArray files;
    for (int i = 0; i < count; ++i) {
      auto* record = new CFileInfo();
      record->SetPathText((L"C:\\m\\" + std::to_wstring(i) + L".mp3").c_str());
      files.Add(record);
    }
    g_asked.clear();
    manager.SendFiles(files, true);
    EXPECT_EQ(g_app.library.size(), static_cast<size_t>(count));
    EXPECT_EQ(g_asked, std::vector<int>{count});
  }
  // The question itself decides by the limits of sending files.
  for (const auto& limits : g_limits) EXPECT_EQ(limits, std::make_pair(40, 200));
  EXPECT_EQ(CITunesManager::Text(CITunesManager::kStrAskCount), L"Diese Aktion betrifft %i Dateien. Fortfahren?");
  // "No" sends nothing.
  g_answer = false;
  g_app.library.clear();
  CFileInfoArray files;
  auto* record = new CFileInfo();
  record->SetPathText(L"C:\\x.mp3");
  files.Add(record);
  manager.SendFiles(files, true);
  EXPECT_TRUE(g_app.library.empty());
}

TEST_F(ITunesManagerTest, APlaylistBecomesAUserPlaylist) {
  CITunesManager::SetApplicationFactory(MakeFake);
  CITunesManager manager;
  Playlist empty;
  // An empty playlist is refused before CreatePlaylist, so iTunes is left without an empty one.
  EXPECT_FALSE(manager.SendPlaylist(empty, true));
  EXPECT_TRUE(g_app.playlists.empty());
  Playlist playlist;
  playlist.records = {Record(L"C:\\1.mp3", CFileInfo::eTypeMp3), Record(L"C:\\2.mp3", CFileInfo::eTypeMp3),
                      Record(L"C:\\3.mp3", CFileInfo::eTypeMp3)};
  // The failing file stands in the middle to show that the send goes on: 1 and 3 arrive, one
  // message is shown for 2, and the result is still true.
  g_app.failingPath = L"C:\\2.mp3";
  g_app.failFile = static_cast<HRESULT>(0xA0040203);
  EXPECT_TRUE(manager.SendPlaylist(playlist, true));
  EXPECT_EQ(g_app.playlists, std::vector<std::wstring>{L"Lieblinge"});
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"Lieblinge", L"C:\\1.mp3"},
                                                                       {L"Lieblinge", L"C:\\3.mp3"}};
  EXPECT_EQ(g_app.playlistFiles, expected);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].second, L"This playlist is read-only.");
  // A playlist iTunes would not make.
  g_messages.clear();
  g_app.failCreate = static_cast<HRESULT>(0x80004003);
  EXPECT_FALSE(manager.SendPlaylist(playlist, true));
  ASSERT_EQ(g_messages.size(), 1u);
  // The same code 0x80004003 reads "filePaths or iStatus is NULL. " when a file is added, so the
  // text depends on the call that failed and not on the code alone.
  EXPECT_EQ(g_messages[0].second, L"iPlaylist is NULL.");
}

TEST_F(ITunesManagerTest, TheSynchronisationSendsTheAudioTitles) {
  CITunesManager::SetApplicationFactory(MakeFake);
  CFileInfoArray library;
  for (auto [path, type] : {std::pair{L"C:\\a.mp3", UINT(CFileInfo::eTypeMp3)}, std::pair{L"C:\\b.wav", UINT(CFileInfo::eTypeWav)},
                            std::pair{L"C:\\c.m4a", UINT(CFileInfo::eTypeAac)}, std::pair{L"C:\\d.ogg", UINT(CFileInfo::eTypeOgg)}}) {
    auto* record = new CFileInfo();
    record->SetPathText(path);
    record->SetFileType(type);
    library.Add(record);
  }
  g_library = &library;
  CITunesManager::SetLibraryTitles(LibraryTitles);
  CITunesManager manager;
  EXPECT_TRUE(manager.SyncLibrary());
  // The Ogg title is left out; the other three types arrive in the order of the library.
  EXPECT_EQ(g_app.library, (std::vector<std::wstring>{L"C:\\a.mp3", L"C:\\b.wav", L"C:\\c.m4a"}));
  EXPECT_FALSE(manager.IsConnected());
}

}  // namespace

namespace {

CFileInfoArray Titles(int count) {
  CFileInfoArray files;
  for (int i = 0; i < count; ++i) {
    auto* record = new CFileInfo();
    record->SetPathText((L"C:\\Klingel\\" + std::to_wstring(i) + L".mp3").c_str());
    files.Add(record);
  }
  return files;
}

}  // namespace

// The file lists' two iTunes commands: ringtones are asked for with their
// own limits; without the application the user is told and nothing is made;
// with it no ringtone can be made here (no AAC encoder), so nothing reaches
// it and the answer is no success. The plain send reaches the library.
TEST_F(ITunesManagerTest, RingtonesAreAskedForWithTheirLimitsAndNoneIsClaimed) {
  CFileInfoArray three = Titles(3);
  EXPECT_FALSE(HandFilesToITunes(three, true));
  // The limits arrive although no application can be started, so the question comes before the
  // connection. Three files lie below the lower limit of 5 and still pass through the hook.
  EXPECT_EQ(g_limits, (std::vector<std::pair<int, int>>{{5, 50}}));
  EXPECT_EQ(g_asked, std::vector<int>{3});
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, CITunesManager::kStrCannotStart);
  g_messages.clear();
  EXPECT_FALSE(HandFilesToITunes(three, false)) << "the application was not reached";
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].first, CITunesManager::kStrCannotStart);

  CITunesManager::SetApplicationFactory(MakeFake);
  g_messages.clear();
  g_limits.clear();
  EXPECT_FALSE(HandFilesToITunes(three, true));
  EXPECT_EQ(g_limits, (std::vector<std::pair<int, int>>{{5, 50}}));
  EXPECT_TRUE(g_app.library.empty());
  EXPECT_EQ(g_app.made, g_app.gone) << "the connection ends";
  // No: no connection at all.
  g_answer = false;
  const int made = g_app.made;
  EXPECT_FALSE(HandFilesToITunes(three, true));
  EXPECT_EQ(g_app.made, made);
  // An empty selection asks nothing.
  g_answer = true;
  // The answer is back to yes, so the false below comes from the empty selection and not from a
  // refusal.
  g_asked.clear();
  CFileInfoArray none;
  EXPECT_FALSE(HandFilesToITunes(none, true));
  EXPECT_TRUE(g_asked.empty());

  EXPECT_TRUE(HandFilesToITunes(three, false));
  EXPECT_EQ(g_app.library, (std::vector<std::wstring>{L"C:\\Klingel\\0.mp3", L"C:\\Klingel\\1.mp3", L"C:\\Klingel\\2.mp3"}));
  EXPECT_EQ(g_app.made, g_app.gone);
}
