// The artist clean-up dialog headless over a collection of its own (items
// whose writes are only noted): the question for an artist without other
// spellings, the walk to the next group, the confirmation, a spelling kept
// out by unselecting it, "Nein" writing nothing, and the buttons' states.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "appgui/KeyToCommandMap.h"
#include "appgui/SkinImages.h"
#include "appgui/RoutableCmd.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/ConfigurationManager.h"
#include "tagtools/dialogs/ID3ArtistList.h"
#include "tagtools/ArtistMatching.h"
#include "tagtools/dialogs/ArtistCleanDlg.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

std::vector<std::pair<std::string, std::string>> g_writes;  // old name -> new name
std::vector<UINT> g_asked;                                   // message numbers in order
std::deque<int> g_answers;                                   // IDYES / IDNO, else IDOK

// An artist whose writes are noted instead of reaching files.
class CNotedArtist : public CID3ArtistItem {
 public:
  bool WriteName(const wchar_t* newName, CWriteContentInfo&) override {
    if (GetName() != newName) g_writes.emplace_back(Narrow(GetName()), Narrow(newName));
    return true;
  }
};

class ArtistCleanDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No skin image lists here: the list's rating stars stay off quietly.
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    infodlg_test::App();
    ASSERT_TRUE(main_.Make());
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
    infodlg_test::Pump();
    CArtistCleanDlg::SetMessageShower(nullptr);
    all_->Release();
    if (main_.GetSafeHwnd() != nullptr) main_.DestroyWindow();
  }
  static std::string Caption(CArtistCleanDlg& dialog) {
    wchar_t text[256] = {};
    ::GetWindowTextW(dialog.GetSafeHwnd(), text, 256);
    return Narrow(text);
  }
  // The list's rows: the artist column's text, " *" for a selected row.
  static std::vector<std::string> Rows(CArtistCleanDlg& dialog) {
    std::vector<std::string> rows;
    CID3ArtistList* list = dialog.GetArtistList();
    if (list == nullptr) return rows;
    for (CListArtistItem* row : list->GetArtistItems()) {
      wchar_t text[256] = {};
      row->GetColumnText(CID3ArtistList::kArtistColumn, text, 256);
      rows.push_back(Narrow(text) + (list->GetView()->IsItemSelected(row) ? " *" : ""));
    }
    return rows;
  }
  static void SetNewName(CArtistCleanDlg& dialog, const wchar_t* name) {
    ::SetWindowTextW(::GetDlgItem(dialog.GetSafeHwnd(), CArtistCleanDlg::IDC_NEW_ARTIST_NAME), name);
  }
  static bool Enabled(CArtistCleanDlg& dialog, UINT id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog.GetSafeHwnd(), int(id))) != FALSE;
  }

  infodlg_test::MainWindow main_;
  CID3BaseCollection* all_ = nullptr;
};

TEST_F(ArtistCleanDlgTest, AnArtistWithoutOtherSpellingsAsksAndMovesToTheNextGroup) {
  g_answers = {IDYES};
  CArtistCleanDlg dialog(all_, L"Lena", &main_);
  ASSERT_TRUE(dialog.Create(CArtistCleanDlg::IDD, &main_));
  ASSERT_EQ(g_asked, (std::vector<UINT>{64439}));
  // After "Lena" in name order: the group of "T N S".
  EXPECT_EQ(Caption(dialog), "K?nstler: \"T N S\"");
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"T N S *", "T.N.S. *"}));
  EXPECT_EQ(Narrow(static_cast<const wchar_t*>(dialog.GetControlText(CArtistCleanDlg::IDC_NEW_ARTIST_NAME))), "T N S");
  EXPECT_TRUE(Enabled(dialog, CArtistCleanDlg::IDC_SKIP_PREV));

  // "Übernehmen" with "TNS": confirmed, both spellings written; the
  // question whether to go on (opened for a file's artist) answered yes.
  SetNewName(dialog, L"TNS");
  g_answers = {IDYES, IDYES};
  dialog.OnOK();
  EXPECT_EQ(g_writes, (std::vector<std::pair<std::string, std::string>>{{"T N S", "TNS"}, {"T.N.S.", "TNS"}}));
  EXPECT_EQ(g_asked, (std::vector<UINT>{64439, 64467, 64443}));
  EXPECT_EQ(all_->FindByName(L"T N S"), nullptr);
  EXPECT_EQ(all_->FindByName(L"T.N.S."), nullptr);
  // The next greater name's group.
  EXPECT_EQ(Caption(dialog), "K?nstler: \"The Harbour Lights\"");
  EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"The Harbour Lights *", "Harbour Lights, The *"}));
  EXPECT_FALSE(Enabled(dialog, CArtistCleanDlg::IDC_SKIP_NEXT));
  dialog.DestroyWindow();
}

