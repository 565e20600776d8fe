/*
 * Captures the state of a filtered file view (name, full text, sort order, item filter and the
 * selected keys of each filter list) and converts it to and from XML. StoreSelection copies keys
 * out of a list box and RestoreSelection hands them to a filter definition, so no row or value
 * pointers are held in between. Save writes one element with nested sort and list elements, and
 * Load reads the same names back; the item filter takes no part in either. LoadXml parses a text,
 * searches it for the element and passes that to Load. Most attributes that are missing or damaged
 * leave the member as it was, so loading into a filled object merges rather than resets.
 */
#include "views/core/FTFVCoreBrowseInfo.h"

#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <string>

#include "foundation/OvLog4CPlus.h"
#include "views/core/FTFVCore.h"
#include "views/core/FTFVFilter.h"
#include "views/core/FVCore.h"

namespace {

using Node = CSerializer::Node;

// Save and Load share these names, so changing one makes XML saved earlier lose that part on
// loading.
constexpr const wchar_t kElement[] = L"FTFVCoreBrowseInfo";
constexpr const wchar_t kFTFVSorting[] = L"FTFVSortingState";
constexpr const wchar_t kFVSorting[] = L"FVSortingState";
constexpr const wchar_t kListboxInfo[] = L"ListboxInfo";
constexpr const wchar_t kItem[] = L"Item";

// The level is checked first so that a disabled logger costs no conversion. Input text can end up
// in the message, so it is cut to 300 characters and everything outside printable ASCII becomes
// '?', which also keeps line breaks out of the log.
void LogDamage(const std::wstring& what) {
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.Views.BrowseInfo");
  if (!logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL)) return;
  std::string text;
  for (wchar_t c : what.substr(0, 300)) text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "browse state: " + text);
}

// A whole decimal number with an optional sign and blanks around it; false
// for anything else and for values beyond 64 bits.
bool ParseDecimal(const std::wstring& text, long long* value) {
  const wchar_t* begin = text.c_str();
  while (*begin == L' ' || *begin == L'\t') ++begin;
  if (*begin == 0) return false;
  wchar_t* end = nullptr;
  // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  const long long parsed = std::wcstoll(begin, &end, 10);
  if (errno == ERANGE || end == begin) return false;
  while (*end == L' ' || *end == L'\t') ++end;
  // Anything left after the trailing blanks rejects the text: "12 " gives 12, "12x" fails and
  // leaves *value untouched.
  if (*end != 0) return false;
  *value = parsed;
  return true;
}

// Written as "%u" or "%i": anything that fits 32 bits either way reads back
// as the same int.
bool ReadInt(const Node& element, const wchar_t* name, int* value) {
  // A missing attribute returns false silently, a damaged one returns false with a log entry;
  // *value is unchanged in both cases. For example, -1 written with "%u" is "4294967295", and the
  // cast through 32 bits turns both that and "-1" into -1.
  std::wstring text;
  if (!element.GetAttribute(name, &text)) return false;
  long long parsed = 0;
  if (!ParseDecimal(text, &parsed) || parsed < INT32_MIN || parsed > UINT32_MAX) {
    LogDamage(std::wstring(L"attribute ") + name + L"=\"" + text + L"\" is no number; kept the old value");
    return false;
  }
  *value = static_cast<int>(static_cast<std::uint32_t>(parsed));
  return true;
}

bool ReadText(const Node& element, const wchar_t* name, OvOSAL::OvString* value) {
  std::wstring text;
  if (!element.GetAttribute(name, &text)) return false;
  *value = text.c_str();
  return true;
}

// Looks at direct children only and returns a null node when none has the name.
Node FirstChild(const Node& parent, const wchar_t* name) {
  for (Node child = parent.GetFirstChild(); !child.IsNull(); child = child.GetNextSibling())
    if (child.GetNodeName() == name) return child;
  return Node();
}

// Depth-first search in document order, so the first match wins even when it is nested in wrapper
// elements. The depth limit bounds the recursion on deeply nested input; elements below 64 levels
// are not found.
Node FindElement(const Node& first, int depth) {
  for (Node node = first; !node.IsNull() && depth < 64; node = node.GetNextSibling()) {
    if (node.GetNodeName() == kElement) return node;
    Node below = FindElement(node.GetFirstChild(), depth + 1);
    if (!below.IsNull()) return below;
  }
  return Node();
}

