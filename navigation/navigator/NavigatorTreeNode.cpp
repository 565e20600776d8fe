/*
 * Gives navigator rows their default behaviour: state kept as nested XML elements, a tour bubble
 * beside the text, an optional dialog, and refusal of drag, drop and editing. Saving and restoring
 * meet only through GetStateKey, so a node must yield the same key both times. A paint pass runs
 * OnBeforePaint, which clears the drawn mark, then PostDraw for a row that is painted, then
 * OnAfterPaint, which reads the mark. Sections also listen to their tree from construction to
 * destruction.
 */
#include "navigation/navigator/NavigatorTreeNode.h"

#include <cwchar>
#include <map>
#include <string>
#include <utility>

#include "appgui/Serializer.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/detail/StateFile.h"
#include "platform/win32/nls/Characters.h"
#include "views/core/FTFVCoreBrowseInfo.h"

namespace {

// Borrowed, not owned. It may be null, so users test it before each use.
INavigatorTourHost* g_tourHost = nullptr;

// Digits come out lowest first and are then appended in reverse: 228 is 6 * 36 + 12 and gives
// "6c". The do-while makes 0 yield "0" instead of nothing.
void AppendBase36(CString& out, unsigned value) {
  wchar_t digits[16];
  int n = 0;
  do {
    const unsigned d = value % 36;
    digits[n++] = static_cast<wchar_t>(d < 10 ? L'0' + d : L'a' + (d - 10));
    value /= 36;
  } while (value != 0 && n < 16);
  while (n > 0) out.AppendChar(digits[--n]);
}

// Whether the DOM takes the character inside a name (or at its start): the
// parser's own tables decide, which are narrower than the letters and
// digits of the locale. Asked once per character.
bool IsXmlNameCharacter(wchar_t c, bool start) {
  // The position is part of the key because a digit is accepted inside a name but not at its
  // start.
  static std::map<std::pair<wchar_t, bool>, bool> known;
  const auto key = std::make_pair(c, start);
  if (auto it = known.find(key); it != known.end()) return it->second;
  sonvera::xml::Document probe;
  // The leading "a" moves the character to second place, so only the rule for inner characters
  // decides.
  std::wstring name = start ? std::wstring() : std::wstring(L"a");
  name.push_back(c);
  const bool ok = !probe.CreateElement(name).IsNull();
  known.emplace(key, ok);
  return ok;
}

}  // namespace

// Only the pointer changes hands: a tour name is released at the host connected when SetTourName
// runs, not at the one that registered it.
INavigatorTourHost* SetNavigatorTourHost(INavigatorTourHost* host) {
  INavigatorTourHost* old = g_tourHost;
  g_tourHost = host;
  return old;
}
INavigatorTourHost* GetNavigatorTourHost() { return g_tourHost; }

// ---- CNavigatorTreeNode ----------------------------------------------------------------------

CNavigatorTreeNode::CNavigatorTreeNode() = default;

CNavigatorTreeNode::~CNavigatorTreeNode() {
  if (m_ownsDialog && m_pDialog != nullptr) {
    // The window goes while the object is still whole, so the OnDestroy of a derived dialog still
    // runs, for example to stop its timer.
    if (m_pDialog->GetSafeHwnd() != nullptr) m_pDialog->DestroyWindow();
    delete m_pDialog;
  }
  m_pDialog = nullptr;
  SetTourName(nullptr);
}

int CNavigatorTreeNode::PostDraw(HDC, int, int, int, int, int) {
  m_drawn = true;
  return 0;
}

bool CNavigatorTreeNode::MayHaveChildren() { return false; }
bool CNavigatorTreeNode::HasTabView() { return true; }
bool CNavigatorTreeNode::HasIndependentExpander() { return false; }

