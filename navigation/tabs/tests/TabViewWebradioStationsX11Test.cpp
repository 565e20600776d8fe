// The stations page and the web-radio section's row on a real X server
// with the default skin, driven by the mouse as a user does it:
// - a text typed into the quick-search field and "Suchen" clicked open the
//   station search with its hits; a double click on the hit shows the
//   station selected inside its folder on the page
//   (`build/screenshots/webradio-quick-search.png`, `...-found.png`);
// - "Aktualisieren" on the section's row checks the list's version at a
//   loopback station service, the newer list downloads in the station
//   update's dialog, "Schließen" ends it, and the list file then holds the
//   new list (xmllint) (`...-section-update.png`, `...-updated.png`);
// - a text no station has: the search says so, "Schließen" keeps the page;
// - the list's context menu, opened by the right button on a station and
//   on a folder's empty rows, copies the station ("Kopieren") and pastes it
//   into the folder ("Einfügen"): the clipboard holds the station list
//   (xmllint), the folder the station (`webradio-stations-menu.png`,
//   `...-pasted.png`).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/OvBaseListbox.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewWebradioStations.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Clipboard.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/mfc/Menu.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "webradio/StationManager.h"
#include "webradio/WebRadioExplorerListbox.h"
#include "webradio/WebradioServices.h"
#include "webradio/http/HttpDownloadDlg.h"
#include "webradio/http/HttpStationUpdateCheck.h"
#include "webradio/ui/WebRadioSearchDialog.h"
#include "webradio/ui/WebRadioSearchListbox.h"

namespace {

namespace fs = std::filesystem;
using sonvera::inet::testing::LoopbackServer;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

const char* const kList = R"(<?xml version="1.0" encoding="UTF-8"?>
<document versionMajor="2" versionMinor="5">
  <Folder guid="{10000000-0000-0000-0000-000000000001}" name="Rock">
    <Folder guid="{10000000-0000-0000-0000-000000000002}" name="Siebziger">
      <Station guid="{20000000-0000-0000-0000-000000000004}" name="Radio 1975" address="http://r.example/75" kind="1"/>
      <Station guid="{20000000-0000-0000-0000-000000000005}" name="Radio 1977" address="http://r.example/77" kind="1"/>
    </Folder>
    <Station guid="{20000000-0000-0000-0000-000000000001}" name="Rock Antenne" address="http://rock.example/s" kind="1"/>
  </Folder>
  <Station guid="{20000000-0000-0000-0000-000000000002}" name="Klassik Welle" address="http://k.example/ogg" kind="2"/>
</document>
)";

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

void Shot(HWND window, const char* name) {
  ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(window, sonvera::testing::ScreenshotPath(name)));
}

