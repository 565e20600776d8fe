// Message maps, CWnd creation, reflection, command routing, update
// handlers, temporary objects and subclassing, on the headless window
// manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/detail/ThreadState.h"
#include "platform/win32/base/Errors.h"

namespace {

// Runs as a static initializer, so the variable is in the environment before any test creates a
// window. The last argument 0 means a value already set by the caller is kept.
const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

// Shared trace of handler calls. SendMessage runs its handlers before it returns, so a test can
// clear the log, send one message and compare the exact lines right away.
std::vector<std::string> g_log;
void Log(const std::string& s) { g_log.push_back(s); }

// The system hands out this id at run time, so the message map refers to the variable instead of a
// constant. It stays 0 until the first SetUp registers the name.
UINT g_registeredMessage = 0;

class BaseWnd : public CWnd {
 public:
  // TRUE ends the handling of the wheel message, FALSE passes it on to the default procedure.
  BOOL m_wheelResult = TRUE;
  // Returned from OnCreate; -1 makes the creation fail.
  int m_createResult = 0;
  // Counts PostNcDestroy calls. The tests expect exactly one for each window that ends, and also
  // one for a creation that fails.
  int m_postNcDestroy = 0;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    Log("Base::OnCreate " + std::to_string(cs->cx));
    return m_createResult;
  }
  // The base call has to supply the answer: a FALSE from WM_NCCREATE would abort the creation
  // before WM_CREATE is sent.
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT cs) {
    Log("Base::OnNcCreate");
    return CWnd::OnNcCreate(cs);
  }
  afx_msg void OnSize(UINT type, int cx, int cy) {
    Log("Base::OnSize " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  // The raw handlers answer different numbers (11, 22 plus lParam, 33), so the result of
  // SendMessage tells which one ran, independently of the log.
  afx_msg LRESULT OnApp1(WPARAM w, LPARAM) {
    Log("Base::OnApp1 " + std::to_string(w));
    return 11;
  }
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) {
    Log("Base::OnMouseWheel " + std::to_string(flags) + " " + std::to_string(delta) + " " + std::to_string(pt.x) +
        "," + std::to_string(pt.y));
    return m_wheelResult;
  }
  // Only counts and does not delete the object, because the tests keep their windows on the stack.
  void PostNcDestroy() override { ++m_postNcDestroy; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_NCCREATE()
  ON_WM_SIZE()
  ON_MESSAGE(WM_APP + 1, OnApp1)
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 protected:
  // Not a virtual override: the entry in DerivedWnd's map is found before the one in BaseWnd's. It
  // does not call the base handler, so a "Base::OnSize" line in the log would mean that both maps
  // were run.
  afx_msg void OnSize(UINT type, int cx, int cy) {
    Log("Derived::OnSize " + std::to_string(type) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnMove(int x, int y) { Log("Derived::OnMove " + std::to_string(x) + "," + std::to_string(y)); }
  afx_msg void OnKeyDown(UINT ch, UINT rep, UINT flags) {
    Log("Derived::OnKeyDown " + std::to_string(ch) + " " + std::to_string(rep) + " " + std::to_string(flags));
  }
  // Adding lParam shows that the parameter arrives unchanged: 5 gives 27.
  afx_msg LRESULT OnApp2(WPARAM, LPARAM l) {
    Log("Derived::OnApp2");
    return 22 + l;
  }
  afx_msg LRESULT OnRegistered(WPARAM, LPARAM) {
    Log("Derived::OnRegistered");
    return 33;
  }
  afx_msg void OnTimer(UINT_PTR id) { Log("Derived::OnTimer " + std::to_string(id)); }
  afx_msg void OnPaint() {
    Log("Derived::OnPaint");
    CWnd::OnPaint();  // the default procedure validates
  }
  // With valid set, params holds the set of rectangles used when an existing window changes;
  // otherwise it points to a single rectangle. The base call still has to compute the client area
  // in both cases.
  afx_msg void OnNcCalcSize(BOOL valid, NCCALCSIZE_PARAMS* params) {
    Log(std::string("Derived::OnNcCalcSize ") + (valid ? "rects" : "rect"));
    CWnd::OnNcCalcSize(valid, params);
  }
  // Tells a focus change between two windows from one where no previous window is reported.
  afx_msg void OnSetFocus(CWnd* old) {
    Log(std::string("Derived::OnSetFocus ") + (old == nullptr ? "from none" : "from a window"));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_APP + 2, OnApp2)
  ON_REGISTERED_MESSAGE(g_registeredMessage, OnRegistered)
  ON_WM_TIMER()
  ON_WM_PAINT()
  ON_WM_NCCALCSIZE()
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

class MfcWnd : public ::testing::Test {
 protected:
  // The id is registered once and kept for the following tests. Clearing the log here lets a test
  // read the creation messages of its own window from the first entry on.
  void SetUp() override {
    g_log.clear();
    if (g_registeredMessage == 0) g_registeredMessage = RegisterWindowMessageW(L"SonveraMfcWndTest.Registered");
  }
  // Frees the wrappers that FromHandle made during the test, so that none is left for the next
  // test to find under a reused handle.
  void TearDown() override { CWnd::DeleteTempMap(); }
};

// One message to send, with the exact log lines and the answer expected. An empty log means that
// no handler in either map may run.
struct DispatchCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<std::string> log;
  LRESULT result;
};

// The wheel row shows the signed conversion: -120 is stored as the word 65416 in the high half of
// wParam and has to come back as -120. In the key row the low word of lParam is the repeat count 3
// and the high word 0x1E the flags, logged as 30.
TEST_F(MfcWnd, MessageMapDispatchPicksTheMostDerivedEntry) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
  const std::vector<DispatchCase> cases = {
      {"size goes to the derived handler only", WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480),
       {"Derived::OnSize 2 640x480"}, 0},
      {"inherited raw entry", WM_APP + 1, 7, 0, {"Base::OnApp1 7"}, 11},
      {"derived raw entry", WM_APP + 2, 0, 5, {"Derived::OnApp2"}, 27},
      {"no entry: default procedure", WM_APP + 3, 0, 0, {}, 0},
      {"move with negative coordinates is signed", WM_MOVE, 0, MAKELPARAM(-20, -5), {"Derived::OnMove -20,-5"}, 0},
      {"key repeat count and flags from lParam", WM_KEYDOWN, 0x41, MAKELPARAM(3, 0x1E), {"Derived::OnKeyDown 65 3 30"},
       0},
      {"timer id", WM_TIMER, 42, 0, {"Derived::OnTimer 42"}, 0},
      {"wheel: flags, signed delta, point", WM_MOUSEWHEEL, MAKEWPARAM(4, static_cast<WORD>(-120)),
       MAKELPARAM(300, 200), {"Base::OnMouseWheel 4 -120 300,200"}, 1},
  };
  for (const auto& c : cases) {
    // Needed in each round, and before the first one too, since CreateEx has already logged its
    // creation messages.
    g_log.clear();
    LRESULT r = wnd.SendMessage(c.message, c.wParam, c.lParam);
    EXPECT_EQ(g_log, c.log) << c.name;
    EXPECT_EQ(r, c.result) << c.name;
  }
  // Tested apart from the table because the id is not a fixed constant. It also shows that the map
  // reads the value the variable has now.
  g_log.clear();
  EXPECT_EQ(wnd.SendMessage(g_registeredMessage), 33);
  EXPECT_EQ(g_log, std::vector<std::string>{"Derived::OnRegistered"});
  wnd.DestroyWindow();
}

TEST_F(MfcWnd, CreateDeliversCreationMessagesToTheObject) {
  DerivedWnd wnd;
  // A null class name selects the framework's own window class, which the check against
  // AFX_WND_CLASS confirms. The width 120 comes back through the CREATESTRUCT that OnCreate logs.
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 10, 10, 120, 60, nullptr, nullptr));
  // WM_NCCREATE first, WM_CREATE after (WM_NCCALCSIZE comes between).
  ASSERT_GE(g_log.size(), 2u);
  EXPECT_EQ(g_log.front(), "Base::OnNcCreate");
  // As the last entry, this also shows that no size or move message reached the derived handlers
  // after WM_CREATE for this hidden popup.
  EXPECT_EQ(g_log.back(), "Base::OnCreate 120");
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(wnd, GWLP_WNDPROC)), AfxGetAfxWndProc());
  wchar_t cls[64] = {};
  GetClassNameW(wnd, cls, 64);
  EXPECT_STREQ(cls, AFX_WND_CLASS);
  // Kept in a local because DestroyWindow resets m_hWnd, while the checks below still need the old
  // handle to ask the window manager and the permanent map.
  HWND h = wnd.m_hWnd;
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(wnd.m_postNcDestroy, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// An answer of -1 to WM_CREATE makes the window manager destroy the half-made window, so the
// object must end up without a handle and CreateEx must report failure.
TEST_F(MfcWnd, CreateFailsWhenOnCreateAnswersMinusOne) {
  BaseWnd wnd;
  wnd.m_createResult = -1;
  EXPECT_FALSE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(wnd.m_postNcDestroy, 1);  // detached through WM_NCDESTROY
}

TEST_F(MfcWnd, CreateWithAnUnknownClassFails) {
  BaseWnd wnd;
  EXPECT_FALSE(wnd.CreateEx(0, L"NoSuchClassForMfcTest", L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  // No window ever existed here, so no WM_NCDESTROY can have caused this call. A class that frees
  // itself in PostNcDestroy thus gets its chance on this failure path as well.
  EXPECT_EQ(wnd.m_postNcDestroy, 1);
  CWnd child;
  EXPECT_FALSE(child.Create(nullptr, L"c", WS_VISIBLE, CRect(0, 0, 5, 5), nullptr, 1));  // Create needs a parent
}

TEST_F(MfcWnd, WheelHandlerThatDeclinesFallsToTheDefaultProcedure) {
  BaseWnd wnd;
  wnd.m_wheelResult = FALSE;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  g_log.clear();
  // The answer 0 comes from the default procedure; a handler that accepts would give 1, as in the
  // dispatch table above. The single log line shows that the handler was asked first, and once.
  EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 0);
  EXPECT_EQ(g_log.size(), 1u);
}

// ---- commands, notifications, reflection ----

constexpr UINT kButtonId = 101;
constexpr UINT kReflectingId = 102;
// Also the start of the parent's ON_NOTIFY_RANGE entry, which covers 103 to 108.
constexpr UINT kReflectExId = 103;
constexpr UINT kCmdPlain = 2001;
constexpr UINT kCmdDisabled = 2002;
constexpr UINT kCmdRangeFirst = 2010;
// The range includes its last id: 2019 reaches OnRange, 2020 does not.
constexpr UINT kCmdRangeLast = 2019;
constexpr UINT kCmdEx = 2030;
// Has an update handler but no command handler.
constexpr UINT kCmdOnlyUpdate = 2040;
// Its update handler asks for the routing to go on, and no command handler exists, so an update
// ends with the element disabled.
constexpr UINT kCmdContinue = 2050;
constexpr UINT kCmdCurrent = 2060;
// The code field of NMHDR is unsigned, so the negative code is converted here and matches the map
// entries without a sign mismatch.
constexpr UINT kNotifyCode = static_cast<UINT>(-12);

// Holds the handlers for every child used below, but its own map enters only the broadcast and the
// reflected colour message. The click and notification handlers take effect in the two derived
// classes, which differ only in their maps. A plain ChildButton therefore leaves clicks to the
// parent.
class ChildButton : public CWnd {
 public:
  // FALSE lets the parent see the reflected click as well, TRUE stops it at the child.
  BOOL m_exResult = FALSE;
  // Answer to the reflected colour message. 0 counts as no brush and leaves the decision to the
  // parent's default handling.
  LRESULT m_brush = 0;

 protected:
  afx_msg void OnClickedReflect() { Log("Child::Clicked(reflected)"); }
  afx_msg BOOL OnClickedReflectEx() {
    Log("Child::ClickedEx(reflected)");
    return m_exResult;
  }
  // The result 99 differs from the parent's 5 and 6, so the answer to WM_NOTIFY shows who handled
  // it.
  afx_msg void OnNotifyReflect(NMHDR* hdr, LRESULT* result) {
    Log("Child::Notify(reflected) " + std::to_string(hdr->idFrom));
    *result = 99;
  }
  // The reflected message carries a pointer to an AFX_CTLCOLOR in lParam instead of the control's
  // handle. Its hWnd has to be this very window, which the log records as "self".
  afx_msg LRESULT OnCtlColorReflect(WPARAM, LPARAM lParam) {
    auto* ctl = reinterpret_cast<AFX_CTLCOLOR*>(lParam);
    Log("Child::CtlColor type " + std::to_string(ctl->nCtlType) + (ctl->hWnd == m_hWnd ? " self" : " other"));
    return m_brush;
  }
  // Logs the receiver's control id, so a broadcast leaves one recognisable line for each window it
  // reached.
  afx_msg LRESULT OnBroadcast(WPARAM, LPARAM) {
    Log("Broadcast " + std::to_string(GetDlgCtrlID()));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

class ReflectingButton : public ChildButton {
 protected:
  DECLARE_MESSAGE_MAP()
};
class ReflectExButton : public ChildButton {
 protected:
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChildButton, CWnd)
  ON_MESSAGE(WM_APP + 77, OnBroadcast)
  ON_MESSAGE(WM_REFLECT_BASE + WM_CTLCOLOR, OnCtlColorReflect)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(ReflectingButton, ChildButton)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClickedReflect)
  ON_NOTIFY_REFLECT(kNotifyCode, OnNotifyReflect)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(ReflectExButton, ChildButton)
  ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClickedReflectEx)
END_MESSAGE_MAP()

class ParentWnd : public CWnd {
 protected:
  afx_msg void OnButtonClicked() { Log("Parent::OnButtonClicked"); }
  afx_msg void OnReflectingClicked() { Log("Parent::OnReflectingClicked"); }
  afx_msg void OnReflectExClicked() { Log("Parent::OnReflectExClicked"); }
  afx_msg void OnPlain() { Log("Parent::OnPlain"); }
  afx_msg void OnDisabled() { Log("Parent::OnDisabled"); }
  afx_msg void OnRange(UINT id) { Log("Parent::OnRange " + std::to_string(id)); }
  // Returning FALSE means the command was looked at but not taken, so routing continues and
  // WM_COMMAND ends with 0 although the handler ran.
  afx_msg BOOL OnEx(UINT id) {
    Log("Parent::OnEx " + std::to_string(id));
    return FALSE;
  }
  afx_msg void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
  // Uses three different CCmdUI calls, so that one update checks check mark, text and radio state
  // together.
  afx_msg void OnUpdateOnly(CCmdUI* ui) {
    ui->SetCheck(1);
    ui->SetText(L"Checked");
    ui->SetRadio(TRUE);
  }
  // Makes the update count as unhandled, although an entry was found and run.
  afx_msg void OnUpdateContinue(CCmdUI* ui) { ui->ContinueRouting(); }
  // Notes the message being handled, before and after a message of its own.
  afx_msg void OnCurrent() {
    const MSG* current = GetCurrentMessage();
    Log("current " + std::to_string(current->message) + " " + std::to_string(LOWORD(current->wParam)) + " " +
        (current->lParam != 0 ? "control" : "none"));
    // The nested message replaces the thread's current message while it is handled. Reading the
    // current message again afterwards shows that the outer one was restored: 273, which is
    // WM_COMMAND, and not 0.
    SendMessage(WM_NULL);
    Log("after " + std::to_string(GetCurrentMessage()->message));
  }
  afx_msg void OnNotifyButton(NMHDR* hdr, LRESULT* result) {
    Log("Parent::OnNotify " + std::to_string(hdr->idFrom));
    *result = 5;
  }
  afx_msg void OnNotifyRange(UINT id, NMHDR*, LRESULT* result) {
    Log("Parent::OnNotifyRange " + std::to_string(id));
    *result = 6;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ParentWnd, CWnd)
  ON_BN_CLICKED(kButtonId, OnButtonClicked)
  ON_BN_CLICKED(kReflectingId, OnReflectingClicked)
  ON_BN_CLICKED(kReflectExId, OnReflectExClicked)
  ON_COMMAND(kCmdPlain, OnPlain)
  ON_COMMAND(kCmdDisabled, OnDisabled)
  ON_UPDATE_COMMAND_UI(kCmdDisabled, OnUpdateDisabled)
  ON_COMMAND_RANGE(kCmdRangeFirst, kCmdRangeLast, OnRange)
  ON_COMMAND_EX(kCmdEx, OnEx)
  ON_UPDATE_COMMAND_UI(kCmdOnlyUpdate, OnUpdateOnly)
  ON_UPDATE_COMMAND_UI(kCmdContinue, OnUpdateContinue)
  ON_COMMAND(kCmdCurrent, OnCurrent)
  ON_NOTIFY(kNotifyCode, kButtonId, OnNotifyButton)
  ON_NOTIFY_RANGE(kNotifyCode, kReflectExId, kReflectExId + 5, OnNotifyRange)
END_MESSAGE_MAP()

class MfcRouting : public MfcWnd {
 protected:
  // The parent has to exist before its children. The log is cleared at the end so that a test sees
  // only what it sends itself. If an ASSERT fails here, the test body is not run.
  void SetUp() override {
    MfcWnd::SetUp();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    ASSERT_TRUE(button.Create(nullptr, L"b", WS_VISIBLE, CRect(1, 1, 20, 20), &parent, kButtonId));
    ASSERT_TRUE(reflecting.Create(nullptr, L"r", WS_VISIBLE, CRect(1, 30, 20, 50), &parent, kReflectingId));
    ASSERT_TRUE(reflectEx.Create(nullptr, L"x", WS_VISIBLE, CRect(1, 60, 20, 80), &parent, kReflectExId));
    g_log.clear();
  }
  // Destroying the parent destroys the child windows too, while the fixture's C++ objects still
  // exist to be detached from their handles.
  void TearDown() override {
    parent.DestroyWindow();
    MfcWnd::TearDown();
  }
  // Builds the message a real control would send: id in the low word, notification code in the
  // high word, window handle in lParam. The handle marks it as a control notification; menu
  // commands have 0 there.
  LRESULT Click(CWnd& control, WORD code = BN_CLICKED) {
    return parent.SendMessage(WM_COMMAND, MAKEWPARAM(control.GetDlgCtrlID(), code),
                              reinterpret_cast<LPARAM>(control.m_hWnd));
  }
  ParentWnd parent;
  ChildButton button;
  ReflectingButton reflecting;
  ReflectExButton reflectEx;
};

// The control gets the first chance through reflection. Only if it has no entry, or its _EX
// handler returns FALSE, does the parent's ON_BN_CLICKED entry run. The parent maps all three ids,
// so a missing parent line means the child stopped the message.
TEST_F(MfcRouting, ControlNotificationsReachTheParentOrAreReflected) {
  struct Case {
    const char* name;
    CWnd* control;
    BOOL exResult;
    std::vector<std::string> log;
    LRESULT result;
  };
  const std::vector<Case> cases = {
      {"plain child: parent handler", &button, FALSE, {"Parent::OnButtonClicked"}, 1},
      {"reflecting child eats it", &reflecting, FALSE, {"Child::Clicked(reflected)"}, 1},
      {"_EX child declines: parent too", &reflectEx, FALSE,
       {"Child::ClickedEx(reflected)", "Parent::OnReflectExClicked"}, 1},
      {"_EX child accepts: parent not", &reflectEx, TRUE, {"Child::ClickedEx(reflected)"}, 1},
  };
  for (const auto& c : cases) {
    g_log.clear();
    // Set for every row, though it matters only to the two that click reflectEx.
    reflectEx.m_exResult = c.exResult;
    EXPECT_EQ(Click(*static_cast<CWnd*>(c.control)), c.result) << c.name;
    EXPECT_EQ(g_log, c.log) << c.name;
  }
  g_log.clear();
  // A code nobody maps: not handled, the default procedure answers 0.
  EXPECT_EQ(Click(button, BN_DOUBLECLICKED), 0);
  EXPECT_TRUE(g_log.empty());
}

// The message a handler runs for is the thread's current message, also
// after the handler sent one of its own; outside every handler it is none.
TEST_F(MfcRouting, TheCurrentMessageIsTheOneBeingHandled) {
  EXPECT_EQ(CWnd::GetCurrentMessage()->message, 0u);
  // BN_CLICKED is 0, the same code an ON_COMMAND entry matches, so the command also arrives when a
  // control handle is given. The id is taken from wParam, not from the button, whose own id is
  // 101.
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(kCmdCurrent, BN_CLICKED), reinterpret_cast<LPARAM>(button.m_hWnd));
  parent.SendMessage(WM_COMMAND, kCmdCurrent, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"current 273 2060 control", "after 273", "current 273 2060 none",
                                             "after 273"}));
  EXPECT_EQ(CWnd::GetCurrentMessage()->message, 0u);
}

