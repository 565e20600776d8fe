// The program's tooltip: the markup of a control's tip from its command
// name, its shortcut texts and its link sections, and a real tip of a
// dialog control through the keyboard handler.
#include "appgui/Tooltip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/KeyToCommandMap.h"
#include "appgui/KeyboardHandler.h"
#include "appgui/RoutableCmd.h"
#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/mfc/ModuleState.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/Resources.h"

namespace {

// A tip file in the private test folder, by its Windows path.
std::wstring WriteTipFile(const std::string& name, const std::string& text) {
  const std::filesystem::path path = std::filesystem::path(sonvera::testing::TestRoot()) / name;
  // The unnamed stream closes at the end of the statement, so the file is complete when its path
  // is returned.
  std::ofstream(path, std::ios::binary) << text;
  return sonvera::win32::HostToMappedPath(path.string());
}

// The number after the underscore in the section names below; it ties a link section to its
// control.
constexpr UINT kLinkedId = 35500;

// A link section is named Ctrl, one digit from 1 to 4, an underscore and the control id. The first
// number of LNK_ACTIONFLAG is the kind of link and decides its label: 3 gives "WEB" and 5 gives
// "Hilfe". The section LINKED is a style and not a link.
const char kLinks[] =
    "[LINKED]\nTT_FORCEDWIDTH=320\n"
    "[Ctrl1_35500]\nLNK_ACTIONFLAG=3,0\nLNK_ACTION=https://example.org/\n"
    "[Ctrl3_35500]\nLNK_ACTIONFLAG=5\nLNK_ACTION=1234\n"
    // Not link sections: a two-digit number, a number above 4, a wrong case.
    "[Ctrl01_35501]\nLNK_ACTIONFLAG=3\n"
    "[Ctrl5_35502]\nLNK_ACTIONFLAG=3\n"
    "[ctrl1_35503]\nLNK_ACTIONFLAG=3\n"
    "[Ctrl2_35504]\nLNK_ACTIONFLAG=9\n"
    "[Ctrl1_35062]\nLNK_ACTIONFLAG=1\n";

// The table of link sections is kept between calls, so it is reset before and after each test;
// otherwise a test could see the links of another one's file.
class TooltipMarkupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTooltipLinkMap();
    file = WriteTipFile("links.ini", kLinks);
  }
  void TearDown() override { ResetTooltipLinkMap(); }
  // Returns the composed tip and keeps in the member whether there is one at all. A test should
  // look at that flag before it relies on the markup.
  CJorvoToolTip::Composed Compose(UINT id, const std::wstring& tip, const std::wstring& shortcut) {
    CJorvoToolTip::Composed out;
    shown = CJorvoToolTip::ComposeControlTip(id, tip, shortcut, file, &out);
    return out;
  }
  std::wstring file;
  bool shown = false;
};

TEST_F(TooltipMarkupTest, OneShortcutGivesTheShortcutLineFramedBySk) {
  const auto tip = Compose(4000, L"Abspielen", L"Strg+P");
  ASSERT_TRUE(shown);
  EXPECT_EQ(tip.markup, L"Abspielen\n <TL INI=\"SHC\">Tastaturk\u00fcrzel: Strg+P</TL></TT_STYLE INI=\"SK\">");
  // -1 stands for no number of its own; only a tip with several shortcuts sets one.
  EXPECT_EQ(tip.footLines, -1) << "the style decides the footer";
  EXPECT_FALSE(tip.hasLinks);
}

// No shortcut line is added at all, and the style at the end changes from SK to NSK.
TEST_F(TooltipMarkupTest, ACommandWithoutShortcutsIsFramedByNsk) {
  const auto tip = Compose(4000, L"Abspielen", L"");
  ASSERT_TRUE(shown);
  EXPECT_EQ(tip.markup, L"Abspielen</TT_STYLE INI=\"NSK\">");
}