POINT Centre(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
void ClickAtWindow(HWND window) {
  const POINT at = Centre(window);
  sonvera::testing::XClickAt(at.x, at.y);
}

std::wstring Text(HWND window) {
  wchar_t buffer[512] = {};
  ::GetWindowTextW(window, buffer, 512);
  return buffer;
}

// The page's top-level window: it measures and draws the skinned menus it
// owns, as the program's main window does.
class MenuFrame : public CWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_MEASUREITEM && wParam == 0 &&
        COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
      return TRUE;
    if (message == WM_DRAWITEM && wParam == 0 && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
      return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Runs each step once, in order, from a timer while the modal loops run: a
// step runs on the first visible window of this thread with its caption.
class Script {
 public:
  using Step = std::pair<std::wstring, std::function<void(HWND)>>;
  explicit Script(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {
    Current() = this;
    m_timer = ::SetTimer(nullptr, 0, 250, &Script::Tick);
  }
  ~Script() {
    ::KillTimer(nullptr, m_timer);
    Current() = nullptr;
  }
  bool Done() const { return m_steps.empty(); }

 private:
  static Script*& Current() {
    static Script* current = nullptr;
    return current;
  }
  static BOOL CALLBACK Find(HWND window, LPARAM found) {
    Script* self = Current();
    if (self == nullptr || self->m_steps.empty() || !::IsWindowVisible(window)) return TRUE;
    if (Text(window) != self->m_steps.front().first) return TRUE;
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

// Every dialog of this thread still open after the guard's time ends, so
// that a step that never came cannot hang the test.
BOOL CALLBACK EndDialogWindow(HWND window, LPARAM) {
  if (::IsWindowVisible(window))
    if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window))) dialog->EndDialog(IDABORT);
  return TRUE;
}
void CALLBACK EndLingering(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  ::EnumThreadWindows(::GetCurrentThreadId(), &EndDialogWindow, 0);
}

// A click on the search dialog's first hit, on its title.
void ClickFirstHit(HWND box) {
  auto* dialog = dynamic_cast<CWebRadioSearchDialog*>(CWnd::FromHandlePermanent(box));
  CWebRadioSearchListbox* list = dialog != nullptr ? dialog->GetHitList() : nullptr;
  COV_OVTLCViewItem* item = list != nullptr ? list->GetChildItem(nullptr) : nullptr;
  RECT place{};
  if (item == nullptr || list->GetView() == nullptr || !list->GetView()->GetItemRect(item, &place)) return;
  POINT at{place.left + 30, (place.top + place.bottom) / 2};
  ::ClientToScreen(list->GetViewHwnd(), &at);
  sonvera::testing::XClickAt(at.x, at.y);
}

class WebradioStationsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    ::OleInitialize(nullptr);
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    RegisterSkinnedControlsWithDesigner();
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path();
    const std::wstring skin = sonvera::win32::HostToMappedPath((program / "Skins" / "Default").string());
    SetCurrentSkinFolder(skin.c_str());
    CSkinImageListMgr::GetInstance()->SetSkinFolder(skin.c_str());
    applier_ = COvBaseListbox_Jorvo::ViewTemplateApplier();
    COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
      return ApplySkinViewTemplate(view, ini, name);
    };
    calls_ = new COvAPCManagerGUIThread();
    calls_->AddRef();
    ASSERT_TRUE(calls_->CreateMessageWindow());
    SetGuiCallManager(calls_);
    folder_ = sonvera::testing::TestRoot() + "/webradio-stations-x11";
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    listFile_ = folder_ + "/WebradioStations.xml";
    std::ofstream(listFile_, std::ios::binary) << kList;
    CStationManager::DestroyInstance();
    ASSERT_TRUE(CStationManager::GetInstance()->LoadStationList(sonvera::win32::HostToMappedPath(listFile_)));
    RegisterWebradioSection();
    ASSERT_TRUE(frame_.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_POPUP | WS_VISIBLE, 20, 20, 1160, 600,
                                nullptr, nullptr));
    ASSERT_TRUE(tree_.CreateFromLayout(&frame_, 6776, RECT{0, 0, 260, 580}, nullptr, nullptr));
    tree_.BuildSections();
    tree_.ExpandSections(true);
    for (COV_OVTLCViewItem* c = tree_.GetChildItem(nullptr); c != nullptr; c = tree_.GetNextSiblingItem(c))
      if (auto* s = dynamic_cast<CNavigatorTreeWebradioToplevelNode*>(c)) section_ = s;
    ASSERT_NE(section_, nullptr);
    // Wide enough for every column of the station list, the pin column last.
    container_ = CreateTabContainer(&frame_, 1617, RECT{270, 0, 1150, 580}, nullptr, nullptr);
    ASSERT_NE(container_, nullptr);
    container_->SetPageFactory(ETabPage::eWebradioStations, [](IBrowseHistoryListener* owner, CTabContainer* c) {
      auto page = std::make_unique<CTabViewWebradioStations>(owner, c);
      page->RegisterWithStationManager();
      return std::unique_ptr<CTabView>(page.release());
    });
    tree_.AddListener(container_.get());
    ASSERT_TRUE(tree_.SelectNode(section_->GetStationsNode()));
    page_ = dynamic_cast<CTabViewWebradioStations*>(container_->GetActiveView());
    ASSERT_NE(page_, nullptr);
    ::RedrawWindow(frame_.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(500);
  }
  void TearDown() override {
    if (container_) {
      tree_.RemoveListener(container_.get());
      container_->DestroyWindow();
      container_.reset();
    }
    tree_.DeleteAllItems();
    if (tree_.GetSafeHwnd()) tree_.DestroyWindow();
    if (frame_.GetSafeHwnd()) frame_.DestroyWindow();
    Pump(100);
    CStationManager::GetInstance()->WaitForUpdate(5000);
    CStationManager::SetUpdateDialogRunner(nullptr);
    CStationManager::SetStationListSource(nullptr);
    CStationManager::DestroyInstance();
    SetGuiCallManager(nullptr);
    if (calls_ != nullptr) {
      calls_->Shutdown();
      calls_->Release();
    }
    COvBaseListbox_Jorvo::ViewTemplateApplier() = applier_;
    SetCurrentSkinFolder(nullptr);
    CSkinImageListMgr::SetErrorReporter(nullptr);
  }
  HWND PageItem(UINT id) { return ::GetDlgItem(page_->GetSafeHwnd(), static_cast<int>(id)); }
  std::wstring FocusedStation() {
    CWebRadioExplorerListboxItem* row = page_->GetStationList()->GetFocusedEntry();
    return row != nullptr ? row->GetDefinition().name : L"";
  }

  COVGUIUtils utils_;
  COvBaseListbox_Jorvo::TemplateApplier applier_;
  COvAPCManagerGUIThread* calls_ = nullptr;
  std::string folder_, listFile_;
  MenuFrame frame_;
  CNavigatorTree tree_;
  CNavigatorTreeWebradioToplevelNode* section_ = nullptr;
  std::unique_ptr<CTabContainer> container_;
  CTabViewWebradioStations* page_ = nullptr;
};

