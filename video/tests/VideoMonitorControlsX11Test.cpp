// The video monitor's skinned controls on a real X server (the test command
// starts Xvfb): a skin written here names every button and text field of
// the monitor's section; each is made where the skin puts it, clicks given
// through XTest reach the main window or the engine, the loading and
// source fields show their texts in their colours on the screen, and the
// outline of "RegionNoEdit" cuts the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "foundation/OVThread.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/Cursor.h"
#include "platform/win32/user/Messages.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoMonitorDlg.h"
#include "video/VideoWindowServices.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// The buttons of the section: two rows of 16 x 16 cells in the top band.
struct SKey {
  const char* key;
  UINT id;
};
const SKey kButtons[] = {{"Zoom", 3225},          {"Exit", 3200},           {"PresetUp", 3201},
                         {"PresetDown", 3202},    {"PresetMenu", 3245},     {"ShowID3", 3218},
                         {"SignalLinkToAudio", 3306}, {"LinkToAudio", 3229}, {"PresetTypeMenuBtn", 3231},
                         {"FileMenu", 3267},      {"ChangeSize", 3230},     {"Maximize", 3244},
                         {"Help", 57670},         {"SELECTNEXT", 3236},     {"SELECTPREV", 3235},
                         {"COPYCLIPBOARD", 3237}, {"COPYPLAYLIST", 3238},   {"SETRECTANGLE", 3308},
                         {"RESETRECTANGLE", 3309}};
RECT CellOf(size_t n) {
  const int x = 12 + static_cast<int>(n % 10) * 18, y = 2 + static_cast<int>(n / 10) * 18;
  return RECT{x, y, x + 16, y + 16};
}

