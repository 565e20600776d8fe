// The guided tour's manager over real (headless) windows and a tour folder
// written by each test: the tour file's reading, the anchors, the fades, the
// navigation ring and its commands, the banner click's search, the clip and
// the disabled look, and what happens when a window the tour points at goes.
#include "mainwindow/BlobManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// Runs while the program's globals are initialised, so the variable is set before the first test
// starts. The last argument 0 keeps a value that the environment already has, and the comma
// expression gives the constant 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Records what the tour asks of its bubble and ribbon.
struct FakeTourWindows : ITourWindows {
  std::vector<std::wstring> shown;  // the pages' addresses
  // Stands for the blob the bubble points at. ShowBubble sets it and CloseBubble clears it, so
  // GetBubbleElement answers the manager as a real bubble would.
  CBlobWindow* element = nullptr;
  int closes = 0, steps = 0, ribbons = 0, ribbonDestroyed = 0;
  bool stepForward = false;
  std::vector<int> ribbonAlpha;
  UINT titleId = 0;
  // No ribbon has been asked for while this is -1; the tests compare it with Banderole_corner from
  // the tour file.
  int corner = -1;
  void ShowBubble(const wchar_t* url, CBlobWindow* blob) override {
    shown.push_back(url);
    element = blob;
  }
  void CloseBubble(bool, bool) override {
    ++closes;
    element = nullptr;
  }
  void StepBubble(bool forward) override {
    ++steps;
    // StepBubble only counts and notes the direction. It opens no page, so the selection and the
    // shown list stay as they were after a step.
    stepForward = forward;
  }
  CBlobWindow* GetBubbleElement() override { return element; }
  bool ShowRibbon(int c, CWnd*, UINT title, UINT, const wchar_t*, const RECT&, COLORREF, COLORREF) override {
    ++ribbons;
    corner = c;
    titleId = title;
    return true;
  }
  void SetRibbonAlpha(BYTE alpha, bool) override { ribbonAlpha.push_back(alpha); }
  void DestroyRibbon() override { ++ribbonDestroyed; }
};

// The listener through which a test registers its windows at the moment the tour asks for them. An
// empty registerNow registers nothing, and states collects the reported on and off changes in
// their order.
struct Listener : ITourRegistering {
  std::function<void()> registerNow;
  std::vector<bool> states;
  bool useSub = false;
  void RegisterForTour() override {
    if (registerNow) registerNow();
  }
  void OnTourStateChanged(bool shown) override { states.push_back(shown); }
  void OnBlobContent(const wchar_t*, bool& useMain, const OvOSAL::OvString&, const OvOSAL::OvString&) override {
    // The flag is only ever cleared here. With useSub off it keeps the value the manager passed
    // in.
    if (useSub) useMain = false;
  }
};