TEST_F(WebradioStationsX11, TheQuickSearchOpensTheStationSearchAndShowsTheHitInItsFolder) {
  HWND field = PageItem(CTabViewWebradioStations::IDC_SEARCH_PATH);
  HWND button = PageItem(CTabViewWebradioStations::IDC_BTN_SEARCH);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(button, nullptr);
  ClickAtWindow(field);
  Pump(200);
  sonvera::testing::XTypeText("1977");
  ASSERT_TRUE(PumpUntil([&] { return Text(field) == L"1977"; }, 5000)) << "the field took no keys";
  std::vector<std::wstring> hits, fields;
  Script script({
      {L"Radiosendersuche", [&](HWND box) {
         auto* dialog = dynamic_cast<CWebRadioSearchDialog*>(CWnd::FromHandlePermanent(box));
         if (dialog != nullptr && dialog->GetHitList() != nullptr) hits = dialog->GetHitList()->GetRowTitles();
         fields.push_back(Text(::GetDlgItem(box, CWebRadioSearchDialog::IDC_WEBRADIO_SEARCH_EDIT_TITLE)));
         Shot(box, "webradio-quick-search.png");
         ClickFirstHit(box);
       }},
      {L"Radiosendersuche", [&](HWND box) { ClickFirstHit(box); }},  // the second click of the double click
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 15000, &EndLingering);
  ClickAtWindow(button);
  const bool shown = PumpUntil([&] { return script.Done() && FocusedStation() == L"Radio 1977"; }, 15000);
  ::KillTimer(nullptr, guard);
  Pump(300);
  Shot(page_->GetSafeHwnd(), "webradio-quick-search-found.png");
  EXPECT_TRUE(shown) << "focused: " << sonvera::win32::WideToUtf8(FocusedStation());
  EXPECT_EQ(hits, std::vector<std::wstring>{L"Radio 1977"});
  EXPECT_EQ(fields, std::vector<std::wstring>{L"1977"}) << "the dialog starts with the field's text";
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(page_->GetStatusText())), L"Rock >> Siebziger");
  EXPECT_EQ(Text(field), L"") << "the field is emptied after the search";
}

std::vector<std::wstring> g_messages;
int RecordMessage(const wchar_t* text, UINT) {
  g_messages.push_back(text != nullptr ? text : L"");
  return IDOK;
}