// Before a menu command runs, the update handler for the same id is asked whether it is enabled.
// OnDisabled is in the map, so the empty log for that id proves it was held back, while the answer
// 1 tells the sender that nobody else needs to look at it.
TEST_F(MfcRouting, MenuCommandsAreRoutedAfterTheirUpdateHandler) {
  struct Case {
    UINT id;
    std::vector<std::string> log;
    LRESULT result;
  };
  const std::vector<Case> cases = {
      {kCmdPlain, {"Parent::OnPlain"}, 1},
      {kCmdDisabled, {}, 1},  // disabled by its update handler: dropped, but handled
      {kCmdRangeFirst + 3, {"Parent::OnRange 2013"}, 1},
      {kCmdRangeLast, {"Parent::OnRange 2019"}, 1},
      {kCmdRangeLast + 1, {}, 0},
      {kCmdEx, {"Parent::OnEx 2030"}, 0},  // an _EX handler that declines
      {0, {}, 0},                           // id 0 is no command
  };
  for (const auto& c : cases) {
    g_log.clear();
    EXPECT_EQ(parent.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0), c.result) << c.id;
    EXPECT_EQ(g_log, c.log) << c.id;
  }
}

// The result of DoUpdate says whether an update handler took the request, not whether the element
// is enabled. For kCmdPlain it is FALSE with the element enabled, because the existing command
// handler is enough to keep it so. A check of -1 means that no handler set a check state.
TEST_F(MfcRouting, UpdateCommandUiThroughCCmdUI) {
  struct Case {
    UINT id;
    BOOL disableIfNoHandler;
    BOOL handled;
    BOOL enabled;
    int check;
  };
  const std::vector<Case> cases = {
      {kCmdDisabled, TRUE, TRUE, FALSE, -1},
      {kCmdOnlyUpdate, TRUE, TRUE, TRUE, 1},
      {kCmdPlain, TRUE, FALSE, TRUE, -1},     // a command handler and no update handler: enabled
      {9999, TRUE, FALSE, FALSE, -1},         // no handler at all: disabled
      {9999, FALSE, FALSE, TRUE, -1},         // …unless the caller keeps such elements
      {kCmdContinue, TRUE, FALSE, FALSE, -1}, // ContinueRouting: not taken, and no command handler
  };
  for (const auto& c : cases) {
    // A fresh object for each row, since enabled, check and text state would otherwise carry over
    // from the row before.
    CTestCmdUI ui;
    ui.m_nID = c.id;
    EXPECT_EQ(ui.DoUpdate(&parent, c.disableIfNoHandler), c.handled) << c.id;
    EXPECT_EQ(ui.m_bEnabled, c.enabled) << c.id;
    EXPECT_EQ(ui.m_nCheck, c.check) << c.id;
  }
  CTestCmdUI ui;
  ui.m_nID = kCmdOnlyUpdate;
  ui.DoUpdate(&parent, TRUE);
  EXPECT_TRUE(ui.m_bTextSet);
  EXPECT_EQ(ui.m_strText, CString(L"Checked"));
  EXPECT_TRUE(ui.m_bRadioSet);
  // Passing a handler info turns OnCmdMsg into a question: it fills in the target object that
  // would handle the command and returns TRUE if there is one.
  AFX_CMDHANDLERINFO info{nullptr, nullptr};
  EXPECT_TRUE(parent.OnCmdMsg(kCmdPlain, CN_COMMAND, nullptr, &info));
  EXPECT_EQ(info.pTarget, &parent);
  EXPECT_TRUE(g_log.empty());  // asking for the handler does not call it
}