Node AppendElement(CSerializer::Document& doc, const Node& parent, const wchar_t* name) {
  Node element = CSerializer::CreateElement(doc, CString(name));
  CSerializer::AppendChild(parent, element);
  return element;
}

void SetTextAttribute(const Node& element, const wchar_t* name, const OvOSAL::OvString& value) {
  CSerializer::SetAttribute(element, name, CString(static_cast<const wchar_t*>(value)));
}

// Negative values wrap, -1 becoming "4294967295", which ReadInt maps back. Ten digits and the
// terminator fit the buffer.
void SetUnsigned(const Node& element, const wchar_t* name, int value) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%u", static_cast<unsigned>(value));
  CSerializer::SetAttribute(element, name, CString(text));
}

// A CFVSortingState gets an outer element with its reference title, and the column and direction
// go into an element nested inside it; a plain state writes only the latter, directly under the
// parent. LoadSortState relies on this nesting.
Node SaveSortState(CSerializer::Document& doc, const Node& parent, const CFTFVSortingState& state) {
  Node base = parent;
  if (const auto* fv = dynamic_cast<const CFVSortingState*>(&state)) {
    Node element = AppendElement(doc, parent, kFVSorting);
    wchar_t id[24];
    // The id is written as a signed number, so one with the top bit set appears negative; loading
    // casts it back to the same 64 bits.
    std::swprintf(id, 24, L"%lld", static_cast<long long>(static_cast<std::int64_t>(fv->m_nReferenceTitleId)));
    CSerializer::SetAttribute(element, L"SortTUID", CString(id));
    SetTextAttribute(element, L"ReferenceDesc", fv->m_strReferenceDescription);
    base = element;
  }
  Node element = AppendElement(doc, base, kFTFVSorting);
  CSerializer::SetAttributeInt(element, L"SortColumn", state.m_nColumn);
  CSerializer::SetAttribute(element, L"SortReverse", CString(state.m_bReverse ? L"1" : L"0"));
  return element;
}

// Each attribute is taken on its own, so a damaged column still lets the direction load. Any
// number other than 0 means reverse.
void LoadBaseSortState(CFTFVSortingState* state, const Node& element) {
  int column = state->m_nColumn;
  if (ReadInt(element, L"SortColumn", &column)) state->m_nColumn = column;
  int reverse = 0;
  if (ReadInt(element, L"SortReverse", &reverse)) state->m_bReverse = reverse != 0;
}

// `element` is an "FVSortingState" (fv true) or an "FTFVSortingState".
void LoadSortState(CFTFVSortingState* state, const Node& element, bool fv) {
  if (!fv) {
    LoadBaseSortState(state, element);
    return;
  }
  const Node base = FirstChild(element, kFTFVSorting);
  if (!base.IsNull()) LoadBaseSortState(state, base);
  auto* typed = dynamic_cast<CFVSortingState*>(state);
  if (typed == nullptr) return;  // a plain order keeps what its base element says
  std::wstring text;
  if (element.GetAttribute(L"SortTUID", &text)) {
    long long id = 0;
    if (ParseDecimal(text, &id))
      typed->m_nReferenceTitleId = static_cast<std::uint64_t>(static_cast<std::int64_t>(id));
    else
      LogDamage(L"attribute SortTUID=\"" + text + L"\" is no number; kept the old value");
  }
  ReadText(element, L"ReferenceDesc", &typed->m_strReferenceDescription);
  // Without a reference title there is nothing to be similar to.
  if (typed->m_nReferenceTitleId == 0) {
    // This has to follow the reads above, because it overrides the column and direction they set.
    // The values equal the defaults of the CFTFVSortingState constructor.
    typed->m_nColumn = 6;
    typed->m_bReverse = false;
  }
}

}  // namespace

// A negative count is treated as 0; otherwise each list starts with an empty key set.
CFTFVCoreBrowseInfo::CFTFVCoreBrowseInfo(CTabView* owner, int listboxId, int selectionCount,
                                         CFTFVCoreFilter* itemFilter)
    : CBFITabView(owner), m_nListboxId(listboxId), m_selections(selectionCount > 0 ? selectionCount : 0) {
  SetItemFilter(itemFilter);
}

