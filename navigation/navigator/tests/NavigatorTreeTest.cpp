// The navigator control headless: section order, the selection protocol
// with veto, expansion with veto, clicks on section headers, keys, edit
// actions and drops.
#include <gtest/gtest.h>

#include <fstream>

#include "config/IniFile.h"
#include "navigation/navigator/tests/NavigatorTestSupport.h"

using namespace navtest;

// Most tests here open the rows they need, call the tree's own entry points directly (SelectNode,
// OnLeftButtonDown, OnNavigationKey, DrawItem) and read the outcome through Selected() or a
// Recorder. A Recorder lives on the test's stack, so it is taken off the tree with RemoveListener
// before the test returns; otherwise the tree would keep a dangling pointer.
class NavigatorTree : public NavigatorFixture {
 protected:
  // The music folder sits inside the Explorer section, so opening the sections alone still leaves
  // Jazz and Rock hidden. It needs its own ExpandNode.
  void ExpandAll() {
    tree.ExpandSections(true);
    tree.ExpandNode(nodes.music, true);
  }
  // Gives a point in the view's client coordinates, dx pixels from the row's left edge and halfway
  // down: a row from 16 to 32 yields y = 24. The item's ancestors must be open, or it has no row
  // to measure. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
  // that returns a value.
  POINT RowPoint(COV_OVTLCViewItem* item, int dx) {
    RECT r{0, 0, 0, 0};
    EXPECT_TRUE(tree.GetView()->GetItemRect(item, &r));
    return POINT{r.left + dx, (r.top + r.bottom) / 2};
  }
};

TEST_F(NavigatorTree, SectionsKeepTheirOrderWhateverTheOrderTheyCameIn) {
  std::vector<std::wstring> order;
  // A null parent stands for the root, so this walk sees the section rows and not their children.
  for (COV_OVTLCViewItem* c = tree.GetChildItem(nullptr); c != nullptr; c = tree.GetNextSiblingItem(c))
    order.push_back(static_cast<LPCWSTR>(c->GetText()));
  EXPECT_EQ(order, (std::vector<std::wstring>{L"Meine Musik", L"Explorer", L"Playlists"}));
  EXPECT_EQ(tree.GetDatabaseSection(), nodes.database);
  EXPECT_EQ(tree.GetPlaylistSection(), nodes.playlists);
  // No device section was added by the fixture, and an empty slot reads as null.
  EXPECT_EQ(tree.GetDeviceSection(), nullptr);
  // A filled slot takes no second section.
  auto* again = new CNavigatorTreeSectionNode(&tree, L"again");
  // After a refusal the tree has not taken the node, so the test still owns it and deletes it
  // itself.
  EXPECT_FALSE(tree.AddSection(CNavigatorTree::eSectionDatabase, again));
  delete again;
}

TEST_F(NavigatorTree, SiblingOrderByIndexThenText) {
  // The index decides first and -1 means none: 2 against -1 gives -1, so rows with an index come
  // before rows without. Equal indexes give 0 even when the texts differ, as with 3 and 3. Text
  // counts when neither has an index, and case is ignored: "a" sorts before "B", although its
  // character code is higher.
  struct Case {
    int a, b;
    const wchar_t* ta;
    const wchar_t* tb;
    int expected;
  } cases[] = {
      {0, 1, L"z", L"a", -1}, {3, 3, L"a", L"b", 0}, {2, -1, L"z", L"a", -1}, {-1, 0, L"a", L"z", 1},
      {-1, -1, L"b", L"A", 1}, {-1, -1, L"a", L"B", -1},
  };
  for (const auto& c : cases) {
    // Both nodes stay on the stack and are never inserted; CompareItems needs just their index and
    // text.
    LeafNode a(c.ta), b(c.tb);
    a.SetOrderIndex(c.a);
    b.SetOrderIndex(c.b);
    EXPECT_EQ(tree.CompareItems(&a, &b, 0, false), c.expected) << c.a << " " << c.b;
  }
}

TEST_F(NavigatorTree, AVetoKeepsTheOldSelectionAndSectionsNeverGetSelected) {
  ExpandAll();
  Recorder rec;
  tree.AddListener(&rec);
  ASSERT_TRUE(tree.SelectNode(nodes.all));
  EXPECT_EQ(rec.changed.size(), 1u);
  // From here the recorder refuses Rock, while "Alle Titel" is the selection that has to survive
  // the attempts below.
  rec.vetoSelect = nodes.rock;
  EXPECT_FALSE(tree.SelectNode(nodes.rock));
  EXPECT_EQ(Selected(), L"Alle Titel");
  EXPECT_EQ(rec.changed.size(), 1u);  // no SelectionChanged after a veto of a plain request
  // The sections veto themselves.
  EXPECT_FALSE(tree.SelectNode(nodes.database));
  EXPECT_FALSE(tree.SelectNode(nodes.explorer));
  EXPECT_EQ(Selected(), L"Alle Titel");
  // Deselecting the only selected node leaves it selected.
  EXPECT_FALSE(tree.SelectNode(nodes.all, false));
  EXPECT_EQ(Selected(), L"Alle Titel");
  // A quiet change raises nothing.
  const size_t before = rec.changing.size();
  // The last argument turns notification off, so listeners are not even asked and the count of
  // selection queries stays the same.
  tree.SetItemSelected(nodes.jazz, true, false);
  EXPECT_EQ(rec.changing.size(), before);
  tree.RemoveListener(&rec);
}

