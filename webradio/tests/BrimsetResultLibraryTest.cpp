// The song scan's result list over a library in a private Firebird server:
// the query finds the song-scan recordings (source 103) added after the
// scan's engine was made, with their genre, and nothing else; the list
// shows them once and its watch tells it when the library takes another,
// so a song shows while the scan runs; a double click plays the row.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "views/tests/CoreTestSupport.h"
#include "views/tests/FilesListTestSupport.h"
#include "webradio/recording/BrimsetEngine.h"
#include "webradio/recording/BrimsetResultList.h"

namespace {

using namespace ovdba;

struct Song {
  std::wstring path;
  int source;
  std::wstring text;
  DWORD fileFlags = 0;
};

class BrimsetResultLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    static fileslist_test::IniFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    // No skin here: the list's image lists stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    InstallDBDesign();
    db = sonvera::dbtest::NewDatabase("brimset");
    CDBDesign design;
    design.VerifyDBObjects(db);
    writer = Connect();
    reader = Connect();
  }
  void TearDown() override {
    CSkinImageListMgr::SetErrorReporter(nullptr);
    views_test::PumpPending();
    for (CDBAccess* access : {writer, reader})
      if (access != nullptr) access->Release();
  }
  CDBAccess* Connect() {
    auto* access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(sonvera::dbtest::OtherAttachment(db));
    return access;
  }
  void Write(const std::vector<Song>& songs) {
    IOVDBWrite* raw = nullptr;
    ASSERT_EQ(CWrite::Create(*writer, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    const std::wstring folder = Path(L"");
    const std::wstring root = folder.substr(0, 3);
    wchar_t name[MAX_PATH] = {}, fileSystem[MAX_PATH] = {};
    DWORD serial = 0;
    ASSERT_TRUE(::GetVolumeInformationW(root.c_str(), name, MAX_PATH, &serial, nullptr, nullptr, fileSystem, MAX_PATH));
    for (const Song& song : songs) {
      write->SetPath(Path(song.path).c_str());
      // The volume the test's folder lies on, as the library keeps it.
      write->SetLocation(ovdbvlLocalFixedHD);
      write->SetVolumeSerial(serial);
      write->SetVolumeName(name);
      write->SetFilesystemName(fileSystem);
      write->SetDirectoryType(0);
      write->SetLastWriteTime(&written);
      write->SetFilesize(1000);
      write->SetTitle(L"Titel");
      write->SetSource(song.source, song.text.c_str());
      if (song.fileFlags != 0) write->AddFileFlags(song.fileFlags);
      ASSERT_EQ(write->Execute(), 0) << sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(writer->GetLastErrorText()));
    }
    ASSERT_EQ(write->Commit(), 0) << sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(writer->GetLastErrorText()));
  }
  // A file of the test's folder under its name in the program's paths.
  static std::wstring Path(const std::wstring& name) {
    return sonvera::win32::HostToMappedPath(sonvera::testing::TestRoot() + "/brimset-results") + L"\\" + name;
  }
  // Seconds since 1970 after the library's clock passed a whole second.
  static int64_t NextSecond() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    return now;
  }

  IBPP::Database db;
  CDBAccess* writer = nullptr;
  CDBAccess* reader = nullptr;
};

// Only the song scan's recordings after the start, not hidden, in the
// order they were added, each with the genre the library keeps.
TEST_F(BrimsetResultLibrary, TheQueryFindsTheScansNewRecordingsWithTheirGenres) {
  Write({{L"Alt - Vorher.mp3", 103, L"Jazz"}});
  const int64_t start = NextSecond();
  Write({
      {L"Anna - Eins.mp3", 103, L"Pop Rock"},
      {L"Sendung.mp3", 104, L"Sender"},
      {L"Versteckt - Lied.mp3", 103, L"Pop Rock", 0x20},
      {L"Lied.mp3", 0, L""},
  });
  Write({{L"Bert - Zwei.mp3", 103, L"Jazz Funk"}});
  std::vector<CBrimsetResultListbox::Row> rows;
  ASSERT_TRUE(CBrimsetResultListbox::QueryLibrary(reader, start, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].path, Path(L"Anna - Eins.mp3"));
  EXPECT_EQ(rows[0].genre, L"Pop Rock");
  EXPECT_NE(rows[0].fileId, 0);
  EXPECT_EQ(rows[1].path, Path(L"Bert - Zwei.mp3"));
  EXPECT_EQ(rows[1].genre, L"Jazz Funk");
  // Everything is older than a start after it.
  ASSERT_TRUE(CBrimsetResultListbox::QueryLibrary(reader, NextSecond(), rows));
  EXPECT_TRUE(rows.empty());
}