// Writes an uncompressed 32-bit bitmap: 14 bytes of file header, 40 of info header, then the
// pixels. Rows of four-byte pixels need no padding, so 20 x 24 gives 54 + 1920 = 1974 bytes.
void WriteBmp32(const std::string& path, int w, int h) {
  std::vector<unsigned char> file(54 + static_cast<size_t>(w) * h * 4, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  file[26] = 1;
  file[28] = 32;
  // The bytes of a pixel run blue, green, red, alpha. Red equals alpha, which is a valid
  // premultiplied value, where no colour may exceed the alpha.
  for (size_t i = 54; i < file.size(); i += 4) {
    file[i] = 0;
    file[i + 1] = 0;
    file[i + 2] = 200;
    file[i + 3] = 200;
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

// The manager comes from GetInstance and outlives each test, so SetUp and TearDown bring it back
// to an idle state: nothing selected, no fade, no blobs, no listener. The fake windows and the
// listener belong to the fixture and must be unhooked before it goes.
class BlobManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mwtest::App("tour");
    // With animation off a fade is complete after one OnFadeTimer call, which most tests rely on.
    // The fade test switches it on again for itself.
    g_regOVJorvoDialog_AllowAnimation = 0;
    SetTourWindows(&m_windows);
    m_manager = CBlobManager::GetInstance();
    ASSERT_NE(m_manager, nullptr);
    // The selection goes first, then a running fade, then the blobs. A whole fade takes 11 steps,
    // so the bound of 20 below is enough and still ends the loop if the fade hangs.
    m_manager->Navigate(CBlobManager::eDeselect);
    // A fade that an earlier test left runs to its end (its timer is not
    // pumped here).
    for (int i = 0; i < 20 && m_manager->IsFading(); ++i) m_manager->OnFadeTimer();
    m_manager->RemoveBlob();
    m_manager->AddListener(&m_listener);
  }
  void TearDown() override {
    // The listener goes first: its lambda refers to local variables of the test body, which no
    // longer exist here, and a later tour call could still run it.
    m_manager->RemoveListener(&m_listener);
    m_manager->RemoveBlob();
    m_manager->SetTourFolder(L"");
    SetTourWindows(nullptr);
    SetTourMainWindow(nullptr);
    // Windows go in the reverse order of their making, so children before their parents. One that
    // a test has destroyed already has no handle and is passed over.
    for (auto it = m_windowsMade.rbegin(); it != m_windowsMade.rend(); ++it)
      if ((*it)->GetSafeHwnd() != nullptr) (*it)->DestroyWindow();
    // The objects are deleted in a pass of their own, when no window is left that could still send
    // them messages.
    for (CWnd* w : m_windowsMade) delete w;
    g_regOVJorvoDialog_AllowAnimation = 1;
  }

  // The tour folder with `ini` as its "Tour.ini"; pages are made for the
  // names given.
  void WriteTour(const std::string& ini, const std::vector<std::string>& pages) {
    // A new folder each time: the ini cache keeps what it read of a path.
    static int folders = 0;
    const std::string folder = mwtest::HostPathIn("tour", "InfoTour" + std::to_string(++folders));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Tour.ini") << ini;
    for (const std::string& page : pages) std::ofstream(folder + "/" + page) << "<html><body>" << page << "</body></html>";
    WriteBmp32(folder + "/Blob.bmp", 20, 24);
    WriteBmp32(folder + "/BlobTop.bmp", 20, 24);
    m_folder = folder;
    // The folder is handed over in its mapped form with a closing backslash, while m_folder keeps
    // the host path without one; PageOf adds the separator itself.
    m_manager->SetTourFolder((sonvera::win32::HostToMappedPath(folder) + L"\\").c_str());
  }
  // The settings shared by the tests: both hot spots differ in their y value (4 and 2), so a test
  // can tell which one was used.
  static std::string General() {
    return "[general]\nBMP=Blob.bmp\nBMP_top=BlobTop.bmp\nHotSpot=10,4\nHotSpot_Top=10,2\n"
           "NavigationGeographic=0\nBanderole_corner=1\n";
  }
  // Blob(2, "Two") gives a section [Blob2] with the page p2.html, corner 0 and the offset 5,5. The
  // extra lines land in the same section, so each of them has to end with a line break.
  static std::string Blob(int n, const std::string& name, const std::string& extra = "") {
    return "[Blob" + std::to_string(n) + "]\nContent=p" + std::to_string(n) + ".html\nName=" + name +
           "\ncorner=0\noffset=5,5\n" + extra;
  }
  // The window belongs to m_windowsMade from here on; a test may destroy it but must not delete
  // it. Top windows are popups, so x and y are screen coordinates.
  CWnd* Top(int x, int y, int w, int h) {
    auto* wnd = new CWnd();
    EXPECT_TRUE(wnd->CreateEx(0, AfxRegisterWndClass(0), L"tour top", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                              nullptr));
    m_windowsMade.push_back(wnd);
    return wnd;
  }
  // Here x and y count from the parent's client area: a child at 50,40 in a top window at 100,100
  // lies at 150,140 on the screen, as the popup has no frame.
  CWnd* Child(CWnd* parent, int x, int y, int w, int h, bool visible = true) {
    auto* wnd = new CWnd();
    EXPECT_TRUE(wnd->CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | (visible ? WS_VISIBLE : 0), x, y, w, h,
                              parent->GetSafeHwnd(), nullptr));
    m_windowsMade.push_back(wnd);
    return wnd;
  }
  static bool Visible(CBlobWindow* blob) { return blob != nullptr && ::IsWindowVisible(blob->GetSafeHwnd()); }
  std::wstring PageOf(int n) const {
    return L"file://" + sonvera::win32::HostToMappedPath(m_folder) + L"\\p" + std::to_wstring(n) + L".html";
  }

  FakeTourWindows m_windows;
  Listener m_listener;
  CBlobManager* m_manager = nullptr;
  std::vector<CWnd*> m_windowsMade;
  std::string m_folder;
};