TEST_F(NavigatorTree, PlaylistListsAndThePortableSectionAreVetoedBySections) {
  ExpandAll();
  // The node kind is what matters here: both rows are leaves under the playlists section, like the
  // selectable "Zuletzt hinzugefügte Titel", and still get refused.
  auto* list = Add(tree, new LeafNode(L"Listen", CNavigatorTreeNode::eKindPlaylistList), nodes.playlists);
  auto* portables = Add(tree, new LeafNode(L"Geräte", CNavigatorTreeNode::eKindPortableTopLevel), nodes.playlists);
  // Sets a known selection first, so the final check shows that the two refusals left it alone.
  tree.SelectNode(nodes.recent);
  EXPECT_FALSE(tree.SelectNode(list));
  EXPECT_FALSE(tree.SelectNode(portables));
  EXPECT_EQ(Selected(), L"Zuletzt hinzugefügte Titel");
}

TEST_F(NavigatorTree, ClickingASectionHeaderTogglesItAndNeverSelectsIt) {
  tree.ExpandNode(nodes.database, true);
  ASSERT_TRUE(tree.SelectNode(nodes.all));
  Recorder rec;
  tree.AddListener(&rec);
  // The start state is remembered rather than assumed; the test checks that one press flips it and
  // a second press flips it back.
  const bool wasExpanded = tree.IsNodeExpanded(nodes.explorer);
  // The toggle happens on the press. The release that follows must neither select the header nor
  // disturb the selected leaf.
  tree.OnLeftButtonDown(RowPoint(nodes.explorer, 40), nodes.explorer);
  EXPECT_NE(tree.IsNodeExpanded(nodes.explorer), wasExpanded);
  tree.OnLeftButtonUp(RowPoint(nodes.explorer, 40), nodes.explorer);
  EXPECT_EQ(Selected(), L"Alle Titel");
  tree.OnLeftButtonDown(RowPoint(nodes.explorer, 40), nodes.explorer);
  EXPECT_EQ(tree.IsNodeExpanded(nodes.explorer), wasExpanded);
  EXPECT_EQ(Selected(), L"Alle Titel");
  // Listeners hear of both presses on the header, although it never becomes the selection.
  ASSERT_EQ(rec.downs.size(), 2u);
  EXPECT_EQ(rec.downs[0], nodes.explorer);
  // A click on a leaf selects it.
  tree.ExpandNode(nodes.explorer, true);
  tree.OnLeftButtonDown(RowPoint(nodes.computer, 40), nodes.computer);
  EXPECT_EQ(Selected(), L"Arbeitsplatz");
  tree.RemoveListener(&rec);
}

TEST_F(NavigatorTree, AnIndependentExpanderDoesNotSelect) {
  ExpandAll();
  // The second argument gives the folder an expander that works on its own, apart from selecting
  // the row. The child added next makes the row expandable.
  auto* folder = Add(tree, new FolderNode(L"Ordner", true), nodes.explorer);
  Add(tree, new LeafNode(L"Datei"), folder);
  tree.SelectNode(nodes.all);
  // Its expander zone starts at (ancestors - 1) x child indent: 0 for a section's child.
  tree.OnLeftButtonDown(RowPoint(folder, 2), folder);
  // The press 2 pixels in falls on the expander zone: the folder opens and the selection stays
  // where it was.
  EXPECT_TRUE(tree.IsNodeExpanded(folder));
  EXPECT_EQ(Selected(), L"Alle Titel");
  // At 60 pixels the press is past the expander and counts as a click on the row. It selects the
  // folder and also toggles it, so the folder opened by the previous press is closed again.
  tree.OnLeftButtonDown(RowPoint(folder, 60), folder);
  EXPECT_EQ(Selected(), L"Ordner");
  EXPECT_FALSE(tree.IsNodeExpanded(folder));
}

TEST_F(NavigatorTree, ExpansionVetoesHoldAlsoWhenTheControlExpandsOnItsOwn) {
  ExpandAll();
  Recorder rec;
  tree.AddListener(&rec);
  rec.vetoExpand = nodes.music;
  // First path: the request goes through the tree, which asks the listener before anything closes.
  EXPECT_FALSE(tree.ExpandNode(nodes.music, false));
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.music));
  // The control collapses it directly (as Enter does): the veto reopens it.
  tree.GetView()->ExpandItem(nodes.music, false, false);
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.music));
  EXPECT_EQ(rec.collapsed, 0);
  rec.vetoExpand = nullptr;
  // With the veto lifted the same request goes through, and one collapse and one expansion are
  // reported.
  EXPECT_TRUE(tree.ExpandNode(nodes.music, false));
  EXPECT_EQ(rec.collapsed, 1);
  EXPECT_TRUE(tree.ExpandNode(nodes.music, true));
  EXPECT_EQ(rec.expanded, 1);
  EXPECT_GE(rec.expanding, 1);
  tree.RemoveListener(&rec);
}

