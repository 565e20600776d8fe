// The library page's 3D modes and the touch page, without a screen, over a
// core of three titles: the program's 3D view (which cannot start) sends
// the page back with text 59068; a 3D view that is ready takes the core and
// gives it back by the mode table; requests wait until the 3D view is
// allowed; the welcome question; a busy 3D view defers the list's return.
// The touch page borrows the page's list and gives it back, ends the touch
// dialog with its codes and keeps the two search fields in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "adviser/panorama/LirumPanoramaIntermissionDlg.h"
#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "navigation/tabs/TabViewDB.h"
#include "navigation/tabs/TabViewTouch.h"
#include "scanning/MediaScanEngine.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "views/core/FTFVCore.h"
#include "views/lists/FVFileItem.h"
#include "views/lists/FVFilesListbox.h"
#include "views/tests/CoreTestSupport.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using views_test::FakeView;
using views_test::PumpPending;
using views_test::PumpUntil;

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

class ThreeTitles : public CFTFVCore {
 public:
  void LoadItems(CFTFVSortingState*) override {
    for (const wchar_t* title : {L"Eins", L"Zwei", L"Drei"}) {
      auto* item = new CFVFileItem();
      item->SetTitle(m_stringPool.Intern(title));
      item->SetFileName(m_stringPool.Intern((std::wstring(title) + L".mp3").c_str()));
      item->SetFileInfo(new CFileInfo());
      m_items.push_back(item);
    }
  }
};

// Like the library's core, it tells its listeners when an attached view
// has received the items, with the shown count taken.
class ThreeTitlesWithEvents : public ThreeTitles {
 protected:
  void OnContentViewAttached(CContentViewAttachJob* job) override {
    ThreeTitles::OnContentViewAttached(job);
    m_nShownVisibleCount = m_nVisibleCount;
    NotifyCoreEvent(0);
  }
};

// A 3D view whose state the test sets; it writes down what the pages ask.
struct FakePanorama : IPanoramaView {
  bool Create(CWnd*) override { return created = true; }
  bool IsCreated() const override { return created; }
  int GetState() const override { return state; }
  void Start() override {}
  void AddListeners(ISongSelectionFTFV*, IPanoramaNotify* n) override { manager = n; }
  void RemoveListeners(ISongSelectionFTFV*, IPanoramaNotify*) override { manager = nullptr; }
  IFTFVContentView* GetContentView() override { return &view; }
  CActiveKeyboardTarget* GetKeyboardTarget() override { return nullptr; }
  void Show(bool show) override { shown = show; }
  void SetContainer(CWnd* c) override { container = c; }
  void LayOut() override {}
  void AddNotifyListener(IPanoramaNotify* l) override { notify.push_back(l); }
  void RemoveNotifyListener(IPanoramaNotify* l) override { std::erase(notify, l); }
  void AddDataListener(IPanoramaDataExchange* l) override { data.push_back(l); }
  void RemoveDataListener(IPanoramaDataExchange* l) override { std::erase(data, l); }
  void SetTouchMode(bool on) override { touchModes.push_back(on); }
  void CancelTourHint() override { ++tourHints; }
  void RefreshSearch() override { ++searchRefreshes; }

  FakeView view;
  int state = eReady;
  bool created = false;
  bool shown = false;
  CWnd* container = nullptr;
  IPanoramaNotify* manager = nullptr;
  std::vector<IPanoramaNotify*> notify;
  std::vector<IPanoramaDataExchange*> data;
  std::vector<bool> touchModes;
  int tourHints = 0;
  int searchRefreshes = 0;
};

struct RecordingHost : IFVCombinedCoreHost {
  void PostToMainWindow(UINT, WPARAM, LPARAM) override {}
  void ShowMessage(UINT id) override { messages.push_back(id); }
  void RefreshTourBubbles(int) override {}
  std::vector<UINT> messages;
};

struct TouchRequests : ITabView {
  void OnSplitterCheckClicked(bool) override {}
  void OnListActivated(CJorvoBaseListbox*, IPlaylist*) override {}
  void OnTouchViewRequested(int flag, int argument) override { seen.emplace_back(flag, argument); }
  std::vector<std::pair<int, int>> seen;
};

