// Link controls: what a link may open (web addresses, files inside the
// program folder), the link static's help forms and help files, and the
// pop-up of help texts.
#include "appgui/LinkCtrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/HelpText.h"
#include "appgui/JorvoDialog.h"
#include "appgui/StaticUrl.h"
#include "config/CRMTrackers.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

// The fixtures create files under host paths, while the link code works on Windows paths; this
// gives the Windows form of the same file.
std::wstring Windows(const fs::path& host) { return sonvera::win32::HostToMappedPath(host.string()); }

// Builds a small tree for each test: the program folder with one help file, a sibling folder with
// a similar name, and a file next to both.
class LinkTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(sonvera::testing::TestRoot()) / "links";
    // Leftovers of an earlier run must go: creating the symlink out.txt fails if it already
    // exists.
    fs::remove_all(root);
    fs::create_directories(root / "prog" / "help");
    // Shares its first characters with "prog", so comparing path text without looking for a
    // separator would accept it.
    fs::create_directories(root / "prog-other");
    std::ofstream(root / "prog" / "help" / "a.txt") << "a";
    std::ofstream(root / "outside.txt") << "o";
    program = Windows(root / "prog");
  }
  fs::path root;
  std::wstring program;
};

TEST_F(LinkTargetTest, WebAddressesAreOpenedAndOtherSchemesRefused) {
  struct Case {
    const wchar_t* target;
    const wchar_t* opened;  // empty: refused
  } cases[] = {
      {L"https://example.org/a?b=c", L"https://example.org/a?b=c"},
      {L"HTTP://example.org", L"HTTP://example.org"},
      {L"  http://example.org  ", L"http://example.org"},
      {L"www.example.org", L"http://www.example.org"},
      {L"javascript:alert(1)", L""},
      {L"JavaScript:alert(1)", L""},
      {L"file:///etc/passwd", L""},
      {L"mailto:someone@example.org", L""},
      {L"ftp://example.org", L""},
      {L"http://", L""},
      {L"https://exa\nmple.org", L""},
      {L"", L""},
  };
  // The target is printed on failure because the rows share one expectation, and the loop goes on
  // to the remaining rows.
  for (const Case& c : cases) EXPECT_EQ(ResolveLinkTarget(c.target, program), c.opened) << c.target;
}

TEST_F(LinkTargetTest, PathsMustStayInsideTheProgramFolder) {
  const std::wstring inside = program + L"\\help\\a.txt";
  EXPECT_EQ(ResolveLinkTarget(inside, program), inside);
  EXPECT_EQ(ResolveLinkTarget(L"help\\a.txt", program), inside) << "relative to the program folder";
  // The accepted path comes back with its ".." resolved, not as it was given.
  EXPECT_EQ(ResolveLinkTarget(program + L"\\help\\..\\help\\a.txt", program), inside);
  EXPECT_EQ(ResolveLinkTarget(program + L"\\..\\outside.txt", program), L"");
  EXPECT_EQ(ResolveLinkTarget(L"..\\outside.txt", program), L"");
  // The first ".." only cancels "help"; the second one leaves the program folder.
  EXPECT_EQ(ResolveLinkTarget(L"help\\..\\..\\outside.txt", program), L"");
  EXPECT_EQ(ResolveLinkTarget(Windows(root / "prog-other"), program), L"") << "a name that only starts alike";
  EXPECT_EQ(ResolveLinkTarget(Windows(root / "outside.txt"), program), L"");
  EXPECT_EQ(ResolveLinkTarget(L"help\\a.txt", L""), L"") << "no program folder, no paths";
  // A link inside the folder that leads out of it.
  fs::create_symlink(root / "outside.txt", root / "prog" / "help" / "out.txt");
  // By its text this path lies inside the folder, so the refusal depends on following the link to
  // its destination.
  EXPECT_EQ(ResolveLinkTarget(program + L"\\help\\out.txt", program), L"");
}

// Shared by all tests using RecordOpen, so the fixture empties it before each one.
std::vector<std::wstring> g_opened;
// Takes the place of the real opener: notes the target, launches nothing and reports success.
bool RecordOpen(const std::wstring& target) {
  g_opened.push_back(target);
  return true;
}

// ---- the link static ---------------------------------------------------------------

struct HelpHost : IJorvoDialogHost {
  // The two lists grow together, so equal indexes belong to the same call.
  void ShowHelpTopic(CCRMHelp&, DWORD helpId, UINT command) override {
    ids.push_back(helpId);
    commands.push_back(command);
  }
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return nullptr; }
  std::vector<DWORD> ids;
  std::vector<UINT> commands;
};

