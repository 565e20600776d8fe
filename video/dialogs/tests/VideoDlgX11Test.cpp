// The video track dialog on a real X server, driven by XTest clicks: "AVI
// laden..." takes a clip ffmpeg made, "play" runs the preview, "stopp"
// holds it, and the preview on the screen (a screenshot through
// ImageMagick's import) matches ffmpeg's own picture of the shown frame,
// scaled to the preview's 320 × 240, within a small RMSE. With the default
// skin the dialog takes the skin's look: its choices are the skinned
// controls, a person reaches them by mouse and keys and the edited block
// holds what was chosen; its picture is the skin's dark ground with its
// labels readable (ImageMagick and tesseract judge it).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "appgui/JorvoDialog.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/GUIUtils.h"
#include "video/dialogs/VideoDlg.h"

using sonvera::testing::RunTool;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

std::string Root() { return sonvera::testing::TestRoot() + "/videodlg-x11-" + std::to_string(getpid()); }

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

void PumpFor(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, 60);
}

std::wstring g_clip;
std::wstring Choose(HWND, const std::wstring&) { return g_clip; }

void ClickControl(HWND dialog, int id) {
  RECT r{};
  ASSERT_TRUE(::GetWindowRect(::GetDlgItem(dialog, id), &r));
  ASSERT_TRUE(sonvera::testing::XClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

std::wstring Title(HWND hwnd) {
  wchar_t text[300] = {};
  ::GetWindowTextW(hwnd, text, 300);
  return text;
}

// Opens the dialog modeless on its template, so the test pumps its messages.
class CShownVideoDlg : public CVideoDlg {
 public:
  using CVideoDlg::CVideoDlg;
  BOOL Show() { return Create(IDD, nullptr); }
};

TEST(VideoDlgX11, TheLoadedClipPlaysInThePreviewAsFfmpegDecodesIt) {
  (void)g_useDisplay;
  std::filesystem::create_directories(Root());
  const std::string clip = Root() + "/clip.avi";
  auto made = RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=8",
                       "-c:v", "mjpeg", "-q:v", "2", clip});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  g_clip = sonvera::win32::HostToMappedPath(clip);
  VideoDlgFileChooser previous = SetVideoDlgFileChooser(Choose);
  // The dialog on its own template: a skin folder without layouts (without
  // one the dialog takes the default skin beside the program, whose
  // controls, once registered by a skinned case of this process, would be
  // made without the skin's pictures).
  const std::string noSkin = Root() + "/no-skin";
  std::filesystem::create_directories(noSkin);
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(noSkin).c_str());

  CVideoDlgTrack track;
  SVideoTrackParams block;
  CShownVideoDlg dialog(block, L"", 1, &track, nullptr);
  ASSERT_TRUE(dialog.Show());
  HWND d = dialog.GetSafeHwnd();
  ::ShowWindow(d, SW_SHOW);
  PumpFor(800);
  PumpUntil([&] { return Title(d) == L"Videodialog Video: no AVI file loaded"; }, 10);
  EXPECT_EQ(Title(d), L"Videodialog Video: no AVI file loaded");

  ClickControl(d, CVideoDlg::kLoad);
  ASSERT_TRUE(PumpUntil([&] { return Title(d) == L"Videodialog Video: clip.avi"; }, 10)) << "the click loaded nothing";
  ClickControl(d, CVideoDlg::kPlay);
  ASSERT_TRUE(PumpUntil([&] { return dialog.GetPreviewFrame() > 20; }, 10)) << "play did not run the preview";
  ClickControl(d, CVideoDlg::kStop);
  ASSERT_TRUE(PumpUntil([&] { return !dialog.IsAnimating(); }, 5)) << "stopp did not hold the preview";
  PumpFor(500);
  const LONG frame = dialog.GetPreviewFrame();

  RECT preview{};
  ASSERT_TRUE(::GetWindowRect(::GetDlgItem(d, CVideoDlg::kPreview + 10000), &preview));
  ASSERT_EQ(preview.right - preview.left, 320);
  ASSERT_EQ(preview.bottom - preview.top, 240);
  const std::string shot = sonvera::testing::ScreenshotPath("video-dialog-preview.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);
  const std::string crop = Root() + "/preview.png";
  ASSERT_EQ(RunTool({"convert", shot, "-crop",
                     "320x240+" + std::to_string(preview.left) + "+" + std::to_string(preview.top), "+repage", crop})
                .exitCode,
            0);
  const std::string expected = Root() + "/expected.png";
  auto decoded = RunTool({"ffmpeg", "-v", "error", "-y", "-i", clip, "-vf",
                          "select=eq(n\\," + std::to_string(frame) + "),scale=320:240:flags=bilinear", "-vframes", "1",
                          expected});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  // compare prints the normalised RMSE in brackets on its standard error.
  auto cmp = RunTool({"compare", "-metric", "RMSE", crop, expected, "null:"});
  const size_t open = cmp.err.find('(');
  ASSERT_NE(open, std::string::npos) << cmp.err;
  const double rmse = std::stod(cmp.err.substr(open + 1));
  EXPECT_LT(rmse, 0.06) << "the preview is not frame " << frame << " (" << cmp.err << ")";
  // A frame ten away differs clearly: the comparison tells frames apart.
  const std::string other = Root() + "/other.png";
  RunTool({"ffmpeg", "-v", "error", "-y", "-i", clip, "-vf",
           "select=eq(n\\," + std::to_string((frame + 100) % 200) + "),scale=320:240:flags=bilinear", "-vframes", "1",
           other});
  auto cmpOther = RunTool({"compare", "-metric", "RMSE", crop, other, "null:"});
  const size_t o = cmpOther.err.find('(');
  ASSERT_NE(o, std::string::npos);
  EXPECT_GT(std::stod(cmpOther.err.substr(o + 1)), rmse * 1.5);

  ClickControl(d, IDOK);
  PumpUntil([&] { return !::IsWindowVisible(d); }, 5);
  EXPECT_EQ(dialog.Params().Flags() & CVideoDlg::kAviSource, CVideoDlg::kAviSource);
  ::DestroyWindow(d);
  SetVideoDlgFileChooser(previous);
  SetCurrentSkinFolder(nullptr);
}