// The last step is cut at the limit: 231 + 25 = 256 becomes 255 and 24 - 25 = -1 becomes 0, both
// with ended set. The bound of 20 values keeps a fade that never ends from looping forever.
TEST(BlobFade, InPassesStepsOfTwentyFiveAndEndsAt255OutEndsAtZero) {
  struct Case {
    int from;
    bool in;
    std::vector<int> steps;
  } cases[] = {
      {0, true, {25, 50, 75, 100, 125, 150, 175, 200, 225, 250, 255}},
      {255, false, {230, 205, 180, 155, 130, 105, 80, 55, 30, 5, 0}},
      {231, true, {255}},
      {24, false, {0}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    int alpha = c.from;
    bool ended = false;
    while (!ended && got.size() < 20) got.push_back(alpha = CBlobManager::NextFadeAlpha(alpha, c.in, ended));
    EXPECT_EQ(got, c.steps) << "from " << c.from;
  }
}

// The rectangle is 101 wide and 41 high, so the middles show the rounding: 10 + 50 = 60 and 20 +
// 20 = 40. Several numbers share a point (5 and 7, 8 and 10, 9 and 11), 12 has x 0 instead of the
// left edge, and 13 and -5 give the point of corner 1.
TEST(BlobAnchor, CornersOfTheRectangle) {
  const RECT r{10, 20, 111, 61};
  struct Case {
    int corner;
    POINT anchor;
  } cases[] = {{0, {10, 20}},  {1, {111, 20}}, {2, {111, 61}}, {3, {10, 61}},  {4, {60, 40}},
               {5, {60, 20}},  {6, {10, 40}},  {7, {60, 20}},  {8, {111, 40}}, {9, {60, 61}},
               {10, {111, 40}}, {11, {60, 61}}, {12, {0, 61}},  {13, {111, 20}}, {-5, {111, 20}}};
  for (const Case& c : cases) {
    const POINT got = CBlobWindow::AnchorOf(c.corner, r);
    EXPECT_EQ(got.x, c.anchor.x) << "corner " << c.corner;
    EXPECT_EQ(got.y, c.anchor.y) << "corner " << c.corner;
  }
}

// Sections 2 and 9 are usable. Blob5 has an empty page, the page of Blob6 does not exist and Blobx
// has no number; Blob0 names an existing page, yet its name is refused too.
TEST_F(BlobManagerTest, TheTourFileKeepsOnlySectionsWithAnExistingPage) {
  WriteTour(General() + Blob(2, "Two") + Blob(9, "Nine") + "[Blob5]\nContent=\nName=Five\n" +
                "[Blob6]\nContent=missing.html\nName=Six\n[Blobx]\nContent=p2.html\n[general2]\n" +
                "[Blob0]\nContent=p2.html\nName=Zero\n",
            {"p2.html", "p9.html"});
  CWnd* top = Top(0, 0, 300, 200);
  EXPECT_TRUE(m_manager->RegisterWindow(top, L"two"));  // names are case-insensitive
  EXPECT_EQ(m_manager->GetMinBlob(), 2);
  EXPECT_EQ(m_manager->GetMaxBlob(), 9);
  for (const wchar_t* name : {L"Five", L"Six", L"Zero", L"Nobody"})
    EXPECT_FALSE(m_manager->RegisterWindow(top, name)) << name;
  EXPECT_FALSE(m_manager->RegisterWindow(top, L"Two")) << "a number registered twice";
  // Corner, offset and clip are passed along, so the refusal can only come from the handle.
  EXPECT_FALSE(m_manager->RegisterWindow(reinterpret_cast<HWND>(0x7777), L"Nine", 0, 0, 0, 15)) << "no window";
  EXPECT_EQ(m_manager->GetGeneral().banderoleCorner, 1);
  EXPECT_EQ(m_manager->GetBitmapSize().cx, 20);
  EXPECT_EQ(m_manager->GetBitmapSize().cy, 24);
}

// The expected positions come from the anchor, the offset and the hot spot. An ordinary blob is
// measured at its bottom edge, a top blob at its upper edge.
TEST_F(BlobManagerTest, ABlobSitsAtItsAnchorLessTheHotSpot) {
  WriteTour(General() + Blob(1, "One") + Blob(2, "Two", "Top=1\n") + "[Blob3]\nContent=p3.html\nName=Three\n",
            {"p1.html", "p2.html", "p3.html"});
  CWnd* top = Top(100, 100, 400, 300);
  CWnd* child = Child(top, 50, 40, 200, 100);
  ASSERT_TRUE(m_manager->RegisterWindow(child, L"One"));
  ASSERT_TRUE(m_manager->RegisterWindow(top, L"Two"));
  EXPECT_FALSE(m_manager->RegisterWindow(child, L"Three")) << "no place in the file and none given";
  // The arguments are the corner 2, the offset -10,-10 and the clip value 15; they take the place
  // of the entries the section does not have.
  EXPECT_TRUE(m_manager->RegisterWindow(child, L"Three", 2, -10, -10, 15));
  RECT r;
  // One: child at 150,140; anchor corner 0 + 5,5 = 155,145; left 155-10, bottom 145-4.
  ::GetWindowRect(m_manager->FindBlob(L"One")->GetSafeHwnd(), &r);
  EXPECT_EQ(r.left, 145);
  EXPECT_EQ(r.bottom, 141);
  // Two is a top blob: its top edge at the anchor less "HotSpot_Top".
  ::GetWindowRect(m_manager->FindBlob(L"Two")->GetSafeHwnd(), &r);
  // 100 + 5 - 10 = 95 across and 100 + 5 - 2 = 103 down.
  EXPECT_EQ(r.left, 95);
  EXPECT_EQ(r.top, 103);
  // Three: corner 2 of the child (350,240) less 10,10.
  ::GetWindowRect(m_manager->FindBlob(L"Three")->GetSafeHwnd(), &r);
  // The hot spot comes off as well: 350 - 10 - 10 = 330 and 240 - 10 - 4 = 226.
  EXPECT_EQ(r.left, 330);
  EXPECT_EQ(r.bottom, 226);
  // Moving the window moves its blob.
  top->MoveWindow(200, 100, 400, 300);
  mwtest::Pump();
  ::GetWindowRect(m_manager->FindBlob(L"One")->GetSafeHwnd(), &r);
  EXPECT_EQ(r.left, 245);
  // With true the 10 is added to the offset in force: 250 + 5 + 10 - 10 = 255. Taken as a new
  // offset it would give 250.
  EXPECT_TRUE(m_manager->MoveBlob(L"One", 10, 0, true));
  ::GetWindowRect(m_manager->FindBlob(L"One")->GetSafeHwnd(), &r);
  EXPECT_EQ(r.left, 255);
  EXPECT_FALSE(m_manager->MoveBlob(L"Nobody", 1, 1, false));
}

TEST_F(BlobManagerTest, ShowingTheTourRegistersTheWindowsAndShowsRibbonAndBlobsAtOnceWithoutAnimation) {
  WriteTour(General() + Blob(1, "One") + Blob(2, "Two"), {"p1.html", "p2.html"});
  CWnd* top = Top(0, 0, 400, 300);
  CWnd* a = Child(top, 10, 10, 100, 100);
  CWnd* b = Child(top, 200, 10, 100, 100, false);
  SetTourMainWindow(top);
  // ShowTour calls this through RegisterForTour, so the blobs come into being inside ShowTour and
  // not before it.
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(a, L"One");
    m_manager->RegisterWindow(b, L"Two");
  };
  m_manager->ShowTour(true);
  EXPECT_TRUE(m_manager->IsTourShown());
  // The setting follows the tour: 1 when it is switched on, 0 again after it has been switched
  // off.
  EXPECT_EQ(g_regFirstStart_InfoTour, 1);
  EXPECT_EQ(m_windows.ribbons, 1);
  EXPECT_EQ(m_windows.titleId, 60164u);
  EXPECT_EQ(m_windows.corner, 1);
  EXPECT_TRUE(Visible(m_manager->FindBlob(L"One")));
  EXPECT_EQ(m_manager->FindBlob(L"One")->GetLastAlpha(), 255) << "animation off: all at once";
  // The blob exists, since its window registered, but it stays hidden for as long as that window
  // is.
  EXPECT_FALSE(Visible(m_manager->FindBlob(L"Two"))) << "its window is hidden";
  // One tick ends the fade and tells the listeners.
  m_manager->OnFadeTimer();
  EXPECT_FALSE(m_manager->IsFading());
  ASSERT_FALSE(m_listener.states.empty());
  EXPECT_TRUE(m_listener.states.back());
  // Showing the window shows its blob.
  b->ShowWindow(SW_SHOW);
  mwtest::Pump();
  EXPECT_TRUE(Visible(m_manager->FindBlob(L"Two")));
  // Off: the fade out ends at the next tick with blobs and ribbon gone.
  m_manager->ShowTour(false);
  // The tour counts as shown until its fade out has ended, so the tick has to come before the
  // checks.
  m_manager->OnFadeTimer();
  EXPECT_FALSE(m_manager->IsTourShown());
  EXPECT_EQ(m_manager->FindBlob(L"One"), nullptr);
  EXPECT_GE(m_windows.ribbonDestroyed, 1);
  EXPECT_EQ(g_regFirstStart_InfoTour, 0);
  EXPECT_FALSE(m_listener.states.back());
}