std::wstring g_address;
std::wstring g_title;
// Keys containing "_Title" read g_title and other keys read g_address, so the name a test passes
// to Init does not select a value. Sections other than WEB read as empty.
std::wstring ReadWeb(const wchar_t* section, const wchar_t* key) {
  if (std::wstring(section) != L"WEB") return {};
  return std::wstring(key).find(L"_Title") != std::wstring::npos ? g_title : g_address;
}

struct ClickListener : IStaticUrl {
  void OnStaticUrlClicked(UINT control, UINT dialog) override { clicks.push_back({control, dialog}); }
  std::vector<std::pair<UINT, UINT>> clicks;
};

// Also the expected value wherever the control falls back to its own id or reports itself to
// listeners.
constexpr int kLinkId = 4711;

// Puts a real link control in a plain parent window and replaces its surroundings: the opener, the
// settings reader and the dialog host. All three are set globally, so TearDown has to undo them.
class StaticUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_opened.clear();
    g_address.clear();
    g_title.clear();
    previousOpener = SetLinkOpener(&RecordOpen);
    CStaticUrl::SetWebSettingsReader(&ReadWeb);
    SetJorvoDialogHost(&host);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
    // The window text is itself an acceptable address, which lets the tests see whether a click
    // fell back to it.
    ASSERT_TRUE(link.Create(L"https://example.org/text", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 20),
                            &parent, kLinkId));
    folder = fs::path(sonvera::testing::TestRoot()) / "helpfiles";
    fs::create_directories(folder);
  }
  // The windows are destroyed first, while the host, reader and opener they may use are still
  // installed.
  void TearDown() override {
    link.DestroyWindow();
    parent.DestroyWindow();
    // The host is a member of the fixture; a pointer left registered would dangle once the test
    // ends.
    SetJorvoDialogHost(nullptr);
    CStaticUrl::SetWebSettingsReader(nullptr);
    SetLinkOpener(previousOpener);
  }
  // A UTF-16LE file (no byte-order mark) by its Windows path.
  std::wstring WriteUtf16(const char* name, const std::u16string& text) {
    const fs::path path = folder / name;
    // Binary mode keeps the bytes as given, so line breaks are not translated in the middle of a
    // two-byte unit.
    std::ofstream out(path, std::ios::binary);
    for (char16_t c : text) {
      // Low byte first: U+00E4 is written as E4 00.
      out.put(static_cast<char>(c & 0xFF));
      out.put(static_cast<char>(c >> 8));
    }
    return Windows(path);
  }

  HelpHost host;
  LinkOpener previousOpener = nullptr;
  CWnd parent;
  CStaticUrl link;
  fs::path folder;
};

TEST_F(StaticUrlTest, AClickOpensOnlyAcceptedAddresses) {
  link.OnClick();
  ASSERT_EQ(g_opened.size(), 1u) << "the window text when no address is set";
  EXPECT_EQ(g_opened[0], L"https://example.org/text");
  link.SetUrl(L"javascript:alert(document.cookie)");
  link.OnClick();
  link.SetUrl(L"file:///etc/shadow");
  ::SendMessageW(link.GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  // The count also shows that a refused address does not fall back to the acceptable window text,
  // which would have made it 2 or 3.
  EXPECT_EQ(g_opened.size(), 1u) << "refused addresses open nothing";
  link.SetUrl(L"https://example.org/ok");
  ::SendMessageW(link.GetSafeHwnd(), WM_LBUTTONUP, 0, 0);
  ASSERT_EQ(g_opened.size(), 2u);
  EXPECT_EQ(g_opened[1], L"https://example.org/ok");
}

TEST_F(StaticUrlTest, AnEmptyAddressAndTitleFailInitAndKeepTheWindowText) {
  // SetUp left both the address and the title empty; either one alone is enough for Init to
  // succeed.
  EXPECT_FALSE(link.Init(nullptr, nullptr, L"Nothing"));
  link.OnClick();
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], L"https://example.org/text");
  g_title = L"Nur ein Titel";
  EXPECT_TRUE(link.Init(nullptr, nullptr, L"TitleOnly"));
  EXPECT_EQ(std::wstring(link.GetTitle()), L"Nur ein Titel");
}