// The intermission overlay as the pages drive it.
struct FakeIntermission : ITabViewIntermission {
  void Show(CWnd* covered) override {
    if (shown) return;
    shown = true;
    calls.push_back("show:" + std::string(covered != nullptr ? "window" : "none"));
  }
  void Hide(CWnd*, UINT delay) override {
    if (!shown) return;
    shown = false;
    calls.push_back("hide:" + std::to_string(delay));
  }
  bool IsShown() const override { return shown; }
  void OnSize(UINT, int, int) override {}
  bool shown = false;
  std::vector<std::string> calls;
};
FakeIntermission* g_lastIntermission = nullptr;
std::unique_ptr<ITabViewIntermission> MakeFakeIntermission() {
  auto made = std::make_unique<FakeIntermission>();
  g_lastIntermission = made.get();
  return made;
}

struct TouchFollower : IPanoramaTabToTouchTab {
  void OnIntermissionEnded() override { seen.push_back("ended"); }
  void OnIntermissionBack() override { seen.push_back("back"); }
  std::vector<std::string> seen;
};

int g_welcomeAnswer = -1;
int g_welcomeAsked = 0;
int AnswerWelcome(CWnd*) {
  ++g_welcomeAsked;
  return g_welcomeAnswer;
}
int g_analysisStarts = 0;
void CountAnalysis() { ++g_analysisStarts; }

// The library page with the error message counted; it goes to the combined
// core's host (the test's) and without one it is not shown.
class Page : public CTabViewDB {
 public:
  using CTabViewDB::CTabViewDB;
  void ShowPanoramaError() override {
    ++errors;
    if (m_pCombined != nullptr) CTabViewDB::ShowPanoramaError();
  }
  int errors = 0;
};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 128 ? static_cast<char>(c) : '?');
  return out;
}

bool Visible(CWnd* window) {
  return window != nullptr && window->GetSafeHwnd() != nullptr &&
         (::GetWindowLongW(window->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}

int Checked(CWnd& page, UINT id) {
  return static_cast<int>(::SendMessageW(::GetDlgItem(page.GetSafeHwnd(), static_cast<int>(id)), BM_GETCHECK, 0, 0));
}

void Click(CWnd& dialog, UINT id) {
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id))));
}

class VisualizationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static TestApp* app = new TestApp;
    (void)app;
    static bool made = false;
    if (!made) made = COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
    RegisterSkinnedControlsWithDesigner();
  }
  void SetUp() override {
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    SetTabViewIntermissionFactory(&MakeFakeIntermission);
    SetPanoramaWelcomeQuestion(&AnswerWelcome);
    SetPanoramaAnalysisStarter(&CountAnalysis);
    g_welcomeAnswer = -1;
    g_welcomeAsked = 0;
    g_analysisStarts = 0;
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_POPUP | WS_VISIBLE, 10, 10, 900, 600, nullptr,
                               nullptr));
    core = std::make_unique<ThreeTitles>();
  }
  void TearDown() override {
    if (page && page->GetSafeHwnd() != nullptr) page->DestroyWindow();
    PumpPending();
    if (core) PumpUntil([&] { return core->IsIdle(); });
    page.reset();
    if (core) core->DetachContentView();
    combined.reset();
    core.reset();
    frame.DestroyWindow();
    PumpPending();
    SetTabViewIntermissionFactory(nullptr);
    SetPanoramaWelcomeQuestion(nullptr);
    SetPanoramaAnalysisStarter(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  // A page over the core; `view` null: the program's own 3D view.
  void MakePage(std::unique_ptr<FakePanorama> view, bool allowed = true, bool withCombined = true) {
    panorama = view.get();
    if (withCombined) combined = std::make_unique<CFVCombinedCore>(&host, std::move(view));
    page = std::make_unique<Page>(combined.get(), core.get(), nullptr, &frame, nullptr, allowed);
    ASSERT_TRUE(page->CreatePage(&frame));
    page->MoveWindow(0, 0, 880, 580);
    page->ShowWindow(SW_SHOW);
    page->AddListener(&requests);
    intermission = g_lastIntermission;
    ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetContentView() == ListView(); }));
  }
  IFTFVContentView* ListView() { return page->GetFilesListbox(); }
  bool CoreOnList() {
    return PumpUntil([&] { return core->IsIdle() && core->GetContentView() == ListView(); });
  }

  CWnd frame;
  RecordingHost host;
  TouchRequests requests;
  std::unique_ptr<ThreeTitles> core;
  std::unique_ptr<CFVCombinedCore> combined;
  std::unique_ptr<Page> page;
  FakePanorama* panorama = nullptr;
  FakeIntermission* intermission = nullptr;
  COVGUIUtils utils;
};

