// The missing-file windows: the search finds a moved file in a folder
// beside its old one and widens to the parents without searching a folder
// twice; the windows, run modally from their templates and the default
// skin's layouts, hand the found path on, and refusing the found path
// leaves the entry as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/ConfigurationManager.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/dialogs/MissingFileDlg.h"
#include "playback/dialogs/MissingFileSearch.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

// Runs during static initialization, before any test body. The last argument 0 keeps a value
// already set in the environment, so a caller can still choose another mode.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace fs = std::filesystem;
using sonvera::win32::HostToMappedPath;

// Makes the missing parent folders and writes exactly `bytes` characters, replacing an existing
// file. The size matters: the search tests compare the bytes scanned with the sum of these sizes.
void Touch(const fs::path& p, size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << std::string(bytes, 'x');
}

// A folder of one test's own, emptied when the object is made and left on disk afterwards. The
// name must differ between objects alive together, since the second would wipe the first one's
// files.
class Folders {
 public:
  explicit Folders(const std::string& name) : base_(sonvera::testing::TestRoot() + "/missing-" + name) {
    fs::remove_all(base_);
    fs::create_directories(base_);
  }
  const fs::path& Base() const { return base_; }
  // The search takes and reports mapped paths, so expected values go through the same mapping
  // before they are compared as strings.
  std::wstring Win(const fs::path& p) const { return HostToMappedPath(p.string()); }

 private:
  fs::path base_;
};

// Waits (bounded) until the search has queued `matches` matches or ended;
// answers all messages taken.
std::vector<CMissingFileSearch::Message> Collect(CMissingFileSearch& search, size_t matches) {
  std::vector<CMissingFileSearch::Message> all;
  size_t found = 0;
  // On a timeout the messages so far are returned without an error; the caller's checks on count
  // or last message must notice it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    for (auto& m : search.TakeMessages()) {
      if (m.kind == CMissingFileSearch::Message::eMatch) ++found;
      const bool finished = m.kind == CMissingFileSearch::Message::eFinished;
      all.push_back(std::move(m));
      if (finished) return all;
    }
    // Tested only after the whole batch is stored, because messages already taken from the search
    // would otherwise be lost. The answer can therefore hold more than `matches` matches.
    if (found >= matches) return all;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return all;
}

std::vector<std::wstring> Matches(const std::vector<CMissingFileSearch::Message>& all) {
  std::vector<std::wstring> out;
  for (const auto& m : all)
    if (m.kind == CMissingFileSearch::Message::eMatch) out.push_back(m.path);
  return out;
}

// Maps drive Q: onto a folder of the test's own, so that a search that
// widens to the drive's root ends there (the configuration folder is the
// test program's private one).
void MapDriveQ(const fs::path& folder) {
  // The whole file is replaced, so Q: is the only drive it maps afterwards. The temporary stream
  // is closed at the end of its statement, before the rename, so a reader finds either the old
  // file or the complete new one.
  const std::string ini = sonvera::win32::HostConfigDir() + "/drives.ini";
  fs::create_directories(sonvera::win32::HostConfigDir());
  std::ofstream(ini + ".new") << "[Drives]\nQ=" << folder.string() << "\n";
  fs::rename(ini + ".new", ini);
}

}  // namespace

