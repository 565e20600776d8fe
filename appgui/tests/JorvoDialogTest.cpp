/*
 * Exercises the dialog base classes on real windows built from in-memory templates, from fading
 * and key routing to skinned painting. The fixture empties the ini file and installs a recording
 * host; dialogs, handlers and tooltips note what reaches them, and the tests compare those notes.
 * Modal tests register their template as a resource and leave DoModal through a posted command,
 * sent off by the init callback or a thread timer. Modeless ones are created from the bytes and
 * destroyed by hand. Host, animation switch, tooltip factory and timer pointers are process-wide,
 * so whatever sets them has to put them back.
 */
#include "appgui/JorvoDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appgui/KeyToCommandMap.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/RoutableCmd.h"
#include "appgui/ShortcutText.h"
#include "appgui/tests/AppGuiTestSupport.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/commctrl/ToolTip.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/UniButton.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;

const std::string& IniHostPath() {
  // The folder is made on the first call only, so the manager, the fixture and the tests all mean
  // the same file.
  static const std::string path = appguitest::MakeFolder("dialogbase") + "Program.ini";
  return path;
}

// Sends the dialogs' saved window places to the test's own ini file instead of a user's.
class DialogManager : public OvConfigurationManager {
 public:
  COVIniFile OpenUserProgramIni() override { return COVIniFile(appguitest::Mapped(IniHostPath()).c_str()); }
};

class DialogFactory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    // Made on first request and never deleted, so dialogs of all tests get one manager that lives
    // until the process ends.
    static DialogManager* manager = new DialogManager;
    return manager;
  }
};

// The three help lists grow together, so one index names the topic, id and command of a single
// call. The host answers that the skin has no values, and hands out no main handler until a test
// sets one.
class RecordingHost : public IJorvoDialogHost {
 public:
  void ShowHelpTopic(CCRMHelp& help, DWORD helpId, UINT command) override {
    topics.push_back(static_cast<const wchar_t*>(help.GetHelpTopic()));
    ids.push_back(helpId);
    commands.push_back(command);
  }
  void CloseSplash() override { ++splashCloses; }
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return mainHandler; }
  std::vector<std::wstring> topics;
  std::vector<DWORD> ids;
  std::vector<UINT> commands;
  int splashCloses = 0;
  CKeyboardHandlerBase* mainHandler = nullptr;
};

// The map wants a function that fills it; this one leaves it empty, so that commands found there
// later were added by the dialog.
void NoCommands(CKeyToCommandMap&) {}

// Notes each key and answers with `take`, which lets a test tell a key that was merely offered to
// the handler from one that it consumed.
class RecordingHandler : public CKeyboardHandlerBase {
 public:
  RecordingHandler() : map(&NoCommands) {}
  explicit RecordingHandler(void (*fill)(CKeyToCommandMap&)) : map(fill) {}
  bool OnKeyDown(UINT key, UINT, UINT) override {
    downs.push_back(key);
    return take;
  }
  bool OnKeyUp(UINT key, UINT, UINT) override {
    ups.push_back(key);
    return take;
  }
  CKeyToCommandMap* GetKeyToCommandMap() override { return &map; }
  bool LoadShortcuts() override {
    ++loads;
    return true;
  }
  CKeyToCommandMap map;
  std::vector<UINT> downs, ups;
  bool take = true;
  // Counts the requests to load shortcuts, so that a test can check that the dialog asks exactly
  // once.
  int loads = 0;
};

constexpr UINT kEditId = 3001;
constexpr UINT kButtonId = 3002;

// Builds the bytes of a dialog of 200 by 150 dialog units. These units are scaled by the dialog's
// font, so tests that need pixels measure the finished window. `withEdit` also adds a button,
// which gives the focus a place that is not a text field.
std::vector<BYTE> Template(DWORD style = WS_POPUP | WS_VISIBLE, bool withEdit = false, bool withMarker = false) {
  std::vector<sonvera::win32::res::DialogItem> items;
  if (withEdit) {
    sonvera::win32::res::DialogItem edit;
    edit.id = kEditId;
    edit.windowClass = L"Edit";
    edit.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    edit.x = 4, edit.y = 4, edit.cx = 60, edit.cy = 12;
    items.push_back(edit);
    sonvera::win32::res::DialogItem button;
    button.id = kButtonId;
    button.windowClass = L"Button";
    button.title = L"Knopf";
    button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    button.x = 70, button.y = 4, button.cx = 40, button.cy = 12;
    items.push_back(button);
  }
  if (withMarker) {
    sonvera::win32::res::DialogItem marker;
    marker.id = kJorvoDialogFrameMarker;
    marker.windowClass = L"Static";
    marker.style = WS_CHILD;  // hidden: only its rectangle counts
    marker.x = 10, marker.y = 10, marker.cx = 40, marker.cy = 30;
    items.push_back(marker);
  }
  return dlgtest::DialogTemplate(style, 200, 150, std::move(items));
}

// Opens up the points the tests need: the answer for Escape, a callback at the end of the
// initialisation and a list of finished fades, where 1 stands for a fade-in and 0 for a fade-out.
class TestDialog : public CJorvoDlg {
 public:
  // The default id has no registered template, so it serves for dialogs created from bytes; a test
  // that calls DoModal passes an id it has registered.
  explicit TestDialog(UINT id = 2990) : CJorvoDlg(id, nullptr) {}
  bool CanCloseOnEscape() const override { return escapeCloses; }
  bool OnInitDone() override {
    if (onInitDone) onInitDone(this);
    return true;
  }
  void OnFadeFinished(int direction) override {
    // Noted before the base class acts on the end of the fade, so the entry is there even when
    // that closes or hides the dialog.
    finished.push_back(direction);
    CJorvoDlg::OnFadeFinished(direction);
  }
  using COVJorvoDialog::EnableHelp;
  bool escapeCloses = true;
  std::function<void(TestDialog*)> onInitDone;
  std::vector<int> finished;
};

// Thread timers that drive a modal dialog from inside its loop.
TestDialog* g_pokeDialog = nullptr;
RecordingHost* g_pokeHost = nullptr;
// Lets the timer post OK once only; it keeps ticking while the dialog fades out.
bool g_posted = false;

// A thread timer's callback runs from the message loop, so it works inside DoModal.
void CALLBACK PostOkAfterFadeIn(HWND, UINT, UINT_PTR, DWORD) {
  TestDialog* d = g_pokeDialog;
  // Exactly one finished fade and none running means that the fade-in is over and the fade-out has
  // not begun. An earlier OK would test something else.
  if (d != nullptr && d->GetSafeHwnd() != nullptr && !d->IsFading() && d->finished.size() == 1 && !g_posted) {
    g_posted = true;
    d->PostMessage(WM_COMMAND, IDOK, 0);
  }
}

// Closes the dialog once it has painted and so closed the splash.
// Until then it is invalidated on every tick, so a queued WM_PAINT comes;
// after a generous bound it closes anyway and the test fails on the count.
int g_ticks = 0;
void CALLBACK CloseAfterSplash(HWND, UINT, UINT_PTR, DWORD) {
  if (g_pokeHost == nullptr || g_pokeDialog == nullptr || g_pokeDialog->GetSafeHwnd() == nullptr) return;
  // Ticks count only while the splash is still open. With the 10 ms timer, the bound of 300 leaves
  // at least about three seconds for the paint.
  if (g_pokeHost->splashCloses > 0 || ++g_ticks > 300)
    g_pokeDialog->PostMessage(WM_COMMAND, IDOK, 0);
  else
    g_pokeDialog->Invalidate(TRUE);
}

