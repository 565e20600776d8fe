// The fade of the layered skinned dialog (the alpha animation on its Alpha
// property, stepped by hand through a manager), and the splash screen built
// on it: its window, its place in the work area, the status line, the fades
// with their names, and a whole threaded start-up run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"
#include "skin/treelist/AnimationManager.h"
#include "skin/treelist/DialogAlphaAnimation.h"
#include "skin/treelist/SplashScreen.h"

namespace {

using skintest::PumpAll;

using ovlibs::animation::AnimationManager;
using ovlibs::timing::TimerEvent;

const int g_headless = setenv("SONVERA_HEADLESS", "1", 1);

// The threaded start-up may take long on a loaded machine.
bool WaitFor(const std::function<bool()>& done) { return skintest::PumpUntil(done, 20000); }

// ---- the alpha animation ----------------------------------------------------------------

struct EventLog : ovlibs::animation::IAnimationBaseEventListener {
  int steps = 0, finished = 0;
  std::wstring lastName;
  void OnAnimationStep(ovlibs::animation::AnimationBaseEventSender&,
                       const ovlibs::animation::AnimationEventInfo&) override {
    ++steps;
  }
  void OnAnimationFinished(ovlibs::animation::AnimationBaseEventSender&,
                           const ovlibs::animation::AnimationEventInfo& info) override {
    ++finished;
    lastName = info.name;
  }
};

TEST(SkinDialogAlphaAnimation, FadesTheDialogAlphaFromItsStartToItsEnd) {
  (void)g_headless;
  struct Case {
    const char* what;
    bool explicitStart;
    short start, end, before;
    short atStart;  // the dialog's alpha right after the manager started it
  } cases[] = {
      {"fade in sets the start before the first step", true, 0, 255, 180, 0},
      {"without a start value the current alpha is the start", false, 0, 0, 200, 200},
      {"fade out from a given value", true, 120, 0, 255, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_BeautyDialogTransparent dialog;
    dialog.Alpha.Set(c.before);
    AnimationManager manager;
    EventLog log;
    {
      COVDialogAlphaAnimation fade(&dialog.Alpha);
      if (c.explicitStart) fade.StartValue.Set(c.start);
      fade.EndValue.Set(c.end);
      fade.Duration.Set(300);
      fade.Name.Set(L"fade");
      fade.GetBase()->AddListener(&log);
      manager.Add(fade.GetBase(), true);
    }  // the manager keeps it
    EXPECT_EQ(dialog.Alpha.Get(), c.atStart);
    EXPECT_TRUE(manager.ContainsByName(L"fade"));
    short previous = c.atStart;
    for (int i = 0; i < 20 && log.finished == 0; ++i) {
      manager.Tick(TimerEvent{30, 0, 30});
      const short now = dialog.Alpha.Get();
      // Monotone towards the end value.
      if (c.end >= c.atStart) {
        EXPECT_GE(now, previous);
      } else {
        EXPECT_LE(now, previous);
      }
      previous = now;
    }
    EXPECT_EQ(log.finished, 1);
    EXPECT_EQ(log.lastName, L"fade");
    EXPECT_GT(log.steps, 3);
    EXPECT_EQ(dialog.Alpha.Get(), c.end);
    manager.Tick(TimerEvent{30, 0, 30});
    EXPECT_FALSE(manager.ContainsByName(L"fade"));  // dropped at the tick after its end
  }
}

TEST(SkinDialogAlphaAnimation, WrapperForwardsAndCountsPassesTwice) {
  COV_BeautyDialogTransparent dialog;
  COVDialogAlphaAnimation fade(&dialog.Alpha);
  EXPECT_EQ(fade.GetCyclingBehavior(), ovlibs::animation::CycleOnce);
  EXPECT_EQ(fade.GetName(), L"");
  fade.RepeatCount.Set(3);
  EXPECT_EQ(fade.RepeatCount.Get(), 6u);
  fade.Delay.Set(40);
  fade.Duration.Set(90);
  EXPECT_EQ(fade.GetBase()->GetDelay(), 40u);
  EXPECT_EQ(fade.GetBase()->GetDuration(), 90u);
}

TEST(SkinDialogAlphaAnimation, ADialogDestroyedMidFadeStopsItSilently) {
  AnimationManager manager;
  EventLog log;
  std::shared_ptr<COVDialogAlphaAnimationBase> base;
  {
    auto dialog = std::make_unique<COV_BeautyDialogTransparent>();
    COVDialogAlphaAnimation fade(&dialog->Alpha);
    fade.StartValue.Set(0);
    fade.EndValue.Set(255);
    fade.Duration.Set(600);
    fade.GetBase()->AddListener(&log);
    base = fade.GetBase();
    manager.Add(base, true);
    manager.Tick(TimerEvent{30, 0, 30});
    manager.Tick(TimerEvent{30, 0, 30});
    EXPECT_TRUE(base->IsRunning());
  }  // the dialog goes first
  EXPECT_FALSE(base->IsRunning());
  EXPECT_TRUE(base->IsFinished());
  manager.Tick(TimerEvent{30, 0, 30});
  EXPECT_EQ(log.finished, 0);  // no end event for a lost target
  manager.Clear();
  base.reset();  // must not reach the gone property
}

// ---- the splash screen --------------------------------------------------------------------

const char kTemplates[] =
    "[general]\r\n"
    "[SplashLook]\r\ncontrolClass=COV_BeautyDialog\r\noptions=OVBDLG_OPT_INIT\r\nflags=OVBDLG_FLG_CUSTOMBKGND\r\n"
    "[LineLook]\r\ncontrolClass=COV_Static\r\n";

std::string Layout(const char* position) {
  return std::string("[dialog]\r\nname = Splash\r\ntemplate = SplashLook\r\n") + position +
         "controlTemplateFile = controls.ini\r\n"
         "[IDC_STC_MAINTEXT]\r\ntype = COV_Static\r\ntemplate = LineLook\r\ncreate = create\r\n"
         "text = Starting\r\nstyle = WS_CHILD | WS_VISIBLE\r\nposition = 10, 90, 230, 110\r\n";
}

// Opens the fade steps to the test.
class TestSplash : public COV_SplashScreenDialog {
 public:
  using COV_SplashScreenDialog::StartFade;
  void Tick() { GetAnimationHelper()->GetManager()->Tick(TimerEvent{100, 0, 100}); }
};

class SkinSplashScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    utils = std::make_unique<COVGUIUtils>();
    folder = skintest::FreshFolder("splash");
    skintest::WriteFile(folder + "/controls.ini", kTemplates);
    Write("Splash.ini", Layout("position = 0, 0, 240, 120\r\n"));
    Write("NoTemplate.ini", "[dialog]\r\nname = Bare\r\n");
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&probe, MONITOR_DEFAULTTOPRIMARY), &mi));
    work = mi.rcWork;
  }
  void TearDown() override {
    SetSplashScreenDialogFactory(nullptr);
    PumpAll();
    utils.reset();
  }
  void Write(const std::string& name, const std::string& text) {
    skintest::WriteFile(folder + "/" + name, text);
    ForgetIniFileText(skintest::Win(folder + "/" + name).c_str());
  }
  bool Make(TestSplash& splash, const wchar_t* layout, int mode, RECT rect) {
    const std::wstring dir = skintest::WinFolder(folder), file = layout;
    CThreadableSplashScreenCreateInfo info(dir, file, mode, 0, rect);
    return splash.Create(info);
  }
  std::wstring LineText(TestSplash& splash) {
    CWnd* line = splash.GetControlWindow(COV_SplashScreenDialog::kTextControlName);
    if (line == nullptr) return L"<none>";
    wchar_t text[64] = {};
    GetWindowTextW(line->GetSafeHwnd(), text, 64);
    return text;
  }

  std::unique_ptr<COVGUIUtils> utils;
  std::string folder;
  RECT probe = {0, 0, 10, 10};
  RECT work = {};
};