// A text no station has: the search says so, "Schließen" ends it, and the
// page keeps what it showed, its field emptied.
TEST_F(WebradioStationsX11, AQuickSearchWithoutHitsSaysSoAndClosingItKeepsThePage) {
  g_messages.clear();
  const WebradioMessageHandler previous = SetWebradioMessageHandler(&RecordMessage);
  HWND field = PageItem(CTabViewWebradioStations::IDC_SEARCH_PATH);
  ClickAtWindow(field);
  Pump(200);
  sonvera::testing::XTypeText("Nirgendwo");
  ASSERT_TRUE(PumpUntil([&] { return Text(field) == L"Nirgendwo"; }, 5000)) << "the field took no keys";
  const std::vector<std::wstring> before = [&] {
    std::vector<std::wstring> names;
    for (COV_OVTLCViewItem* c = page_->GetStationList()->GetChildItem(nullptr); c != nullptr;
         c = page_->GetStationList()->GetNextSiblingItem(c))
      if (auto* entry = dynamic_cast<CWebRadioExplorerListboxItem*>(c)) names.push_back(entry->GetDefinition().name);
    return names;
  }();
  const std::wstring focused = FocusedStation();
  size_t hits = 99;
  Script script({{L"Radiosendersuche", [&](HWND box) {
                    auto* dialog = dynamic_cast<CWebRadioSearchDialog*>(CWnd::FromHandlePermanent(box));
                    if (dialog != nullptr && dialog->GetHitList() != nullptr)
                      hits = dialog->GetHitList()->GetRowTitles().size();
                    ClickAtWindow(::GetDlgItem(box, CWebRadioSearchDialog::IDC_WEBRADIO_SEARCH_BTN_CANCEL));
                  }}});
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 15000, &EndLingering);
  ClickAtWindow(PageItem(CTabViewWebradioStations::IDC_BTN_SEARCH));
  const bool closed = PumpUntil([&] { return script.Done() && Text(field).empty(); }, 15000);
  ::KillTimer(nullptr, guard);
  SetWebradioMessageHandler(previous);
  EXPECT_TRUE(closed);
  EXPECT_EQ(hits, 0u);
  EXPECT_EQ(g_messages, std::vector<std::wstring>{kNoStationFound});
  std::vector<std::wstring> after;
  for (COV_OVTLCViewItem* c = page_->GetStationList()->GetChildItem(nullptr); c != nullptr;
       c = page_->GetStationList()->GetNextSiblingItem(c))
    if (auto* entry = dynamic_cast<CWebRadioExplorerListboxItem*>(c)) after.push_back(entry->GetDefinition().name);
  EXPECT_EQ(after, before);
  EXPECT_EQ(FocusedStation(), focused);
}

TEST_F(WebradioStationsX11, AktualisierenOnTheSectionRowUpdatesTheListThroughItsDialog) {
  const std::string newer = R"(<document versionMajor="2" versionMinor="6">)"
                            R"(<Station guid="{30000000-0000-0000-0000-000000000009}" name="Neu FM" )"
                            R"(address="http://n.example/live" kind="1"/></document>)";
  int versionRequests = 0, listRequests = 0;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    std::string body;
    if (r.Path() == "/list/Stations_ver.txt") {
      ++versionRequests;
      body = "Orvel Version Webradio-File\r\n2-6\r\n";
    } else if (r.Path() == "/list/Stations.xml") {
      ++listRequests;
      body = newer;
    } else {
      LoopbackServer::Send(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
  });
  CStationManager* manager = CStationManager::GetInstance();
  manager->SetStationListUrl(sonvera::win32::Utf8ToWide(server.Url("/list/Stations.xml")));
  CStationManager::SetStationListSource(std::make_shared<CHttpStationListSource>());
  CStationManager::SetUpdateDialogRunner(&CHttpDownloadDlg::Run);

  CNavigatorTreeWebradioNodeDlg* row = section_->GetButtonDialog();
  ASSERT_NE(row, nullptr);
  HWND update = ::GetDlgItem(row->GetSafeHwnd(), 5774);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(::IsWindowVisible(update)) << "the section row shows no \"Aktualisieren\"";
  std::wstring closing, message;
  Script script({{L"Sender-Update", [&](HWND box) {
                    PumpUntil([&] { return Text(::GetDlgItem(box, IDOK)) == L"Schlie\u00dfen"; }, 15000);
                    Pump(300);
                    closing = Text(::GetDlgItem(box, IDOK));
                    if (auto* dialog = dynamic_cast<CHttpDownloadDlg*>(CWnd::FromHandlePermanent(box)))
                      message = dialog->GetShownMessage();
                    Shot(box, "webradio-section-update.png");
                    ClickAtWindow(::GetDlgItem(box, IDOK));
                  }}});
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 30000, &EndLingering);
  Shot(frame_.GetSafeHwnd(), "webradio-section-row.png");
  ClickAtWindow(update);
  const bool ended = PumpUntil(
      [&] {
        std::vector<std::wstring> names;
        for (COV_OVTLCViewItem* c = page_->GetStationList()->GetChildItem(nullptr); c != nullptr;
             c = page_->GetStationList()->GetNextSiblingItem(c))
          if (auto* entry = dynamic_cast<CWebRadioExplorerListboxItem*>(c)) names.push_back(entry->GetDefinition().name);
        return script.Done() && std::find(names.begin(), names.end(), L"Neu FM") != names.end();
      },
      30000);
  ::KillTimer(nullptr, guard);
  Pump(300);
  Shot(page_->GetSafeHwnd(), "webradio-section-updated.png");
  EXPECT_TRUE(ended) << "the page never listed the new station";
  EXPECT_EQ(versionRequests, 1);
  EXPECT_EQ(listRequests, 1);
  EXPECT_EQ(closing, L"Schlie\u00dfen");
  EXPECT_EQ(message, std::wstring(kStationListUpdated) + L"\nUpdate der Sender erfolgreich!");
  // The list file holds the new list.
  const auto version = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", "string(/document/@versionMinor)", listFile_});
  EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "6") << version.err;
  const auto names = sonvera::testing::RunTool(
      {"xmllint", "--nonet", "--xpath", "count(//Station[@name='Neu FM'])", listFile_});
  EXPECT_EQ(names.out.substr(0, names.out.find('\n')), "1") << names.err;
  const auto old = sonvera::testing::RunTool(
      {"xmllint", "--nonet", "--xpath", "count(//Station[@name='Radio 1977'])", listFile_});
  EXPECT_EQ(old.out.substr(0, old.out.find('\n')), "0") << old.err;
  server.Release();
}