TEST_F(ArtistCleanDlgTest, AnUnselectedSpellingIsKeptAndNoWritesNothing) {
  CArtistCleanDlg dialog(all_, nullptr, &main_);
  ASSERT_TRUE(dialog.Create(CArtistCleanDlg::IDD, &main_));
  EXPECT_TRUE(g_asked.empty());
  // Without a start artist: the first group in name order.
  EXPECT_EQ(Caption(dialog), "K?nstler: \"Harbour Lights, The\"");
  EXPECT_FALSE(Enabled(dialog, CArtistCleanDlg::IDC_SKIP_PREV));
  EXPECT_TRUE(Enabled(dialog, CArtistCleanDlg::IDC_SKIP_NEXT));

  // "Nein" to the confirmation: nothing written, the group stays shown.
  SetNewName(dialog, L"Harbour Lights");
  g_answers = {IDNO};
  dialog.OnOK();
  EXPECT_TRUE(g_writes.empty());
  EXPECT_EQ(Caption(dialog), "K?nstler: \"Harbour Lights, The\"");
  EXPECT_NE(all_->FindByName(L"The Harbour Lights"), nullptr);

  // One spelling unselected: only the other is written and leaves the
  // collection; without a start artist the walk goes on by itself.
  CID3ArtistList* list = dialog.GetArtistList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetArtistItems().size(), 2u);
  list->SelectItem(list->GetArtistItems()[1], false, true);
  SetNewName(dialog, L"Harbour Lights");
  g_asked.clear();
  g_answers = {IDYES};
  dialog.OnOK();
  EXPECT_EQ(g_writes, (std::vector<std::pair<std::string, std::string>>{{"Harbour Lights, The", "Harbour Lights"}}));
  EXPECT_EQ(g_asked, (std::vector<UINT>{64467, 64442}));
  EXPECT_EQ(all_->FindByName(L"Harbour Lights, The"), nullptr);
  EXPECT_NE(all_->FindByName(L"The Harbour Lights"), nullptr);
  EXPECT_EQ(Caption(dialog), "K?nstler: \"T N S\"");
  dialog.DestroyWindow();
}

TEST_F(ArtistCleanDlgTest, WithNoGroupLeftAllIsCorrected) {
  all_->Remove(all_->FindByName(L"T N S"));
  all_->Remove(all_->FindByName(L"The Harbour Lights"));
  CArtistCleanDlg dialog(all_, nullptr, &main_);
  ASSERT_TRUE(dialog.Create(CArtistCleanDlg::IDD, &main_));
  EXPECT_EQ(g_asked, (std::vector<UINT>{64440}));
  EXPECT_TRUE(Rows(dialog).empty());
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}

}  // namespace

// The dialog's key commands: their default keys, and each pressed reaches
// the dialog as its button would: "SkipRight" shows the next group,
// "SkipLeft" the one before, "CloseSelectedItem" closes.
TEST_F(ArtistCleanDlgTest, TheKeyCommandsMoveBetweenGroupsAndClose) {
  CKeyToCommandMap& map = CArtistCleanDlg::GetStaticKeyToCommandMap();
  const std::wstring none = L"Z:\\no\\such\\shortcuts.ini";
  ASSERT_TRUE(map.LoadShortcutFile(none.c_str(), L"ArtistCleanDlg"));
  struct Expected {
    const wchar_t* name;
    UINT id;
  };
  std::vector<std::vector<DWORD>> keys;
  for (const Expected& e : {Expected{L"SkipLeft", CArtistCleanDlg::IDC_SKIP_PREV},
                            Expected{L"SkipRight", CArtistCleanDlg::IDC_SKIP_NEXT},
                            Expected{L"CloseSelectedItem", UINT(IDCANCEL)}, Expected{L"EnterOnActSel", UINT(IDOK)}}) {
    CRoutableCmd* command = map.FindByName(e.name);
    ASSERT_NE(command, nullptr) << Narrow(e.name);
    EXPECT_EQ(command->GetCommandId(), e.id) << Narrow(e.name);
    EXPECT_EQ(command->GetCategory(), 10u);
    const std::vector<DWORD> codes = map.GetKeyCodes(command);
    ASSERT_EQ(codes.size(), 1u) << Narrow(e.name) << " has no key";
    EXPECT_EQ(map.GetCommandForKey(codes[0]), command);
    keys.push_back(codes);
  }
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]);

  CArtistCleanDlg dialog(all_, nullptr, &main_);
  ASSERT_TRUE(dialog.Create(CArtistCleanDlg::IDD, &main_));
  ASSERT_EQ(Caption(dialog), "K?nstler: \"Harbour Lights, The\"");
  map.FindByName(L"SkipRight")->Execute(eRoutableTriggerPressed, &dialog);
  infodlg_test::Pump();
  EXPECT_EQ(Caption(dialog), "K?nstler: \"T N S\"");
  map.FindByName(L"SkipLeft")->Execute(eRoutableTriggerPressed, &dialog);
  infodlg_test::Pump();
  EXPECT_EQ(Caption(dialog), "K?nstler: \"Harbour Lights, The\"");
  // At the first group "<<" is disabled: its key does nothing.
  map.FindByName(L"SkipLeft")->Execute(eRoutableTriggerPressed, &dialog);
  infodlg_test::Pump();
  EXPECT_EQ(Caption(dialog), "K?nstler: \"Harbour Lights, The\"");
  EXPECT_TRUE(g_writes.empty());
  dialog.ShowWindow(SW_SHOW);
  ASSERT_NE(::IsWindowVisible(dialog.GetSafeHwnd()), FALSE);
  map.FindByName(L"CloseSelectedItem")->Execute(eRoutableTriggerPressed, &dialog);
  infodlg_test::Pump();
  const HWND window = dialog.GetSafeHwnd();
  EXPECT_TRUE(window == nullptr || ::IsWindow(window) == FALSE || ::IsWindowVisible(window) == FALSE)
      << "ESC did not close the dialog";
  if (dialog.GetSafeHwnd() != nullptr) dialog.DestroyWindow();
}
