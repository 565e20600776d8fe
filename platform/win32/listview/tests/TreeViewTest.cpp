// The tree view driven by messages and injected input, with the parent's
// notifications checked in order and pixels at key states.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/listview/tests/ListTestUtil.h"

namespace sonvera::listview::tests {
namespace {

// The handles are null until MakeTree has run; tests that need another tree assign tree_
// themselves, because the helpers work on that field. A handle stays in its field after its item
// is deleted.
class TvTest : public ::testing::Test {
 protected:
  // Music
  //   Rock
  //     Album A
  //     Album B
  //   Jazz
  // Videos
  HWND MakeTree(DWORD style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, int height = 200) {
    tree_ = parent_.Add(WC_TREEVIEWW, style, 10, 10, 300, height, 80);
    // The last arguments, 1 to 6, are the items' parameters. They differ from each other so that a
    // sort by parameter has one possible result.
    music_ = AddNode(tree_, TVI_ROOT, L"Music", TVI_LAST, 1);
    rock_ = AddNode(tree_, music_, L"Rock", TVI_LAST, 2);
    albumA_ = AddNode(tree_, rock_, L"Album A", TVI_LAST, 3);
    albumB_ = AddNode(tree_, rock_, L"Album B", TVI_LAST, 4);
    jazz_ = AddNode(tree_, music_, L"Jazz", TVI_LAST, 5);
    videos_ = AddNode(tree_, TVI_ROOT, L"Videos", TVI_LAST, 6);
    SetFocus(tree_);
    Paint(parent_.hwnd());
    // Whatever the inserts, the focus change and the first paint reported is dropped here, so a
    // test can compare the full list of notifications with its own actions.
    parent_.Clear();
    return tree_;
  }
  // The result is a position only for an item whose parents are all expanded; an item in a closed
  // branch has no rectangle, so tests open the branch first.
  RECT TextRect(HTREEITEM item) {
    RECT r{};
    TreeView_GetItemRect(tree_, item, &r, TRUE);
    return r;
  }
  void ClickText(HTREEITEM item) {
    RECT r = TextRect(item);
    Click(tree_, r.left + 4, (r.top + r.bottom) / 2);
  }
  HTREEITEM Next(HTREEITEM item, UINT code) { return TreeView_GetNextItem(tree_, item, code); }
  Parent parent_{420, 300};
  HWND tree_ = nullptr;
  HTREEITEM music_{}, rock_{}, albumA_{}, albumB_{}, jazz_{}, videos_{};
};

TEST_F(TvTest, InsertPositionsAndNavigation) {
  MakeTree();
  EXPECT_EQ(TreeView_GetCount(tree_), 6u);
  HTREEITEM first = AddNode(tree_, music_, L"Ambient", TVI_FIRST);
  // TVI_SORT places the item by its text among the siblings. The list goes from Rock, Jazz to
  // Ambient, Rock, Jazz, then Blues lands before Rock, and Pop follows Jazz because Jazz is given
  // as the item to insert after.
  HTREEITEM sorted = AddNode(tree_, music_, L"Blues", TVI_SORT);
  HTREEITEM after = AddNode(tree_, music_, L"Pop", jazz_);
  std::vector<std::wstring> names;
  for (HTREEITEM c = TreeView_GetChild(tree_, music_); c; c = TreeView_GetNextSibling(tree_, c))
    names.push_back(NodeText(tree_, c));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Ambient", L"Blues", L"Rock", L"Jazz", L"Pop"}));
  EXPECT_EQ(Next(first, TVGN_PARENT), music_);
  // A top level item reports no parent, although it was inserted under TVI_ROOT.
  EXPECT_EQ(Next(music_, TVGN_PARENT), nullptr);
  EXPECT_EQ(Next(sorted, TVGN_PREVIOUS), first);
  EXPECT_EQ(Next(after, TVGN_NEXT), nullptr);
  EXPECT_EQ(TreeView_GetRoot(tree_), music_);
  EXPECT_EQ(Next(TVI_ROOT, TVGN_CHILD), music_);
  // Only expanded branches are visible.
  EXPECT_EQ(Next(music_, TVGN_NEXTVISIBLE), videos_);
  // Music is still closed, so its five children do not count and the last visible item is the
  // second root.
  EXPECT_EQ(Next(nullptr, TVGN_LASTVISIBLE), videos_);
  RECT r{};
  EXPECT_FALSE(TreeView_GetItemRect(tree_, rock_, &r, FALSE));
  TreeView_Expand(tree_, music_, TVE_EXPAND);
  EXPECT_EQ(Next(music_, TVGN_NEXTVISIBLE), first);
  EXPECT_EQ(Next(videos_, TVGN_PREVIOUSVISIBLE), after);
  EXPECT_TRUE(TreeView_GetItemRect(tree_, rock_, &r, FALSE));
  // A child under a bad parent is refused.
  HTREEITEM stale = albumA_;
  // The copied handle now names a deleted item. Inserting under it, deleting it again and reading
  // its text must each fail without harm to the rest of the tree.
  ASSERT_TRUE(TreeView_DeleteItem(tree_, stale));
  EXPECT_EQ(AddNode(tree_, stale, L"x"), nullptr);
  EXPECT_FALSE(TreeView_DeleteItem(tree_, stale));
  EXPECT_EQ(NodeText(tree_, stale), L"<none>");
}

TEST_F(TvTest, ExpandMessageNotifiesOnlyTheFirstTime) {
  MakeTree();
  // The first expansion by message sets TVIS_EXPANDEDONCE. While that flag is set, further
  // expansions and collapses by message send no expand notifications, which the empty list below
  // checks.
  EXPECT_TRUE(TreeView_Expand(tree_, music_, TVE_EXPAND));
  EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_EQ(parent_.Notes()[0].action, TVE_EXPAND);
  EXPECT_EQ(parent_.Notes()[0].treeNew, music_);
  EXPECT_FALSE(TreeView_Expand(tree_, music_, TVE_EXPAND));  // already expanded
  parent_.Clear();
  EXPECT_TRUE(TreeView_Expand(tree_, music_, TVE_COLLAPSE));
  EXPECT_TRUE(TreeView_Expand(tree_, music_, TVE_EXPAND));
  EXPECT_TRUE(parent_.Codes().empty());
  // The last parameter is a mask for the returned state, so the result can be compared with the
  // single flag.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(music_), TVIS_EXPANDEDONCE),
            TVIS_EXPANDEDONCE);
  // A collapse with reset drops the children and the once flag.
  EXPECT_TRUE(TreeView_Expand(tree_, rock_, TVE_EXPAND));
  parent_.Clear();
  // Unlike a plain collapse this deletes Album A and Album B, hence the two delete notifications
  // counted below. Both album handles are dead afterwards.
  EXPECT_TRUE(TreeView_Expand(tree_, rock_, TVE_COLLAPSE | TVE_COLLAPSERESET));
  EXPECT_EQ(TreeView_GetChild(tree_, rock_), nullptr);
  // The copy gives begin and end the same vector. Only the deletions are counted, so other
  // notifications in the list do not matter.
  auto codes = parent_.Codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(TVN_DELETEITEMW)), 2);
  EXPECT_FALSE(TreeView_Expand(tree_, videos_, TVE_EXPAND));  // nothing to expand
}