TEST_F(SkinSplashScreen, WindowIsALayeredToolPopupBuiltFromTheLayout) {
  struct Case {
    int mode;
    bool topmost, shadow;
  } cases[] = {{0, false, false}, {OVSPLASH_FLAG_TOPMOST, true, false}, {OVSPLASH_FLAG_DROPSHADOW, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TestSplash splash;
    ASSERT_TRUE(Make(splash, L"Splash.ini", c.mode, RECT{0, 0, 240, 120}));
    HWND h = splash.GetSplashWindow();
    ASSERT_NE(h, nullptr);
    const DWORD ex = static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE));
    EXPECT_EQ(ex & (WS_EX_LAYERED | WS_EX_TOOLWINDOW), static_cast<DWORD>(WS_EX_LAYERED | WS_EX_TOOLWINDOW));
    EXPECT_EQ((ex & WS_EX_TOPMOST) != 0, c.topmost);
    EXPECT_EQ((GetClassLongW(h, GCL_STYLE) & CS_DROPSHADOW) != 0, c.shadow);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)) & (WS_POPUP | WS_CAPTION), static_cast<DWORD>(WS_POPUP));
    wchar_t title[64] = {};
    GetWindowTextW(h, title, 64);
    EXPECT_STREQ(title, L"Orvel Splash Screen");
    EXPECT_EQ(splash.Alpha.Get(), 0);  // invisible until the fade in
    EXPECT_TRUE(splash.IsLayoutReady());
    EXPECT_TRUE(splash.IsReady());
    EXPECT_EQ(LineText(splash), L"Starting");
  }
}

