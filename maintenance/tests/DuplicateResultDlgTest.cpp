// The result dialog of the duplicate search, run modally over a real search
// of the library: the preview's calls on the main player, the details of
// the marked titles and the look the list takes from the default skin.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "config/CRMCounterTable.h"
#include "database/DBAccessMap.h"
#include "database/Write.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/DuplicateResultDlg.h"
#include "maintenance/DuplicateResultList.h"
#include "maintenance/DuplicateSearch.h"
#include "maintenance/tests/PrivateServerEnvironment.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"
#include "scanning/LibraryExtensions.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/treelist/TreeListViewTemplate.h"

using namespace infodlg_test;
namespace fs = std::filesystem;

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);
using maintenancetest::Map;

HRESULT Open() { return maintenancetest::OpenLibrary("resultdlg"); }

HRESULT WriteRow(const std::wstring& path) {
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  if (ovdba::IOVDBWrite::Construct(&write) != 0 || !write) return ovdba::OVDB_E_OUTOFMEMORY;
  const LONGLONG written = 128835000000000000LL;
  write->SetPath(path.c_str());
  write->SetLastWriteTime(&written);
  write->SetFilesize(4096);
  HRESULT result = write->Execute();
  if (result == 0) result = write->Commit();
  return result;
}

// The main player as the dialog drives it: every call in order.
class RecordingPlayer : public IDoubletPreviewPlayer {
 public:
  void StopAll() override { calls.push_back("StopAll"); }
  void SetPrepareOtherDeck(bool prepare) override {
    calls.push_back(std::string("SetPrepareOtherDeck ") + (prepare ? "1" : "0"));
  }
  bool LoadFileToDeck(int deck, CFileInfo& file, int flag, int start, int reason) override {
    calls.push_back("LoadFileToDeck " + std::to_string(deck) + " " + std::to_string(flag) + " " +
                    std::to_string(start) + " " + std::to_string(reason));
    loaded = static_cast<const wchar_t*>(file.GetPath().ToString());
    return true;
  }
  void SetPlaylist(ISetupPlaylist* playlist) override {
    calls.push_back(playlist == nullptr ? "SetPlaylist none" : "SetPlaylist some");
  }
  bool PlayFrom(int deck, LONGLONG position) override {
    calls.push_back("PlayFrom " + std::to_string(deck) + " " + std::to_string(position));
    playState = 1;
    return true;
  }
  int GetPlayState(int deck) override { return deck == 0 ? playState : 0; }

  std::vector<std::string> calls;
  std::wstring loaded;
  int playState = 0;
};

std::wstring TextOf(HWND dialog, int id) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(::GetDlgItem(dialog, id), text, 1024);
  return text;
}

void Click(HWND dialog, int id) {
  ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

class DuplicateResultDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    // The skin's names of values, which the program's interface services make.
    COVStringAndIntTable::SetInstance(&names);
    App();
    RegisterSkinnedControlsWithDesigner();
    COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
      return ApplySkinViewTemplate(view, ini, name);
    };
    CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
    CSkinImageListMgr::GetInstance()->SetSkinFolder(static_cast<const wchar_t*>(GetSkinSubPath(nullptr)));
    ASSERT_TRUE(owner.Make());
    App().m_pMainWnd = &owner;
    ASSERT_EQ(Open(), 0);
    if (!maintenancetest::HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
    // The library holds only this test's titles.
    const auto emptied = maintenancetest::Isql("DELETE FROM T_SoftReference;\nDELETE FROM T_Files;\nCOMMIT;");
    ASSERT_EQ(emptied.exitCode, 0) << emptied.err;
    // Two byte copies in two folders of their own.
    root = fs::path(sonvera::testing::TestRoot()) / "resultdlg";
    fs::remove_all(root);
    for (const char* name : {"One/Same Song.mp3", "Two/Same Song.mp3"}) {
      fs::create_directories((root / name).parent_path());
      std::ofstream(root / name, std::ios::binary) << std::string(4096, 'q');
      ASSERT_EQ(WriteRow(Mapped(name)), 0) << name;
    }
    SetDoubletPreviewPlayer(&player);
  }
  void TearDown() override {
    SetDoubletPreviewPlayer(nullptr);
    COVStringAndIntTable::SetInstance(nullptr);
    COvBaseListbox_Jorvo::ViewTemplateApplier() = nullptr;
    CSkinImageListMgr::SetErrorReporter(nullptr);
    App().m_pMainWnd = nullptr;
    if (owner.GetSafeHwnd() != nullptr) owner.DestroyWindow();
    Pump();
  }
  std::wstring Mapped(const std::string& relative) const {
    return sonvera::win32::HostToMappedPath((root / relative).string());
  }
  // Marks the rows of these files only.
  static void Mark(CSearchExDoubletResultList& list, const std::vector<std::wstring>& paths) {
    list.OnMarkNone();
    for (CSearchExDoubletResultItem* item : list.GetResultItems())
      for (const std::wstring& path : paths)
        if (path == static_cast<const wchar_t*>(item->CMVJorvoItem::GetFileInfo()->GetPath().ToString()))
          list.CJorvoBaseListbox::SelectItem(item, true, true);
  }

  COVStringAndIntTable names;
  MainWindow owner;
  RecordingPlayer player;
  fs::path root;
};

