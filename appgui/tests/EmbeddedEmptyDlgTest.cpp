// The empty-state panels of the library view: created from their templates
// and the default skin's layouts under the headless window layer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "appgui/tests/ScriptedDropSource.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/GraphicalEntities.h"
#include "skin/treelist/MarkupText.h"

using namespace infodlg_test;

namespace {

// Drives the empty-state container inside a main window and checks which panel exists, where it
// lies, what its markup draws and where dropped data goes. SetUp gives each test a new hidden
// container; ShowPanel then makes a panel by kind, and the getter of a panel that was replaced or
// removed returns null. Links read their addresses from a static map that a test fills before the
// panel is made, and drops are observed through a counting handler. The variable is set during
// static initialisation, ahead of the first window, and a value already in the environment wins
// because the overwrite argument is 0.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

// Held in a static because the reader is installed as a plain function pointer and cannot capture
// a fixture member. SetUp empties it, so no test sees the entries of another.
std::map<std::wstring, std::wstring>& WebSettings() {
  static std::map<std::wstring, std::wstring> values;
  return values;
}

std::wstring ReadWebSetting(const wchar_t* section, const wchar_t* key) {
  // A foreign section reads as empty, just like a missing key.
  if (std::wstring(section) != L"WEB") return {};
  auto it = WebSettings().find(key);
  return it != WebSettings().end() ? it->second : std::wstring();
}

// The counts never delete the object, so a handler can live on a test's stack and its refs can
// still be read after the last Release.
class CountingHandler : public IJorvoListDropHandler {
 public:
  LONG AddRef() override { return ++refs; }
  LONG Release() override { return --refs; }
  // Accepts with copy whatever reaches it; the drag loop test expects this same effect back as the
  // result of the whole drag.
  HRESULT OnDragOverData(COvDataObject_Jorvo* data, DWORD, POINT, DROPEFFECT* effect) override {
    ++dragOvers;
    last = data;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT OnDropData(COvDataObject_Jorvo* data, DROPEFFECT, POINT) override {
    ++drops;
    last = data;
    return S_OK;
  }
  LONG refs = 0;
  int dragOvers = 0, drops = 0;
  // Kept only to compare identity with the test's own object; no reference is taken.
  COvDataObject_Jorvo* last = nullptr;
};

class EmbeddedEmptyDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static because its address is handed over and TearDown does not take it back.
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ::OleInitialize(nullptr);  // as the application does at start
    ASSERT_TRUE(view.Make());
    dlg = std::make_unique<CEmbeddedEmptyDlg>(&view);
    ASSERT_TRUE(dlg->Create(CEmbeddedEmptyDlg::IDD, &view));
    // Starting hidden makes a visible container proof that ShowPanel showed it.
    dlg->ShowWindow(SW_HIDE);
    WebSettings().clear();
    // Without a reader the links find no address. The pointer is static state, so it is reset here
    // and again in TearDown.
    CStaticUrl::SetWebSettingsReader(nullptr);
  }
  void TearDown() override {
    // The drop test destroys the window and resets dlg itself, hence both checks. The container
    // goes before the view, its parent.
    if (dlg && dlg->GetSafeHwnd() != nullptr) dlg->DestroyWindow();
    dlg.reset();
    if (view.GetSafeHwnd() != nullptr) view.DestroyWindow();
    CStaticUrl::SetWebSettingsReader(nullptr);
    // Runs the messages left by the destruction while OLE is still initialised.
    Pump();
    ::OleUninitialize();
  }
  bool ContainerVisible() const { return ::IsWindowVisible(dlg->GetSafeHwnd()) != FALSE; }
  // The panel's offset inside the container's client area.
  static POINT OffsetIn(CWnd& container, CWnd& panel) {
    CRect r;
    panel.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so the container's client origin is mapped to
    // the screen too and subtracted: a panel at screen x 130 in a container whose client area
    // starts at 100 gives 30.
    POINT origin{0, 0};
    ::ClientToScreen(container.GetSafeHwnd(), &origin);
    return POINT{r.left - origin.x, r.top - origin.y};
  }
  void ExpectCentred(CWnd& panel) {
    CRect client, r;
    dlg->GetClientRect(&client);
    panel.GetWindowRect(&r);
    const POINT at = OffsetIn(*dlg, panel);
    // Integer division drops the half pixel, so an odd remainder leaves the extra pixel on the
    // right: a client width of 333 and a panel width of 300 give 16, with 17 beyond the panel.
    EXPECT_EQ(at.x, (client.Width() - r.Width()) / 2);
    EXPECT_EQ(at.y, (client.Height() - r.Height()) / 2);
  }

