// The drop-down container on the headless screen: where its window goes,
// which opener events open it, the fade (read back from the layered
// attributes, as there is no compositor), the commands that close it and
// the hiding on deactivation.
#include "skin/treelist/DropDownContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/drawing/BeautyDialog.h"

namespace res = sonvera::win32::res;

namespace {

// Runs during static initialisation, ahead of the test bodies that create windows. The last
// argument 0 leaves a value already set in the environment alone.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

constexpr UINT kContentId = 4711;

void RegisterContentTemplate() {
  // SetUp() calls this for each test, but the resource is registered once per process.
  static bool done = false;
  if (done) return;
  done = true;
  res::Dialog d;
  d.style = WS_CHILD;
  d.cx = 100;
  d.cy = 60;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  res::DialogItem button;
  // This button is the template's one control. The command tests send its id 301, and the content
  // test expects exactly this id to be reported.
  button.id = 301;
  button.windowClass = L"Button";
  button.title = L"OK";
  button.style = WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON;
  button.x = 4, button.y = 4, button.cx = 40, button.cy = 14;
  d.items = {button};
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kContentId), 0, res::BuildDialogTemplate(d));
}

// A top-level window that is also an opener, as the skinned button is.
class OpenerWindow : public CWnd, public COV_DropDownContainerOpener {
 public:
  // WS_POPUP without border styles gives a window whose rectangle is exactly the position and size
  // passed in, which the placement numbers depend on.
  bool Make(int x, int y, int cx, int cy) {
    return CreateEx(0, AfxRegisterWndClass(0), L"Opener", WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr) !=
           FALSE;
  }
  // Keeps the check states sent to the opener, 0 for unchecked, and drops other messages.
  void SendToOpener(UINT message, WPARAM wParam) override {
    if (message == BM_SETCHECK) checks.push_back(static_cast<int>(wParam));
  }
  std::vector<int> checks;
};

// Stores what the container reports, in order of arrival. The agree flag is the answer to
// OnCommand(): with false the command is still recorded, but the container has to stay open.
class Recorder : public COV_DropDownContainerListener {
 public:
  void OnDialogSectionRead(COV_Sender&, COV_BeautyDialog* dialog) override { sections.push_back(dialog); }
  std::vector<COV_BeautyDialog*> sections;
  bool OnCommand(COV_Sender&, DWORD value) override {
    commands.push_back(value);
    return agree;
  }
  void OnOpened(COV_Sender&, int message) override { opened.push_back(message); }
  void OnContentControl(COV_Sender&, COV_BeautyDialog*, UINT id) override { controls.push_back(id); }
  std::vector<DWORD> commands;
  std::vector<int> opened;
  std::vector<UINT> controls;
  bool agree = true;
};

// Empties the message queue without waiting. Timer messages arrive this way too, so a fade driven
// by the timer advances only while a test keeps pumping.
void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

BYTE AlphaOf(HWND hwnd) {
  COLORREF key = 0;
  // Starts at 0, so a window whose attributes cannot be read also reports 0.
  BYTE alpha = 0;
  DWORD flags = 0;
  GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags);
  return alpha;
}

class DropDownContainerTest : public ::testing::Test {
 protected:
  // The order matters: the template has to be registered before the content is created from it,
  // and Init() comes before the content because the content's parent is the container's drop-down
  // window. The recorder joins last and so hears nothing of the setup. A failed ASSERT here keeps
  // the test body from running.
  void SetUp() override {
    RegisterContentTemplate();
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                               nullptr, nullptr));
    ASSERT_TRUE(opener.Make(300, 200, 80, 24));
    ASSERT_TRUE(container.Init(&owner, 42, true));
    ASSERT_TRUE(container.SetOpener(&opener));
    content = new COV_BeautyDialog(kContentId, container.GetDropDownWindow());
    ASSERT_TRUE(content->Create(kContentId, container.GetDropDownWindow()));
    ASSERT_TRUE(container.SetContentDialog(content));
    container.AddListener(&recorder, 0);
    // The size is measured because the template gives it in dialog units, which depend on the
    // font; the placement test computes its expected edges from w and h.
    CRect r;
    content->GetWindowRect(&r);
    w = r.Width();
    h = r.Height();
  }
  void TearDown() override {
    // Members are destroyed in reverse order, the recorder before the container, so the container
    // must let go of it first.
    container.RemoveListener(&recorder);
    Pump();
  }
  HWND Window() const { return container.GetDropDownWindow()->GetSafeHwnd(); }
  // Tests visibility, not opacity: a window at the start of its fade with alpha 0 counts as shown.
  bool Shown() const { return ::IsWindowVisible(Window()) != FALSE; }

  CWnd owner;
  OpenerWindow opener;
  COV_DropDownContainer container;
  COV_BeautyDialog* content = nullptr;  // owned by the drop-down window
  Recorder recorder;
  int w = 0, h = 0;
};