// Missing folders are stripped from the end until one exists: for music/gone/deeper/still three
// names fall away and music remains. An existing folder is its own root.
TEST(MissingFileSearch, TheSearchRootIsTheFirstFolderThatExistsOnTheWayUp) {
  Folders f("root");
  fs::create_directories(f.Base() / "music" / "album");
  struct Case {
    fs::path folder;
    fs::path root;
  };
  const Case cases[] = {
      {f.Base() / "music" / "album", f.Base() / "music" / "album"},
      {f.Base() / "music" / "gone", f.Base() / "music"},
      {f.Base() / "music" / "gone" / "deeper" / "still", f.Base() / "music"},
      {f.Base() / "nothing", f.Base()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CMissingFileSearch::FirstExistingFolder(f.Win(c.folder)), f.Win(c.root)) << c.folder;
}

TEST(MissingFileSearch, AMovedFileIsFoundBesideItsOldFolderAndThenInTheParents) {
  Folders f("moved");
  // The old folder is gone; the file moved into a sister folder (the case of
  // its name changed on the way), and a copy lies one level further up.
  Touch(f.Base() / "music" / "moved" / "sub" / "Prelisten-Moved-Song.WAV", 1000);
  // Never a match, but its 500 bytes count as scanned: 1000 + 500 + 700 gives the 2200 expected at
  // the second match.
  Touch(f.Base() / "music" / "moved" / "other.wav", 500);
  Touch(f.Base() / "elsewhere" / "prelisten-moved-song.wav", 700);
  // Begins with the name sought but is another file. Whether its 10 bytes are counted before the
  // second match depends on the order of the folder listing, so the test sets only a lower bound
  // for the scanned bytes.
  Touch(f.Base() / "elsewhere" / "prelisten-moved-song.wav.bak", 10);
  const std::wstring missing = f.Win(f.Base() / "music" / "old" / "prelisten-moved-song.wav");

  CMissingFileSearch search;
  ASSERT_TRUE(search.Start(missing));
  EXPECT_EQ(search.GetSearchName(), L"prelisten-moved-song.wav");
  EXPECT_EQ(search.GetSearchRoot(), f.Win(f.Base() / "music"));
  // Waits for two matches instead of the end, as this search would go on widening above the test's
  // folder. For the same reason the number found is checked with "at least".
  const auto all = Collect(search, 2);
  search.Stop();
  const auto found = Matches(all);
  ASSERT_GE(found.size(), 2u);
  EXPECT_EQ(found[0], f.Win(f.Base() / "music" / "moved" / "sub" / "Prelisten-Moved-Song.WAV"));
  EXPECT_EQ(found[1], f.Win(f.Base() / "elsewhere" / "prelisten-moved-song.wav"));
  // No folder was searched twice: each match came once.
  EXPECT_EQ(std::set<std::wstring>(found.begin(), found.end()).size(), found.size());
  // The scanned bytes of the second match include the first folder's files.
  for (const auto& m : all)
    if (m.kind == CMissingFileSearch::Message::eMatch && m.path == found[1]) { EXPECT_GE(m.scanned, 1500u + 700u); }
}

TEST(MissingFileSearch, ASearchEndsAfterTheRootOfTheDrive) {
  Folders f("drive");
  Touch(f.Base() / "music" / "new" / "a.wav", 10);
  Touch(f.Base() / "other" / "A.WAV", 20);
  Touch(f.Base() / "b.wav", 30);
  // Must come before Start, so that the path on Q: leads to this test's files.
  MapDriveQ(f.Base());
  CMissingFileSearch search;
  ASSERT_TRUE(search.Start(L"Q:\\music\\old\\a.wav"));
  EXPECT_EQ(search.GetSearchRoot(), L"Q:\\music");
  // 99 is more than the folder can yield, so Collect runs on until the finished message.
  const auto all = Collect(search, 99);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().kind, CMissingFileSearch::Message::eFinished);
  EXPECT_EQ(all.back().scanned, 60u);  // every file once
  // The order shows the widening: first the match under the search root Q:\music, then the one in
  // its parent. A.WAV matches in spite of its case and is reported in its own spelling.
  EXPECT_EQ(Matches(all), (std::vector<std::wstring>{L"Q:\\music\\new\\a.wav", L"Q:\\other\\A.WAV"}));
}

