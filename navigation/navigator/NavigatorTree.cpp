/*
 * Runs the navigator tree: registered factories build its sections in a fixed order, and mouse,
 * keyboard and control notices become events for the listeners. A change of selection or expansion
 * asks the listeners first, then moves the control, then reports the result; SelectNode, KeySelect
 * and ExpandNode are the gates for this. m_sections holds the built section by slot, and the
 * default selection and the state file work through it. CreateFromLayout has to come before
 * anything that needs the view, and BuildSections before LoadState, since a state is restored only
 * into sections that exist.
 */
#include "navigation/navigator/NavigatorTree.h"

#include <iterator>
#include <mutex>

#include <log4cplus/loggingmacros.h>

#include "config/IniFile.h"
#include "foundation/OvLog4CPlus.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "navigation/navigator/detail/StateFile.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/drawing/DIB.h"

namespace {

constexpr UINT kRecentlyAddedId = 64689;

const sonvera::win32::StringResource kStrings[] = {
    {kRecentlyAddedId, L"Zuletzt hinzugefügte Titel"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// Shared by all trees of the process. An empty entry means that BuildSections leaves the slot out.
CNavigatorTree::SectionFactory g_sectionFactories[CNavigatorTree::eSectionCount];

log4cplus::Logger StateLogger() { return ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.NavigatorTree"); }

}  // namespace

// ---- sections and statics --------------------------------------------------------------------

int CNavigatorTree::SectionOrderIndex(int slot) {
  // Slots: database, devices, online, playlists, web radio, explorer.
  static const int kOrder[eSectionCount] = {0, 4, 3, 5, 2, 1};
  // Slot 5, the explorer, gives 1 and so stands right behind the database. The -1 for a slot out
  // of range is the value CompareItems treats as having no place.
  return slot >= 0 && slot < eSectionCount ? kOrder[slot] : -1;
}

// One height for the rows below the sections, shared by all trees. ReadLayoutKeys writes through
// the reference, so the layout read last decides.
int& CNavigatorTree::ItemHeight() {
  static int height = 16;
  return height;
}

// A function static exists from its first use, so other modules can set it during start-up in any
// order. While it is empty, the first child of the database section stands in for the node.
CNavigatorTree::NodeFinder& CNavigatorTree::AllTitlesFinder() {
  static NodeFinder finder;
  return finder;
}

// A slot out of range is ignored. A section that is already built keeps its node; the new factory
// counts only for a slot still empty.
void CNavigatorTree::SetSectionFactory(int slot, SectionFactory factory) {
  if (slot >= 0 && slot < eSectionCount) g_sectionFactories[slot] = std::move(factory);
}

// SelectDefault finds the playlist node by comparing its caption with this text, so the node has
// to be named with the same string.
CString CNavigatorTree::RecentlyAddedText() {
  RegisterStrings();
  CString text;
  if (!text.LoadString(kRecentlyAddedId)) text = kStrings[0].text;
  return text;
}

// ---- construction ----------------------------------------------------------------------------

CNavigatorTree::CNavigatorTree() : m_keyFeed(std::make_unique<KeyFeed>(this)) {}

CNavigatorTree::~CNavigatorTree() {
  // The key feed holds a pointer to this tree, so it goes before the tree is taken apart.
  m_keyFeed.reset();
  // The nodes leave the listener list while the tree is still whole.
  DeleteAllItems();
}

bool CNavigatorTree::CreateFromLayout(CWnd* parent, int id, const RECT& rect, COVIniFile* layout,
                                      const wchar_t* section) {
  auto* view = new CNavigatorTreeView(this);
  CString widths;
  // The first column is 1 wide and the name column gets the rest less 20: a rectangle 220 wide
  // gives "1,200".
  widths.Format(L"1,%i", (rect.right - rect.left) - 20);
  view->SetColumns(L"0,1", widths, L"\"\",\"Name\"");
  // Create answers 0 on success. Only then does the new view replace the former one, so a failure
  // leaves the tree as it was.
  if (view->Create(parent, rect.left, rect.top, rect.right, rect.bottom, nullptr, nullptr) != 0) {
    delete view;
    return false;
  }
  view->SetColumns(L"0,1", widths, L"\"\",\"Name\"");
  delete m_pOwnView;
  m_pOwnView = view;
  m_pNavView = view;
  if (!Attach(view, id, parent)) return false;
  view->SetHasFocus(1);
  if (layout != nullptr && section != nullptr) {
    // The skin's tree-list template, where the skin layer has connected its reader.
    if (auto& apply = ViewTemplateApplier()) apply(view, layout, section);
    if (IJorvoHighlightColours* colours = GetHighlightColourTarget()) {
      COLORREF active = 0, passive = 0;
      const bool hasActive = ReadSkinColour(layout, section, L"hiliteActiveColor", &active);
      const bool hasPassive = ReadSkinColour(layout, section, L"hilitePassiveColor", &passive);
      // When the layout names only one of the two colours, it serves for both states.
      if (hasActive || hasPassive) colours->SetHighlightColours(hasActive ? active : passive, hasPassive ? passive : active);
    }
  }
  view->HideHeader(FALSE);
  // Has to run after m_pNavView is set, since it does nothing without a view, and before the row
  // height and item width below, which use what it reads.
  ReadLayoutKeys(layout, section);
  // End ellipsis, vertically centred.
  view->SetTextFormat(0x8004);
  view->SetViewStyle(1);
  if (COVTreeListBaseV1_19* ctrl = view->GetControl()) {
    // One selected node at a time, no rubber band; rows of their own height.
    ctrl->SetStyle((ctrl->GetStyle() & ~static_cast<DWORD>(0x40001)) | TLCS_VARHEIGHT | TLCS_NOMOUSESELECT);
  }
  view->SetRowHeight(ItemHeight());
  ApplyItemWidth();
  MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  return true;
}

// Fills the tree's and the view's measures from the layout section. A key that is absent gives its
// default, so a second call with another section does not keep the measures of the first.
void CNavigatorTree::ReadLayoutKeys(COVIniFile* layout, const wchar_t* section) {
  CNavigatorTreeView* view = m_pNavView;
  if (view == nullptr || layout == nullptr || section == nullptr) return;
  m_topLevelItemHeight = layout->GetInt(section, L"TopLevelItemHeight", 16);
  ItemHeight() = layout->GetInt(section, L"ItemHeight", 16);
  view->m_expanderWidth = layout->GetInt(section, L"ExpandIconWidth", 16);
  view->SetIndent(layout->GetInt(section, L"ChildIndentGlobal", 0));
  view->m_dialogBorder = layout->GetInt(section, L"DialogBorderRight", 0);
  view->m_childIndent = layout->GetInt(section, L"ChildIndentLocal", 0);
  RECT placement{0, 0, 0, 0};
  m_hasTopLevelPlacement = layout->GetRect(section, L"Background_TopLevel_Placement", &placement);
  // Without a placement entry the rectangle is emptied rather than left with an earlier layout's
  // values. The stretch area below falls back to this one.
  m_topLevelPlacement = m_hasTopLevelPlacement ? placement : RECT{0, 0, 0, 0};
  RECT stretch{0, 0, 0, 0};
  view->m_topLevelStretchArea = layout->GetRect(section, L"Background_TopLevel_StretchArea", &stretch)
                                    ? stretch
                                    : m_topLevelPlacement;
  // -1 stands for no fixed width: ApplyItemWidth then derives it from the view.
  view->m_itemWidth = layout->GetInt(section, L"TreeItemWidth", -1);
  // A font entry is there when it names a face or a height.
  auto fontPresent = [&](const wchar_t* key) {
    const std::wstring base(key);
    return !layout->GetString(section, (base + L".name").c_str(), L"").IsEmpty() ||
           !layout->GetString(section, (base + L".height").c_str(), L"").IsEmpty();
  };
  // The main entry wins over the alternative. With neither of them the view keeps the font it has.
  const wchar_t* fontKey = fontPresent(L"TLfont") ? L"TLfont"
                           : fontPresent(L"TLfont.alternative") ? L"TLfont.alternative"
                                                                 : nullptr;
  LOGFONTW font{};
  if (fontKey != nullptr && layout->GetLogFont(section, fontKey, &font, nullptr)) {
    // The new font is made before the old one is deleted, so a failed creation leaves the former
    // font and its height in use.
    auto* f = new CFont;
    if (f->CreateFontIndirect(&font)) {
      delete view->m_pTopLevelFont;
      view->m_pTopLevelFont = f;
      // LOGFONT heights are negative for character height and positive for cell height. Only the
      // size is kept, so -13 and 13 both give 13.
      view->m_topLevelFontHeight = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    } else {
      delete f;
    }
  }
  COLORREF colour = 0;
  view->m_topLevelTextColor = ReadSkinColour(layout, section, L"TLfont_TextColor", &colour) ? (colour & 0xFFFFFF) : 0;
  // Cleared so that the section title's colour cannot carry over into the drag background when
  // that key is absent.
  colour = 0;
  ReadSkinColour(layout, section, L"BackgroundColorDnD", &colour);
  // The top byte is forced to 0xFF; with no entry in the layout this gives 0xFF000000.
  view->m_dndBackground = colour | 0xFF000000;
  view->m_arrows = layout->GetInt(section, L"EnableDnDArrow", 0) != 0;
  // The rows' expand marks and icons: the pictures the section cuts from the
  // layout's "NavigatorNodes" image, beside the layout file.
  if (const wchar_t* path = layout->GetFilePath(); path != nullptr && path[0] != 0) {
    const std::wstring whole(path);
    // Splits the path behind its last separator, which stays with the folder: "C:\Skin\main.ini"
    // becomes "C:\Skin\" and "main.ini". A path with no separator loads no pictures.
    const size_t slash = whole.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
      // The view gets the picture map only after it has loaded; otherwise the map is dropped here
      // and the view keeps what it had.
      auto images = std::make_unique<COvImageMap>();
      if (images->LoadFromSkinFile(whole.substr(0, slash + 1).c_str(), whole.substr(slash + 1).c_str(),
                                   L"NavigatorNodes", section))
        view->SetNodeImages(std::move(images));
    }
  }
}

// All bits set asks for every slot.
void CNavigatorTree::BuildSections() { BuildSections(~0u); }

void CNavigatorTree::BuildSections(unsigned slots) {
  // Display order: database, explorer, web radio, online, devices, playlists.
  static const int kCreationOrder[eSectionCount] = {eSectionDatabase, eSectionExplorer, eSectionWebradio,
                                                    eSectionOnline,   eSectionDevices,  eSectionPlaylists};
  for (int slot : kCreationOrder) {
    // Slots that are not asked for, already built or without a factory are passed over, so this
    // can be called again once more factories are set, without doubling a section.
    if ((slots & SectionBit(slot)) == 0 || m_sections[slot] != nullptr || !g_sectionFactories[slot]) continue;
    if (CNavigatorTreeTopLevelNode* node = g_sectionFactories[slot](this)) AddSection(slot, node);
  }
}

bool CNavigatorTree::AddSection(int slot, CNavigatorTreeTopLevelNode* node) {
  if (slot < 0 || slot >= eSectionCount || node == nullptr || m_sections[slot] != nullptr) return false;
  // The index is set first because the search below compares by it.
  node->SetOrderIndex(SectionOrderIndex(slot));
  // Sections keep their order: in front of the first section placed after it.
  COV_OVTLCViewItem* before = nullptr;
  // With database (0), online (3) and playlists (5) present, devices (4) stops at playlists and
  // goes in front of it. If no section comes later, before stays null.
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    auto* n = dynamic_cast<CNavigatorTreeNode*>(c);
    if (n != nullptr && n->GetOrderIndex() > node->GetOrderIndex()) {
      before = c;
      break;
    }
  }
  if (!InsertItem(node, nullptr, before)) return false;
  // Entered before Populate, so code that runs while the section fills can already find it through
  // GetSection.
  m_sections[slot] = node;
  node->Populate();
  return true;
}

// Answers null both for a slot out of range and for a section that was not built.
CNavigatorTreeTopLevelNode* CNavigatorTree::GetSection(int slot) const {
  return slot >= 0 && slot < eSectionCount ? m_sections[slot] : nullptr;
}

// Clears only the slot and leaves the tree's items alone. Afterwards saving and restoring pass the
// section over, and BuildSections may fill the slot again.
void CNavigatorTree::ForgetSection(CNavigatorTreeTopLevelNode* node) {
  for (auto*& s : m_sections)
    if (s == node) s = nullptr;
}

// Opens or closes the top level only. Each section goes through ExpandNode, so a listener can
// refuse one without stopping the rest.
void CNavigatorTree::ExpandSections(bool expand) {
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (auto* node = dynamic_cast<CNavigatorTreeNode*>(c)) ExpandNode(node, expand);
}

// Climbs from the edited node to the root, so that deleting a whole branch is noticed as well as
// deleting the node itself.
BOOL CNavigatorTree::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  // The edited node goes with the item or one of its parents.
  for (COV_OVTLCViewItem* p = m_pChosenWhileEditing; p != nullptr && item != nullptr; p = GetParentItem(p))
    if (p == item) {
      m_pChosenWhileEditing = nullptr;
      break;
    }
  // Comes last, because the climb above needs parent links that deletion takes away.
  return COvBaseListbox_Jorvo::DeleteItem(item, unlinkOnly);
}