class JorvoDialogBaseTest : public ::testing::Test {
 protected:
  // Brings the process-wide state to a known start: an ini file without entries, animation allowed
  // and this fixture's host in place.
  void SetUp() override {
    static DialogFactory factory;
    OvConfigurationManager::SetFactory(&factory);
    // The cache is flushed before the file is removed and the remembered text dropped after it, so
    // that neither a pending write nor an old text carries window places over from a former test.
    FlushIniCache(true);
    std::filesystem::remove(IniHostPath());
    ForgetIniFileText(appguitest::Mapped(IniHostPath()).c_str());
    COVJorvoDialog::SetAnimationAllowed(true);
    SetJorvoDialogHost(&host);
  }
  void TearDown() override {
    // The host is a member of the fixture, so its address must be withdrawn before the fixture is
    // destroyed.
    SetJorvoDialogHost(nullptr);
    // Set back even after a test that has switched it off and then failed halfway.
    COVJorvoDialog::SetAnimationAllowed(true);
    PumpAll();
  }
  // Creates the dialog modeless and without a parent. The caller has to destroy it, and the bytes
  // have to last for the duration of the call.
  bool Open(COVJorvoDialog& dialog, const std::vector<BYTE>& bytes) {
    return dialog.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data())) != FALSE;
  }
  COVGUIUtils utils;
  RecordingHost host;
};

// Needs no window, as the ramp is a plain function of time, duration and direction. Integer
// division rounds down: 150 * 205 / 300 is 102, plus 50 gives 152. A fade-out takes the same ramp
// away from 255, so it starts at 255 - 50 = 205, and at 250 ms 170 + 50 = 220 leaves 35, which is
// cut to 0.
TEST(JorvoDialogFade, AlphaFollowsTheRampAndCutsBelowFifty) {
  struct Case {
    DWORD elapsed;
    int duration;
    int direction;
    int alpha;
  };
  const Case cases[] = {
      {0, 300, 0, 205},     // a fade-out starts at 205
      {0, 300, 1, 50},      // a fade-in starts at 50
      {150, 300, 1, 152},   // 150*205/300 + 50
      {300, 300, 1, 255},   // the end of a fade-in is opaque
      {250, 300, 0, 0},     // 255 - 220 = 35, below 50: transparent
      {600, 300, 1, 255},   // past the end stays at 255
      {600, 300, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(COVJorvoDialog::FadeAlpha(c.elapsed, c.duration, c.direction), c.alpha)
        << c.elapsed << "/" << c.duration << " dir " << c.direction;
}

TEST_F(JorvoDialogBaseTest, FadingSwitchedOffOpensVisibleAndClosesAtOnce) {
  ASSERT_TRUE(COVJorvoDialog::LayeredWindowsAvailable());
  // Has to come before the dialog opens, because the window's layered style is already looked at
  // during the initialisation.
  COVJorvoDialog::SetAnimationAllowed(false);
  const std::vector<BYTE> bytes = Template();
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(2991), 0, bytes);
  TestDialog dialog(2991);
  dialog.EnableFade(true);
  // Both start as the opposite of what is expected, so an init callback that never ran would fail
  // the test.
  bool visibleAtInit = false, fadeStarted = true;
  dialog.onInitDone = [&](TestDialog* d) {
    // Without the layered style the window has no alpha to start from, so it is simply visible.
    visibleAtInit = (d->GetExStyle() & WS_EX_LAYERED) == 0;
    fadeStarted = d->FadeIn(100);
    // Posted, not sent: the command waits in the queue until DoModal's loop runs, after the
    // initialisation is complete.
    d->PostMessage(WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(visibleAtInit);
  EXPECT_FALSE(fadeStarted);
  // With fading refused, OK must not start a fade-out either, so no end of a fade is ever
  // reported.
  EXPECT_TRUE(dialog.finished.empty());
}

// The same template is run twice: the first dialog gets its OK before a fade has begun, the second
// one after a complete fade-in. Only the second may fade out on closing.
TEST_F(JorvoDialogBaseTest, OkBeforeAnyFadeClosesAtOnceAfterAFadeInItFadesOutThenCloses) {
  const std::vector<BYTE> bytes = Template();
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(2992), 0, bytes);
  {
    TestDialog dialog(2992);
    dialog.EnableFade(true);
    dialog.onInitDone = [](TestDialog* d) { d->PostMessage(WM_COMMAND, IDOK, 0); };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.finished.empty());  // no fade duration yet: no fade-out
  }
  {
    TestDialog dialog(2992);
    dialog.EnableFade(true);
    dialog.onInitDone = [](TestDialog* d) {
      // With fading enabled and allowed, the window is layered before the first fade starts.
      EXPECT_TRUE((d->GetExStyle() & WS_EX_LAYERED) != 0);
      EXPECT_TRUE(d->FadeIn(60));
    };
    // A thread timer posts OK once the fade-in has finished.
    g_pokeDialog = &dialog;
    // May still be true from an earlier run, and the timer would then never post OK.
    g_posted = false;
    // A timer without a window gets an id chosen by the system; this return value is what
    // KillTimer needs.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &PostOkAfterFadeIn);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ::KillTimer(nullptr, timer);
    // The dialog is local to this block, so the pointer is dropped before it goes out of scope.
    g_pokeDialog = nullptr;
    // One entry for the fade-in and one for the fade-out that OK started; DoModal returned only
    // after both.
    ASSERT_EQ(dialog.finished.size(), 2u);
    EXPECT_EQ(dialog.finished[0], 1);
    EXPECT_EQ(dialog.finished[1], 0);
    // The length given to FadeIn is kept, and it is what allows the fade-out when the dialog
    // closes.
    EXPECT_EQ(dialog.GetFadeDuration(), 60);
  }
}

// A result of -1 means that there is no dialog to end: the window is faded and hidden but keeps
// its handle, so the test has to destroy it.
TEST_F(JorvoDialogBaseTest, FadeOutWithResultMinusOneOnlyHidesTheWindow) {
  const std::vector<BYTE> bytes = Template();
  TestDialog dialog;
  dialog.EnableFade(true);
  ASSERT_TRUE(Open(dialog, bytes));
  dialog.ShowWindow(SW_SHOW);
  ASSERT_TRUE(dialog.FadeOutAndEnd(40, -1));
  // The fade advances through messages, so the queue has to be run until the end is reported.
  EXPECT_TRUE(PumpUntil([&] { return !dialog.finished.empty(); }));
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_NE(dialog.GetSafeHwnd(), nullptr);
  // Starts at a value other than the expected 0, so the zero must come from the window.
  BYTE alpha = 1;
  COLORREF key = 0;
  DWORD flags = 0;
  ASSERT_TRUE(::GetLayeredWindowAttributes(dialog.GetSafeHwnd(), &key, &alpha, &flags));
  EXPECT_EQ(alpha, 0);  // the end of a fade-out is transparent
  dialog.DestroyWindow();
}

// Zero and negative lengths are turned down and no fade starts.
TEST_F(JorvoDialogBaseTest, AFadeOfNoDurationIsRefused) {
  const std::vector<BYTE> bytes = Template();
  TestDialog dialog;
  dialog.EnableFade(true);
  ASSERT_TRUE(Open(dialog, bytes));
  EXPECT_FALSE(dialog.FadeIn(0));
  EXPECT_FALSE(dialog.FadeOutAndEnd(-5, IDOK));
  EXPECT_FALSE(dialog.IsFading());
  // A duration of 0 yields the opaque end value instead of a division by zero.
  EXPECT_EQ(COVJorvoDialog::FadeAlpha(10, 0, 1), 255);
  dialog.DestroyWindow();
}

// The inner dialog runs its whole modal loop inside the outer one's init callback, so both are
// modal at once. The top dialog must be the inner one during that time, then the outer one again,
// and null when both have ended.
TEST_F(JorvoDialogBaseTest, NestedModalDialogsNameTheInnerOneWhileItRuns) {
  const std::vector<BYTE> bytes = Template();
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(2993), 0, bytes);
  TestDialog outer(2993);
  COVJorvoDialog* topInInner = nullptr;
  COVJorvoDialog* topAfterInner = nullptr;
  outer.onInitDone = [&](TestDialog* d) {
    TestDialog inner(2993);
    inner.onInitDone = [&](TestDialog* i) {
      topInInner = COVJorvoDialog::GetTopModalDialog();
      i->PostMessage(WM_COMMAND, IDCANCEL, 0);
    };
    // Returns before the outer dialog's own loop has started; the OK posted below is handled
    // there.
    EXPECT_EQ(inner.DoModal(), IDCANCEL);
    topAfterInner = COVJorvoDialog::GetTopModalDialog();
    d->PostMessage(WM_COMMAND, IDOK, 0);
  };
  EXPECT_EQ(outer.DoModal(), IDOK);
  // The inner dialog exists only inside the callback and cannot be named here; not null and not
  // the outer one is enough to identify it.
  EXPECT_NE(topInInner, nullptr);
  EXPECT_NE(topInInner, &outer);
  EXPECT_EQ(topAfterInner, &outer);
  EXPECT_EQ(COVJorvoDialog::GetTopModalDialog(), nullptr);
}