TEST_F(TvTest, ButtonClicksAlwaysNotifyAndCanBeRefused) {
  MakeTree();
  // Opening and closing once by message uses up the first-time notification, so what arrives after
  // the click is due to the click alone.
  TreeView_Expand(tree_, music_, TVE_EXPAND);
  TreeView_Expand(tree_, music_, TVE_COLLAPSE);
  parent_.Clear();
  RECT line{};
  TreeView_GetItemRect(tree_, music_, &line, FALSE);
  TVHITTESTINFO ht{};
  // One indent is 19 pixels wide, and with TVS_LINESATROOT a root item has its button in the first
  // one, so x 9 is its middle.
  ht.pt = POINT{9, (line.top + line.bottom) / 2};
  SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
  ASSERT_EQ(ht.flags, TVHT_ONITEMBUTTON);
  Click(tree_, ht.pt.x, ht.pt.y);
  EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(music_), TVIS_EXPANDED));
  // TRUE as the answer to TVN_ITEMEXPANDINGW forbids the change. The next click would close Music;
  // it gets as far as the question, no TVN_ITEMEXPANDEDW follows and the branch stays open.
  parent_.Answer(TVN_ITEMEXPANDINGW, TRUE);
  parent_.Clear();
  Click(tree_, ht.pt.x, ht.pt.y);
  EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW}));
  EXPECT_EQ(parent_.Notes()[0].action, TVE_COLLAPSE);
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(music_), TVIS_EXPANDED));
}

