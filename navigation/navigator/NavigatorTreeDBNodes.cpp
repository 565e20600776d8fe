/*
 * Builds the music library section of the navigator and keeps its nodes in step with the list
 * view. Populate creates the fixed nodes, while the selection and disc-lookup nodes appear on
 * first need. Each leaf holds a reference to a browse information, which says what its view shows
 * and is written to and read from the state file with the node. SelectForBrowseInfo goes the other
 * way: from a view's browse information it picks the matching node, selects it and gives it that
 * information. InstallDatabaseNodes connects all this to the tree through two hooks.
 */
#include "navigation/navigator/NavigatorTreeDBNodes.h"

#include <atomic>
#include <iterator>
#include <mutex>

#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/detail/StateFile.h"
#include "platform/win32/resources/StringTable.h"
#include "views/core/DBVCore.h"
#include "views/core/FTFVCoreBrowseInfo.h"

namespace {

enum : UINT {
  kTextSection = 64680,
  kTextAll = 64681,
  kTextSelection = 64772,
  kTextDiscLookup = 60161,
  kTextRecordings = 64775,
  kTextWebradio = 64774,
  kTextOther = 64780,
  kTextSongScan = 64773,
};

const sonvera::win32::StringResource kStrings[] = {
    {kTextSection, L"Meine Musik"},          {kTextAll, L"Alle Titel"},
    {kTextSelection, L"Auswahl"},            {kTextDiscLookup, L"freeDB Ergebnisse"},
    {kTextRecordings, L"Meine Aufnahmen"},   {kTextWebradio, L"Webradio-Aufnahmen"},
    {kTextOther, L"Andere Aufnahmen"},       {kTextSongScan, L"Brimset-Ergebnisse"},
};

// Both the leaf constructor and the section constructor call this before they set a text by its
// id, so the strings are registered whichever object is built first.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// While this is null no filter counts as a disc lookup, and SelectForBrowseInfo sends every
// filtered library view to the song-scan node.
std::atomic<CNavigatorTreeDBToplevelNode::DiscLookupFilterTest> g_discLookupTest{nullptr};

// A new browse information of the list (one reference, the caller's).
CFTFVCoreBrowseInfo* NewBrowseInfo(int listboxId, CFTFVCoreFilter* filter) {
  return new CFTFVCoreBrowseInfo(nullptr, listboxId, 0, filter);
}

// Takes over the caller's reference to the filter, so a filter made with new can be passed
// directly and must not be released again by the caller.
CNavigatorTreeDBNode* MakeNode(const wchar_t* key, UINT text, int order, int listboxId, CFTFVCoreFilter* filter) {
  CFTFVCoreBrowseInfo* info = NewBrowseInfo(listboxId, filter);
  if (filter != nullptr) filter->Release();  // the browse information holds its own
  auto* node = new CNavigatorTreeDBNode(key, text, order, info);
  // The node took its own reference in its constructor; this gives up the one from NewBrowseInfo.
  info->Release();
  return node;
}

}  // namespace

// ---- the source filter ---------------------------------------------------------------------

bool CDBVCoreSourceFilter::Matches(CFTFVItem* item) {
  // Items that are not library files fail in both modes, because this test comes before the
  // inversion.
  auto* file = dynamic_cast<CDBVFileItem*>(item);
  if (file == nullptr) return false;
  // The inequality flips the result when inverted. With source 104 and inversion, a file with code
  // 104 gives true != true and is rejected, while one with code 103 gives false != true and
  // passes.
  return (file->GetSourceCode() == m_nSource) != m_bInvert;
}

// ---- the nodes -----------------------------------------------------------------------------

CNavigatorTreeDBNode::CNavigatorTreeDBNode(const wchar_t* stateKey, UINT textId, int order,
                                           CFTFVCoreBrowseInfo* info)
    : m_stateKey(stateKey) {
  RegisterStrings();
  SetTextFromResource(textId);
  SetOrderIndex(order);
  if (info != nullptr) CNavigatorTreeFTFVNode::SetBrowseInfo(info);
}

int CNavigatorTreeDBNode::GetLibrarySourceListId() const {
  // The const_cast is needed because GetBrowseInfo is not a const method; nothing is changed here.
  const CFTFVCoreBrowseInfo* info = const_cast<CNavigatorTreeDBNode*>(this)->GetBrowseInfo();
  return info != nullptr ? info->GetKind() : 0;
}

void CNavigatorTreeDBNode::SaveState(sonvera::xml::Node& element, sonvera::xml::Document& document,
                                     const sonvera::xml::Node& parent, CNavigatorTree* tree) {
  // The base class writes first; the browse information then goes into the same element, where
  // RestoreState looks for it as a child.
  CNavigatorTreeFTFVNode::SaveState(element, document, parent, tree);
  if (element.IsNull()) return;
  if (const CFTFVCoreBrowseInfo* info = GetBrowseInfo()) {
    try {
      info->Save(document, element);
    } catch (const std::exception&) {
      // The node stays without its view's state; the next start builds it anew.
    }
  }
}