// Builds a message as the loop would fetch it. The lParam of 1 is a repeat count of one, with no
// scan code and no Alt flag; tests that need those set lParam themselves.
MSG KeyMsg(HWND hwnd, UINT message, UINT key) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = key;
  m.lParam = 1;
  return m;
}

// HandleKeyMessage returns true when the key is used up and false when normal processing goes on.
// The test calls it directly, so no message loop has a part in the result.
TEST_F(JorvoDialogBaseTest, KeysGoToTheHandlerUnlessAnEditHasTheFocusAndEscapeFollowsCanCloseOnEscape) {
  const std::vector<BYTE> bytes = Template(WS_POPUP | WS_VISIBLE, true);
  RecordingHandler handler;
  // The handler sees keys but declines them at first, so the first key must be both noted and let
  // through.
  handler.take = false;
  TestDialog dialog;
  dialog.SetKeyboardHandler(&handler);
  ASSERT_TRUE(Open(dialog, bytes));
  HWND edit = ::GetDlgItem(dialog.GetSafeHwnd(), kEditId);
  ASSERT_NE(edit, nullptr);

  // The button takes the focus as the control that is not a text field.
  HWND button = ::GetDlgItem(dialog.GetSafeHwnd(), kButtonId);
  ::SetFocus(button);
  EXPECT_FALSE(dialog.IsTextInputFocused());
  MSG down = KeyMsg(dialog.GetSafeHwnd(), WM_KEYDOWN, 'A');
  EXPECT_FALSE(dialog.HandleKeyMessage(&down));
  EXPECT_EQ(handler.downs, std::vector<UINT>{'A'});
  handler.take = true;
  MSG up = KeyMsg(dialog.GetSafeHwnd(), WM_KEYUP, 'A');
  EXPECT_TRUE(dialog.HandleKeyMessage(&up));  // taken by the handler
  EXPECT_EQ(handler.ups, std::vector<UINT>{'A'});

  ::SetFocus(edit);
  EXPECT_TRUE(dialog.IsTextInputFocused());
  MSG typed = KeyMsg(edit, WM_KEYDOWN, 'B');
  EXPECT_FALSE(dialog.HandleKeyMessage(&typed));
  // Still only the 'A' from before: with the focus in the edit, the handler is not even asked,
  // although it would take the key.
  EXPECT_EQ(handler.downs.size(), 1u);  // the edit field keeps its keys

  // The handler declines again, so when Escape is swallowed, it is the dialog that did it.
  handler.take = false;
  struct Case {
    bool escapeCloses;
    bool focusInEdit;
    bool swallowed;
  };
  // Swallowed is always the opposite of escapeCloses; where the focus sits makes no difference.
  for (const Case c : {Case{true, true, false}, Case{true, false, false}, Case{false, true, true},
                       Case{false, false, true}}) {
    dialog.escapeCloses = c.escapeCloses;
    ::SetFocus(c.focusInEdit ? edit : button);
    MSG escape = KeyMsg(::GetFocus(), WM_KEYDOWN, VK_ESCAPE);
    EXPECT_EQ(dialog.HandleKeyMessage(&escape), c.swallowed) << c.escapeCloses << c.focusInEdit;
  }
  // A system key is not passed on here.
  MSG sys = KeyMsg(button, WM_SYSKEYDOWN, 'C');
  ::SetFocus(button);
  dialog.HandleKeyMessage(&sys);
  // The Escapes above may have been noted too, so only the entries for 'C' are counted.
  EXPECT_EQ(std::count(handler.downs.begin(), handler.downs.end(), 'C'), 0);
  dialog.DestroyWindow();
}

void RightAltCommands(CKeyToCommandMap& map) {
  // The default key names scan code 0x32 with the right Alt key, not a letter, so a message
  // matches through its lParam and not through its virtual key.
  map.Add(new CActionRoutableBtn(L"PlayListMenue", L"0x32-RAlt", 6, 4000, 0, false, 0));
}
SHORT RightAltHeld(int virtualKey) {
  // The high bit is how Windows reports a key as held. The general Alt key is reported along with
  // the right one, as it would be on a real keyboard.
  return virtualKey == VK_RMENU || virtualKey == VK_MENU ? static_cast<SHORT>(0x8000) : 0;
}

// Complements the test before: system keys normally pass the handler by, except for a combination
// that its command map knows. Both the press and the release are checked.
TEST_F(JorvoDialogBaseTest, AnAltCombinationGoesToTheHandlerOnlyWhenItsMapBindsIt) {
  const std::vector<BYTE> bytes = Template(WS_POPUP | WS_VISIBLE, true);
  RecordingHandler handler(&RightAltCommands);
  // An ini without entries names no other key, so the command keeps its default binding.
  COVIniFile none;
  ASSERT_TRUE(handler.map.Load(none, L"Test", true, false));
  handler.take = true;
  TestDialog dialog;
  dialog.SetKeyboardHandler(&handler);
  ASSERT_TRUE(Open(dialog, bytes));
  HWND button = ::GetDlgItem(dialog.GetSafeHwnd(), kButtonId);
  ::SetFocus(button);
  // The query is process-wide; the former one is kept and put back at the end of the test.
  const ShortcutKeyStateQuery previous = SetShortcutKeyStateQuery(&RightAltHeld);
  struct Case {
    UINT message, key, scan;
    bool routed;
  };
  for (const Case c : {Case{WM_SYSKEYDOWN, 'M', 0x32, true}, Case{WM_SYSKEYUP, 'M', 0x32, true},
                       Case{WM_SYSKEYDOWN, 'C', 0x2E, false}, Case{WM_SYSKEYUP, 'C', 0x2E, false}}) {
    handler.downs.clear();
    handler.ups.clear();
    MSG key = KeyMsg(button, c.message, c.key);
    // Bits 16 to 23 carry the scan code and bit 29 says that Alt is held. Scan code 0x32 gives
    // 0x20320001.
    key.lParam = static_cast<LPARAM>(1 | (c.scan << 16) | (1u << 29));
    EXPECT_EQ(dialog.HandleKeyMessage(&key), c.routed) << c.key << " " << c.message;
    const std::vector<UINT>& seen = c.message == WM_SYSKEYDOWN ? handler.downs : handler.ups;
    // The unbound combination must not reach the handler at all, not merely be declined by it.
    EXPECT_EQ(seen.size(), c.routed ? 1u : 0u) << c.key << " " << c.message;
  }
  SetShortcutKeyStateQuery(previous);
  dialog.DestroyWindow();
}