// The context menu the list opens, shown for real; its handle is kept
// for the script that clicks its entries.
HMENU g_openMenu = nullptr;
UINT TrackRealMenu(CMenu& menu, CWnd* owner, POINT screen) {
  g_openMenu = menu.GetSafeHmenu();
  const UINT chosen = static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, owner));
  g_openMenu = nullptr;
  return chosen;
}

// A click on the open menu's entry with that command.
bool ClickMenuCommand(UINT command) {
  HMENU menu = g_openMenu;
  if (menu == nullptr) return false;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    if (::GetMenuItemID(menu, i) != command) continue;
    RECT item{};
    if (!::GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &item)) return false;
    return sonvera::testing::XClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  }
  return false;
}

void RightClickAt(POINT at) {
  sonvera::testing::XMoveTo(at.x, at.y);
  Pump(100);
  sonvera::testing::XButton(3, true);
  Pump(50);
  sonvera::testing::XButton(3, false);
}

TEST_F(WebradioStationsX11, TheListsMenuCopiesAStationAndPastesItIntoAFolder) {
  CWebRadioExplorerListbox* list = page_->GetStationList();
  ASSERT_NE(list, nullptr);
  CWebRadioExplorerListbox::SetMenuRunner(&TrackRealMenu);
  // An earlier case's station may have brought its folder back.
  list->ShowTopLevel();
  Pump(200);
  auto rowPoint = [&](const std::wstring& name, POINT* at) {
    for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c)) {
      auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c);
      RECT place{};
      if (row == nullptr || row->GetDefinition().name != name || !list->GetView()->GetItemRect(c, &place)) continue;
      *at = POINT{place.left + 40, (place.top + place.bottom) / 2};
      ::ClientToScreen(list->GetViewHwnd(), at);
      return true;
    }
    return false;
  };
  POINT station{};
  ASSERT_TRUE(rowPoint(L"Klassik Welle", &station));
  sonvera::testing::XClickAt(station.x, station.y);
  ASSERT_TRUE(PumpUntil([&] { return FocusedStation() == L"Klassik Welle"; }, 5000));
  bool copied = false, pasted = false;
  // The menu's entries are clicked from a timer while its loop runs.
  std::vector<std::pair<UINT, const char*>> wanted{{CWebRadioExplorerListbox::kCmdCopy, "webradio-stations-menu.png"},
                                                  {CWebRadioExplorerListbox::kCmdPaste, nullptr}};
  static std::vector<std::pair<UINT, const char*>>* pending = nullptr;
  pending = &wanted;
  const UINT_PTR clicker = ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
    if (g_openMenu == nullptr || pending == nullptr || pending->empty()) return;
    const auto step = pending->front();
    pending->erase(pending->begin());
    // The screen with the open menu, taken by ImageMagick.
    if (step.second != nullptr)
      sonvera::testing::RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath(step.second)});
    EXPECT_TRUE(ClickMenuCommand(step.first)) << "no menu entry " << step.first;
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 30000, &EndLingering);
  RightClickAt(station);
  copied = PumpUntil(
      [&] {
        if (wanted.size() != 1 || g_openMenu != nullptr) return false;
        return ::IsClipboardFormatAvailable(CWebRadioExplorerListbox::ClipboardFormat()) != FALSE;
      },
      10000);
  EXPECT_TRUE(copied) << "\"Kopieren\" put nothing on the clipboard";
  std::string xml;
  if (::OpenClipboard(nullptr)) {
    if (HANDLE data = ::GetClipboardData(CWebRadioExplorerListbox::ClipboardFormat())) {
      if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
        xml.assign(bytes, strnlen(bytes, ::GlobalSize(data)));
        ::GlobalUnlock(data);
      }
    }
    ::CloseClipboard();
  }
  const auto name = sonvera::testing::RunTool({"xmllint", "--nonet", "--xpath", "string(//Station/@name)", "-"}, xml);
  EXPECT_EQ(name.out.substr(0, name.out.find('\n')), "Klassik Welle") << name.err;

  // Into "Rock" by a double click, then the menu on the folder's free rows.
  POINT folder{};
  ASSERT_TRUE(rowPoint(L"Rock", &folder));
  sonvera::testing::XClickAt(folder.x, folder.y);
  Pump(60);
  sonvera::testing::XClickAt(folder.x, folder.y);
  const GUID rock = [] {
    GUID g{};
    CStationManager::TextToGuid(L"{10000000-0000-0000-0000-000000000001}", &g);
    return g;
  }();
  ASSERT_TRUE(PumpUntil([&] { return CStationManager::GuidToText(list->GetCurrentFolder()) ==
                                     CStationManager::GuidToText(rock); }, 5000));
  RECT view{};
  ::GetWindowRect(list->GetViewHwnd(), &view);
  RightClickAt(POINT{view.left + 120, view.bottom - 40});
  pasted = PumpUntil(
      [&] {
        const std::vector<CRadioDef> entries = CStationManager::GetInstance()->GetEntries(rock);
        return wanted.empty() && g_openMenu == nullptr &&
               std::any_of(entries.begin(), entries.end(), [](const CRadioDef& e) { return e.name == L"Klassik Welle"; });
      },
      10000);
  ::KillTimer(nullptr, clicker);
  ::KillTimer(nullptr, guard);
  pending = nullptr;
  CWebRadioExplorerListbox::SetMenuRunner(nullptr);
  Pump(300);
  Shot(page_->GetSafeHwnd(), "webradio-stations-pasted.png");
  EXPECT_TRUE(pasted) << "\"Einfügen\" put no station into the folder";
  EXPECT_NE(list->FindRowOf([&] {
              for (const CRadioDef& e : CStationManager::GetInstance()->GetEntries(rock))
                if (e.name == L"Klassik Welle") return e.guid;
              return GUID{};
            }()),
            nullptr)
      << "the page does not list the pasted station";
  EXPECT_EQ(FocusedStation(), L"Klassik Welle");
  // The station stays where it was copied from.
  CRadioDef original;
  GUID welle{};
  CStationManager::TextToGuid(L"{20000000-0000-0000-0000-000000000002}", &welle);
  ASSERT_TRUE(CStationManager::GetInstance()->FindEntry(welle, &original));
  EXPECT_TRUE(CStationManager::IsNullGuid(original.parent));
}