TEST(MissingFileSearch, StoppingEndsTheSearchAtOnce) {
  Folders f("stop");
  // Gives the search a tree to walk; no file there has the name sought, so no match can come
  // before the stop.
  for (int i = 0; i < 200; ++i) Touch(f.Base() / ("d" + std::to_string(i)) / "x.bin", 1);
  CMissingFileSearch search;
  ASSERT_TRUE(search.Start(f.Win(f.Base() / "gone" / "none-such-file.xyz")));
  search.Stop();
  EXPECT_FALSE(search.IsRunning());
  // A stopped search still says that it finished.
  bool finished = false;
  // Messages queued before or during Stop can still be taken after it.
  for (const auto& m : search.TakeMessages()) finished |= m.kind == CMissingFileSearch::Message::eFinished;
  EXPECT_TRUE(finished);
}

// ---- the windows ---------------------------------------------------------------------

namespace {

class UserIniManager : public OvConfigurationManager {};
class Factory : public OvConfigurationManagerFactory {
 public:
  // Made at the first call and never deleted, so each caller gets the same manager and no
  // destructor runs at program exit.
  OvConfigurationManager* GetConfigurationManager() override {
    static UserIniManager* manager = new UserIniManager;
    return manager;
  }
};

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
// One application object for the whole process, shared by all the window tests and deliberately
// never destroyed.
TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

// While a modal dialog it owns is idle, the next step runs with the
// dialog's handle; when the steps run out the dialog is cancelled.
class MainWindow : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 800, 600,
                    nullptr, nullptr) != FALSE;
  }
  // Starts the count anew, so StepsRun speaks of the current script only. Dialogs cancelled after
  // the last step are not counted; an empty script cancels whatever dialog opens.
  void Script(std::vector<std::function<void(HWND)>> steps) {
    steps_ = std::move(steps);
    next_ = 0;
  }
  size_t StepsRun() const { return next_; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Windows sends this to the owner when a modal dialog's message queue runs empty, with the
    // dialog's handle in lParam. It comes once per idle period, so the short timer set below wakes
    // the loop again; without it a quiet dialog would never reach the next step.
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      HWND box = reinterpret_cast<HWND>(lParam);
      // The index moves on before the step's body runs, so a step that pumps messages itself
      // cannot be started a second time.
      if (next_ < steps_.size())
        steps_[next_++](box);
      else
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      ::SetTimer(m_hWnd, 0xB0C6, 1, nullptr);
      return 0;
    }
    // The timer has done its work by waking the loop; it is ended at its first tick and set again
    // at the next idle message.
    if (message == WM_TIMER && wParam == 0xB0C6) {
      ::KillTimer(m_hWnd, 0xB0C6);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::vector<std::function<void(HWND)>> steps_;
  size_t next_ = 0;
};

// Posts instead of sending: the button is handled only after the step has returned, so the dialog
// does not close while the step still uses its handle.
void Press(HWND box, int id) { ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Text beyond 1023 characters is cut off; a control that does not exist gives an empty string.
std::wstring Text(HWND box, int id) {
  wchar_t buffer[1024] = {};
  ::GetDlgItemTextW(box, id, buffer, 1024);
  return buffer;
}

struct Receiver final : IMissingFilePathReceiver {
  // Copies the text, so the record does not depend on how long the caller's pointer lives. Every
  // call is kept, which lets the tests tell one hand-over from several or none.
  void SetNewPath(const wchar_t* path) override { paths.push_back(path); }
  std::vector<std::wstring> paths;
};

class MissingFileWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because the configuration code is given its address, which must stay valid beyond
    // this one test.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main_.Make());
    // Makes main_ the owner of the dialogs, and thereby the window that gets their idle messages
    // and runs the script.
    App().m_pMainWnd = &main_;
    calls_ = new COvAPCManagerGUIThread();
    calls_->AddRef();
    ASSERT_TRUE(calls_->CreateMessageWindow());
    // Installed only once its message window exists; TearDown takes it out again before shutting
    // it down.
    SetGuiCallManager(calls_);
  }
  void TearDown() override {
    SetGuiCallManager(nullptr);
    calls_->Shutdown();
    calls_->Release();
    // The application object outlives the fixture, so it must not keep a pointer to main_.
    App().m_pMainWnd = nullptr;
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    skintest::PumpFor(10);
  }
  // The search window's step: waits (bounded) until the search found its
  // first match and enabled OK.
  static bool WaitForOk(HWND box) {
    // Pumps messages instead of sleeping, since the window needs this thread to take in the
    // matches. OK is enabled at the first match, while the search may still be running.
    return skintest::PumpUntil([&] { return ::IsWindowEnabled(::GetDlgItem(box, IDOK)) != FALSE; }, 20000);
  }
  MainWindow main_;
  COvAPCManagerGUIThread* calls_ = nullptr;
};

}  // namespace

