// The library page's 3D buttons and the touch page on a real X server (the
// test command starts Xvfb), driven with xdotool and judged on ImageMagick's
// screenshots of the screen: the "Panorama" button is drawn beside the
// view buttons, a click on it with the program's 3D view (which cannot
// start) brings the error text and leaves the list shown; the touch page
// shows the page's files window (with the 3D view's area, the list's rows
// hidden) in its main area with its bar above, a click on
// its "Cover" button sets the page's cover form, ends the touch dialog
// with 1, and the list goes back into the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "adviser/panorama/LirumPanoramaWelcomeDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "navigation/tabs/TabViewDB.h"
#include "navigation/tabs/TabViewIntermission.h"
#include "navigation/tabs/TabViewTouch.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/user/Headless.h"
#include "scanning/MediaScanEngine.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "views/core/FTFVCore.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FVFilesListbox.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

void Settle(HWND window) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpUntil([] { return false; }, 400);
}

class TitleCore : public CFTFVCore {
 public:
  void LoadItems(CFTFVSortingState*) override {
    for (const wchar_t* title : {L"Erster Titel", L"Zweiter Titel", L"Dritter Titel", L"Vierter Titel"}) {
      auto* item = new CFVFileItem();
      item->SetTitle(m_stringPool.Intern(title));
      item->SetArtist(m_stringPool.Intern(L"Die Band"));
      item->SetFileName(m_stringPool.Intern((std::wstring(title) + L".mp3").c_str()));
      item->SetFileInfo(new CFileInfo());
      m_items.push_back(item);
    }
  }
};

struct RecordingHost : IFVCombinedCoreHost {
  void PostToMainWindow(UINT, WPARAM, LPARAM) override {}
  void ShowMessage(UINT id) override { messages.push_back(id); }
  void RefreshTourBubbles(int) override {}
  std::vector<UINT> messages;
};

struct ReadyPanorama : IPanoramaView {
  bool Create(CWnd*) override { return created = true; }
  bool IsCreated() const override { return created; }
  int GetState() const override { return eReady; }
  void Start() override {}
  void AddListeners(ISongSelectionFTFV*, IPanoramaNotify*) override {}
  void RemoveListeners(ISongSelectionFTFV*, IPanoramaNotify*) override {}
  IFTFVContentView* GetContentView() override { return nullptr; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return nullptr; }
  void Show(bool) override {}
  void SetContainer(CWnd*) override {}
  void LayOut() override {}
  bool created = false;
};

// A 3D view that starts when the test says so.
struct StartingPanorama : ReadyPanorama {
  int GetState() const override { return state; }
  void AddListeners(ISongSelectionFTFV*, IPanoramaNotify* n) override { manager = n; }
  void AddNotifyListener(IPanoramaNotify* l) override { notify.push_back(l); }
  void RemoveNotifyListener(IPanoramaNotify* l) override { std::erase(notify, l); }
  void Ready() {
    state = eReady;
    if (manager != nullptr) manager->OnPanoramaStateChanged(0);
    for (IPanoramaNotify* l : notify) l->OnPanoramaStateChanged(0);
  }
  int state = eNotStarted;
  IPanoramaNotify* manager = nullptr;
  std::vector<IPanoramaNotify*> notify;
};

// The overlay the program covers the files with: the 3D view's panel.
std::unique_ptr<ITabViewIntermission> MakePanoramaIntermission() {
  return MakeTabViewIntermissionOverlay(std::make_unique<CLirumPanoramaIntermissionDlg>(),
                                        CLirumPanoramaIntermissionDlg::IDD, &CLirumPanoramaIntermissionDlg::Run);
}

struct TouchDialog : ITouch2TabViewCommunication {
  void EndTouchDialog(int code) override { ends.push_back(code); }
  void MinimizeTouchDialog() override {}
  std::vector<int> ends;
};