// ---- the program's 3D view, which cannot start ----

TEST_F(VisualizationTest, TheProgramsThreeDViewSendsBothModesBackWithTheErrorText) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(nullptr);
  struct Case {
    UINT button;
    OvCRM::CJorvoCrmInt* counter;
  };
  for (const Case& c : {Case{CTabViewVisualization::IDC_BTN_VIEWVISION, &g_crmGUI_View_Panorama},
                        Case{CTabViewVisualization::IDC_BTN_VIEWTOUCH, &g_crmGUI_View_PanoramaTouch}}) {
    SCOPED_TRACE(c.button);
    host.messages.clear();
    const int counted = c.counter->GetValue();
    Click(*page, c.button);
    EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewList);
    EXPECT_EQ(host.messages, std::vector<UINT>{CTabViewVisualization::IDS_PANORAMA_ERROR});
    EXPECT_EQ(c.counter->GetValue(), counted + 1);
    EXPECT_EQ(Checked(*page, CTabViewFV::IDC_BTN_VIEWLIST), BST_CHECKED);
    EXPECT_EQ(Checked(*page, c.button), BST_UNCHECKED);
    EXPECT_TRUE(Visible(page->GetFilesListbox()));
    EXPECT_TRUE(CoreOnList());
    EXPECT_TRUE(requests.seen.empty()) << "no touch form for a 3D view that failed";
    EXPECT_FALSE(intermission->shown);
  }
  // The cover form comes back as the cover form.
  Click(*page, CTabViewFV::IDC_BTN_VIEWCOVER);
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewCover);
  EXPECT_TRUE(page->GetFilesListbox()->IsCoverMode());
}

TEST_F(VisualizationTest, ShowingANodeInAThreeDModeWithoutCombinedCoreEndsIt) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(nullptr, true, false);
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  // Without combined core the mode only skips the attachment...
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);
  EXPECT_EQ(page->errors, 0);
  // ...and showing a node in it ends it with the error text.
  page->ShowNode(nullptr);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewList);
  EXPECT_EQ(page->errors, 1);
  EXPECT_TRUE(CoreOnList());
}

// ---- the program's overlay while the 3D view starts ----

std::vector<bool> g_panelRunning;
std::unique_ptr<ITabViewIntermission> MakeRealIntermission() {
  return MakeTabViewIntermissionOverlay(std::make_unique<CLirumPanoramaIntermissionDlg>(),
                                        CLirumPanoramaIntermissionDlg::IDD, [](CDialog& content, bool running) {
                                          CLirumPanoramaIntermissionDlg::Run(content, running);
                                          g_panelRunning.push_back(
                                              static_cast<CLirumPanoramaIntermissionDlg&>(content).IsAnimating());
                                        });
}