// The shortcut text is split at " / ". The first part follows the label on the first line, and
// each further part gets a line with the label repeated.
TEST_F(TooltipMarkupTest, SeveralShortcutsGetALineEachAndTheFooterTwoOrFourLines) {
  // The footer has four lines when both the remote and the keypad occur twice, as in the second
  // case. One of each, or two against one, gives two lines.
  struct Case {
    const wchar_t* shortcut;
    const wchar_t* line;
    int foot;
  } cases[] = {
      {L"Strg+P / Fernbedienung: Play / Ziffernblock '5'",
       L"Strg+P\n Tastaturk\u00fcrzel: Fernbedienung: Play\n Tastaturk\u00fcrzel: Ziffernblock '5'", 2},
      {L"P / Fernbedienung: Play / Fernbedienung: 5 / Ziffernblock '5' / Ziffernblock '+'",
       L"P\n Tastaturk\u00fcrzel: Fernbedienung: Play\n Tastaturk\u00fcrzel: Fernbedienung: 5\n "
       L"Tastaturk\u00fcrzel: Ziffernblock '5'\n Tastaturk\u00fcrzel: Ziffernblock '+'",
       4},
      // Twice the remote but once the keypad: two lines.
      {L"P / Fernbedienung: Play / Fernbedienung: 5 / Ziffernblock '5'",
       L"P\n Tastaturk\u00fcrzel: Fernbedienung: Play\n Tastaturk\u00fcrzel: Fernbedienung: 5\n "
       L"Tastaturk\u00fcrzel: Ziffernblock '5'",
       2},
  };
  for (const Case& c : cases) {
    const auto tip = Compose(4000, L"Abspielen", c.shortcut);
    ASSERT_TRUE(shown);
    // The name, the tags and the first label are the same for all cases, so the table holds only
    // what lies between them.
    EXPECT_EQ(tip.markup, std::wstring(L"Abspielen\n <TL INI=\"SHC\">Tastaturk\u00fcrzel: ") + c.line +
                              L"</TL></TT_STYLE INI=\"SK\">")
        << c.shortcut;
    EXPECT_EQ(tip.footLines, c.foot) << c.shortcut;
  }
}

// The links follow the shortcut line after the NFO mark and the SEP separator, and the style
// becomes LINKED instead of SK. Ctrl2_35500 doesn't exist, yet Ctrl3_35500 is found: a gap in the
// digits doesn't end the search.
TEST_F(TooltipMarkupTest, LinkSectionsAddLabelledLinksBelowTheMarkAndSeparator) {
  const auto tip = Compose(kLinkedId, L"Hilfe zum Fenster", L"F1");
  ASSERT_TRUE(shown);
  EXPECT_TRUE(tip.hasLinks);
  EXPECT_EQ(tip.markup,
            L"Hilfe zum Fenster\n <TL INI=\"SHC\">Tastaturk\u00fcrzel: F1</TL>"
            L"</TT_STATIC INI=\"NFO\"/></TT_STATIC INI=\"SEP\">\n"
            L" <GL INI=\"Ctrl1_35500\">WEB</GL> <GL INI=\"Ctrl3_35500\">Hilfe</GL></TT_STYLE INI=\"LINKED\">");
}

TEST_F(TooltipMarkupTest, OnlyExactLinkSectionNamesCount) {
  // The control with proper sections comes first, to show that the file was read and that the
  // refusals below are due to the names alone.
  EXPECT_TRUE(TooltipLinkMapHas(kLinkedId, file));
  EXPECT_FALSE(TooltipLinkMapHas(35501, file)) << "Ctrl01_";
  EXPECT_FALSE(TooltipLinkMapHas(35502, file)) << "Ctrl5_";
  EXPECT_FALSE(TooltipLinkMapHas(35503, file)) << "letter case";
  // A kind outside 1 to 5 gets an empty label; the photo-print command its own.
  EXPECT_EQ(Compose(35504, L"x", L"").markup,
            L"x</TT_STATIC INI=\"NFO\"/></TT_STATIC INI=\"SEP\">\n <GL INI=\"Ctrl2_35504\"></GL>"
            L"</TT_STYLE INI=\"LINKED\">");
  // Its section has kind 1 and the label is "Mehr Info!"; find is used because only this link
  // matters here and not the whole markup.
  EXPECT_NE(Compose(35062, L"Abz\u00fcge bestellen", L"").markup.find(L"<GL INI=\"Ctrl1_35062\">Mehr Info!</GL>"),
            std::wstring::npos);
}