// The gap is added on the side facing the opener: right with gap 3 starts at 380 + 3 = 383, and
// below with gap 5 at 224 + 5 = 229. The two modes for the right side line up the right edges at
// 380. The unknown mode 77 is placed like below, at 224 + 1.
TEST_F(DropDownContainerTest, PlacementFollowsTheModeAndGap) {
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  // Opener at (300, 200)-(380, 224).
  struct Case {
    int mode, gap;
    LONG left, top;
  };
  const Case cases[] = {
      {OVDDC_PLACE_BELOW, 0, 300, 224},        {OVDDC_PLACE_LEFT, 4, 300 - 4 - w, 200},
      {OVDDC_PLACE_RIGHT, 3, 383, 200},        {OVDDC_PLACE_ABOVE, 2, 300, 200 - 2 - h},
      {OVDDC_PLACE_ABOVE_RIGHT, 0, 380 - w, 200 - h}, {OVDDC_PLACE_BELOW_RIGHT, 5, 380 - w, 229},
      {77, 1, 300, 225},
  };
  for (const Case& c : cases) {
    container.SetPlacement(c.mode, c.gap);
    const RECT r = container.ComputePlacement();
    EXPECT_EQ(r.left, c.left) << c.mode;
    EXPECT_EQ(r.top, c.top) << c.mode;
    EXPECT_EQ(r.right - r.left, w) << c.mode;
    EXPECT_EQ(r.bottom - r.top, h) << c.mode;
  }
  // Mode 0 with gap 4: the right edge 4 pixels left of the opener.
  container.SetPlacement(OVDDC_PLACE_LEFT, 4);
  EXPECT_EQ(container.ComputePlacement().right, 296);
  // Near the bottom of the screen the window is not pulled back on screen.
  opener.SetWindowPos(nullptr, 300, ::GetSystemMetrics(SM_CYSCREEN) - 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  container.SetPlacement(OVDDC_PLACE_BELOW, 0);
  container.Show(true);
  CRect shown;
  ::GetWindowRect(Window(), &shown);
  EXPECT_EQ(shown.top, ::GetSystemMetrics(SM_CYSCREEN) + 14);
  EXPECT_TRUE(Shown());
}

// A held button opens the drop-down on the auto-repeat tick. The release that ends this press must
// not count as a click as well, so it is swallowed; the one after it is reported as a command.
TEST_F(DropDownContainerTest, SplitButtonLongPressOpensAndSwallowsItsRelease) {
  container.SetFlags(OVDDC_FLG_SPLIT_BUTTON | OVDDC_FLG_FADE_IN);
  opener.NotifyMouseEvent(9, COV_DropDownContainerOpener::kAutoRepeatTick);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(recorder.opened, (std::vector<int>{COV_DropDownContainerOpener::kAutoRepeatTick}));
  opener.NotifyMouseEvent(9, WM_LBUTTONUP);
  EXPECT_TRUE(recorder.commands.empty());
  opener.NotifyMouseEvent(9, WM_LBUTTONUP);
  // The command value is the id that came with the mouse event, 9, not the 42 given to Init().
  EXPECT_EQ(recorder.commands, (std::vector<DWORD>{9}));
  // Hidden again so that the right press has to open it by itself.
  container.Show(false);
  opener.NotifyMouseEvent(9, WM_RBUTTONDOWN);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(recorder.opened.back(), WM_RBUTTONDOWN);
}

// With the click flag alone, neither a move nor a right press opens the window; the left button
// opens it on release, not on press.
TEST_F(DropDownContainerTest, ClickAndHoverOpenOnlyWithTheirFlags) {
  container.SetFlags(OVDDC_FLG_OPEN_ON_CLICK);
  opener.NotifyMouseMove(9);
  EXPECT_FALSE(Shown());
  opener.NotifyMouseEvent(9, WM_RBUTTONDOWN);
  EXPECT_FALSE(Shown());
  opener.NotifyMouseEvent(9, WM_LBUTTONUP);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(recorder.opened, (std::vector<int>{WM_LBUTTONUP}));
  container.Show(false);
  container.SetFlags(OVDDC_FLG_OPEN_ON_HOVER);
  opener.NotifyMouseMove(9);
  EXPECT_TRUE(Shown());
  // Another opener's moves are not this container's.
  container.Show(false);
  OpenerWindow other;
  ASSERT_TRUE(other.Make(0, 0, 10, 10));
  // The container is registered with the second opener on purpose: the event does reach it, and it
  // has to tell by the sender that this is not its own opener.
  other.AddListener(static_cast<IOV_DropDownContainerOpenerListener*>(&container), 0);
  other.NotifyMouseMove(9);
  EXPECT_FALSE(Shown());
  // The second opener is a local that goes before the container does, so the link between them is
  // cut here.
  other.RemoveListener(static_cast<IOV_DropDownContainerOpenerListener*>(&container));
}

TEST_F(DropDownContainerTest, FadeInStepsTheAlphaInTheLayeredAttributes) {
  container.SetFlags(OVDDC_FLG_FADE_IN);
  container.Show(true);
  COV_DropDownDialog* window = container.GetDropDownWindow();
  EXPECT_EQ(AlphaOf(Window()), 0);
  EXPECT_EQ(window->GetColorKey(), RGB(255, 0, 255));
  // The argument is the elapsed time in seconds, and the full range takes 0.2 s: 0.040 gives 255 x
  // 0.040 / 0.2 = 51, another 0.100 adds 127.5, and the third step would pass 255 and stops there.
  // No Pump() runs in between, so the timer adds no steps of its own.
  window->StepFade(0.040L);
  EXPECT_NEAR(AlphaOf(Window()), 51, 1);
  window->StepFade(0.100L);
  EXPECT_NEAR(AlphaOf(Window()), 178, 1);
  window->StepFade(0.100L);
  EXPECT_EQ(AlphaOf(Window()), 255);
  window->SetAlpha(251);
  window->StepFade(1.0L);
  EXPECT_EQ(AlphaOf(Window()), 251);  // above 250 it stays

  // Driven by its own 40 ms timer: reaches 255 within a bounded wait.
  container.Show(false);
  container.Show(true);
  // Showing the window again starts the fade from 0, not from the alpha it had when it was hidden.
  EXPECT_EQ(AlphaOf(Window()), 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline keeps a fade that never finishes from hanging the test; the EXPECT after the loop
  // then reports it.
  while (AlphaOf(Window()) < 255 && std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(AlphaOf(Window()), 255);

  // Without the fade: opaque at once with the key.
  container.Show(false);
  container.SetFlags(OVDDC_FLG_SHOW_OPAQUE);
  // The fade above left the alpha at 255. Setting 3 first makes sure that the 255 read below comes
  // from Show().
  window->SetAlpha(3);
  container.Show(true);
  EXPECT_EQ(AlphaOf(Window()), 255);
}

TEST_F(DropDownContainerTest, TheWindowsOwnAreaIsTheColourKey) {
  container.SetFlags(OVDDC_FLG_SHOW_OPAQUE);
  container.Show(true);
  ::RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  CRect client;
  ::GetClientRect(Window(), &client);
  // The content covers the window; hide it to see the window's own paint.
  content->ShowWindow(SW_HIDE);
  ::RedrawWindow(Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  // The mask drops the top byte and leaves the three colour bytes. The expected magenta is the
  // colour key, so these pixels are the ones the layered window leaves out.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(Window(), client.Width() / 2, client.Height() / 2) & 0xFFFFFF,
            RGB(255, 0, 255));
}

// A binding joins a command value and a notification code to a control id. Both id and code must
// match: 301 with BN_DOUBLECLICKED and 302 with BN_CLICKED do nothing. As the second binding for
// 301 replaces the first, 78 is reported and 77 is not.
TEST_F(DropDownContainerTest, BoundCommandsCloseOnlyWithTheirNotificationCode) {
  container.AddCommandBinding({77, BN_CLICKED}, 301);
  container.AddCommandBinding({78, BN_CLICKED}, 301);  // replaces the first
  container.Show(true);
  ::SetActiveWindow(Window());
  content->SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_DOUBLECLICKED), 0);
  EXPECT_TRUE(recorder.commands.empty());
  content->SendMessage(WM_COMMAND, MAKEWPARAM(302, BN_CLICKED), 0);
  EXPECT_TRUE(recorder.commands.empty());
  // The refused command is still recorded, because listeners are asked before the window closes.
  recorder.agree = false;
  content->SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), 0);
  EXPECT_EQ(recorder.commands, (std::vector<DWORD>{78}));
  EXPECT_TRUE(Shown());  // a listener said no
  recorder.agree = true;
  content->SendMessage(WM_COMMAND, MAKEWPARAM(301, BN_CLICKED), 0);
  Pump();
  // Closing hands the activation back to the owner; the drop-down was made active above so that
  // this can be seen.
  EXPECT_EQ(::GetActiveWindow(), owner.GetSafeHwnd());
  EXPECT_FALSE(Shown());
}