// "Abspielen" loads the first marked title on deck 0 with the playlist
// player's preparing of the other deck off and its playlist detached, and
// starts it at sample 441; when deck 0 stops by itself the preview ends
// and the players are stopped. One marked title shows its details, two a
// single blank.
TEST_F(DuplicateResultDialog, ThePreviewLoadsTheFirstMarkedTitleOnDeckZeroAndEndsWhenItStops) {
  CFileSearchDescriptionDoublet search;
  search.SetMethod(2);
  search.SetSearchOnDisk(0);
  search.SetOption(0);
  search.StartClock();
  search.Run(nullptr);
  CSearchExDoubletResultDlg dialog(&search, &owner);
  const int plays = g_crmSEARCH_DoubletResultPlay;
  std::vector<std::string> beforePlay, whilePlaying;
  bool previewing = false, stopped = false;
  std::wstring single, several, afterPreselect;
  int preselected = 0;
  int extraHeight = -1;
  COLORREF separator = 0;
  owner.Script({[&](HWND h) {
                  CSearchExDoubletResultList& list = *dialog.GetList();
                  extraHeight = CSearchExDoubletResultList::GetAdditionalSeparatorHeight();
                  separator = list.GetSeparatorColor();
                  Mark(list, {Mapped("Two/Same Song.mp3")});
                  dialog.OnSelectionChanged();
                  single = TextOf(h, CSearchExDoubletResultDlg::IDC_TXT_DETAIL);
                  Mark(list, {Mapped("Two/Same Song.mp3"), Mapped("One/Same Song.mp3")});
                  dialog.OnSelectionChanged();
                  several = TextOf(h, CSearchExDoubletResultDlg::IDC_TXT_DETAIL);
                  // "Duplikate markieren" after both were marked: the
                  // details follow the one mark the rule leaves.
                  Click(h, CSearchExDoubletResultDlg::IDC_BTN_PRESELECT);
                  for (CSearchExDoubletResultItem* item : list.GetResultItems()) preselected += list.IsMarked(item) ? 1 : 0;
                  afterPreselect = TextOf(h, CSearchExDoubletResultDlg::IDC_TXT_DETAIL);
                  Mark(list, {Mapped("Two/Same Song.mp3")});
                  beforePlay = player.calls;
                  player.calls.clear();
                  Click(h, CSearchExDoubletResultDlg::IDC_BTN_PLAY);
                  whilePlaying = player.calls;
                  player.calls.clear();
                  previewing = dialog.IsPreviewing();
                },
                [&](HWND h) {
                  // Deck 0 ran out: the watch timer ends the preview.
                  player.playState = 0;
                  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                  while (dialog.IsPreviewing() && std::chrono::steady_clock::now() < until) {
                    Pump();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                  }
                  stopped = !dialog.IsPreviewing();
                  Click(h, IDOK);
                }});
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(owner.Exhausted());

  EXPECT_EQ(beforePlay, (std::vector<std::string>{"StopAll"})) << "the dialog stops the players when it opens";
  EXPECT_EQ(whilePlaying, (std::vector<std::string>{"SetPrepareOtherDeck 0", "LoadFileToDeck 0 0 1 23",
                                                    "SetPlaylist none", "PlayFrom 0 441"}));
  EXPECT_EQ(player.loaded, Mapped("Two/Same Song.mp3"));
  EXPECT_TRUE(previewing);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(player.calls, (std::vector<std::string>{"StopAll"})) << "a stopped deck stops the players once";
  EXPECT_EQ(g_crmSEARCH_DoubletResultPlay, plays + 1);
  EXPECT_NE(single.find(L"\nPfad: " + Mapped("Two/Same Song.mp3")), std::wstring::npos) << single;
  EXPECT_EQ(single.rfind(L"Titel: ", 0), 0u) << single;
  EXPECT_EQ(several, L" ");
  // The one group keeps its first title unmarked: its duplicate's details.
  EXPECT_EQ(preselected, 1);
  EXPECT_EQ(afterPreselect.rfind(L"Titel: ", 0), 0u) << afterPreselect;
  EXPECT_NE(afterPreselect.find(L"\nPfad: "), std::wstring::npos) << afterPreselect;
  // The default skin gives the group's line its colour and the group's last
  // row extra height.
  EXPECT_EQ(extraHeight, 2);
  EXPECT_EQ(separator, RGB(150, 156, 170));
}

}  // namespace