BOOL CNavigatorTree::DeleteAllItems() {
  m_pChosenWhileEditing = nullptr;
  // Emptied before the items go, so that nothing called during deletion reaches a section through
  // its slot.
  for (auto*& s : m_sections) s = nullptr;
  return COvBaseListbox_Jorvo::DeleteAllItems();
}

// ---- events ------------------------------------------------------------------------------------

template <class F>
void CNavigatorTree::Fire(F&& call) {
  // The listeners are called one after the other and share the same allow variable. A listener
  // with no objection should leave it alone, or it would overturn an earlier veto.
  typename CListenerAccu<INavigatorTree>::CGuardedWalk walk(m_listeners);
  for (INavigatorTree* listener : walk) call(listener);
}

// Answers null for a null item and for an item of another kind, so callers test only the result.
CNavigatorTreeNode* CNavigatorTree::NodeOf(COV_OVTLCViewItem* item) const {
  return dynamic_cast<CNavigatorTreeNode*>(item);
}

// Keys, edit commands and drags go by the focused node, not by the selected one.
CNavigatorTreeNode* CNavigatorTree::GetFocusedNode() { return NodeOf(GetCurrentItem()); }
CNavigatorTreeNode* CNavigatorTree::GetSelectedNode() { return NodeOf(GetFirstSelectedItem()); }