CFTFVCoreBrowseInfo::~CFTFVCoreBrowseInfo() {
  if (m_pSortState != nullptr) m_pSortState->Release();
  if (m_pItemFilter != nullptr) m_pItemFilter->Release();
}

void CFTFVCoreBrowseInfo::SetDisplayName(const wchar_t* name) { m_strName = name != nullptr ? name : L""; }

void CFTFVCoreBrowseInfo::SetItemFilter(CFTFVCoreFilter* filter) {
  // The new filter is referenced before the old one is released, so setting the same filter again
  // cannot destroy it in between.
  if (filter != nullptr) filter->AddRef();
  if (m_pItemFilter != nullptr) m_pItemFilter->Release();
  m_pItemFilter = filter;
}

void CFTFVCoreBrowseInfo::SetSortState(const CFTFVSortingState* state) {
  // A private copy is kept, so later changes to the caller's state do not show here. Cloning comes
  // before the release because the argument may be the state already held. A clone starts with one
  // reference, which this object owns.
  CFTFVSortingState* clone = state != nullptr ? state->Clone() : nullptr;
  if (m_pSortState != nullptr) m_pSortState->Release();
  m_pSortState = clone;
}

CFTFVCoreBrowseInfo::Keys& CFTFVCoreBrowseInfo::GetSelection(int index) {
  if (index >= 0 && index < GetSelectionCount()) return m_selections[static_cast<size_t>(index)];
  // An index out of range yields a scratch list instead of a failure. It is emptied on each such
  // call and shared within the thread, so keys written to it are lost.
  static thread_local Keys outside;
  outside.clear();
  return outside;
}

void CFTFVCoreBrowseInfo::StoreSelection(int index, CFTFVFilterListbox* list) {
  if (index < 0 || index >= GetSelectionCount() || list == nullptr) return;
  Keys& keys = m_selections[static_cast<size_t>(index)];
  keys.clear();
  CFTFVFilterDefinition* definition = list->GetDefinition();
  const COV_OVTLCViewItem* all = definition != nullptr ? definition->GetAllEntry() : nullptr;
  for (COV_OVTLCViewItem* row = list->GetFirstSelectedItem(); row != nullptr; row = list->GetNextSelectedItem(row)) {
    auto* value = dynamic_cast<CFTFVFilterItem*>(row);
    // The All entry is left out, so a list with only All selected is stored as an empty key set.
    if (value == nullptr || row == all || dynamic_cast<CFTFVFilterItemAll*>(row) != nullptr) continue;
    keys.emplace_back(static_cast<LPCWSTR>(value->GetKeyText()));
  }
}

void CFTFVCoreBrowseInfo::RestoreSelection(int index, CFTFVFilterDefinition* definition) {
  if (index < 0 || index >= GetSelectionCount() || definition == nullptr) return;
  // Every stored key that a value still carries is selected, wherever that
  // value sorts now; the definition falls back to the All entry when none
  // is left (an empty selection would show no file at all).
  definition->SelectKeys(m_selections[static_cast<size_t>(index)]);
}

bool CFTFVCoreBrowseInfo::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* info = dynamic_cast<const CFTFVCoreBrowseInfo*>(other);
  if (info == nullptr || info->m_nListboxId != m_nListboxId) return false;
  // Filters match when they are the same object, both null, or equal by IsEqual; the base class
  // compares by identity only.
  if (info->m_pItemFilter != m_pItemFilter &&
      (m_pItemFilter == nullptr || info->m_pItemFilter == nullptr || !m_pItemFilter->IsEqual(info->m_pItemFilter)))
    return false;
  if (m_strFullText.Compare(info->m_strFullText) != 0) return false;
  if (m_pSortState != nullptr && !m_pSortState->IsEqual(info->m_pSortState)) return false;
  // When neither side has selections the answer is given here, before the splitter orientation and
  // filter configuration are looked at.
  if (!info->HasSelections()) return !HasSelections();
  if (info->GetSelectionCount() != GetSelectionCount()) return false;
  for (size_t i = 0; i < m_selections.size(); ++i) {
    const Keys& mine = m_selections[i];
    const Keys& theirs = info->m_selections[i];
    // Keys are compared position by position without regard to case, so the same keys in another
    // order count as different.
    if (mine.size() != theirs.size()) return false;
    for (size_t k = 0; k < mine.size(); ++k)
      if (mine[k].CompareNoCase(theirs[k]) != 0) return false;
  }
  return m_nFilterSplitterOrientation == info->m_nFilterSplitterOrientation &&
         m_strFilterConfiguration.Compare(info->m_strFilterConfiguration) == 0;
}