// A 340 x 300 picture, grey bands around the screen's place 10,40,330,270;
// the fields lie in the bottom band.
std::wstring MakeSkin(bool withOutline) {
  const std::string folder = sonvera::testing::TestRoot() + "/monitor-controls-" + (withOutline ? "a" : "b");
  RunTool({"mkdir", "-p", folder});
  const auto r = RunTool({"convert", "-size", "340x300", "xc:rgb(60,60,60)", "-quality", "97",
                          folder + "/videobg1.jpg"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string ini = "[VIDEOMONITOR]\n";
  ini += "Interior=10,40,330,270\n";
  for (size_t n = 0; n < std::size(kButtons); ++n) {
    const RECT c = CellOf(n);
    ini += std::string(kButtons[n].key) + "=" + std::to_string(c.left) + "," + std::to_string(c.top) + "," +
           std::to_string(c.right) + "," + std::to_string(c.bottom) + "\n";
  }
  ini += "PresetType=10,272,170,298\nPresetTypeColor=0,255,255\n";
  ini += "ZoomSlider=200,20,330,36\nZoomSliderThumb=8,16\nZoomSlider_CTRLTYPE=1\n";
  ini += "DisplayLoading=230,272,330,298\nDisplayLoadingClr=255,255,0\n";
  if (withOutline) ini += "[VideoMonitor]\nRegionNoEdit=30,0,340,0,340,300,0,300,0,30\n";
  RunTool({"sh", "-c", "printf '" + ini + "' > '" + folder + "/Surface.ini'"});
  return sonvera::win32::HostToMappedPath(folder) + L"\\";
}

struct SSkinFolder {
  explicit SSkinFolder(const std::wstring& folder) : before(static_cast<const wchar_t*>(GetSkinSubPath(nullptr))) {
    SetCurrentSkinFolder(folder.c_str());
  }
  ~SSkinFolder() { SetCurrentSkinFolder(before.c_str()); }
  std::wstring before;
};

// The main window: keeps the commands the monitor sends it.
class CMain : public CWnd {
 public:
  BOOL Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP | WS_VISIBLE, 900, 600, 200, 150, nullptr,
                    nullptr);
  }
  std::vector<UINT> commands;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class CHost : public IVideoEngineHost {
 public:
  int GetProfileInt(const wchar_t*, const wchar_t*, int def) override { return def; }
  void WriteProfileInt(const wchar_t*, const wchar_t*, int) override {}
  int GetFixedRatioMode() override { return 0; }
  void SetFixedRatioMode(int) override {}
  void SetEngine(CVideoEngine*) override {}
  HWND GetMainWindow() override { return nullptr; }
  int IsPlaybackHeld() override { return 0; }
  int HasActivePlaySlot() override { return 0; }
  int AlwaysShowVisualizer() override { return 0; }
};

bool Near(long pixel, int r, int g, int b, int tolerance = 40) {
  const int pr = static_cast<int>((pixel >> 16) & 0xFF), pg = static_cast<int>((pixel >> 8) & 0xFF),
            pb = static_cast<int>(pixel & 0xFF);
  return std::abs(pr - r) <= tolerance && std::abs(pg - g) <= tolerance && std::abs(pb - b) <= tolerance;
}

class VideoMonitorControlsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    SetVideoEngineHost(&host);
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread = COVJorvoThread::Create(&VideoEngineThreadProc, ready, L"VideoEngine", -1);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    CloseHandle(ready);
    ASSERT_NE(GetVideoEngine(), nullptr);
    SetVideoMonitorMaximumSize(320, 240);
    SetVideoMonitorLastMode(kViewSource);
  }
  void TearDown() override {
    monitor.reset();
    if (thread != nullptr) {
      PostThreadMessageW(GetVideoEngineThreadId(), WM_QUIT, 0, 0);
      SetVideoEngineStop();
      EXPECT_EQ(WaitForSingleObject(*thread, 10000), WAIT_OBJECT_0);
      delete thread;
    }
    SetVideoEngineHost(nullptr);
  }
  void Open(bool withOutline) {
    skin = std::make_unique<SSkinFolder>(MakeSkin(withOutline));
    ASSERT_TRUE(main.Make());
    monitor = std::make_unique<CVideoMonitorDlg>(&main);
    monitor->ShowMonitor();
    ASSERT_NE(monitor->GetSafeHwnd(), nullptr);
    ASSERT_TRUE(monitor->GetSkin().valid);
    monitor->SetWindowPos(nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    monitor->UpdateWindow();
    PumpUntil([] { return false; }, 0);
  }
  HWND Control(UINT id) const { return ::GetDlgItem(monitor->GetSafeHwnd(), static_cast<int>(id)); }
  bool Click(UINT id) {
    HWND button = Control(id);
    if (button == nullptr) return false;
    RECT r{};
    ::GetWindowRect(button, &r);
    const bool sent = sonvera::testing::XClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PumpUntil([] { return false; }, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Pump();
    return sent;
  }
  // Pixels near `colour` in a field of the window's client area.
  int CountInField(const wchar_t* key, int r, int g, int b) {
    const RECT field = monitor->FieldRect(key);
    POINT origin{0, 0};
    ::ClientToScreen(monitor->GetSafeHwnd(), &origin);
    int count = 0;
    for (int y = field.top; y < field.bottom; ++y)
      for (int x = field.left; x < field.right; ++x)
        if (Near(sonvera::testing::ScreenPixel(origin.x + x, origin.y + y), r, g, b, 60)) ++count;
    return count;
  }

  CHost host;
  COVJorvoThread* thread = nullptr;
  std::unique_ptr<SSkinFolder> skin;
  CMain main;
  std::unique_ptr<CVideoMonitorDlg> monitor;
};

}  // namespace

TEST_F(VideoMonitorControlsX11, EveryKeyOfTheSectionMakesItsControlWhereTheSkinPutsIt) {
  Open(false);
  POINT origin{0, 0};
  ::ClientToScreen(monitor->GetSafeHwnd(), &origin);
  for (size_t n = 0; n < std::size(kButtons); ++n) {
    SCOPED_TRACE(kButtons[n].key);
    const RECT cell = CellOf(n);
    // Left of the screen's place: the cells keep their places.
    const POINT centre{origin.x + (cell.left + cell.right) / 2, origin.y + (cell.top + cell.bottom) / 2};
    HWND at = ::WindowFromPoint(centre);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(at), static_cast<int>(kButtons[n].id));
  }
  // The zoom slider at its place, right of the screen's left edge it keeps
  // its distance to the left.
  HWND slider = ::WindowFromPoint(POINT{origin.x + 260, origin.y + 28});
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(slider), static_cast<int>(CVideoMonitorDlg::kZoomSliderId));
  // No key, no control.
  EXPECT_EQ(monitor->FieldRect(L"FotoInfos").right, 0);
  EXPECT_GT(monitor->FieldRect(L"PresetType").right, 0);
}