bool CNavigatorTreeDBNode::RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                                        CNavigatorTree* tree) {
  if (!element.IsNull()) {
    sonvera::xml::Node stored = navigator_detail::FindChildElement(element, L"FTFVCoreBrowseInfo");
    if (!stored.IsNull()) {
      // Load needs an object to fill, so a node built without browse information gets an
      // unfiltered library one first.
      if (GetBrowseInfo() == nullptr) {
        CFTFVCoreBrowseInfo* info = NewBrowseInfo(CNavigatorTreeDBToplevelNode::kLibraryList, nullptr);
        // The qualified call bypasses the override in CNavigatorTreeDBNodeAll, which ignores new
        // information while the node has none.
        CNavigatorTreeFTFVNode::SetBrowseInfo(info);
        info->Release();
      }
      GetBrowseInfo()->Load(stored);
    }
  }
  return CNavigatorTreeFTFVNode::RestoreState(document, element, tree);
}

CNavigatorTreeDBNodeAll::CNavigatorTreeDBNodeAll()
    : CNavigatorTreeDBNode(L"DBNodeAll", kTextAll, 1, nullptr) {
  CFTFVCoreBrowseInfo* info = NewBrowseInfo(CNavigatorTreeDBToplevelNode::kLibraryList, nullptr);
  // Must be the base version: this class's own SetBrowseInfo returns early while there is no
  // browse information, so the node would stay without one.
  CNavigatorTreeFTFVNode::SetBrowseInfo(info);
  info->Release();
}

// This node has to keep showing the whole library, so a search text or selection in the passed
// information is not taken over.
void CNavigatorTreeDBNodeAll::SetBrowseInfo(CFTFVCoreBrowseInfo* info) {
  CFTFVCoreBrowseInfo* own = GetBrowseInfo();
  if (info == nullptr || own == nullptr || info == own) return;
  own->SetSortState(info->GetSortState());
}

// Has no browse information, and so reports that it may have children and gives 0 as its source
// list. It serves as the parent of the recordings views.
CNavigatorTreeMyRecordingsNode::CNavigatorTreeMyRecordingsNode()
    : CNavigatorTreeDBNode(L"DBNodeRecorded", kTextRecordings, 4, nullptr) {}

// ---- the section ---------------------------------------------------------------------------

void CNavigatorTreeDBToplevelNode::SetDiscLookupFilterTest(DiscLookupFilterTest test) { g_discLookupTest = test; }

CNavigatorTreeDBToplevelNode::CNavigatorTreeDBToplevelNode(CNavigatorTree* tree) : CNavigatorTreeTopLevelNode(tree) {
  RegisterStrings();
  SetTextFromResource(kTextSection);
  SetTourName(L"MyMusicNode");
}

bool CNavigatorTreeDBToplevelNode::InsertAfter(CNavigatorTreeNode* node, CNavigatorTreeNode* parent,
                                               CNavigatorTreeNode* after) {
  CNavigatorTree* tree = GetTree();
  if (tree == nullptr) return false;
  // InsertItem takes the item to insert before, so the position after a node is expressed as its
  // next sibling.
  COV_OVTLCViewItem* before = after != nullptr ? tree->GetNextSiblingItem(after) : nullptr;
  return tree->InsertItem(node, parent, before) != FALSE;
}

void CNavigatorTreeDBToplevelNode::Populate() {
  CNavigatorTree* tree = GetTree();
  // m_pAll doubles as the mark that the section is filled, so a second call adds nothing.
  if (tree == nullptr || m_pAll != nullptr) return;
  m_pAll = new CNavigatorTreeDBNodeAll;
  InsertAfter(m_pAll, this, nullptr);
  m_pRecordings = new CNavigatorTreeMyRecordingsNode;
  InsertAfter(m_pRecordings, this, nullptr);
  m_pWebradio = MakeNode(L"DBNodeWebradioRecorded", kTextWebradio, 5, kRecordingsList,
                         new CDBVCoreSourceFilter(kSourceWebradio, false));
  // These three go under the recordings node, which must therefore be in the tree already.
  InsertAfter(m_pWebradio, m_pRecordings, nullptr);
  m_pOther = MakeNode(L"DBNodeOtherRecorded", kTextOther, 6, kRecordingsList,
                      new CDBVCoreSourceFilter(kSourceWebradio, true));
  InsertAfter(m_pOther, m_pRecordings, nullptr);
  // Although it sits among the recordings, this node filters the library list, so
  // SelectForBrowseInfo reaches it through the kLibraryList case.
  m_pSongScan = MakeNode(L"DBNodeBrimsetResult", kTextSongScan, 7, kLibraryList,
                         new CDBVCoreSourceFilter(kSourceSongScan, false));
  InsertAfter(m_pSongScan, m_pRecordings, nullptr);
}

CNavigatorTreeDBNode* CNavigatorTreeDBToplevelNode::EnsureSelectionNode() {
  if (m_pSelection == nullptr) {
    m_pSelection = MakeNode(L"DBNodeSelection", kTextSelection, 2, kLibraryList, nullptr);
    // Placed right after the all-titles node even if the disc-lookup node exists, which moves that
    // one down. Whichever is created first, the order is all titles, selection, disc lookup.
    InsertAfter(m_pSelection, this, m_pAll);
  }
  return m_pSelection;
}