TEST_F(NavigatorTree, UpAndDownSkipRowsWithChildrenAndDoNotWrap) {
  ExpandAll();
  tree.SelectNode(nodes.all);
  // The steps build on each other: each key starts from the row the previous one reached, so one
  // wrong step also shifts the expectations after it.
  const struct Step {
    UINT key;
    const wchar_t* expected;
  } steps[] = {
      // Children without an order index are sorted by text when their parent opens.
      {VK_DOWN, L"Auswahl"},        {VK_DOWN, L"Arbeitsplatz"}, {VK_DOWN, L"Jazz"},  // past "Explorer" and "Musik"
      {VK_DOWN, L"Rock"},           {VK_DOWN, L"Meine Listen"}, {VK_DOWN, L"Zuletzt hinzugefügte Titel"},
      {VK_DOWN, L"Zuletzt hinzugefügte Titel"},  // the last leaf: nothing happens
      {VK_UP, L"Meine Listen"},     {VK_HOME, L"Alle Titel"},   {VK_UP, L"Alle Titel"},
      {VK_END, L"Zuletzt hinzugefügte Titel"},
  };
  for (const auto& s : steps) {
    // The key counts as handled even when there is nowhere to go, as with Down on the last leaf or
    // Up on the first.
    EXPECT_TRUE(tree.OnTargetAction(s.key, 1, 0, TRUE, CActiveKeyboardTarget::eNoAction));
    EXPECT_EQ(Selected(), s.expected) << s.key;
    // Focus has to travel with the selection, since edit actions are sent to the focused node.
    EXPECT_EQ(Focused(), s.expected) << s.key;
  }
}

TEST_F(NavigatorTree, AVetoedKeyMoveStillReportsSelectionChanged) {
  ExpandAll();
  tree.SelectNode(nodes.all);
  Recorder rec;
  rec.vetoSelect = nodes.selection;
  tree.AddListener(&rec);
  // Unlike a vetoed SelectNode, which reports nothing, a vetoed key move still raises one
  // SelectionChanged.
  tree.OnNavigationKey(VK_DOWN, 1, 0, false);
  EXPECT_EQ(Selected(), L"Alle Titel");
  ASSERT_EQ(rec.changed.size(), 1u);
  // The pair names the node that is still selected, "Alle Titel", and then the one that was
  // refused.
  EXPECT_EQ(rec.changed[0].first, nodes.all);
  EXPECT_EQ(rec.changed[0].second, nodes.selection);
  tree.RemoveListener(&rec);
}

TEST_F(NavigatorTree, LeftLeavesTheFolderAndCollapsesItRightOpensWhatFollows) {
  ExpandAll();
  ASSERT_TRUE(tree.SelectNode(nodes.rock));
  // Left does two things at once from inside a folder: it moves to the leaf above the folder and
  // closes the folder that was left. Rock is the second child, so the move passes Jazz as well.
  tree.OnNavigationKey(VK_LEFT, 1, 0, false);
  EXPECT_EQ(Selected(), L"Arbeitsplatz");  // the leaf before the folder
  EXPECT_FALSE(tree.IsNodeExpanded(nodes.music));
  // Right walks into the collapsed folder that follows and steps down into it.
  tree.OnNavigationKey(VK_RIGHT, 1, 0, false);
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.music));
  EXPECT_EQ(Selected(), L"Jazz");
}

// Record stands in for the message box and leaves what it was given in these two globals. They
// outlive a test, so a test clears g_shownId before it relies on "nothing shown".
std::wstring g_shown;
UINT g_shownId = 0;
int Record(const wchar_t* text, UINT id, UINT, int) {
  // A null text is stored as an empty string, because assigning a null pointer to a wstring is
  // undefined.
  g_shown = text != nullptr ? text : L"";
  g_shownId = id;
  return 0;
}

TEST_F(NavigatorTree, EditActionsGoToTheFocusedNode) {
  ExpandAll();
  SetKeyTargetMessageBox(&Record);
  tree.SelectNode(nodes.rock);
  // Rock now permits cutting but not copying, so the next two actions on the same node take
  // opposite paths.
  nodes.rock->cuttable = true;
  g_shownId = 0;
  // An accepted action shows no message, which is why the id is still 0 afterwards.
  EXPECT_TRUE(tree.OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eCut));
  EXPECT_EQ(g_shownId, 0u);
  // A refused action returns false and raises a message that names the node in parentheses, here
  // "(Rock)".
  EXPECT_FALSE(tree.OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eCopy));
  EXPECT_EQ(g_shownId, 64873u);
  EXPECT_NE(g_shown.find(L"(Rock)"), std::wstring::npos) << std::string(g_shown.begin(), g_shown.end());
  EXPECT_FALSE(tree.OnTargetAction(0, 1, 0, TRUE, CActiveKeyboardTarget::eSelectAll));
  EXPECT_EQ(g_shownId, 64876u);
  EXPECT_EQ(tree.GetSelectedCount(), 1);  // select all is not offered
  // Takes the hook out again, so that later tests do not report into Record.
  SetKeyTargetMessageBox(nullptr);
}