bool CNavigatorTree::IsNodeSelected(CNavigatorTreeNode* node) {
  // A node that was selected when its label edit began still counts as selected until the edit
  // ends, whatever the control says meanwhile.
  if (node != nullptr && node == m_pChosenWhileEditing) return true;
  return node != nullptr && GetView() != nullptr && GetView()->IsItemSelected(node);
}
bool CNavigatorTree::IsNodeExpanded(CNavigatorTreeNode* node) {
  return node != nullptr && GetView() != nullptr && GetView()->IsItemExpanded(node);
}

// A section has 0 ancestors, its children 1. The limit of 4096 ends the count should the parent
// links ever form a ring.
int CNavigatorTree::GetAncestorCount(COV_OVTLCViewItem* item) {
  int n = 0;
  for (COV_OVTLCViewItem* p = item != nullptr ? GetParentItem(item) : nullptr; p != nullptr && n < 4096;
       p = GetParentItem(p))
    ++n;
  return n;
}

// An item that only says it may have children counts as a parent too, so a folder not yet filled
// is not taken for a leaf.
bool CNavigatorTree::NodeHasChildren(COV_OVTLCViewItem* item) {
  return item != nullptr && (ItemHasChildren(item) || item->MayHaveChildren());
}

// The arrow keys, Home and End stop only at leaves. A null item is neither leaf nor parent.
bool CNavigatorTree::Leaf(COV_OVTLCViewItem* item) { return item != nullptr && !NodeHasChildren(item); }

// ---- selection ---------------------------------------------------------------------------------

bool CNavigatorTree::SelectNode(CNavigatorTreeNode* node, bool select, bool extend) {
  // Taken before any event or change, since SelectionChanged has to name the node that was focused
  // beforehand.
  CNavigatorTreeNode* old = GetFocusedNode();
  bool allow = true;
  Fire([&](INavigatorTree* l) { l->SelectionChanging(this, old, node, allow); });
  // Deselecting the only selected node leaves it selected.
  if (!select && node != nullptr && IsNodeSelected(node) && GetSelectedCount() <= 1) return false;
  // From here, as from the other early returns, listeners have heard SelectionChanging but get no
  // SelectionChanged. They must not take the first event as a completed change.
  if (!allow) return false;
  // The control cannot select a row under a closed parent (it only drops the
  // old selection): the parents are opened first, and when a listener keeps
  // one closed the selection stays where it was.
  if (select && node != nullptr && !AncestorsExpanded(node)) {
    MakeVisible(node);
    if (!AncestorsExpanded(node)) return false;
  }
  // Selecting any other node ends the special standing of the one being edited, or two nodes would
  // count as selected.
  if (select && node != m_pChosenWhileEditing) m_pChosenWhileEditing = nullptr;
  // Calls the base by name: this class's own SelectItemNotify leads back into SelectNode and would
  // recurse without end.
  COvBaseListbox_Jorvo::SelectItemNotify(node, select, extend);
  if (select && node != nullptr) SetCurrentItem(node);
  Fire([&](INavigatorTree* l) { l->SelectionChanged(this, old, node); });
  return true;
}