CNavigatorTreeDBNode* CNavigatorTreeDBToplevelNode::EnsureDiscLookupNode() {
  if (m_pDiscLookup == nullptr) {
    m_pDiscLookup = MakeNode(L"FreeDBSelection", kTextDiscLookup, 2, kLibraryList, nullptr);
    InsertAfter(m_pDiscLookup, this, m_pSelection != nullptr ? static_cast<CNavigatorTreeNode*>(m_pSelection) : m_pAll);
  }
  return m_pDiscLookup;
}

bool CNavigatorTreeDBToplevelNode::SelectForBrowseInfo(CNavigatorTree* tree, CFTFVCoreBrowseInfo* info) {
  if (tree == nullptr) tree = GetTree();
  // Without m_pAll the section has not been populated and there are no nodes to choose from.
  if (tree == nullptr || info == nullptr || m_pAll == nullptr) return false;
  CNavigatorTreeDBNode* target = nullptr;
  CFTFVCoreFilter* filter = info->GetItemFilter();
  switch (info->GetKind()) {
    case kLibraryList:
      // A filter decides before text and selections do: a filtered view with a search text still
      // goes to the disc-lookup or song-scan node.
      if (filter != nullptr) {
        const DiscLookupFilterTest test = g_discLookupTest.load();
        target = test != nullptr && test(filter) ? EnsureDiscLookupNode() : m_pSongScan;
      } else if (!info->GetFullText().IsEmpty() || info->HasSelections()) {
        target = EnsureSelectionNode();
        m_pAll->SetBrowseInfo(info);  // takes the sort state
      } else {
        target = m_pAll;
      }
      break;
    case kRecordingsList: {
      auto* source = dynamic_cast<CDBVCoreSourceFilter*>(filter);
      // A missing filter, or one of another type, also ends at the web radio node; only an
      // inverted source filter leads to the other recordings.
      target = source != nullptr && source->IsInverted() ? m_pOther : m_pWebradio;
      break;
    }
    default:
      return false;
  }
  if (target == nullptr) return false;
  // A node that is already selected is not selected again, so repeated calls for the same view
  // only refresh its browse information.
  if (!tree->IsNodeSelected(target)) {
    tree->MakeVisible(target);
    tree->SetItemSelected(target, true, false);
  }
  // A virtual call: the all-titles node takes just the sort state here, while the other targets
  // receive the information itself.
  target->SetBrowseInfo(info);
  return true;
}

bool CNavigatorTreeDBToplevelNode::RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                                                CNavigatorTree* tree) {
  const bool answer = CNavigatorTreeTopLevelNode::RestoreState(document, element, tree);
  if (element.IsNull()) return answer;
  sonvera::xml::Node selection = navigator_detail::FindChildElement(element, L"DBNodeSelection");
  // Restored after the section's own children: the node may not exist yet.
  if (!selection.IsNull()) {
    const bool made = m_pSelection == nullptr;
    CNavigatorTreeDBNode* node = EnsureSelectionNode();
    // Only a node created just now reads the saved element; one that was already there keeps its
    // state.
    if (made) node->RestoreState(document, selection, tree);
  }
  return answer;
}

void CNavigatorTreeDBToplevelNode::SelectionChanging(CNavigatorTree* tree, CNavigatorTreeNode* oldNode,
                                                     CNavigatorTreeNode* newNode, bool& allow) {
  CNavigatorTreeTopLevelNode::SelectionChanging(tree, oldNode, newNode, allow);
  // The null test matters before Populate, when m_pRecordings is null too: without it, clearing
  // the selection would be refused.
  if (newNode != nullptr && newNode == m_pRecordings) allow = false;
}

// The pointer is handed out without an added reference, so the caller must not release it.
CFTFVCoreBrowseInfo* CNavigatorTreeDBToplevelNode::GetFocusedBrowseInfo(CNavigatorTree* tree) {
  auto* node = tree != nullptr ? dynamic_cast<CNavigatorTreeDBNode*>(tree->GetFocusedNode()) : nullptr;
  return node != nullptr ? node->GetBrowseInfo() : nullptr;
}

void InstallDatabaseNodes() {
  CNavigatorTree::SetSectionFactory(CNavigatorTree::eSectionDatabase, [](CNavigatorTree* tree) {
    return static_cast<CNavigatorTreeTopLevelNode*>(new CNavigatorTreeDBToplevelNode(tree));
  });
  // The finder looks up the section in the tree it is given, so one installation serves several
  // trees. It answers null for a tree without this section or with one not yet populated.
  CNavigatorTree::AllTitlesFinder() = [](CNavigatorTree* tree) -> CNavigatorTreeNode* {
    auto* section = tree != nullptr ? dynamic_cast<CNavigatorTreeDBToplevelNode*>(tree->GetDatabaseSection()) : nullptr;
    return section != nullptr ? section->GetAllTitles() : nullptr;
  };
}