// ---- in the default skin ----

namespace fs = std::filesystem;
using D = CVideoDlg;

class VideoDlgSkinned : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_useDisplay;
    // A copy of the built default skin (the designer keeps the files it
    // opens inside the skin's folder, links resolved).
    const fs::path source = fs::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default";
    skin_ = fs::path(sonvera::testing::TestRoot()) / ("video-dialog-skin-" + std::to_string(getpid()));
    fs::remove_all(skin_);
    fs::copy(source, skin_, fs::copy_options::recursive);
    RegisterSkinnedControlsWithDesigner();
    utils_ = std::make_unique<COVGUIUtils>();
    SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin_.string()).c_str());
  }
  void TearDown() override {
    Pump();
    SetCurrentSkinFolder(nullptr);
    utils_.reset();
    fs::remove_all(skin_);
  }
  std::unique_ptr<COVGUIUtils> utils_;
  fs::path skin_;
};

// The messages with the dialog's keys, as the program's loop has them.
void PumpDialog(HWND box, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (::IsWindow(box) && CWnd::WalkPreTranslateTree(box, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::Sleep(5);
  }
}

bool PumpDialogUntil(HWND box, const std::function<bool()>& done) {
  for (int i = 0; i < 1000 && !done(); ++i) PumpDialog(box, 1);
  return done();
}

bool Checked(HWND box, UINT id) { return ::SendMessageW(::GetDlgItem(box, int(id)), BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND box, UINT id) { return ::IsWindowEnabled(::GetDlgItem(box, int(id))) != FALSE; }
bool Focused(HWND box, UINT id) { return ::GetFocus() == ::GetDlgItem(box, int(id)); }

// A click on a check box or radio button: on its box at the left.
bool ClickBox(HWND box, UINT id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(box, int(id)), &r);
  return sonvera::testing::XClickAt(r.left + 6, (r.top + r.bottom) / 2);
}

TEST_F(VideoDlgSkinned, ItsChoicesAreTheSkinsAndAPersonReachesThemByMouseAndKeys) {
  CVideoDlgTrack track;
  SVideoTrackParams block;
  block.Put(SVideoTrackParams::kFirstFrame, 0);
  block.Put(SVideoTrackParams::kLastFrame, 199);
  CShownVideoDlg dialog(block, L"", 1, &track, nullptr);
  ASSERT_TRUE(dialog.Show());
  HWND box = dialog.GetSafeHwnd();
  ::ShowWindow(box, SW_SHOW);
  ::SetForegroundWindow(box);
  PumpDialog(box, 20);
  for (UINT id : std::initializer_list<UINT>{D::kLoad, D::kRemove, D::kPlay, D::kContinuous, D::kStepwise, D::kEndless, D::kVelocity, D::kJump,
                  D::kDivide, D::kRegionCheck, D::kRegionCheck + 7, UINT(IDOK), UINT(IDCANCEL), D::kHelp})
    EXPECT_NE(dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(box, int(id)))), nullptr) << id;
  // The preview still lies over its frame, below the skin's caption bar.
  RECT preview{}, window{};
  ::GetWindowRect(::GetDlgItem(box, int(D::kPreview + 10000)), &preview);
  ::GetWindowRect(box, &window);
  EXPECT_GE(preview.top - window.top, dialog.GetCaptionBarHeight());
  EXPECT_EQ(preview.right - preview.left, 320);

  // Step-wise by a click: the radio button takes the focus, continuous goes off.
  ASSERT_TRUE(Checked(box, D::kContinuous));
  ASSERT_TRUE(ClickBox(box, D::kStepwise));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Checked(box, D::kStepwise); }));
  EXPECT_FALSE(Checked(box, D::kContinuous));
  EXPECT_TRUE(Focused(box, D::kStepwise));
  EXPECT_NE(dialog.Params().Flags() & D::kStepwiseBit, 0u);
  // Velocity as brightness by a click.
  ASSERT_TRUE(ClickBox(box, D::kVelocity));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Checked(box, D::kVelocity); }));
  EXPECT_NE(dialog.Params().Flags() & D::kVelocityBit, 0u);
  // Jumping into regions by a click opens the region boxes.
  ASSERT_FALSE(Enabled(box, D::kRegionCheck));
  ASSERT_TRUE(ClickBox(box, D::kJump));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Checked(box, D::kJump) && Enabled(box, D::kRegionCheck); }));
  EXPECT_TRUE(Focused(box, D::kJump));
  // Tab past "Dividiere" to region 1; Space checks it and opens its frames.
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Focused(box, D::kDivide); })) << ::GetDlgCtrlID(::GetFocus());
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Focused(box, D::kRegionCheck); })) << ::GetDlgCtrlID(::GetFocus());
  ASSERT_TRUE(sonvera::testing::XPressKey("space"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Checked(box, D::kRegionCheck) && Enabled(box, D::kStartEdit); }));
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kRegionEnabled), 1);
  EXPECT_FALSE(Enabled(box, D::kStartEdit + 1));
  // Tab into the start frame; the typed number is the region's start.
  ASSERT_TRUE(sonvera::testing::XPressKey("Tab"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Focused(box, D::kStartEdit); })) << ::GetDlgCtrlID(::GetFocus());
  ASSERT_TRUE(sonvera::testing::XTypeText("37"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return dialog.Params().Get(SVideoTrackParams::kRegionStart) == 37; }))
      << dialog.Params().Get(SVideoTrackParams::kRegionStart);
  // Shift+Tab from the jump box walks back to the tempo; the typed tempo
  // is the track's.
  ::SetFocus(::GetDlgItem(box, int(D::kJump)));
  ASSERT_TRUE(sonvera::testing::XPressCombo("shift+Tab"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return Focused(box, D::kTempoEdit); })) << ::GetDlgCtrlID(::GetFocus());
  ASSERT_TRUE(sonvera::testing::XTypeText("90"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return track.GetTempo() == 90.0; })) << track.GetTempo();
  // Enter is OK: the block holds the choices.
  ASSERT_TRUE(sonvera::testing::XPressKey("Return"));
  ASSERT_TRUE(PumpDialogUntil(box, [&] { return !::IsWindowVisible(box); }));
  const uint32_t flags = dialog.Params().Flags();
  EXPECT_NE(flags & D::kStepwiseBit, 0u);
  EXPECT_NE(flags & D::kVelocityBit, 0u);
  EXPECT_NE(flags & D::kJumpBit, 0u);
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kRegionEnabled), 1);
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kRegionEnabled + 4), 0);
  EXPECT_EQ(dialog.Params().Get(SVideoTrackParams::kRegionStart), 37);
  EXPECT_EQ(track.GetTempo(), 90.0);
  ::DestroyWindow(box);
}