TEST_F(SkinSplashScreen, LayoutWithoutDialogTemplateNeverGetsReady) {
  TestSplash splash;
  ASSERT_TRUE(Make(splash, L"NoTemplate.ini", 0, RECT{0, 0, 200, 100}));
  EXPECT_FALSE(splash.IsLayoutReady());
  // The delayed fade-in keeps polling and starts nothing.
  SendMessageW(splash.GetSplashWindow(), WM_TIMER, OVSPLASH_TIMER_FADEIN, 0);
  EXPECT_FALSE(splash.GetAnimationHelper()->GetManager()->ContainsByName(COV_SplashScreenDialog::kFadeInName));
  EXPECT_EQ(splash.Alpha.Get(), 0);
}

TEST_F(SkinSplashScreen, WindowIsCentredAndKeptInsideTheWorkArea) {
  const int ww = work.right - work.left, wh = work.bottom - work.top;
  ASSERT_GT(ww, 300);
  ASSERT_GT(wh, 200);
  struct Case {
    const char* what;
    RECT create;
    POINT expected;
  } cases[] = {
      {"centred", {work.left + 5, work.top + 5, work.left + 205, work.top + 105},
       {(work.left + work.right) / 2 - 100, (work.top + work.bottom) / 2 - 50}},
      {"past the right and bottom", {work.right - 50, work.bottom - 20, work.right + 150, work.bottom + 80},
       {(work.left + work.right) / 2 - 100, (work.top + work.bottom) / 2 - 50}},
      {"wider and taller than the work area", {work.left, work.top, work.left + ww + 41, work.top + wh + 31},
       {work.left, work.top}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("Sized.ini", Layout(""));  // the window keeps the creation size
    TestSplash splash;
    ASSERT_TRUE(Make(splash, L"Sized.ini", 0, c.create));
    RECT r;
    GetWindowRect(splash.GetSplashWindow(), &r);
    EXPECT_EQ(r.right - r.left, c.create.right - c.create.left);
    EXPECT_EQ(r.left, c.expected.x);
    EXPECT_EQ(r.top, c.expected.y);
  }
}

TEST_F(SkinSplashScreen, StatusTextGoesToTheLineAndNullChangesNothing) {
  TestSplash early;
  early.SetStatusText(L"before the window");  // dropped, no window yet
  TestSplash splash;
  ASSERT_TRUE(Make(splash, L"Splash.ini", 0, RECT{0, 0, 240, 120}));
  splash.SetStatusText(L"Lade Datenbank");
  EXPECT_EQ(LineText(splash), L"Lade Datenbank");
  splash.SetStatusText(nullptr);
  EXPECT_EQ(LineText(splash), L"Lade Datenbank");
  EXPECT_EQ(SendMessageW(splash.GetSplashWindow(), OVSPLASH_MSG_TEXT, 0, 0), 1);
  // A layout without the line drops the texts.
  TestSplash bare;
  ASSERT_TRUE(Make(bare, L"NoTemplate.ini", 0, RECT{0, 0, 200, 100}));
  EXPECT_EQ(SendMessageW(bare.GetSplashWindow(), OVSPLASH_MSG_TEXT, reinterpret_cast<WPARAM>(L"x"), 0), 1);
  EXPECT_EQ(LineText(bare), L"<none>");
}

// A fade out started before the fade in has ended replaces it by name and
// starts from the alpha reached so far; its end closes the splash.
TEST_F(SkinSplashScreen, FadeOutReplacesAnUnfinishedFadeIn) {
  TestSplash splash;
  ASSERT_TRUE(Make(splash, L"Splash.ini", 0, RECT{0, 0, 240, 120}));
  splash.SetFadeDuration(1000);
  AnimationManager& manager = *splash.GetAnimationHelper()->GetManager();
  splash.StartFade(true);
  EXPECT_EQ(splash.Alpha.Get(), 0);
  for (int i = 0; i < 4; ++i) splash.Tick();
  const short reached = splash.Alpha.Get();
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, 255);
  splash.StartFade(false);
  EXPECT_FALSE(manager.ContainsByName(COV_SplashScreenDialog::kFadeInName));
  EXPECT_TRUE(manager.ContainsByName(COV_SplashScreenDialog::kFadeOutName));
  EXPECT_EQ(splash.Alpha.Get(), reached);  // the fade out starts where the fade in was
  splash.Tick();
  EXPECT_LT(splash.Alpha.Get(), reached);
  for (int i = 0; i < 20; ++i) splash.Tick();
  EXPECT_EQ(splash.Alpha.Get(), 0);
  EXPECT_FALSE(splash.GetRecord().running);  // the end of the fade out closed it
}