// A screenshot of the whole screen by ImageMagick, and the number of
// colours in a part of it.
class Shot {
 public:
  explicit Shot(const std::string& name) : m_path(sonvera::testing::ScreenshotPath(name)) {
    m_ok = RunTool({"import", "-window", "root", m_path}).exitCode == 0;
  }
  bool ok() const { return m_ok; }
  int Colours(const RECT& r) const {
    const std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                                 std::to_string(r.left) + "+" + std::to_string(r.top);
    const auto out = RunTool({"convert", m_path, "-crop", geometry, "+repage", "-format", "%k", "info:"});
    return out.exitCode == 0 ? std::atoi(out.out.c_str()) : -1;
  }
  // The share of a part's pixels lighter than `percent` of white (grey
  // level), as ImageMagick counts it; -1 when it could not.
  double LighterThan(const RECT& r, int percent) const {
    return sonvera::testing::GreyShare(m_path, percent, false, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }

 private:
  std::string m_path;
  bool m_ok = false;
};

RECT ScreenRect(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return r;
}

void ClickAt(const RECT& r) {
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  // A synchronised move waits for the pointer to move: it starts elsewhere.
  RunTool({"xdotool", "mousemove", std::to_string(x + 40), std::to_string(y + 40)});
  RunTool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
  RunTool({"xdotool", "click", "1"});
}

class VisualizationX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    const auto probe = RunTool({"xdotool", "--version"});
    ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
    static X11App* app = new X11App;
    (void)app;
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    CMediaScanEngine2::SetScanAfterImport(false);
    core = std::make_unique<TitleCore>();
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera library", WS_POPUP | WS_VISIBLE, 20, 20, 900,
                               560, nullptr, nullptr));
  }
  void TearDown() override {
    if (page && page->GetSafeHwnd() != nullptr) page->DestroyWindow();
    Pump();
    if (core) PumpUntil([&] { return core->IsIdle(); });
    page.reset();
    if (core) core->DetachContentView();
    combined.reset();
    core.reset();
    if (frame.GetSafeHwnd() != nullptr) frame.DestroyWindow();
    Pump();
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  void MakePage(std::unique_ptr<IPanoramaView> view) {
    combined = std::make_unique<CFVCombinedCore>(&host, std::move(view));
    page = std::make_unique<CTabViewDB>(combined.get(), core.get(), nullptr, &frame, nullptr, true);
    ASSERT_TRUE(page->CreatePage(&frame));
    page->MoveWindow(0, 0, 900, 560);
    page->ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] {
      return core->IsIdle() && core->GetContentView() == static_cast<IFTFVContentView*>(page->GetFilesListbox());
    }));
    Settle(frame.GetSafeHwnd());
  }
  HWND Item(CWnd& dialog, UINT id) { return ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)); }

  RecordingHost host;
  std::unique_ptr<TitleCore> core;
  std::unique_ptr<CFVCombinedCore> combined;
  std::unique_ptr<CTabViewDB> page;
  CWnd frame;
  COVGUIUtils utils;
};