TEST_F(TvTest, CallbacksForChildrenAndText) {
  tree_ = parent_.Add(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 10, 10, 300, 200, 81);
  TVINSERTSTRUCTW is{};
  is.hParent = TVI_ROOT;
  is.hInsertAfter = TVI_LAST;
  is.item.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
  // Neither text nor child count is stored in the item. The tree asks the parent for them when it
  // needs them, and the parameter 42 tells the parent which item is meant.
  is.item.pszText = LPSTR_TEXTCALLBACKW;
  is.item.cChildren = I_CHILDRENCALLBACK;
  is.item.lParam = 42;
  HTREEITEM folder = TreeView_InsertItem(tree_, &is);
  int childAsks = 0;
  parent_.OnDispInfo([&](NMHDR* h) -> LRESULT {
    auto* di = reinterpret_cast<NMTVDISPINFOW*>(h);
    EXPECT_EQ(di->item.lParam, 42);
    // One request may ask for several fields at once, so each mask bit is tested on its own.
    if (di->item.mask & TVIF_CHILDREN) {
      ++childAsks;
      di->item.cChildren = 1;
    }
    if (di->item.mask & TVIF_TEXT) CopyOutForTest(L"Folder 42", di->item.pszText, di->item.cchTextMax);
    return 0;
  });
  // The parent fills the branch when it opens.
  parent_.Answer(TVN_ITEMEXPANDINGW, FALSE);
  EXPECT_EQ(NodeText(tree_, folder), L"Folder 42");
  // The reported count of 1 is enough for the expansion to succeed, although no child node is ever
  // inserted here.
  EXPECT_TRUE(TreeView_Expand(tree_, folder, TVE_EXPAND));
  EXPECT_GE(childAsks, 1);
  Paint(parent_.hwnd());
  // The button is drawn for a callback item: its frame in the grey text colour.
  RECT line{};
  TreeView_GetItemRect(tree_, folder, &line, FALSE);
  // The strip is the first indent, x 0 to 18, where the button sits. A lower bound on the grey
  // pixels leaves the exact frame size open.
  EXPECT_GT(CountColor(tree_, RECT{0, line.top, 19, line.bottom}, GetSysColor(COLOR_GRAYTEXT)), 10);
}

TEST_F(TvTest, MouseSelectionTellsTheClickFirst) {
  MakeTree();
  TreeView_Expand(tree_, music_, TVE_EXPAND);
  // A known old selection is needed for the treeOld check; the notifications it causes are cleared
  // before the click.
  TreeView_SelectItem(tree_, music_);
  Paint(parent_.hwnd());
  parent_.Clear();
  ClickText(jazz_);
  auto n = parent_.Notes();
  ASSERT_EQ(parent_.Codes(), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW})) << Describe(n);
  EXPECT_EQ(n[1].action, TVC_BYMOUSE);
  EXPECT_EQ(n[1].treeOld, music_);
  EXPECT_EQ(n[1].treeNew, jazz_);
  EXPECT_EQ(TreeView_GetSelection(tree_), jazz_);
  // Refused: the selection stays.
  parent_.Answer(TVN_SELCHANGINGW, TRUE);
  parent_.Clear();
  ClickText(rock_);
  EXPECT_EQ(TreeView_GetSelection(tree_), jazz_);
  // The click itself is still reported, but after the refusal no TVN_SELCHANGEDW may follow.
  EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{NM_CLICK, TVN_SELCHANGINGW}));
}