// A top-level item has no parents and always passes. Without a view, any item with a parent counts
// as hidden.
bool CNavigatorTree::AncestorsExpanded(COV_OVTLCViewItem* item) {
  for (COV_OVTLCViewItem* p = GetParentItem(item); p != nullptr; p = GetParentItem(p))
    if (GetView() == nullptr || !GetView()->IsItemExpanded(p)) return false;
  return true;
}

// The keyboard's way to select. It does not open closed parents as SelectNode does, because the
// key handling picks its targets among the visible rows.
bool CNavigatorTree::KeySelect(CNavigatorTreeNode* node) {
  CNavigatorTreeNode* old = GetFocusedNode();
  bool allow = true;
  Fire([&](INavigatorTree* l) { l->SelectionChanging(this, old, node, allow); });
  if (allow) {
    COvBaseListbox_Jorvo::SelectItemNotify(node, true, false);
    SetCurrentItem(node);
  }
  // Sent after a veto too, so the return value, not this event, tells the caller whether the
  // selection moved.
  Fire([&](INavigatorTree* l) { l->SelectionChanged(this, old, node); });
  return allow;
}

void CNavigatorTree::SelectItemNotify(COV_OVTLCViewItem* item, bool select, bool extend) {
  // Navigator nodes take the path on which listeners can refuse; other items go straight to the
  // base.
  if (CNavigatorTreeNode* node = NodeOf(item)) {
    SelectNode(node, select, extend);
    return;
  }
  COvBaseListbox_Jorvo::SelectItemNotify(item, select, extend);
}

// Goes past SelectNode, so neither selection event is fired from here. ExpandNode relies on that
// to take a selection back quietly.
void CNavigatorTree::SetItemSelected(CNavigatorTreeNode* node, bool state, bool extend) {
  COvBaseListbox_Jorvo::SelectItem(node, state, extend);
}

void CNavigatorTree::MakeVisible(CNavigatorTreeNode* node) {
  if (node == nullptr) return;
  // Opens the parents from the nearest one upwards. A listener may keep one closed, so a caller
  // that needs the row visible has to check afterwards, as SelectNode does.
  for (COV_OVTLCViewItem* p = GetParentItem(node); p != nullptr; p = GetParentItem(p))
    if (auto* parent = NodeOf(p); parent != nullptr && !IsNodeExpanded(parent)) ExpandNode(parent, true);
  EnsureItemVisible(node);
}

// ---- expansion ---------------------------------------------------------------------------------

bool CNavigatorTree::ExpandNode(CNavigatorTreeNode* node, bool expand) {
  if (node == nullptr || GetView() == nullptr) return false;
  // Asking for the state the node already has succeeds without any event.
  if (IsNodeExpanded(node) == expand) return true;
  bool allow = true;
  if (expand)
    Fire([&](INavigatorTree* l) { l->Expanding(this, node, allow); });
  else
    Fire([&](INavigatorTree* l) { l->Collapsing(this, node, allow); });
  if (!allow) return false;
  const bool wasSelected = IsNodeSelected(node);
  // While the control works, the mark tells OnItemExpanded and OnItemCollapsed that the listeners
  // have already been asked. The former mark is kept and put back because a listener may open
  // another node from inside this call.
  CNavigatorTreeNode* outer = m_pAskedExpansion;
  m_pAskedExpansion = node;
  GetView()->ExpandItem(node, expand, false);
  m_pAskedExpansion = outer;
  // Collapsing hands the selection of a hidden child to the node; a section
  // never takes the selection, so it gives it back quietly.
  if (!expand && !wasSelected && IsNodeSelected(node) && dynamic_cast<CNavigatorTreeTopLevelNode*>(node) != nullptr)
    SetItemSelected(node, false, true);
  // Answers the state the node really has, since the control need not have followed the request.
  return IsNodeExpanded(node) == expand;
}

void CNavigatorTree::OnItemExpanded(COV_OVTLCViewItem* item) {
  CNavigatorTreeNode* node = NodeOf(item);
  // A marked node comes from ExpandNode, which has asked already, and must not be asked about a
  // second time.
  if (node != nullptr && node != m_pAskedExpansion) {
    // The control opened the node on its own (Enter, double click): the
    // listeners still have their say, and a veto closes it again.
    bool allow = true;
    Fire([&](INavigatorTree* l) { l->Expanding(this, node, allow); });
    if (!allow) {
      // Closing the node again makes the control report a collapse. The mark and the flag keep
      // OnItemCollapsed from asking about it or announcing it.
      CNavigatorTreeNode* outer = m_pAskedExpansion;
      m_pAskedExpansion = node;
      m_revertingExpansion = true;
      GetView()->ExpandItem(node, false, false);
      m_revertingExpansion = false;
      m_pAskedExpansion = outer;
      return;
    }
  }
  COvBaseListbox_Jorvo::OnItemExpanded(item);
  // The flag is set here when OnItemCollapsed reopens a node after a veto. The base hears of that,
  // but the listeners get no Expanded for a node that for them never closed.
  if (node != nullptr && !m_revertingExpansion) Fire([&](INavigatorTree* l) { l->Expanded(this, node); });
}