// "Meine Playlisten" becomes "Meine-Playlisten", "A&B" becomes "A_12_B" (38 = 1 * 36 + 2) and
// "90er" becomes "_90er"; null or empty text gives "_". A literal "-" is encoded as "_19_", so "a
// b" and "a-b" keep different keys.
CString CNavigatorTreeNode::MakeStateKey(const wchar_t* text) {
  CString key;
  for (const wchar_t* p = text; p != nullptr && *p != 0; ++p) {
    const wchar_t c = *p;
    if (c == L' ') {
      key.AppendChar(L'-');
    } else if (IsCharAlphaNumericW(c) && IsXmlNameCharacter(c, false)) {
      key.AppendChar(c);
    } else {
      // The code as the file has always shown it: the UTF-16 units.
      const unsigned code = static_cast<unsigned>(c);
      // Reached only where wchar_t is wider than 16 bits; elsewhere the two surrogates arrive as
      // separate units. Both ways give the same key: U+1F600 splits into 0xD83D and 0xDE00, hence
      // "_16pp__17uo_".
      if (code > 0xFFFF && code <= 0x10FFFF) {
        const unsigned v = code - 0x10000;
        key.AppendChar(L'_');
        AppendBase36(key, 0xD800 + (v >> 10));
        key.AppendChar(L'_');
        key.AppendChar(L'_');
        AppendBase36(key, 0xDC00 + (v & 0x3FF));
        key.AppendChar(L'_');
      } else {
        key.AppendChar(L'_');
        AppendBase36(key, code & 0xFFFF);
        key.AppendChar(L'_');
      }
    }
  }
  // An element name cannot be empty nor start with a digit or "-".
  if (key.IsEmpty() || !IsXmlNameCharacter(key[0], true)) key.Insert(0, L'_');
  return key;
}

// The key follows the display text, so state saved under an earlier text is not found after a
// change of text.
void CNavigatorTreeNode::GetStateKey(CString& key) { key = MakeStateKey(GetText()); }

void CNavigatorTreeNode::SaveState(sonvera::xml::Node& element, sonvera::xml::Document& document,
                                   const sonvera::xml::Node& parent, CNavigatorTree* tree) {
  // Cleared first so that each early return hands back null. For the same reason `element` must
  // not be the object passed as `parent`.
  element = sonvera::xml::Node();
  if (tree == nullptr) return;
  CString key;
  GetStateKey(key);
  sonvera::xml::Node own = document.CreateElement(static_cast<LPCWSTR>(key));
  // A refused name leaves the node and its children out of the file.
  if (own.IsNull() || !parent.AppendChild(own)) return;
  own.SetAttribute(L"Expand", tree->IsNodeExpanded(this) ? L"1" : L"0");
  own.SetAttribute(L"Select", tree->IsNodeSelected(this) ? L"1" : L"0");
  for (COV_OVTLCViewItem* c = tree->GetChildItem(this); c != nullptr; c = tree->GetNextSiblingItem(c)) {
    if (auto* child = dynamic_cast<CNavigatorTreeNode*>(c)) {
      // The child's element is not needed here. A refused child loses only its own subtree; its
      // siblings are still written.
      sonvera::xml::Node written;
      child->SaveState(written, document, own, tree);
    }
  }
  element = own;
}

// Walks the nodes of the tree, not the elements of the file: a node without an element keeps its
// present state, and an element without a node is ignored. The result is true even when there was
// nothing to restore.
bool CNavigatorTreeNode::RestoreState(sonvera::xml::Document& document, const sonvera::xml::Node& element,
                                      CNavigatorTree* tree) {
  if (tree == nullptr || element.IsNull()) return true;
  int value = 0;
  if (CSerializer::GetAttributeInt(element, L"Expand", value)) tree->ExpandNode(this, value != 0);
  // "0" deselects nothing; it only leaves the selection as it is.
  if (CSerializer::GetAttributeInt(element, L"Select", value) && value != 0) tree->SelectNode(this, true, false);
  for (COV_OVTLCViewItem* c = tree->GetChildItem(this); c != nullptr; c = tree->GetNextSiblingItem(c)) {
    auto* child = dynamic_cast<CNavigatorTreeNode*>(c);
    if (child == nullptr) continue;
    CString key;
    child->GetStateKey(key);
    sonvera::xml::Node found = navigator_detail::FindChildElement(element, static_cast<LPCWSTR>(key));
    if (!found.IsNull()) child->RestoreState(document, found, tree);
  }
  return true;
}