// Each change of direction starts from the far end and not from the present value: 50 jumps to 255
// before it falls to 230, and the second switch jumps from 230 to 0.
TEST_F(BlobManagerTest, SwitchingOffDuringTheFadeInFadesOutFrom255) {
  g_regOVJorvoDialog_AllowAnimation = 1;
  WriteTour(General() + Blob(1, "One"), {"p1.html"});
  CWnd* top = Top(0, 0, 400, 300);
  m_listener.registerNow = [&] { m_manager->RegisterWindow(top, L"One"); };
  m_manager->ShowTour(true);
  EXPECT_EQ(m_manager->GetAlpha(), 0);
  m_manager->OnFadeTimer();
  m_manager->OnFadeTimer();
  EXPECT_EQ(m_manager->GetAlpha(), 50);
  EXPECT_EQ(m_manager->FindBlob(L"One")->GetLastAlpha(), 50);
  m_manager->ShowTour(false);
  EXPECT_EQ(m_manager->GetAlpha(), 255);
  m_manager->OnFadeTimer();
  EXPECT_EQ(m_manager->GetAlpha(), 230);
  // On again during the fade out: from 0, the blobs stay.
  CBlobWindow* before = m_manager->FindBlob(L"One");
  m_manager->ShowTour(true);
  EXPECT_EQ(m_manager->GetAlpha(), 0);
  // The same pointer shows that the running tour was kept and its blobs were not built anew.
  EXPECT_EQ(m_manager->FindBlob(L"One"), before);
  // Ten steps of 25 reach 250 and the eleventh ends at 255.
  for (int i = 0; i < 11; ++i) m_manager->OnFadeTimer();
  EXPECT_EQ(m_manager->GetAlpha(), 255);
  EXPECT_FALSE(m_manager->IsFading());
}