TEST_F(VideoMonitorControlsX11, ClicksReachTheMainWindowAndTheEngine) {
  Open(false);
  CVideoEngine* engine = GetVideoEngine();
  // The main window's own commands, in the order clicked.
  const UINT toMain[] = {3225, 3236, 3235, 3238, 57670};
  for (UINT id : toMain) ASSERT_TRUE(Click(id)) << id;
  EXPECT_EQ(main.commands, std::vector<UINT>(std::begin(toMain), std::end(toMain)));
  // Buttons without an action of their own send nothing on.
  main.commands.clear();
  ASSERT_TRUE(Click(3306));
  ASSERT_TRUE(Click(3308));
  ASSERT_TRUE(Click(3244));
  EXPECT_TRUE(main.commands.empty());
  // "Maximize" shows the view, it does not choose it.
  EXPECT_EQ(monitor->GetViewMode(), kViewSource);
  ASSERT_NE(monitor->GetButton(3244), nullptr);
  EXPECT_EQ(monitor->GetButton(3244)->GetCheck(), 0);
  // "ID3-Info" switches the tag overlay and shows its state.
  ASSERT_EQ(engine->IsTagOverlayActive(), 0);
  ASSERT_TRUE(Click(3218));
  EXPECT_NE(engine->IsTagOverlayActive(), 0);
  auto check = [&](UINT id) { return monitor->GetButton(id)->GetCheck(); };
  EXPECT_EQ(check(3218), 1);
  ASSERT_TRUE(Click(3218));
  EXPECT_EQ(engine->IsTagOverlayActive(), 0);
  EXPECT_EQ(check(3218), 0);
  // "Zum Titel" while the engine follows a deck: it keeps its own
  // arrangement from now on.
  int keep = 0;
  ASSERT_TRUE(engine->GetStateInt(4, &keep) == 0 || keep == 0) << "kept before the click";
  ASSERT_TRUE(Click(3229));
  keep = 0;
  EXPECT_NE(engine->GetStateInt(4, &keep), 0);
  EXPECT_EQ(keep, 1);
  EXPECT_TRUE(main.commands.empty());
}

TEST_F(VideoMonitorControlsX11, TheLoadingAndSourceFieldsShowTheirTextsInTheirColours) {
  Open(false);
  // Not following its own arrangement: the deck the picture comes from.
  EXPECT_EQ(monitor->GetFieldText(L"PresetType"), L" -- A --");
  EXPECT_GT(CountInField(L"PresetType", 0, 255, 255), 5);
  EXPECT_EQ(CountInField(L"DisplayLoading", 255, 255, 0), 0);
  monitor->PostMessage(CVideoMonitorDlg::kMsgLoadingStarted, 0, 0);
  PumpUntil([&] { return monitor->GetFieldText(L"DisplayLoading") == L"..loading.."; });
  monitor->UpdateWindow();
  EXPECT_GT(CountInField(L"DisplayLoading", 255, 255, 0), 5);
  RECT window{};
  monitor->GetWindowRect(&window);
  RunTool({"import", "-window", "root", "-crop",
           std::to_string(window.right - window.left) + "x" + std::to_string(window.bottom - window.top) + "+" +
               std::to_string(window.left) + "+" + std::to_string(window.top),
           sonvera::testing::ScreenshotPath("video-monitor-controls.png")});
  monitor->PostMessage(CVideoMonitorDlg::kMsgLoadingEnded, 0, 0);
  PumpUntil([&] { return monitor->GetFieldText(L"DisplayLoading").empty(); });
  monitor->UpdateWindow();
  EXPECT_EQ(CountInField(L"DisplayLoading", 255, 255, 0), 0);
}

