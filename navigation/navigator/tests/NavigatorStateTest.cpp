// The node protocol's state keys and the state file: round trip (judged by
// xmllint), damaged and hostile files, vetoes while restoring.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "navigation/navigator/detail/StateFile.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"

using namespace navtest;

namespace {

void ExpectLintClean(const std::string& host) {
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", host});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

std::string ReadHost(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteHost(const std::string& host, const std::string& body) { std::ofstream(host, std::ios::binary) << body; }

}  // namespace

TEST(NavigatorStateKey, DisplayTextsBecomeElementNames) {
  struct Case {
    const wchar_t* text;
    const wchar_t* key;
  } cases[] = {
      {L"Meine Musik", L"Meine-Musik"},
      {L"a/b", L"a_1b_b"},                       // "/" is code 47: 1 * 36 + 11
      {L"AC_DC", L"AC_2n_DC"},                   // "_" itself is encoded, so keys cannot collide with it
      {L"Zuletzt hinzugefügte Titel", L"Zuletzt-hinzugefügte-Titel"},
      {L"", L"_"},                               // empty: still a name
      {L"2010", L"_2010"},                       // led by a digit
      {L" Rock", L"_-Rock"},                     // led by "-"
      {L"!!", L"_x__x_"},                        // only punctuation
      {L"\U0001F3B5", L"_16po__186t_"},          // outside the BMP: both UTF-16 units
  };
  sonvera::xml::Document doc;
  for (const auto& c : cases) {
    const CString key = CNavigatorTreeNode::MakeStateKey(c.text);
    EXPECT_STREQ(static_cast<LPCWSTR>(key), c.key) << sonvera::win32::WideToUtf8(c.text);
    EXPECT_FALSE(doc.CreateElement(static_cast<LPCWSTR>(key)).IsNull()) << "no XML name: "
                                                                         << sonvera::win32::WideToUtf8(c.key);
  }
}

TEST(NavigatorNodeProtocol, Defaults) {
  LeafNode node(L"x");
  EXPECT_FALSE(node.MayHaveChildren());
  EXPECT_TRUE(node.HasTabView());
  EXPECT_FALSE(node.HasIndependentExpander());
  EXPECT_EQ(node.GetDragCursorId(true), 1020u);
  EXPECT_EQ(node.GetDragCursorId(false), 1006u);
  EXPECT_EQ(node.GetCapabilities(), 0);
  EXPECT_EQ(node.GetOrderIndex(), -1);
  EXPECT_STREQ(static_cast<LPCWSTR>(node.GetExpanderName()), L"ParentButton");
  CNavigatorTreeNode plain;
  DWORD effect = 7;
  EXPECT_EQ(plain.QueryDrop(nullptr, POINT{0, 0}, 0, effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(plain.Drop(nullptr, POINT{0, 0}), E_FAIL);
  EXPECT_FALSE(node.IsDrawn());
  node.PostDraw(nullptr, 0, 0, 1, 1, 1);
  EXPECT_TRUE(node.IsDrawn());
  CNavigatorTreeSectionNode section(nullptr, L"Sec");
  EXPECT_TRUE(section.MayHaveChildren());
  EXPECT_FALSE(section.HasTabView());
  EXPECT_STREQ(static_cast<LPCWSTR>(section.GetExpanderName()), L"TopLevelParent");
}

TEST(NavigatorNodeProtocol, AnOwnedDialogGoesWithItsNode) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  auto* dialog = new CWnd;
  ASSERT_TRUE(dialog->CreateEx(0, AfxRegisterWndClass(0), L"row", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10,
                               host.GetSafeHwnd(), nullptr));
  HWND window = dialog->GetSafeHwnd();
  {
    LeafNode node(L"x");
    node.SetDialog(dialog, true);
    EXPECT_FALSE(::IsWindowVisible(window));  // stored hidden
  }
  EXPECT_FALSE(::IsWindow(window));
  host.DestroyWindow();
}

class NavigatorState : public NavigatorFixture {};

TEST_F(NavigatorState, RoundTripKeepsExpansionAndSelection) {
  ASSERT_TRUE(tree.ExpandNode(nodes.explorer, true));
  ASSERT_TRUE(tree.ExpandNode(nodes.music, true));
  ASSERT_TRUE(tree.ExpandNode(nodes.database, true));
  ASSERT_TRUE(tree.SelectNode(nodes.jazz));
  const std::wstring path = WinFile("NavigatorTree2.xml");
  ASSERT_TRUE(tree.SaveState(path.c_str()));
  const std::string host = HostFile("NavigatorTree2.xml");
  ExpectLintClean(host);
  const std::string text = ReadHost(host);
  EXPECT_NE(text.find("<document versionMajor=\"1\" versionMinor=\"0\"><NavigatorTree><DBNodes"), std::string::npos)
      << text;
  EXPECT_NE(text.find("<Jazz Expand=\"0\" Select=\"1\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Musik Expand=\"1\" Select=\"0\">"), std::string::npos) << text;

  CWnd host2;
  ASSERT_TRUE(host2.CreateEx(0, AfxRegisterWndClass(0), L"h2", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr));
  {
    CNavigatorTree other;
    ASSERT_TRUE(other.CreateFromLayout(&host2, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    Nodes n = Build(other);
    ASSERT_TRUE(other.LoadState(path.c_str()));
    EXPECT_TRUE(other.IsNodeExpanded(n.explorer));
    EXPECT_TRUE(other.IsNodeExpanded(n.music));
    EXPECT_TRUE(other.IsNodeExpanded(n.database));
    EXPECT_FALSE(other.IsNodeExpanded(n.playlists));
    EXPECT_EQ(other.GetSelectedNode(), n.jazz);
    EXPECT_EQ(other.GetFocusedNode(), n.jazz);
    other.DeleteAllItems();
    other.DestroyWindow();
  }
  host2.DestroyWindow();
}

TEST_F(NavigatorState, MissingPiecesLeaveTheNodesAsTheyAre) {
  ASSERT_TRUE(tree.ExpandNode(nodes.explorer, true));
  const std::string host = HostFile("partial.xml");
  // No attributes on the explorer, no database element, an unknown element,
  // an "Expand" that is no number (read as 0).
  WriteHost(host,
            "<?xml version=\"1.0\"?><document versionMajor=\"7\"><NavigatorTree><Unknown Select=\"1\"/>"
            "<Explorer><Musik Expand=\"yes\"/><Arbeitsplatz Select=\"1\"/></Explorer>"
            "<PLNodes Expand=\"1\"/></NavigatorTree></document>");
  ASSERT_TRUE(tree.LoadState(WinFile("partial.xml").c_str()));
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.explorer));
  EXPECT_FALSE(tree.IsNodeExpanded(nodes.database));
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.playlists));
  EXPECT_FALSE(tree.IsNodeExpanded(nodes.music));
  EXPECT_EQ(Selected(), L"Arbeitsplatz");
}

TEST_F(NavigatorState, TwoSelectedNodesEndWithTheLastAndAVetoKeepsTheSelection) {
  WriteHost(HostFile("two.xml"),
            "<document><NavigatorTree><DBNodes Expand=\"1\"><Alle-Titel Select=\"1\"/><Auswahl Select=\"1\"/>"
            "</DBNodes></NavigatorTree></document>");
  ASSERT_TRUE(tree.LoadState(WinFile("two.xml").c_str()));
  EXPECT_EQ(Selected(), L"Auswahl");
  EXPECT_EQ(tree.GetSelectedCount(), 1);

  Recorder veto;
  veto.vetoSelect = nodes.jazz;
  tree.AddListener(&veto);
  WriteHost(HostFile("veto.xml"),
            "<document><NavigatorTree><Explorer Expand=\"1\"><Musik Expand=\"1\"><Jazz Select=\"1\"/></Musik>"
            "</Explorer></NavigatorTree></document>");
  ASSERT_TRUE(tree.LoadState(WinFile("veto.xml").c_str()));
  EXPECT_EQ(Selected(), L"Auswahl");
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.music));
  tree.RemoveListener(&veto);
}