// Three dialogs without a handler of their own: a parent dialog lends its handler, a parent that
// is a plain window leads to the main window's handler, and no parent gives none.
TEST_F(JorvoDialogBaseTest, HandlerComesFromTheParentDialogOrTheMainWindowOnlyWhenModeless) {
  const std::vector<BYTE> bytes = Template();
  RecordingHandler own, main;
  // Set before all three cases, so the orphan's null comes from its missing parent and not from a
  // missing main handler.
  host.mainHandler = &main;
  TestDialog parent;
  parent.SetKeyboardHandler(&own);
  ASSERT_TRUE(Open(parent, bytes));
  TestDialog child;
  ASSERT_TRUE(child.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &parent));
  EXPECT_EQ(child.GetKeyboardHandler(), &own);
  TestDialog orphan;
  ASSERT_TRUE(Open(orphan, bytes));
  EXPECT_EQ(orphan.GetKeyboardHandler(), nullptr);  // no parent: none
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  TestDialog ofPlain;
  ASSERT_TRUE(ofPlain.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &plain));
  EXPECT_EQ(ofPlain.GetKeyboardHandler(), &main);
  // Each dialog goes before the window it was created under, because destroying an owner takes its
  // owned windows along.
  ofPlain.DestroyWindow();
  plain.DestroyWindow();
  orphan.DestroyWindow();
  child.DestroyWindow();
  parent.DestroyWindow();
}

// Three caption buttons and a close button made in the layout step and
// named for the designer, as a layout file would name them.
class CaptionDialog : public TestDialog {
 public:
  // Naming a layout file makes the dialog go through the layout step, in which MapLayoutControls
  // is called.
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\SkinGallery.ini"; }
  // The names decide the role of each button; the ids 3100 to 3103 follow the same order and come
  // back as the command ids.
  void MapLayoutControls() override {
    const wchar_t* names[] = {L"IDC_GENERALCONTROLS_BTN_MINIMIZE", L"IDC_GENERALCONTROLS_BTN_MAXIMIZE",
                              L"IDC_GENERALCONTROLS_BTN_RESTORE", L"IDC_GENERALCONTROLS_BTN_CLOSE"};
    for (int i = 0; i < 4; ++i) {
      auto button = std::make_unique<COV_UniButton>();
      // Buttons of 18 pixels, one every 20: the third one (i = 2) covers x from 50 to 68.
      const RECT r{10 + 20 * i, 2, 28 + 20 * i, 18};
      ASSERT_TRUE(button->Create(L"", WS_CHILD | WS_VISIBLE, r, this, 3100 + i));
      RegisterControl(names[i], 3100 + i, button.get(), this);
      buttons.push_back(std::move(button));
    }
  }
  // Owns the button objects, so the tests destroy the window before the dialog and this list go
  // away.
  std::vector<std::unique_ptr<COV_UniButton>> buttons;
};

// Keeps the map's order, so comparing the result also checks the order in which the commands were
// added.
std::vector<std::wstring> CommandNames(CKeyToCommandMap& map) {
  std::vector<std::wstring> names;
  for (const auto& c : map.GetCommands()) names.push_back(static_cast<const wchar_t*>(c->GetName()));
  return names;
}

