// The web radio's dialogs on a real X server (the test command starts
// Xvfb), driven by XTest keys as a person would, each saved as a picture:
// the station chooser walks the folders and picks a station, a folder that
// was not asked for ends it without a result, the recording job
// dialog's "..." fills the job's station from it, and the chooser's station
// search finds a station by its typed title.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/OvBaseListbox.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "platform/testing/XInput.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "webradio/StationManager.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "conversion/JobList.h"
#include "platform/testing/Tool.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/recording/BrimsetDlg.h"
#include "webradio/recording/BrimsetEngine.h"
#include "webradio/recording/DlgJobWebRadio.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/ui/SelectStation.h"
#include "webradio/ui/WebRadioSearchDialog.h"
#include "webradio/ui/WebRadioSearchListbox.h"
#include "webradio/ui/WebRecOptionsDlg.h"
#include "webradio/ui/WebSenderFilterDlg.h"
#include "webradio/ui/WebRadioRecordOptionsDlg.h"
#include "webradio/ui/WebRadioOpenDlg.h"
#include "webradio/http/HttpDownloadDlg.h"
#include "webradio/http/HttpStationUpdateCheck.h"
#include "webradio/streams/StreamDecoder.h"
#include "foundation/PortionedTodo.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}
void Pump(int milliseconds) { PumpUntil([] { return false; }, milliseconds); }
std::wstring Text(HWND box, int id) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(::GetDlgItem(box, id), buffer, 512);
  return buffer;
}
void Shot(HWND box, const char* name) {
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath(name)));
}

// Runs each step once, in order, from a timer while modal loops run: a
// step runs on the first visible window of this thread with its caption,
// and returns to the loop, which handles the keys it pressed before the
// next step's turn. Steps left over when the script ends count as failures.
class Script {
 public:
  using Step = std::pair<std::wstring, std::function<void(HWND)>>;
  explicit Script(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
    Current() = this;
    m_timer = ::SetTimer(nullptr, 0, 250, &Script::Tick);
  }
  // Forgets the steps not run yet.
  void Drop() { m_steps.clear(); }
  ~Script() {
    ::KillTimer(nullptr, m_timer);
    Current() = nullptr;
    if (!m_steps.empty()) ADD_FAILURE() << "a window never came: " << sonvera::win32::WideToUtf8(m_steps.front().first);
  }

 private:
  static Script*& Current() {
    static Script* current = nullptr;
    return current;
  }
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    Script* self = Current();
    if (self == nullptr || self->m_steps.empty() || !::IsWindowVisible(window)) return TRUE;
    wchar_t caption[128] = {};
    ::GetWindowTextW(window, caption, 128);
    if (self->m_steps.front().first != caption) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* self = Current();
    if (self == nullptr || self->m_busy || self->m_steps.empty()) return;
    HWND window = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&window));
    if (window == nullptr) return;
    Step step = std::move(self->m_steps.front());
    self->m_steps.pop_front();
    self->m_busy = true;
    step.second(window);
    self->m_busy = false;
  }
  std::deque<Step> m_steps;
  UINT_PTR m_timer = 0;
  bool m_busy = false;
};

// A dialog that the keys should have ended, ended after a while instead.
HWND g_box = nullptr;
void CALLBACK EndLingering(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  if (g_box != nullptr && ::IsWindow(g_box))
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(g_box))) dialog->EndDialog(IDABORT);
}

bool Press(const char* keysym) { return sonvera::testing::XPressKey(keysym); }

// A click where the list shows no row: the keys go to the list.
void ClickIntoList(HWND view) {
  RECT place{};
  ::GetWindowRect(view, &place);
  sonvera::testing::XClickAt((place.left + place.right) / 2, place.bottom - 30);
}

const char* const kStations = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="1" versionMinor="0">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1"/>
    <Station guid="{20000000-0000-0000-0000-000000000002}" name="Radio 1975" address="http://r.example/75" kind="1"/>
  </Folder>
  <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Jazz">
    <Station guid="{20000000-0000-0000-0000-000000000003}" name="Jazz Welle" address="http://jazz.example/w" kind="1"/>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000004}" name="Klassik Radio" address="http://k.example/live" kind="1"/>
</document>
)";

std::vector<std::wstring> Rows(CWebRadioExplorerListbox* list) {
  std::vector<std::wstring> rows;
  for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextSiblingItem(item))
    if (auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(item)) rows.push_back(row->GetTitle());
  return rows;
}
std::wstring Focused(CWebRadioExplorerListbox* list) {
  CWebRadioExplorerListboxItem* row = list != nullptr ? list->GetFocusedEntry() : nullptr;
  return row != nullptr ? row->GetTitle() : L"";
}

// The dialogs' owner (idle modal loops are left alone).
class MainWindow : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 1000, 800,
                    nullptr, nullptr) != FALSE;
  }
};

class WebradioDialogsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main_.Make());
    infodlg_test::App().m_pMainWnd = &main_;
    ASSERT_TRUE(CStationManager::GetInstance()->LoadStationListXml(kStations, false));
    // The program's default skin with its layouts and the lists' looks.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::wstring skin = sonvera::win32::HostToMappedPath((program / "Skins" / "Default").string());
    SetCurrentSkinFolder(skin.c_str());
    CSkinImageListMgr::GetInstance()->SetSkinFolder(skin.c_str());
    applier_ = COvBaseListbox_Jorvo::ViewTemplateApplier();
    COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
      return ApplySkinViewTemplate(view, ini, name);
    };
  }
  void TearDown() override {
    COvBaseListbox_Jorvo::ViewTemplateApplier() = applier_;
    SetCurrentSkinFolder(nullptr);
    infodlg_test::App().m_pMainWnd = nullptr;
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
    Pump(100);
  }
  COVGUIUtils utils_;
  MainWindow main_;
  COvBaseListbox_Jorvo::TemplateApplier applier_;
};