TEST_F(NavigatorTree, DropsGoToTheNodeUnderThePointOrToTheUsersLists) {
  ExpandAll();
  nodes.myLists->acceptDrops = true;
  // Starts from a value that neither query produces, so the checks prove that GetDropEffect wrote
  // the result.
  DROPEFFECT effect = 9;
  // With no item under the point, the query and the drop both fall through to the user's lists,
  // which accept: the effect is 1, DROPEFFECT_COPY.
  EXPECT_EQ(tree.GetDropEffect(nullptr, POINT{0, 0}, nullptr, 0, 0, &effect), S_OK);
  EXPECT_EQ(effect, 1u);
  EXPECT_EQ(tree.OnDropData(nullptr, POINT{0, 0}, nullptr), 1);
  EXPECT_EQ(nodes.myLists->drops, 1);
  // A node under the point is asked itself, and its refusal is final: the query fails with effect
  // 0 (DROPEFFECT_NONE) instead of falling back to the user's lists.
  EXPECT_EQ(tree.GetDropEffect(nullptr, POINT{0, 0}, nodes.rock, 0, 0, &effect), E_FAIL);
  EXPECT_EQ(effect, 0u);
  EXPECT_EQ(nodes.rock->queries, 1);
  EXPECT_EQ(tree.OnDropData(nullptr, POINT{0, 0}, nodes.rock), 0);
}