// A failed load must not count as loaded. Otherwise the empty table would stay, and the last check
// with the real file would find no links.
TEST_F(TooltipMarkupTest, AMissingFileLeavesTheTableUnloadedAndTipsWithoutLinks) {
  ResetTooltipLinkMap();
  // The file is written only to get a path in the test folder; with the suffix added, the path
  // names no file.
  const std::wstring missing = WriteTipFile("absent-links.ini", "") + L"-missing";
  CJorvoToolTip::Composed out;
  ASSERT_TRUE(CJorvoToolTip::ComposeControlTip(kLinkedId, L"Name", L"", missing, &out));
  // The id has links in the other file, but without a table the tip is framed like one of a
  // control without shortcuts or links.
  EXPECT_EQ(out.markup, L"Name</TT_STYLE INI=\"NSK\">");
  // Loaded later from the real file, the links are there.
  EXPECT_TRUE(TooltipLinkMapHas(kLinkedId, file));
}

// A text that already holds a TT_STYLE tag is passed on unchanged, since a second style would be
// added to it otherwise. The second half uses an id with links, to show that links alone don't
// make a tip.
TEST_F(TooltipMarkupTest, ATipWithItsOwnStyleGetsNoFrameAndEmptyTextsNoTip) {
  const auto tip = Compose(4000, L"Eigenes</TT_STYLE INI=\"X\">", L"");
  ASSERT_TRUE(shown);
  EXPECT_EQ(tip.markup, L"Eigenes</TT_STYLE INI=\"X\">");
  Compose(kLinkedId, L"", L"");
  EXPECT_FALSE(shown) << "no name and no shortcut: no tip, links or not";
}

// ---- a real tip through the keyboard handler ----------------------------------------

constexpr UINT kPlayButton = 5102;
// A second control whose command has no shortcut.
constexpr UINT kQuietButton = 5103;

// Describes itself by its own name, so the tests can look for the name in the tip. Matches
// compares the id alone and takes no notice of the window.
class NamedCmd : public CRoutableCmd {
 public:
  NamedCmd(const wchar_t* name, const wchar_t* key, UINT id) : CRoutableCmd(name, key, 1, 0, id, 0, 0) {}
  void Execute(int, CWnd*) override {}
  bool Matches(UINT id, CWnd*) const override { return id == m_nCommandId; }
  bool GetDescription(OvOSAL::OvString& out, UINT, CWnd*) const override {
    out = GetName();
    return true;
  }
};

// The key is written "Ctrl-P" here and appears in the tip as "Strg+P". The map is given the new
// objects; nothing here deletes them.
void FillTipCommands(CKeyToCommandMap& map) {
  map.Add(new NamedCmd(L"Abspielen", L"Ctrl-P", kPlayButton));
  map.Add(new NamedCmd(L"Leise", L"", kQuietButton));
}

// Supplies the commands to the keyboard handler template. The static map is built once and serves
// both tests below.
struct TipWindowClass {
  static CKeyToCommandMap& GetStaticKeyToCommandMap() {
    static CKeyToCommandMap map(&FillTipCommands);
    return map;
  }
};