TEST_F(JorvoDialogBaseTest, CaptionButtonsFollowTheWindowStyleAndGetTheirCommands) {
  COV_UniButton::RegisterWithDesigner();
  {
    const std::vector<BYTE> bytes = Template(WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    // Declared before the dialog that points at it, so it outlives the dialog.
    RecordingHandler handler;
    CaptionDialog dialog;
    dialog.SetKeyboardHandler(&handler);
    ASSERT_TRUE(Open(dialog, bytes));
    ASSERT_EQ(dialog.buttons.size(), 4u);
    EXPECT_TRUE(dialog.buttons[0]->IsWindowVisible());   // minimise
    EXPECT_TRUE(dialog.buttons[1]->IsWindowVisible());   // maximise
    // Maximise and restore share one role and are never shown together; restore waits until the
    // window is maximised.
    EXPECT_FALSE(dialog.buttons[2]->IsWindowVisible());  // restore
    EXPECT_EQ(CommandNames(handler.map),
              (std::vector<std::wstring>{L"Minimize", L"Maximize", L"Restore", L"Close"}));
    const CRoutableCmd* minimize = handler.map.FindByName(L"Minimize");
    EXPECT_STREQ(minimize->GetDefaultKey(), L"0x3c-Alt");
    EXPECT_EQ(minimize->GetTextId(), 34063u);
    // The command id is the id of the button itself, so a key press and a click lead to the same
    // command.
    EXPECT_EQ(minimize->GetCommandId(), 3100u);
    EXPECT_STREQ(handler.map.FindByName(L"Close")->GetDefaultKey(), L"0x3e-Alt");
    EXPECT_EQ(handler.loads, 1);
    EXPECT_EQ(handler.GetTargetWindow(), &dialog);
    EXPECT_EQ(handler.GetCommandWindow(), &dialog);

    // A click on maximise swaps the buttons and maximises the window.
    COV_Sender sender(static_cast<COV_UniButton*>(dialog.buttons[1].get()), 3101);
    dialog.OnClicked(sender, 0, POINT{0, 0});
    // Lets the messages of the size change run before the state is checked.
    PumpAll();
    EXPECT_TRUE(dialog.IsZoomed());
    EXPECT_FALSE(dialog.buttons[1]->IsWindowVisible());
    EXPECT_TRUE(dialog.buttons[2]->IsWindowVisible());
    dialog.DestroyWindow();
  }
  {
    const std::vector<BYTE> bytes = Template(WS_POPUP | WS_VISIBLE);
    RecordingHandler handler;
    CaptionDialog dialog;
    dialog.SetKeyboardHandler(&handler);
    ASSERT_TRUE(Open(dialog, bytes));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(dialog.buttons[static_cast<size_t>(i)]->IsWindowVisible()) << i;
    // The buttons that the window style does not call for get no command either, so their keys
    // stay unbound.
    EXPECT_EQ(CommandNames(handler.map), std::vector<std::wstring>{L"Close"});
    dialog.DestroyWindow();
  }
}

// The same id is used for both dialogs, because the id forms the key of the entry: Dialog_2994 for
// the place and Dialog_2994State for the state.
TEST_F(JorvoDialogBaseTest, WindowStateIsSavedAtDestructionAndAppliedAtTheNextOpening) {
  const std::vector<BYTE> bytes = Template();
  {
    TestDialog dialog(2994);
    dialog.EnableSaveWindowState(true, false);
    ASSERT_TRUE(Open(dialog, bytes));
    // The place is written as left, top, right, bottom, so position 40, 50 with size 300 by 200 is
    // stored as 40,50,340,250.
    dialog.SetWindowPos(nullptr, 40, 50, 300, 200, SWP_NOZORDER);
    dialog.DestroyWindow();
  }
  // The dialog writes through the cache; the flush makes a newly opened ini see the entry.
  FlushIniCache(true);
  COVIniFile ini(appguitest::Mapped(IniHostPath()).c_str());
  EXPECT_STREQ(static_cast<const wchar_t*>(ini.GetString(L"ChildWindowPos", L"Dialog_2994", L"")), L"40,50,340,250");
  // The default of -1 is neither of the states expected here, so a missing entry cannot pass for
  // state 0.
  EXPECT_EQ(ini.GetInt(L"ChildWindowPos", L"Dialog_2994State", -1), 0);
  {
    TestDialog dialog(2994);
    dialog.EnableSaveWindowState(true, false);
    ASSERT_TRUE(Open(dialog, bytes));
    RECT r = {0, 0, 0, 0};
    // Read right after opening and without a move by the test, so the values can only come from
    // the saved entry.
    dialog.GetWindowRect(&r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 300);
    // The override replaces the state written.
    dialog.SetStateOverride(true, 2);
    dialog.DestroyWindow();
  }
  FlushIniCache(true);
  COVIniFile again(appguitest::Mapped(IniHostPath()).c_str());
  // The window itself was never brought into another state; the 2 comes from the override alone.
  EXPECT_EQ(again.GetInt(L"ChildWindowPos", L"Dialog_2994State", -1), 2);
}

class ImageDialog : public TestDialog {
 public:
  // Keeps its own copy of the name, since GetBackgroundImageName hands out a pointer into it.
  explicit ImageDialog(std::wstring name) : m_name(std::move(name)) {}
  const wchar_t* GetBackgroundImageName() const override { return m_name.c_str(); }

 private:
  std::wstring m_name;
};

// Slot 1 receives the background image that a dialog names when it opens.
TEST_F(JorvoDialogBaseTest, TwoDialogsNamingOneImageShareItAndAMissingImageLeavesTheSlotEmpty) {
  const std::string folder = appguitest::MakeFolder("dialogimages");
  appguitest::WriteBmp(folder + "Back.bmp", 8, 6, [](int, int) { return RGB(10, 20, 30); });
  const std::wstring path = appguitest::Mapped(folder + "Back.bmp");
  const std::vector<BYTE> bytes = Template();
  ImageDialog a(path), b(path), missing(appguitest::Mapped(folder + "Nothing.bmp"));
  ASSERT_TRUE(Open(a, bytes));
  ASSERT_TRUE(Open(b, bytes));
  ASSERT_TRUE(Open(missing, bytes));
  ASSERT_NE(a.GetImage(1), nullptr);
  // The same pointer, not merely an equal picture: the file is loaded once for both dialogs.
  EXPECT_EQ(a.GetImage(1), b.GetImage(1));
  EXPECT_EQ(a.GetImage(1)->GetWidth(), 8);
  // A picture that cannot be loaded does not keep the dialog from opening; its slot just stays
  // null.
  EXPECT_EQ(missing.GetImage(1), nullptr);
  EXPECT_FALSE(missing.LoadImage(1, appguitest::Mapped(folder + "Nothing.bmp").c_str()));
  EXPECT_TRUE(missing.LoadImage(2, L""));  // an empty name is no failure
  a.DestroyWindow();
  b.DestroyWindow();
  missing.DestroyWindow();
}

// The message's lParam carries the help id. When it is 0 the dialog's own id is used, and the
// message returns 1 only when the request went on to the host.
TEST_F(JorvoDialogBaseTest, HelpGoesToTheHostWithTheIdPlus0x20000OnlyWhenHelpIsOn) {
  const std::vector<BYTE> bytes = Template();
  TestDialog dialog;
  ASSERT_TRUE(Open(dialog, bytes));
  EXPECT_EQ(dialog.SendMessage(WM_COMMANDHELP, 0, 0), 0);  // help off by default
  EXPECT_TRUE(host.ids.empty());
  dialog.EnableHelp(true);
  dialog.SetHelpId(120);
  EXPECT_EQ(dialog.SendMessage(WM_COMMANDHELP, 0, 0), 1);
  EXPECT_EQ(dialog.SendMessage(WM_COMMANDHELP, 0, 7), 1);
  ASSERT_EQ(host.ids.size(), 2u);
  // 120 + 131072 = 131192 from the dialog's own id; the next line has 7 + 131072 = 131079 from the
  // message.
  EXPECT_EQ(host.ids[0], 120u + 0x20000);
  EXPECT_EQ(host.ids[1], 7u + 0x20000);
  EXPECT_EQ(host.commands[0], 1u);
  // The topic is named after the base class, although the dialog here is a class derived from it.
  EXPECT_EQ(host.topics[0], L"class COVJorvoDialog");
  dialog.SetHelpId(0);
  EXPECT_EQ(dialog.SendMessage(WM_COMMANDHELP, 0, 0), 0);  // id 0: no help
  EXPECT_EQ(host.ids.size(), 2u);
  dialog.DestroyWindow();
}

// Lets the dialog erase into a bitmap and reads single pixels along the marker's rectangle. The
// marker itself is hidden, so what is found there was drawn by the dialog.
TEST_F(JorvoDialogBaseTest, EraseDrawsTheEtchedFrameAroundTheMarker) {
  const std::vector<BYTE> bytes = Template(WS_POPUP | WS_VISIBLE, false, true);
  TestDialog dialog;
  ASSERT_TRUE(Open(dialog, bytes));
  HWND marker = ::GetDlgItem(dialog.GetSafeHwnd(), kJorvoDialogFrameMarker);
  ASSERT_NE(marker, nullptr);
  RECT r = {0, 0, 0, 0};
  ::GetWindowRect(marker, &r);
  ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  RECT client = {0, 0, 0, 0};
  dialog.GetClientRect(&client);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  // Made compatible with the screen, because a new memory DC holds a monochrome bitmap and would
  // yield one without colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // A result other than 0 tells Windows that the background has been drawn.
  ASSERT_NE(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
  // Right and bottom lie just outside a rectangle, so the last column is right - 1 and the last
  // row bottom - 1. Samples are taken 5 pixels along each side, away from the corners where the
  // colours meet.
  EXPECT_EQ(::GetPixel(dc, r.left, r.top + 5), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(::GetPixel(dc, r.left + 5, r.top), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(::GetPixel(dc, r.right - 1, r.top + 5), ::GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(::GetPixel(dc, r.left + 5, r.bottom - 1), ::GetSysColor(COLOR_3DDKSHADOW));
  // The second line inwards: the right side goes from dark to a softer shadow, while the left side
  // is light in both columns.
  EXPECT_EQ(::GetPixel(dc, r.right - 2, r.top + 5), ::GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(::GetPixel(dc, r.left + 1, r.top + 5), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
  dialog.DestroyWindow();
}

// Plain labels on a skinned ground: a text static, a group box's caption
// and a check box beside its box stand on the part of the dialog's picture
// they cover (not on the system's grey face) and write in the skin's light
// text colour there; a read-only edit keeps the system's colours.
namespace labelground {

constexpr UINT kLabel = 3201, kGroup = 3202, kCheck = 3203, kReadOnly = 3204;

// One control of each kind that asks its parent for colours: three that count as labels and a
// read-only edit as the counterexample.
std::vector<BYTE> LabelsTemplate() {
  std::vector<sonvera::win32::res::DialogItem> items;
  auto add = [&](UINT id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx, short cy) {
    sonvera::win32::res::DialogItem item;
    item.id = id;
    item.windowClass = cls;
    item.title = text;
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x, item.y = y, item.cx = cx, item.cy = cy;
    items.push_back(item);
  };
  add(kLabel, L"Static", L"Spalte", SS_LEFT, 37, 23, 80, 10);
  add(kGroup, L"Button", L"Schnellsuche", BS_GROUPBOX, 10, 40, 150, 40);
  add(kCheck, L"Button", L"Maximale Trefferzahl", BS_AUTOCHECKBOX, 20, 90, 120, 10);
  add(kReadOnly, L"Edit", L"fest", ES_READONLY, 20, 110, 80, 12);
  return dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 150, std::move(items));
}

// A dark picture that changes along both axes, so that a ground drawn at
// the wrong place shows.
COLORREF GroundAt(int x, int y) { return RGB(20 + x % 40, 20 + y % 40, 60); }

// An offscreen surface for a dialog or a control to draw on. It owns its handles and gives them
// back at the end of its scope.
struct Canvas {
  Canvas(int w, int h) {
    screen = ::GetDC(nullptr);
    dc = ::CreateCompatibleDC(screen);
    bitmap = ::CreateCompatibleBitmap(screen, w, h);
    old = ::SelectObject(dc, bitmap);
  }
  // The former bitmap goes back into the DC first, because GDI does not delete a bitmap that is
  // still selected.
  ~Canvas() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
  }
  HDC screen, dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

// Brightness from 0 to 255, as the weights add up to 1000. The brightest ground, RGB(59, 59, 60),
// gives 59, far below the 170 from which a pixel counts as light.
int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

}  // namespace labelground

// The ground is drawn once by the dialog itself, then each control is drawn alone and compared
// with the part of the ground it covers. Counting pixels leaves room for text, frame and check
// box, whose exact shapes depend on the font.
TEST_F(JorvoDialogBaseTest, PlainLabelsStandOnTheSkinsGroundInItsTextColour) {
  using namespace labelground;
  TestDialog dialog(2996);
  ASSERT_TRUE(Open(dialog, LabelsTemplate()));
  RECT client{};
  dialog.GetClientRect(&client);
  COV_DIB picture;
  ASSERT_TRUE(picture.Create(client.right, client.bottom, 32, 0));
  for (int y = 0; y < client.bottom; ++y) {
    // Rows are found through the stride, which may be longer than the visible pixels.
    auto* row = reinterpret_cast<DWORD*>(picture.GetBits() + static_cast<size_t>(y) * picture.GetStride());
    for (int x = 0; x < client.right; ++x) {
      const COLORREF c = GroundAt(x, y);
      // COLORREF keeps red in the lowest byte, the picture keeps it in bits 16 to 23, so the
      // channels are put together anew. The ground at 0, 0 is RGB(20, 20, 60) and becomes
      // 0xFF14143C.
      row[x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  }
  dialog.ModifyDialogFlags(OVBDLG_FLG_CUSTOMBKGND, false);
  dialog.SetBackgroundColor(RGB(30, 34, 42));
  const RECT whole{0, 0, client.right, client.bottom};
  dialog.SetBackground(&picture, &whole, 0);
  ASSERT_NE(dialog.GetBackgroundBitmap(0), nullptr);
  // The ground as the dialog draws it, pixel by pixel.
  Canvas ground(client.right, client.bottom);
  // The CDC only borrows the canvas's handle. It is set to null after painting, or both the CDC
  // and the canvas would delete the same DC.
  CDC groundDC;
  groundDC.m_hDC = ground.dc;
  dialog.PaintBackground(&groundDC, client, nullptr, nullptr, false);
  groundDC.m_hDC = nullptr;
  // The counts of light pixels below mean text only when the ground itself is dark.
  ASSERT_LT(Luma(::GetPixel(ground.dc, client.right / 2, client.bottom / 2)), 100);

  struct Case {
    UINT id;
    int bandHeight;  // rows of the control that its caption lies in (0: all)
    int from, to;    // the caption's columns (right of a check box's box; 0: to the end)
  };
  // A group box draws only its caption's band and its frame line.
  for (const Case& c : {Case{kLabel, 0, 0, 0}, Case{kGroup, 11, 10, 60},
                        Case{kCheck, 0, ::GetSystemMetrics(SM_CXMENUCHECK) + 3, 0}}) {
    SCOPED_TRACE(c.id);
    HWND control = ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(c.id));
    ASSERT_NE(control, nullptr);
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    // The limits narrow the count to where the caption lies: for the group box the first 11 rows
    // and columns 10 to 59, for the check box the part right of its box.
    const int w = r.right - r.left, h = c.bandHeight != 0 ? c.bandHeight : r.bottom - r.top;
    // WM_PRINTCLIENT makes the control draw itself into the given DC, so neither overlapping
    // windows nor the real screen affect the result.
    Canvas shown(r.right - r.left, r.bottom - r.top);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.dc), 0);
    int same = 0, light = 0, pixels = 0;
    for (int y = 0; y < h; ++y)
      for (int x = c.from; x < (c.to != 0 ? c.to : w); ++x) {
        const COLORREF p = ::GetPixel(shown.dc, x, y);
        ++pixels;
        // The control's own 0, 0 lies at r.left, r.top of the dialog, so a ground drawn without
        // this shift would not match the picture, which changes with each pixel.
        if (p == ::GetPixel(ground.dc, r.left + x, r.top + y)) ++same;
        if (Luma(p) > 170) ++light;
      }
    // Mostly the ground, at its own place; some light text on it.
    EXPECT_GT(same * 2, pixels) << same << " of " << pixels << " pixels are the ground's";
    EXPECT_GT(light, 5) << "no light text";
    EXPECT_LT(light * 3, pixels) << "a light box";
  }
  // Another picture in the same slot: once the dialog has erased its ground
  // again, a label takes the new one.
  for (int y = 0; y < client.bottom; ++y) {
    auto* row = reinterpret_cast<DWORD*>(picture.GetBits() + static_cast<size_t>(y) * picture.GetStride());
    // Red 40, green by column, blue 10: the blue never equals the first picture's 60, so a label
    // that kept the old ground would match nowhere.
    for (int x = 0; x < client.right; ++x) row[x] = 0xFF000000u | (40u << 16) | (static_cast<DWORD>(x % 50) << 8) | 10u;
  }
  dialog.SetBackground(&picture, &whole, 0);
  Canvas erased(client.right, client.bottom);
  // Comes before the label is drawn, since the label takes over the new picture only once the
  // dialog has erased with it.
  dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc), 0);
  {
    HWND control = ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(kLabel));
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    Canvas shown(r.right - r.left, r.bottom - r.top);
    ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(shown.dc), 0);
    int same = 0, pixels = 0;
    for (int y = 0; y < r.bottom - r.top; ++y)
      for (int x = 0; x < r.right - r.left; ++x, ++pixels)
        same += ::GetPixel(shown.dc, x, y) == ::GetPixel(erased.dc, r.left + x, r.top + y);
    EXPECT_GT(same * 2, pixels) << same << " of " << pixels << " pixels are the new ground's";
  }
  // An edit is no label: it keeps the system's face.
  HWND edit = ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(kReadOnly));
  ASSERT_NE(edit, nullptr);
  RECT er{};
  ::GetClientRect(edit, &er);
  Canvas editShown(er.right, er.bottom);
  ::SendMessageW(edit, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(editShown.dc), 0);
  // Sampled near the right edge, where the short text does not reach, so the value is that of the
  // field's face.
  EXPECT_GT(Luma(::GetPixel(editShown.dc, er.right - 3, er.bottom / 2)), 150);
  dialog.DestroyWindow();
}