// Losing the activation normally hides the window. The exception is a loss to the window of a
// child container, or opening a submenu would close the menu it belongs to.
TEST_F(DropDownContainerTest, DeactivationHidesAndUnchecksUnlessAChildTakesOver) {
  auto* child = new COV_DropDownContainer;
  ASSERT_TRUE(child->Init(&owner, 0, true));
  container.AddChildContainer(child);
  EXPECT_EQ(child->GetParentContainer(), &container);
  auto* childContent = new COV_BeautyDialog(kContentId, child->GetDropDownWindow());
  ASSERT_TRUE(childContent->Create(kContentId, child->GetDropDownWindow()));
  ASSERT_TRUE(child->SetContentDialog(childContent));

  container.Show(true);
  ::SetActiveWindow(Window());
  // Showing may already have sent check states; clearing them leaves just those caused by the
  // change of activation.
  opener.checks.clear();
  child->Show(true);
  ::SetActiveWindow(child->GetDropDownWindow()->GetSafeHwnd());
  EXPECT_TRUE(Shown());  // the child's window took the activation
  EXPECT_TRUE(opener.checks.empty());

  // Clicking elsewhere: the child hides, and its parents up the chain.
  ::SetActiveWindow(owner.GetSafeHwnd());
  EXPECT_FALSE(::IsWindowVisible(child->GetDropDownWindow()->GetSafeHwnd()));
  EXPECT_FALSE(Shown());

  // The parent's own deactivation hides it and unchecks its opener.
  container.Show(true);
  ::SetActiveWindow(Window());
  ASSERT_TRUE(Shown());
  opener.checks.clear();
  ::SetActiveWindow(owner.GetSafeHwnd());
  EXPECT_FALSE(Shown());
  // Exactly one entry: the opener is unchecked once, not once per message.
  EXPECT_EQ(opener.checks, (std::vector<int>{0}));
}