// The answer to WM_NOTIFY is whatever the handler stored through its result pointer. The parent
// has no entry for id 102, so the 99 can only come from the reflecting child; 103 falls into the
// parent's range entry.
TEST_F(MfcRouting, NotificationsAndReflection) {
  struct Case {
    const char* name;
    CWnd* from;
    std::vector<std::string> log;
    LRESULT result;
  };
  const std::vector<Case> cases = {
      {"to the parent's ON_NOTIFY", &button, {"Parent::OnNotify 101"}, 5},
      {"reflected to the child", &reflecting, {"Child::Notify(reflected) 102"}, 99},
      {"parent's range entry", &reflectEx, {"Parent::OnNotifyRange 103"}, 6},
  };
  for (const auto& c : cases) {
    g_log.clear();
    // A header on the stack is enough, because SendMessage returns only after the handlers have
    // finished with it.
    NMHDR hdr{c.from->m_hWnd, static_cast<UINT_PTR>(c.from->GetDlgCtrlID()), kNotifyCode};
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)), c.result) << c.name;
    EXPECT_EQ(g_log, c.log) << c.name;
  }
}

// The various WM_CTLCOLOR messages reach the child as one reflected message, with the kind given
// as a type number: 3 for a button, 6 for a static control. A brush returned by the child becomes
// the parent's answer.
TEST_F(MfcRouting, ColourMessagesAreReflectedAsWmCtlColor) {
  button.m_brush = 0x1234;
  EXPECT_EQ(parent.SendMessage(WM_CTLCOLORBTN, 0x55, reinterpret_cast<LPARAM>(button.m_hWnd)), 0x1234);
  EXPECT_EQ(g_log, std::vector<std::string>{"Child::CtlColor type 3 self"});
  g_log.clear();
  button.m_brush = 0;  // no brush: the parent's default answers
  EXPECT_NE(parent.SendMessage(WM_CTLCOLORSTATIC, 0x55, reinterpret_cast<LPARAM>(button.m_hWnd)), 0x1234);
  EXPECT_EQ(g_log, std::vector<std::string>{"Child::CtlColor type 6 self"});
}