TEST_F(TvTest, KeyboardWalksExpandsAndCollapses) {
  MakeTree();
  TreeView_SelectItem(tree_, music_);
  parent_.Clear();
  Key(VK_RIGHT);  // expands
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(music_), TVIS_EXPANDED));
  Key(VK_RIGHT);  // to the first child
  EXPECT_EQ(TreeView_GetSelection(tree_), rock_);
  Key(VK_DOWN);
  EXPECT_EQ(TreeView_GetSelection(tree_), jazz_);
  Key(VK_DOWN);
  EXPECT_EQ(TreeView_GetSelection(tree_), videos_);
  // From Videos this goes back up to Jazz, a leaf, so that the next Left has a parent to go to.
  Key(VK_UP);
  Key(VK_LEFT);  // a leaf goes to its parent
  EXPECT_EQ(TreeView_GetSelection(tree_), music_);
  Key(VK_LEFT);  // an open branch closes
  EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(music_), TVIS_EXPANDED));
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  // The key is reported before the tree acts on it, so it comes ahead of the expansion it causes.
  EXPECT_EQ(n[0].code, static_cast<UINT>(TVN_KEYDOWN));
  EXPECT_EQ(n[0].item, VK_RIGHT);
  // Music was selected by message before the list was cleared, so each selection change recorded
  // here comes from a key.
  for (const auto& note : n) {
    if (note.code == TVN_SELCHANGEDW) {
      EXPECT_EQ(note.action, TVC_BYKEYBOARD);
    }
  }
  // Music was closed by the last Left, so the end of the visible items is Videos and not a child.
  Key(VK_END);
  EXPECT_EQ(TreeView_GetSelection(tree_), videos_);
  // The search by typed letter ignores case and wraps round: it starts at Videos, the last item,
  // and finds Music at the top.
  Type(L"m");
  EXPECT_EQ(TreeView_GetSelection(tree_), music_);
}

TEST_F(TvTest, CollapsingOrDeletingMovesTheSelection) {
  MakeTree();
  TreeView_SelectItem(tree_, albumB_);  // opens its parents
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(rock_), TVIS_EXPANDED));
  parent_.Clear();
  // The selected Album B would be hidden by this, so the selection moves up to the item being
  // closed.
  TreeView_Expand(tree_, music_, TVE_COLLAPSE);
  EXPECT_EQ(TreeView_GetSelection(tree_), music_);
  auto n = parent_.Notes();
  auto changed = std::find_if(n.begin(), n.end(), [](const Note& x) { return x.code == TVN_SELCHANGEDW; });
  ASSERT_NE(changed, n.end());
  // Neither mouse nor keyboard caused the change, so the reason given is TVC_UNKNOWN.
  EXPECT_EQ(changed->action, TVC_UNKNOWN);
  EXPECT_EQ(changed->treeOld, albumB_);
  // Deleting a branch tells each item, children first, and selects a neighbour.
  parent_.Clear();
  ASSERT_TRUE(TreeView_DeleteItem(tree_, music_));
  std::vector<HTREEITEM> deleted;
  for (const auto& x : parent_.Notes())
    if (x.code == TVN_DELETEITEMW) deleted.push_back(x.treeOld);
  EXPECT_EQ(deleted, (std::vector<HTREEITEM>{albumA_, albumB_, rock_, jazz_, music_}));
  // Music held the selection when it was deleted, and its next sibling Videos takes it over.
  EXPECT_EQ(TreeView_GetSelection(tree_), videos_);
  EXPECT_EQ(TreeView_GetCount(tree_), 1u);
  ASSERT_TRUE(TreeView_DeleteAllItems(tree_));
  EXPECT_EQ(TreeView_GetCount(tree_), 0u);
  EXPECT_EQ(TreeView_GetSelection(tree_), nullptr);
}

TEST_F(TvTest, HitTestAndRectangles) {
  MakeTree(TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES);
  TreeView_Expand(tree_, music_, TVE_EXPAND);
  RECT text = TextRect(rock_), line{};
  TreeView_GetItemRect(tree_, rock_, &line, FALSE);
  EXPECT_EQ(line.left, 0);
  EXPECT_EQ(line.top, text.top);
  EXPECT_GT(text.left, 2 * 19);  // two indents and the check box
  int y = (line.top + line.bottom) / 2;
  // The cases run from left to right over Rock's line. Rock is one level down, so x 0 to 18 is
  // plain indent and x 19 to 37 holds its button column; the check box, the label and the empty
  // rest follow, measured from the label because its width depends on the font.
  struct Case {
    int x;
    UINT flags;
  } cases[] = {
      {5, TVHT_ONITEMINDENT}, {28, TVHT_ONITEMBUTTON}, {text.left - 8, TVHT_ONITEMSTATEICON},
      {text.left + 3, TVHT_ONITEMLABEL}, {text.right + 20, TVHT_ONITEMRIGHT},
  };
  for (const auto& c : cases) {
    TVHITTESTINFO ht{};
    ht.pt = POINT{c.x, y};
    HTREEITEM hit = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
    EXPECT_EQ(hit, rock_) << c.x;
    EXPECT_EQ(ht.flags, c.flags) << c.x;
  }
  TVHITTESTINFO below{};
  // Four lines are visible (Music, Rock, Jazz, Videos), and y 190 is below them in a tree 200
  // pixels high.
  below.pt = POINT{20, 190};
  EXPECT_EQ(SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&below)), 0);
  EXPECT_EQ(below.flags, TVHT_NOWHERE);
  // The check box toggles its state image.
  Click(tree_, text.left - 8, y);
  // A check box starts with state image 1, so one click gives 2, the ticked one.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(rock_), TVIS_STATEIMAGEMASK),
            INDEXTOSTATEIMAGEMASK(2));
}