// The list's own menu, opened by the right button on a station, is the
// skin's: a dark menu with light letters, as tall as the skin's rows, as
// the other lists' item menus (the system's menu is light grey). Seen from
// a timer inside its loop: its window's place and a screen picture.
struct OpenStationMenu {
  POINT at{};
  RECT place{};
  std::string picture;
  bool seen = false;
};
OpenStationMenu g_stationMenu;

TEST_F(WebradioStationsX11, TheListsMenuIsTheSkinsDarkMenu) {
  CWebRadioExplorerListbox* list = page_->GetStationList();
  ASSERT_NE(list, nullptr);
  list->ShowTopLevel();
  Pump(200);
  CWebRadioExplorerListboxItem* row = list->FindRowByTitle(L"Klassik Welle");
  ASSERT_NE(row, nullptr);
  RECT r{};
  ASSERT_TRUE(list->GetView()->GetItemRect(row, &r));
  g_stationMenu = OpenStationMenu{};
  g_stationMenu.at = POINT{r.left + 40, (r.top + r.bottom) / 2};
  ::ClientToScreen(list->GetViewHwnd(), &g_stationMenu.at);
  sonvera::testing::XClickAt(g_stationMenu.at.x, g_stationMenu.at.y);
  ASSERT_TRUE(PumpUntil([&] { return FocusedStation() == L"Klassik Welle"; }, 5000));
  g_stationMenu.picture = sonvera::testing::ScreenshotPath("webradio-stations-skinned-menu.png");
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
    OpenStationMenu& m = g_stationMenu;
    HWND popup = ::WindowFromPoint(POINT{m.at.x + 20, m.at.y + 10});
    wchar_t name[16] = {};
    if (m.seen || popup == nullptr || ::GetClassNameW(popup, name, 16) == 0 || std::wstring(name) != L"#32768") return;
    m.seen = true;
    ::KillTimer(nullptr, id);
    ::GetWindowRect(popup, &m.place);
    sonvera::testing::RunTool({"import", "-window", "root", m.picture});
    ::EndMenu();
  });
  const UINT_PTR guard = ::SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) { ::EndMenu(); });
  // The right button on the row, as a user opens it.
  RightClickAt(g_stationMenu.at);
  const bool seen = PumpUntil([] { return g_stationMenu.seen; }, 10000);
  Pump(200);
  ::KillTimer(nullptr, timer);
  ::KillTimer(nullptr, guard);
  ASSERT_TRUE(seen) << "no menu opened";
  const RECT& place = g_stationMenu.place;
  const int w = place.right - place.left, h = place.bottom - place.top;
  const double dark = sonvera::testing::GreyShare(g_stationMenu.picture, 35, true, place.left, place.top, w, h);
  const double light = sonvera::testing::GreyShare(g_stationMenu.picture, 65, false, place.left, place.top, w, h);
  EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
  EXPECT_GT(light, 0.01) << "dark " << dark << " light " << light;
  EXPECT_LT(light, 0.4) << "dark " << dark << " light " << light;
  // Fourteen entries and three separators in the skin's row height.
  EXPECT_GT(h, 200) << "the menu is " << w << " x " << h;
}

}  // namespace