TEST_F(VideoDlgSkinned, InTheDefaultSkinTheDialogIsDarkWithItsLabelsReadable) {
  CVideoDlgTrack track;
  SVideoTrackParams block;
  block.SetFlags(D::kJumpBit);
  CShownVideoDlg dialog(block, L"", 1, &track, nullptr);
  ASSERT_TRUE(dialog.Show());
  HWND box = dialog.GetSafeHwnd();
  ::ShowWindow(box, SW_SHOW);
  // The focus on OK, so that no focus frame crosses a label.
  ::SetFocus(::GetDlgItem(box, IDOK));
  PumpDialog(box, 30);
  const std::string path = sonvera::testing::ScreenshotPath("video-dialog-skinned.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(box, path));
  // The skin's ground with light letters; the system's dialog is light grey.
  const double dark = sonvera::testing::GreyShare(path, 35, true);
  const double light = sonvera::testing::GreyShare(path, 65, false);
  EXPECT_GT(dark, 0.6) << "dark " << dark << " light " << light;
  EXPECT_GT(light, 0.005) << "dark " << dark << " light " << light;
  EXPECT_LT(light, 0.3) << "dark " << dark << " light " << light;
  // The plain labels in the whole picture.
  const sonvera::testing::OcrText read = sonvera::testing::ReadPictureText(path);
  ASSERT_TRUE(read.ok) << read.error;
  for (const char* label : {"Schrittweite (Frames)", "Tempo (BPM)", "Start-Frame", "End-Frame"})
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, label)) << label << " in:\n" << read.text;
  // Each skinned control's caption whole within its own rectangle, read as
  // one line (beside the box of a check box or radio button).
  RECT window{};
  ::GetWindowRect(box, &window);
  const struct {
    UINT id;
    const char* text;
  } kCaptions[] = {{D::kLoad, "AVI laden..."},           {D::kRemove, "AVI entfernen"},
                   {D::kResetFx, "FX zur\u00fccksetzen"}, {D::kContinuous, "Kontinuierlich"},
                   {D::kStepwise, "Schrittweise"},       {D::kEndless, "Endloswiedergabe"},
                   {D::kVelocity, "Velocity -> Helligkeit"}, {D::kJump, "Springe in Bereich"},
                   {D::kDivide, "Dividiere"},            {D::kStop, "stopp"},
                   {D::kPlay, "play"},                   {D::kReset, "reset"},
                   {D::kRegionCheck + 7, "#8"},          {UINT(IDOK), "OK"},
                   {UINT(IDCANCEL), "Abbrechen"},        {D::kHelp, "Hilfe"}};
  for (const auto& c : kCaptions) {
    RECT r{};
    ASSERT_TRUE(::GetWindowRect(::GetDlgItem(box, int(c.id)), &r)) << c.text;
    if (::SendMessageW(::GetDlgItem(box, int(c.id)), WM_GETDLGCODE, 0, 0) & DLGC_BUTTON &&
        (::GetWindowLongW(::GetDlgItem(box, int(c.id)), GWL_STYLE) & BS_TYPEMASK) != BS_PUSHBUTTON &&
        (::GetWindowLongW(::GetDlgItem(box, int(c.id)), GWL_STYLE) & BS_TYPEMASK) != BS_DEFPUSHBUTTON)
      r.left += 18;
    const sonvera::testing::OcrText line = sonvera::testing::ReadPictureText(
        path, r.left - window.left, r.top - window.top, r.right - r.left, r.bottom - r.top, {7, 400});
    ASSERT_TRUE(line.ok) << line.error;
    EXPECT_TRUE(sonvera::testing::TextShows(line.text, c.text)) << c.text << " read as: " << line.text;
  }
  ::DestroyWindow(box);
}

}  // namespace