TEST_F(StaticUrlTest, HelpIdAddressesOpenTheirTopicOrTheControlsOwn) {
  g_address = L"<helpid=1234>";
  ASSERT_TRUE(link.Init(nullptr, nullptr, L"Help"));
  EXPECT_TRUE(link.IsHelpMode());
  link.OnClick();
  // Spaces around the number are tolerated, and 0 stands for the control's own id.
  g_address = L"<helpid= 0 >";
  ASSERT_TRUE(link.Init(nullptr, nullptr, L"Help"));
  link.OnClick();
  // Topic ids reach the host raised by 0x10000: 1234 arrives as 66770 and 4711 as 70247.
  ASSERT_EQ(host.ids, (std::vector<DWORD>{1234 + 0x10000, kLinkId + 0x10000}));
  EXPECT_EQ(host.commands, (std::vector<UINT>{1, 1}));
  EXPECT_TRUE(g_opened.empty());

  // Help id 0 given directly tells the listeners instead.
  ClickListener listener;
  link.AddListener(&listener);
  // Unlike the 0 in an address, this one is not replaced by the control id.
  link.SetHelpId(0);
  link.OnClick();
  ASSERT_EQ(listener.clicks.size(), 1u);
  EXPECT_EQ(listener.clicks[0], std::make_pair(static_cast<UINT>(kLinkId), 0u)) << "not in a player dialog";
  EXPECT_EQ(host.ids.size(), 2u);
  // The listener is local to this test while the link lives until TearDown, so it must be taken
  // off the list first.
  link.RemoveListener(&listener);
}