TEST_F(VisualizationTest, TheOverlayCoversTheFilesUntilTheThreeDViewIsReadyAndThenTheViewTakesTheClicks) {
  CMediaScanEngine2::SetScanAfterImport(false);
  g_panelRunning.clear();
  SetTabViewIntermissionFactory(&MakeRealIntermission);
  auto view = std::make_unique<FakePanorama>();
  view->state = IPanoramaView::eNotStarted;
  MakePage(std::move(view));
  CWnd* files = page->GetFilesDialog();
  ASSERT_NE(files, nullptr);
  ASSERT_TRUE(Visible(files));

  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  ASSERT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);
  // The files are under the cover, the cover lies where they were and its
  // panel runs.
  EXPECT_FALSE(::IsWindowVisible(files->GetSafeHwnd()));
  HWND cover = nullptr;
  for (HWND child = ::GetWindow(page->GetSafeHwnd(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT))
    if (child != files->GetSafeHwnd() && ::IsWindowVisible(child) && ::GetDlgCtrlID(child) == 0) {
      RECT r{};
      ::GetWindowRect(child, &r);
      RECT f{};
      ::GetWindowRect(files->GetSafeHwnd(), &f);
      if (r.right - r.left == f.right - f.left && r.bottom - r.top == f.bottom - f.top) cover = child;
    }
  EXPECT_NE(cover, nullptr) << "no window of the files' size covers them";
  EXPECT_EQ(g_panelRunning, std::vector<bool>{true});
  // The panel lies across the cover's middle, shown, as wide as the cover.
  if (cover != nullptr) {
    HWND panel = ::GetWindow(cover, GW_CHILD);
    ASSERT_NE(panel, nullptr) << "the cover holds no panel";
    EXPECT_TRUE(::IsWindowVisible(panel));
    RECT c{}, p{};
    ::GetWindowRect(cover, &c);
    ::GetWindowRect(panel, &p);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.right, c.right);
    EXPECT_LT(p.bottom - p.top, c.bottom - c.top);
    EXPECT_NEAR((p.top + p.bottom) / 2, (c.top + c.bottom) / 2, 1);
  }

  // The 3D view is ready: the files come back with the 3D view in them,
  // the list's box and rows stay hidden, the panel stops.
  panorama->state = IPanoramaView::eReady;
  if (panorama->manager != nullptr) panorama->manager->OnPanoramaStateChanged(0);
  for (IPanoramaNotify* listener : panorama->notify) listener->OnPanoramaStateChanged(0);
  PumpPending();
  EXPECT_TRUE(::IsWindowVisible(files->GetSafeHwnd()));
  EXPECT_EQ(::GetParent(files->GetSafeHwnd()), page->GetSafeHwnd());
  EXPECT_TRUE(Visible(page->GetContentHost()));
  EXPECT_FALSE(Visible(page->GetFilesListbox()));
  ASSERT_NE(page->GetFilesListbox()->GetViewHwnd(), nullptr);
  EXPECT_FALSE(::IsWindowVisible(page->GetFilesListbox()->GetViewHwnd()));
  if (cover != nullptr) {
    EXPECT_FALSE(::IsWindow(cover) && ::IsWindowVisible(cover));
  }
  EXPECT_EQ(g_panelRunning, (std::vector<bool>{true, false}));
  // A point in the middle of the files is the 3D view's container's.
  RECT f{};
  ::GetWindowRect(files->GetSafeHwnd(), &f);
  const POINT middle{(f.left + f.right) / 2, (f.top + f.bottom) / 2};
  HWND hit = ::WindowFromPoint(middle);
  EXPECT_TRUE(hit == page->GetContentHost()->GetSafeHwnd() || ::IsChild(page->GetContentHost()->GetSafeHwnd(), hit))
      << "the middle of the files belongs to another window";

  // Back to the list: the list shows, nothing is covered.
  Click(*page, CTabViewFV::IDC_BTN_VIEWLIST);
  EXPECT_TRUE(CoreOnList());
  EXPECT_TRUE(Visible(page->GetFilesListbox()));
  EXPECT_TRUE(::IsWindowVisible(files->GetSafeHwnd()));
}

// ---- a 3D view that is ready ----

TEST_F(VisualizationTest, TheModeTableMovesTheCoreBetweenListAndThreeDView) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  ASSERT_EQ(panorama->notify, std::vector<IPanoramaNotify*>{page.get()});
  IFTFVContentView* threeD = &panorama->view;
  auto coreOn = [&](IFTFVContentView* view) {
    return PumpUntil([&] { return core->IsIdle() && core->GetContentView() == view; });
  };

  // 0 -> 2: intermission, attachment, touch mode off.
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);
  EXPECT_EQ(intermission->calls, std::vector<std::string>{"show:window"});
  EXPECT_TRUE(coreOn(threeD));
  EXPECT_FALSE(Visible(page->GetFilesListbox()));
  // The list's rows are a window of their own, which would lie over the
  // 3D view and take its clicks.
  ASSERT_NE(page->GetFilesListbox()->GetViewHwnd(), nullptr);
  EXPECT_FALSE(::IsWindowVisible(page->GetFilesListbox()->GetViewHwnd()));
  EXPECT_TRUE(Visible(page->GetContentHost()));
  EXPECT_EQ(panorama->container, page->GetContentHost());
  EXPECT_EQ(panorama->touchModes, std::vector<bool>{false});
  EXPECT_TRUE(requests.seen.empty());
  EXPECT_EQ(Checked(*page, CTabViewVisualization::IDC_BTN_VIEWVISION), BST_CHECKED);
  EXPECT_EQ(Checked(*page, CTabViewFV::IDC_BTN_VIEWLIST), BST_UNCHECKED);
  page->OnPanoramaShown(0);
  EXPECT_EQ(intermission->calls.back(), "hide:0");

  // 2 -> 3: only the touch form is asked for (argument 0: it came from 2).
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWTOUCH);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewTouch);
  EXPECT_EQ(requests.seen, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(intermission->calls.size(), 2u);
  EXPECT_TRUE(coreOn(threeD));

  // 3 -> 2: touch mode off again, no touch form.
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(panorama->touchModes.back(), false);
  EXPECT_EQ(requests.seen.size(), 1u);

  // 2 -> 0: the list shows the core again.
  Click(*page, CTabViewFV::IDC_BTN_VIEWLIST);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewList);
  EXPECT_TRUE(coreOn(ListView()));
  EXPECT_TRUE(Visible(page->GetFilesListbox()));
  EXPECT_TRUE(::IsWindowVisible(page->GetFilesListbox()->GetViewHwnd()));
  EXPECT_FALSE(Visible(page->GetContentHost()));

  // 0 -> 3: no intermission, touch mode on, touch form asked for with 1.
  const size_t calls = intermission->calls.size();
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWTOUCH);
  EXPECT_EQ(intermission->calls.size(), calls);
  EXPECT_TRUE(coreOn(threeD));
  EXPECT_EQ(panorama->touchModes.back(), true);
  EXPECT_EQ(requests.seen.back(), std::make_pair(1, 1));
}