TEST_F(NavigatorState, SiblingsOfTheSameTextBothReadTheFirstElement) {
  LeafNode* twin = Add(tree, new LeafNode(L"Rock"), nodes.music);
  tree.ExpandNode(nodes.explorer, true);
  tree.ExpandNode(nodes.music, true);
  WriteHost(HostFile("twins.xml"),
            "<document><NavigatorTree><Explorer><Musik><Rock Select=\"1\"/><Rock Select=\"0\"/></Musik>"
            "</Explorer></NavigatorTree></document>");
  ASSERT_TRUE(tree.LoadState(WinFile("twins.xml").c_str()));
  // Both read Select="1": the later one in display order ends selected.
  CNavigatorTreeNode* selected = tree.GetSelectedNode();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetText(), CString(L"Rock"));
  EXPECT_EQ(tree.GetSelectedCount(), 1);
  (void)twin;
}

TEST_F(NavigatorState, DamagedOrHostileFilesAreIgnoredAndRewrittenOnSave) {
  tree.ExpandNode(nodes.database, true);
  tree.SelectNode(nodes.all);
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"not XML", "\x01garbage<<<"},
      {"cut short", "<document><NavigatorTree><DBNodes Expand=\"0\""},
      {"wrong root", "<NavigatorTree><DBNodes Expand=\"0\"/></NavigatorTree>"},
      {"not UTF-8", "<document><NavigatorTree><DBNodes Expand=\"0\" Select=\"\xff\"/></NavigatorTree></document>"},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
       "<document><NavigatorTree><DBNodes Expand=\"&b;\"/></NavigatorTree></document>"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<document><NavigatorTree><DBNodes Expand=\"0\">&x;</DBNodes></NavigatorTree></document>"},
      {"too large", "<document>" + std::string(navigator_detail::kMaxStateFileBytes, ' ') + "</document>"},
  };
  const std::string host = HostFile("damaged.xml");
  const std::wstring path = WinFile("damaged.xml");
  for (const auto& c : cases) {
    WriteHost(host, c.body);
    EXPECT_FALSE(tree.LoadState(path.c_str())) << c.what;
    EXPECT_TRUE(tree.IsNodeExpanded(nodes.database)) << c.what;
    EXPECT_EQ(Selected(), L"Alle Titel") << c.what;
  }
  EXPECT_FALSE(tree.LoadState(WinFile("does-not-exist.xml").c_str()));
  // Closing writes a sound file over the damaged one.
  ASSERT_TRUE(tree.SaveState(path.c_str()));
  ExpectLintClean(host);
  sonvera::xml::Document doc;
  std::wstring reason;
  EXPECT_EQ(navigator_detail::LoadStateFile(path.c_str(), doc, reason), navigator_detail::LoadResult::eLoaded)
      << sonvera::win32::WideToUtf8(reason);
}

TEST_F(NavigatorState, ANodeWhoseKeyIsRefusedIsLeftOutAndTheRestIsWritten) {
  // A text of control characters only still makes a name; the file stays sound.
  Add(tree, new LeafNode(L"\x01\x02"), nodes.database);
  Add(tree, new LeafNode(L"1. Liste"), nodes.playlists);
  ASSERT_TRUE(tree.SaveState(WinFile("odd.xml").c_str()));
  ExpectLintClean(HostFile("odd.xml"));
  const std::string text = ReadHost(HostFile("odd.xml"));
  EXPECT_NE(text.find("<_1__2_ "), std::string::npos) << text;
  EXPECT_NE(text.find("<_1_1a_-Liste "), std::string::npos) << text;
}