TEST_F(MfcRouting, TreeTextAndStyles) {
  EXPECT_EQ(parent.GetDlgItem(kButtonId), &button);
  EXPECT_EQ(button.GetParent(), &parent);
  EXPECT_EQ(button.GetOwner(), &parent);
  EXPECT_EQ(reflecting.GetTopLevelParent(), &parent);
  // Returns the previous id. From here on the old id finds no child, and the lookup by kButtonId
  // below must fail.
  EXPECT_EQ(button.SetDlgCtrlID(555), static_cast<int>(kButtonId));
  EXPECT_EQ(button.GetDlgCtrlID(), 555);
  EXPECT_EQ(parent.GetDlgItem(kButtonId), nullptr);
  button.SetWindowText(L"Grüße");
  CString text;
  button.GetWindowText(text);
  EXPECT_EQ(text, CString(L"Grüße"));
  // The length counts characters; the two non-ASCII letters count as one each.
  EXPECT_EQ(button.GetWindowTextLength(), 5);
  button.MoveWindow(10, 20, 30, 40);
  CRect rect;
  // Gives screen coordinates, which the parent converts to its client area. MoveWindow takes width
  // and height, so 10,20 with 30 by 40 ends at right 40 and bottom 60.
  button.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  EXPECT_TRUE(rect == CRect(10, 20, 40, 60)) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
  // The return value tells whether the style changed, so setting a bit that is already set gives
  // FALSE.
  EXPECT_FALSE(button.ModifyStyle(0, WS_VISIBLE));  // already there
  EXPECT_TRUE(button.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED));
  EXPECT_TRUE(button.GetStyle() & WS_BORDER);
  EXPECT_TRUE(button.ModifyStyleEx(0, WS_EX_CLIENTEDGE));
  EXPECT_TRUE(button.GetExStyle() & WS_EX_CLIENTEDGE);
  CPoint pt(0, 0);
  button.ClientToScreen(&pt);
  CPoint back = pt;
  button.ScreenToClient(&back);
  EXPECT_EQ(back, CPoint(0, 0));
  // EnableWindow reports whether the window was disabled before the call, hence FALSE for one that
  // was enabled.
  EXPECT_TRUE(button.EnableWindow(FALSE) == FALSE);  // it was enabled
  EXPECT_FALSE(button.IsWindowEnabled());
  button.ShowWindow(SW_HIDE);
  EXPECT_FALSE(button.IsWindowVisible());
}