TEST_F(VisualizationX11, APanoramaClickWithTheProgramsThreeDViewBringsTheErrorText) {
  MakePage(nullptr);
  HWND panorama = Item(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  HWND touch = Item(*page, CTabViewVisualization::IDC_BTN_VIEWTOUCH);
  HWND filter = Item(*page, CTabViewFV::IDC_BTN_FILTER);
  ASSERT_NE(panorama, nullptr);
  ASSERT_NE(touch, nullptr);
  const RECT panoramaRect = ScreenRect(panorama), touchRect = ScreenRect(touch), filterRect = ScreenRect(filter);
  // Beside the bar's other buttons, in one row.
  EXPECT_GT(panoramaRect.left, filterRect.right - 1);
  EXPECT_GT(touchRect.left, panoramaRect.right - 1);
  EXPECT_EQ(panoramaRect.top, filterRect.top);
  {
    Shot shot("library-page-3d-buttons.png");
    ASSERT_TRUE(shot.ok());
    EXPECT_GT(shot.Colours(panoramaRect), 1) << "the button and its caption are drawn";
    EXPECT_GT(shot.Colours(ScreenRect(page->GetFilesListbox()->GetSafeHwnd())), 2) << "the list's rows are drawn";
  }
  ClickAt(panoramaRect);
  EXPECT_TRUE(PumpUntil([&] { return !host.messages.empty(); }, 5000));
  EXPECT_EQ(host.messages, std::vector<UINT>{CTabViewVisualization::IDS_PANORAMA_ERROR});
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewList);
  EXPECT_TRUE(::IsWindowVisible(page->GetFilesListbox()->GetSafeHwnd()));
  EXPECT_EQ(::SendMessageW(panorama, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(::SendMessageW(Item(*page, CTabViewFV::IDC_BTN_VIEWLIST), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// The bar's view radios and the filter box are the skin's: a dark ground
// with light letters (system ones are a light ground with dark letters). A
// real click on "Filter" ticks it and shows the filter pane, a click on
// "Cover" moves the mark from "Liste" and sets the cover form; a second
// click on "Filter" hides the pane again.
TEST_F(VisualizationX11, TheBarsViewRadiosAndFilterBoxAreTheSkinsAndClicksToggleThem) {
  MakePage(nullptr);
  const UINT ids[] = {CTabViewFV::IDC_BTN_VIEWLIST, CTabViewFV::IDC_BTN_VIEWCOVER, CTabViewFV::IDC_BTN_FILTER,
                      CTabViewVisualization::IDC_BTN_VIEWVISION, CTabViewVisualization::IDC_BTN_VIEWTOUCH};
  HWND list = Item(*page, CTabViewFV::IDC_BTN_VIEWLIST);
  HWND cover = Item(*page, CTabViewFV::IDC_BTN_VIEWCOVER);
  HWND filter = Item(*page, CTabViewFV::IDC_BTN_FILTER);
  {
    Shot shot("library-page-bar-toggles.png");
    ASSERT_TRUE(shot.ok());
    for (UINT id : ids) {
      HWND control = Item(*page, id);
      ASSERT_NE(control, nullptr) << id;
      const RECT r = ScreenRect(control);
      const double notDark = shot.LighterThan(r, 35), light = shot.LighterThan(r, 67);
      ASSERT_GE(notDark, 0) << "ImageMagick could not read the shot";
      EXPECT_LT(notDark, 0.4) << "control " << id << ": mostly dark";
      EXPECT_GT(light, 0.01) << "control " << id << ": light letters";
      // The mark at the left end is the skin's dark box or ring, not a
      // system control's white one.
      const RECT mark{r.left, r.top, r.left + 16, std::min(r.bottom, r.top + 16)};
      EXPECT_LT(shot.LighterThan(mark, 67), 0.15) << "control " << id << ": the mark is the skin's";
    }
  }
  EXPECT_EQ(::SendMessageW(list, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(filter, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  ClickAt(ScreenRect(filter));
  EXPECT_TRUE(PumpUntil([&] { return page->IsFilterPaneShown(); }, 5000));
  EXPECT_EQ(::SendMessageW(filter, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(::IsWindowVisible(page->GetFilterPane().GetSafeHwnd()));
  ClickAt(ScreenRect(cover));
  EXPECT_TRUE(PumpUntil([&] { return page->GetViewMode() == CTabViewFV::eViewCover; }, 5000));
  EXPECT_TRUE(page->GetFilesListbox()->IsCoverMode());
  EXPECT_EQ(::SendMessageW(cover, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(list, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  Settle(frame.GetSafeHwnd());
  {
    Shot shot("library-page-bar-toggled.png");
    ASSERT_TRUE(shot.ok());
    const RECT r = ScreenRect(cover);
    EXPECT_LT(shot.LighterThan(r, 35), 0.4) << "the checked radio stays dark";
    EXPECT_LT(shot.LighterThan(RECT{r.left, r.top, r.left + 16, std::min(r.bottom, r.top + 16)}, 67), 0.15)
        << "the checked radio's mark is the skin's";
  }
  ClickAt(ScreenRect(filter));
  EXPECT_TRUE(PumpUntil([&] { return !page->IsFilterPaneShown(); }, 5000));
  EXPECT_EQ(::SendMessageW(filter, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewCover);
}

TEST_F(VisualizationX11, WhileTheThreeDViewStartsItsPanelCoversTheFilesAndTheViewTakesThemWhenReady) {
  SetTabViewIntermissionFactory(&MakePanoramaIntermission);
  auto made = std::make_unique<StartingPanorama>();
  StartingPanorama* view = made.get();
  MakePage(std::move(made));
  HWND files = page->GetFilesDialog()->GetSafeHwnd();
  const RECT filesRect = ScreenRect(files);
  ClickAt(ScreenRect(Item(*page, CTabViewVisualization::IDC_BTN_VIEWVISION)));
  ASSERT_TRUE(PumpUntil([&] { return page->GetViewMode() == CTabViewFV::eViewPanorama; }, 5000));
  Settle(frame.GetSafeHwnd());
  EXPECT_FALSE(::IsWindowVisible(files));
  // "Starte" and "panorama..." around the middle of the files' place, the
  // ring above them: light text on the ground, and the ring turns.
  const RECT middle{filesRect.left + (filesRect.right - filesRect.left) / 2 - 150,
                    filesRect.top + (filesRect.bottom - filesRect.top) / 2 - 60,
                    filesRect.left + (filesRect.right - filesRect.left) / 2 + 150,
                    filesRect.top + (filesRect.bottom - filesRect.top) / 2 + 60};
  const RECT corner{filesRect.left + 4, filesRect.top + 4, filesRect.left + 120, filesRect.top + 60};
  Shot one("library-page-intermission-1.png");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one.Colours(corner), 1) << "the cover's ground is one colour";
  EXPECT_GT(one.Colours(middle), 4) << "no panel across the middle of the cover";
  const std::string texts =
      RunTool({"convert", sonvera::testing::ScreenshotPath("library-page-intermission-1.png"), "-crop",
               std::to_string(middle.right - middle.left) + "x" + std::to_string(middle.bottom - middle.top) + "+" +
                   std::to_string(middle.left) + "+" + std::to_string(middle.top),
               "+repage", "-fuzz", "10%", "-trim", "-format", "%w %h", "info:"})
          .out;
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(texts.c_str(), "%d %d", &width, &height), 2) << texts;
  EXPECT_GT(width, 60) << "the two texts span the middle";
  EXPECT_GE(height, 36) << "the ring stands above the texts";
  PumpUntil([] { return false; }, 400);
  Settle(frame.GetSafeHwnd());
  Shot two("library-page-intermission-2.png");
  ASSERT_TRUE(two.ok());
  EXPECT_NE(RunTool({"compare", "-metric", "AE", sonvera::testing::ScreenshotPath("library-page-intermission-1.png"),
                     sonvera::testing::ScreenshotPath("library-page-intermission-2.png"), "null:"})
                .err,
            "0")
      << "the ring stands still";

  // Ready: the files come back with the 3D view's area in them; the list's
  // rows stay hidden and a click in the middle reaches the 3D view's area.
  view->Ready();
  Settle(frame.GetSafeHwnd());
  EXPECT_TRUE(::IsWindowVisible(files));
  HWND area = page->GetContentHost()->GetSafeHwnd();
  EXPECT_TRUE(::IsWindowVisible(area));
  EXPECT_FALSE(::IsWindowVisible(page->GetFilesListbox()->GetViewHwnd()));
  const POINT centre{(filesRect.left + filesRect.right) / 2, (filesRect.top + filesRect.bottom) / 2};
  HWND hit = ::WindowFromPoint(centre);
  EXPECT_TRUE(hit == area || ::IsChild(area, hit)) << "the middle of the files is another window's";
  Shot after("library-page-intermission-ended.png");
  ASSERT_TRUE(after.ok());
  EXPECT_LE(after.Colours(middle), 2) << "the panel is still drawn over the 3D view's area";
  SetTabViewIntermissionFactory(nullptr);
}

TEST_F(VisualizationX11, TheTouchPageShowsThePagesListAndItsCoverButtonEndsIt) {
  MakePage(std::make_unique<ReadyPanorama>());
  HWND list = page->GetFilesListbox()->GetSafeHwnd();
  page->SetViewMode(CTabViewFV::eViewTouch);
  ASSERT_EQ(page->GetViewMode(), CTabViewFV::eViewTouch);

  CWnd touchFrame;
  ASSERT_TRUE(touchFrame.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera touch", WS_POPUP | WS_VISIBLE, 0, 0, 1024,
                                  700, nullptr, nullptr));
  auto* touch = new CTabViewTouch(&touchFrame, page.get(), false);
  touch->AddRef();
  TouchDialog dialog;
  touch->AddListener(&dialog);
  ASSERT_TRUE(touch->Create(CTabViewTouch::IDD, &touchFrame));
  touch->MoveWindow(0, 0, 1024, 700);
  touch->ShowWindow(SW_SHOW);
  Settle(touchFrame.GetSafeHwnd());
  HWND files = page->GetFilesDialog()->GetSafeHwnd();
  ASSERT_EQ(::GetParent(files), touch->GetSafeHwnd());

  const RECT listRect = ScreenRect(list);
  const RECT cover = ScreenRect(Item(*touch, CTabViewTouch::IDC_BTN_VIEWCOVER));
  const RECT exit = ScreenRect(Item(*touch, CTabViewTouch::IDC_BTN_EXIT));
  EXPECT_GT(listRect.top, cover.bottom) << "the bar is above the main area";
  EXPECT_GT(listRect.bottom - listRect.top, 400);
  EXPECT_GT(exit.left, cover.right);
  {
    Shot shot("touch-page.png");
    ASSERT_TRUE(shot.ok());
    // The core is the 3D view's in the touch mode: the borrowed window
    // shows the 3D view's area, and the list's rows, hidden, do not lie
    // over it and take its clicks.
    HWND area = page->GetContentHost()->GetSafeHwnd();
    EXPECT_TRUE(::IsChild(files, area));
    EXPECT_TRUE(::IsWindowVisible(area)) << "the 3D view's area is not shown in the touch page";
    EXPECT_FALSE(::IsWindowVisible(page->GetFilesListbox()->GetViewHwnd())) << "the list's rows lie over the 3D view";
    EXPECT_GT(shot.Colours(cover), 1) << "the cover button is drawn";
  }
  ClickAt(cover);
  EXPECT_TRUE(PumpUntil([&] { return !dialog.ends.empty(); }, 5000));
  EXPECT_EQ(dialog.ends, std::vector<int>{CTabViewTouch::kEndViewMode});
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewCover);

  touch->DestroyWindow();
  touch->Release();
  touchFrame.DestroyWindow();
  EXPECT_EQ(::GetParent(files), page->GetSafeHwnd());
  Settle(frame.GetSafeHwnd());
  Shot back("touch-page-closed.png");
  ASSERT_TRUE(back.ok());
  EXPECT_GT(back.Colours(ScreenRect(list)), 2) << "the list is drawn in its page again";
}

// Entering the 3D view from the list while new songs still wait for their
// analysis greets the user: "Willkommen zum Panorama" asks whether to
// analyse first; its default button ("Ähnlichkeit analysieren", Return)
// starts the analysis and the page stays on its list. With the setting its
// box stores (the box itself: PanoramaWelcome.*) the view starts at once.
int g_analysisStarts = 0;
void CountAnalysisStart() { ++g_analysisStarts; }

TEST_F(VisualizationX11, TheGreetingAsksToAnalyseFirstAndItsBoxKeepsItAway) {
  {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    ini.WriteString(L"LirumPanorama", L"ShowWelcomeMessage", nullptr);
    ini.Save();
  }
  SetPanoramaWelcomeQuestion(&AskLirumPanoramaWelcome);
  SetPanoramaAnalysisStarter(&CountAnalysisStart);
  CMediaScanEngine2::SetScanAfterImport(true);
  g_analysisStarts = 0;
  MakePage(std::make_unique<StartingPanorama>());
  const RECT button = ScreenRect(Item(*page, CTabViewVisualization::IDC_BTN_VIEWVISION));
  // The user waits for the greeting, looks at it and answers with Return.
  std::string shown;
  std::thread user([&] {
    const auto found = RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Willkommen zum Panorama"});
    shown = found.out;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("panorama-welcome.png")});
    RunTool({"xdotool", "key", "Return"});
  });
  ClickAt(button);
  PumpUntil([&] { return g_analysisStarts > 0; }, 20000);
  user.join();
  EXPECT_FALSE(shown.empty()) << "no greeting came";
  EXPECT_EQ(1, g_analysisStarts) << "\"\u00c4hnlichkeit analysieren\" started no analysis";
  EXPECT_NE(page->GetViewMode(), CTabViewFV::eViewPanorama);

  // "Diese Meldung nicht mehr zeigen." stored: no greeting, the view
  // starts at once.
  {
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    ini.WriteInt(L"LirumPanorama", L"ShowWelcomeMessage", 1);
    ini.Save();
  }
  g_analysisStarts = 0;
  ClickAt(button);
  EXPECT_TRUE(PumpUntil([&] { return page->GetViewMode() == CTabViewFV::eViewPanorama; }, 5000))
      << "with the box checked the view did not start at once";
  EXPECT_EQ(0, g_analysisStarts);
  CMediaScanEngine2::SetScanAfterImport(false);
  SetPanoramaWelcomeQuestion(nullptr);
  SetPanoramaAnalysisStarter(nullptr);
}

}  // namespace