// With the window of 5 hidden the ring has two members, 3 and 7, each of them both forward and
// back of the other.
TEST_F(BlobManagerTest, TheRingByNumberLeavesOutHiddenBlobsAndTheCommandsStepAndEnd) {
  WriteTour(General() + Blob(3, "Three") + Blob(5, "Five") + Blob(7, "Seven"), {"p3.html", "p5.html", "p7.html"});
  CWnd* top = Top(0, 0, 600, 300);
  CWnd* w3 = Child(top, 10, 10, 100, 100);
  CWnd* w5 = Child(top, 200, 10, 100, 100, false);
  CWnd* w7 = Child(top, 400, 10, 100, 100);
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(w3, L"Three");
    m_manager->RegisterWindow(w5, L"Five");
    m_manager->RegisterWindow(w7, L"Seven");
  };
  m_manager->ShowTour(true);
  m_manager->OnFadeTimer();
  CBlobWindow* b3 = m_manager->FindBlob(L"Three");
  CBlobWindow* b7 = m_manager->FindBlob(L"Seven");
  m_manager->BuildNavigationRing();
  EXPECT_EQ(b3->GetForward(), b7);
  EXPECT_EQ(b7->GetForward(), b3);
  EXPECT_EQ(b3->GetBack(), b7);

  // A click on 7 opens its page; "for" opens 3, "back" 7 again.
  ::SendMessageW(b7->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  ASSERT_EQ(m_windows.shown.size(), 1u);
  EXPECT_EQ(m_windows.shown.back(), PageOf(7));
  EXPECT_EQ(m_manager->GetSelectedBlob(), b7);
  // The steps build on one another and start with 7 selected. An unknown command changes nothing,
  // "close" drops the selection, and the "for" after it opens nothing because it has no blob to
  // start from.
  struct Step {
    const wchar_t* command;
    int page;  // 0: no new page
    bool selected;
  } steps[] = {{L"for", 3, true}, {L"back", 7, true}, {L"for", 3, true}, {L"sideways", 0, true},
               {L"close", 0, false}, {L"for", 0, false}};
  for (const Step& s : steps) {
    const size_t before = m_windows.shown.size();
    m_manager->OnBubbleCommand(s.command);
    // The commands are pumped before their effect is checked here, so a command may be carried out
    // by way of the message queue.
    mwtest::Pump();
    if (s.page != 0) {
      ASSERT_EQ(m_windows.shown.size(), before + 1) << s.command;
      EXPECT_EQ(m_windows.shown.back(), PageOf(s.page)) << s.command;
    } else {
      EXPECT_EQ(m_windows.shown.size(), before) << s.command;
    }
    EXPECT_EQ(m_manager->GetSelectedBlob() != nullptr, s.selected) << s.command;
  }
  // Showing 5 takes it into the ring in its place.
  w5->ShowWindow(SW_SHOW);
  mwtest::Pump();
  ::SendMessageW(b3->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  m_manager->OnBubbleCommand(L"for");
  mwtest::Pump();
  // From 3 the next is now 5 and no longer 7, although the ring was first built without it.
  EXPECT_EQ(m_windows.shown.back(), PageOf(5));
  // "exit.tour" ends the tour.
  m_manager->OnBubbleCommand(L"exit.tour");
  mwtest::Pump();
  m_manager->OnFadeTimer();
  EXPECT_FALSE(m_manager->IsTourShown());
  EXPECT_EQ(m_manager->FindBlob(L"Three"), nullptr);
}

TEST_F(BlobManagerTest, TheGeographicRingGoesToTheNearestBlob) {
  std::string general = General();
  // The 22 characters are the whole text NavigationGeographic=0; a changed key or value has to
  // keep this length in step.
  general.replace(general.find("NavigationGeographic=0"), 22, "NavigationGeographic=1");
  WriteTour(general + Blob(1, "A") + Blob(2, "B") + Blob(3, "C"), {"p1.html", "p2.html", "p3.html"});
  CWnd* top = Top(0, 0, 800, 400);
  // A at x 10, C near A at x 100, B far at x 600: the ring goes A, C, B.
  CWnd* a = Child(top, 10, 50, 50, 50);
  CWnd* b = Child(top, 600, 50, 50, 50);
  CWnd* c = Child(top, 100, 50, 50, 50);
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(a, L"A");
    m_manager->RegisterWindow(b, L"B");
    m_manager->RegisterWindow(c, L"C");
  };
  m_manager->ShowTour(true);
  m_manager->OnFadeTimer();
  ::SendMessageW(m_manager->FindBlob(L"A")->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  m_manager->BuildNavigationRing();
  // By number the ring would be A, B, C. By distance C is 90 from A and B is 590, so C comes
  // first, then B, and B closes the ring back to A.
  EXPECT_EQ(m_manager->FindBlob(L"A")->GetForward(), m_manager->FindBlob(L"C"));
  EXPECT_EQ(m_manager->FindBlob(L"C")->GetForward(), m_manager->FindBlob(L"B"));
  EXPECT_EQ(m_manager->FindBlob(L"B")->GetForward(), m_manager->FindBlob(L"A"));
}

// The file knows 1, 4, 5, 6 and 8, but only 4 and 6 are registered, so the search has to pass over
// numbers that have a section and no blob.
TEST_F(BlobManagerTest, TheBannerClickSearchesUpwardsFirstAndStepsTheBubbleWithASelection) {
  WriteTour(General() + Blob(1, "One") + Blob(4, "Four") + Blob(5, "Five") + Blob(6, "Six") + Blob(8, "Eight"),
            {"p1.html", "p4.html", "p5.html", "p6.html", "p8.html"});
  CWnd* top = Top(0, 0, 600, 300);
  CWnd* w4 = Child(top, 10, 10, 100, 100);
  CWnd* w6 = Child(top, 200, 10, 100, 100);
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(w4, L"Four");
    m_manager->RegisterWindow(w6, L"Six");
  };
  m_manager->ShowTour(true);
  m_manager->OnFadeTimer();
  m_manager->OpenBlobNear(5, true);
  ASSERT_EQ(m_windows.shown.size(), 1u);
  // Both 4 and 6 are one away from 5; the upward search comes first and finds 6.
  EXPECT_EQ(m_windows.shown.back(), PageOf(6));
  // With a selection and a number the bubble steps; without one the ring does.
  m_manager->OpenBlobNear(5, false);
  EXPECT_EQ(m_windows.steps, 1);
  EXPECT_FALSE(m_windows.stepForward);
  m_manager->OpenBlobNear(-1, true);
  // The step before opened no page, so 6 is still selected and the ring's next after it wraps
  // round to 4.
  EXPECT_EQ(m_windows.shown.back(), PageOf(4));
  // No selection and none given: from the smallest number upwards.
  m_manager->Navigate(CBlobManager::eDeselect);
  m_manager->OpenBlobNear(-1, true);
  // The search upwards starts at 1, the smallest number of the file, and meets its first
  // registered blob at 4.
  EXPECT_EQ(m_windows.shown.back(), PageOf(4));
  // 8 is above every registered one: the search goes down to 6.
  m_manager->Navigate(CBlobManager::eDeselect);
  m_manager->OpenBlobNear(8, true);
  EXPECT_EQ(m_windows.shown.back(), PageOf(6));
}