TEST_F(TvTest, LabelEditing) {
  MakeTree(TVS_HASLINES | TVS_EDITLABELS);
  // The tree keeps an edited text only if the parent answers TRUE here, so the answer has to be
  // set before editing ends.
  parent_.Answer(TVN_ENDLABELEDITW, TRUE);
  HWND edit = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(videos_)));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(TreeView_GetSelection(tree_), videos_);
  // The edit control opens with the old label selected, so typing replaces it: the result is
  // Films, not VideosFilms.
  Type(L"Films");
  Key(VK_RETURN);
  EXPECT_EQ(NodeText(tree_, videos_), L"Films");
  auto n = parent_.Notes();
  auto end = std::find_if(n.begin(), n.end(), [](const Note& x) { return x.code == TVN_ENDLABELEDITW; });
  ASSERT_NE(end, n.end());
  EXPECT_EQ(end->text, L"Films");
  EXPECT_EQ(end->treeNew, videos_);
  // Escape gives no text and keeps the old one.
  SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(videos_));
  Type(L"Other");
  Key(VK_ESCAPE);
  EXPECT_EQ(NodeText(tree_, videos_), L"Films");
  // TRUE as the answer to the begin notification refuses the edit, and the message then returns no
  // window.
  parent_.Answer(TVN_BEGINLABELEDITW, TRUE);
  EXPECT_EQ(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(videos_)), 0);
}

// A positive result puts a after b. For Music (1) and Videos (6) it is 6 - 1 = 5, so Videos comes
// first. The parameters in use are small enough for the difference to fit an int.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

TEST_F(TvTest, SortingChildren) {
  MakeTree();
  AddNode(tree_, music_, L"blues", TVI_LAST, 9);
  // The text order ignores case: by character codes the lower case blues would come after Jazz and
  // Rock.
  ASSERT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(music_)));
  std::vector<std::wstring> names;
  for (HTREEITEM c = TreeView_GetChild(tree_, music_); c; c = TreeView_GetNextSibling(tree_, c)) names.push_back(NodeText(tree_, c));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"blues", L"Jazz", L"Rock"}));
  TVSORTCB cb{TVI_ROOT, &ByParamDescending, 0};
  // TRUE sorts the levels below as well. Under Music the parameters 9, 5, 2 put blues first, and
  // under Rock Album B (4) comes before Album A (3).
  ASSERT_TRUE(SendMessageW(tree_, TVM_SORTCHILDRENCB, TRUE, reinterpret_cast<LPARAM>(&cb)));
  EXPECT_EQ(TreeView_GetRoot(tree_), videos_);
  EXPECT_EQ(NodeText(tree_, TreeView_GetChild(tree_, music_)), L"blues");
  EXPECT_EQ(TreeView_GetChild(tree_, rock_), albumB_);
}