TEST_F(MissingFileWindows, SearchingFindsTheMovedFileAndHandsItsPathOn) {
  Folders f("window-found");
  Touch(f.Base() / "music" / "new" / "prelisten-window-song.wav", 100);
  CFileInfo record;
  record.SetPathText(f.Win(f.Base() / "music" / "old" / "prelisten-window-song.wav").c_str());
  record.SetFileType(CFileInfo::eTypeWav);
  std::wstring question, found;
  // Starts as true and is cleared by the second step, so the later check proves that the search
  // window appeared.
  bool okAtOnce = true;
  main_.Script({
      [&](HWND box) {
        question = Text(box, CMissingFileDlg::IDC_STATIC1);
        Press(box, CMissingFileDlg::IDC_BUTTON1);
      },
      [&](HWND box) {
        okAtOnce = false;
        // The layout made the progress bar.
        EXPECT_NE(dynamic_cast<COV_PeakMeterCtrl*>(
                      CWnd::FromHandlePermanent(::GetDlgItem(box, CMissingFileDlgEx::IDC_PROGRESS1))),
                  nullptr);
        EXPECT_TRUE(WaitForOk(box));
        found = Text(box, CMissingFileDlgEx::IDC_PATH);
        Press(box, IDOK);
      },
  });
  Receiver receiver;
  // The steps run inside this call, which is why they may capture locals by reference. 2 means
  // that a path was handed on; the tests below get 1 for removing and 0 for cancelling.
  EXPECT_EQ(ShowMissingFileDialog(record, &receiver), 2);
  EXPECT_EQ(main_.StepsRun(), 2u);
  EXPECT_FALSE(okAtOnce);
  EXPECT_EQ(question, L"Der Titel \"prelisten-window-song.wav\" wurde nicht gefunden.\n\nSpeicherort: " +
                          f.Win(f.Base() / "music" / "old" / "prelisten-window-song.wav"));
  const std::wstring expected = f.Win(f.Base() / "music" / "new" / "prelisten-window-song.wav");
  EXPECT_EQ(found, expected);
  EXPECT_EQ(receiver.paths, std::vector<std::wstring>{expected});
}

TEST_F(MissingFileWindows, RefusingTheFoundPathLeavesTheEntryUnchanged) {
  Folders f("window-refused");
  Touch(f.Base() / "music" / "new" / "prelisten-refused-song.wav", 100);
  CFileInfo record;
  const std::wstring old = f.Win(f.Base() / "music" / "old" / "prelisten-refused-song.wav");
  record.SetPathText(old.c_str());
  record.SetFileType(CFileInfo::eTypeWav);
  main_.Script({
      [&](HWND box) { Press(box, CMissingFileDlg::IDC_BUTTON1); },
      [&](HWND box) {
        EXPECT_TRUE(WaitForOk(box));
        Press(box, IDCANCEL);
      },
      // Cancelling the search shows the question again; cancel it too.
      [&](HWND box) {
        EXPECT_NE(Text(box, CMissingFileDlg::IDC_STATIC1).find(L"wurde nicht gefunden"), std::wstring::npos);
        Press(box, IDCANCEL);
      },
  });
  Receiver receiver;
  EXPECT_EQ(ShowMissingFileDialog(record, &receiver), 0);
  EXPECT_EQ(main_.StepsRun(), 3u);
  EXPECT_TRUE(receiver.paths.empty());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(record.GetPath().ToString())), old);
}