TEST_F(NavigatorTree, DefaultSelectionPicksAllTitlesOrTheRecentlyAddedList) {
  tree.SelectDefault();
  EXPECT_EQ(Selected(), L"Alle Titel");
  // The default title lies inside the database section, so choosing it opens that section too.
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.database));
  // A tree that already has a focused node keeps it.
  tree.ExpandNode(nodes.playlists, true);
  ASSERT_TRUE(tree.SelectNode(nodes.recent));
  tree.SelectDefault();
  EXPECT_EQ(Selected(), L"Zuletzt hinzugefügte Titel");

  // A second tree without a database section is needed to reach the fallback; the fixture's tree
  // has "Alle Titel" and would stop there.
  CWnd host2;
  ASSERT_TRUE(host2.CreateEx(0, AfxRegisterWndClass(0), L"h2", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr));
  {
    CNavigatorTree other;
    ASSERT_TRUE(other.CreateFromLayout(&host2, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    auto* playlists = new CNavigatorTreeSectionNode(&other, L"Playlists");
    ASSERT_TRUE(other.AddSection(CNavigatorTree::eSectionPlaylists, playlists));
    Add(other, new LeafNode(L"Meine Listen"), playlists);
    auto* recent = Add(other, new LeafNode(L"Zuletzt hinzugefügte Titel"), playlists);
    other.SelectDefault();
    // The recently added list is picked although "Meine Listen" was inserted before it.
    EXPECT_EQ(other.GetSelectedNode(), recent);
    // Without a database section there is no such row to select, and the call says so by returning
    // false.
    EXPECT_FALSE(other.SelectAllTitles(false));
    // Teardown goes from the inside out: the rows, which were given a pointer to this tree, then
    // the tree's window, then the tree object at the end of the block, and the host window last.
    other.DeleteAllItems();
    other.DestroyWindow();
  }
  host2.DestroyWindow();
}

TEST_F(NavigatorTree, BuildSectionsUsesTheRegisteredFactoriesInDisplayOrder) {
  CWnd host2;
  ASSERT_TRUE(host2.CreateEx(0, AfxRegisterWndClass(0), L"h2", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr));
  std::vector<int> made;
  // The factories are static and so shared by all trees. They also capture the local vector by
  // reference, which is why the loop at the end of the test must clear them before the vector is
  // gone.
  for (int slot = 0; slot < CNavigatorTree::eSectionCount; ++slot)
    CNavigatorTree::SetSectionFactory(slot, [slot, &made](CNavigatorTree* t) -> CNavigatorTreeTopLevelNode* {
      made.push_back(slot);
      // Returning null is a valid answer: the factory was called, but the slot stays empty and no
      // row appears.
      if (slot == CNavigatorTree::eSectionOnline) return nullptr;  // a section left out
      return new CNavigatorTreeSectionNode(t, std::to_wstring(slot).c_str());
    });
  {
    CNavigatorTree other;
    ASSERT_TRUE(other.CreateFromLayout(&host2, 6776, RECT{0, 0, 260, 560}, nullptr, nullptr));
    other.BuildSections();
    // The factories run in display order, not slot order. Slot 2 is the online section: it shows
    // up in this list of calls but is missing from the rows below.
    EXPECT_EQ(made, (std::vector<int>{0, 5, 4, 2, 1, 3}));
    std::vector<std::wstring> order;
    for (COV_OVTLCViewItem* c = other.GetChildItem(nullptr); c != nullptr; c = other.GetNextSiblingItem(c))
      order.push_back(static_cast<LPCWSTR>(c->GetText()));
    EXPECT_EQ(order, (std::vector<std::wstring>{L"0", L"5", L"4", L"1", L"3"}));
    EXPECT_EQ(other.GetSection(CNavigatorTree::eSectionOnline), nullptr);
    other.DeleteAllItems();
    // Deleting the rows also clears the section slots, so the getters do not hand out deleted
    // nodes.
    EXPECT_EQ(other.GetDatabaseSection(), nullptr);
    other.DestroyWindow();
  }
  for (int slot = 0; slot < CNavigatorTree::eSectionCount; ++slot) CNavigatorTree::SetSectionFactory(slot, nullptr);
  host2.DestroyWindow();
}

TEST_F(NavigatorTree, ASectionClosedOverItsSelectedChildDoesNotTakeTheSelection) {
  ExpandAll();
  ASSERT_TRUE(tree.SelectNode(nodes.rock));
  // Closing the section hides the selected Rock. The header must not inherit the selection,
  // because sections cannot be selected.
  tree.OnLeftButtonDown(RowPoint(nodes.explorer, 40), nodes.explorer);
  EXPECT_FALSE(tree.IsNodeExpanded(nodes.explorer));
  EXPECT_FALSE(tree.IsNodeSelected(nodes.explorer));
  // A folder that closes over its selected child is left as the control leaves it.
  tree.ExpandNode(nodes.explorer, true);
  tree.ExpandNode(nodes.music, true);
  ASSERT_TRUE(tree.SelectNode(nodes.jazz));
  EXPECT_TRUE(tree.ExpandNode(nodes.music, false));
  // For an ordinary folder the selection does move up from the hidden child to the folder itself,
  // in contrast to the section above.
  EXPECT_TRUE(tree.IsNodeSelected(nodes.music));
}

namespace {
// Records what the tree reports to a tour. The released names are copied into strings, so they can
// be compared after the call has ended.
struct TourHost : INavigatorTourHost {
  void RegisterAnchor(const wchar_t* name, HWND window, int index, int x, int y, int flags) override {
    ++registered;
    lastWindow = window;
    lastFlags = flags;
    (void)name;
    (void)index;
    (void)x;
    (void)y;
  }
  // A position of -1, -1 is how the tree asks for the bubble to be hidden; other values place it.
  void MoveBubble(const wchar_t*, int x, int y) override { moves.push_back(POINT{x, y}); }
  void ReleaseName(const wchar_t* name) override { released.push_back(name); }
  int registered = 0;
  HWND lastWindow = nullptr;
  int lastFlags = 0;
  std::vector<POINT> moves;
  std::vector<std::wstring> released;
};
}  // namespace

TEST_F(NavigatorTree, ATourAnchorUnderACollapsedAncestorHidesItsBubbleAtTheNextPaint) {
  TourHost host;
  // The previous host is kept and put back at the end, because this one lives on the stack.
  INavigatorTourHost* old = SetNavigatorTourHost(&host);
  ExpandAll();
  nodes.rock->SetTourName(L"RockNode");
  HWND control = tree.GetView()->GetControlHwnd();
  ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // An ASSERT, since back() on an empty vector below would be undefined.
  ASSERT_FALSE(host.moves.empty()) << "no paint reached the nodes";
  EXPECT_GT(host.registered, 0);
  EXPECT_EQ(host.lastWindow, control);
  EXPECT_EQ(host.lastFlags, 15);
  EXPECT_NE(host.moves.back().x, -1);
  tree.ExpandNode(nodes.music, false);
  // Old moves are dropped, so the next position read can only come from a paint after the folder
  // closed. Closing Musik takes away Rock's row, not its tour name.
  host.moves.clear();
  ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_FALSE(host.moves.empty());
  EXPECT_EQ(host.moves.back().x, -1);
  EXPECT_EQ(host.moves.back().y, -1);
  // Removing the name releases the anchor under its old name. It must happen while this host is
  // still installed, or the release would go elsewhere.
  nodes.rock->SetTourName(nullptr);
  ASSERT_EQ(host.released.size(), 1u);
  EXPECT_EQ(host.released[0], L"RockNode");
  SetNavigatorTourHost(old);
}

TEST(NavigatorLayout, TheLayoutSectionSetsMetricsFontsAndColours) {
  ::OleInitialize(nullptr);
  const std::string host = HostFile("Navigator.ini");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // COVIniFile reads the file.
  std::ofstream(host) << "[IDC_NAVIGATOR_TREE]\n"
                         "TopLevelItemHeight=24\nItemHeight=18\nExpandIconWidth=12\nChildIndentLocal=10\n"
                         "DialogBorderRight=3\nBackground_TopLevel_Placement=0,0,100,20\nTreeItemWidth=150\n"
                         "TLfont.name=DejaVu Sans\nTLfont.height=14\nTLfont_TextColor=255,0,0\n"
                         "BackgroundColorDnD=0,0,255,10\nEnableDnDArrow=1\n"
                         "[EMPTY]\n";
  COVIniFile layout(WinFile("Navigator.ini").c_str());
  ASSERT_TRUE(layout.IsLoaded());
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr));
  {
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, &layout, L"IDC_NAVIGATOR_TREE"));
    CNavigatorTreeView* view = tree.GetNavigatorView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(tree.m_topLevelItemHeight, 24);
    // ItemHeight is static, so it reflects the tree laid out last; the second tree below sets it
    // back to 16.
    EXPECT_EQ(CNavigatorTree::ItemHeight(), 18);
    EXPECT_EQ(view->m_expanderWidth, 12);
    EXPECT_EQ(view->m_childIndent, 10);
    EXPECT_EQ(view->m_dialogBorder, 3);
    EXPECT_TRUE(tree.m_hasTopLevelPlacement);
    EXPECT_EQ(view->m_topLevelStretchArea.right, 100);  // the placement when no stretch area is given
    EXPECT_EQ(view->m_itemWidth, 150);
    EXPECT_NE(view->m_pTopLevelFont, nullptr);
    EXPECT_EQ(view->m_topLevelTextColor, RGB(255, 0, 0));
    // The layout gives red, green, blue, alpha as 0,0,255,10. In the stored value red is the
    // lowest byte and blue the third, hence 0xFFFF0000, with the 10 replaced by 255.
    EXPECT_EQ(view->m_dndBackground, 0xFFFF0000u);  // blue, alpha forced to 255
    EXPECT_TRUE(view->m_arrows);
    // Row heights: sections and the rest.
    auto* section = new CNavigatorTreeSectionNode(&tree, L"Sec");
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDatabase, section));
    auto* leaf = new LeafNode(L"leaf");
    ASSERT_TRUE(tree.InsertItem(leaf, section, nullptr));
    TLCMEASUREINFO m{};
    // The row is identified by its element handle, which it has only once it is inserted;
    // OnMeasureItem then answers with the section height or the ordinary one.
    m.item = section->m_hElement;
    tree.OnMeasureItem(&m);
    EXPECT_EQ(m.height, 24);
    m.item = leaf->m_hElement;
    tree.OnMeasureItem(&m);
    EXPECT_EQ(m.height, 18);
    tree.DeleteAllItems();
    tree.DestroyWindow();
  }
  {
    CNavigatorTree tree;
    // This section exists but holds no keys, so the values checked below are the defaults and not
    // leftovers of the first tree.
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, &layout, L"EMPTY"));
    CNavigatorTreeView* view = tree.GetNavigatorView();
    EXPECT_EQ(tree.m_topLevelItemHeight, 16);
    EXPECT_EQ(CNavigatorTree::ItemHeight(), 16);
    EXPECT_EQ(view->m_itemWidth, -1);
    EXPECT_EQ(view->m_pTopLevelFont, nullptr);
    EXPECT_FALSE(tree.m_hasTopLevelPlacement);
    EXPECT_FALSE(view->m_arrows);
    tree.DestroyWindow();
  }
  parent.DestroyWindow();
}