CSerializer::Node CFTFVCoreBrowseInfo::Save(CSerializer::Document& doc, const CSerializer::Node& parent) const {
  try {
    Node element = AppendElement(doc, parent, kElement);
    SetTextAttribute(element, L"Name", m_strName);
    SetTextAttribute(element, L"FullText", m_strFullText);
    SetUnsigned(element, L"ListboxID", m_nListboxId);
    if (m_pSortState != nullptr) SaveSortState(doc, element, *m_pSortState);
    for (const Keys& keys : m_selections) {
      // The element is written even for an empty key set, because Load assigns lists to indexes by
      // their position.
      Node list = AppendElement(doc, element, kListboxInfo);
      for (const OvOSAL::OvString& key : keys) SetTextAttribute(AppendElement(doc, list, kItem), L"Name", key);
    }
    SetTextAttribute(element, L"FilterConfiguration", m_strFilterConfiguration);
    SetUnsigned(element, L"FilterSplitterOrientation", m_nFilterSplitterOrientation);
    return element;
  } catch (const CSerializerComError& error) {
    LogDamage(L"the document refused the element (" + std::to_wstring(error.Error()) + L")");
    // A null node tells the caller that saving failed; elements appended before the error are not
    // removed here.
    return Node();
  }
}

bool CFTFVCoreBrowseInfo::Load(const CSerializer::Node& element) {
  if (element.IsNull()) return false;
  ReadText(element, L"Name", &m_strName);
  ReadText(element, L"FullText", &m_strFullText);
  ReadInt(element, L"ListboxID", &m_nListboxId);

  const Node fv = FirstChild(element, kFVSorting);
  // The plain sort element is looked for only when there is no FVSortingState. With neither
  // present the current sort state stays.
  const Node ft = fv.IsNull() ? FirstChild(element, kFTFVSorting) : Node();
  if (!fv.IsNull()) {
    if (m_pSortState == nullptr) m_pSortState = new CFVSortingState();
    LoadSortState(m_pSortState, fv, true);
  } else if (!ft.IsNull()) {
    if (m_pSortState == nullptr) m_pSortState = new CFTFVSortingState(0, false);
    LoadSortState(m_pSortState, ft, false);
  }

  // Selections are replaced as a whole, and their number then follows the document rather than the
  // count given to the constructor. Items without a Name are skipped.
  std::vector<Keys> selections;
  for (Node list = element.GetFirstChild(); !list.IsNull(); list = list.GetNextSibling()) {
    if (list.GetNodeName() != kListboxInfo) continue;
    Keys& keys = selections.emplace_back();
    for (Node item = list.GetFirstChild(); !item.IsNull(); item = item.GetNextSibling()) {
      if (item.GetNodeName() != kItem) continue;
      std::wstring key;
      if (item.GetAttribute(L"Name", &key)) keys.emplace_back(key.c_str());
    }
  }
  m_selections = std::move(selections);

  ReadText(element, L"FilterConfiguration", &m_strFilterConfiguration);
  // Unlike the other attributes, a missing or unreadable orientation resets the member to 1.
  int orientation = 1;
  if (!ReadInt(element, L"FilterSplitterOrientation", &orientation)) orientation = 1;
  m_nFilterSplitterOrientation = orientation;
  return true;
}

bool CFTFVCoreBrowseInfo::LoadXml(const wchar_t* text) {
  sonvera::xml::Document doc;
  if (text == nullptr || !doc.LoadXML(text)) {
    LogDamage(L"the text does not parse (" + doc.GetParseError().reason + L"); nothing changed");
    return false;
  }
  // Nothing has been modified up to the call of Load, so both early returns leave the object as it
  // was.
  const Node element = FindElement(doc.GetFirstChild(), 0);
  if (element.IsNull()) {
    LogDamage(L"the text holds no FTFVCoreBrowseInfo element; nothing changed");
    return false;
  }
  return Load(element);
}