// The three lists grow together, one entry for each tip shown.
struct TipLog {
  int created = 0;
  DWORD classStyle = 0;
  CWnd* parent = nullptr;
  std::vector<UINT> ids;
  std::vector<CWnd*> windows;
  std::vector<CKeyboardHandlerBase*> handlers;
  int destroyed = 0;
};
// Global, because the factory is a plain function that cannot carry a test's data, and because the
// log is still read after the dialog has destroyed its tooltip.
TipLog g_tips;

class RecordingTip : public IJorvoDialogToolTip {
 public:
  bool Create(CWnd* parent, DWORD classStyle) override {
    ++g_tips.created;
    g_tips.parent = parent;
    g_tips.classStyle = classStyle;
    return true;
  }
  void ShowControlTip(UINT id, CWnd* window, CKeyboardHandlerBase* handler) override {
    g_tips.ids.push_back(id);
    g_tips.windows.push_back(window);
    g_tips.handlers.push_back(handler);
  }
  void DestroyToolTipWindow() override { ++g_tips.destroyed; }
};

IJorvoDialogToolTip* MakeRecordingTip() { return new RecordingTip; }

// Sends the request for text that a tooltip control would send to its parent. With TTF_IDISHWND
// the idFrom field is a window handle; without that flag it would be read as an id.
LRESULT AskTip(CWnd& dialog, HWND control, UINT flags) {
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = dialog.GetSafeHwnd();  // stands in for the tooltip control
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(control);
  info.hdr.code = TTN_NEEDTEXTW;
  info.uFlags = flags;
  return dialog.SendMessage(WM_NOTIFY, static_cast<WPARAM>(::GetDlgCtrlID(control)), reinterpret_cast<LPARAM>(&info));
}