TEST_F(MissingFileWindows, RemovingAnswersOneAndAFolderRecordShowsNothing) {
  CFileInfo record;
  record.SetPathText(L"C:\\nowhere\\gone.wav");
  record.SetFileType(CFileInfo::eTypeWav);
  main_.Script({[&](HWND box) { Press(box, CMissingFileDlg::IDC_BUTTON2); }});
  Receiver receiver;
  EXPECT_EQ(ShowMissingFileDialog(record, &receiver), 1);
  EXPECT_EQ(main_.StepsRun(), 1u);

  CFileInfo folder;
  folder.SetPathText(L"C:\\nowhere");
  folder.SetFileType(CFileInfo::eTypeFolder);
  // Should a window open after all, the empty script would cancel it, so the test cannot hang.
  main_.Script({});
  EXPECT_EQ(ShowMissingFileDialog(folder, &receiver), 0);
  EXPECT_EQ(main_.StepsRun(), 0u);
  EXPECT_TRUE(receiver.paths.empty());
}

TEST_F(MissingFileWindows, TheSearchWindowTellsHowManyFilesItFound) {
  struct Case {
    int files;
    std::wstring text;
  };
  const Case cases[] = {
      {0, L"Die Suche hat keine passenden Dateien gefunden!"},
      {1, L"Es wurde eine passende Datei gefunden. Klicken Sie auf \"Ok\", wenn es sich um den richtigen Pfad "
          L"handelt."},
      {3, L"Es wurden 3 passende Dateien gefunden. W\u00e4hlen Sie bitte eine aus und klicken auf \"Ok\"."},
  };
  for (const Case& c : cases) {
    Folders f("window-count-" + std::to_string(c.files));
    // Makes Q:\music exist, so the search begins there and finds no match; the copies lie beside
    // it and turn up only when it widens to the root of the drive.
    Touch(f.Base() / "music" / "keep.txt", 5);
    for (int i = 0; i < c.files; ++i) Touch(f.Base() / ("copy" + std::to_string(i)) / "song.wav", 5);
    // Repeated for each case because each has its own folder; a search over Q: ends at that folder
    // and so sees exactly c.files copies.
    MapDriveQ(f.Base());
    CFileInfo record;
    record.SetPathText(L"Q:\\music\\old\\song.wav");
    record.SetFileType(CFileInfo::eTypeWav);
    std::wstring text;
    // -1 is neither a count nor a progress value, so a step that never ran shows up in the checks.
    int progress = -1, matches = -1;
    bool ok = false;
    main_.Script({
        [&](HWND box) { Press(box, CMissingFileDlg::IDC_BUTTON1); },
        [&](HWND box) {
          auto* dialog = dynamic_cast<CMissingFileDlgEx*>(CWnd::FromHandlePermanent(box));
          // A failed assertion leaves only this step. The next one then cancels the search window
          // and the exhausted script cancels the question, so the modal call still returns.
          ASSERT_NE(dialog, nullptr);
          // Waits for the end and not for the first match, because the final text and count are
          // known only then, and with no copies OK would never be enabled.
          EXPECT_TRUE(skintest::PumpUntil([&] { return dialog->IsSearchFinished(); }, 20000));
          text = Text(box, CMissingFileDlgEx::IDC_STATIC1);
          progress = dialog->GetProgress();
          matches = dialog->GetMatchCount();
          ok = ::IsWindowEnabled(::GetDlgItem(box, IDOK)) != FALSE;
          Press(box, IDCANCEL);
        },
        [&](HWND box) { Press(box, IDCANCEL); },
    });
    Receiver receiver;
    EXPECT_EQ(ShowMissingFileDialog(record, &receiver), 0) << c.files;
    EXPECT_EQ(text, c.text) << c.files;
    EXPECT_EQ(matches, c.files);
    // The bar stands at its full range once the search has ended, even when nothing was found.
    EXPECT_EQ(progress, CMissingFileDlgEx::kProgressRange);
    EXPECT_EQ(ok, c.files > 0);
    EXPECT_TRUE(receiver.paths.empty());
  }
}