// Follows one tip object through several calls: a control with a command, a control that doesn't
// exist, no handler, and plain text. The later steps build on the state the earlier ones left.
TEST(JorvoToolTip, AControlsTipShowsItsCommandAndShortcutAndAMissingControlNone) {
  ResetTooltipLinkMap();
  // Has to be set before Create, which hands this file on to the markup reader, as the check after
  // it shows. The section SHC is the one the shortcut line refers to by its INI attribute.
  SetJorvoToolTipFile(WriteTipFile("tips.ini", "[SHC]\nLNK_ACTIONFLAG=0\n").c_str());
  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"dlg", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
  CWnd play, quiet;
  ASSERT_TRUE(play.CreateEx(0, AfxRegisterWndClass(0), L"play", WS_CHILD | WS_VISIBLE, 10, 20, 80, 24,
                            dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlayButton))));
  ASSERT_TRUE(quiet.CreateEx(0, AfxRegisterWndClass(0), L"quiet", WS_CHILD | WS_VISIBLE, 10, 50, 80, 24,
                             dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kQuietButton))));
  CKeyboardHandler<TipWindowClass> handler(L"Tips");
  COVIniFile none;
  ASSERT_TRUE(handler.GetKeyToCommandMap()->Load(none, L"Tips", true, false));

  CJorvoToolTip tip;
  ASSERT_TRUE(static_cast<IJorvoDialogToolTip&>(tip).Create(&dialog, 0));
  EXPECT_EQ(COV_ToolTip::GetSkinFile(), GetJorvoToolTipFile()) << "the markup reads the tip file";
  EXPECT_EQ(tip.GetTemplate().borderSize, 1) << "the default style of the skin's \"Surface.ini\"";
  EXPECT_EQ(tip.GetTemplate().borderColor, RGB(84, 92, 108));

  tip.ShowControlTip(kPlayButton, &dialog, &handler);
  TipTool* tool = tip.FindTool(0);
  ASSERT_NE(tool, nullptr);
  EXPECT_NE(tip.GetFlags() & OVTIP_VISIBLE, 0u);
  EXPECT_NE(tool->text.find(L"Abspielen"), std::wstring::npos);
  // The file has no link sections for this control. The shortcut line is itself written with a TL
  // tag, and that one is counted among the links.
  ASSERT_EQ(tool->links.size(), 1u) << "the shortcut line";
  EXPECT_EQ(tool->links[0].text, L"Tastaturk\u00fcrzel: Strg+P");
  // The tool covers the button in the dialog's coordinates: left 10, top 20 and right 10 + 80 =
  // 90.
  EXPECT_EQ(tool->rect.left, 10);
  EXPECT_EQ(tool->rect.top, 20);
  EXPECT_EQ(tool->rect.right, 90);

  // Takes the first tip away, so that a visible flag after the next calls could only come from
  // them.
  tip.Deactivate();
  tip.ShowControlTip(9999, &dialog, &handler);
  EXPECT_EQ(tip.GetFlags() & OVTIP_VISIBLE, 0u) << "no such control";
  // The control exists, but the name and the shortcuts come through the handler. Without it both
  // are empty and no tip is made.
  tip.ShowControlTip(kPlayButton, &dialog, nullptr);
  EXPECT_EQ(tip.GetFlags() & OVTIP_VISIBLE, 0u) << "no handler, no links: nothing to show";

  // Plain text is shown at once: the flag for a pending tip is not set, and there is one body line
  // without a footer.
  tip.ShowText(L"Nur ein Text");
  EXPECT_NE(tip.GetFlags() & OVTIP_VISIBLE, 0u);
  EXPECT_EQ(tip.GetFlags() & OVTIP_PENDING, 0u);
  EXPECT_EQ(tip.FindTool(0)->body.lineCount, 1);
  EXPECT_EQ(tip.FindTool(0)->footer.lineCount, 0);

  // A plain text where the tip already is: the window stays put.
  tip.SetWindowPos(nullptr, 120, 130, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOZORDER);
  // The window was moved by hand just before, to a place ShowText didn't choose. Finding it still
  // at 120, 130 shows that only the text was exchanged.
  tip.ShowTextAtCurrentPosition(L"Zweiter Text");
  RECT at{};
  tip.GetWindowRect(&at);
  EXPECT_EQ(at.left, 120);
  EXPECT_EQ(at.top, 130);
  EXPECT_NE(tip.FindTool(0)->text.find(L"Zweiter Text"), std::wstring::npos);

  tip.DestroyToolTipWindow();
  dialog.DestroyWindow();
  // The tip file and the link table are shared by the whole program, so both are put back for the
  // tests that follow.
  SetJorvoToolTipFile(nullptr);
  ResetTooltipLinkMap();
}