// The layout's node pictures: the section's expand mark (closed and open)
// and a child's icon, cut from the image the layout's [Images] names.
TEST(NavigatorLayout, TheLayoutsNodeImagesDrawTheRowsExpandMarksAndIcons) {
  ::OleInitialize(nullptr);
  // 48 x 16, bottom-up 24-bit: red, green, blue cells of 16.
  std::string bmp(54 + 48 * 3 * 16, '\0');
  // Writes a number low byte first, as the BMP format requires: 54 in four bytes becomes 36 00 00
  // 00 in hex.
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, static_cast<uint32_t>(bmp.size()), 4);
  // Pixel data starts after the 14-byte file header and the 40-byte info header, at 54. A row
  // takes 48 x 3 = 144 bytes, already a multiple of four, so no padding is needed and the file is
  // 54 + 144 x 16 = 2358 bytes.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, 48, 4);
  put(22, 16, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 48; ++x) {
      // For x = 20, y = 1 the pixel starts at 54 + 68 x 3 = 258. It lies in the middle cell, so
      // byte 259, its green, is set. All rows are alike, so the bottom-up order does not show.
      const size_t at = 54 + static_cast<size_t>(y * 48 + x) * 3;
      bmp[at + (x < 16 ? 2 : x < 32 ? 1 : 0)] = static_cast<char>(0xFF);  // B, G, R order
    }
  std::ofstream(HostFile("Nodes.bmp"), std::ios::binary) << bmp;
  // A rectangle and a name with the same number belong together: number 2 cuts the blue cell, 32
  // to 48, and calls it Leaf.
  std::ofstream(HostFile("NavigatorImages.ini")) << "[Images]\nNavigatorNodes=Nodes.bmp\n"
                                                    "[IDC_NAVIGATOR_TREE]\nItemHeight=16\nTopLevelItemHeight=16\n"
                                                    "MappedImgRect0=0,0,16,16\nMappedImgName0=TopLevelParent\n"
                                                    "MappedImgRect1=16,0,32,16\nMappedImgName1=TopLevelParentEx\n"
                                                    "MappedImgRect2=32,0,48,16\nMappedImgName2=Leaf\n";
  COVIniFile layout(WinFile("NavigatorImages.ini").c_str());
  ASSERT_TRUE(layout.IsLoaded());
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_POPUP, 0, 0, 300, 600, nullptr, nullptr));
  {
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&parent, 6776, RECT{0, 0, 260, 560}, &layout, L"IDC_NAVIGATOR_TREE"));
    CNavigatorTreeView* view = tree.GetNavigatorView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetImage(L"Leaf"), nullptr) << "the layout's node images were not loaded";
    auto* section = new CNavigatorTreeSectionNode(&tree, L"Sec");
    ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDatabase, section));
    struct IconLeaf : LeafNode {
      using LeafNode::LeafNode;
      CString GetIconName() override { return L"Leaf"; }
    };
    auto* leaf = new IconLeaf(L"leaf");
    ASSERT_TRUE(tree.InsertItem(leaf, section, nullptr));
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC starts out with a monochrome bitmap, and a
    // bitmap compatible with that would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 240, 16);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    // Counts exact matches over the whole row. A result of 256 means the 16 x 16 picture was drawn
    // once, unscaled and unblended, and nothing else in the row has that colour.
    auto count = [&](COLORREF colour) {
      int n = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 240; ++x) n += (::GetPixel(dc, x, y) & 0xFFFFFF) == colour;
      return n;
    };
    // Closed first, then open: the same row must switch from the red mark to the green one. The
    // second drawing has to cover the first, as the bitmap is not cleared in between.
    for (bool expanded : {false, true}) {
      tree.ExpandNode(section, expanded);
      ASSERT_EQ(view->DrawItem(dc, RECT{0, 0, 240, 16}, TLCDI_NOTSELECTED, section), S_OK);
      EXPECT_EQ(count(expanded ? RGB(0, 255, 0) : RGB(255, 0, 0)), 16 * 16) << expanded;
    }
    ASSERT_EQ(view->DrawItem(dc, RECT{0, 0, 240, 16}, TLCDI_NOTSELECTED, leaf), S_OK);
    EXPECT_EQ(count(RGB(0, 0, 255)), 16 * 16);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    tree.DeleteAllItems();
    tree.DestroyWindow();
  }
  parent.DestroyWindow();
}