void CNavigatorTree::OnItemCollapsed(COV_OVTLCViewItem* item) {
  CNavigatorTreeNode* node = NodeOf(item);
  // Unlike in OnItemExpanded, the base is told before the listeners can refuse. After a veto it
  // therefore hears of the collapse and then of the reopening.
  COvBaseListbox_Jorvo::OnItemCollapsed(item);
  if (node == nullptr || m_revertingExpansion) return;
  if (node != m_pAskedExpansion) {
    bool allow = true;
    Fire([&](INavigatorTree* l) { l->Collapsing(this, node, allow); });
    if (!allow) {
      CNavigatorTreeNode* outer = m_pAskedExpansion;
      m_pAskedExpansion = node;
      m_revertingExpansion = true;
      GetView()->ExpandItem(node, true, false);
      m_revertingExpansion = false;
      m_pAskedExpansion = outer;
      return;
    }
  }
  Fire([&](INavigatorTree* l) { l->Collapsed(this, node); });
}

// ---- ordering and metrics ------------------------------------------------------------------------

int CNavigatorTree::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int column, bool descending) {
  CNavigatorTreeNode* na = NodeOf(a);
  CNavigatorTreeNode* nb = NodeOf(b);
  const int ia = na != nullptr ? na->GetOrderIndex() : -1;
  const int ib = nb != nullptr ? nb->GetOrderIndex() : -1;
  // Nodes with a place come by their index, whatever the column or direction: 2 stands before 5
  // even in descending order. A node with an index stands before one without, and two without are
  // left to the base.
  if (ia != -1 && ib != -1) return ia < ib ? -1 : (ia > ib ? 1 : 0);
  if (ia != -1) return -1;
  if (ib != -1) return 1;
  return COvBaseListbox_Jorvo::CompareItems(a, b, column, descending);
}

LRESULT CNavigatorTree::OnMeasureItem(TLCMEASUREINFO* record) {
  const LRESULT result = COvBaseListbox_Jorvo::OnMeasureItem(record);
  if (record == nullptr) return result;
  COV_OVTLCViewItem* item = ItemOf(record->item);
  if (item == nullptr) return result;
  // Sections have the tree's own title height, all deeper rows the shared one. Items unknown to
  // the tree keep the base's answer.
  record->height = GetParentItem(item) == nullptr ? m_topLevelItemHeight : ItemHeight();
  return 0;
}

void CNavigatorTree::OnLayoutChanged() {
  COvBaseListbox_Jorvo::OnLayoutChanged();
  ApplyItemWidth();
}

void CNavigatorTree::ApplyItemWidth() {
  // The name is the second column, so there is nothing to set until the header has two.
  if (m_pNavView == nullptr || m_pNavView->GetHeaderItemCount() < 2) return;
  // An item width of -1 follows the view on every resize.
  HDITEMW hd{};
  hd.mask = HDI_WIDTH;
  const RECT& r = m_pNavView->GetViewRect();
  // With no fixed width, a view 300 wide gives 276. A view of 24 or less gives no positive width
  // and the column is left alone.
  hd.cxy = m_pNavView->m_itemWidth != -1 ? m_pNavView->m_itemWidth : (r.right - r.left) - 24;
  HDITEMW now{};
  now.mask = HDI_WIDTH;
  // Setting the width only when it differs means that a layout change caused by it finds nothing
  // left to do on its way back here.
  if (hd.cxy > 0 && (!m_pNavView->GetHeaderItem(1, &now) || now.cxy != hd.cxy)) m_pNavView->SetHeaderItem(1, &hd);
}

// ---- mouse -----------------------------------------------------------------------------------------

bool CNavigatorTree::InExpanderZone(COV_OVTLCViewItem* item, POINT point) {
  if (item == nullptr || m_pNavView == nullptr) return false;
  RECT row{0, 0, 0, 0};
  if (!m_pNavView->GetItemRect(item, &row)) return false;
  // Sections and their direct children both start at the row's left edge; indenting begins one
  // level deeper. With an indent of 12, an expander width of 16 and a row starting at 0, an item
  // with three ancestors has its zone at 24 to 39.
  const int depth = GetAncestorCount(item) - 1;
  const int left = row.left + (depth > 0 ? depth : 0) * m_pNavView->m_childIndent;
  return point.x >= left && point.x < left + m_pNavView->m_expanderWidth;
}

void CNavigatorTree::OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) {
  CNavigatorTreeNode* node = NodeOf(item);
  if (node == nullptr) {
    COvBaseListbox_Jorvo::OnLeftButtonDown(point, item);
    Fire([&](INavigatorTree* l) { l->LeftButtonDown(this, nullptr, point); });
    return;
  }
  const bool independent = node->HasIndependentExpander();
  // A press in the zone is withheld from the selection only if the node has an independent
  // expander and is not portable. Everywhere else the press selects as usual.
  if ((node->GetNodeKind() & CNavigatorTreeNode::eKindPortable) != 0 || !independent || !InExpanderZone(item, point))
    COvBaseListbox_Jorvo::OnLeftButtonDown(point, item);
  else
    COvBaseListbox_Jorvo::OnLeftButtonDown(point, nullptr);  // the expander zone does not select
  if (NodeHasChildren(node)) {
    const bool wasExpanded = IsNodeExpanded(node);
    // A press anywhere on the row of a node with children toggles it, not only one on the expand
    // mark.
    ExpandNode(node, !wasExpanded);
    // Closing such a node also takes its selection away, but SelectNode refuses this while it is
    // the only selected node.
    if (wasExpanded && !independent) SelectNode(node, false, false);
  }
  // Comes last, so listeners see the selection and expansion the press has led to.
  Fire([&](INavigatorTree* l) { l->LeftButtonDown(this, node, point); });
}