TEST_F(VideoMonitorControlsX11, TheOutlineCutsTheWindowsCorner) {
  for (bool outline : {true, false}) {
    SCOPED_TRACE(outline ? "with RegionNoEdit" : "without");
    Open(outline);
    RECT window{};
    monitor->GetWindowRect(&window);
    // The top left corner lies outside the outline (the line from 0,30 to
    // 30,0 cuts it); the rest of the top band inside.
    EXPECT_EQ(::WindowFromPoint(POINT{window.left + 3, window.top + 3}) == monitor->GetSafeHwnd(), !outline);
    EXPECT_EQ(::WindowFromPoint(POINT{window.left + 300, window.top + 38}), monitor->GetSafeHwnd());
    EXPECT_EQ(Near(sonvera::testing::ScreenPixel(window.left + 3, window.top + 3), 60, 60, 60, 12), !outline);
    EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(window.left + 300, window.top + 38), 60, 60, 60, 12));
    monitor.reset();
    main.DestroyWindow();
    skin.reset();
  }
}

TEST_F(VideoMonitorControlsX11, TheMenuButtonsOpenTheirMenusUnderThemselves) {
  Open(false);
  CVideoEngine* engine = GetVideoEngine();
  engine->SetSourceType(6);
  auto screenRect = [&](UINT id) {
    RECT r{};
    ::GetWindowRect(Control(id), &r);
    return r;
  };
  // The source menu under its button: its first row, "Visualizer", clicked
  // while the menu runs.
  const RECT source = screenRect(3231);
  const POINT row{source.left + 20, source.bottom + 8};
  const long before = sonvera::testing::ScreenPixel(row.x, row.y);
  std::atomic<long> during{-1};
  // The menu runs on this thread: another one looks for it on the screen
  // (a busy machine paints it late) and clicks its row.
  std::thread chooser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    long now = sonvera::testing::ScreenPixel(row.x, row.y);
    for (int i = 0; i < 100 && now == before; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = sonvera::testing::ScreenPixel(row.x, row.y);
    }
    during = now;
    sonvera::testing::XClickAt(row.x, row.y);
  });
  ASSERT_TRUE(Click(3231));
  PumpUntil([&] { return during.load() != -1 && engine->GetSourceType() == 3; }, 5);
  chooser.join();
  EXPECT_NE(during.load(), before) << "no menu under the button";
  EXPECT_EQ(engine->GetSourceType(), 3);
  int keep = 0;
  EXPECT_NE(engine->GetStateInt(4, &keep), 0);
  EXPECT_EQ(keep, 1) << "the source menu keeps the engine's own arrangement";
  // "Ansicht": the view sizes at the button's bottom left; leaving the menu
  // changes nothing.
  const RECT size = screenRect(3230);
  const POINT below{size.left + 30, size.bottom + 10};
  const long plain = sonvera::testing::ScreenPixel(below.x, below.y);
  std::atomic<long> shown{-1};
  std::atomic<bool> returned{false};
  std::thread leaver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    long now = sonvera::testing::ScreenPixel(below.x, below.y);
    for (int i = 0; i < 100 && now == plain; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = sonvera::testing::ScreenPixel(below.x, below.y);
    }
    shown = now;
    sonvera::testing::XPressKey("Escape");
    for (int i = 0; i < 20 && !returned.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!returned.load()) sonvera::testing::XClickAt(5, 1000);
  });
  ASSERT_TRUE(Click(3230));
  PumpUntil([&] { return shown.load() != -1; }, 5);
  returned = true;
  leaver.join();
  EXPECT_NE(shown.load(), plain) << "no menu under \"Ansicht\"";
  EXPECT_EQ(monitor->GetViewMode(), kViewSource);
}