TEST_F(StaticUrlTest, TextFileAddressesShowTheirSectionOrTheWholeFile) {
  const std::wstring sections =
      WriteUtf16("sections.txt", u"[Intro]\r\nNicht das.\r\n[\\Intro]\r\n[Tags]\r\n\r\nTags sind\tNamen.\r\n"
                                 u"Zweite Zeile \u00e4\r\n\r\n[\\Tags]\r\nRest\r\n");
  // The "$" separates the file path from the section name.
  g_address = L"<textfile=" + sections + L"$Tags>";
  ASSERT_TRUE(link.Init(nullptr, nullptr, L"Text"));
  // Line breaks next to the two markers are dropped; those between the lines and the tab are kept.
  EXPECT_EQ(link.GetHelpText(), L"Tags sind\tNamen.\r\nZweite Zeile \u00e4");
  // Fatal on purpose, since the following lines dereference the pop-up.
  ASSERT_NE(link.GetPopup(), nullptr);
  EXPECT_EQ(link.GetPopup()->GetLines(),
            (std::vector<std::wstring>{L"Tags sind        Namen.", L"Zweite Zeile \u00e4"}));
  link.OnClick();
  EXPECT_TRUE(link.GetPopup()->IsShown()) << "a click shows the help text";
  EXPECT_TRUE(g_opened.empty());
  ::SendMessageW(link.GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_FALSE(link.GetPopup()->IsShown()) << "a key hides it";

  const std::wstring unclosed = WriteUtf16("unclosed.txt", u"[Tags]\r\nOhne Ende");
  g_address = L"<textfile=" + unclosed + L"$Tags >";
  ASSERT_TRUE(link.Init(nullptr, nullptr, L"Text"));
  EXPECT_EQ(link.GetHelpText(), L"[Tags]\r\nOhne Ende") << "no end marker: the whole file";

  const std::wstring missing = Windows(folder / "missing.txt");
  g_address = L"<textfile=" + missing + L">";
  // Init succeeds even though the file cannot be read; the failure shows up as the help text.
  ASSERT_TRUE(link.Init(nullptr, nullptr, L"Text"));
  EXPECT_EQ(link.GetHelpText(),
            L"The file \"" + missing + L"\" could not be loaded or this file has a wrong layout!");
}

TEST(StaticUrlSections, MarkersOutOfOrderOrMissingGiveTheWholeText) {
  EXPECT_EQ(CStaticUrl::ExtractHelpSection(L"a[\\S]b[S]c", L"S"), L"a[\\S]b[S]c");
  // Only line breaks lie between the markers, which counts as an empty section.
  EXPECT_EQ(CStaticUrl::ExtractHelpSection(L"[S]\n\n[\\S]", L"S"), L"[S]\n\n[\\S]") << "nothing between";
  EXPECT_EQ(CStaticUrl::ExtractHelpSection(L"x[S]\r\nmid\n[\\S]y", L"S"), L"mid");
  EXPECT_EQ(CStaticUrl::ExtractHelpSection(L"x[S]mid[\\S]", nullptr), L"x[S]mid[\\S]");
}

TEST(StaticTopTextWnd, LinesTabsAndPlacementBesideThePointer) {
  // A tab becomes eight spaces wherever it stands, not padding to the next tab stop, which would
  // be seven after "a". Both "\r\n" and "\n" end a line, and blank lines are kept.
  EXPECT_EQ(CStaticTopTextWnd::SplitLines(L"a\tb\r\n\nc"), (std::vector<std::wstring>{L"a        b", L"", L"c"}));
  EXPECT_EQ(CStaticTopTextWnd::SplitLines(L"e\u0301"), (std::vector<std::wstring>{L"\u00e9"})) << "composed";
  const RECT desktop{0, 0, 1000, 800};
  const SIZE size{100, 40};
  // The offset from the pointer is 2 to the right and 18 down.
  POINT p = CStaticTopTextWnd::PlaceBesidePointer(POINT{100, 100}, size, desktop);
  EXPECT_EQ(p.x, 102);
  EXPECT_EQ(p.y, 118);
  // To the right it would end at 990 + 2 + 100 = 1092, past 1000, and below at 790 + 18 + 40 =
  // 848, past 800, so both directions flip.
  p = CStaticTopTextWnd::PlaceBesidePointer(POINT{990, 790}, size, desktop);
  EXPECT_EQ(p.x, 990 - 2 - 100) << "ends 2 pixels left of the pointer";
  EXPECT_EQ(p.y, 790 - 18 - 40) << "ends 18 pixels above the pointer";

  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  CStaticTopTextWnd tip;
  tip.Show(true, nullptr);
  EXPECT_FALSE(tip.IsShown()) << "not made yet";
  ASSERT_TRUE(tip.Create(&owner, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), nullptr, true));
  EXPECT_FALSE(tip.SetText(L""));
  // Empty text leaves a 10 by 10 window.
  EXPECT_EQ(tip.GetWindowSize().cx, 10);
  EXPECT_EQ(tip.GetWindowSize().cy, 10);
  ASSERT_TRUE(tip.SetText(L"Eine Zeile\nund noch eine"));
  EXPECT_GT(tip.GetWindowSize().cx, 16);
  // The height is one line step for each of the two lines plus 12 pixels.
  EXPECT_EQ(tip.GetWindowSize().cy, 2 * tip.GetLineStep() + 12);
  tip.Show(true, nullptr);
  EXPECT_TRUE(tip.IsShown());
  // With the capture held, a click outside the pop-up reaches it too; hiding must give the capture
  // back.
  EXPECT_EQ(::GetCapture(), tip.GetSafeHwnd());
  ::SendMessageW(tip.GetSafeHwnd(), WM_LBUTTONDOWN, 0, 0);
  EXPECT_FALSE(tip.IsShown()) << "a click hides it";
  EXPECT_NE(::GetCapture(), tip.GetSafeHwnd());
  tip.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace

namespace {

TEST(StaticLinkButton, HoverUnderlinesUntilTheMouseLeavesAndHitsAreInParentCoordinates) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"console", WS_POPUP | WS_VISIBLE, 50, 60, 300, 100, nullptr,
                              nullptr));
  CStaticLinkButton link;
  ASSERT_TRUE(link.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 110, 30), &parent, 4800));
  link.Init(4800, L"Mehr", 12, RGB(0, 0, 0), 0, nullptr, RECT{}, true);

  EXPECT_TRUE(link.HitTest(POINT{15, 15}));
  // The control covers 10 to 110 by 10 to 30 in the parent, with the right and bottom edges
  // excluded. In the link's own coordinates, 100 by 20, this point would miss and (5, 15) would
  // hit.
  EXPECT_TRUE(link.HitTest(POINT{109, 29}));
  EXPECT_FALSE(link.HitTest(POINT{5, 15}));
  EXPECT_FALSE(link.HitTest(POINT{110, 15}));
  EXPECT_FALSE(link.HitTest(POINT{15, 30}));

  COVStaticTextDrawInfo info{};
  info.rc = link.GetMemoryRC();
  info.text = L"Mehr";
  info.rect = RECT{0, 0, 100, 20};
  info.format = DT_SINGLELINE | DT_VCENTER;
  ASSERT_NE(info.rc, nullptr);
  COV_Sender sender(&link, 4800);
  // False leaves the drawing to the caller; true means the text has been drawn here.
  EXPECT_FALSE(link.OnDrawText(sender, info)) << "not hot: drawn as the skinned static draws it";

  EXPECT_FALSE(link.IsHot());
  link.StartHoverTracking();
  EXPECT_TRUE(link.IsTracking());
  // Sent directly, so the test does not depend on where the real pointer is. Tracking alone does
  // not make the link hot; this message does.
  link.SendMessage(WM_MOUSEHOVER, 0, 0);
  EXPECT_TRUE(link.IsHot());
  ASSERT_NE(info.rc->GetDC(), nullptr);
  EXPECT_TRUE(link.OnDrawText(sender, info)) << "hot: drawn underlined here";
  link.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(link.IsHot());
  EXPECT_FALSE(link.IsTracking()) << "the next move asks again";
  link.DestroyWindow();
  parent.DestroyWindow();
}

}  // namespace