TEST_F(WebradioDialogsX11, TheStationChooserWalksTheFoldersAndPicksAStation) {
  CSelectStation chooser(nullptr, false, false, &main_);
  std::vector<std::wstring> root, rock, back, backByRow;
  std::wstring before, afterUp, onTop, afterRow, picked;
  const std::wstring caption = L"Auswahl Radiostation";
  auto list = [&] { return chooser.GetList(); };
  Script script({
      {caption, [&](HWND) {
         ASSERT_NE(list(), nullptr);
         root = Rows(list());
         before = Focused(list());
         ClickIntoList(list()->GetViewHwnd());
       }},
      {caption, [&](HWND) { Press("Home"); }},
      {caption, [&](HWND) { Press("Down"); }},
      {caption, [&](HWND) { Press("Return"); }},  // "Rock" opens
      {caption, [&](HWND) {
         rock = Rows(list());
         Press("BackSpace");  // up again, "Rock" chosen
       }},
      {caption, [&](HWND) {
         back = Rows(list());
         afterUp = Focused(list());
         Press("Return");  // "Rock" again
       }},
      {caption, [&](HWND) { Press("Home"); }},
      {caption, [&](HWND) {
         onTop = Focused(list());
         Press("Return");  // the ".." row leads up
       }},
      {caption, [&](HWND) {
         backByRow = Rows(list());
         afterRow = Focused(list());
         Press("Return");  // "Rock" once more
       }},
      {caption, [&](HWND) { Press("End"); }},
      {caption, [&](HWND box) {
         picked = Focused(list());
         Shot(box, "webradio-select-station.png");
         g_box = box;
         Press("Return");  // "Radio 1975" ends the dialog
       }},
  });
  // Should the keys not end it, the dialog is cancelled so that the test
  // cannot hang.
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 8000, &EndLingering);
  EXPECT_EQ(chooser.DoModal(), IDOK);
  ::KillTimer(nullptr, guard);
  EXPECT_EQ(root, (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Jazz", L"Klassik Radio"}));
  EXPECT_EQ(before, L"");
  EXPECT_EQ(rock, (std::vector<std::wstring>{L"..", L"Rock Antenne", L"Radio 1975"}));
  EXPECT_EQ(back, root);
  EXPECT_EQ(afterUp, L"Rock");
  EXPECT_EQ(onTop, L"..");
  EXPECT_EQ(backByRow, root);
  EXPECT_EQ(afterRow, L"Rock");
  EXPECT_EQ(picked, L"Radio 1975");
  ASSERT_TRUE(chooser.HasResult());
  EXPECT_EQ(chooser.GetResult().name, L"Radio 1975");
  EXPECT_EQ(chooser.GetResult().address, "http://r.example/75");
}

// A station given to preselect is shown in its folder and selected; OK on
// a folder when no folder is wanted ends the dialog as Cancel, without a
// result.
TEST_F(WebradioDialogsX11, APreselectedStationIsShownAndAFolderIsNoResult) {
  CRadioDef jazz;
  ASSERT_TRUE(CStationManager::GetInstance()->FindStation(L"Jazz Welle", GUID{}, &jazz));
  CSelectStation chooser(&jazz, false, false, &main_);
  std::vector<std::wstring> shown;
  std::wstring preselected, onFolder;
  const std::wstring caption = L"Auswahl Radiostation";
  Script script({
      {caption, [&](HWND box) {
         g_box = box;
         shown = Rows(chooser.GetList());
         preselected = Focused(chooser.GetList());
         ClickIntoList(chooser.GetList()->GetViewHwnd());
       }},
      {caption, [&](HWND) { Press("BackSpace"); }},
      {caption, [&](HWND box) {
         onFolder = Focused(chooser.GetList());
         RECT ok{};
         ::GetWindowRect(::GetDlgItem(box, IDOK), &ok);
         sonvera::testing::XClickAt((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
       }},
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 8000, &EndLingering);
  EXPECT_EQ(chooser.DoModal(), IDCANCEL);
  ::KillTimer(nullptr, guard);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"..", L"Jazz Welle"}));
  EXPECT_EQ(preselected, L"Jazz Welle");
  EXPECT_EQ(onFolder, L"Jazz");
  EXPECT_FALSE(chooser.HasResult());
}

// The recording job dialog's "..." opens the chooser on the job's station;
// the station chosen there fills the fields, and the job has it once the
// dialog is confirmed.
TEST_F(WebradioDialogsX11, TheJobDialogTakesTheChosenStation) {
  CRadioDef rock;
  ASSERT_TRUE(CStationManager::GetInstance()->FindStation(L"Rock Antenne", GUID{}, &rock));
  auto* job = new CJobWebRadio(rock);
  job->AddRef();
  std::wstring preselected, picked, name, url;
  const std::wstring jobCaption = L"Konfiguration f\u00fcr Timer-Aufnahme";
  const std::wstring caption = L"Auswahl Radiostation";
  {
    CDlgJobWebRadio dialog(job, &main_);
    Script script({
        {jobCaption, [&](HWND box) {
           g_box = box;
           Shot(box, "webradio-job-dialog-before-choice.png");
           ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(CDlgJobWebRadio::IDC_BTN_SELECT_STATION, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(box, CDlgJobWebRadio::IDC_BTN_SELECT_STATION)));
         }},
        {caption, [&](HWND box) {
           auto* chooser = dynamic_cast<CSelectStation*>(CWnd::FromHandlePermanent(box));
           ASSERT_NE(chooser, nullptr);
           preselected = Focused(chooser->GetList());
           ClickIntoList(chooser->GetList()->GetViewHwnd());
         }},
        {caption, [&](HWND) { Press("End"); }},  // the folder's last row
        {caption, [&](HWND box) {
           auto* chooser = dynamic_cast<CSelectStation*>(CWnd::FromHandlePermanent(box));
           picked = chooser != nullptr ? Focused(chooser->GetList()) : L"";
           Press("Return");  // "Radio 1975"
         }},
        {jobCaption, [&](HWND box) {
           name = Text(box, CDlgJobWebRadio::IDC_EDIT_STATION_TITLE);
           url = Text(box, CDlgJobWebRadio::IDC_EDIT_STATION_URL);
           Shot(box, "webradio-job-dialog-after-choice.png");
           ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
         }},
    });
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 12000, &EndLingering);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ::KillTimer(nullptr, guard);
  }
  EXPECT_EQ(preselected, L"Rock Antenne");
  EXPECT_EQ(picked, L"Radio 1975");
  EXPECT_EQ(name, L"Radio 1975");
  EXPECT_EQ(url, L"http://r.example/75");
  EXPECT_EQ(job->GetStation().name, L"Radio 1975");
  EXPECT_EQ(job->GetStation().address, "http://r.example/75");
  job->Release();
}

// ---- the station search ----

std::vector<std::wstring> g_searchMessages;
int RecordMessage(const wchar_t* text, UINT) {
  g_searchMessages.push_back(text);
  return IDOK;
}
CWebRadioSearchListbox* HitList(HWND box) {
  auto* dialog = dynamic_cast<CWebRadioSearchDialog*>(CWnd::FromHandlePermanent(box));
  return dialog != nullptr ? dialog->GetHitList() : nullptr;
}
// Each hit's row: its columns' texts joined by " | ".
std::vector<std::wstring> HitRows(HWND box) {
  std::vector<std::wstring> rows;
  CWebRadioSearchListbox* list = HitList(box);
  if (list == nullptr) return rows;
  for (COV_OVTLCViewItem* item = list->GetChildItem(nullptr); item != nullptr; item = list->GetNextSiblingItem(item)) {
    auto* row = dynamic_cast<CWebRadioSearchListboxItem*>(item);
    if (row == nullptr) continue;
    std::wstring text;
    for (int kind = CWebRadioSearchListboxItem::eColTitle; kind <= CWebRadioSearchListboxItem::eColRate; ++kind) {
      wchar_t cell[512] = {};
      row->GetColumnText(kind, cell, 512);
      text += (kind == CWebRadioSearchListboxItem::eColTitle ? L"" : L" | ") + std::wstring(cell);
    }
    rows.push_back(text);
  }
  return rows;
}
POINT Centre(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
void ClickRow(HWND box, int row) {
  CWebRadioSearchListbox* list = HitList(box);
  if (list == nullptr) return;
  COV_OVTLCViewItem* item = list->GetChildItem(nullptr);
  for (int n = 0; n < row && item != nullptr; ++n) item = list->GetNextSiblingItem(item);
  // The view's item rectangles are in its own client coordinates here.
  RECT place{};
  if (item == nullptr || list->GetView() == nullptr || !list->GetView()->GetItemRect(item, &place)) return;
  // On the title, inside its column.
  POINT at{place.left + 30, (place.top + place.bottom) / 2};
  ::ClientToScreen(list->GetViewHwnd(), &at);
  sonvera::testing::XClickAt(at.x, at.y);
}

// Every dialog of this thread, nested ones included, ended after a while:
// keys that left the search open cannot hang the test.
BOOL CALLBACK EndDialogWindow(HWND window, LPARAM) {
  if (::IsWindowVisible(window))
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window))) dialog->EndDialog(IDABORT);
  return TRUE;
}
void CALLBACK EndAllLingering(HWND, UINT, UINT_PTR, DWORD) {
  ::EnumThreadWindows(::GetCurrentThreadId(), &EndDialogWindow, 0);
}

// "Suche..." of the station chooser opens the search; a title typed and
// Return list the hits, a word nothing matches gives the message and an
// empty list, and the hit taken by Return on the list is shown selected in
// its folder of the chooser, which then ends with it.
TEST_F(WebradioDialogsX11, TheChoosersSearchFindsAStationAndShowsItInItsFolder) {
  g_searchMessages.clear();
  const WebradioMessageHandler previous = SetWebradioMessageHandler(&RecordMessage);
  CSelectStation chooser(nullptr, false, false, &main_);
  const std::wstring caption = L"Auswahl Radiostation";
  const std::wstring search = L"Radiosendersuche";
  bool searchEnabled = false;
  std::vector<std::wstring> none, hits, shown;
  std::vector<std::wstring> messages;
  std::wstring focused;
  Script script({
      {caption, [&](HWND box) {
         g_box = box;
         HWND button = ::GetDlgItem(box, CSelectStation::IDC_BTN_SEARCH);
         searchEnabled = ::IsWindowEnabled(button) != FALSE;
         const POINT at = Centre(button);
         sonvera::testing::XClickAt(at.x, at.y);
       }},
      {search, [&](HWND) { sonvera::testing::XTypeText("ohne Treffer"); }},
      {search, [&](HWND) { Press("Return"); }},
      {search, [&](HWND box) {
         none = HitRows(box);
         messages = g_searchMessages;
         for (int n = 0; n < 12; ++n) Press("BackSpace");
       }},
      {search, [&](HWND) { sonvera::testing::XTypeText("RADIO"); }},
      {search, [&](HWND) { Press("Return"); }},
      {search, [&](HWND box) {
         hits = HitRows(box);
         Shot(box, "webradio-station-search.png");
         ClickRow(box, 0);
       }},
      {search, [&](HWND) { Press("Down"); }},
      {search, [&](HWND) { Press("Return"); }},  // the second hit, "Klassik Radio"
      {caption, [&](HWND box) {
         shown = Rows(chooser.GetList());
         focused = Focused(chooser.GetList());
         Shot(box, "webradio-select-station-found.png");
         Press("Return");
       }},
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 15000, &EndAllLingering);
  EXPECT_EQ(chooser.DoModal(), IDOK);
  ::KillTimer(nullptr, guard);
  SetWebradioMessageHandler(previous);
  EXPECT_TRUE(searchEnabled);
  EXPECT_EQ(none, std::vector<std::wstring>{});
  EXPECT_EQ(messages, std::vector<std::wstring>{kNoStationFound});
  // Depth first in the lists' order: the Rock folder's station, then the
  // root's.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].rfind(L"Radio 1975", 0), 0u);
  EXPECT_EQ(hits[1].rfind(L"Klassik Radio", 0), 0u);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"Favoriten", L"Rock", L"Jazz", L"Klassik Radio"}));
  EXPECT_EQ(focused, L"Klassik Radio");
  ASSERT_TRUE(chooser.HasResult());
  EXPECT_EQ(chooser.GetResult().name, L"Klassik Radio");
  EXPECT_EQ(chooser.GetResult().address, "http://k.example/live");
}