TEST_F(JorvoDialogBaseTest, TooltipRequestsShowTheControlsTipThroughTheProgramsTooltip) {
  const std::vector<BYTE> bytes = Template(WS_POPUP | WS_VISIBLE, true);
  g_tips = TipLog{};
  {
    // Has to run before the factory is set: without one, a request leaves the dialog without a
    // tooltip and does no harm.
    TestDialog withoutFactory;
    ASSERT_TRUE(Open(withoutFactory, bytes));
    AskTip(withoutFactory, ::GetDlgItem(withoutFactory.GetSafeHwnd(), kEditId), TTF_IDISHWND);
    EXPECT_EQ(withoutFactory.GetToolTip(), nullptr);
    withoutFactory.DestroyWindow();
  }
  SetJorvoToolTipFactory(&MakeRecordingTip);
  RecordingHandler handler;
  TestDialog dialog;
  dialog.SetKeyboardHandler(&handler);
  ASSERT_TRUE(Open(dialog, bytes));
  HWND edit = ::GetDlgItem(dialog.GetSafeHwnd(), kEditId);
  // The tooltip is made on the first request, not when the dialog opens.
  EXPECT_EQ(AskTip(dialog, edit, TTF_IDISHWND), 0);
  EXPECT_EQ(g_tips.created, 1);
  EXPECT_EQ(g_tips.classStyle, 0x21803u);
  EXPECT_EQ(g_tips.parent, &dialog);
  AskTip(dialog, edit, 0);  // not by window: no tip
  AskTip(dialog, ::GetDlgItem(dialog.GetSafeHwnd(), kButtonId), TTF_IDISHWND);
  EXPECT_EQ(g_tips.created, 1);  // made once
  // Two entries for three requests: the one without the window flag has left none.
  ASSERT_EQ(g_tips.ids, (std::vector<UINT>{kEditId, kButtonId}));
  EXPECT_EQ(g_tips.windows[0], nullptr);  // the dialog's own handler names the keys
  EXPECT_EQ(g_tips.handlers[0], &handler);
  dialog.DestroyWindow();
  // The dialog takes its tooltip window down with itself.
  EXPECT_EQ(g_tips.destroyed, 1);

  // Without a handler of its own the dialog names itself and its handler.
  RecordingHandler main;
  host.mainHandler = &main;
  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), L"plain", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  TestDialog child;
  ASSERT_TRUE(child.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &plain));
  AskTip(child, ::GetDlgItem(child.GetSafeHwnd(), kEditId), TTF_IDISHWND);
  // The log runs on from the first dialog, so index 2 is the child's only tip.
  ASSERT_EQ(g_tips.windows.size(), 3u);
  EXPECT_EQ(g_tips.windows[2], &child);
  EXPECT_EQ(g_tips.handlers[2], &main);
  child.DestroyWindow();
  plain.DestroyWindow();
  // The fixture does not reset the factory, so later tests would otherwise get recording tooltips.
  SetJorvoToolTipFactory(nullptr);
}

TEST_F(JorvoDialogBaseTest, TheFirstPaintOfAModalDialogClosesTheSplash) {
  const std::vector<BYTE> bytes = Template();
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(2995), 0, bytes);
  TestDialog dialog(2995);
  // The counter is shared by all runs of the timer, so the bound starts anew here.
  g_ticks = 0;
  // Both pointers have to be set before DoModal, because the timer does nothing while one of them
  // is null.
  g_pokeHost = &host;
  g_pokeDialog = &dialog;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &CloseAfterSplash);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ::KillTimer(nullptr, timer);
  g_pokeDialog = nullptr;
  g_pokeHost = nullptr;
  // Exactly once: further paints must not close it again.
  EXPECT_EQ(host.splashCloses, 1);
}

// A skinned dialog's template made for the system's caption: where its
// controls start under the skin's caption bar and no layout places them,
// they move below the bar and the window grows by as much; a template that
// starts below the bar stays as it is, and so do controls a layout places
// (below).
class CaptionBarDialog : public TestDialog {
 public:
  explicit CaptionBarDialog(const wchar_t* layout) : TestDialog(2997), m_layout(layout) {}
  const wchar_t* GetLayoutFileName() const override { return m_layout; }

 private:
  // Not a copy, so the name has to outlive the dialog; the cases pass literals.
  const wchar_t* m_layout;
};

// Compares the place of OK and the height of the window with what the template alone would give.
// The expected shift is one caption bar, 24 pixels, or none.
TEST_F(JorvoDialogBaseTest, TemplateControlsUnderTheSkinsCaptionBarMoveBelowIt) {
  COV_UniButton::RegisterWithDesigner();
  struct Case {
    const char* what;
    const wchar_t* layout;  // the skin's dialog layouts
    short top;              // the template's first row (dialog units)
    bool moved;
  };
  const Case cases[] = {
      {"under the bar, no layout places it", L"Dialogs\\SleepTimerExecutionDlg.ini", 4, true},
      {"below the bar already", L"Dialogs\\SleepTimerExecutionDlg.ini", 20, false},
      {"its layout places other controls", L"Dialogs\\TippOfTheDayDlg.ini", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<sonvera::win32::res::DialogItem> items;
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) {
      sonvera::win32::res::DialogItem button;
      button.id = static_cast<WORD>(id);
      button.windowClass = L"Button";
      button.title = id == IDOK ? L"OK" : L"Abbrechen";
      button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
      // Both buttons start in the row that the case names, so that row decides whether the
      // template reaches under the bar.
      button.x = id == IDOK ? 10 : 70, button.y = c.top, button.cx = 50, button.cy = 14;
      items.push_back(button);
    }
    const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 80, std::move(items));
    CaptionBarDialog dialog(c.layout);
    ASSERT_TRUE(Open(dialog, bytes));
    HWND hwnd = dialog.GetSafeHwnd();
    const int bar = dialog.GetCaptionBarHeight();
    ASSERT_EQ(bar, 24) << "the skin's dialog template gives no caption bar";
    // Where the template puts the controls, in the dialog's pixels.
    RECT row{10, c.top, 60, c.top + 14}, whole{0, 0, 200, 80};
    // Turns dialog units into this dialog's pixels, so the expected values follow its font and are
    // not fixed numbers.
    dialog.MapDialogRect(&row);
    dialog.MapDialogRect(&whole);
    RECT ok{};
    ::GetWindowRect(::GetDlgItem(hwnd, IDOK), &ok);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&ok), 2);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // In the case with row 4, OK has to lie 24 pixels below its place in the template; in the case
    // with row 20 it stays where it is.
    EXPECT_EQ(ok.top, row.top + (c.moved ? bar : 0));
    // The layout that places controls sizes the window itself.
    if (std::wstring(c.layout).find(L"Tipp") == std::wstring::npos) {
      EXPECT_EQ(client.bottom, whole.bottom + (c.moved ? bar : 0));
    }
    // The skin's close box stays in the bar.
    CWnd* close = dialog.GetCaptionButton(32);
    ASSERT_NE(close, nullptr);
    RECT box{};
    ::GetWindowRect(close->GetSafeHwnd(), &box);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&box), 2);
    // The lower edge may touch the bar's end at 24 but not pass it: the close box is not moved
    // along with the template's controls.
    EXPECT_LT(box.bottom, bar + 1);
    dialog.DestroyWindow();
  }
}