TEST_F(TvTest, PaintsSelectionButtonsAndLines) {
  MakeTree();
  TreeView_Expand(tree_, music_, TVE_EXPAND);
  TreeView_SelectItem(tree_, jazz_);
  Paint(parent_.hwnd());
  RECT text = TextRect(jazz_);
  // A point close to the label's corner shows the background and not a letter.
  EXPECT_EQ(Pixel(tree_, text.left + 1, text.top + 2), GetSysColor(COLOR_HIGHLIGHT));
  RECT other = TextRect(rock_);
  EXPECT_EQ(Pixel(tree_, other.left + 1, other.top + 2), GetSysColor(COLOR_WINDOW));
  // The "-" of the open Music branch: a horizontal bar, no vertical one.
  RECT line{};
  TreeView_GetItemRect(tree_, music_, &line, FALSE);
  int cy = (line.top + line.bottom) / 2;
  COLORREF sign = GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_EQ(Pixel(tree_, 8, cy), sign);
  EXPECT_EQ(Pixel(tree_, 12, cy), sign);
  // The button is centred on x 10: 8 and 12 lie on the horizontal bar to both sides, and two
  // pixels above the centre only the vertical bar of a plus has the sign's colour.
  EXPECT_NE(Pixel(tree_, 10, cy - 2), sign);
  // Collapsed it shows "+".
  TreeView_Expand(tree_, music_, TVE_COLLAPSE);
  Paint(parent_.hwnd());
  EXPECT_EQ(Pixel(tree_, 10, cy - 2), sign);
  TreeView_Expand(tree_, music_, TVE_EXPAND);
  Paint(parent_.hwnd());
  // Dotted lines run down from Rock's elbow towards Jazz.
  RECT rockLine{};
  TreeView_GetItemRect(tree_, rock_, &rockLine, FALSE);
  // The column at x 28 is the middle of the second indent. The line is dotted, so any grey pixel
  // in it will do rather than one fixed point.
  EXPECT_GT(CountColor(tree_, RECT{28, rockLine.top, 29, rockLine.bottom}, GetSysColor(COLOR_GRAYTEXT)), 0);
  // Custom draw can recolour an item.
  parent_.OnCustomDraw([&](NMHDR* h) -> LRESULT {
    auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
    // Without this answer to the first stage the tree would not ask about single items, and the
    // branch below would never run.
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    // For a tree the item spec is the item's handle. Rock has level 1 because root items have
    // level 0.
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && reinterpret_cast<HTREEITEM>(cd->nmcd.dwItemSpec) == rock_) {
      EXPECT_EQ(cd->iLevel, 1);
      cd->clrTextBk = RGB(255, 200, 0);
    }
    return CDRF_DODEFAULT;
  });
  Paint(parent_.hwnd());
  // The rectangle measured earlier still fits, since Music was opened again and Rock is back on
  // its old line.
  EXPECT_EQ(Pixel(tree_, other.left + 1, other.top + 2), RGB(255, 200, 0));
}

TEST_F(TvTest, EnsureVisibleScrollsAndOpens) {
  tree_ = parent_.Add(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT, 10, 10, 200, 100, 82);
  HTREEITEM last = nullptr;
  HTREEITEM root = AddNode(tree_, TVI_ROOT, L"Root");
  for (int i = 0; i < 30; ++i) last = AddNode(tree_, root, (L"Item " + std::to_wstring(i)).c_str());
  // Root is still closed, so the message has to open it first and then scroll, as 31 lines do not
  // fit into 100 pixels.
  ASSERT_TRUE(SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last)));
  EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED));
  HTREEITEM top = TreeView_GetNextItem(tree_, nullptr, TVGN_FIRSTVISIBLE);
  EXPECT_NE(top, root);
  RECT r{};
  ASSERT_TRUE(TreeView_GetItemRect(tree_, last, &r, FALSE));
  RECT client;
  GetClientRect(tree_, &client);
  EXPECT_LE(r.bottom, client.bottom);
  EXPECT_GE(r.top, 0);
  // Scrolling back to the top gives the wheel a known start.
  SendMessageW(tree_, WM_VSCROLL, SB_TOP, 0);
  SetFocus(tree_);
  EXPECT_EQ(TreeView_GetNextItem(tree_, nullptr, TVGN_FIRSTVISIBLE), root);
  Wheel(tree_, -WHEEL_DELTA, 20, 20);
  EXPECT_EQ(NodeText(tree_, TreeView_GetNextItem(tree_, nullptr, TVGN_FIRSTVISIBLE)), L"Item 2");
}