void CNavigatorTreeNode::ShowContextMenu(CNavigatorTree*, POINT) {}
UINT CNavigatorTreeNode::GetDragCursorId(bool copy) { return copy ? 1020 : 1006; }
// The effect is set despite the failure, so the caller does not read a stale value.
HRESULT CNavigatorTreeNode::QueryDrop(IDataObject*, POINT, DWORD, DWORD& effect) {
  effect = 0;
  return E_FAIL;
}
HRESULT CNavigatorTreeNode::Drop(IDataObject*, POINT) { return E_FAIL; }
int CNavigatorTreeNode::GetCapabilities() { return 0; }
bool CNavigatorTreeNode::Cut(CNavigatorTree*) { return false; }
bool CNavigatorTreeNode::Copy(CNavigatorTree*) { return false; }
bool CNavigatorTreeNode::Paste(CNavigatorTree*) { return false; }
bool CNavigatorTreeNode::Delete(CNavigatorTree*, bool) { return false; }
// With false, StartNavigatorNodeDrag releases its source and starts no drag, so a draggable node
// has to override this.
bool CNavigatorTreeNode::GetDragData(CNavigatorTree*, COvDataSource*&) { return false; }

// Only hides the dialog; showing it is left to the code that draws the row.
void CNavigatorTreeNode::OnBeforePaint(COV_OVTLCView* view) {
  m_drawn = false;
  const bool hide = m_hElement == nullptr || view == nullptr || (view->GetItemState(this) & 0x1) != 0;
  if (hide && m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) m_pDialog->ShowWindow(SW_HIDE);
}

void CNavigatorTreeNode::OnAfterPaint(COV_OVTLCView* view) {
  if (m_pTourName == nullptr || view == nullptr) return;
  RECT row{0, 0, 0, 0};
  view->GetItemRect(this, &row);
  if (m_drawn) {
    m_lastRowRect = row;
  } else {
    // A pass may leave this row unpainted although it is still on screen. It counts as drawn if it
    // lies exactly where it was last painted; a row moved from top 40 to top 20 does not.
    m_drawn = (view->GetItemState(this) & 0x1) != 0 && ::EqualRect(&row, &m_lastRowRect);
    // One collapsed ancestor is enough to hide the row, and the loop ends there.
    for (COV_OVTLCViewItem* a = view->GetParentItem(this); m_drawn && a != nullptr; a = view->GetParentItem(a))
      if (!view->IsItemExpanded(a)) m_drawn = false;
  }
  INavigatorTourHost* host = GetNavigatorTourHost();
  if (host == nullptr) return;
  // The bubble sits just right of the text: with right 120 and top 40 it goes to (125, 48).
  const int x = m_textRect.right + 5;
  const int y = m_textRect.top + 8;
  if (m_drawn) {
    host->RegisterAnchor(m_pTourName, view->GetControlHwnd(), 0, x, y, 15);
    host->MoveBubble(m_pTourName, x, y);
  } else {
    // Only the bubble is hidden; the name stays with the host until SetTourName releases it.
    host->MoveBubble(m_pTourName, -1, -1);
  }
}

bool CNavigatorTreeNode::DrawStateIcon(HDC, const RECT&, RECT&) { return false; }
CString CNavigatorTreeNode::GetIconName() { return CString(); }
CString CNavigatorTreeNode::GetExpanderName() { return L"ParentButton"; }
void CNavigatorTreeNode::OnMouseMove(POINT) {}
void CNavigatorTreeNode::Rename(LPCWSTR, int) {}

void CNavigatorTreeNode::SetTextFromResource(UINT id) {
  CString text;
  text.LoadString(id);
  SetText(text);
}

