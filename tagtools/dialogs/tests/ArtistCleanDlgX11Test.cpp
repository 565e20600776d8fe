// The artist-name clean-up on a real X server (the test command starts
// Xvfb), driven through XTest: the list shows the group's spellings, all
// selected; Up moves the focus row and its name becomes the new name;
// Shift+Down takes the other row into the selection again; Return writes the
// new name over the selected spellings and shows the next group; Escape
// closes the dialog.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "appgui/KeyToCommandMap.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "platform/testing/XInput.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "tagtools/ArtistMatching.h"
#include "tagtools/dialogs/ArtistCleanDlg.h"
#include "tagtools/dialogs/ID3ArtistList.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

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

std::vector<std::pair<std::string, std::string>> g_writes;  // old name -> new name
std::vector<UINT> g_asked;
std::deque<int> g_answers;

class CNotedArtist : public CID3ArtistItem {
 public:
  bool WriteName(const wchar_t* newName, CWriteContentInfo&) override {
    if (GetName() != newName) g_writes.emplace_back(Narrow(GetName()), Narrow(newName));
    return true;
  }
};

std::string Caption(HWND window) {
  wchar_t text[256] = {};
  ::GetWindowTextW(window, text, 256);
  return Narrow(text);
}

std::string NewName(CArtistCleanDlg& dialog) {
  wchar_t text[256] = {};
  ::GetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), CArtistCleanDlg::IDC_NEW_ARTIST_NAME), text, 256);
  return Narrow(text);
}

// The rows: the artist column's text, " *" for a selected row, " <" for the
// focus row.
std::vector<std::string> Rows(CArtistCleanDlg& dialog) {
  std::vector<std::string> rows;
  CID3ArtistList* list = dialog.GetArtistList();
  if (list == nullptr) return rows;
  for (CListArtistItem* row : list->GetArtistItems()) {
    wchar_t text[256] = {};
    row->GetColumnText(CID3ArtistList::kArtistColumn, text, 256);
    rows.push_back(Narrow(text) + (list->GetView()->IsItemSelected(row) ? " *" : "") +
                   (list->GetFocusArtistItem() == row ? " <" : ""));
  }
  return rows;
}

// Presses the keys and pumps until `done` holds (the state they lead to).
void Key(const std::string& keys, const std::function<bool()>& done) {
  ASSERT_TRUE(keys.find('+') != std::string::npos ? sonvera::testing::XPressCombo(keys)
                                                  : sonvera::testing::XPressKey(keys));
  ASSERT_TRUE(PumpUntil(done)) << keys << " did not lead where expected";
}

// The list's rows and the new name the focus row leads to.
std::function<bool()> RowsAndName(CArtistCleanDlg& dialog, std::vector<std::string> rows, std::string name) {
  return [&dialog, rows = std::move(rows), name = std::move(name)] {
    return Rows(dialog) == rows && NewName(dialog) == name;
  };
}

// Runs its action when the scope ends, also when an ASSERT leaves early.
struct OnScopeEnd {
  std::function<void()> action;
  ~OnScopeEnd() { action(); }
};

class ArtistCleanDlgX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
    infodlg_test::App().m_pMainWnd = &main_;
    // The dialog's keys as they come without a shortcut file of the user's.
    ASSERT_TRUE(CArtistCleanDlg::GetStaticKeyToCommandMap().LoadShortcutFile(L"Z:\\no\\such\\shortcuts.ini",
                                                                             L"ArtistCleanDlg"));
    g_writes.clear();
    g_asked.clear();
    g_answers.clear();
    CArtistCleanDlg::SetMessageShower([](const wchar_t*, UINT id, UINT) {
      g_asked.push_back(id);
      if (g_answers.empty()) return IDOK;
      const int answer = g_answers.front();
      g_answers.pop_front();
      return answer;
    });
    all_ = new CID3BaseCollection;
    all_->AddRef();
    for (const wchar_t* name : {L"Harbour Lights, The", L"Lena", L"The Harbour Lights", L"T.N.S.", L"T N S"}) {
      auto* item = new CNotedArtist;
      item->AddRef();
      item->SetName(name);
      all_->Add(item);
      item->Release();
    }
  }
  void TearDown() override {
    Pump(100);
    CArtistCleanDlg::SetMessageShower(nullptr);
    if (all_ != nullptr) all_->Release();
    infodlg_test::App().m_pMainWnd = nullptr;
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  infodlg_test::MainWindow main_;
  CID3BaseCollection* all_ = nullptr;
};

}  // namespace