// The automatic search shows the hits of its text at once; a double click
// on a hit takes it.
TEST_F(WebradioDialogsX11, TheAutomaticSearchShowsItsHitsAtOnce) {
  CAutomaticSearchWebradioDlg dialog(L"welle", &main_);
  std::vector<std::wstring> hits;
  Script script({
      {L"Radiosendersuche", [&](HWND box) {
         g_box = box;
         hits = HitRows(box);
         Shot(box, "webradio-automatic-search.png");
         ClickRow(box, 0);
       }},
      {L"Radiosendersuche", [&](HWND box) { ClickRow(box, 0); }},
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 8000, &EndLingering);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ::KillTimer(nullptr, guard);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].rfind(L"Jazz Welle", 0), 0u);
  ASSERT_TRUE(dialog.HasFoundStation());
  EXPECT_EQ(dialog.GetFoundStation().address, "http://jazz.example/w");
}

// ---- the song scan's panes ----

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string MetaBlock(const std::string& title) {
  std::string text = "StreamTitle='" + title + "';";
  text.resize((text.size() + 15) / 16 * 16, '\0');
  return std::string(1, char(text.size() / 16)) + text;
}

std::string IcyStream(const std::string& mp3, size_t metaint, const std::vector<std::pair<size_t, std::string>>& titles) {
  std::string body = "ICY 200 OK\r\nicy-name:Loopback\r\nicy-metaint:" + std::to_string(metaint) + "\r\n\r\n";
  for (size_t at = 0; at < mp3.size(); at += metaint) {
    body += mp3.substr(at, metaint);
    if (at + metaint >= mp3.size()) break;
    std::string title;
    for (const auto& [start, name] : titles)
      if (start <= at + metaint) title = name;
    body += MetaBlock(title);
  }
  return body;
}

// The panes side by side in a window of their own, its keys walked through
// the scan pane's dialog navigation as the tab page's are.
class ScanWindow : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Brimset", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, 900, 420,
                    nullptr, nullptr) != FALSE;
  }
};

bool PumpDialog(HWND dialog, const std::function<bool()>& done, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (::IsDialogMessageW(dialog, &m)) continue;
      ::TranslateMessage(&m);
      ::DispatchMessageW(&m);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}

POINT CentreOf(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The scan started by keys over the chosen genre records the wished song of
// its stations; the results' pane shows the waiting overlay while the scan
// runs with nothing recorded and the song once it is; no genre chosen starts
// nothing.
TEST_F(WebradioDialogsX11, TheScanPanesStartAndStopTheScanByKeysAndShowItsSongs) {
  const std::string dir = sonvera::testing::TestRoot() + "/webradio-brimset-x11";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/t.wav", "synth", "4",
                                       "sine", "440"}).exitCode, 0);
  ASSERT_EQ(sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", dir + "/t.wav", dir + "/t.mp3"}).exitCode, 0);
  const std::string mp3 = ReadBytes(dir + "/t.mp3");
  const std::string first = IcyStream(mp3, 4000, {{4000, "Anna - Eins"}});
  const std::string second = IcyStream(mp3, 4000, {{4000, "Carl - Drei"}, {32000, "Wunsch - Titel"}});
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer one([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { LoopbackServer::Send(fd, first); });
  LoopbackServer two([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { LoopbackServer::Send(fd, second); });
  CStationManager* manager = CStationManager::GetInstance();
  const struct {
    const wchar_t* genre;
    std::vector<std::string> addresses;
  } genres[] = {{L"Pop Rock", {one.Url("/eins"), two.Url("/zwei")}}, {L"Jazz", {"http://127.0.0.1:9/jazz"}}};
  for (const auto& g : genres) {
    CRadioDef genre;
    genre.guid = CStationManager::NewGuid();
    genre.parent = CStationManager::SongScanFolder();
    genre.kind = CRadioDef::eKindFolder;
    genre.name = g.genre;
    ASSERT_TRUE(manager->AddEntry(genre));
    for (size_t i = 0; i < g.addresses.size(); ++i) {
      CRadioDef station;
      station.parent = genre.guid;
      station.name = std::wstring(g.genre) + L" " + std::to_wstring(i + 1);
      station.address = g.addresses[i];
      ASSERT_TRUE(manager->AddEntry(station));
    }
  }
  CBrimsetEngine::RecordingPath() = OvOSAL::OvString(sonvera::win32::HostToMappedPath(dir + "/Brimset").c_str());
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  engine->GetWishList().RemoveAll();
  CWebRadioMetaInfo wish;
  wish.author = L"Wunsch";
  engine->GetWishList().Add(wish);
  CBrimsetEngine::UseWhiteList() = 1;
  CJobList::GetInstance()->SetInterval(200);
  CJobList::GetInstance()->StartWorker(0);

  ScanWindow window;
  ASSERT_TRUE(window.Make());
  CBrimsetDlg scan(&window);
  ASSERT_TRUE(scan.Create(CBrimsetDlg::IDD, &window));
  CBrimsetResultDlg result(&scan, &window);
  ASSERT_TRUE(result.Create(CBrimsetResultDlg::IDD, &window));
  scan.MoveWindow(0, 0, 340, 420);
  result.MoveWindow(344, 0, 556, 420);
  scan.ShowWindow(SW_SHOW);
  result.ShowWindow(SW_SHOW);
  HWND box = scan.GetSafeHwnd();
  auto pump = [&](int ms) { PumpDialog(box, [] { return false; }, ms); };
  pump(400);
  EXPECT_EQ(Text(box, CBrimsetDlg::IDC_CHK_BRIMSET), L"Brimset starten");
  EXPECT_TRUE(::IsDlgButtonChecked(box, CBrimsetDlg::IDC_USE_WHITELIST) == BST_CHECKED);
  ASSERT_EQ(scan.GetGenres().size(), 2u);

  // The button without a genre: up again, nothing runs.
  const POINT button = CentreOf(::GetDlgItem(box, CBrimsetDlg::IDC_CHK_BRIMSET));
  ASSERT_TRUE(sonvera::testing::XClickAt(button.x, button.y));
  pump(400);
  EXPECT_FALSE(engine->IsRunning());
  EXPECT_NE(::IsDlgButtonChecked(box, CBrimsetDlg::IDC_CHK_BRIMSET), BST_CHECKED);

  // "Pop Rock" chosen in the list (its first row), then Tab to the button
  // and Space.
  RECT rows{};
  HWND list = ::GetDlgItem(box, CBrimsetDlg::IDC_MYLIST_BRIMSET);
  ::GetWindowRect(list, &rows);
  ASSERT_TRUE(sonvera::testing::XClickAt(rows.left + 30, rows.top + 6));
  pump(300);
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  pump(200);
  const int starts = g_crmWEBRADIO_Brimset_Start, stops = g_crmWEBRADIO_Brimset_Stop,
            genresCounted = g_crmWEBRADIO_Brimset_Genre_Count, popRock = g_crmMapBrimsetGenres.GetAmount(L"PopRock");
  ASSERT_TRUE(sonvera::testing::XPressKey("space"));
  PumpDialog(box, [&] { return engine->IsRunning(); }, 3000);
  // Counted: the start, one genre, "Pop Rock" under its words joined.
  EXPECT_EQ(g_crmWEBRADIO_Brimset_Start - starts, 1);
  EXPECT_EQ(g_crmWEBRADIO_Brimset_Genre_Count - genresCounted, 1);
  EXPECT_EQ(g_crmMapBrimsetGenres.GetAmount(L"PopRock") - popRock, 1);
  ASSERT_TRUE(engine->IsRunning());
  EXPECT_EQ(Text(box, CBrimsetDlg::IDC_CHK_BRIMSET), L"Brimset stoppen");
  EXPECT_FALSE(::IsWindowEnabled(list));
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(box, CBrimsetDlg::IDC_STC_TXT1)));
  EXPECT_TRUE(result.IsShadowShown());
  const auto entries = engine->GetEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].genre, L"Pop Rock");
  // The job list's worker starts the jobs; the stations send to the end.
  PumpDialog(box, [&] {
    for (const auto& entry : entries)
      if (!entry.job->IsRunning() || entry.job->GetStreamStatus() == eWebRadioPlaying) return false;
    return true;
  }, 15000);
  for (const auto& entry : entries) EXPECT_TRUE(entry.job->IsRunning());
  EXPECT_TRUE(result.IsShadowShown());
  ::RedrawWindow(window.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  pump(300);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window.GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("webradio-brimset-running.png")));
  // The overlay is drawn above the list, not hidden under the list's view.
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(window.GetSafeHwnd(), 344 + 12, 40), CBrimsetShadow::kGround);

  // Space again stops it: the wished song is the result, the overlay gone.
  ASSERT_TRUE(sonvera::testing::XPressKey("space"));
  PumpDialog(box, [&] { return !engine->IsRunning(); }, 3000);
  pump(300);
  EXPECT_FALSE(engine->IsRunning());
  EXPECT_EQ(g_crmWEBRADIO_Brimset_Stop - stops, 1);
  EXPECT_EQ(Text(box, CBrimsetDlg::IDC_CHK_BRIMSET), L"Brimset starten");
  EXPECT_TRUE(::IsWindowEnabled(list));
  EXPECT_EQ(result.GetRows(), std::vector<std::wstring>{L"Wunsch - Titel  (Pop Rock)"});
  EXPECT_FALSE(result.IsShadowShown());
  EXPECT_TRUE(std::filesystem::exists(dir + "/Brimset/Wunsch - Titel.mp3"));
  ::RedrawWindow(window.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  pump(300);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window.GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("webradio-brimset-results.png")));
  CJobList::GetInstance()->StopWorker();
  engine->GetWishList().RemoveAll();
  CBrimsetEngine::UseWhiteList() = 0;
  result.DestroyWindow();
  scan.DestroyWindow();
  window.DestroyWindow();
}