void CNavigatorTree::OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) {
  CNavigatorTreeNode* node = NodeOf(item);
  const bool portable = node != nullptr && (node->GetNodeKind() & CNavigatorTreeNode::eKindPortable) != 0;
  // The base does not see the release over a portable node or in the expander zone, but the
  // listeners below still get theirs.
  if (!portable && !(item != nullptr && InExpanderZone(item, point))) COvBaseListbox_Jorvo::OnLeftButtonUp(point, item);
  Fire([&](INavigatorTree* l) { l->LeftButtonUp(this, node, point); });
}

void CNavigatorTree::OnRightButtonDown(POINT point, COV_OVTLCViewItem* item) {
  COvBaseListbox_Jorvo::OnRightButtonDown(point, item);
  CNavigatorTreeNode* node = NodeOf(item);
  Fire([&](INavigatorTree* l) { l->RightButtonDown(this, node, point); });
}

bool CNavigatorTree::OnContextMenu(POINT point) {
  const bool handled = COvBaseListbox_Jorvo::OnContextMenu(point);
  COV_OVTLCViewItem* item = ItemAtScreen(point.x, point.y, nullptr);
  CNavigatorTreeNode* node = NodeOf(item);
  // Sent whether or not the base showed a menu, with a null node over empty space. The node's own
  // menu follows only if the base did not handle the request.
  Fire([&](INavigatorTree* l) { l->RightButtonUp(this, node, point); });
  if (!handled && node != nullptr) node->ShowContextMenu(this, point);
  return handled;
}

void CNavigatorTree::OnItemDblClick(COV_OVTLCViewItem* item, POINT point) {
  COvBaseListbox_Jorvo::OnItemDblClick(item, point);
  CNavigatorTreeNode* node = NodeOf(item);
  Fire([&](INavigatorTree* l) { l->DoubleClick(this, node, point); });
}

void CNavigatorTree::OnMouseMove(POINT screen) {
  COvBaseListbox_Jorvo::OnMouseMove(screen);
  POINT client{};
  // The node gets the point in client coordinates, which the hit test fills in.
  if (CNavigatorTreeNode* node = NodeOf(ItemAtScreen(screen.x, screen.y, &client))) node->OnMouseMove(client);
}

BOOL CNavigatorTree::EditLabel(COV_OVTLCViewItem* item, int column) {
  CNavigatorTreeNode* node = NodeOf(item);
  // Asked before the edit starts, because starting it may change what the control reports as
  // selected.
  const bool chosen = node != nullptr && IsNodeSelected(node);
  const BOOL started = COvBaseListbox_Jorvo::EditLabel(item, column);
  if (started) m_pChosenWhileEditing = chosen ? node : nullptr;
  return started;
}

bool CNavigatorTree::EndEditOfChosen(COV_OVTLCViewItem* item) {
  if (item == nullptr || item != m_pChosenWhileEditing) return false;
  // Cleared before selecting, so that the node again depends on the control's real selection. The
  // view is called directly and no selection event is fired here, since for the listeners the node
  // never stopped being selected.
  m_pChosenWhileEditing = nullptr;
  if (GetView() != nullptr && item->m_hElement != nullptr) GetView()->SelectItem(item->m_hElement, true, false);
  return true;
}

void CNavigatorTree::OnEndLabelEdit(COV_OVTLCViewItem* item, LPCWSTR text) {
  EndEditOfChosen(item);
  COvBaseListbox_Jorvo::OnEndLabelEdit(item, text);
  // A null text reaches the node as an empty name.
  if (CNavigatorTreeNode* node = NodeOf(item)) node->Rename(text != nullptr ? text : L"", 0);
}

void CNavigatorTree::OnCancelLabelEdit(COV_OVTLCViewItem* item) {
  EndEditOfChosen(item);
  COvBaseListbox_Jorvo::OnCancelLabelEdit(item);
  // A cancelled edit is passed on as an empty name, the same call an emptied label makes, so
  // Rename cannot tell the two apart.
  if (CNavigatorTreeNode* node = NodeOf(item)) node->Rename(L"", 0);
}

// ---- painting hooks ----------------------------------------------------------------------------------

void CNavigatorTree::OnBeforePaint() {
  COvBaseListbox_Jorvo::OnBeforePaint();
  if (GetView() == nullptr) return;
  // Runs on every paint for each node of the walk, so the nodes' hooks have to be quick. They also
  // must not remove items, as the walk goes on from the current one.
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i))
    if (CNavigatorTreeNode* node = NodeOf(i)) node->OnBeforePaint(GetView());
}

void CNavigatorTree::OnAfterPaint() {
  COvBaseListbox_Jorvo::OnAfterPaint();
  if (GetView() == nullptr) return;
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i))
    if (CNavigatorTreeNode* node = NodeOf(i)) node->OnAfterPaint(GetView());
}

// ---- keys ----------------------------------------------------------------------------------------------