// The list over the library: the rows of the query once each, the
// overlay told whether it is empty; a recording the library takes later
// is announced by the watch and shows at the next reload; a double click
// asks to play that row with the list as playlist.
TEST_F(BrimsetResultLibrary, TheListShowsEachSongOnceAndHearsTheLibrarysNewOnes) {
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  ASSERT_NE(engine, nullptr);
  // The engine was made before the songs came.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Write({{L"Anna - Eins.mp3", 103, L"Pop Rock"}, {L"Sendung.mp3", 104, L""}});
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"results", WS_POPUP | WS_VISIBLE, 50, 50, 500, 300, nullptr,
                              nullptr));
  auto* list = new CBrimsetResultListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&parent, 2976, 0, 0, 480, 280), 0);
  list->SetConnection(reader);
  struct Hints : IBrimsetShadowHint {
    std::vector<bool> told;
    void ShowShadow(bool show) override { told.push_back(show); }
  } shadow;
  std::vector<bool>& hints = shadow.told;
  list->AddShadowHintListener(&shadow);
  CDBAccess* watcher = Connect();
  list->SetConnection(watcher);
  constexpr UINT kChanged = WM_APP + 0x77;
  ASSERT_TRUE(list->WatchLibrary(parent.GetSafeHwnd(), kChanged));
  list->SetConnection(reader);
  list->Reload();
  EXPECT_EQ(list->GetRowTexts(), std::vector<std::wstring>{L"Anna - Eins  (Pop Rock)"});
  ASSERT_EQ(hints, std::vector<bool>{false});
  list->Reload();
  EXPECT_EQ(list->GetRowCount(), 1);

  // The library takes the next song: the watch posts its message.
  Write({{L"Bert - Zwei.mp3", 103, L"Jazz"}});
  bool told = false;
  EXPECT_TRUE(views_test::PumpUntil(
      [&] {
        watcher->GetDatabase()->DispatchEvents();
        MSG m;
        if (::PeekMessageW(&m, parent.GetSafeHwnd(), kChanged, kChanged, PM_REMOVE)) told = true;
        return told;
      },
      30000));
  list->Reload();
  EXPECT_EQ(list->GetRowTexts(), (std::vector<std::wstring>{L"Anna - Eins  (Pop Rock)", L"Bert - Zwei  (Jazz)"}));

  // Command 35221 looks again (nothing new: nothing doubled).
  list->OnCommand(CBrimsetResultListbox::ID_REFRESH);
  EXPECT_EQ(list->GetRowCount(), 2);

  // A double click on the second row plays it with the list as playlist.
  IPlaylist* played = nullptr;
  int deck = -1;
  auto before = CBrimsetResultListbox::PlayFocusedRequest();
  CBrimsetResultListbox::PlayFocusedRequest() = [&](IPlaylist* playlist, int d) {
    played = playlist;
    deck = d;
    return true;
  };
  COV_OVTLCViewItem* second = list->GetNextSiblingItem(list->GetChildItem(nullptr));
  ASSERT_NE(second, nullptr);
  list->OnItemDblClick(second, POINT{10, 10});
  CBrimsetResultListbox::PlayFocusedRequest() = before;
  EXPECT_EQ(played, static_cast<IPlaylist*>(list));
  EXPECT_EQ(deck, 0);
  EXPECT_EQ(list->GetCurrentItem(), second);

  list->StopWatching();
  list->Release();
  watcher->Release();
  parent.DestroyWindow();
}

// The commands the list's owner takes: each reaches the list's menu
// listener and not the file list (a delete taken by the listener leaves
// the row and its file); any other command, and one the listener refuses,
// is the list's own.
TEST_F(BrimsetResultLibrary, TheOwnersCommandsGoToTheListsMenuListeners) {
  // The engine was made before the song came (the list shows what came
  // after the engine was made; a first engine made by the reload below
  // would be younger than the song).
  ASSERT_NE(CBrimsetEngine::GetInstance(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  Write({{L"Carla - Drei.mp3", 103, L"Soul"}});
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"results", WS_POPUP | WS_VISIBLE, 50, 50, 500, 300, nullptr,
                              nullptr));
  auto* list = new CBrimsetResultListbox();
  list->AddRef();
  ASSERT_EQ(list->Create(&parent, 2976, 0, 0, 480, 280), 0);
  list->SetConnection(reader);
  list->Reload();
  ASSERT_EQ(list->GetRowCount(), 1);
  list->SelectAll(true);
  struct Listener : IListenerContentViewMenu {
    int OnContentViewCommand(UINT id, CContentView*) override {
      heard.push_back(id);
      return take ? 1 : 0;
    }
    std::vector<UINT> heard;
    bool take = true;
  } listener;
  list->AddMenuListener(&listener);
  const std::vector<UINT> owners = {32785, 32787, 35023, 35024, 35172, 35174, 35175, 35228, 35277, 57632, 57634, 57637};
  for (UINT id : owners) {
    EXPECT_TRUE(CBrimsetResultListbox::IsListenerCommand(id)) << id;
    EXPECT_EQ(list->OnCommand(id), 1) << id;
  }
  EXPECT_EQ(listener.heard, owners);
  EXPECT_EQ(list->GetRowCount(), 1) << "the file list deleted the row the listener took";
  // The list's own: the refresh and select-all never reach the listener.
  listener.heard.clear();
  for (UINT id : {static_cast<UINT>(CBrimsetResultListbox::ID_REFRESH), 57642u}) {
    EXPECT_FALSE(CBrimsetResultListbox::IsListenerCommand(id)) << id;
    list->OnCommand(id);
  }
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_EQ(list->GetRowCount(), 1);
  list->RemoveMenuListener(&listener);
  list->Release();
  parent.DestroyWindow();
}

}  // namespace