// ---- the general recording settings ----

std::vector<std::wstring> g_messages;
int Answer(const wchar_t* text, UINT) {
  g_messages.emplace_back(text);
  return IDOK;
}

// Clicks into an edit and types its new text over the old one.
void Retype(HWND box, UINT id, const std::string& text) {
  const POINT at = CentreOf(::GetDlgItem(box, static_cast<int>(id)));
  sonvera::testing::XClickAt(at.x, at.y);
  Pump(150);  // the click gives the edit the focus before the keys come
  sonvera::testing::XPressKey("End");
  for (int i = 0; i < 24; ++i) sonvera::testing::XPressKey("BackSpace");
  if (!text.empty()) sonvera::testing::XTypeText(text);
}
void ClickOn(HWND box, UINT id) {
  const POINT at = CentreOf(::GetDlgItem(box, static_cast<int>(id)));
  sonvera::testing::XClickAt(at.x, at.y);
}

// Typed settings go into the live options (and through their file,
// judged by xmllint); a limit beyond 32 bits is refused and changes
// nothing; a pre-roll above five minutes becomes five with a warning and
// the dialog stays open.
TEST_F(WebradioDialogsX11, TheRecordingSettingsStoreWhatIsTypedAndRefuseWhatDoesNotFit) {
  using O = CWebRecOptionsDlg;
  const WebradioMessageHandler previous = SetWebradioMessageHandler(&Answer);
  CWebRadioOptions start = CJobWebRadio::GetLiveOptions();
  start.RecordDir = L"C:\\Alt";
  start.TransferLimit = 0;
  start.IDTagCut = true;
  start.RingBufferSecs = 60;
  CJobWebRadio::SetLiveOptions(start);
  struct Case {
    const char* name;
    std::string limit, minutes;
    bool marker;
    int result;  // of the dialog
    std::vector<std::wstring> messages;
    std::wstring shownMinutes;
    std::wstring folder;
    uint32_t transferLimit, ringBufferSecs;
    bool cut;
  };
  const std::wstring tooLarge =
      L"Das Transfer-Limit kann h\u00f6chstens 4194303 kB betragen.\nBitte geben Sie einen kleineren Wert ein.";
  const std::wstring tooLong =
      L"Die Vorlaufzeit ist zu gro\u00df. \nSinnvolle Werte liegen zwischen 1 Minute und 5 Minuten. Gr\u00f6\u00dfere "
      L"Werte erfordern einen erh\u00f6hten Speicherbedarf der Applikation.";
  const Case cases[] = {
      {"typed", "100", "0", true, IDOK, {}, L"0", L"C:\\Rec", 102400, 0, false},
      {"limit too large", "4194304", "1", false, IDCANCEL, {tooLarge}, L"1", L"C:\\Alt", 0, 60, true},
      {"largest limit", "4194303", "2", false, IDOK, {}, L"2", L"C:\\Rec", 4194303u << 10, 120, true},
      {"pre-roll too long", "", "6", false, IDCANCEL, {tooLong}, L"5", L"C:\\Rec", 0, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CJobWebRadio::SetLiveOptions(start);
    g_messages.clear();
    std::wstring shownMinutes;
    bool stayed = false;
    const std::wstring caption = L"Einstellungen f\u00fcr Aufnahme";
    CWebRecOptionsDlg dialog(&main_);
    Script script({
        {caption, [&](HWND box) {
           g_box = box;
           Retype(box, O::IDC_EDIT_DEST_DIRECTORY, "C:\\Rec");
         }},
        {caption, [&](HWND box) { Retype(box, O::IDC_EDIT_TRANSFER_LIMIT, c.limit); }},
        {caption, [&](HWND box) { Retype(box, O::IDC_EDIT_RINGBUFFER, c.minutes); }},
        {caption, [&](HWND box) { ClickOn(box, c.marker ? O::IDC_RAD_SET_MARKER : O::IDC_RAD_CUT); }},
        {caption, [&](HWND box) {
           if (std::string(c.name) == "typed") Shot(box, "webradio-recording-settings.png");
           ClickOn(box, IDOK);
         }},
        {caption, [&](HWND box) {
           // Still open after OK: what it shows, then Cancel.
           stayed = true;
           shownMinutes = Text(box, O::IDC_EDIT_RINGBUFFER);
           ClickOn(box, IDCANCEL);
         }},
    });
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 12000, &EndLingering);
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, guard);
    // Ended by OK: the step for a dialog still open has nothing to do.
    if (!stayed) script.Drop();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(stayed, c.result == IDCANCEL);
    EXPECT_EQ(g_messages, c.messages);
    if (stayed) {
      EXPECT_EQ(shownMinutes, c.shownMinutes);
    }
    const CWebRadioOptions live = CJobWebRadio::GetLiveOptions();
    EXPECT_EQ(live.RecordDir, c.folder);
    EXPECT_EQ(live.TransferLimit, c.transferLimit);
    EXPECT_EQ(live.RingBufferSecs, c.ringBufferSecs);
    EXPECT_EQ(live.IDTagCut, c.cut);
  }
  // The live options through their file.
  const std::string file = sonvera::testing::TestRoot() + "/webradio-recording-settings.xml";
  CWebRadioOptions typed = start;
  typed.TransferLimit = 102400;
  CJobWebRadio::SetLiveOptions(typed);
  ASSERT_TRUE(CStationManager::GetInstance()->SaveOptions(sonvera::win32::HostToMappedPath(file)));
  const auto limit = sonvera::testing::RunTool({"xmllint", "--xpath", "string(//WebRadioOption/@TransferLimit)", file});
  EXPECT_EQ(limit.out.substr(0, limit.out.find('\n')), "102400") << limit.err;
  CJobWebRadio::SetLiveOptions(start);
  SetWebradioMessageHandler(previous);
}
}  // namespace