TEST_F(NavigatorTree, ARowDialogIsShownOnlyForRowsFullyInsideAndDropTargetsGetTheirColour) {
  ExpandAll();
  auto* dialog = new CWnd;
  // Created under the fixture's window on purpose: the check after the second drawing shows that
  // it ends up as a child of the tree control.
  ASSERT_TRUE(dialog->CreateEx(0, AfxRegisterWndClass(0), L"row", WS_CHILD, 0, 0, 30, 12, parent.GetSafeHwnd(),
                               nullptr));
  nodes.database->SetDialog(dialog, true);
  CNavigatorTreeView* view = tree.GetNavigatorView();
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 300, 40);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // Half scrolled out at the top: hidden, not clipped.
  EXPECT_EQ(view->DrawItem(dc, RECT{0, -8, 240, 8}, TLCDI_NOTSELECTED, nodes.database), S_OK);
  EXPECT_FALSE(::IsWindowVisible(dialog->GetSafeHwnd()));
  // The same row, now from 20 to 36 and fully inside, brings the dialog back with its width of 30
  // unchanged.
  EXPECT_EQ(view->DrawItem(dc, RECT{0, 20, 240, 36}, TLCDI_NOTSELECTED, nodes.database), S_OK);
  EXPECT_TRUE(::IsWindowVisible(dialog->GetSafeHwnd()));
  EXPECT_EQ(::GetParent(dialog->GetSafeHwnd()), view->GetControlHwnd());
  RECT placed{};
  ::GetWindowRect(dialog->GetSafeHwnd(), &placed);
  EXPECT_EQ(placed.right - placed.left, 30);
  // Before the next paint, rows with state bit 0 hide their dialogs again.
  nodes.database->OnBeforePaint(view);
  // Compares two conditions instead of demanding one: the dialog is hidden exactly when bit 0 of
  // the row's state is set, whichever holds at this moment.
  EXPECT_EQ(::IsWindowVisible(dialog->GetSafeHwnd()) == FALSE, (view->GetItemState(nodes.database) & 1) != 0);

  // A marked row (the drop target) is filled with the drop colour.
  view->m_dndBackground = 0xFF0000FFu;  // red
  view->MarkItem(nodes.rock);
  ASSERT_TRUE(view->IsMarkedItem(nodes.rock));
  EXPECT_EQ(view->DrawItem(dc, RECT{0, 0, 240, 16}, TLCDI_NOTSELECTED, nodes.rock), S_OK);
  // Sampled at x = 230, near the right end of the row and away from its short text, so the pixel
  // shows the background fill.
  EXPECT_EQ(::GetPixel(dc, 230, 2) & 0xFFFFFF, RGB(255, 0, 0));
  view->MarkItem(nullptr);
  EXPECT_EQ(view->DrawItem(dc, RECT{0, 0, 240, 16}, TLCDI_NOTSELECTED, nodes.rock), S_OK);
  EXPECT_NE(::GetPixel(dc, 230, 2) & 0xFFFFFF, RGB(255, 0, 0));
  // Rows the control clips at the bottom are not drawn.
  ::SetPixel(dc, 230, 2, RGB(1, 2, 3));
  // The pixel planted before this call must survive, which proves that nothing was painted. A
  // skipped row is still a success, not an error.
  EXPECT_EQ(view->DrawItem(dc, RECT{0, 0, 240, 16}, TLCDI_CLIPBOTTOM, nodes.rock), S_OK);
  EXPECT_EQ(::GetPixel(dc, 230, 2) & 0xFFFFFF, RGB(1, 2, 3));
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}