TEST_F(DropDownContainerTest, CreatedContentReportsItsControls) {
  COV_DropDownContainer made;
  ASSERT_TRUE(made.Init(&owner, 1, false));
  Recorder r;
  made.AddListener(&r, 0);
  // No layout file: still true, no controls reported.
  EXPECT_TRUE(made.CreateContent(L"Z:\\nonexistent\\", L"none.ini", kContentId));
  ASSERT_NE(made.GetContentDialog(), nullptr);
  EXPECT_TRUE(r.controls.empty());
  // Leaving the first container keeps its reports out of the lists checked for the second one.
  made.RemoveListener(&r);
  EXPECT_TRUE(r.sections.empty());

  // With a layout: the section is reported, then every control of the
  // content.
  const std::string folder = sonvera::testing::TestRoot() + "/dropdown";
  std::filesystem::create_directories(folder);
  // The temporary stream closes the file at the end of this statement, before CreateContent()
  // reads it.
  std::ofstream(folder + "/Content.ini") << "[dialog]\nname = Content\n";
  COV_DropDownContainer built;
  ASSERT_TRUE(built.Init(&owner, 2, false));
  built.AddListener(&r, 0);
  // The folder is passed with its closing backslash, as in the call above, and the file name
  // separately.
  const std::wstring mapped = sonvera::win32::HostToMappedPath(folder) + L"\\";
  EXPECT_TRUE(built.CreateContent(mapped.c_str(), L"Content.ini", kContentId));
  EXPECT_EQ(r.sections, (std::vector<COV_BeautyDialog*>{built.GetContentDialog()}));
  EXPECT_EQ(r.controls, (std::vector<UINT>{301}));
  built.RemoveListener(&r);
  // Null arguments are refused with false: no content, no owner, no opener.
  EXPECT_FALSE(made.SetContentDialog(nullptr));
  EXPECT_FALSE(COV_DropDownContainer().Init(nullptr, 0, true));
  EXPECT_FALSE(made.SetOpener(nullptr));
}

}  // namespace