// A bitmap resource (header and bits) of one colour.
std::vector<BYTE> SolidBitmap(int width, int height) {
  // Builds the bytes as a bitmap resource holds them: a BITMAPINFOHEADER followed by the pixels,
  // without the file header of a .bmp file.
  std::vector<BYTE> v;
  // Appends a number with its lowest byte first, as the header fields are stored.
  auto put = [&](unsigned x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<BYTE>(x >> (8 * i)));
  };
  // Header size, width, height, one plane and 24 bits per pixel. The six zeros that follow fill
  // the rest of the 40 bytes, the first of them meaning no compression.
  put(40, 4), put(static_cast<unsigned>(width), 4), put(static_cast<unsigned>(height), 4), put(1, 2), put(24, 2);
  for (int i = 0; i < 6; ++i) put(0, 4);
  // Each row is padded to a multiple of 4 bytes. At width 64 a row is 64 * 3 = 192 bytes and needs
  // no padding, so 32 rows make 6144 bytes.
  v.insert(v.end(), static_cast<size_t>(((width * 3 + 3) & ~3) * height), 0x80);
  return v;
}

TEST(JorvoToolTip, LinksOfAControlBecomeClickableLinksWithTheProgramsLinkPictures) {
  // Without the skin's "Versatile\Plain.png" the pictures come from the
  // bitmap resource.
  HMODULE program = GetModuleHandleW(nullptr);
  const HINSTANCE previous = AfxGetResourceHandle();
  // The program is made the resource module while the pictures load, because the bitmap is
  // registered there; the previous module is put back right after.
  AfxSetResourceHandle(program);
  sonvera::win32::RegisterResource(program, RT_BITMAP, 18038, 0, SolidBitmap(64, 32));
  LoadTooltipLinkPictures();
  AfxSetResourceHandle(previous);
  // All three shared pictures have to be there, each with the 64 pixel width of the registered
  // bitmap.
  for (int which = 0; which < 3; ++which) {
    ASSERT_NE(COV_ToolTip::GetSharedLinkPicture(which), nullptr) << which;
    EXPECT_EQ(COV_ToolTip::GetSharedLinkPicture(which)->GetWidth(), 64);
  }

  ResetTooltipLinkMap();
  // The sections carry the id 5102 of the play button. Both have a placement rectangle, one below
  // the other.
  SetJorvoToolTipFile(WriteTipFile("linked.ini",
                                   "[SHC]\nLNK_ACTIONFLAG=0\n"
                                   "[Ctrl1_5102]\nLNK_ACTIONFLAG=3\nLNK_ACTION=https://example.org/\n"
                                   "LNK_PLACEMENT=0,0,40,16\n"
                                   "[Ctrl2_5102]\nLNK_ACTIONFLAG=5\nLNK_ACTION=1234\nLNK_PLACEMENT=0,16,40,32\n")
                          .c_str());
  CWnd dialog;
  ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"dlg", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr));
  CWnd play;
  ASSERT_TRUE(play.CreateEx(0, AfxRegisterWndClass(0), L"play", WS_CHILD | WS_VISIBLE, 10, 20, 80, 24,
                            dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlayButton))));
  CKeyboardHandler<TipWindowClass> handler(L"Tips");
  COVIniFile none;
  ASSERT_TRUE(handler.GetKeyToCommandMap()->Load(none, L"Tips", true, false));
  CJorvoToolTip tip;
  ASSERT_TRUE(static_cast<IJorvoDialogToolTip&>(tip).Create(&dialog, 0));
  tip.ShowControlTip(kPlayButton, &dialog, &handler);
  TipTool* tool = tip.FindTool(0);
  ASSERT_NE(tool, nullptr);
  // The order is that of the markup: first the shortcut line, then the links by their digit.
  ASSERT_EQ(tool->links.size(), 3u) << "the shortcut line and two links";
  // The shortcut line comes from a TL tag and is plain text, while the links come from GL tags and
  // are drawn with the pictures.
  EXPECT_FALSE(tool->links[0].graphic);
  EXPECT_TRUE(tool->links[1].graphic);
  EXPECT_EQ(tool->links[1].actionFlag, 3);
  EXPECT_EQ(tool->links[1].action, L"https://example.org/");
  EXPECT_EQ(tool->links[1].text, L"WEB");
  EXPECT_EQ(tool->links[2].text, L"Hilfe");
  tip.DestroyToolTipWindow();
  dialog.DestroyWindow();
  SetJorvoToolTipFile(nullptr);
  ResetTooltipLinkMap();
}

}  // namespace