TEST_F(MfcRouting, DescendantsAndBroadcastToThem) {
  ChildButton grandChild;
  // A child of the button, not of the parent, so finding it from the parent needs a search below
  // the first level. Its destructor removes the window before the fixture is torn down.
  ASSERT_TRUE(grandChild.Create(nullptr, L"g", WS_VISIBLE, CRect(0, 0, 5, 5), &button, 777));
  EXPECT_EQ(parent.GetDescendantWindow(777), &grandChild);
  EXPECT_EQ(parent.GetDescendantWindow(kReflectExId), &reflectEx);
  EXPECT_EQ(parent.GetDescendantWindow(4711), nullptr);
  // Created without a C++ object. A search restricted to permanent objects skips it; otherwise the
  // result is a temporary wrapper, which TearDown frees.
  HWND raw = CreateWindowExW(0, AFX_WND_CLASS, L"raw", WS_CHILD, 0, 0, 5, 5, parent, reinterpret_cast<HMENU>(888),
                             nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(parent.GetDescendantWindow(888, TRUE), nullptr);  // only permanent objects
  EXPECT_EQ(parent.GetDescendantWindow(888)->m_hWnd, raw);
  // A deep broadcast also reaches the grandchild 777, a flat one stops at the three direct
  // children. The last argument limits it to windows with permanent objects.
  for (BOOL deep : {TRUE, FALSE}) {
    g_log.clear();
    parent.SendMessageToDescendants(WM_APP + 77, 0, 0, deep, TRUE);
    // Both lists are sorted, because the order in which the windows are visited is not what is
    // tested.
    std::sort(g_log.begin(), g_log.end());
    std::vector<std::string> expected = {"Broadcast 101", "Broadcast 102", "Broadcast 103"};
    if (deep) expected.insert(expected.end(), "Broadcast 777");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(g_log, expected) << deep;
  }
}

TEST_F(MfcWnd, TimersArriveAsOnTimer) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(wnd.SetTimer(5, 10, nullptr), 5u);
  MSG msg;
  // Drops the creation messages, as the loop below runs until the log has its first entry.
  // GetMessageW waits meanwhile for the timer to fire.
  g_log.clear();
  while (g_log.empty() && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  EXPECT_EQ(g_log, std::vector<std::string>{"Derived::OnTimer 5"});
  EXPECT_TRUE(wnd.KillTimer(5));
  // The first call already removed the timer, so there is nothing left to stop.
  EXPECT_FALSE(wnd.KillTimer(5));
  wnd.DestroyWindow();
}

// ---- temporary objects ----

LRESULT RawProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // The answer 77 marks this procedure, so a test can tell whether a message reached it behind a
  // subclassing object.
  if (msg == WM_APP + 5) return 77;
  return DefWindowProcW(hwnd, msg, w, l);
}