// The station list's pin column by mouse: a click on a station's pin cell
// pins it (the pinned icon in the cell, the station first among the
// stations, the flag in the list file read by xmllint), a second click takes
// it back (`webradio-stations-pinned.png`, `...-unpinned.png`, the screen).
TEST_F(WebradioStationsX11, APinCellClickedPinsTheStationAndASecondClickTakesItBack) {
  CWebRadioExplorerListbox* list = page_->GetStationList();
  ASSERT_NE(list, nullptr);
  list->ShowTopLevel();
  Pump(300);
  const GUID welle = [] {
    GUID g{};
    CStationManager::TextToGuid(L"{20000000-0000-0000-0000-000000000002}", &g);
    return g;
  }();
  // The pin column's cell of the station's row, in the view's coordinates.
  auto pinCell = [&](RECT* cell) {
    CWebRadioExplorerListboxItem* row = list->FindRowOf(welle);
    RECT place{};
    if (row == nullptr || !list->GetView()->GetItemRect(row, &place)) return false;
    RECT client{};
    ::GetClientRect(list->GetViewHwnd(), &client);
    for (int x = 0; x < client.right; ++x) {
      int kind = -1;
      RECT column{};
      if (!list->HitTestColumn(x, &kind, &column) || kind != CWebRadioExplorerListboxItem::eColPin) continue;
      *cell = RECT{column.left, place.top, column.right, place.bottom};
      return true;
    }
    return false;
  };
  // The colour at the pin's head (the cell's middle, a little up) as the
  // screen shows it, read by ImageMagick from the window's picture.
  auto headColour = [&](const char* shot) {
    RECT cell{};
    if (!pinCell(&cell)) return std::string("no cell");
    POINT head{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 - 2};
    ::ClientToScreen(list->GetViewHwnd(), &head);
    ::RedrawWindow(page_->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(200);
    // The screen as X shows it.
    sonvera::testing::RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath(shot)});
    const auto run = sonvera::testing::RunTool({"convert", sonvera::testing::ScreenshotPath(shot), "-format",
                                                "%[fx:int(255*p{" + std::to_string(head.x) + "," +
                                                    std::to_string(head.y) + "}.r)],%[fx:int(255*p{" +
                                                    std::to_string(head.x) + "," + std::to_string(head.y) +
                                                    "}.g)],%[fx:int(255*p{" + std::to_string(head.x) + "," +
                                                    std::to_string(head.y) + "}.b)]",
                                                "info:"});
    return run.out;
  };
  auto pinned = [&] {
    CRadioDef entry;
    return CStationManager::GetInstance()->FindEntry(welle, &entry) ? entry.pinFlag : -1;
  };
  auto click = [&] {
    RECT cell{};
    ASSERT_TRUE(pinCell(&cell)) << "the list shows no pin column";
    POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    ::ClientToScreen(list->GetViewHwnd(), &at);
    sonvera::testing::XClickAt(at.x, at.y);
  };
  const std::string before = headColour("webradio-stations-unpinned-before.png");
  click();
  ASSERT_TRUE(PumpUntil([&] { return pinned() == 1; }, 5000)) << "the click did not pin the station";
  Pump(300);
  // The pinned icon's head is the skin's accent colour; the not-pinned one
  // a hollow grey ring.
  EXPECT_EQ(headColour("webradio-stations-pinned.png"), "96,170,255");
  EXPECT_NE(before, "96,170,255");
  // Pinned, the station stands before the unpinned ones in the list.
  std::vector<std::wstring> stations;
  for (COV_OVTLCViewItem* c = list->GetChildItem(nullptr); c != nullptr; c = list->GetNextSiblingItem(c))
    if (auto* row = dynamic_cast<CWebRadioExplorerListboxItem*>(c); row != nullptr && !row->IsFolder())
      stations.push_back(row->GetDefinition().name);
  ASSERT_FALSE(stations.empty());
  EXPECT_EQ(stations.front(), L"Klassik Welle");
  ASSERT_TRUE(CStationManager::GetInstance()->SaveStationList(sonvera::win32::HostToMappedPath(listFile_), false));
  const auto flag = sonvera::testing::RunTool(
      {"xmllint", "--nonet", "--xpath", "string(//Station[@name='Klassik Welle']/@PinFlag)", listFile_});
  EXPECT_EQ(flag.out.substr(0, flag.out.find('\n')), "1") << flag.err;
  Pump(400);  // not a double click
  click();
  ASSERT_TRUE(PumpUntil([&] { return pinned() == 0; }, 5000)) << "the second click did not take the pin back";
  Pump(300);
  EXPECT_NE(headColour("webradio-stations-unpinned.png"), "96,170,255");
}

