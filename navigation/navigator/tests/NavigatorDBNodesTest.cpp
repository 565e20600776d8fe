// The database section "Meine Musik" on a headless navigator: its nodes and
// their order, the refused selections, the default selection, the target
// node of a shown view, the source filter and the state file (judged by
// xmllint) bringing "Auswahl" and its view back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/navigator/NavigatorTreeDBNodes.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"
#include "platform/testing/Tool.h"
#include "views/core/DBVCore.h"
#include "views/core/FTFVCoreBrowseInfo.h"

using namespace navtest;

namespace {

// A filter of another kind (as the disc lookup's result filter is).
class OtherFilter : public CFTFVCoreFilter {};
// The one filter object that IsDiscLookup recognises, compared by address. It stays null until the
// shown-view test sets it.
CFTFVCoreFilter* g_discLookupFilter = nullptr;
// The null check keeps a view without a filter from matching while g_discLookupFilter is itself
// still null.
bool IsDiscLookup(CFTFVCoreFilter* filter) { return filter != nullptr && filter == g_discLookupFilter; }

// Every test gets a fresh popup host and a filled tree. The second tree has no window until a test
// passes it to Make, as the state file test does to stand for a new run.
class DBNodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::OleInitialize(nullptr);
    // Comes before Make, because the section looked up below must exist once the tree's sections
    // are built.
    InstallDatabaseNodes();
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr,
                                nullptr));
    Make(tree);
    // The cast gives null for a missing section as well as for one of another type, so the single
    // assertion below covers both.
    section = dynamic_cast<CNavigatorTreeDBToplevelNode*>(tree.GetDatabaseSection());
    ASSERT_NE(section, nullptr);
  }
  void TearDown() override {
    // The hook is static and would outlive the test, so it is cleared here; otherwise the next
    // test would sort its views with IsDiscLookup still in place.
    CNavigatorTreeDBToplevelNode::SetDiscLookupFilterTest(nullptr);
    // Both trees are emptied and destroyed before the parent, since destroying a parent window
    // also destroys its child windows. The handle check is for the second tree, which most tests
    // never create.
    for (CNavigatorTree* t : {&tree, &other}) {
      t->DeleteAllItems();
      if (t->GetSafeHwnd()) t->DestroyWindow();
    }
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // Returns void because ASSERT_TRUE leaves the function without a value. A failed assertion ends
  // Make but not its caller.
  void Make(CNavigatorTree& t) {
    ASSERT_TRUE(t.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    t.BuildSections();
    t.ExpandSections(true);
  }
  // The texts of a node's children in display order.
  std::vector<std::wstring> Children(CNavigatorTree& t, CNavigatorTreeNode* node) {
    std::vector<std::wstring> texts;
    // Walks direct children only, so the three recordings nodes do not show up in the section's
    // own list.
    for (COV_OVTLCViewItem* c = t.GetChildItem(node); c != nullptr; c = t.GetNextSiblingItem(c))
      texts.emplace_back(static_cast<LPCWSTR>(c->GetText()));
    return texts;
  }
  static std::wstring Key(CNavigatorTreeNode* node) {
    CString key;
    node->GetStateKey(key);
    return static_cast<LPCWSTR>(key);
  }

  CWnd parent;
  CNavigatorTree tree;
  CNavigatorTree other;
  // A node of the first tree, set by SetUp. A test that uses the second tree has to look up that
  // tree's own section.
  CNavigatorTreeDBToplevelNode* section = nullptr;
};

TEST_F(DBNodesTest, TheSectionHoldsAllTitlesAndTheRecordingsInOrder) {
  EXPECT_EQ(std::wstring(static_cast<LPCWSTR>(section->GetText())), L"Meine Musik");
  EXPECT_EQ(Key(section), L"DBNodes");
  EXPECT_EQ(Children(tree, section), (std::vector<std::wstring>{L"Alle Titel", L"Meine Aufnahmen"}));
  EXPECT_EQ(Children(tree, section->GetMyRecordings()),
            (std::vector<std::wstring>{L"Webradio-Aufnahmen", L"Andere Aufnahmen", L"Brimset-Ergebnisse"}));
  struct Case {
    CNavigatorTreeDBNode* node;
    const wchar_t* key;
    int list;  // 0: no browse information
    bool filtered;
  } cases[] = {
      {section->GetAllTitles(), L"DBNodeAll", 2972, false},
      {section->GetMyRecordings(), L"DBNodeRecorded", 0, false},
      {section->GetWebradioRecordings(), L"DBNodeWebradioRecorded", 2974, true},
      {section->GetOtherRecordings(), L"DBNodeOtherRecorded", 2974, true},
      {section->GetSongScanResults(), L"DBNodeBrimsetResult", 2972, true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.node, nullptr) << c.key;
    EXPECT_EQ(Key(c.node), c.key);
    EXPECT_EQ(c.node->GetCapabilities(), 3) << c.key;
    CFTFVCoreBrowseInfo* info = c.node->GetBrowseInfo();
    // A node either carries a view or may have children, never both: "Meine Aufnahmen" has no
    // browse information and so must allow children, while the other four must not.
    EXPECT_EQ(c.node->MayHaveChildren(), info == nullptr) << c.key;
    // The continue also keeps the checks below from dereferencing the null browse information.
    if (c.list == 0) {
      EXPECT_EQ(info, nullptr) << c.key;
      continue;
    }
    ASSERT_NE(info, nullptr) << c.key;
    EXPECT_EQ(info->GetKind(), c.list) << c.key;
    EXPECT_EQ(info->GetItemFilter() != nullptr, c.filtered) << c.key;
  }
  // The loop above has asserted browse information for these three nodes, so the chain may
  // dereference it. A null filter, or one of another class, makes the cast null and is caught by
  // the joint assertion.
  auto* web = dynamic_cast<CDBVCoreSourceFilter*>(section->GetWebradioRecordings()->GetBrowseInfo()->GetItemFilter());
  auto* rest = dynamic_cast<CDBVCoreSourceFilter*>(section->GetOtherRecordings()->GetBrowseInfo()->GetItemFilter());
  auto* scan = dynamic_cast<CDBVCoreSourceFilter*>(section->GetSongScanResults()->GetBrowseInfo()->GetItemFilter());
  ASSERT_TRUE(web && rest && scan);
  EXPECT_EQ(web->GetSource(), 104);
  EXPECT_FALSE(web->IsInverted());
  // Both recordings nodes use code 104 and differ in the inversion alone: an item with source 104
  // belongs to the first, one with 103 or 0 to the second.
  EXPECT_EQ(rest->GetSource(), 104);
  EXPECT_TRUE(rest->IsInverted());
  EXPECT_EQ(scan->GetSource(), 103);
  EXPECT_FALSE(scan->IsInverted());
  // These two nodes do not exist at the start; SelectForBrowseInfo makes them when a matching view
  // is first shown.
  EXPECT_EQ(section->GetSelectionNode(), nullptr);
  EXPECT_EQ(section->GetDiscLookupNode(), nullptr);
}

TEST_F(DBNodesTest, TheDefaultIsAllTitlesAndOnlyLeafViewsAreSelected) {
  tree.SelectDefault();
  EXPECT_EQ(tree.GetSelectedNode(), section->GetAllTitles());
  // A refused selection returns false and must leave the earlier one in place, which is checked
  // after both attempts.
  EXPECT_FALSE(tree.SelectNode(section->GetMyRecordings()));
  EXPECT_FALSE(tree.SelectNode(section));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetAllTitles());
  EXPECT_TRUE(tree.SelectNode(section->GetOtherRecordings()));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetOtherRecordings());
  EXPECT_TRUE(tree.SelectAllTitles(false));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetAllTitles());
}