TEST_F(SkinSplashScreen, ShowWithoutWindowFails) {
  TestSplash splash;
  EXPECT_FALSE(splash.Show(true));
  EXPECT_FALSE(splash.IsVisible());
}

// The whole start-up: the threaded splash makes the splash on its thread,
// it fades in once ready, takes status lines from here, and the close fades
// it out and ends its thread.
TEST_F(SkinSplashScreen, ThreadedRunFadesInTakesTextsAndFadesOutOnClose) {
  struct Case {
    int fade;
  } cases[] = {{150}, {0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    RegisterSplashScreenDialog(c.fade);
    COV_SplashScreenDialogThreaded threaded;
    SThreadedDialogBaseInitInfo info;
    const std::wstring dir = skintest::WinFolder(folder);
    info.skinFolder = dir.c_str();
    info.iniFileName = L"Splash.ini";
    info.mode = OVSPLASH_FLAG_TOPMOST;
    info.creatorThreadId = GetCurrentThreadId();
    info.windowRect = RECT{0, 0, 240, 120};
    threaded.SetCreateInfo(info);
    ASSERT_TRUE(threaded.StartAndWaitReady());
    auto splash = std::dynamic_pointer_cast<COV_SplashScreenDialog>(threaded.GetDialog());
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(WaitFor([&] { return splash->Alpha.Get() == 255; }));
    EXPECT_TRUE(threaded.IsDialogVisible());
    threaded.SetStatusText(L"Lade Skins");
    // Window objects belong to their thread: the line is looked up by handle.
    COVDesignerControlEntry entry;
    ASSERT_GE(splash->FindControlEntry(COV_SplashScreenDialog::kTextControlName, &entry), 0);
    ASSERT_NE(entry.hwnd, nullptr);
    // The splash's thread puts the line in; it shows within the bound.
    wchar_t text[64] = {};
    EXPECT_TRUE(WaitFor([&] {
      GetWindowTextW(entry.hwnd, text, 64);
      return std::wstring(text) == L"Lade Skins";
    })) << "the line shows " << std::wstring(text);
    const HWND window = splash->GetSplashWindow();
    EXPECT_TRUE(threaded.Close(nullptr));
    EXPECT_TRUE(WaitFor([&] { return !threaded.IsRunning(); }));
    EXPECT_FALSE(IsWindow(window));
    if (c.fade != 0) {
      EXPECT_EQ(splash->Alpha.Get(), 0);  // faded out before it closed
    }
  }
}

// The splash stands in nobody's way: it never takes the foreground from the
// window under it; once its fade-out starts it lets clicks through to that
// window and is no longer a titled window; a dialog activated while it fades
// keeps the foreground after its end. (A splash that activated itself as it
// came up hung its start whenever the starting thread held the active
// window: its thread sent the deactivation there while holding the lock
// the starter was waiting for.)
TEST_F(SkinSplashScreen, TheSplashNeverTakesTheForegroundAndStepsAsideWhileItFadesOut) {
  // The window fills the work area, where the splash is centred (a plain
  // window: a static answers its hit-tests as transparent).
  WNDCLASSW plain{};
  plain.lpfnWndProc = DefWindowProcW;
  plain.lpszClassName = L"SplashTestWindow";
  RegisterClassW(&plain);
  HWND main = CreateWindowExW(0, L"SplashTestWindow", L"Hauptfenster", WS_POPUP | WS_VISIBLE, work.left, work.top,
                              work.right - work.left, work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
  HWND tip = CreateWindowExW(0, L"Static", L"Tipp des Tages", WS_POPUP, work.left, work.top, 80, 60, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(tip, nullptr);
  SetForegroundWindow(main);
  RegisterSplashScreenDialog(400);
  COV_SplashScreenDialogThreaded threaded;
  SThreadedDialogBaseInitInfo info;
  const std::wstring dir = skintest::WinFolder(folder);
  info.skinFolder = dir.c_str();
  info.iniFileName = L"Splash.ini";
  info.mode = OVSPLASH_FLAG_TOPMOST;
  info.windowRect = RECT{0, 0, 240, 120};
  threaded.SetCreateInfo(info);
  ASSERT_TRUE(threaded.StartAndWaitReady());
  auto splash = std::dynamic_pointer_cast<COV_SplashScreenDialog>(threaded.GetDialog());
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(WaitFor([&] { return splash->Alpha.Get() == 255; }));
  const HWND window = splash->GetSplashWindow();
  RECT place{};
  GetWindowRect(window, &place);
  const POINT centre{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  ASSERT_TRUE(PtInRect(&work, centre)) << "the splash stands over the window";
  auto exStyle = [&] { return static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)); };
  // Shown and faded in: over the window, its clicks its own, the
  // foreground left where it was.
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_TRUE(exStyle() & WS_EX_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(centre), window);
  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Orvel Splash Screen");

  // The close fades it out on a thread of its own while this thread (the
  // windows' own) takes its messages and opens a dialog meanwhile.
  std::atomic<bool> closed{false};
  bool ended = false;
  std::thread closer([&] {
    ended = threaded.Close(main);
    closed = true;
  });
  const bool aside = WaitFor([&] { return (exStyle() & WS_EX_TRANSPARENT) != 0 || closed; });
  bool throughWhileFading = false, untitledWhileFading = false;
  if (aside && !closed) {
    throughWhileFading = WindowFromPoint(centre) == main;
    title[0] = L'?';
    GetWindowTextW(window, title, 64);
    untitledWhileFading = title[0] == 0;
    ShowWindow(tip, SW_SHOW);
    SetForegroundWindow(tip);
  }
  EXPECT_TRUE(WaitFor([&] { return closed.load(); }));
  closer.join();
  EXPECT_TRUE(aside) << "the fade-out began without the window stepping aside";
  EXPECT_TRUE(throughWhileFading) << "a click in the fading splash's place went to it";
  EXPECT_TRUE(untitledWhileFading) << "the fading splash kept its title";
  EXPECT_TRUE(ended);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetForegroundWindow(), tip);
  DestroyWindow(tip);
  DestroyWindow(main);
}

}  // namespace