BOOL CNavigatorTree::OnNavigationKey(UINT key, UINT repeat, UINT flags, bool skipUnselectable) {
  if (GetView() == nullptr) return FALSE;
  CNavigatorTreeNode* focused = GetFocusedNode();
  // The row is scrolled into view only if the listeners let the selection move.
  auto land = [&](COV_OVTLCViewItem* target) {
    CNavigatorTreeNode* node = NodeOf(target);
    if (node == nullptr) return;
    if (KeySelect(node)) EnsureItemVisible(node);
  };
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      if (focused == nullptr) return TRUE;
      COV_OVTLCViewItem* r = focused;
      // Passes over sections and folders to the next visible leaf. If there is none in that
      // direction the selection stays, but the key still counts as handled.
      do {
        r = key == VK_DOWN ? GetNextVisibleItem(r) : GetPrevVisibleItem(r);
      } while (r != nullptr && !Leaf(r));
      if (r != nullptr && r != focused) land(r);
      return TRUE;
    }
    case VK_HOME: {
      COV_OVTLCViewItem* r = GetChildItem(nullptr);
      while (r != nullptr && !Leaf(r)) r = GetNextVisibleItem(r);
      if (r != nullptr) land(r);
      return TRUE;
    }
    case VK_END: {
      COV_OVTLCViewItem* r = GetLastVisibleItem();
      while (r != nullptr && !Leaf(r)) r = GetPrevVisibleItem(r);
      if (r != nullptr) land(r);
      return TRUE;
    }
    case VK_LEFT: {
      if (focused == nullptr) return TRUE;
      auto* parent = NodeOf(GetParentItem(focused));
      if (parent == nullptr) return TRUE;
      // The parent is no leaf, so the search moves upwards at once, to the nearest leaf above the
      // branch.
      COV_OVTLCViewItem* r = parent;
      while (r != nullptr && !Leaf(r)) r = GetPrevVisibleItem(r);
      if (r == nullptr) {
        // With no leaf above, the search goes down from the parent's next sibling. Starting at the
        // parent itself would land in the branch about to be closed.
        r = GetNextSiblingItem(parent);
        while (r != nullptr && !Leaf(r)) r = GetNextVisibleItem(r);
      }
      CNavigatorTreeNode* target = NodeOf(r);
      if (target == nullptr) return TRUE;
      // The selection leaves the branch before it closes; otherwise the collapse would hand it to
      // the parent. If a listener refuses the move, the branch stays open.
      if (KeySelect(target)) {
        ExpandNode(parent, false);
        EnsureItemVisible(target);
      }
      return TRUE;
    }
    case VK_RIGHT: {
      if (focused == nullptr) return TRUE;
      // Opens closed nodes lying directly below the focus until a leaf or an open node follows. A
      // closed folder whose first child is another closed folder has both opened, and Down then
      // lands on the first leaf inside.
      for (COV_OVTLCViewItem* r = GetNextVisibleItem(focused); r != nullptr && NodeHasChildren(r);
           r = GetNextVisibleItem(r)) {
        CNavigatorTreeNode* node = NodeOf(r);
        if (node == nullptr || IsNodeExpanded(node)) break;
        if (!ExpandNode(node, true)) break;
      }
      return OnNavigationKey(VK_DOWN, repeat, flags, skipUnselectable);
    }
    default:
      return FALSE;
  }
}

bool CNavigatorTree::KeyFeed::OnKey(UINT virtualKey, UINT repeat, UINT keyFlags, bool down) {
  // Only presses count, and only while the tree's view has the keyboard focus. Any other key is
  // answered with false, as not handled.
  if (!down || m_pTree->GetViewHwnd() == nullptr || ::GetFocus() != m_pTree->GetViewHwnd()) return false;
  return m_pTree->OnNavigationKey(virtualKey, repeat, keyFlags, false) != FALSE;
}

bool CNavigatorTree::OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) {
  if (action == eNoAction) return COvBaseListbox_Jorvo::OnTargetAction(key, repeat, flags, pressed, action);
  // The release is swallowed, so a command runs once, on the press.
  if (!pressed) return true;
  CNavigatorTreeNode* node = GetFocusedNode();
  // Relies on the order of the action values from eCut to eDestroy. A value added between them
  // would reach the default branch, which deletes with the flag set to true.
  if (action >= eCut && action <= eDestroy) {
    bool done = false;
    if (node != nullptr) {
      switch (action) {
        case eCut: done = node->Cut(this); break;
        case eCopy: done = node->Copy(this); break;
        case ePaste: done = node->Paste(this); break;
        case eDelete: done = node->Delete(this, false); break;
        default: done = node->Delete(this, true); break;
      }
    }
    if (done) return true;
    // The node's caption goes into the report; without a focused node it is empty.
    const CString name = node != nullptr ? node->GetText() : CString();
    ReportEditNotPossible(static_cast<LPCWSTR>(name), action);
    return false;
  }
  ReportEditNotPossible(L"", action);
  return false;
}

// ---- drag and drop -------------------------------------------------------------------------------------

CNavigatorTreeNode* CNavigatorTree::FindMyListsNode() {
  // The first node of this kind takes whatever is dropped on empty space.
  for (COV_OVTLCViewItem* i = GetChildItem(nullptr); i != nullptr; i = GetNextItem(i))
    if (CNavigatorTreeNode* node = NodeOf(i); node != nullptr && (node->GetNodeKind() & CNavigatorTreeNode::eKindMyLists))
      return node;
  return nullptr;
}

HRESULT CNavigatorTree::GetDropEffect(IDataObject* data, POINT pt, COV_OVTLCViewItem* item, DWORD keyState, int,
                                      DROPEFFECT* effect) {
  // Effect and row mark are reset first, so each early return leaves "no drop" and no marked row
  // behind.
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (GetView() != nullptr) GetView()->MarkItem(nullptr);
  CNavigatorTreeNode* node = item != nullptr ? NodeOf(item) : FindMyListsNode();
  if (node == nullptr) return E_FAIL;
  DWORD answer = 0;
  const HRESULT hr = node->QueryDrop(data, pt, keyState, answer);
  // Only S_OK accepts the drop. S_FALSE refuses it, although it is a success code.
  if (effect != nullptr) *effect = hr == S_OK ? answer : DROPEFFECT_NONE;
  // A drop on empty space is accepted without marking the row that will receive it.
  if (hr == S_OK && item != nullptr && GetView() != nullptr) GetView()->MarkItem(node);
  return hr;
}

int CNavigatorTree::OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) {
  if (GetView() != nullptr) GetView()->MarkItem(nullptr);
  // Picks the target by the same rule as GetDropEffect; the two have to stay alike, or the data
  // would land elsewhere than announced.
  CNavigatorTreeNode* node = item != nullptr ? NodeOf(item) : FindMyListsNode();
  if (node == nullptr) return 0;
  return node->Drop(data, pt) == S_OK ? 1 : 0;
}

// ---- state file ------------------------------------------------------------------------------------------