// With `owns` the node's destructor destroys and deletes the dialog. Without it the caller must
// keep the dialog alive while the node holds it, since painting uses the pointer.
void CNavigatorTreeNode::SetDialog(CWnd* dialog, bool owns) {
  m_pDialog = dialog;
  m_ownsDialog = owns;
  if (dialog != nullptr && dialog->GetSafeHwnd() != nullptr) dialog->ShowWindow(SW_HIDE);
}

void CNavigatorTreeNode::SetTourName(const wchar_t* name) {
  if (m_pTourName != nullptr) {
    // The host is handed the stored pointer, so it must be told before the buffer is freed.
    if (INavigatorTourHost* host = GetNavigatorTourHost()) host->ReleaseName(m_pTourName);
    delete[] m_pTourName;
    m_pTourName = nullptr;
  }
  if (name == nullptr) return;
  const size_t n = wcslen(name);
  m_pTourName = new wchar_t[n + 1];
  wmemcpy(m_pTourName, name, n + 1);
}

// ---- CNavigatorTreeTopLevelNode --------------------------------------------------------------

CNavigatorTreeTopLevelNode::CNavigatorTreeTopLevelNode(CNavigatorTree* tree) : m_pTree(tree) {
  if (m_pTree != nullptr) m_pTree->AddListener(this);
}

// The tree is used here, so it must outlive its sections.
CNavigatorTreeTopLevelNode::~CNavigatorTreeTopLevelNode() {
  if (m_pTree != nullptr) {
    m_pTree->RemoveListener(this);
    m_pTree->ForgetSection(this);
  }
}

bool CNavigatorTreeTopLevelNode::SelectForBrowseInfo(CNavigatorTree*, CFTFVCoreBrowseInfo*) { return false; }

// `allow` is only ever lowered, so the veto of one listener is not undone by this one. The kind
// test covers nodes of other sections too, while a null new node, which clears the selection,
// passes.
void CNavigatorTreeTopLevelNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode* newNode,
                                                   bool& allow) {
  if (newNode == nullptr) return;
  if (newNode == this || (newNode->GetNodeKind() & (eKindPlaylistList | eKindPortableTopLevel)) != 0) allow = false;
}

// ---- CNavigatorTreeFTFVNode ------------------------------------------------------------------

CNavigatorTreeFTFVNode::~CNavigatorTreeFTFVNode() {
  if (m_pBrowseInfo != nullptr) m_pBrowseInfo->Release();
  m_pBrowseInfo = nullptr;
}

CFTFVCoreBrowseInfo* CNavigatorTreeFTFVNode::GetBrowseInfo() { return m_pBrowseInfo; }
const CFTFVCoreBrowseInfo* CNavigatorTreeFTFVNode::GetBrowseInfo() const { return m_pBrowseInfo; }

void CNavigatorTreeFTFVNode::SetBrowseInfo(CFTFVCoreBrowseInfo* info) {
  // The new reference comes first: setting the same object again could otherwise drop its last
  // reference before it is taken back.
  if (info != nullptr) info->AddRef();
  if (m_pBrowseInfo != nullptr) m_pBrowseInfo->Release();
  m_pBrowseInfo = info;
}

// ---- CNavigatorTreeSectionNode ---------------------------------------------------------------

CNavigatorTreeSectionNode::CNavigatorTreeSectionNode(CNavigatorTree* tree, const wchar_t* text,
                                                     const wchar_t* stateKey)
    : CNavigatorTreeTopLevelNode(tree), m_stateKey(stateKey != nullptr ? stateKey : L"") {
  SetText(text);
}

// A fixed key is used as given, without encoding, so it must be a valid XML name; otherwise
// SaveState leaves out the section with all its children.
void CNavigatorTreeSectionNode::GetStateKey(CString& key) {
  if (m_stateKey.IsEmpty())
    CNavigatorTreeNode::GetStateKey(key);
  else
    key = m_stateKey;
}