// The steps build on each other: SelectForBrowseInfo picks the node from the list number, the
// filter and the full text, and nodes made by an earlier step still appear in the later child
// lists.
TEST_F(DBNodesTest, AShownViewSelectsItsNodeQuietly) {
  Recorder events;
  tree.AddListener(&events);
  auto info = [](int list, CFTFVCoreFilter* filter) {
    auto* made = new CFTFVCoreBrowseInfo(nullptr, list, 0, filter);
    // Gives up the creator's reference, so from here the filter lives through the browse
    // information. The caller still owns the returned object, which the loop at the end releases.
    if (filter != nullptr) filter->Release();
    return made;
  };
  // A recordings view whose filter is inverted: "Andere Aufnahmen".
  CFTFVCoreBrowseInfo* inverted = info(2974, new CDBVCoreSourceFilter(104, true));
  EXPECT_TRUE(section->SelectForBrowseInfo(nullptr, inverted));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetOtherRecordings());
  // Compares addresses: the node takes over the very object passed in, unlike "Alle Titel" further
  // down, which keeps its own.
  EXPECT_EQ(section->GetOtherRecordings()->GetBrowseInfo(), inverted);
  EXPECT_TRUE(events.changed.empty());  // no navigator events
  // Not inverted, or no source filter at all: "Webradio-Aufnahmen".
  CFTFVCoreBrowseInfo* plain = info(2974, nullptr);
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, plain));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetWebradioRecordings());
  // A library view with a full text: "Auswahl" is made once, next to
  // "Alle Titel", and "Alle Titel" takes the sort state.
  CFTFVCoreBrowseInfo* search = info(2972, nullptr);
  search->SetFullText(L"Beatles");
  CFTFVSortingState byArtist(2, true);
  search->SetSortState(&byArtist);
  // Fetched before the call, so that the check below can tell a kept object from a replaced one.
  CFTFVCoreBrowseInfo* allInfo = section->GetAllTitles()->GetBrowseInfo();
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, search));
  ASSERT_NE(section->GetSelectionNode(), nullptr);
  EXPECT_EQ(tree.GetSelectedNode(), section->GetSelectionNode());
  EXPECT_EQ(section->GetAllTitles()->GetBrowseInfo(), allInfo);  // kept, only the sort state taken
  ASSERT_NE(allInfo->GetSortState(), nullptr);
  EXPECT_EQ(allInfo->GetSortState()->m_nColumn, 2);
  EXPECT_TRUE(allInfo->GetSortState()->m_bReverse);
  // Showing the same view again must reuse the node; a second "Auswahl" would appear in the list
  // checked next.
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, search));
  EXPECT_EQ(Children(tree, section), (std::vector<std::wstring>{L"Alle Titel", L"Auswahl", L"Meine Aufnahmen"}));
  // A plain library view: "Alle Titel".
  CFTFVCoreBrowseInfo* all = info(2972, nullptr);
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, all));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetAllTitles());
  // Another item filter: the song-scan results; the disc lookup's filter:
  // "freeDB Ergebnisse", made only once, after "Auswahl".
  CFTFVCoreBrowseInfo* scanned = info(2972, new OtherFilter);
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, scanned));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetSongScanResults());
  EXPECT_EQ(section->GetDiscLookupNode(), nullptr);
  // Installed after the scan step on purpose. List 2972 with an OtherFilter went to the scan
  // results there; now the same kind of view goes to the lookup node, because the hook recognises
  // this one filter.
  CNavigatorTreeDBToplevelNode::SetDiscLookupFilterTest(&IsDiscLookup);
  g_discLookupFilter = new OtherFilter;
  CFTFVCoreBrowseInfo* lookup = info(2972, g_discLookupFilter);
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, lookup));
  EXPECT_TRUE(section->SelectForBrowseInfo(&tree, lookup));
  ASSERT_NE(section->GetDiscLookupNode(), nullptr);
  EXPECT_EQ(tree.GetSelectedNode(), section->GetDiscLookupNode());
  EXPECT_EQ(Children(tree, section),
            (std::vector<std::wstring>{L"Alle Titel", L"Auswahl", L"freeDB Ergebnisse", L"Meine Aufnahmen"}));
  // Another list is not the section's.
  CFTFVCoreBrowseInfo* elsewhere = info(2951, nullptr);
  // A refused view returns false and leaves the selection on the lookup node.
  EXPECT_FALSE(section->SelectForBrowseInfo(&tree, elsewhere));
  EXPECT_EQ(tree.GetSelectedNode(), section->GetDiscLookupNode());
  tree.SelectNode(section->GetAllTitles());
  // Still the first object, although the plain library view was shown in between: that step
  // selected "Alle Titel" without replacing its browse information.
  EXPECT_EQ(CNavigatorTreeDBToplevelNode::GetFocusedBrowseInfo(&tree), allInfo);
  for (CFTFVCoreBrowseInfo* i : {inverted, plain, search, all, scanned, lookup, elsewhere}) i->Release();
  tree.RemoveListener(&events);
}