// Destroying a window has to clear its blob from the name lookup, the selection, the bubble and
// the ring, in that same call: the checks follow without a pump.
TEST_F(BlobManagerTest, AWindowThatGoesTakesItsBlobsAndTheTourStepsPastIt) {
  WriteTour(General() + Blob(1, "One") + Blob(2, "Two") + Blob(3, "Three"), {"p1.html", "p2.html", "p3.html"});
  CWnd* top = Top(0, 0, 600, 300);
  CWnd* w1 = Child(top, 10, 10, 100, 100);
  CWnd* w2 = Child(top, 200, 10, 100, 100);
  CWnd* w3 = Child(top, 400, 10, 100, 100);
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(w1, L"One");
    m_manager->RegisterWindow(w2, L"Two");
    m_manager->RegisterWindow(w3, L"Three");
  };
  m_manager->ShowTour(true);
  m_manager->OnFadeTimer();
  ::SendMessageW(m_manager->FindBlob(L"Two")->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  ASSERT_EQ(m_manager->GetSelectedBlob(), m_manager->FindBlob(L"Two"));
  // Earlier steps may have closed the bubble too, so the test compares with this count and not
  // with zero.
  const int closesBefore = m_windows.closes;
  // The selected blob's window goes: the selection and the bubble go.
  w2->DestroyWindow();
  EXPECT_EQ(m_manager->FindBlob(L"Two"), nullptr);
  EXPECT_EQ(m_manager->GetSelectedBlob(), nullptr);
  EXPECT_GT(m_windows.closes, closesBefore);
  // "for" from 1 now reaches 3.
  ::SendMessageW(m_manager->FindBlob(L"One")->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  m_manager->OnBubbleCommand(L"for");
  mwtest::Pump();
  EXPECT_EQ(m_windows.shown.back(), PageOf(3));
  // The banner's search passes the missing number as well.
  m_manager->Navigate(CBlobManager::eDeselect);
  m_manager->OpenBlobNear(2, true);
  // Number 2 has its section still but no blob, so the upward search goes on to 3.
  EXPECT_EQ(m_windows.shown.back(), PageOf(3));
  // A window that is gone cannot register; its neighbours still can.
  EXPECT_FALSE(m_manager->RegisterWindow(w2->GetSafeHwnd(), L"Two", 0, 0, 0, 15));
  // The whole top window goes: no blob is left and the tour is off.
  top->DestroyWindow();
  EXPECT_EQ(m_manager->FindBlob(L"One"), nullptr);
  EXPECT_EQ(m_manager->FindBlob(L"Three"), nullptr);
  // No fade tick is needed here: with its last window gone the tour is off at once.
  EXPECT_FALSE(m_manager->IsTourShown());
}

// The second ClientClip value is a margin at the top. The offset 5,5 puts the anchor 5 below the
// window's top edge, inside the margin of 20, so the blob hides; NoClip lifts the same margin for
// the third one.
TEST_F(BlobManagerTest, AnAnchorOutsideTheClientClipHidesTheBlobUnlessClippingIsOff) {
  WriteTour(General() + Blob(1, "In") + Blob(2, "Clipped", "ClientClip=0,20,0,0\n") +
                Blob(3, "Free", "ClientClip=0,20,0,0\nNoClip=0x1F\n") +
                "[Blob4]\nContent=p4.html\nName=Outside\ncorner=0\noffset=-20,5\n",
            {"p1.html", "p2.html", "p3.html", "p4.html"});
  CWnd* top = Top(0, 0, 600, 300);
  CWnd* w1 = Child(top, 10, 10, 100, 100);
  CWnd* w2 = Child(top, 150, 10, 100, 100);
  CWnd* w3 = Child(top, 300, 10, 100, 100);
  CWnd* w4 = Child(top, 450, 10, 100, 100);
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(w1, L"In");
    m_manager->RegisterWindow(w2, L"Clipped");
    m_manager->RegisterWindow(w3, L"Free");
    m_manager->RegisterWindow(w4, L"Outside");
  };
  m_manager->ShowTour(true);
  EXPECT_TRUE(Visible(m_manager->FindBlob(L"In")));
  EXPECT_FALSE(Visible(m_manager->FindBlob(L"Clipped"))) << "anchor 5 below a top margin of 20";
  EXPECT_TRUE(Visible(m_manager->FindBlob(L"Free")));
  // The offset -20 puts the anchor at x 430, while the window starts at 450.
  EXPECT_FALSE(Visible(m_manager->FindBlob(L"Outside"))) << "anchor left of the window";
  // Moved inside, it shows.
  EXPECT_TRUE(m_manager->MoveBlob(L"Clipped", 5, 30, false));
  // The new offset puts the anchor below the margin of 20, and the blob shows without a pump or a
  // tick.
  EXPECT_TRUE(Visible(m_manager->FindBlob(L"Clipped")));
}