TEST_F(TvTest, DraggingAndRightClicks) {
  MakeTree();
  RECT r = TextRect(videos_);
  int y = (r.top + r.bottom) / 2;
  Down(tree_, r.left + 4, y);
  // The move of 36 by 30 pixels with the button down is far enough to count as a drag.
  Move(tree_, r.left + 40, y + 30);
  Up(tree_, r.left + 40, y + 30);
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0].code, static_cast<UINT>(TVN_BEGINDRAGW)) << Describe(n);
  EXPECT_EQ(n[0].treeNew, videos_);
  // A drag is no click and selects nothing.
  EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{TVN_BEGINDRAGW}));
  EXPECT_EQ(TreeView_GetSelection(tree_), nullptr);
  parent_.Clear();
  RightClick(tree_, r.left + 4, y);
  EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{NM_RCLICK}));
  EXPECT_EQ(parent_.ContextMenus(), (std::vector<HWND>{tree_}));
  // TVS_DISABLEDRAGDROP: no drag notification.
  Parent other;
  HWND plain = other.Add(WC_TREEVIEWW, TVS_DISABLEDRAGDROP, 0, 0, 200, 100, 83);
  HTREEITEM item = AddNode(plain, TVI_ROOT, L"Item");
  RECT pr{};
  TreeView_GetItemRect(plain, item, &pr, TRUE);
  Down(plain, pr.left + 3, pr.top + 3);
  Move(plain, pr.left + 40, pr.top + 40);
  Up(plain, pr.left + 40, pr.top + 40);
  auto codes = other.Codes();
  EXPECT_EQ(std::find(codes.begin(), codes.end(), static_cast<UINT>(TVN_BEGINDRAGW)), codes.end());
  // The button is released 37 pixels away from where it went down, so even without a drag
  // notification this is no click.
  EXPECT_EQ(std::find(codes.begin(), codes.end(), static_cast<UINT>(NM_CLICK)), codes.end());
}

TEST_F(TvTest, ImagesFollowTheSelection) {
  MakeTree();
  const COLORREF closed = RGB(200, 150, 0), open = RGB(0, 150, 200);
  HIMAGELIST iml = SolidImages({closed, open});
  SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(iml));
  TVITEMW it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = videos_;
  it.iImage = 0;
  // Index 0 is shown while the item is not selected and index 1 while it is, in the order the
  // colours were given to the image list.
  it.iSelectedImage = 1;
  ASSERT_TRUE(TreeView_SetItem(tree_, &it));
  Paint(parent_.hwnd());
  RECT text = TextRect(videos_);
  int y = (text.top + text.bottom) / 2;
  EXPECT_EQ(Pixel(tree_, text.left - 9, y), closed);
  TreeView_SelectItem(tree_, videos_);
  Paint(parent_.hwnd());
  EXPECT_EQ(Pixel(tree_, text.left - 9, y), open);
  TVHITTESTINFO ht{};
  ht.pt = POINT{text.left - 9, y};
  SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
  EXPECT_EQ(ht.flags, TVHT_ONITEMICON);
  // The tree does not own the image list, so it has to let go of it before the list is destroyed.
  SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
  ImageList_Destroy(iml);
}

TEST_F(TvTest, SingleExpandKeepsOneBranchOpen) {
  MakeTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SINGLEEXPAND);
  // Videos needs a child here, or the click on it below would have nothing to expand.
  HTREEITEM live = AddNode(tree_, videos_, L"Live");
  auto expanded = [&](HTREEITEM h) {
    return SendMessageW(tree_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), TVIS_EXPANDED) != 0;
  };
  ClickText(music_);
  EXPECT_TRUE(expanded(music_));
  ClickText(rock_);
  EXPECT_TRUE(expanded(rock_));
  EXPECT_TRUE(expanded(music_));  // the new item's parent stays open
  // Neither Rock nor Music is a parent of Videos, so both close, while the click on Rock left its
  // own parent open.
  ClickText(videos_);
  EXPECT_TRUE(expanded(videos_));
  EXPECT_FALSE(expanded(rock_));
  EXPECT_FALSE(expanded(music_));
  EXPECT_EQ(TreeView_GetNextItem(tree_, videos_, TVGN_NEXTVISIBLE), live);
}

TEST_F(TvTest, ASecondClickOnTheSelectedLabelStartsEditing) {
  MakeTree(TVS_HASLINES | TVS_EDITLABELS);
  ClickText(videos_);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
  ClickText(videos_);
  // The tree waits for the double click time before it edits, in case another click follows.
  // Messages have to be pumped meanwhile so that its timer can fire; 300 ms are added as a margin.
  PumpFor(static_cast<int>(GetDoubleClickTime()) + 300);
  HWND edit = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  // TVM_ENDEDITLABELNOW with FALSE keeps the typed text.
  parent_.Answer(TVN_ENDLABELEDITW, TRUE);
  Type(L"Clips");
  EXPECT_TRUE(SendMessageW(tree_, TVM_ENDEDITLABELNOW, FALSE, 0));
  EXPECT_EQ(NodeText(tree_, videos_), L"Clips");
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(SendMessageW(tree_, TVM_ENDEDITLABELNOW, FALSE, 0));  // nothing is being edited
}

}  // namespace
}  // namespace sonvera::listview::tests