TEST(VideoMonitorControls, TheSourceFieldAndMenuNameTheTypes) {
  const struct {
    int own, type, deck;
    const wchar_t* text;
  } cases[] = {{1, 3, 0, L"Visualizer"}, {1, 6, 1, L"Film"}, {0, 3, 0, L" -- A --"}, {0, 5, 1, L" -- B --"}};
  for (const auto& c : cases) EXPECT_EQ(CVideoMonitorDlg::PresetTypeText(c.own, c.type, c.deck), c.text);
  // Of the menu's types 3, 1, 5, 2, 4 and 0 only the visuals have a name.
  const auto rows = CVideoMonitorDlg::BuildSourceMenu(3);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].command, 2023u);
  EXPECT_EQ(rows[0].text, L"Visualizer");
  EXPECT_TRUE(rows[0].checked);
  EXPECT_FALSE(CVideoMonitorDlg::BuildSourceMenu(5)[0].checked);
}

// A right click on the picture opens the monitor's menu at the pointer, also
// after the cursor hid over the resting pointer (hiding takes no capture),
// and its first row, "Videomonitor schließen", hides the monitor.
TEST_F(VideoMonitorControlsX11, ARightClickOnThePictureOpensTheMenuWhoseCloseRowHidesTheMonitor) {
  Open(false);
  CAnimateDlgWnd& screen = monitor->GetScreen();
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  RECT picture{};
  ::GetWindowRect(screen.GetSafeHwnd(), &picture);
  ASSERT_GT(picture.right - picture.left, 60);
  const POINT at{(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2};
  ASSERT_TRUE(sonvera::testing::XMoveTo(at.x, at.y));
  ASSERT_TRUE(PumpUntil([&] { return screen.IsCursorHidden() != 0; }, 6)) << "the resting cursor did not hide";
  EXPECT_NE(::GetCapture(), screen.GetSafeHwnd());
  const POINT row{at.x + 30, at.y + 9};
  const long before = sonvera::testing::ScreenPixel(row.x, row.y);
  std::atomic<long> during{-1};
  std::thread chooser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    during = sonvera::testing::ScreenPixel(row.x, row.y);
    sonvera::testing::XClickAt(row.x, row.y);
  });
  sonvera::testing::XButton(3, true);
  sonvera::testing::XButton(3, false);
  PumpUntil([&] { return during.load() != -1 && !::IsWindowVisible(monitor->GetSafeHwnd()); }, 6);
  chooser.join();
  EXPECT_NE(during.load(), before) << "no menu at the pointer";
  EXPECT_FALSE(::IsWindowVisible(monitor->GetSafeHwnd())) << "\"Videomonitor schlie\u00dfen\" left the monitor shown";
  EXPECT_TRUE(PumpUntil([&] { return screen.IsCursorHidden() == 0; }, 2)) << "the cursor stayed hidden";
}

namespace {
// The program's answers about the video on screen: the direct video as the
// test sets it, each question counted.
class CWindowServices : public IVideoWindowServices {
 public:
  int IsDirectVideoActive(int tell) override {
    if (active != 0 && tell != 0) ++told;
    return active;
  }
  void AttachDirectVideoWindow(HWND) override {}
  std::wstring GetVideoFileName() override { return std::wstring(); }
  std::wstring GetVideoSizeText() override { return std::wstring(); }
  HWND GetVideoWindow() override { return nullptr; }
  void ToggleMonitorPlacement() override {}
  int active = 0;
  int told = 0;
};
}  // namespace

// "Zum Titel" while the direct-video player shows the picture does nothing
// and says nothing; without it the engine takes its own arrangement.
TEST_F(VideoMonitorControlsX11, TheTieToTheSongIsRefusedSilentlyWhileTheDirectVideoShows) {
  CWindowServices services;
  IVideoWindowServices* before = SetVideoWindowServices(&services);
  Open(false);
  CVideoEngine* engine = GetVideoEngine();
  for (int active : {1, 0}) {
    SCOPED_TRACE(active);
    services.active = active;
    ASSERT_TRUE(Click(3229));
    // The state value 4 (keep the own arrangement) is unset or 0 until set.
    auto kept = [&] {
      int keep = 0;
      engine->GetStateInt(4, &keep);
      return keep;
    };
    PumpUntil([&] { return kept() == (active != 0 ? 0 : 1); }, 2);
    EXPECT_EQ(kept(), active != 0 ? 0 : 1);
  }
  EXPECT_EQ(services.told, 0);
  SetVideoWindowServices(before);
}