// Registers the class on the first call only, since registering the same name twice would fail.
// The caller has to destroy the window; the class stays, and some tests call this function just
// for that.
HWND MakeRawWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RawProc;
    wc.lpszClassName = L"SonveraMfcRaw";
    RegisterClassW(&wc);
    registered = true;
  }
  return CreateWindowExW(0, L"SonveraMfcRaw", L"raw", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(MfcWnd, TemporaryObjectsLiveUntilIdleTime) {
  HWND raw = MakeRawWindow();
  ASSERT_NE(raw, nullptr);
  auto& temps = sonvera::mfc::detail::State().temporaryMap;
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  // Creates a wrapper in the temporary map. Asking again gives the same object, and the permanent
  // map stays untouched.
  CWnd* temp = CWnd::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, raw);
  EXPECT_EQ(CWnd::FromHandle(raw), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

  CWinThread thread;
  // While the lock is held, idle processing must not free wrappers that code still uses. Releasing
  // the last lock frees them at once, so temp must not be used after that.
  AfxLockTempMaps();
  EXPECT_FALSE(thread.OnIdle(1));
  EXPECT_EQ(temps.count(raw), 1u);  // locked: kept
  EXPECT_TRUE(AfxUnlockTempMaps());
  EXPECT_EQ(temps.count(raw), 0u);

  // Round 0 only updates command states; a thread's own loop stops there,
  // the application's goes on to round 1, which frees the objects.
  CWnd::FromHandle(raw);
  EXPECT_FALSE(thread.OnIdle(0));
  EXPECT_EQ(temps.count(raw), 1u);
  EXPECT_FALSE(thread.OnIdle(1));
  EXPECT_EQ(temps.count(raw), 0u);
  CWinApp app(L"MfcWndTestApp");
  CWnd::FromHandle(raw);
  // TRUE asks the message loop for another idle round; round 1 then frees the wrapper and returns
  // FALSE.
  EXPECT_TRUE(app.OnIdle(0));
  EXPECT_EQ(temps.count(raw), 1u);
  EXPECT_FALSE(app.OnIdle(1));
  EXPECT_EQ(temps.count(raw), 0u);
  EXPECT_TRUE(IsWindow(raw));  // the window itself stays
  DestroyWindow(raw);
}

// ---- subclassing ----

class SubWnd : public CWnd {
 public:
  // Counts how often the object was attached to a window through subclassing.
  int m_preSubclass = 0;
  int m_postNcDestroy = 0;

 protected:
  void PreSubclassWindow() override { ++m_preSubclass; }
  void PostNcDestroy() override { ++m_postNcDestroy; }
  // 66 can only come from this map; RawProc leaves WM_APP + 6 to the default procedure, which
  // answers 0.
  afx_msg LRESULT OnApp6(WPARAM, LPARAM) { return 66; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SubWnd, CWnd)
  ON_MESSAGE(WM_APP + 6, OnApp6)
END_MESSAGE_MAP()

TEST_F(MfcWnd, SubclassAndUnsubclass) {
  HWND raw = MakeRawWindow();
  ASSERT_NE(raw, nullptr);
  SubWnd sub;
  ASSERT_TRUE(sub.SubclassWindow(raw));
  EXPECT_EQ(sub.m_preSubclass, 1);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(raw, GWLP_WNDPROC)), AfxGetAfxWndProc());
  EXPECT_EQ(SendMessageW(raw, WM_APP + 6, 0, 0), 66);
  EXPECT_EQ(SendMessageW(raw, WM_APP + 5, 0, 0), 77);  // through DefWindowProc to the old procedure
  // A window served by the framework's procedure answers 1 to this query.
  EXPECT_EQ(SendMessageW(raw, WM_QUERYAFXWNDPROC, 0, 0), 1);
  SubWnd other;
  EXPECT_FALSE(other.SubclassWindow(raw));  // already has an object

  EXPECT_EQ(sub.UnsubclassWindow(), raw);
  EXPECT_EQ(sub.m_hWnd, nullptr);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(raw, GWLP_WNDPROC)), &RawProc);
  // With the object detached nothing maps this message any more, so the earlier 66 turns into the
  // default 0.
  EXPECT_EQ(SendMessageW(raw, WM_APP + 6, 0, 0), 0);
  EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);

  // Destroying a subclassed window detaches the object and restores the procedure.
  ASSERT_TRUE(sub.SubclassWindow(raw));
  EXPECT_TRUE(DestroyWindow(raw));
  EXPECT_EQ(sub.m_hWnd, nullptr);
  // The count is 1 after one unsubclassing and one destruction: giving a window back with
  // UnsubclassWindow does not call PostNcDestroy.
  EXPECT_EQ(sub.m_postNcDestroy, 1);

  EXPECT_FALSE(other.SubclassWindow(raw));  // gone
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(MfcWnd, CreateExWithAForeignClassSubclassesAfterCreation) {
  DestroyWindow(MakeRawWindow());  // registers the class
  SubWnd sub;
  ASSERT_TRUE(sub.CreateEx(0, L"SonveraMfcRaw", L"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // The class brings its own procedure, so CreateEx has to subclass the window, which
  // PreSubclassWindow reports. Messages without a map entry still reach RawProc, as the 77 below
  // shows.
  EXPECT_EQ(sub.m_preSubclass, 1);
  EXPECT_EQ(sub.SendMessage(WM_APP + 6), 66);
  EXPECT_EQ(sub.SendMessage(WM_APP + 5), 77);
  sub.DestroyWindow();
}

TEST_F(MfcWnd, PaintingStylesFocusAndCapture) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  // Flushes the paint pending from creation, so the counts below start from a window that is fully
  // valid.
  wnd.UpdateWindow();
  g_log.clear();
  wnd.Invalidate();
  wnd.UpdateWindow();
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Derived::OnPaint"), 1);
  g_log.clear();
  // Paints nothing, as no region is invalid. The count of 1 below therefore belongs to
  // RedrawWindow alone, which paints the part invalidated next.
  wnd.UpdateWindow();  // validated by the first paint
  CRect part(0, 0, 10, 10);
  wnd.InvalidateRect(&part);
  EXPECT_TRUE(wnd.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Derived::OnPaint"), 1);

  // Style changes with frame flags recalculate the frame; without, nothing moves.
  g_log.clear();
  EXPECT_TRUE(wnd.ModifyStyle(0, WS_BORDER));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Derived::OnNcCalcSize rects"), 0);
  // Nonzero flags lead to a reposition with a frame change, which sends WM_NCCALCSIZE in its form
  // with several rectangles. The call before it passed no flags and sent none.
  EXPECT_TRUE(wnd.ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Derived::OnNcCalcSize rects"), 1);

  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, L"o", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr));
  // Gives the focus to another window first, so that wnd has a previous owner to be told about.
  other.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &other);
  g_log.clear();
  wnd.SetFocus();  // activates the window's top level first, which moves the focus
  EXPECT_EQ(CWnd::GetFocus(), &wnd);
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "Derived::OnSetFocus from a window"), g_log.end());
  wnd.SetCapture();
  EXPECT_EQ(CWnd::GetCapture(), &wnd);
  ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  wnd.DestroyWindow();
}