// The status line counts the core's titles, also while the 3D view holds
// the core and the list is empty.
TEST_F(VisualizationTest, TheStatusLineKeepsTheTitleCountWhileTheThreeDViewShows) {
  CMediaScanEngine2::SetScanAfterImport(false);
  core = std::make_unique<ThreeTitlesWithEvents>();
  MakePage(std::make_unique<FakePanorama>());
  auto status = [&] { return std::wstring(static_cast<const wchar_t*>(page->GetStatusText())); };
  ASSERT_TRUE(PumpUntil([&] { return status().rfind(L"3 Titel", 0) == 0; })) << Narrow(status());
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetContentView() == &panorama->view; }));
  PumpPending();
  EXPECT_EQ(status().rfind(L"3 Titel", 0), 0u) << Narrow(status());
  Click(*page, CTabViewFV::IDC_BTN_VIEWLIST);
  ASSERT_TRUE(CoreOnList());
  PumpPending();
  EXPECT_EQ(status().rfind(L"3 Titel", 0), 0u) << Narrow(status());
}

TEST_F(VisualizationTest, AThreeDModeWaitsUntilItIsAllowed) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>(), false);
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_TRUE(page->IsPanoramaRequested());
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);
  EXPECT_EQ(Checked(*page, CTabViewVisualization::IDC_BTN_VIEWVISION), BST_CHECKED);
  PumpPending();
  EXPECT_TRUE(CoreOnList()) << "the 3D view takes nothing before it is allowed";
  page->OnPanoramaAvailable();
  EXPECT_FALSE(page->IsPanoramaRequested());
  EXPECT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetContentView() == &panorama->view; }));
  // Allowed once, it stays allowed without a new request.
  page->OnPanoramaAvailable();
  EXPECT_TRUE(page->IsPanoramaAllowed());
}

TEST_F(VisualizationTest, TheWelcomeQuestionComesOnlyWhenEnteringFromTheList) {
  CMediaScanEngine2::SetScanAfterImport(true);
  MakePage(std::make_unique<FakePanorama>());
  const int yes = g_crmVISION_Open_StartScan_Yes.GetValue();
  const int no = g_crmVISION_Open_StartScan_No.GetValue();

  // Answer 1: the check starts, the page stays in its previous mode.
  g_welcomeAnswer = 1;
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(g_welcomeAsked, 1);
  EXPECT_EQ(g_analysisStarts, 1);
  EXPECT_EQ(g_crmVISION_Open_StartScan_Yes.GetValue(), yes + 1);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewList);
  EXPECT_EQ(panorama->tourHints, 1);
  EXPECT_TRUE(CoreOnList());

  // Another answer: counted as no, the 3D view opens.
  g_welcomeAnswer = 0;
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(g_welcomeAsked, 2);
  EXPECT_EQ(g_crmVISION_Open_StartScan_No.GetValue(), no + 1);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);

  // Between the two 3D modes it is never asked.
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWTOUCH);
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(g_welcomeAsked, 2);
  EXPECT_EQ(g_analysisStarts, 1);

  // Not due (-1): nothing is counted.
  Click(*page, CTabViewFV::IDC_BTN_VIEWLIST);
  g_welcomeAnswer = -1;
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  EXPECT_EQ(g_crmVISION_Open_StartScan_No.GetValue(), no + 1);
  EXPECT_EQ(g_crmVISION_Open_StartScan_Yes.GetValue(), yes + 1);
  CMediaScanEngine2::SetScanAfterImport(false);
}

