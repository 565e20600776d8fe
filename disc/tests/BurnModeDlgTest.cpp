// The burn mode dialog, opened modally from its template and the default
// skin's layout and driven with injected pointer moves and clicks: the
// pointer on a mode shows that mode's estimate without closing, a click
// chooses the mode, "Schließen" chooses none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "disc/BurnModeDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace infodlg_test;
namespace fs = std::filesystem;

namespace {

// Runs during static initialisation, before a test can open a window. The last argument 0 keeps a
// value already set in the environment, and the comma expression only gives the constant something
// to hold.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::wstring Text(HWND dialog, int id) { return sonvera::controls::tests::raw::TextOf(::GetDlgItem(dialog, id)); }

// Moves the pointer to the middle of a control. GetWindowRect gives screen coordinates, so the
// dialog's own position is already included.
void PointAt(HWND dialog, int id) {
  RECT r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  sonvera::win32::user::headless::MouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Gives each test a main window and one project with one song. The application, the configuration
// factory and the size formatter outlive a test, so TearDown takes back the window pointer and the
// formatter before the fixture's members go.
class BurnModeDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because the configuration manager is handed its address and stays in use after this
    // fixture object is gone.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
    // One song of 3 minutes 25 seconds and 700 MB: two CDs, one DVD.
    const std::string host = HostPath("song.mp3");
    std::ofstream(host).close();
    // Extends the empty file to its size without writing 700 MB of data; the estimates need the
    // length, not the content.
    fs::resize_file(host, 700000000);
    auto* record = new CFileInfo();
    record->SetPathText(WinPath("song.mp3").c_str());
    record->SetFileType(CFileInfo::eTypeMp3);
    // 205000 milliseconds times 10000 is the length in units of 100 nanoseconds.
    record->SetStreamLength(205000LL * 10000);
    records.Add(record);
    files = std::make_unique<CBurnFilesArray>(records);
    // The list holds a plain pointer; the unique_ptr above stays the owner and, being declared
    // earlier, is destroyed after the list.
    projects.push_back(files.get());
    // Plain digits make the expected texts exact to the byte, where a rounded size would hide
    // small errors in the estimate.
    CBurnModeDlg::SetSizeFormatter(
        [](std::uint64_t n) { return OvOSAL::OvString((std::to_wstring(n) + L" Bytes").c_str()); });
  }
  void TearDown() override {
    CBurnModeDlg::SetSizeFormatter(nullptr);
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
  CFileInfoArray records;
  std::unique_ptr<CBurnFilesArray> files;
  TAryOfBurnArrays projects;
};

TEST_F(BurnModeDlgTest, PointingShowsAModesEstimateAndAClickChoosesIt) {
  // Neither test expects 77 back, so it shows that the dialog really writes the mode.
  int mode = 77;
  std::wstring sizeText, noneFit, dvdFit, dvdDescription, cdFit, audioFit;
  bool openAfterPointing = false;
  // The steps run inside DoModal, so they must be set before it. Each step reads what the pointer
  // move of the step before has brought up, then points at the next mode; reading in the same step
  // would be too early.
  main.Script({
      [&](HWND dialog) {
        sizeText = Text(dialog, CBurnModeDlg::IDC_BURNSIZE_TEXT);
        noneFit = Text(dialog, CBurnModeDlg::IDC_CD_DATA_TEXT);
        PointAt(dialog, CBurnModeDlg::IDC_DVD_DATA);
      },
      [&](HWND dialog) {
        dvdFit = Text(dialog, CBurnModeDlg::IDC_CD_DATA_TEXT);
        dvdDescription = Text(dialog, CBurnModeDlg::IDC_DESCRIPTION_TEXT);
        openAfterPointing = ::IsWindowVisible(dialog) != FALSE;
        PointAt(dialog, CBurnModeDlg::IDC_CD_DATA);
      },
      [&](HWND dialog) {
        cdFit = Text(dialog, CBurnModeDlg::IDC_CD_DATA_TEXT);
        PointAt(dialog, CBurnModeDlg::IDC_CD_AUDIO);
      },
      [&](HWND dialog) {
        audioFit = Text(dialog, CBurnModeDlg::IDC_CD_DATA_TEXT);
        sonvera::gdi::testing::SaveWindowPng(dialog, sonvera::testing::ScreenshotPath("burn-mode-dialog.png"));
        ClickItem(dialog, CBurnModeDlg::IDC_CD_AUDIO);
      },
  });
  CBurnModeDlg dialog(&mode, &projects, CBurnModeDlg::IDD, &main);
  // The constructor has already replaced 77, so the caller has a defined mode even before the
  // dialog is shown.
  EXPECT_EQ(mode, eBurnNone);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_FALSE(main.Exhausted());
  EXPECT_EQ(mode, eBurnAudioCD);
  EXPECT_EQ(sizeText, L"Bitte w\u00e4hlen Sie einen Disc-Typ f\u00fcr die 700000000 Bytes Daten");
  // Until a mode is pointed at, the estimate's field holds a single space.
  EXPECT_EQ(noneFit, L" ");
  EXPECT_TRUE(openAfterPointing);
  // 700000000 used and 4239212390 left make 4939212390 bytes for a DVD, which is 4.6 times 1024
  // cubed, rounded down.
  EXPECT_EQ(dvdFit, L"1 DVD(s) ... noch weitere 4239212390 Bytes Platz");
  EXPECT_NE(dvdDescription.find(L"CD-/DVD-Laufwerk"), std::wstring::npos) << dvdDescription;
  // Used and left make 1363148800 bytes, two CDs of 681574400 (650 times 1024 squared). The song
  // is larger than one of them, hence the second CD.
  EXPECT_EQ(cdFit, L"2 CD(s) ... noch weitere 663148800 Bytes Platz");
  // The audio estimate counts playing time instead of bytes: 205 seconds are 3 minutes 25.
  EXPECT_EQ(audioFit, L"0h:03m:25s");
}

TEST_F(BurnModeDlgTest, CloseChoosesNoMode) {
  int mode = 77;
  main.Script({[&](HWND dialog) { ClickItem(dialog, IDCANCEL); }});
  CBurnModeDlg dialog(&mode, &projects, CBurnModeDlg::IDD, &main);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(main.Exhausted());
  // Closing leaves the value set by the constructor, so a caller can go by the mode alone.
  EXPECT_EQ(mode, eBurnNone);
}

}  // namespace