TEST_F(MfcWnd, SubclassDlgItemTakesTheChildById) {
  BaseWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, L"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  DestroyWindow(MakeRawWindow());  // registers the class
  HWND raw = CreateWindowExW(0, L"SonveraMfcRaw", L"c", WS_CHILD, 0, 0, 5, 5, parent, reinterpret_cast<HMENU>(55),
                             nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  SubWnd sub;
  // No child has the id 56, so nothing is attached and the same object can be used for the next
  // call.
  EXPECT_FALSE(sub.SubclassDlgItem(56, &parent));
  ASSERT_TRUE(sub.SubclassDlgItem(55, &parent));
  EXPECT_EQ(sub.m_hWnd, raw);
  EXPECT_EQ(sub.SendMessage(WM_APP + 6), 66);
  EXPECT_EQ(sub.SendMessage(WM_APP + 5), 77);
  parent.DestroyWindow();  // takes the child with it
  EXPECT_EQ(sub.m_hWnd, nullptr);
  EXPECT_EQ(sub.m_postNcDestroy, 1);
}

// The answer depends on T, so the results 8 and 1 show that each instantiation has a message map
// with its own handler.
template <typename T>
class TemplateWnd : public CWnd {
 protected:
  afx_msg LRESULT OnApp8(WPARAM, LPARAM) { return static_cast<LRESULT>(sizeof(T)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_TEMPLATE_MESSAGE_MAP(TemplateWnd, T, CWnd)
  ON_MESSAGE(WM_APP + 8, OnApp8)
END_MESSAGE_MAP()

TEST_F(MfcWnd, TemplateMessageMaps) {
  TemplateWnd<int64_t> wide;
  TemplateWnd<char> narrow;
  ASSERT_TRUE(wide.CreateEx(0, nullptr, L"w", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  ASSERT_TRUE(narrow.CreateEx(0, nullptr, L"n", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  EXPECT_EQ(wide.SendMessage(WM_APP + 8), 8);
  EXPECT_EQ(narrow.SendMessage(WM_APP + 8), 1);
}

TEST_F(MfcWnd, RegisteredClassNamesFollowTheFramework) {
  LPCTSTR name = AfxRegisterWndClass(CS_DBLCLKS);
  ASSERT_NE(name, nullptr);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(std::wstring(name).rfind(L"Afx:", 0), 0u);
  // Copied before the function is called again, so the comparison holds even if the returned
  // pointer refers to a buffer that is reused.
  std::wstring first = name;
  EXPECT_EQ(first, std::wstring(AfxRegisterWndClass(CS_DBLCLKS)));  // same class again
  WNDCLASSW wc{};
  EXPECT_TRUE(GetClassInfoW(AfxGetInstanceHandle(), first.c_str(), &wc));
  EXPECT_EQ(wc.style, CS_DBLCLKS);
  // Another style and brush must lead to another name, or two windows with different needs would
  // share one class.
  EXPECT_NE(first, std::wstring(AfxRegisterWndClass(CS_HREDRAW, nullptr, reinterpret_cast<HBRUSH>(6))));
  DerivedWnd wnd;
  EXPECT_TRUE(wnd.CreateEx(0, first.c_str(), L"w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  // A window of a registered class is tied to its object from the first creation message on, just
  // like one of the default class.
  EXPECT_EQ(g_log[0], "Base::OnNcCreate");
  wnd.DestroyWindow();
}

// The window is destroyed while the CWnd part of the object is being destructed. The BaseWnd part
// is already gone by then, so its PostNcDestroy override and its handlers do not take part. The
// handle is copied out because the object ends with the inner scope.
TEST_F(MfcWnd, DestructorDestroysThePermanentWindow) {
  HWND h;
  {
    BaseWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, L"t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    h = wnd.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