TEST_F(VisualizationTest, LeavingWhileTheThreeDViewIsBusyShowsTheListOnlyOnceItIsShown) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  TouchFollower touch;
  page->AddTouchListener(&touch);
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  ASSERT_TRUE(PumpUntil([&] { return core->IsIdle() && core->GetContentView() == &panorama->view; }));
  page->OnPanoramaBusy();
  Click(*page, CTabViewFV::IDC_BTN_VIEWLIST);
  EXPECT_TRUE(page->IsListReattachPending());
  PumpPending();
  EXPECT_TRUE(PumpUntil([&] { return core->IsIdle(); }));
  EXPECT_EQ(core->GetContentView(), &panorama->view) << "the busy 3D view keeps the core";
  page->OnPanoramaShown(1);
  EXPECT_TRUE(page->IsListReattachPending()) << "only flag 0 ends the busy phase";
  page->OnPanoramaShown(0);
  EXPECT_FALSE(page->IsListReattachPending());
  EXPECT_FALSE(page->IsPanoramaBusy());
  EXPECT_TRUE(CoreOnList());
  EXPECT_EQ(touch.seen, (std::vector<std::string>{"ended", "ended"}));
  page->RemoveTouchListener(&touch);
}

TEST_F(VisualizationTest, AThreeDViewThatStopsSendsTheTouchPagesBack) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  TouchFollower touch;
  page->AddTouchListener(&touch);
  Click(*page, CTabViewFV::IDC_BTN_VIEWCOVER);
  Click(*page, CTabViewVisualization::IDC_BTN_VIEWVISION);
  ASSERT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);
  // Ready: the list is hidden, the mode stays.
  page->OnPanoramaStateChanged(1);
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewPanorama);
  EXPECT_TRUE(touch.seen.empty());
  // Failed: back to the cover form.
  panorama->state = IPanoramaView::eFailed;
  page->OnPanoramaStateChanged(0);
  EXPECT_EQ(touch.seen, std::vector<std::string>{"back"});
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewCover);
  EXPECT_FALSE(intermission->shown);
  // In the list form the notice changes nothing.
  page->OnPanoramaStateChanged(0);
  EXPECT_EQ(touch.seen.size(), 1u);
  page->RemoveTouchListener(&touch);
}

TEST_F(VisualizationTest, TheThreeDViewsSearchTextReachesTheCoreAndTheField) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  ASSERT_EQ(panorama->data, std::vector<IPanoramaDataExchange*>{page.get()});
  panorama->created = true;
  page->SetSearchText(L"Zwei", false);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(core->GetFullText())), L"Zwei");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(page->GetSearchText())), L"Zwei");
  EXPECT_EQ(panorama->searchRefreshes, 0);
  page->SetSearchText(L"Drei", true);
  EXPECT_EQ(panorama->searchRefreshes, 1);
  page->OnClearSearch();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(core->GetFullText())), L"");
  EXPECT_EQ(panorama->searchRefreshes, 2);
  page->DestroyWindow();
  EXPECT_TRUE(panorama->data.empty());
  EXPECT_TRUE(panorama->notify.empty());
}

// ---- the touch page ----

struct TouchDialog : ITouch2TabViewCommunication {
  void EndTouchDialog(int code) override { ends.push_back(code); }
  void MinimizeTouchDialog() override { ++minimised; }
  std::vector<int> ends;
  int minimised = 0;
};