// A layout that gives some of a template's controls their places and only
// the look to others: the placed ones stay where the layout puts them, the
// others (skinned or not) move below the caption bar, and the window grows
// only as far as they then reach below what it held before.
class PartlyPlacedDialog : public TestDialog {
 public:
  // Owns its layout name, which is put together anew for each case.
  explicit PartlyPlacedDialog(std::wstring layout) : TestDialog(2997), m_layout(std::move(layout)) {}
  const wchar_t* GetLayoutFileName() const override { return m_layout.c_str(); }
  void MapLayoutControls() override {
    // The names match the sections of the layout file. No control object is given, as the layout's
    // "create = subclass" asks for one; the label 1003 is left unregistered on purpose of the last
    // check.
    RegisterControl(L"IDOK", IDOK, nullptr, this);
    RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  }

 private:
  std::wstring m_layout;
};

TEST_F(JorvoDialogBaseTest, ALayoutsPlacedControlsKeepTheirPlacesAndTheTemplatesOthersClearTheCaptionBar) {
  COV_UniButton::RegisterWithDesigner();
  // The default skin (its dialog template and control looks) with the
  // cases' layouts beside its own.
  const std::string skin = skintest::FreshFolder("partly-placed");
  // The skin is taken from beside the running test program and copied, so the layouts written
  // below do not change the original.
  std::filesystem::copy(std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default", skin,
                        std::filesystem::copy_options::recursive);
  // The layout makes the dialog 300 pixels high; this is the base for the heights expected at the
  // end.
  const std::string head =
      "[dialog]\r\nname = PartlyPlaced\r\ntemplate = DefaultDialog\r\ncontrolTemplateFile = Controls.ini\r\n"
      "position = 0, 0, 400, 300\r\n";
  // Gives a type and a look but no position, which is what separates a skinned control from a
  // placed one.
  const std::string look = "create = subclass\r\ntype = COV_UniButton\r\ntemplate = DefaultButton\r\n";
  struct Case {
    const char* what;
    const char* okPosition;  // null: OK only takes the look
    RECT okPlace;            // where the layout puts OK (client pixels)
    int grows;               // by how many caption bars the window grows
  };
  const Case cases[] = {
      {"OK placed under the bar, above the others", "20, 8, 120, 32", {20, 8, 120, 32}, 1},
      {"OK placed at the window's foot, below the others", "20, 260, 120, 284", {20, 260, 120, 284}, 0},
      {"no control placed, two skinned", nullptr, {}, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new name for each case, so that no text remembered for an earlier layout can be used.
    const std::string name = "PartlyPlaced" + std::to_string(++n) + ".ini";
    std::string text = head + "[IDOK]\r\n" + look;
    // Appended while the section for OK is still the open one; after the next header the line
    // would belong to IDCANCEL.
    if (c.okPosition != nullptr) text += std::string("position = ") + c.okPosition + "\r\n";
    text += "[IDCANCEL]\r\n" + look;
    skintest::WriteFile(skin + "/OVGUI/Dialogs/" + name, text);

    // OK and Abbrechen in the first row (Abbrechen skinned, never placed),
    // a plain label further down.
    std::vector<sonvera::win32::res::DialogItem> items;
    for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), 1003u}) {
      sonvera::win32::res::DialogItem item;
      item.id = static_cast<WORD>(id);
      item.windowClass = id == 1003u ? L"Static" : L"Button";
      item.title = id == IDOK ? L"OK" : id == IDCANCEL ? L"Abbrechen" : L"Zielordner:";
      item.style = WS_CHILD | WS_VISIBLE | (id == 1003u ? SS_LEFT : WS_TABSTOP | BS_PUSHBUTTON);
      item.x = id == IDCANCEL ? 70 : 10, item.y = id == 1003u ? 40 : 4, item.cx = 50, item.cy = 14;
      items.push_back(item);
    }
    const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_POPUP | WS_VISIBLE, 200, 80, std::move(items));
    const OvOSAL::OvString previous = GetSkinSubPath(nullptr);
    SetCurrentSkinFolder(skintest::WinFolder(skin).c_str());
    PartlyPlacedDialog dialog(L"Dialogs\\" + sonvera::win32::Utf8ToWide(name));
    // Kept in a variable and checked only after the skin folder is restored, because ASSERT leaves
    // the test at once and later tests would run with the temporary skin.
    const bool opened = Open(dialog, bytes);
    SetCurrentSkinFolder(previous);
    ASSERT_TRUE(opened);
    HWND hwnd = dialog.GetSafeHwnd();
    const int bar = dialog.GetCaptionBarHeight();
    ASSERT_EQ(bar, 24) << "the skin's dialog template gives no caption bar";
    auto placeOf = [&](int id) {
      RECT r{};
      ::GetWindowRect(::GetDlgItem(hwnd, id), &r);
      ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    // The template's places for the first row and the label, repeated here in dialog units to be
    // turned into pixels.
    RECT firstRow{10, 4, 60, 18}, label{10, 40, 60, 54};
    dialog.MapDialogRect(&firstRow);
    dialog.MapDialogRect(&label);
    const RECT ok = placeOf(IDOK), cancel = placeOf(IDCANCEL), shown = placeOf(1003);
    if (c.okPosition != nullptr) {
      EXPECT_EQ(ok.left, c.okPlace.left);
      EXPECT_EQ(ok.top, c.okPlace.top);
      EXPECT_EQ(ok.bottom, c.okPlace.bottom);
    } else {
      // Without a position, OK is treated like the controls that the layout does not place.
      EXPECT_EQ(ok.top, firstRow.top + bar);
    }
    EXPECT_EQ(cancel.top, firstRow.top + bar) << "a control the layout only skins stays under the bar";
    EXPECT_EQ(shown.top, label.top + bar) << "a control the layout does not name stays under the bar";
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // 300 + 24 = 324 where the moved controls reach lower than anything before. In the second case
    // OK already ends at 284, below the moved label, so the height stays 300.
    EXPECT_EQ(client.bottom, 300 + c.grows * bar);
    dialog.DestroyWindow();
  }
}

}  // namespace
