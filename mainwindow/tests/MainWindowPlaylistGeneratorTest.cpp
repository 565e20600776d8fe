// The generator's road through the main window, headless on the default
// skin: the window refuses while no generator is installed; an installed
// one gets the start songs and the dialog flag of each caller (the file
// lists' "Automatische Playliste erzeugen...", the play engine's message
// 1411 with its posted record, which the window releases); a list it
// makes reaches the tab-view layer, which names the playlist file by the
// moods or the first title.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/MainWindowInstall.h"
#include "mainwindow/MainWindowPanes.h"
#include "mainwindow/MainWindowPlaylistGenerator.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "views/ContentViewFiles.h"
#include "views/ContentViewHost.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

CRaradaDoApp& App() { return mwtest::App("plgen"); }

CFileInfo* NewRecord(const wchar_t* path, const wchar_t* artist, const wchar_t* title) {
  auto* record = new CFileInfo();
  record->SetPathText(path);
  if (artist != nullptr) record->SetArtist(artist);
  if (title != nullptr) record->SetTitle(title);
  return record;
}

class Moods : public IGeneratedPlaylistParameters {
 public:
  explicit Moods(std::vector<int> moods) : m_moods(std::move(moods)) {}
  std::vector<int> GetMoods() const override { return m_moods; }

 private:
  std::vector<int> m_moods;
};

// A generator that answers a fixed list and records each call.
class FakeGenerator : public IMainWindowPlaylistGenerator {
 public:
  struct Call {
    bool ask;
    std::wstring source;              // the record's path, empty for none
    std::vector<std::wstring> list;   // the list's paths; "-" for no list
    LONG sourceReferences = 0;
  };
  bool Generate(bool ask, CFileInfo* source, const CFileInfoArray* sourceList, CFileInfoArray& files,
                std::unique_ptr<IGeneratedPlaylistParameters>& parameters) override {
    Call call{ask, {}, {}};
    if (source != nullptr) {
      call.source = static_cast<const wchar_t*>(source->GetPath().ToString());
      call.sourceReferences = source->GetRefCount();
    }
    if (sourceList == nullptr) call.list.push_back(L"-");
    for (int i = 0; sourceList != nullptr && i < sourceList->GetCount(); ++i)
      call.list.push_back(static_cast<const wchar_t*>(sourceList->GetAt(i)->GetPath().ToString()));
    calls.push_back(call);
    for (const auto& [path, artist, title] : answer) files.Add(NewRecord(path.c_str(), artist.c_str(), title.c_str()));
    parameters = std::make_unique<Moods>(moods);
    return files.GetCount() > 0;
  }
  std::vector<Call> calls;
  std::vector<std::tuple<std::wstring, std::wstring, std::wstring>> answer;
  std::vector<int> moods;
};

// The concrete window with the tab-view layer's save recorded instead of
// written (the main controller's files have their own tests).
class RecordingWindow : public CJorvoGUI_Sonvera {
 public:
  bool SaveGeneratedPlaylist(CFileInfoArray& files, const IGeneratedPlaylistParameters& parameters) override {
    std::vector<std::wstring> paths;
    for (int i = 0; i < files.GetCount(); ++i)
      paths.push_back(static_cast<const wchar_t*>(files.GetAt(i)->GetPath().ToString()));
    saved.push_back(paths);
    names.push_back(GeneratedPlaylistName(files, parameters));
    return true;
  }
  std::vector<std::vector<std::wstring>> saved;
  std::vector<std::wstring> names;
};

// A files view whose selection is a list of paths.
class FakeFilesView : public CContentViewFiles {
 public:
  int CollectSelectedFiles(CFileInfoArray& files, void*, int, int, int append) override {
    if (append == 0) files.RemoveAll();
    for (const std::wstring& path : selection) files.Add(NewRecord(path.c_str(), L"A", L"T"));
    return selection.empty() ? 0 : 1;
  }
  std::vector<std::wstring> selection;
};
FakeFilesView g_filesView;

// The tab container's pane: a plain child window whose page shows the view.
class FakeTabContainer : public IMainWindowPane {
 public:
  CWnd* GetWnd() override { return &m_window; }
  bool Make(CWnd* parent, UINT id, const RECT& rect) override {
    if (m_window.GetSafeHwnd() != nullptr) return true;
    return m_window.CreateEx(0, AfxRegisterWndClass(0), L"tabs", WS_CHILD, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent->GetSafeHwnd(),
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))) != FALSE;
  }
  CContentView* GetCurrentContentView() override { return &g_filesView; }

 private:
  CWnd m_window;
};
std::unique_ptr<IMainWindowPane> MakeFakeTabContainer(CGUIBase_TabView&) { return std::make_unique<FakeTabContainer>(); }

class MainWindowPlaylistGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
  }
  void TearDown() override {
    SetMainWindowPlaylistGenerator(nullptr);
    Pump();
  }
  std::unique_ptr<RecordingWindow> Open() {
    auto window = std::make_unique<RecordingWindow>();
    EXPECT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    return window;
  }
  FakeGenerator generator;
};

}  // namespace

TEST_F(MainWindowPlaylistGeneratorTest, WithoutAGeneratorTheWindowRefusesAndSavesNothing) {
  auto window = Open();
  CFileInfoArray selection;
  selection.Add(NewRecord(L"C:\\Musik\\a.mp3", L"A", L"Eins"));
  EXPECT_FALSE(window->GeneratePlaylist(true, nullptr, &selection));
  EXPECT_TRUE(window->saved.empty());
  // Once installed, the same call reaches it.
  EXPECT_EQ(SetMainWindowPlaylistGenerator(&generator), nullptr);
  generator.answer = {{L"C:\\Musik\\b.mp3", L"B", L"Zwei"}};
  EXPECT_TRUE(window->GeneratePlaylist(true, nullptr, &selection));
  ASSERT_EQ(window->saved.size(), 1u);
  EXPECT_EQ(window->saved[0], (std::vector<std::wstring>{L"C:\\Musik\\b.mp3"}));
  // Removed again, it is not called any more.
  EXPECT_EQ(SetMainWindowPlaylistGenerator(nullptr), &generator);
  EXPECT_FALSE(window->GeneratePlaylist(true, nullptr, &selection));
  EXPECT_EQ(generator.calls.size(), 1u);
  window->DestroyWindow();
}

TEST_F(MainWindowPlaylistGeneratorTest, AnEmptyResultIsNotSaved) {
  SetMainWindowPlaylistGenerator(&generator);
  auto window = Open();
  CFileInfoArray selection;
  selection.Add(NewRecord(L"C:\\Musik\\a.mp3", L"A", L"Eins"));
  EXPECT_FALSE(window->GeneratePlaylist(false, nullptr, &selection));
  EXPECT_EQ(generator.calls.size(), 1u);
  EXPECT_TRUE(window->saved.empty());
  window->DestroyWindow();
}

TEST_F(MainWindowPlaylistGeneratorTest, TheFileListsCommandAsksWithTheSelectionAsStartSongs) {
  SetMainWindowPlaylistGenerator(&generator);
  generator.answer = {{L"C:\\Musik\\c.mp3", L"C", L"Drei"}};
  CFileInfoArray selection;
  selection.Add(NewRecord(L"C:\\Musik\\a.mp3", L"A", L"Eins"));
  selection.Add(NewRecord(L"C:\\Musik\\b.mp3", L"B", L"Zwei"));
  // Before the program's window exists the lists' host has nobody to hand
  // the command to.
  EXPECT_FALSE(GetContentViewHost().HandOver(EContentViewHandOver::eAutomaticPlaylist, selection,
                                             OvOSAL::OvString(), false, false));
  // The program's window and, with it, the lists' host of the program.
  InstallMainWindow();
  ASSERT_TRUE(App().CreateMainWindow(5));
  ASSERT_NE(CRaradaDoDlg::GetMainDlg(), nullptr);
  EXPECT_TRUE(GetContentViewHost().HandOver(EContentViewHandOver::eAutomaticPlaylist, selection,
                                            OvOSAL::OvString(), false, false));
  App().DestroyMainWindow();
  RemoveMainWindow();
  ASSERT_EQ(generator.calls.size(), 1u);
  EXPECT_TRUE(generator.calls[0].ask);
  EXPECT_TRUE(generator.calls[0].source.empty());
  EXPECT_EQ(generator.calls[0].list, (std::vector<std::wstring>{L"C:\\Musik\\a.mp3", L"C:\\Musik\\b.mp3"}));
}

