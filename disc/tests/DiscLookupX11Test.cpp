// The disc lookup's dialogs on a real X server (the test command starts
// Xvfb), saved as pictures for a person to look at: the submission form
// with a disc's data, the progress window during a search, and the match
// dialog with a selected disc.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/SkinImages.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/FreedbMatchDlg.h"
#include "disc/FreedbSpotDlg.h"
#include "disc/FreedbSubmitDlg.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/testing/LabelFit.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;

namespace {

// Opens the submit, progress and match dialogs one after another on a real display, has scripted
// steps redraw, save and close each, then checks the pictures' sizes and the dialogs' label
// widths. Each script is handed to the main window before DoModal, which blocks until the script's
// last step closes the dialog. SONVERA_HEADLESS is set while globals are initialised, ahead of the
// test body, and replaces a value already in the environment. The pictures are examined once all
// three dialogs have ended.
const int kUseDisplay = setenv("SONVERA_HEADLESS", "0", 1);

// A real PNG of some size.
void ExpectPicture(const std::string& png, int minWidth, int minHeight) {
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  ASSERT_EQ(in.gcount(), 24) << png;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG") << png;
  // A PNG starts with an 8-byte signature and the IHDR chunk's length and type, 8 bytes more, so
  // the width sits at offset 16 and the height at 20, highest byte first. Bytes 00 00 01 90 give 1
  // << 8 | 0x90 = 400, which just meets a minimum of 400.
  EXPECT_GE(head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19], minWidth) << png;
  EXPECT_GE(head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23], minHeight) << png;
}

// Steps that draw the dialog, save it and close it with `close`.
std::vector<std::function<void(HWND)>> Shoot(const char* name, bool& saved, std::function<void(HWND)> prepare,
                                             std::function<void(HWND)> close) {
  // An empty `prepare` still takes up a step, so the redraw, the picture and the close keep their
  // places in the script. The redraw is synchronous (RDW_UPDATENOW), so painting is done before
  // the next step takes the picture.
  return {[prepare](HWND box) {
            if (prepare) prepare(box);
          },
          [](HWND box) {
            ::RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
          },
          [name, &saved](HWND box) {
            // Written through a reference to the caller's flag, which therefore has to outlive the
            // dialog.
            saved = sonvera::gdi::testing::SaveWindowPng(box, sonvera::testing::ScreenshotPath(name));
          },
          close};
}

TEST(DiscLookupX11, TheDialogsOfTheLookupOnX11) {
  (void)kUseDisplay;
  // ASSERT leaves the test here when the display is missing, before any window is made.
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  static Factory factory;
  OvConfigurationManager::SetFactory(&factory);
  App();
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  MainWindow main;
  ASSERT_TRUE(main.Make());
  App().m_pMainWnd = &main;
  IViRozoVE_Manager* manager = nullptr;
  ASSERT_EQ(S_OK, ViRozoVECreateManager(nullptr, &manager));

  FreeDBSubmission record;
  record.discId = L"0c025803";
  record.revision = 4;
  record.artist = L"Die Band";
  record.title = L"Das Album";
  record.category = L"blues,classical,jazz,misc,rock";
  record.genre = L"Rock";
  record.year = 2001;
  record.tracks = {{L"Die Band", L"Anfang", L""}, {L"Gast", L"Mitte", L"live"}, {L"Die Band", L"Ende", L""}};
  manager->GetLogo(0, &record.logo);
  bool submitSaved = false;
  CFreedbSubmitDlg submit(&record, &main);
  main.Script(Shoot("disc-lookup-submit.png", submitSaved, nullptr,
                    [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }));
  EXPECT_EQ(IDCANCEL, submit.DoModal());

  bool spotSaved = false;
  std::atomic<HWND> field{nullptr};
  CFreedbSpotDlg spot(OvOSAL::OvString(), &field, &main);
  // One message serves both steps: 1 with the pair 3 and 4 sets the state that is saved, while 3
  // with 0 ends the dialog with IDOK.
  main.Script(Shoot(
      "disc-lookup-progress.png", spotSaved,
      [](HWND box) { ::SendMessageW(box, CFreedbSpotDlg::kMsgProgress, 1, MAKELONG(3, 4)); },
      [](HWND box) { ::SendMessageW(box, CFreedbSpotDlg::kMsgProgress, 3, 0); }));
  EXPECT_EQ(IDOK, spot.DoModal());

  cdimport::SDiscMatch first, second;
  first.artist = L"Erste Band";
  first.album = L"A-Album";
  first.year = 1999;
  first.genre = L"Rock";
  first.extendedData = L"vom Band";
  second.artist = L"Zweite Band";
  second.album = L"B-Album";
  for (const wchar_t* title : {L"Nord", L"Sued"}) {
    SAlbumLookupTrack track;
    track.title = title;
    first.tracks.push_back(track);
    second.tracks.push_back(track);
  }
  bool matchSaved = false;
  CFreedbMatchDlg match({first, second}, &main);
  main.Script(Shoot(
      "disc-lookup-match.png", matchSaved,
      [&match](HWND) {
        match.GetDiscList()->SelectItemNotify(match.GetDiscList()->GetChildItem(nullptr), true, false);
      },
      [](HWND box) { ::SendMessageW(box, WM_COMMAND, IDCANCEL, 0); }));
  EXPECT_EQ(IDCANCEL, match.DoModal());

  EXPECT_FALSE(main.Exhausted());
  EXPECT_TRUE(submitSaved);
  EXPECT_TRUE(spotSaved);
  EXPECT_TRUE(matchSaved);
  ExpectPicture(sonvera::testing::ScreenshotPath("disc-lookup-submit.png"), 400, 300);
  ExpectPicture(sonvera::testing::ScreenshotPath("disc-lookup-progress.png"), 200, 60);
  ExpectPicture(sonvera::testing::ScreenshotPath("disc-lookup-match.png"), 500, 300);
  // Every template these dialogs registered, laid out by the dialog manager
  // in its own font on the X server: no label is cut at its control's edge.
  {
    std::vector<std::wstring> cut;
    const size_t templates = sonvera::testing::CutLabelsOfRegisteredDialogs(main.GetSafeHwnd(), cut);
    // At least three, one for each dialog opened above; without this bound an empty set of
    // templates would pass the check for cut labels.
    EXPECT_GE(templates, 3u);
    std::wstring all;
    for (const std::wstring& line : cut) all += line + L"\n";
    EXPECT_TRUE(cut.empty()) << templates << " templates\n" << sonvera::win32::WideToUtf8(all);
  }
  manager->Release();
  CSkinImageListMgr::SetErrorReporter(nullptr);
  // The application holds a plain pointer to the local main window, so it is cleared before that
  // window goes away.
  App().m_pMainWnd = nullptr;
  main.DestroyWindow();
}

}  // namespace