namespace {

// Which image a genre tile shows in each state.
TEST(BrimsetGenreTiles, EachStateHasItsImage) {
  const struct {
    bool enabled, hot, selected;
    int image;
  } cases[] = {
      {true, false, false, CBrimsetListbox::eNormal},
      {true, false, true, CBrimsetListbox::eSelected},
      {true, true, false, CBrimsetListbox::eMouseOver},
      {true, true, true, CBrimsetListbox::eMouseOver},
      {false, false, false, CBrimsetListbox::eNormalInactive},
      {false, true, false, CBrimsetListbox::eNormalInactive},
      {false, false, true, CBrimsetListbox::eSelectedInactive},
      {false, true, true, CBrimsetListbox::eSelectedInactive},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CBrimsetListbox::ImageIndex(c.enabled, c.hot, c.selected), c.image)
        << c.enabled << c.hot << c.selected;
  // A genre without an image of its own shows the state's "Default".
  CBrimsetListbox list;
  const CBrimsetListbox::Look own{RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)};
  list.SetLook(CBrimsetListbox::eSelected, L"{rock}", own);
  EXPECT_EQ(list.LookFor(CBrimsetListbox::eSelected, L"{rock}").ground, own.ground);
  EXPECT_EQ(list.LookFor(CBrimsetListbox::eSelected, L"{jazz}").ground,
            CBrimsetListbox::DefaultLook(CBrimsetListbox::eSelected).ground);
  EXPECT_EQ(list.LookFor(CBrimsetListbox::eNormal, L"{rock}").ground,
            CBrimsetListbox::DefaultLook(CBrimsetListbox::eNormal).ground);
}

}  // namespace

// The genres of the song scan as tiles on the screen: each tile's ground is
// the image of its state as the mouse and the keys move: normal, chosen,
// under the mouse, and in the disabled list of a running scan inactive.
// The genre tiles are the song-scan folder's genre folders, in its order
// and under their titles; a station in the folder itself is no tile. When
// the station lists change the tiles are made again: a new genre gets its
// tile, a renamed one its new title, a deleted one goes, and a genre that
// was chosen stays chosen, so that the scan starts with it.
TEST_F(WebradioDialogsX11, TheGenreTilesFollowTheSongScanFolder) {
  CStationManager* manager = CStationManager::GetInstance();
  auto addGenre = [&](const wchar_t* name) {
    CRadioDef genre;
    genre.guid = CStationManager::NewGuid();
    genre.parent = CStationManager::SongScanFolder();
    genre.kind = CRadioDef::eKindFolder;
    genre.name = name;
    EXPECT_TRUE(manager->AddEntry(genre));
    return genre;
  };
  const CRadioDef blues = addGenre(L"Blues"), chanson = addGenre(L"Chanson");
  CRadioDef loose;
  loose.guid = CStationManager::NewGuid();
  loose.parent = CStationManager::SongScanFolder();
  loose.name = L"Kein Genre";
  loose.address = "http://127.0.0.1:9/loose";
  ASSERT_TRUE(manager->AddEntry(loose));
  ScanWindow window;
  ASSERT_TRUE(window.Make());
  CBrimsetDlg scan(&window);
  ASSERT_TRUE(scan.Create(CBrimsetDlg::IDD, &window));
  scan.MoveWindow(0, 0, 340, 420);
  scan.ShowWindow(SW_SHOW);
  HWND box = scan.GetSafeHwnd();
  auto titles = [&] {
    std::vector<std::wstring> out;
    for (const CBrimsetGenreItem& item : scan.GetGenres()) out.push_back(item.title);
    return out;
  };
  PumpDialog(box, [&] { return scan.GetGenres().size() >= 2; }, 3000);
  const std::vector<std::wstring> first = titles();
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(std::count(first.begin(), first.end(), L"Kein Genre"), 0) << "a station is no genre";
  const auto blues0 = std::find(first.begin(), first.end(), L"Blues");
  ASSERT_NE(blues0, first.end());
  ASSERT_NE(blues0 + 1, first.end());
  EXPECT_EQ(*(blues0 + 1), L"Chanson") << "the folder's order";
  const int chansonRow = int(blues0 - first.begin()) + 1;
  HWND list = ::GetDlgItem(box, CBrimsetDlg::IDC_MYLIST_BRIMSET);
  EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), LRESULT(first.size()));
  ::SendMessageW(list, LB_SETSEL, TRUE, chansonRow);

  // A new genre, "Blues" renamed, then "Blues" deleted.
  const CRadioDef jazz = addGenre(L"Jazz");
  CRadioDef renamed = blues;
  renamed.name = L"Delta Blues";
  ASSERT_TRUE(manager->ReplaceEntry(renamed));
  auto shows = [&](const wchar_t* title) {
    const std::vector<std::wstring> t = titles();
    return std::count(t.begin(), t.end(), title);
  };
  PumpDialog(box, [&] { return shows(L"Jazz") == 1 && shows(L"Delta Blues") == 1; }, 3000);
  std::vector<std::wstring> now = titles();
  EXPECT_EQ(std::count(now.begin(), now.end(), L"Jazz"), 1);
  EXPECT_EQ(std::count(now.begin(), now.end(), L"Delta Blues"), 1);
  EXPECT_EQ(std::count(now.begin(), now.end(), L"Blues"), 0);
  ASSERT_EQ(manager->DeleteEntries({renamed.guid}), 1);
  PumpDialog(box, [&] { return shows(L"Delta Blues") == 0; }, 3000);
  now = titles();
  EXPECT_EQ(std::count(now.begin(), now.end(), L"Delta Blues"), 0) << "a deleted genre's tile goes";
  EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), LRESULT(now.size()));
  const std::vector<CRadioDef> chosen = scan.GetGenreList().GetChosenGenres();
  ASSERT_EQ(chosen.size(), 1u) << "the chosen genre stays chosen";
  EXPECT_EQ(chosen[0].name, L"Chanson");
  EXPECT_EQ(CStationManager::GuidToText(chosen[0].guid), CStationManager::GuidToText(chanson.guid));
  scan.DestroyWindow();
  window.DestroyWindow();
  manager->DeleteEntries({chanson.guid, jazz.guid, loose.guid});
}

TEST_F(WebradioDialogsX11, TheGenreTilesShowTheImageOfTheirState) {
  CStationManager* manager = CStationManager::GetInstance();
  for (const wchar_t* name : {L"Blues", L"Chanson"}) {
    CRadioDef genre;
    genre.guid = CStationManager::NewGuid();
    genre.parent = CStationManager::SongScanFolder();
    genre.kind = CRadioDef::eKindFolder;
    genre.name = name;
    ASSERT_TRUE(manager->AddEntry(genre));
  }
  ScanWindow window;
  ASSERT_TRUE(window.Make());
  CBrimsetDlg scan(&window);
  ASSERT_TRUE(scan.Create(CBrimsetDlg::IDD, &window));
  scan.MoveWindow(0, 0, 340, 420);
  scan.ShowWindow(SW_SHOW);
  HWND box = scan.GetSafeHwnd();
  auto pump = [&](int ms) { PumpDialog(box, [] { return false; }, ms); };
  pump(400);
  ASSERT_GE(scan.GetGenres().size(), 2u);
  HWND list = ::GetDlgItem(box, CBrimsetDlg::IDC_MYLIST_BRIMSET);
  RECT tiles[2]{};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(::SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&tiles[i])), LB_ERR);
    EXPECT_EQ(tiles[i].bottom - tiles[i].top, CBrimsetListbox::kTileHeight);
  }
  // The ground of a tile, inside its frame and left of its text.
  auto ground = [&](int i) {
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pump(150);
    return sonvera::gdi::testing::ClientPixel(list, tiles[i].left + 5, tiles[i].top + 5);
  };
  auto look = [](int image) { return CBrimsetListbox::DefaultLook(image).ground; };
  RECT outside{};
  ::GetWindowRect(::GetDlgItem(box, CBrimsetDlg::IDC_STC_BRIMSET_STATUS), &outside);
  ASSERT_TRUE(sonvera::testing::XMoveTo(outside.left + 4, outside.top + 4));
  pump(200);
  EXPECT_EQ(ground(0), look(CBrimsetListbox::eNormal));
  EXPECT_EQ(ground(1), look(CBrimsetListbox::eNormal));
  // The first chosen by a click: lit while the mouse is on it, chosen once
  // it left the list.
  RECT listOnScreen{};
  ::GetWindowRect(list, &listOnScreen);
  ASSERT_TRUE(sonvera::testing::XClickAt(listOnScreen.left + tiles[0].left + 30, listOnScreen.top + tiles[0].top + 8));
  pump(300);
  EXPECT_EQ(scan.GetGenreList().GetHotItem(), 0);
  EXPECT_EQ(ground(0), look(CBrimsetListbox::eMouseOver));
  ASSERT_TRUE(sonvera::testing::XMoveTo(listOnScreen.left + tiles[1].left + 30, listOnScreen.top + tiles[1].top + 8));
  pump(300);
  EXPECT_EQ(scan.GetGenreList().GetHotItem(), 1);
  EXPECT_EQ(ground(0), look(CBrimsetListbox::eSelected));
  EXPECT_EQ(ground(1), look(CBrimsetListbox::eMouseOver));
  ASSERT_TRUE(sonvera::testing::XMoveTo(outside.left + 4, outside.top + 4));
  pump(300);
  EXPECT_EQ(scan.GetGenreList().GetHotItem(), -1);
  EXPECT_EQ(ground(1), look(CBrimsetListbox::eNormal));
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window.GetSafeHwnd(),
                                                   sonvera::testing::ScreenshotPath("webradio-brimset-tiles.png")));
  // A running scan disables the list: the tiles go inactive.
  scan.GetGenreList().Enable(false);
  EXPECT_FALSE(::IsWindowEnabled(list));
  EXPECT_EQ(ground(0), look(CBrimsetListbox::eSelectedInactive));
  EXPECT_EQ(ground(1), look(CBrimsetListbox::eNormalInactive));
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(
      window.GetSafeHwnd(), sonvera::testing::ScreenshotPath("webradio-brimset-tiles-inactive.png")));
  scan.DestroyWindow();
  window.DestroyWindow();
}