class TouchTest : public VisualizationTest {
 protected:
  void TearDown() override {
    if (touch != nullptr) {
      if (touch->GetSafeHwnd() != nullptr) touch->DestroyWindow();
      touch->Release();
      touch = nullptr;
    }
    if (touchFrame.GetSafeHwnd() != nullptr) touchFrame.DestroyWindow();
    VisualizationTest::TearDown();
  }
  void OpenTouch(bool intermission = false) {
    ASSERT_TRUE(touchFrame.CreateEx(0, AfxRegisterWndClass(0), L"Touch", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 700,
                                    nullptr, nullptr));
    touch = new CTabViewTouch(&touchFrame, page.get(), intermission);
    touch->AddRef();
    touch->AddListener(&dialog);
    ASSERT_TRUE(touch->Create(CTabViewTouch::IDD, &touchFrame));
    touch->MoveWindow(0, 0, 1024, 700);
    touch->ShowWindow(SW_SHOW);
  }
  CWnd touchFrame;
  CTabViewTouch* touch = nullptr;
  TouchDialog dialog;
};

TEST_F(TouchTest, TheTouchPageBorrowsThePagesListAndGivesItBack) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  HWND list = page->GetFilesListbox()->GetSafeHwnd();
  HWND files = page->GetFilesDialog()->GetSafeHwnd();
  ASSERT_EQ(::GetParent(list), files);
  ASSERT_EQ(::GetParent(page->GetFilesListbox()->GetViewHwnd()), files) << "the list's view goes with it";
  OpenTouch();
  EXPECT_EQ(::GetParent(files), touch->GetSafeHwnd());
  EXPECT_EQ(touch->GetBorrowedFilesDialog(), page->GetFilesDialog());
  RECT area{};
  ::GetWindowRect(list, &area);
  EXPECT_GT(area.bottom - area.top, 300) << "the list fills the main area of the layout";
  EXPECT_EQ(Checked(*touch, CTabViewTouch::IDC_BTN_VIEWTOUCH), BST_CHECKED);
  EXPECT_EQ(page->GetTouchListenerCount(), 1u);
  ASSERT_EQ(panorama->data.size(), 2u);
  EXPECT_EQ(panorama->data[1], touch);
  // Every control of the template is there, under its layout name.
  for (int id : touch->GetHiddenControlIds()) EXPECT_NE(::GetDlgItem(touch->GetSafeHwnd(), id), nullptr) << id;
  EXPECT_EQ(touch->GetHiddenControlIds().size(), 19u);

  touch->DestroyWindow();
  EXPECT_EQ(::GetParent(files), page->GetSafeHwnd());
  touch->Release();
  touch = nullptr;
  EXPECT_EQ(page->GetTouchListenerCount(), 0u);
  EXPECT_EQ(panorama->data.size(), 1u);
  // Back in the page, the list is placed by the page again.
  page->MoveWindow(0, 0, 800, 500);
  RECT placed{};
  ::GetWindowRect(files, &placed);
  ::MapWindowPoints(nullptr, page->GetSafeHwnd(), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.right - placed.left, 800);
}

TEST_F(TouchTest, ButtonsSetTheHostsModeAndEndTheTouchDialog) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  struct Case {
    UINT button;
    int mode;  // -1: the mode before the touch form
    std::vector<int> ends;
  };
  const Case cases[] = {
      {CTabViewTouch::IDC_BTN_VIEWLIST, CTabViewFV::eViewList, {1}},
      {CTabViewTouch::IDC_BTN_VIEWCOVER, CTabViewFV::eViewCover, {1}},
      {CTabViewTouch::IDC_BTN_VIEWVISION, CTabViewFV::eViewPanorama, {1}},
      {CTabViewTouch::IDC_BTN_VIEWTOUCH, CTabViewFV::eViewTouch, {}},
      {CTabViewTouch::IDC_BTN_BACK, -1, {101}},
      {CTabViewTouch::IDC_BTN_FORWARD, -1, {101}},
      {CTabViewTouch::IDC_BTN_EXIT, CTabViewFV::eViewTouch, {103}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // The host comes from the cover form into the touch form.
    page->SetViewMode(CTabViewFV::eViewList);
    page->SetViewMode(CTabViewFV::eViewCover);
    page->SetViewMode(CTabViewFV::eViewTouch);
    ASSERT_EQ(page->GetViewMode(), CTabViewFV::eViewTouch);
    OpenTouch();
    Click(*touch, c.button);
    EXPECT_EQ(dialog.ends, c.ends);
    EXPECT_EQ(page->GetViewMode(), c.mode < 0 ? CTabViewFV::eViewCover : c.mode);
    EXPECT_EQ(dialog.minimised, 0);
    touch->DestroyWindow();
    touch->Release();
    touch = nullptr;
    touchFrame.DestroyWindow();
    dialog.ends.clear();
  }
  OpenTouch();
  Click(*touch, CTabViewTouch::IDC_BTN_MINIMIZE);
  EXPECT_EQ(dialog.minimised, 1);
  EXPECT_TRUE(dialog.ends.empty());
}