TEST_F(ArtistCleanDlgX11, KeysMoveTheFocusRowSelectApplyAndClose) {
  CArtistCleanDlg dialog(all_, nullptr, &main_);
  ASSERT_TRUE(dialog.Create(CArtistCleanDlg::IDD, &main_));
  dialog.ShowWindow(SW_SHOW);
  Pump(300);
  HWND box = dialog.GetSafeHwnd();
  CID3ArtistList* list = dialog.GetArtistList();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->GetViewHwnd(), nullptr);
  EXPECT_NE(::IsWindowVisible(list->GetViewHwnd()), FALSE);
  EXPECT_EQ(Caption(box), "K?nstler: \"Harbour Lights, The\"");
  // Every spelling selected; the last one added is the focus row.
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Harbour Lights, The *", "The Harbour Lights * <"}));
  ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump(200);
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath("artist-cleanup.png")));

  // The keys go to the list.
  ::SetFocus(list->GetViewHwnd());
  Pump(100);
  ASSERT_NO_FATAL_FAILURE(
      Key("Up", RowsAndName(dialog, {"Harbour Lights, The * <", "The Harbour Lights"}, "Harbour Lights, The")));
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Harbour Lights, The * <", "The Harbour Lights"}));
  EXPECT_EQ(NewName(dialog), "Harbour Lights, The");
  ASSERT_NO_FATAL_FAILURE(Key("shift+Down", RowsAndName(dialog, {"Harbour Lights, The *", "The Harbour Lights * <"},
                                                        "The Harbour Lights")));
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Harbour Lights, The *", "The Harbour Lights * <"}));
  EXPECT_EQ(NewName(dialog), "The Harbour Lights");

  // Return: "Übernehmen" with the focus row's name over both spellings,
  // confirmed; then the next group by itself.
  g_answers = {IDYES};
  ASSERT_NO_FATAL_FAILURE(Key("Return", [box, &dialog] {
    return Caption(box) == "K?nstler: \"T N S\"" && !Rows(dialog).empty() && Rows(dialog)[0].rfind("T N S *", 0) == 0;
  }));
  EXPECT_EQ(g_asked, (std::vector<UINT>{64467, 64442}));
  EXPECT_EQ(g_writes, (std::vector<std::pair<std::string, std::string>>{{"Harbour Lights, The", "The Harbour Lights"}}));
  EXPECT_EQ(Caption(box), "K?nstler: \"T N S\"");
  EXPECT_EQ(Rows(dialog)[0].rfind("T N S *", 0), 0u);

  // Escape closes.
  ASSERT_NO_FATAL_FAILURE(
      Key("Escape", [box] { return ::IsWindow(box) == FALSE || ::IsWindowVisible(box) == FALSE; }));
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}

// In the default skin the dialog takes its layout: the skin's dark ground
// with light letters (judged with ImageMagick on a picture of it), its list
// in the layout's look; the keys still move in the list.
TEST_F(ArtistCleanDlgX11, InTheDefaultSkinTheDialogIsDarkAndItsListTakesTheKeys) {
  namespace fs = std::filesystem;
  const fs::path source = fs::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
  const fs::path skin = fs::path(sonvera::testing::TestRoot()) / ("artistclean-skin-" + std::to_string(getpid()));
  fs::remove_all(skin);
  fs::copy(source, skin, fs::copy_options::recursive);
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin.string()).c_str());
  const COvBaseListbox_Jorvo::TemplateApplier before = COvBaseListbox_Jorvo::ViewTemplateApplier();
  const OnScopeEnd restore{[&before, &skin] {
    COvBaseListbox_Jorvo::ViewTemplateApplier() = before;
    SetCurrentSkinFolder(nullptr);
    std::error_code ignored;
    fs::remove_all(skin, ignored);
  }};
  // The lists take their layout sections through the skin's tree-list
  // templates, as the program connects them at its start.
  COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
    return ApplySkinViewTemplate(view, ini, name);
  };
  {
    CArtistCleanDlg dialog(all_, nullptr, &main_);
    ASSERT_TRUE(dialog.Create(CArtistCleanDlg::IDD, &main_));
    dialog.ShowWindow(SW_SHOW);
    Pump(400);
    HWND box = dialog.GetSafeHwnd();
    const std::string path = sonvera::testing::ScreenshotPath("artist-cleanup-skinned.png");
    ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump(200);
    ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, path));
    const double dark = sonvera::testing::GreyShare(path, 35, true), light = sonvera::testing::GreyShare(path, 65, false);
    EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
    EXPECT_GT(light, 0.005) << "dark " << dark << " light " << light;
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Harbour Lights, The *", "The Harbour Lights * <"}));
    CID3ArtistList* list = dialog.GetArtistList();
    ASSERT_NE(list, nullptr);
    ::SetFocus(list->GetViewHwnd());
    Pump(100);
    ASSERT_NO_FATAL_FAILURE(
        Key("Up", RowsAndName(dialog, {"Harbour Lights, The * <", "The Harbour Lights"}, "Harbour Lights, The")));
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Harbour Lights, The * <", "The Harbour Lights"}));
    EXPECT_EQ(NewName(dialog), "Harbour Lights, The");
    dialog.DestroyWindow();
  }
}