TEST_F(MainWindowPlaylistGeneratorTest, Message1411SeedsAListWithoutTheDialogAndReleasesTheRecord) {
  SetMainWindowPlaylistGenerator(&generator);
  generator.answer = {{L"C:\\Musik\\e.mp3", L"E", L"F\u00fcnf"}};
  auto window = Open();
  CFileInfo* seed = NewRecord(L"C:\\Musik\\seed.mp3", L"S", L"Saat");
  seed->AddRef();  // ours
  seed->AddRef();  // the message's
  ASSERT_TRUE(::PostMessageW(window->GetSafeHwnd(), CRaradaDoDlg::kMsgPlaylistFromSeed,
                             reinterpret_cast<WPARAM>(seed), static_cast<LPARAM>(-1)));
  Pump();
  ASSERT_EQ(generator.calls.size(), 1u);
  EXPECT_FALSE(generator.calls[0].ask);
  EXPECT_EQ(generator.calls[0].source, L"C:\\Musik\\seed.mp3");
  EXPECT_EQ(generator.calls[0].list, (std::vector<std::wstring>{L"-"}));
  EXPECT_EQ(seed->GetRefCount(), 1);  // the window let its reference go
  ASSERT_EQ(window->saved.size(), 1u);
  EXPECT_EQ(window->names[0], L"E-F\u00fcnf");

  // Another kind, or no record, asks for nothing.
  ::SendMessageW(window->GetSafeHwnd(), CRaradaDoDlg::kMsgPlaylistFromSeed, reinterpret_cast<WPARAM>(seed), 0);
  ::SendMessageW(window->GetSafeHwnd(), CRaradaDoDlg::kMsgPlaylistFromSeed, 0, static_cast<LPARAM>(-1));
  EXPECT_EQ(generator.calls.size(), 1u);
  EXPECT_EQ(seed->GetRefCount(), 1);
  seed->Release();
  window->DestroyWindow();
}

TEST(GeneratedPlaylistName, MoodsOrTheFirstTitleNameTheFile) {
  struct Case {
    std::vector<int> moods;
    const wchar_t* artist;
    const wchar_t* title;
    std::wstring name;
  } cases[] = {
      {{23, 24}, L"A", L"T", L"Aufgeregt Ruhig"},
      {{52}, L"A", L"T", L"Fr\u00f6hlich"},
      {{53, 99, 23}, L"A", L"T", L"Traurig Aufgeregt"},  // unknown moods give no text
      {{99}, L"Band", L"Lied", L"Band-Lied"},             // no known mood: the first title
      {{}, L"Band", L"Lied", L"Band-Lied"},
      {{}, L"AC/DC", L"Back: In Black?", L"AC-DC-Back  In Black"},
      {{}, nullptr, L"Nur Titel", L"Nur Titel"},
  };
  for (const Case& c : cases) {
    CFileInfoArray files;
    files.Add(NewRecord(L"C:\\Musik\\x.mp3", c.artist, c.title));
    EXPECT_EQ(GeneratedPlaylistName(files, Moods(c.moods)), c.name) << c.name;
  }
  CFileInfoArray none;
  EXPECT_EQ(GeneratedPlaylistName(none, Moods({})), L"");
}

TEST_F(MainWindowPlaylistGeneratorTest, FromTheViewTheFirstSelectedRecordIsTheStartSong) {
  SetMainWindowPlaylistGenerator(&generator);
  generator.answer = {{L"C:\\Musik\\x.mp3", L"X", L"Ix"}};
  // Without a page that shows a files view there is nothing to start from.
  {
    auto window = Open();
    EXPECT_EQ(window->GeneratePlaylistFromView(true), nullptr);
    window->DestroyWindow();
  }
  EXPECT_TRUE(generator.calls.empty());
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, &MakeFakeTabContainer);
  auto window = Open();
  g_filesView.selection.clear();
  EXPECT_EQ(window->GeneratePlaylistFromView(true), nullptr);  // nothing selected
  g_filesView.selection = {L"C:\\Musik\\erste.mp3", L"C:\\Musik\\zweite.mp3"};
  CFileInfo* source = window->GeneratePlaylistFromView(true);
  SetMainWindowPaneFactory(EMainWindowPane::TabContainer, nullptr);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(source->GetPath().ToString())), L"C:\\Musik\\erste.mp3");
  EXPECT_EQ(source->GetRefCount(), 1);  // the caller's
  source->Release();
  ASSERT_EQ(generator.calls.size(), 1u);
  EXPECT_TRUE(generator.calls[0].ask);
  EXPECT_EQ(generator.calls[0].source, L"C:\\Musik\\erste.mp3");
  EXPECT_EQ(generator.calls[0].list, (std::vector<std::wstring>{L"-"}));
  ASSERT_EQ(window->saved.size(), 1u);
  window->DestroyWindow();
}