namespace {

// The combo entry of a rate (kbit/s, -1 "nicht gesetzt") chosen as a click
// would choose it.
void ChooseRate(HWND box, UINT id, int rate) {
  HWND combo = ::GetDlgItem(box, static_cast<int>(id));
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == rate)
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}
std::wstring ComboText(HWND box, UINT id) {
  HWND combo = ::GetDlgItem(box, static_cast<int>(id));
  const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return L"-";
  wchar_t text[64] = {};
  ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  return text;
}
// The format rows shown ticked, by their names.
std::vector<std::wstring> TickedFormats(HWND box) {
  HWND list = ::GetDlgItem(box, CWebSenderFilterDlg::IDC_FORMATS);
  std::vector<std::wstring> ticked;
  const LRESULT count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (::SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) {
      wchar_t text[32] = {};
      ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      ticked.emplace_back(text);
    }
  return ticked;
}
// A click on a row of the format list.
void ClickFormat(HWND box, int row) {
  HWND list = ::GetDlgItem(box, CWebSenderFilterDlg::IDC_FORMATS);
  RECT item{}, place{};
  ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  ::GetWindowRect(list, &place);
  sonvera::testing::XClickAt(place.left + item.left + 10, place.top + (item.top + item.bottom) / 2);
}

}  // namespace

// The station browser's filter on an options object: what it shows of the
// stored bit rates, formats and inactive switch, a lowest rate above the
// highest refused with the dialog kept open, a choice stored by OK, and
// "Zurücksetzen" storing nothing set; Cancel changes nothing.
TEST_F(WebradioDialogsX11, TheStationFilterShowsAndStoresTheBrowsersChoice) {
  using F = CWebSenderFilterDlg;
  const WebradioMessageHandler previous = SetWebradioMessageHandler(&Answer);
  const std::wstring refused =
      L"Die minimale Bitrate kann nicht gr\u00f6\u00dfer als die maximale sein. Bitte korrigieren Sie diesen Fehler.";
  const std::wstring caption = L"Filter f\u00fcr Webradio Explorer";
  CWebRadioOptions start;
  start.MinimumRate = 96000;  // bit/s: the 96 kBit entry
  start.MaximumRate = 100;    // no entry
  start.RadioFormatList.Add(1);
  start.DeadStations = true;
  struct Case {
    const char* name;
    std::function<void(HWND)> choose;
    bool ok;
    std::vector<std::wstring> messages;
    int minimum, maximum;
    std::vector<int> formats;
    bool dead;
  };
  const Case cases[] = {
      {"shown, then cancelled", nullptr, false, {}, 96000, 100, {1}, true},
      {"lowest above highest",
       [&](HWND box) {
         ChooseRate(box, F::IDC_LOWEST_RATE, 128);
         ChooseRate(box, F::IDC_HIGHEST_RATE, 64);
       },
       false, {refused}, 96000, 100, {1}, true},
      {"128 to not set, WM and OGG ticked",
       [&](HWND box) {
         ChooseRate(box, F::IDC_LOWEST_RATE, 128);
         ChooseRate(box, F::IDC_HIGHEST_RATE, -1);
         ClickFormat(box, 0);
         Pump(150);
         ClickFormat(box, 1);  // MP3 off again
         Pump(150);
         ClickFormat(box, 2);
       },
       true, {}, 128, -1, {0, 2}, true},
      {"reset", [&](HWND box) { ClickOn(box, F::IDC_RESET); }, true, {}, -1, -1, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWebRadioOptions options = start;
    g_messages.clear();
    std::wstring lowest, highest;
    std::vector<std::wstring> ticked;
    bool dead = false, stayed = false;
    CWebSenderFilterDlg dialog(&options, &main_);
    std::vector<Script::Step> steps = {
        {caption, [&](HWND box) {
           g_box = box;
           lowest = ComboText(box, F::IDC_LOWEST_RATE);
           highest = ComboText(box, F::IDC_HIGHEST_RATE);
           ticked = TickedFormats(box);
           dead = ::IsDlgButtonChecked(box, F::IDC_DEAD_STATIONS) == BST_CHECKED;
           if (c.choose) c.choose(box);
         }},
        {caption, [&](HWND box) {
           if (std::string(c.name) == "128 to not set, WM and OGG ticked") Shot(box, "webradio-station-filter.png");
           ClickOn(box, c.choose ? IDOK : IDCANCEL);
         }},
    };
    if (c.choose && !c.ok) steps.push_back({caption, [&](HWND box) {
                                              stayed = true;
                                              ClickOn(box, IDCANCEL);
                                            }});
    Script script(steps);
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 12000, &EndLingering);
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, guard);
    EXPECT_EQ(result, c.ok ? IDOK : IDCANCEL);
    EXPECT_EQ(stayed, c.choose && !c.ok);
    EXPECT_EQ(lowest, L"96 kBit");
    EXPECT_EQ(highest, L"-");
    EXPECT_EQ(ticked, std::vector<std::wstring>{L"MP3"});
    EXPECT_TRUE(dead);
    EXPECT_EQ(g_messages, c.messages);
    EXPECT_EQ(options.MinimumRate, c.minimum);
    EXPECT_EQ(options.MaximumRate, c.maximum);
    EXPECT_EQ(options.RadioFormatList.GetValues(), c.formats);
    EXPECT_EQ(options.DeadStations, c.dead);
  }
  SetWebradioMessageHandler(previous);
}

// The filled share of a smooth progress bar in the picture of its dialog:
// the bar colour's pixels along its middle row over the row's inside (a
// one-pixel border).
double FilledShare(HWND box, HWND meter, const std::string& name) {
  const std::string png = sonvera::testing::ScreenshotPath(name);
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  if (!sonvera::gdi::testing::SaveWindowPng(box, png)) return -1;
  RECT outer{}, place{};
  ::GetWindowRect(box, &outer);
  ::GetWindowRect(meter, &place);
  const int left = place.left - outer.left, row = (place.top + place.bottom) / 2 - outer.top;
  const int length = place.right - place.left;
  const auto size = sonvera::testing::RunTool({"identify", "-format", "%w %h", png});
  int width = 0, height = 0;
  if (std::sscanf(size.out.c_str(), "%d %d", &width, &height) != 2 || length < 3 || left < 0 || row < 0 ||
      left + length > width || row >= height)
    return -1;
  const std::string raw = png + ".rgb";
  if (sonvera::testing::RunTool({"convert", png, "-depth", "8", "rgb:" + raw}).exitCode != 0) return -1;
  const std::string pixels = ReadBytes(raw);
  std::filesystem::remove(raw);
  if (pixels.size() < size_t(width) * size_t(height) * 3) return -1;
  const COLORREF bar = ::GetSysColor(COLOR_HIGHLIGHT);
  int filled = 0;
  for (int x = left + 1; x + 1 < left + length; ++x) {
    const size_t at = (size_t(row) * size_t(width) + size_t(x)) * 3;
    if (BYTE(pixels[at]) == GetRValue(bar) && BYTE(pixels[at + 1]) == GetGValue(bar) &&
        BYTE(pixels[at + 2]) == GetBValue(bar))
      ++filled;
  }
  return double(filled) / double(length - 2);
}