// An item passes when "its code equals the filter's" differs from "inverted". With 104 inverted,
// an item of 103 gives false against true and passes, while 104 gives true against true and fails.
TEST(DBVCoreSourceFilter, AcceptsLibraryItemsBySourceCode) {
  struct Case {
    int code;
    bool invert;
    int itemCode;
    bool passes;
  } cases[] = {{104, false, 104, true}, {104, false, 0, false}, {104, true, 104, false},
               {104, true, 103, true},  {103, false, 103, true}, {103, true, 0, true}};
  for (const Case& c : cases) {
    CDBVCoreSourceFilter filter(c.code, c.invert);
    auto* item = new CDBVFileItem(7, nullptr);
    item->SetSourceCode(c.itemCode);
    EXPECT_EQ(filter.Matches(item), c.passes) << c.code << " " << c.invert << " " << c.itemCode;
    item->Release();
  }
  // An item of another list is never accepted.
  CDBVCoreSourceFilter inverted(104, true);
  auto* foreign = new CFVFileItem(nullptr);
  // The inverted filter shows that the item's type is checked apart from the code: if a foreign
  // item merely counted as "not 104", inversion would let it through.
  EXPECT_FALSE(inverted.Matches(foreign));
  foreign->Release();
}

TEST_F(DBNodesTest, TheStateFileBringsTheSelectionNodeAndItsViewBack) {
  CFTFVCoreBrowseInfo* search = new CFTFVCoreBrowseInfo(nullptr, 2972, 0, nullptr);
  // The ampersand and angle brackets must be escaped in the file, or xmllint would reject it; the
  // comparison after loading shows that they come back unchanged.
  search->SetFullText(L"Rock & Roll <live>");
  ASSERT_TRUE(section->SelectForBrowseInfo(&tree, search));
  search->Release();
  // Moves the selection off "Auswahl", so the file has to bring back that node and, separately, a
  // different selected node.
  ASSERT_TRUE(tree.SelectNode(section->GetOtherRecordings()));
  const std::wstring path = WinFile("dbnodes.xml");
  ASSERT_TRUE(tree.SaveState(path.c_str()));
  const auto lint = sonvera::testing::RunTool({"xmllint", "--noout", "--nonet", HostFile("dbnodes.xml")});
  ASSERT_TRUE(lint.started) << "xmllint is missing";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  // The browse information is the node's child element.
  const auto count = sonvera::testing::RunTool(
      {"xmllint", "--xpath", "count(//DBNodeSelection/FTFVCoreBrowseInfo)", HostFile("dbnodes.xml")});
  // Strips the trailing newline, so "1\n" becomes "1". With empty output find_last_not_of gives
  // npos, adding 1 wraps to 0, and the comparison fails with the tool's error text instead of
  // throwing.
  EXPECT_EQ(count.out.substr(0, count.out.find_last_not_of("\n") + 1), "1") << count.err;

  // A new run: "Auswahl" is back before any selection was made, with its
  // full text; the selection is restored.
  Make(other);
  auto* again = dynamic_cast<CNavigatorTreeDBToplevelNode*>(other.GetDatabaseSection());
  ASSERT_NE(again, nullptr);
  // Shows that the freshly built tree has no such node, so the one found after LoadState comes
  // from the file.
  EXPECT_EQ(again->GetSelectionNode(), nullptr);
  ASSERT_TRUE(other.LoadState(path.c_str()));
  ASSERT_NE(again->GetSelectionNode(), nullptr);
  ASSERT_NE(again->GetSelectionNode()->GetBrowseInfo(), nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(again->GetSelectionNode()->GetBrowseInfo()->GetFullText())),
            L"Rock & Roll <live>");
  EXPECT_EQ(other.GetSelectedNode(), again->GetOtherRecordings());
  other.SelectDefault();  // a restored selection stays
  EXPECT_EQ(other.GetSelectedNode(), again->GetOtherRecordings());
  // The restored node also stands in its usual place, between the two fixed ones, not at the end.
  EXPECT_EQ(Children(other, again), (std::vector<std::wstring>{L"Alle Titel", L"Auswahl", L"Meine Aufnahmen"}));
}

}  // namespace