// The page with the texts the touch page hands it written down.
class CountingPage : public Page {
 public:
  using Page::Page;
  void SetSearchText(const wchar_t* text, bool refresh) override {
    texts.emplace_back(text != nullptr ? text : L"");
    Page::SetSearchText(text, refresh);
  }
  std::vector<std::wstring> texts;
};

TEST_F(TouchTest, SearchTextsGoToTheHostButTheHostsOwnDoNotComeBack) {
  CMediaScanEngine2::SetScanAfterImport(false);
  auto view = std::make_unique<FakePanorama>();
  panorama = view.get();
  combined = std::make_unique<CFVCombinedCore>(&host, std::move(view));
  auto* counting = new CountingPage(combined.get(), core.get(), nullptr, &frame, nullptr, true);
  page.reset(counting);
  ASSERT_TRUE(page->CreatePage(&frame));
  page->SearchFor(L"Eins");
  OpenTouch();
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(touch->GetSearchFieldText())), L"Eins");
  EXPECT_TRUE(counting->texts.empty()) << "the host's text written into the field is not sent back";

  // What the host (or its 3D view) sets does not come back either.
  touch->SetSearchText(L"Zwei", false);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(touch->GetSearchFieldText())), L"Zwei");
  EXPECT_TRUE(counting->texts.empty());

  // The 3D view's song text (its panel's artist button) shows in the touch
  // page's field only: the page's own search stays as it was.
  for (IPanoramaDataExchange* l : std::vector<IPanoramaDataExchange*>(panorama->data)) l->OnPanoramaSongText(L"Abba");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(touch->GetSearchFieldText())), L"Abba");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(core->GetFullText())), L"Eins");
  EXPECT_TRUE(counting->texts.empty());
  for (IPanoramaDataExchange* l : std::vector<IPanoramaDataExchange*>(panorama->data)) l->OnPanoramaSongText(L"");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(touch->GetSearchFieldText())), L"");

  // Typed text goes to the host with refresh, and so to the core.
  HWND field = ::GetDlgItem(touch->GetSafeHwnd(), CTabViewTouch::IDC_SEARCH_PATH);
  ::SetWindowTextW(field, L"Drei");
  PumpPending();
  EXPECT_EQ(counting->texts, std::vector<std::wstring>{L"Drei"});
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(core->GetFullText())), L"Drei");

  // "x" empties both.
  Click(*touch, CTabViewTouch::IDC_BTN_CLEAR_SEARCH);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(touch->GetSearchFieldText())), L"");
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(core->GetFullText())), L"");
  EXPECT_EQ(counting->texts.size(), 1u);
}

TEST_F(TouchTest, TheIntermissionHidesTheControlsUntilItEnds) {
  CMediaScanEngine2::SetScanAfterImport(false);
  MakePage(std::make_unique<FakePanorama>());
  page->SetViewMode(CTabViewFV::eViewCover);
  page->SetViewMode(CTabViewFV::eViewTouch);
  OpenTouch(true);
  FakeIntermission* panel = g_lastIntermission;
  ASSERT_NE(panel, page->GetIntermission());
  EXPECT_EQ(panel->calls, std::vector<std::string>{"show:window"});
  auto shown = [&] {
    int count = 0;
    for (int id : touch->GetHiddenControlIds())
      if (::IsWindowVisible(::GetDlgItem(touch->GetSafeHwnd(), id))) ++count;
    return count;
  };
  EXPECT_EQ(shown(), 0);
  // The host page tells its touch pages when the 3D view is shown.
  page->OnPanoramaShown(0);
  EXPECT_EQ(panel->calls.back(), "hide:0");
  EXPECT_EQ(shown(), 19);

  // A 3D view that stops sends the touch page back to the host's mode before.
  panorama->state = IPanoramaView::eFailed;
  page->OnPanoramaStateChanged(0);
  EXPECT_EQ(dialog.ends, std::vector<int>{101});
  EXPECT_EQ(page->GetViewMode(), CTabViewFV::eViewCover);
}

}  // namespace