// The rows' icons from the default skin: a station its format's (the OGG
// tile green), a folder the folder icon (yellow), the favourites their own
// (the folder with its red star); a row drawn without the skin's list
// keeps the list's default icon.
TEST_F(WebradioStationsX11, EachRowShowsTheIconOfItsFormatOrFolder) {
  CWebRadioExplorerListbox* list = page_->GetStationList();
  ASSERT_NE(list, nullptr);
  list->ShowTopLevel();
  Pump(200);
  auto colourAt = [&](const GUID& guid, int x, int y) {
    CWebRadioExplorerListboxItem* row = list->FindRowOf(guid);
    if (row == nullptr) return COLORREF(0xFFFFFFFF);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    HBRUSH back = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(dc, &all, back);
    ::DeleteObject(back);
    RECT drawn{};
    row->DrawIcon(dc, 0, 0, 16, 16, 0, &drawn);
    const COLORREF colour = ::GetPixel(dc, x, y);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return colour;
  };
  auto guid = [](const wchar_t* text) {
    GUID g{};
    CStationManager::TextToGuid(text, &g);
    return g;
  };
  EXPECT_EQ(colourAt(guid(L"{20000000-0000-0000-0000-000000000002}"), 8, 8), RGB(60, 200, 90)) << "OGG tile";
  EXPECT_EQ(colourAt(guid(L"{10000000-0000-0000-0000-000000000001}"), 8, 9), RGB(230, 210, 60)) << "folder";
  EXPECT_EQ(colourAt(CStationManager::FavouritesFolder(), 8, 9), RGB(235, 70, 50)) << "the favourites' star";
}