  // Declared first, so it is constructed before the view and the container and destroyed after
  // them.
  COVGUIUtils utils;  // the skin's option-name table among others
  MainWindow view;
  std::unique_ptr<CEmbeddedEmptyDlg> dlg;
};

TEST_F(EmbeddedEmptyDlgTest, OnePanelAtATimeAndTheContainerShowsWithIt) {
  EXPECT_FALSE(ContainerVisible());
  dlg->ShowPanel(1, 1);
  ASSERT_NE(dlg->GetFavouriteSongsPanel(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(dlg->GetFavouriteSongsPanel()->GetSafeHwnd()));
  EXPECT_TRUE(ContainerVisible());

  dlg->ShowPanel(2, 1);
  // Showing another kind removes the previous panel, so a panel pointer must be fetched again
  // after a switch.
  EXPECT_EQ(dlg->GetFavouriteSongsPanel(), nullptr);
  ASSERT_NE(dlg->GetMyPlaylistsPanel(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(dlg->GetMyPlaylistsPanel()->GetSafeHwnd()));
  EXPECT_TRUE(ContainerVisible());
  EXPECT_EQ(dlg->GetCurrentKind(), 2);

  // An unknown kind shows nothing and leaves the panels alone.
  CEmptyDlgMyPlaylists* before = dlg->GetMyPlaylistsPanel();
  dlg->ShowPanel(5, 1);
  // Comparing the pointer, not just the kind, shows that the panel was left in place rather than
  // removed.
  EXPECT_EQ(dlg->GetMyPlaylistsPanel(), before);
  EXPECT_TRUE(ContainerVisible());
  dlg->HidePanels(7);
  EXPECT_EQ(dlg->GetMyPlaylistsPanel(), before);

  dlg->ShowPanel(3, 1);
  EXPECT_EQ(dlg->GetMyPlaylistsPanel(), nullptr);
  ASSERT_NE(dlg->GetLirumDrivePanel(), nullptr);

  // Removing all with a panel present hides the container ...
  dlg->ShowPanel(0, 0);
  EXPECT_EQ(dlg->GetLirumDrivePanel(), nullptr);
  EXPECT_FALSE(ContainerVisible());
  // ... without one it does not.
  dlg->ShowWindow(SW_SHOWNOACTIVATE);
  // The call before hid the container, so it was shown again by hand; this removal finds no panel
  // and must therefore leave the visibility alone.
  dlg->ShowPanel(0, 0);
  EXPECT_TRUE(ContainerVisible());
}

TEST_F(EmbeddedEmptyDlgTest, TheCurrentPanelStaysCentredAfterAResize) {
  dlg->ShowPanel(1, 1);
  CEmptyDlgFavouriteSongs* panel = dlg->GetFavouriteSongsPanel();
  ASSERT_NE(panel, nullptr);
  ExpectCentred(*panel);
  // The container shrinks and then grows again, and odd sizes such as 333 by 211 bring in the
  // rounding of ExpectCentred.
  for (SIZE size : {SIZE{900, 700}, SIZE{333, 211}, SIZE{1201, 655}}) {
    // SWP_NOMOVE makes the zeros for the position count for nothing; only the size changes.
    dlg->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ExpectCentred(*panel);
  }
  // The panel comes directly after the background frame in the window order
  // (the frame paints only its border band, the panel shows inside it).
  HWND frame = ::GetDlgItem(dlg->GetSafeHwnd(), CEmbeddedEmptyDlg::IDC_EMPTY_FRAME);
  ASSERT_NE(frame, nullptr);
  // GW_HWNDNEXT steps down the Z order, so the frame lies directly above the panel and a sibling
  // between them would fail here.
  EXPECT_EQ(::GetWindow(frame, GW_HWNDNEXT), panel->GetSafeHwnd());
}

TEST_F(EmbeddedEmptyDlgTest, InANarrowContainerThePanelAndItsTextsFitItsWidth) {
  dlg->ShowPanel(2, 1);
  CEmptyDlgMyPlaylists* panel = dlg->GetMyPlaylistsPanel();
  ASSERT_NE(panel, nullptr);
  CRect natural;
  panel->GetWindowRect(&natural);
  // Guards the loop below: 280 and 200 test the narrowing only if the panel is naturally wider
  // than both.
  ASSERT_GT(natural.Width(), 300);
  // Gives a control's rectangle in the panel's client coordinates, mapping both corners from the
  // screen. It reads the panel's place at the time of the call, so it stays right after each
  // resize.
  const auto inPanel = [&](CMarkupStatic& control) {
    RECT r{};
    ::GetWindowRect(control.GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, panel->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT headline = inPanel(panel->Headline());
  // Two narrow widths come first, then one with 100 pixels to spare, which shows that the panel
  // recovers from having been narrowed.
  for (const int width : {280, 200, natural.Width() + 100}) {
    dlg->SetWindowPos(nullptr, 0, 0, width, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    dlg->GetClientRect(&client);
    RECT r{};
    ::GetWindowRect(panel->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, dlg->GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    // The panel lies inside the container, centred; never wider than made.
    EXPECT_GE(r.left, 0) << width;
    EXPECT_LE(r.right, client.right) << width;
    EXPECT_LE(r.right - r.left, natural.Width()) << width;
    // One pixel of difference is allowed because an odd remainder cannot be halved: 281 minus 200
    // leaves 40 on one side and 41 on the other.
    EXPECT_LE(std::abs((r.left - client.left) - (client.right - r.right)), 1) << width;
    // The headline and the text end inside the panel, the headline at
    // its own place and height.
    for (CMarkupStatic* control : {&panel->Headline(), &panel->Text()}) {
      const RECT c = inPanel(*control);
      EXPECT_GE(c.left, 0) << width;
      EXPECT_LE(c.right, r.right - r.left) << width;
      // A control squeezed to nothing would pass the two bounds above, so some width is demanded
      // as well.
      EXPECT_GT(c.right - c.left, 0) << width;
    }
    const RECT h = inPanel(panel->Headline());
    EXPECT_EQ(h.left, headline.left) << width;
    EXPECT_EQ(h.bottom - h.top, headline.bottom - headline.top) << width;
    // Only with room to spare must the right edge be back where it began; in the narrow passes it
    // may move in.
    if (width > natural.Width()) { EXPECT_EQ(h.right, headline.right); }
  }
}

TEST_F(EmbeddedEmptyDlgTest, PanelTextsAreWellFormedMarkupAndParsed) {
  dlg->ShowPanel(1, 1);
  CEmptyDlgFavouriteSongs* fav = dlg->GetFavouriteSongsPanel();
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(fav->Headline().GetWindowTextLength() > 0, true);
  CString headline;
  fav->Headline().GetWindowText(headline);
  // The window text is the plain text without tags, while GetMarkup below returns the source.
  EXPECT_STREQ(headline.GetString(), L"IHRE LIEBLINGSSONGS");
  // The strings are copied, as the next ShowPanel removes the panel they come from.
  std::vector<std::wstring> texts = {fav->Headline().GetMarkup(), fav->Text().GetMarkup()};
  dlg->ShowPanel(2, 1);
  texts.push_back(dlg->GetMyPlaylistsPanel()->Headline().GetMarkup());
  texts.push_back(dlg->GetMyPlaylistsPanel()->Text().GetMarkup());
  dlg->ShowPanel(3, 1);
  texts.push_back(dlg->GetLirumDrivePanel()->Text().GetMarkup());
  for (const std::wstring& text : texts) {
    ASSERT_FALSE(text.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(text.rfind(L"<textblock", 0), 0u);
    // The markup is read with every "&" escaped first, so that is the XML
    // xmllint judges.
    std::wstring asRead;
    // An ampersand that begins a reference is escaped too: "&lt;" turns into "&amp;lt;" and so
    // stays literal text.
    for (wchar_t c : text) asRead += c == L'&' ? std::wstring(L"&amp;") : std::wstring(1, c);
    const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "-"}, sonvera::win32::WideToUtf8(asRead));
    // Tells a tool that could not be run from markup that it rejected.
    ASSERT_TRUE(lint.started);
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
  }
  CString text;
  dlg->GetLirumDrivePanel()->Text().GetWindowText(text);
  EXPECT_NE(std::wstring(text.GetString()).find(L"DEINE SONGS"), std::wstring::npos);
  ASSERT_NE(dlg->GetLirumDrivePanel()->Text().GetDocument(), nullptr);
  EXPECT_NE(dlg->GetLirumDrivePanel()->Text().GetDocument()->GetRun(), nullptr);
}

// Every string of a parsed markup run, in order.
void CollectRunText(const ::markup::GraphicalEntityPtr& entity, std::wstring& out) {
  // A null entity adds nothing, so callers may pass a run without checking it.
  if (!entity) return;
  // A node's own string goes in before those of its children, which keeps the reading order.
  if (auto s = std::dynamic_pointer_cast<::markup::SimpleString>(entity)) out += s->GetText();
  for (int i = 0; i < entity->GetChildCount(); ++i) CollectRunText(entity->GetChild(i), out);
}

TEST_F(EmbeddedEmptyDlgTest, ThePlaylistPanelShowsItsAmpersandAsAPlainCharacter) {
  dlg->ShowPanel(2, 1);
  CEmptyDlgMyPlaylists* panel = dlg->GetMyPlaylistsPanel();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->Text().GetDocument(), nullptr);
  std::wstring drawn;
  CollectRunText(panel->Text().GetDocument()->GetRun(), drawn);
  EXPECT_NE(drawn.find(L"Drag & Drop"), std::wstring::npos) << sonvera::win32::WideToUtf8(drawn);
  EXPECT_EQ(drawn.find(L"&amp;"), std::wstring::npos) << sonvera::win32::WideToUtf8(drawn);
  // The window text is the same plain text.
  CString plain;
  panel->Text().GetWindowText(plain);
  const std::wstring window(plain.GetString());
  EXPECT_NE(window.find(L"Erstellen Sie hier per Drag & Drop aus Ihrer Musiksammlung"), std::wstring::npos)
      << sonvera::win32::WideToUtf8(window);
  // No panel text carries a character reference, which would be shown
  // as written (each panel is read while it is the one shown).
  std::vector<std::wstring> shown;
  const auto read = [&shown](CMarkupStatic& control) {
    // The entry is added before the document is looked at, so a control without one leaves an
    // empty string and fails the check below instead of going unnoticed.
    shown.emplace_back();
    CollectRunText(control.GetDocument() ? control.GetDocument()->GetRun() : nullptr, shown.back());
  };
  read(panel->Headline());
  read(panel->Text());
  dlg->ShowPanel(1, 1);
  ASSERT_NE(dlg->GetFavouriteSongsPanel(), nullptr);
  read(dlg->GetFavouriteSongsPanel()->Headline());
  read(dlg->GetFavouriteSongsPanel()->Text());
  dlg->ShowPanel(3, 1);
  ASSERT_NE(dlg->GetLirumDrivePanel(), nullptr);
  read(dlg->GetLirumDrivePanel()->Text());
  for (const std::wstring& text : shown) {
    EXPECT_FALSE(text.empty());
    // The last entry covers decimal and hexadecimal references alike, such as "&#38;" and
    // "&#x26;".
    for (const wchar_t* reference : {L"&amp;", L"&lt;", L"&gt;", L"&quot;", L"&#"})
      EXPECT_EQ(text.find(reference), std::wstring::npos) << sonvera::win32::WideToUtf8(text);
  }
}

// Pixels of the static's own drawing in exactly the colour.
int PixelsOf(CMarkupStatic& control, COLORREF colour) {
  const auto size = control.GetSize();
  // The canvas starts opaque black, so pixels the control leaves untouched match neither of the
  // colours asked for.
  skintest::Canvas canvas(size.cx, size.cy, 0xFF000000);
  CDC* dc = CDC::FromHandle(canvas.dc());
  control.GetLook()->Invalidate(&control);
  control.Draw(dc);
  // The control has drawn into its own memory surface; only this copy brings the pixels to the
  // canvas, where they can be counted.
  control.GetMemoryRC()->BlitWith(dc, RECT{0, 0, size.cx, size.cy}, 0, 255);
  int count = 0;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) count += (canvas.At(x, y) & 0xFFFFFF) == colour;
  return count;
}

TEST_F(EmbeddedEmptyDlgTest, TheMarkupIsDrawnInItsColours) {
  dlg->ShowPanel(1, 1);
  CEmptyDlgFavouriteSongs* fav = dlg->GetFavouriteSongsPanel();
  ASSERT_NE(fav, nullptr);
  // Each text is checked for its own colour and for the absence of the other's, so swapped colours
  // would fail too.
  EXPECT_GT(PixelsOf(fav->Headline(), RGB(0xFF, 0xBC, 0x50)), 30);
  EXPECT_EQ(PixelsOf(fav->Headline(), RGB(0x46, 0x50, 0x50)), 0);
  EXPECT_GT(PixelsOf(fav->Text(), RGB(0x46, 0x50, 0x50)), 30);
  EXPECT_EQ(PixelsOf(fav->Text(), RGB(0xFF, 0xBC, 0x50)), 0);
}

TEST_F(EmbeddedEmptyDlgTest, ALinkWithoutItsWebSettingIsHiddenAndTheTextStays) {
  // Not connected: no address for either link.
  dlg->ShowPanel(3, 1);
  CEmptyDlgLirumDrive* panel = dlg->GetLirumDrivePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(::IsWindowVisible(panel->LinkLirum().GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(panel->LinkMobile().GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(panel->Text().GetSafeHwnd()));
  EXPECT_FALSE(panel->Text().GetMarkup().empty());

  // The panel is removed before the settings change, so that the next ShowPanel makes a new one
  // that reads them.
  dlg->ShowPanel(0, 0);
  CStaticUrl::SetWebSettingsReader(&ReadWebSetting);
  WebSettings()[L"LirumPlayerWeb"] = L"https://www.lirum.example/";
  dlg->ShowPanel(3, 1);
  panel = dlg->GetLirumDrivePanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(::IsWindowVisible(panel->LinkLirum().GetSafeHwnd()));
  EXPECT_STREQ(panel->LinkLirum().GetUrl().GetString(), L"https://www.lirum.example/");
  EXPECT_EQ(panel->LinkLirum().GetTextColor(), RGB(255, 180, 0));  // from JorvoURLCtrl.ini
  // Each link is judged by its own settings: the address of the first does not bring up the
  // second.
  EXPECT_FALSE(::IsWindowVisible(panel->LinkMobile().GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(panel->Text().GetSafeHwnd()));

  // A title alone is enough.
  dlg->ShowPanel(0, 0);
  WebSettings()[L"LirumPlayerWebMobile_Title"] = L"mobilen Apps";
  dlg->ShowPanel(3, 1);
  EXPECT_TRUE(::IsWindowVisible(dlg->GetLirumDrivePanel()->LinkMobile().GetSafeHwnd()));
  EXPECT_STREQ(dlg->GetLirumDrivePanel()->LinkMobile().GetTitle().GetString(), L"mobilen Apps");
}

TEST_F(EmbeddedEmptyDlgTest, OnlyThePlayersOwnDataGoesToTheDropHandler) {
  EXPECT_TRUE(dlg->IsRegistered());
  COvDataObject_Jorvo own;
  COleDataSource foreign;
  // Starts as copy so that a refusal which writes DROPEFFECT_NONE can be seen; it is set back
  // below for the same reason.
  DROPEFFECT effect = DROPEFFECT_COPY;
  // No handler yet.
  EXPECT_EQ(dlg->OnDropTargetDrop(own.GetInterface(), &effect, POINT{5, 5}), E_FAIL);

  CountingHandler handler;
  dlg->SetDropHandler(&handler);
  // The container holds one reference of its own for as long as the handler is set.
  EXPECT_EQ(handler.refs, 1);
  EXPECT_EQ(dlg->OnDropTargetDragOver(foreign.GetInterface(), 0, POINT{5, 5}, &effect), E_FAIL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(dlg->OnDropTargetDrop(foreign.GetInterface(), &effect, POINT{5, 5}), E_FAIL);
  EXPECT_EQ(dlg->OnDropTargetDrop(nullptr, &effect, POINT{5, 5}), E_FAIL);
  EXPECT_EQ(handler.drops + handler.dragOvers, 0);

  EXPECT_EQ(dlg->OnDropTargetDragOver(own.GetInterface(), 0, POINT{5, 5}, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(dlg->OnDropTargetDrop(own.GetInterface(), &effect, POINT{5, 5}), S_OK);
  EXPECT_EQ(handler.drops, 1);
  // The handler gets the very object behind the interface, not a copy or a wrapper.
  EXPECT_EQ(handler.last, &own);

  // Any value but 0 would do; it shows that the call writes the zone although it answers S_FALSE.
  int zone = 7;
  EXPECT_EQ(dlg->OnDropTargetQueryZone(POINT{5, 5}, &zone), S_FALSE);
  EXPECT_EQ(zone, 0);

  CountingHandler second;
  dlg->SetDropHandler(&second);
  // Setting another handler gives back the reference to the old one.
  EXPECT_EQ(handler.refs, 0);
  EXPECT_EQ(second.refs, 1);
  // The order matters: destroying the window ends the drop registration, while the handler is let
  // go at the latest with the container object. Both happen here because the handler is gone from
  // the stack by the time TearDown runs.
  dlg->DestroyWindow();
  EXPECT_FALSE(dlg->IsRegistered());  // revoked while the window still existed
  dlg.reset();
  EXPECT_EQ(second.refs, 0);  // released with the container
}

// The whole way through the drag loop: the container's window is an OLE
// drop target, and the player's own data reaches the handler.
TEST_F(EmbeddedEmptyDlgTest, ADragOfThePlayersDataOverThePanelDropsIntoTheHandler) {
  dlg->ShowPanel(1, 1);
  CountingHandler handler;
  dlg->SetDropHandler(&handler);
  CRect r;
  dlg->GetFavouriteSongsPanel()->GetWindowRect(&r);
  const POINT over{r.left + r.Width() / 2, r.top + r.Height() / 2};
  CRect viewRect;
  view.GetWindowRect(&viewRect);
  const POINT start{viewRect.left + 5, viewRect.top + 5};

  auto drag = [&](IDataObject* data) {
    DWORD effect = 0;
    const HRESULT hr = appguitest::DragAndDrop(data, start, over, &Pump, &effect);
    return std::make_pair(hr, effect);
  };

  COleDataSource foreign;
  const auto refused = drag(foreign.GetInterface());
  // A drop on a target that refuses the data ends the loop as cancelled.
  EXPECT_EQ(refused.first, DRAGDROP_S_CANCEL);
  EXPECT_EQ(handler.drops + handler.dragOvers, 0);

  COvDataObject_Jorvo own;
  const auto dropped = drag(own.GetInterface());
  EXPECT_EQ(dropped.first, DRAGDROP_S_DROP);
  EXPECT_EQ(dropped.second, static_cast<DWORD>(DROPEFFECT_COPY));
  // The loop may report the pointer over the target any number of times, but it drops once.
  EXPECT_GE(handler.dragOvers, 1);
  EXPECT_EQ(handler.drops, 1);
  EXPECT_EQ(handler.last, &own);
  // The handler dies with this test's stack while the container lives until TearDown, so the
  // container must release it now.
  dlg->SetDropHandler(nullptr);
}

}  // namespace