namespace {
// Keeps what the tree passes on for renames and context menus, in order of arrival.
class EditableNode : public LeafNode {
 public:
  using LeafNode::LeafNode;
  // Null is recorded as "(null)", so that a null text and an empty one can be told apart
  // afterwards.
  void Rename(LPCWSTR text, int flag) override { renames.push_back({text != nullptr ? text : L"(null)", flag}); }
  void ShowContextMenu(CNavigatorTree*, POINT point) override { menus.push_back(point); }
  std::vector<std::pair<std::wstring, int>> renames;
  std::vector<POINT> menus;
};
}  // namespace

TEST_F(NavigatorTree, LabelEditsRenameAndAnUnhandledRightClickOpensTheNodesMenu) {
  ExpandAll();
  auto* node = Add(tree, new EditableNode(L"Liste"), nodes.playlists);
  // The handlers are called directly, with no edit box open. A cancelled edit also reaches Rename,
  // with an empty text rather than null.
  tree.OnEndLabelEdit(node, L"Neue Liste");
  tree.OnCancelLabelEdit(node);
  ASSERT_EQ(node->renames.size(), 2u);
  EXPECT_EQ(node->renames[0], (std::pair<std::wstring, int>{L"Neue Liste", 0}));
  EXPECT_EQ(node->renames[1], (std::pair<std::wstring, int>{L"", 0}));

  RECT r{0, 0, 0, 0};
  ASSERT_TRUE(tree.GetView()->GetItemRect(node, &r));
  POINT screen{r.left + 30, (r.top + r.bottom) / 2};
  tree.GetView()->ClientToScreen(&screen);
  // The point is in screen coordinates. The tree has to find the row beneath it and hand the same,
  // unconverted point to the node's menu.
  tree.OnContextMenu(screen);
  ASSERT_EQ(node->menus.size(), 1u);
  EXPECT_EQ(node->menus[0].x, screen.x);
  EXPECT_EQ(node->menus[0].y, screen.y);
}

TEST_F(NavigatorTree, SelectingANodeUnderClosedParentsOpensThemOrKeepsTheSelection) {
  tree.ExpandNode(nodes.database, true);
  ASSERT_TRUE(tree.SelectNode(nodes.all));
  Recorder rec;
  // Rock lies two closed levels down, in Musik inside Explorer. Refusing the inner one is enough
  // to make the selection fail.
  rec.vetoExpand = nodes.music;
  tree.AddListener(&rec);
  // The folder stays closed: nothing changes, no SelectionChanged.
  EXPECT_FALSE(tree.SelectNode(nodes.rock));
  EXPECT_EQ(Selected(), L"Alle Titel");
  EXPECT_TRUE(rec.changed.empty());
  rec.vetoExpand = nullptr;
  EXPECT_TRUE(tree.SelectNode(nodes.rock));
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.explorer));
  EXPECT_TRUE(tree.IsNodeExpanded(nodes.music));
  EXPECT_EQ(Selected(), L"Rock");
  // Opening two parents on the way still amounts to a single selection change.
  EXPECT_EQ(rec.changed.size(), 1u);
  tree.RemoveListener(&rec);
}

TEST_F(NavigatorTree, ASectionDeletedOnItsOwnLeavesItsSlotEmpty) {
  ASSERT_NE(tree.GetNavigatorView(), nullptr);
  EXPECT_EQ(tree.GetNavigatorView()->GetTextFormat(), 0x8004u);
  // This also destroys the node object, so nodes.explorer must not be dereferenced from here on.
  ASSERT_TRUE(tree.DeleteItemAndObject(nodes.explorer));
  EXPECT_EQ(tree.GetSection(CNavigatorTree::eSectionExplorer), nullptr);
  // Saving and loading go on with the sections that are left.
  ASSERT_TRUE(tree.SaveState(WinFile("after-delete.xml").c_str()));
  EXPECT_TRUE(tree.LoadState(WinFile("after-delete.xml").c_str()));
  // The emptied slot accepts a new section, where a filled one would refuse it. The tree takes the
  // node over this time, so the test does not delete it.
  auto* again = new CNavigatorTreeSectionNode(&tree, L"Explorer");
  EXPECT_TRUE(tree.AddSection(CNavigatorTree::eSectionExplorer, again));
}