// Disabling a window reaches the blobs that point at windows inside it, not the blob registered
// for the window itself. The blob stays visible at alpha 90 and gets 255 back when the window is
// enabled again.
TEST_F(BlobManagerTest, ADisabledWindowDimsTheBlobsInsideItAndTheyIgnoreClicks) {
  WriteTour(General() + Blob(1, "Main") + Blob(2, "Inner"), {"p1.html", "p2.html"});
  CWnd* top = Top(0, 0, 600, 300);
  CWnd* inner = Child(top, 10, 10, 100, 100);
  m_listener.registerNow = [&] {
    m_manager->RegisterWindow(top, L"Main");
    m_manager->RegisterWindow(inner, L"Inner");
  };
  m_manager->ShowTour(true);
  m_manager->OnFadeTimer();
  top->EnableWindow(FALSE);
  mwtest::Pump();
  CBlobWindow* innerBlob = m_manager->FindBlob(L"Inner");
  CBlobWindow* mainBlob = m_manager->FindBlob(L"Main");
  EXPECT_TRUE(innerBlob->IsDisabledLook());
  EXPECT_EQ(innerBlob->GetLastAlpha(), 90);
  EXPECT_FALSE(mainBlob->IsDisabledLook()) << "the blob of the disabled window itself keeps its state";
  EXPECT_EQ(mainBlob->GetLastAlpha(), 255);
  ::SendMessageW(innerBlob->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  EXPECT_TRUE(m_windows.shown.empty()) << "a dimmed blob opens nothing";
  top->EnableWindow(TRUE);
  mwtest::Pump();
  EXPECT_FALSE(innerBlob->IsDisabledLook());
  EXPECT_EQ(innerBlob->GetLastAlpha(), 255);
}

// Both clicks hit the same blob. The listener is asked at each opening, so a changed answer takes
// effect at the next click even though the blob is selected already.
TEST_F(BlobManagerTest, ASecondPageIsOpenedWhenAListenerAsksForIt) {
  WriteTour(General() + Blob(1, "One", "SubContent=sub.html\n"), {"p1.html", "sub.html"});
  CWnd* top = Top(0, 0, 600, 300);
  m_listener.registerNow = [&] { m_manager->RegisterWindow(top, L"One"); };
  m_manager->ShowTour(true);
  ::SendMessageW(m_manager->FindBlob(L"One")->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(m_windows.shown.back(), PageOf(1));
  m_listener.useSub = true;
  ::SendMessageW(m_manager->FindBlob(L"One")->GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  // The address is built like that of a main page: the tour folder and the name from SubContent.
  EXPECT_EQ(m_windows.shown.back(),
            L"file://" + sonvera::win32::HostToMappedPath(m_folder) + L"\\sub.html");
}

TEST_F(BlobManagerTest, WithoutATourFileNothingRegistersAndNoRibbonShows) {
  const std::string folder = mwtest::HostPathIn("tour", "NoTour");
  std::filesystem::create_directories(folder);
  m_manager->SetTourFolder((sonvera::win32::HostToMappedPath(folder) + L"\\").c_str());
  CWnd* top = Top(0, 0, 600, 300);
  // Starts as true, so the false below proves that the listener was called and that the
  // registration was refused.
  bool registered = true;
  // A full placing is given, which leaves the unknown name as the reason for the refusal.
  m_listener.registerNow = [&] { registered = m_manager->RegisterWindow(top, L"One", 0, 0, 0, 15); };
  m_manager->ShowTour(true);
  EXPECT_FALSE(registered);
  EXPECT_EQ(m_windows.ribbons, 0);
}

TEST_F(BlobManagerTest, ASuspendedTourComesBackWhenRefreshed) {
  WriteTour(General() + Blob(1, "One"), {"p1.html"});
  CWnd* top = Top(0, 0, 600, 300);
  m_listener.registerNow = [&] { m_manager->RegisterWindow(top, L"One"); };
  m_manager->ShowTour(true);
  m_manager->OnFadeTimer();
  // Suspending takes effect at once: tour and blobs are gone without a fade tick, unlike after
  // ShowTour(false).
  m_manager->Refresh(false);
  EXPECT_FALSE(m_manager->IsTourShown());
  EXPECT_EQ(m_manager->FindBlob(L"One"), nullptr);
  EXPECT_FALSE(m_manager->RegisterWindow(top, L"One")) << "disabled: only marks the rebuild";
  // The manager asks the listeners to register again, which brings the blob back at full alpha,
  // again without a tick.
  m_manager->Refresh(true);
  EXPECT_TRUE(m_manager->IsTourShown());
  ASSERT_NE(m_manager->FindBlob(L"One"), nullptr);
  EXPECT_TRUE(Visible(m_manager->FindBlob(L"One")));
  EXPECT_EQ(m_manager->FindBlob(L"One")->GetLastAlpha(), 255);
}

}  // namespace