// The manual recording dialog's peak meter follows the sound received: a
// station sending a tone at half scale (sox measures the MP3's peak) fills
// it to that share while "Aufnahme" records, and it is empty once "Stop"
// ended the recording.
TEST_F(WebradioDialogsX11, TheManualRecordingsMeterShowsTheStationsLevel) {
  using R = CWebRadioRecordOptionsDlg;
  const std::string dir = sonvera::testing::TestRoot() + "/webradio-meter-x11";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/t.wav", "synth", "8",
                                       "sine", "440", "vol", "0.5"}).exitCode, 0);
  ASSERT_EQ(sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", dir + "/t.wav", dir + "/t.mp3"}).exitCode, 0);
  const auto stat = sonvera::testing::RunTool({"sox", dir + "/t.mp3", "-n", "stat"});
  const size_t label = stat.err.find("Maximum amplitude:");
  ASSERT_NE(label, std::string::npos) << stat.err;
  const double peak = std::atof(stat.err.c_str() + label + 18);
  ASSERT_GT(peak, 0.3);
  const std::string body = IcyStream(ReadBytes(dir + "/t.mp3"), 4000, {{4000, "Anna - Eins"}});
  std::atomic<bool> ended{false};
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    // About real time: 4000 bytes a quarter second.
    for (size_t at = 0; at < body.size() && !ended; at += 4000) {
      LoopbackServer::Send(fd, body.substr(at, 4000));
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  CRadioDef station;
  station.name = L"Pegel";
  station.address = server.Url("/live");
  station.kind = CRadioDef::eKindMP3;
  auto* job = new CWebradioManualRecordJob(station);
  job->AddRef();
  const std::wstring caption = L"Webradioaufnahme";
  double before = -1, during = -1, after = -1;
  Script script({
      {caption, [&](HWND box) {
         Retype(box, R::IDC_RECORD_PATH, sonvera::win32::WideToUtf8(sonvera::win32::HostToMappedPath(dir + "/rec")));
         Pump(300);
         before = FilledShare(box, ::GetDlgItem(box, R::IDC_PEAKMETER), "webradio-meter-before.png");
         ClickOn(box, R::IDC_RECORD);
       }},
      {caption, [&](HWND box) {
         // The station's first sound reaches the meter after its connection
         // and first frames, later on a loaded machine: up to ten seconds.
         Pump(2000);
         during = FilledShare(box, ::GetDlgItem(box, R::IDC_PEAKMETER), "webradio-meter-recording.png");
         for (int i = 0; i < 27 && during < 0.05; ++i) {
           Pump(300);
           during = FilledShare(box, ::GetDlgItem(box, R::IDC_PEAKMETER), "webradio-meter-recording.png");
         }
         Shot(box, "webradio-meter-dialog.png");
         ClickOn(box, R::IDC_STOP);
       }},
      {caption, [&](HWND box) {
         Pump(600);
         after = FilledShare(box, ::GetDlgItem(box, R::IDC_PEAKMETER), "webradio-meter-stopped.png");
         ClickOn(box, IDCANCEL);
       }},
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 20000, &EndLingering);
  RunWebRadioRecordOptionsDialog(job, &main_);
  ::KillTimer(nullptr, guard);
  ended = true;
  EXPECT_EQ(before, 0.0);
  EXPECT_NEAR(during, peak, 0.05) << "sox measures " << peak;
  EXPECT_EQ(after, 0.0);
  job->Release();
}

// The manual recording of a loopback station through its dialog: the job
// made by hand records one file with marks and no lists; the dialog shows
// that, "Aufnahme" starts it cutting at titles into the folder typed and
// stays pressed while the folder and the cut cannot change, "Stop" ends
// it, and OK leaves a timed recording of the job's length from now.
TEST_F(WebradioDialogsX11, TheManualRecordingDialogStartsAndStopsTheRecording) {
  using R = CWebRadioRecordOptionsDlg;
  const std::string dir = sonvera::testing::TestRoot() + "/webradio-manual-x11";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/t.wav", "synth", "4",
                                       "sine", "440"}).exitCode, 0);
  ASSERT_EQ(sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", dir + "/t.wav", dir + "/t.mp3"}).exitCode, 0);
  const std::string body = IcyStream(ReadBytes(dir + "/t.mp3"), 4000, {{4000, "Anna - Eins"}, {32000, "Bert - Zwei"}});
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { LoopbackServer::Send(fd, body); });
  CRadioDef station;
  station.name = L"Handbetrieb";
  station.address = server.Url("/live");
  station.kind = CRadioDef::eKindMP3;
  auto* job = new CWebradioManualRecordJob(station);
  job->AddRef();
  EXPECT_FALSE(job->UseTimer);
  EXPECT_TRUE(job->DeleteAfterDone);
  EXPECT_FALSE(job->GetOptions().IDTagCut);
  EXPECT_FALSE(job->GetOptions().UseRecordingLists);
  EXPECT_EQ(job->GetOptions().TargetFormat, 104);
  const std::wstring folder = sonvera::win32::HostToMappedPath(dir + "/Aufnahmen");
  const std::wstring caption = L"Webradioaufnahme";
  const double length = double(job->TimeSpan.Duration);
  ASSERT_GT(length, 0.0);
  bool manualShown = false, markerShown = false, pickerOffFirst = false;
  bool pressed = false, folderLocked = false, cutLocked = false, released = false, pickerOn = false;
  Script script({
      {caption, [&](HWND box) {
         g_box = box;
         manualShown = ::IsDlgButtonChecked(box, R::IDC_MANUAL_RECORD) == BST_CHECKED;
         markerShown = ::IsDlgButtonChecked(box, R::IDC_SET_MARKER) == BST_CHECKED;
         pickerOffFirst = !::IsWindowEnabled(::GetDlgItem(box, R::IDC_DURATION));
         Retype(box, R::IDC_RECORD_PATH, sonvera::win32::WideToUtf8(folder));
       }},
      {caption, [&](HWND box) { ClickOn(box, R::IDC_CUT_ON_ID3_TAG); }},
      {caption, [&](HWND box) { ClickOn(box, R::IDC_RECORD); }},
      {caption, [&](HWND box) {
         Pump(600);
         pressed = ::IsDlgButtonChecked(box, R::IDC_RECORD) == BST_CHECKED;
         folderLocked = !::IsWindowEnabled(::GetDlgItem(box, R::IDC_RECORD_PATH)) &&
                        !::IsWindowEnabled(::GetDlgItem(box, R::IDC_BROWSE_TARGET_PATH));
         cutLocked = !::IsWindowEnabled(::GetDlgItem(box, R::IDC_CUT_ON_ID3_TAG)) &&
                     !::IsWindowEnabled(::GetDlgItem(box, R::IDC_SET_MARKER));
         Shot(box, "webradio-manual-recording.png");
         ClickOn(box, R::IDC_STOP);
       }},
      {caption, [&](HWND box) {
         released = ::IsDlgButtonChecked(box, R::IDC_RECORD) != BST_CHECKED &&
                    ::IsWindowEnabled(::GetDlgItem(box, R::IDC_RECORD_PATH));
         ClickOn(box, R::IDC_TIMED_RECORD);
       }},
      {caption, [&](HWND box) {
         pickerOn = ::IsWindowEnabled(::GetDlgItem(box, R::IDC_DURATION)) != FALSE;
         ClickOn(box, IDOK);
       }},
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 20000, &EndLingering);
  const bool confirmed = RunWebRadioRecordOptionsDialog(job, &main_);
  ::KillTimer(nullptr, guard);
  EXPECT_TRUE(confirmed);
  EXPECT_TRUE(manualShown);
  EXPECT_TRUE(markerShown);
  EXPECT_TRUE(pickerOffFirst);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(folderLocked);
  EXPECT_TRUE(cutLocked);
  EXPECT_TRUE(released);
  EXPECT_TRUE(pickerOn);
  EXPECT_FALSE(job->IsRunning());
  EXPECT_TRUE(job->UseTimer);
  EXPECT_TRUE(job->GetOptions().IDTagCut);
  EXPECT_EQ(job->GetOptions().RecordDir, folder);
  // The length the job had, from now.
  EXPECT_NEAR(double(job->TimeSpan.Duration), length, 1e-6);
  EXPECT_EQ(job->TimeSpan.FirstDay, JobDateOnly(COleDateTime::GetCurrentTime()));
  // Recorded while "Aufnahme" was pressed: a file per title in the folder.
  const std::vector<std::wstring> files = job->GetRecordedFiles();
  ASSERT_FALSE(files.empty());
  // "Anna - Eins" is short: its file is named after the station and the day.
  char day[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(day, sizeof(day), "%y-%m-%d", &local);
  const std::string name = std::string("Handbetrieb_") + day + ".mp3";
  EXPECT_EQ(files[0], folder + L"\\" + sonvera::win32::Utf8ToWide(name));
  EXPECT_TRUE(std::filesystem::exists(dir + "/Aufnahmen/" + name));
  job->Release();
}

// A playlist station opened on the interface's thread: the wait dialog
// shows the station's name and address with its running bar while the
// station connects; the station's sound ends it with the stream playing,
// "Abbrechen" ends it at once as a time-out, and a station that never
// sends ends it after the open's time-out.
TEST_F(WebradioDialogsX11, TheWaitDialogShowsWhileAPlaylistStationConnects) {
  const std::string dir = sonvera::testing::TestRoot() + "/webradio-open-x11";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  ASSERT_EQ(sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", dir + "/t.wav", "synth", "4",
                                       "sine", "440"}).exitCode, 0);
  ASSERT_EQ(sonvera::testing::RunTool({"lame", "--quiet", "-b", "128", dir + "/t.wav", dir + "/t.mp3"}).exitCode, 0);
  const std::string body = IcyStream(ReadBytes(dir + "/t.mp3"), 8000, {{8000, "Anna - Eins"}});
  using sonvera::inet::testing::LoopbackServer;
  std::string base;
  std::atomic<bool> quit{false};
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    const std::string p = r.Path();
    if (p == "/held.pls") {  // a list that never comes
      while (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return;
    }
    if (p.size() > 4 && p.compare(p.size() - 4, 4, ".pls") == 0) {
      const std::string list = "[playlist]\r\nNumberOfEntries=1\r\nFile1=" + base + p.substr(0, p.size() - 4) +
                               "\r\nTitle1=Warten\r\n";
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) +
                                   "\r\nConnection: close\r\n\r\n" + list);
      return;
    }
    // The stream waits before its first byte: long for "/slow", for ever
    // (until the test ends) for "/never".
    const auto wait = p == "/slow" ? std::chrono::milliseconds(1500) : std::chrono::milliseconds(60000);
    const auto start = std::chrono::steady_clock::now();
    while (!quit && std::chrono::steady_clock::now() - start < wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (quit) return;
    for (size_t at = 0; at < body.size() && !quit; at += 4000) {
      LoopbackServer::Send(fd, body.substr(at, 4000));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  base = server.Url("");
  const DWORD gui = GetGuiThreadId();
  SetGuiThreadId(::GetCurrentThreadId());
  struct Case {
    const char* what;
    const char* path;
    bool cancel;
    int timeoutMs;
    int result;
    const char* shot;
    const wchar_t* line;  // the worker's line when the step looks
  };
  const std::vector<Case> cases = {
      {"the station's sound ends the wait", "/slow.pls", false, 20000, 0, "webradio-open-wait.png",
       L"Starte Webradio Empfang..."},
      {"Abbrechen ends it at once", "/never.pls", true, 20000, CMP3Stream::eTimedOut, nullptr,
       L"Starte Webradio Empfang..."},
      {"the open's time-out ends it", "/never.pls", false, 1500, CMP3Stream::eTimedOut, nullptr,
       L"Starte Webradio Empfang..."},
      {"Abbrechen while the list is read", "/held.pls", true, 20000, CMP3Stream::eTimedOut,
       "webradio-open-list.png", L"\u00d6ffne Webradio-Verbindung..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRadioDef station;
    station.name = L"Warteradio";
    station.address = base + c.path;
    station.kind = CRadioDef::eKindMP3;
    auto decoder = std::make_unique<CMP3Stream>(station);
    decoder->SetOpenTimeout(std::chrono::milliseconds(c.timeoutMs));
    std::wstring title, message;
    int step = -1;
    bool seen = false;
    Script script({{L"Webradio", [&](HWND box) {
                      seen = true;
                      title = Text(box, CWebRadioOpenDlg::IDC_CAPTION);
                      message = Text(box, CWebRadioOpenDlg::IDC_TEXT_MSG);
                      Pump(600);  // a tick of the bar
                      if (auto* dlg = dynamic_cast<CWebRadioOpenDlg*>(CWnd::FromHandlePermanent(box)))
                        step = dlg->GetAnimationStep();
                      if (c.shot != nullptr) Shot(box, c.shot);
                      if (c.cancel) ClickOn(box, IDCANCEL);
                    }}});
    const auto start = std::chrono::steady_clock::now();
    const int result = decoder->Open();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(seen) << "the wait dialog was shown";
    EXPECT_EQ(result, c.result);
    if (seen) {
      EXPECT_EQ(title, L"Die Audiodatei Warteradio wird ge\u00f6ffnet.\nBitte warten!");
      EXPECT_EQ(message, c.line) << "the worker's line replaces the address";
      EXPECT_GT(step, 0) << "the bar runs";
    }
    if (c.cancel) {
      EXPECT_LT(took, std::chrono::seconds(8));
    }
    if (!c.cancel && c.result != 0) {
      EXPECT_GE(took, std::chrono::milliseconds(c.timeoutMs));
      EXPECT_LT(took, std::chrono::milliseconds(c.timeoutMs + 3000));
    }
    if (c.result == 0) {
      EXPECT_EQ(decoder->GetState(), 2) << "playing";
    }
    decoder.reset();
  }
  quit = true;
  SetGuiThreadId(gui);
}

// The station update's dialog over a loopback station service: a list that
// arrives and parses is taken ("Update der Sender erfolgreich!", the button
// reads "Schließen" and ends the dialog with OK), a refused one tells the
// server's answer below the failure text and ends it as cancelled, and
// "Abbrechen" while the server holds the list cancels the download.
TEST_F(WebradioDialogsX11, TheStationUpdateDialogShowsTheDownloadAndItsOutcome) {
  const std::string good =
      R"(<document versionMajor="3" versionMinor="1"><Station guid="{30000000-0000-0000-0000-000000000009}" name="Neu FM" address="http://n" kind="1"/></document>)";
  using sonvera::inet::testing::LoopbackServer;
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/good.xml") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(good.size()) +
                                   "\r\nConnection: close\r\n\r\n" + good);
    } else if (r.Path() == "/held.xml") {
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\n<document>");
      s.Hold(1);
    } else {
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
  });
  CStationManager* manager = CStationManager::GetInstance();
  const auto before = CStationManager::SetUpdateDialogRunner(nullptr);
  CStationManager::SetStationListSource(std::make_shared<CHttpStationListSource>());
  struct Case {
    const char* path;
    bool cancel;
    INT_PTR result;
    std::wstring message;
    const char* shot;
  };
  const std::vector<Case> cases = {
      {"/good.xml", false, IDOK, std::wstring(kStationListUpdated) + L"\nUpdate der Sender erfolgreich!",
       "webradio-update-done.png"},
      {"/missing.xml", false, IDCANCEL,
       L"Es ist ein Fehler bei der \u00dcbertragung der Sender aufgetreten!\nDaher kann kein Update "
       L"durchgef\u00fchrt werden.\n\nObjekt nicht gefunden",
       "webradio-update-refused.png"},
      {"/held.xml", true, IDCANCEL, L"", "webradio-update-running.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    manager->SetStationListUrl(sonvera::win32::Utf8ToWide(server.Url(c.path)));
    std::wstring shown, button;
    Script script({{L"Sender-Update", [&](HWND box) {
                      auto* dialog = dynamic_cast<CHttpDownloadDlg*>(CWnd::FromHandlePermanent(box));
                      ASSERT_NE(dialog, nullptr);
                      if (c.cancel) {
                        PumpUntil([&] { return dialog->GetShownMessage().find(L"Bytes empfangen") != std::wstring::npos; },
                                  5000);
                      } else {
                        PumpUntil([&] { return Text(box, IDOK) == L"Schlie\u00dfen"; }, 10000);
                      }
                      Pump(300);
                      shown = dialog->GetShownMessage();
                      button = Text(box, IDOK);
                      Shot(box, c.shot);
                      ClickOn(box, IDOK);
                    }}});
    const UINT_PTR guard = ::SetTimer(nullptr, 0, 30000, &EndLingering);
    CHttpDownloadDlg dialog(&main_);
    const auto start = std::chrono::steady_clock::now();
    const INT_PTR result = dialog.DoModal();
    ::KillTimer(nullptr, guard);
    EXPECT_EQ(result, c.result);
    if (c.cancel) {
      EXPECT_EQ(button, L"Abbrechen");
      EXPECT_NE(shown.find(L"10/9000 Bytes empfangen (0%)"), std::wstring::npos) << sonvera::win32::WideToUtf8(shown);
      EXPECT_TRUE(manager->WaitForUpdate(2000)) << "the button cancelled the download";
      EXPECT_EQ(manager->GetLastUpdateMessage(), kStationListUpdateCancelled);
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    } else {
      EXPECT_EQ(button, L"Schlie\u00dfen");
      EXPECT_EQ(shown, c.message);
    }
  }
  int main = 0, sub = 0;
  manager->GetListVersion(main, sub);
  EXPECT_EQ(main, 3) << "the good list was taken and kept";
  server.Release();
  CStationManager::SetStationListSource(nullptr);
  CStationManager::SetUpdateDialogRunner(before);
  manager->SetStationListUrl(L"");
  ASSERT_TRUE(manager->LoadStationListXml(kStations, false));
}