bool CNavigatorTree::WriteState(sonvera::xml::Document& document) {
  sonvera::xml::Node root = navigator_detail::CreateStateDocument(document);
  if (root.IsNull()) return false;
  sonvera::xml::Node tree = document.CreateElement(L"NavigatorTree");
  if (tree.IsNull() || !root.AppendChild(tree)) return false;
  // A section that is not built leaves no entry, and a tree with no sections still gives a valid
  // document.
  for (CNavigatorTreeTopLevelNode* section : m_sections) {
    if (section == nullptr) continue;
    sonvera::xml::Node written;
    section->SaveState(written, document, tree, this);
  }
  return true;
}

bool CNavigatorTree::SaveState(const wchar_t* path) {
  sonvera::xml::Document document;
  // The document is complete before the file is touched, so a failure to build it leaves the
  // former file alone.
  if (!WriteState(document)) return false;
  if (navigator_detail::SaveStateFile(path, document)) return true;
  LOG4CPLUS_WARN(StateLogger(), "The navigator state could not be written to "
                                    << sonvera::win32::WideToUtf8(path != nullptr ? path : L""));
  return false;
}

bool CNavigatorTree::RestoreStateFrom(sonvera::xml::Document& document) {
  sonvera::xml::Node tree = navigator_detail::FindChildElement(navigator_detail::GetStateRoot(document), L"NavigatorTree");
  if (tree.IsNull()) return false;
  // Sections are matched by their key and not by position, so entries may stand in any order. A
  // section with no entry stays as it was built.
  for (CNavigatorTreeTopLevelNode* section : m_sections) {
    if (section == nullptr) continue;
    CString key;
    section->GetStateKey(key);
    sonvera::xml::Node element = navigator_detail::FindChildElement(tree, static_cast<LPCWSTR>(key));
    if (!element.IsNull()) section->RestoreState(document, element, this);
  }
  return true;
}

bool CNavigatorTree::LoadState(const wchar_t* path) {
  sonvera::xml::Document document;
  std::wstring reason;
  const navigator_detail::LoadResult result = navigator_detail::LoadStateFile(path, document, reason);
  // No file is the normal case on a first start and is not logged, unlike a damaged one.
  if (result == navigator_detail::LoadResult::eMissing) return false;
  if (result == navigator_detail::LoadResult::eDamaged) {
    // The nodes stay as built; the file is written anew when the window closes.
    LOG4CPLUS_WARN(StateLogger(), "The navigator state " << sonvera::win32::WideToUtf8(path) << " is ignored: "
                                                         << sonvera::win32::WideToUtf8(reason));
    return false;
  }
  return RestoreStateFrom(document);
}

bool CNavigatorTree::SelectDefault() {
  // A focused node means that something has been chosen already, and the default must not replace
  // it.
  if (GetFocusedNode() != nullptr) return false;
  if (CNavigatorTreeTopLevelNode* database = GetDatabaseSection()) {
    ExpandNode(database, true);
    // The section is opened first, and only then is the node looked up among its children.
    CNavigatorTreeNode* all = AllTitlesFinder() ? AllTitlesFinder()(this) : NodeOf(GetChildItem(database));
    if (all != nullptr && !IsNodeSelected(all)) {
      MakeVisible(all);
      return SelectNode(all, true, false);
    }
    return false;
  }
  // Reached only without a database section; a database that yields no node does not fall back to
  // the playlists.
  if (CNavigatorTreeTopLevelNode* playlists = GetPlaylistSection()) {
    ExpandNode(playlists, true);
    const CString wanted = RecentlyAddedText();
    for (COV_OVTLCViewItem* c = GetChildItem(playlists); c != nullptr; c = GetNextSiblingItem(c)) {
      CNavigatorTreeNode* node = NodeOf(c);
      if (node == nullptr || node->GetText() != wanted) continue;
      MakeVisible(node);
      // True means that this call moved the selection; a node already selected answers false.
      return !IsNodeSelected(node) && SelectNode(node, true, false);
    }
  }
  return false;
}

bool CNavigatorTree::GetDragDataObject(COvDataObject_Jorvo**, int) {
  // The navigator drags the node's own data source, not the lists' object.
  StartNodeDrag();
  return false;
}

bool CNavigatorTree::StartNodeDrag() { return StartNavigatorNodeDrag(this, GetFocusedNode()); }

// Unlike SelectDefault, this replaces an existing choice and also answers true when the node was
// selected before.
bool CNavigatorTree::SelectAllTitles(bool) {
  CNavigatorTreeTopLevelNode* database = GetDatabaseSection();
  if (database == nullptr) return false;
  ExpandNode(database, true);
  CNavigatorTreeNode* all = AllTitlesFinder() ? AllTitlesFinder()(this) : NodeOf(GetChildItem(database));
  if (all == nullptr) return false;
  if (!IsNodeSelected(all)) {
    MakeVisible(all);
    return SelectNode(all, true, false);
  }
  return true;
}

// Empty until it is set from outside; until then AddDriveNode adds nothing and answers false.
CNavigatorTree::DriveAdder& CNavigatorTree::DriveNodeAdder() {
  static DriveAdder adder;
  return adder;
}

bool CNavigatorTree::AddDriveNode(const wchar_t* path) {
  CNavigatorTreeTopLevelNode* devices = GetDeviceSection();
  if (devices == nullptr || path == nullptr || !DriveNodeAdder()) return false;
  return DriveNodeAdder()(devices, path);
}

bool CNavigatorTree::ShowBrowseInfo(CFTFVCoreBrowseInfo* info) {
  // The sections are asked in display order, and the first one that selects something ends the
  // search.
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (auto* section = dynamic_cast<CNavigatorTreeTopLevelNode*>(c))
      if (section->SelectForBrowseInfo(this, info)) return true;
  return false;
}
