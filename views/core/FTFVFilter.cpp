/*
 * Keeps the distinct values of a filter column, one entry per value with counts of the items using
 * it and of those visible, and mirrors them as list box rows under an All entry. Attach counts the
 * items; AddItemValue, RemoveItemValue and UpdateItemValue then keep the use counts current. They
 * leave the rows alone: Synchronize sorts m_values, frees unused entries and inserts or deletes
 * rows, or only refreshes hiding and counts while m_bComplete is set. The text form finds entries
 * by string pointer through m_lookup. The list box keeps the All entry and value rows from staying
 * selected together.
 */
#include "views/core/FTFVFilter.h"

#include <algorithm>
#include <cwchar>

#include "appgui/ActiveKeyboardTarget.h"
#include "platform/win32/Windows.h"
#include "views/core/FTFVCore.h"
#include "views/core/FTFVStringPool.h"
#include "views/lists/FTFVItem.h"

namespace {

// Cuts the text to size - 1 characters and terminates it: "Rock  (3)" into a buffer of 5 gives
// "Rock". Empty text leaves an empty string and returns false, as does a missing buffer.
bool CopyCell(const CString& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const int length = std::min(text.GetLength(), size - 1);
  std::wmemcpy(buffer, static_cast<LPCWSTR>(text), static_cast<size_t>(length));
  buffer[length] = 0;
  return length > 0;
}

// AddListener and RemoveListener both get their pointer from here, so the same base subobject of
// the core is registered and removed.
COV_Listener* AsListener(CFTFVCore* core) {
  return static_cast<COV_Listener*>(static_cast<COV_OVTLCBaseListboxListener*>(core));
}

// A non-empty text wins over the resource; with neither a text nor an id the result is empty.
OvOSAL::OvString TextOrResource(const wchar_t* text, int id) {
  OvOSAL::OvString result;
  if (text != nullptr && *text != 0)
    result = text;
  else if (id != 0)
    result.LoadStringW(static_cast<unsigned>(id));
  return result;
}

}  // namespace

// ---- value entries ----

bool CFTFVFilterItem::GetColumnText(int, wchar_t* buffer, int size) { return CopyCell(GetText(), buffer, size); }

// The format is used printf style with one unsigned argument, so it may hold only one conversion,
// such as %u.
void CFTFVFilterItemAll::SetCount(int count) {
  CString text;
  text.Format(static_cast<LPCWSTR>(m_strFormat), static_cast<unsigned>(count));
  SetText(text);
}

// Reports no cell text, but still terminates the buffer so that a caller ignoring the result reads
// an empty string.
bool CFTFVFilterItemAll::GetColumnText(int, wchar_t* buffer, int size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  return false;
}

// A non-null own text marks the entry as the no-value one, which AppendValue and SortValues keep
// at the end of the list.
CFTFVStringFilterItem::CFTFVStringFilterItem(TFTFVString* value, const wchar_t* ownText)
    : m_pValue(value), m_bOwnText(ownText != nullptr) {
  if (m_bOwnText) {
    m_dwFlags |= eNoValue;
    m_text = ownText;
  }
}

// Shows the visible count, not the use count: "Rock" with 12 visible items reads "Rock  (12)". The
// text therefore changes with the filtering; GetKeyText is the stable one.
CString CFTFVStringFilterItem::GetText() {
  CString text;
  const wchar_t* value = m_bOwnText ? static_cast<LPCWSTR>(m_text) : (m_pValue ? m_pValue->GetText() : L"");
  text.Format(L"%ls  (%u)", value, static_cast<unsigned>(m_nVisibleCount));
  return text;
}

// The bare value without count or own text, so that SelectKeys can match it whatever the counts
// are now.
CString CFTFVStringFilterItem::GetKeyText() { return CString(m_pValue != nullptr ? m_pValue->GetText() : L""); }

// A value without a rank, or with a negative one, gets the largest int and sorts behind the ranked
// ones.
int CFTFVStringFilterItem::GetRank() const {
  return m_pValue != nullptr && m_pValue->m_nRank >= 0 ? m_pValue->m_nRank : 0x7FFFFFFF;
}

// ---- the definition ----

CFTFVFilterDefinition::CFTFVFilterDefinition(int nameId, int allFormatId, const wchar_t* name,
                                             const wchar_t* noValueText, const wchar_t* allFormat)
    : m_nNameId(nameId),
      m_nAllFormatId(allFormatId),
      m_strName(TextOrResource(name, nameId)),
      m_strNoValue(noValueText != nullptr ? OvOSAL::OvString(noValueText) : OvOSAL::OvString()),
      m_strAllFormat(TextOrResource(allFormat, allFormatId)) {
  // Without any format the All entry shows just the number.
  if (m_strAllFormat.IsEmpty()) m_strAllFormat = L"%u";
}

CFTFVFilterDefinition::~CFTFVFilterDefinition() {
  if (m_pListBox != nullptr) {
    if (m_pListBox->GetDefinition() == this) m_pListBox->SetDefinition(nullptr);
    m_pListBox->Release();
  }
  // Counted separately from m_pListBox, even when both point to the same box, so each gets its own
  // Release.
  if (m_pPendingListBox != nullptr) m_pPendingListBox->Release();
  for (CFTFVFilterItem* value : m_values) delete value;
  delete m_pAllItem;
}

ULONG CFTFVFilterDefinition::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CFTFVFilterDefinition::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

// The base refuses drags: effect 0 is DROPEFFECT_NONE, and DropOnValue fails likewise.
HRESULT CFTFVFilterDefinition::DragOverValue(CFTFVFilterListbox*, COvDataObject_Jorvo*, CFTFVFilterItem*,
                                             DWORD* effect) {
  if (effect != nullptr) *effect = 0;
  return E_FAIL;
}

HRESULT CFTFVFilterDefinition::DropOnValue(CFTFVFilterListbox*, COvDataObject_Jorvo*, CFTFVFilterItem*) {
  return E_FAIL;
}

// Only the name id decides; the column index, the texts and the values play no part.
bool CFTFVFilterDefinition::IsSameColumn(const CFTFVFilterDefinition* other) const {
  return other != nullptr && other->m_nNameId == m_nNameId;
}

void CFTFVFilterDefinition::ClearValues() {
  // The rows are the entries themselves, so they must leave the box before they are deleted.
  if (m_pListBox != nullptr) m_pListBox->DetachAllItems();
  for (CFTFVFilterItem* value : m_values) delete value;
  m_values.clear();
  if (m_pAllItem != nullptr) m_pAllItem->SetInList(false);
  m_nUnsorted = 0;
  m_bComplete = false;
}

// Keeps a no-value entry last: adding C to A, B, no-value gives A, B, C, no-value. SortValues
// relies on this, and on new values standing behind the sorted ones.
void CFTFVFilterDefinition::AppendValue(CFTFVFilterItem* value) {
  if (!m_values.empty() && m_values.back()->IsNoValue() && !value->IsNoValue())
    m_values.insert(m_values.end() - 1, value);
  else
    m_values.push_back(value);
}

void CFTFVFilterDefinition::AddItemValue(CFTFVItem* item) {
  CFTFVFilterItem* value = GetOrCreateValue(item);
  // A count of 0 means the entry was just created, since an entry that falls to 0 leaves the
  // lookup and is not found again.
  if (value->m_nUseCount++ == 0) {
    ++m_nUnsorted;
    m_bComplete = false;
    AppendValue(value);
  }
  // An item has slots for the columns 0 to 2 only; other columns are counted without one.
  if (m_nColumnIndex >= 0 && m_nColumnIndex <= 2) item->m_pFilterValues[m_nColumnIndex] = value;
}

// The entry is looked up by the item's present value, so the item must still hold the value it was
// counted under.
void CFTFVFilterDefinition::RemoveItemValue(CFTFVItem* item) {
  CFTFVFilterItem* value = FindValue(item);
  if (value == nullptr) return;
  if (--value->m_nUseCount <= 0) {
    value->m_nUseCount = 0;
    m_bComplete = false;
    DeleteValue(value);  // leaves the lookup; the next synchronisation drops the entry
  }
}

void CFTFVFilterDefinition::UpdateItemValue(CFTFVItem* oldItem, CFTFVItem* newItem) {
  if (m_nColumnIndex == -2) return;
  // With an equal value the new item takes over the old one's use, so the counts stay as they are
  // and only the slot is copied.
  if (HaveSameValue(oldItem, newItem)) {
    if (m_nColumnIndex >= 0 && m_nColumnIndex <= 2)
      newItem->m_pFilterValues[m_nColumnIndex] = oldItem->m_pFilterValues[m_nColumnIndex];
    return;
  }
  AddItemValue(newItem);
  RemoveItemValue(oldItem);
}

// Index -2 means not attached. Only then are the items counted; a call while attached just moves
// the column to another index and fills the slots for it.
void CFTFVFilterDefinition::Attach(std::vector<CFTFVItem*>& items, int columnIndex, CFTFVCore* core) {
  const bool unattached = m_nColumnIndex == -2;
  m_nColumnIndex = columnIndex;
  m_pCore = core;
  const bool slot = columnIndex >= 0 && columnIndex <= 2;
  if (unattached) {
    if (m_bFirstAttach) {
      // Done once, before the first entry exists, because SizeLookup empties the lookup.
      SizeLookup(items.size());
      m_bFirstAttach = false;
    }
    CFTFVFilterItem* noValue = nullptr;
    for (CFTFVItem* item : items) {
      CFTFVFilterItem* value = GetOrCreateValue(item);
      if (value->m_nUseCount == 0) {
        if (value->IsNoValue())
          noValue = value;
        else
          m_values.push_back(value);
      }
      ++value->m_nUseCount;
      ++value->m_nVisibleCount;
      if (slot) item->m_pFilterValues[columnIndex] = value;
    }
    // Held back until now so that it ends up behind the other values.
    if (noValue != nullptr) m_values.push_back(noValue);
    // The whole list counts as unsorted, because entries left from an earlier attachment may still
    // be in it. SortValues caps the number to the entries it really sorts.
    m_nUnsorted = static_cast<int>(m_values.size());
  } else if (slot) {
    for (CFTFVItem* item : items) item->m_pFilterValues[columnIndex] = FindValue(item);
  }
  m_bComplete = false;
}

void CFTFVFilterDefinition::Detach(std::vector<CFTFVItem*>& items) {
  if (m_nColumnIndex != -2) {
    const int index = m_nColumnIndex;
    for (CFTFVItem* item : items) {
      RemoveItemValue(item);
      // The slot is this column's (no other active column has its index) and
      // would point at entries that the next synchronisation frees.
      if (index >= 0 && index <= 2) item->m_pFilterValues[index] = nullptr;
    }
  }
  m_nColumnIndex = -2;
  m_nUnsorted = 0;
  m_pCore = nullptr;
}

// Takes effect at the next Synchronize, which swaps the boxes. The new box is counted before the
// old one is released, so passing the same box again cannot destroy it.
void CFTFVFilterDefinition::SetPendingListBox(CFTFVFilterListbox* list) {
  if (list != nullptr) list->AddRef();
  if (m_pPendingListBox != nullptr) m_pPendingListBox->Release();
  m_pPendingListBox = list;
}

// Clears only the pending box; the next Synchronize then sees a difference and detaches the
// current one. The pointer is cleared before Release, which may delete the box.
void CFTFVFilterDefinition::ForgetListBox(CFTFVFilterListbox* list) {
  if (m_pPendingListBox == list) {
    m_pPendingListBox = nullptr;
    list->Release();
  }
}

void CFTFVFilterDefinition::DetachListBox(CFTFVCore* core) {
  CFTFVFilterListbox* list = m_pListBox;
  if (list == nullptr) return;
  // The attach count lets definitions share a box: the core is its listener from the first
  // attachment to the last detachment.
  if (--list->m_nAttachCount <= 0) {
    list->m_nAttachCount = 0;
    if (core != nullptr) list->RemoveListener(AsListener(core));
  }
  if (list->GetDefinition() == this) list->SetDefinition(nullptr);
  for (CFTFVFilterItem* value : m_values) {
    if (value->IsInList()) list->DeleteItem(value, true);
    value->SetInList(false);
  }
  if (m_pAllItem != nullptr && m_pAllItem->IsInList()) {
    list->DeleteItem(m_pAllItem, true);
    m_pAllItem->SetInList(false);
  }
  // Forces a full pass at the next Synchronize, since the rows are gone.
  m_bComplete = false;
  m_pListBox = nullptr;
  // Released last, because this may delete the box whose rows were removed above.
  list->Release();
}

void CFTFVFilterDefinition::Synchronize(CFTFVCore* core) {
  if (m_pPendingListBox != m_pListBox) {
    DetachListBox(core);
    m_pListBox = m_pPendingListBox;
    if (m_pListBox != nullptr) {
      m_pListBox->AddRef();
      if (m_pListBox->m_nAttachCount++ == 0 && core != nullptr) m_pListBox->AddListener(AsListener(core));
      m_pListBox->SetDefinition(this);
    }
  }
  m_pCore = core;
  // No entry was added or lost since the last full pass, so only hiding and counts can have
  // changed.
  if (m_bComplete) {
    UpdateValueList();
    return;
  }
  SortValues();
  CFTFVFilterListbox* list = m_pListBox;
  if (list == nullptr) {
    // A partition keeps every pointer, so the unused entries at the end can be deleted; remove_if
    // would leave that tail unspecified. m_bComplete stays false, so a box set later still gets
    // all its rows.
    auto unused = std::stable_partition(m_values.begin(), m_values.end(),
                                        [](CFTFVFilterItem* v) { return v->m_nUseCount > 0; });
    for (auto i = unused; i != m_values.end(); ++i) delete *i;
    m_values.erase(unused, m_values.end());
    return;
  }

  if (m_pAllItem == nullptr) m_pAllItem = new CFTFVFilterItemAll(m_strAllFormat);
  // Also true when the entry exists but is not the first row, as after a change of box.
  if (list->GetAllRow() != m_pAllItem) {
    int used = 0;
    for (CFTFVFilterItem* v : m_values) used += v->m_nUseCount > 0 ? 1 : 0;
    m_pAllItem->SetCount(used);
    if (list->InsertItem(m_pAllItem, nullptr, list->GetItemByIndex(0))) {
      m_pAllItem->SetInList(true);
      // A newly filled box starts with only the All entry selected.
      list->SelectItem(m_pAllItem, true, false);
    }
  }

  // Walked from the end, so the next value already in the list is known
  // when a new one is inserted in front of it.
  m_bComplete = true;
  // Null at the start, so the last value has no row to go in front of.
  CFTFVFilterItem* next = nullptr;
  for (size_t n = m_values.size(); n-- > 0;) {
    CFTFVFilterItem* value = m_values[n];
    if (value->m_nUseCount <= 0) {
      if (value->IsInList()) list->DeleteItem(value, true);
      // Erasing at n moves only entries already visited, so the walk stays valid.
      m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(n));
      delete value;
      continue;
    }
    if (!value->IsInList()) {
      if (!list->InsertItem(value, nullptr, next)) {
        // A refused insertion leaves the list incomplete, so the next Synchronize tries again. The
        // value does not become next, as it has no row.
        m_bComplete = false;
        continue;
      }
      value->SetInList(true);
    }
    // A value that is used but has no visible item keeps its row, hidden, and can still serve as
    // the insertion point for the one before it.
    list->SetItemHidden(value, value->m_nVisibleCount == 0, 0);
    next = value;
  }
  // The All entry names the values still shown, also after an update took
  // some away or brought new ones.
  int shown = 0;
  for (CFTFVFilterItem* value : m_values) shown += value->IsInList() && value->m_nVisibleCount > 0 ? 1 : 0;
  m_pAllItem->SetCount(shown);
  // The rows are the view control's: the list box's own window is
  // never shown.
  list->InvalidateItem(nullptr);
}

// Copies the row selection into the entries. The All entry is skipped, so m_bAnySelected stays
// false when it alone is selected; the cast relies on the other rows being value entries.
void CFTFVFilterDefinition::CaptureSelection() {
  m_bAnySelected = false;
  for (CFTFVFilterItem* value : m_values) value->SetSelected(false);
  if (m_pListBox == nullptr) return;
  for (COV_OVTLCViewItem* row = m_pListBox->GetFirstSelectedItem(); row != nullptr;
       row = m_pListBox->GetNextSelectedItem(row)) {
    if (row == m_pAllItem) continue;
    static_cast<CFTFVFilterItem*>(row)->SetSelected(true);
    m_bAnySelected = true;
  }
}

// Neither inserts nor deletes rows, so it is enough only while the set of values is unchanged.
void CFTFVFilterDefinition::UpdateValueList() {
  CFTFVFilterListbox* list = m_pListBox;
  if (list == nullptr || m_pAllItem == nullptr || list->GetAllRow() != m_pAllItem) return;
  COV_OVTLCView* view = list->GetView();
  int shown = 0;
  for (CFTFVFilterItem* value : m_values) {
    if (!value->IsInList()) continue;
    const bool hide = value->m_nVisibleCount == 0;
    list->SetItemHidden(value, hide, 0);
    if (hide) {
      // A hidden row must not stay selected, or it would go on filtering unseen; the other
      // selected rows are kept.
      if (view != nullptr && view->IsItemSelected(value)) list->SelectItem(value, false, true);
      value->SetSelected(false);
    } else {
      ++shown;
    }
  }
  m_pAllItem->SetCount(shown);
  // The rows are the view control's: the list box's own window is
  // never shown.
  list->InvalidateItem(nullptr);
}

// The visible items must be counted again before the next Synchronize, or it hides every value.
void CFTFVFilterDefinition::ClearVisibleCounts() {
  for (CFTFVFilterItem* value : m_values) value->m_nVisibleCount = 0;
}

// Sorts only the new entries at the end and merges them into the sorted rest: with 100 sorted
// values and 3 new ones it sorts 3, then merges 100 with 3. A no-value entry at the end is left
// out. The front part must still be in rank order, as inplace_merge requires.
void CFTFVFilterDefinition::SortValues() {
  size_t end = m_values.size();
  if (end > 0 && m_values[end - 1]->IsNoValue()) --end;
  const size_t unsorted = std::min(end, static_cast<size_t>(std::max(m_nUnsorted, 0)));
  auto byRank = [](const CFTFVFilterItem* a, const CFTFVFilterItem* b) { return a->GetRank() < b->GetRank(); };
  auto first = m_values.begin();
  auto last = first + static_cast<std::ptrdiff_t>(end);
  auto middle = last - static_cast<std::ptrdiff_t>(unsorted);
  std::stable_sort(middle, last, byRank);
  std::inplace_merge(first, middle, last, byRank);
  m_nUnsorted = 0;
}

void CFTFVFilterDefinition::SelectAll() {
  if (m_pListBox == nullptr || m_pAllItem == nullptr || m_pListBox->GetAllRow() != m_pAllItem) return;
  // Already the only selection, so no change is notified.
  if (m_pListBox->GetSelectedCount() == 1 && m_pListBox->GetFirstSelectedItem() == m_pAllItem) return;
  m_pListBox->SelectItemNotify(m_pAllItem, true, false);
}

// Works on rows, so Synchronize must have run. The first match replaces the selection and later
// ones extend it: for the keys Jazz and Rock, Jazz drops the All entry and Rock is added. Keys
// without a row are ignored, and if none matches the All entry is selected.
void CFTFVFilterDefinition::SelectKeys(const std::vector<OvOSAL::OvString>& keys) {
  if (m_pListBox == nullptr) return;
  if (keys.empty()) {
    SelectAll();
    return;
  }
  CFTFVFilterItem* first = nullptr;
  bool extend = false;
  for (CFTFVFilterItem* value : m_values) {
    if (!value->IsInList()) continue;
    const CString key = value->GetKeyText();
    for (const OvOSAL::OvString& wanted : keys) {
      if (wanted.Compare(static_cast<LPCWSTR>(key)) != 0) continue;
      m_pListBox->SelectItemNotify(value, true, extend);
      extend = true;
      if (first == nullptr) first = value;
      break;
    }
  }
  if (first == nullptr)
    SelectAll();
  else
    m_pListBox->EnsureItemVisible(first);
}

// ---- the text form ----

using CStringDefinitionBase = CFilterDefinitionImpl<CFTFVStringFilterItem, const CFTFVString&>;

CStringDefinitionBase::CFilterDefinitionImpl(int nameId, int allFormatId, Accessor accessor, TFTFVString* emptyText,
                                             const wchar_t* name, const wchar_t* noValueText,
                                             const wchar_t* allFormat)
    : CFTFVFilterDefinition(nameId, allFormatId, name, noValueText, allFormat),
      m_pfnAccessor(accessor),
      m_pEmpty(emptyText) {
  m_lookup.reserve(17);
}

CStringDefinitionBase::~CFilterDefinitionImpl() = default;

// An item without a text counts as m_pEmpty. Values are compared by this pointer, so equal texts
// must share one TFTFVString or they become separate entries.
TFTFVString* CStringDefinitionBase::ValueOf(CFTFVItem* item) const {
  TFTFVString* text = m_pfnAccessor != nullptr ? m_pfnAccessor(item) : nullptr;
  return text != nullptr ? text : m_pEmpty;
}

void CStringDefinitionBase::ClearValues() {
  CFTFVFilterDefinition::ClearValues();
  m_lookup.clear();
}

CFTFVFilterItem* CStringDefinitionBase::FindValue(CFTFVItem* item) {
  auto found = m_lookup.find(ValueOf(item));
  return found == m_lookup.end() ? nullptr : found->second;
}

CFTFVFilterItem* CStringDefinitionBase::GetOrCreateValue(CFTFVItem* item) {
  TFTFVString* text = ValueOf(item);
  auto found = m_lookup.find(text);
  if (found != m_lookup.end()) return found->second;
  // The pointer test comes first, so a null text, possible when m_pEmpty is null, is never
  // dereferenced. Any other empty string is a no-value entry too.
  const bool none = text == m_pEmpty || text->IsEmpty();
  auto* value = new CFTFVStringFilterItem(text, none ? static_cast<const wchar_t*>(m_strNoValue) : nullptr);
  m_lookup.emplace(text, value);
  return value;
}

// Removes only the lookup's pointer; the object stays in m_values until Synchronize frees it. The
// second test spares a different entry now stored under the same text.
void CStringDefinitionBase::DeleteValue(CFTFVFilterItem* value) {
  auto* typed = static_cast<CFTFVStringFilterItem*>(value);
  auto found = m_lookup.find(typed->GetValue());
  if (found != m_lookup.end() && found->second == typed) m_lookup.erase(found);
}

bool CStringDefinitionBase::HaveSameValue(CFTFVItem* a, CFTFVItem* b) { return ValueOf(a) == ValueOf(b); }

void CStringDefinitionBase::SizeLookup(size_t itemCount) {
  m_lookup.clear();
  // Reserves for about one distinct value per ten items: 5000 items give 515.
  m_lookup.reserve(itemCount / 10 + 15);
}

// Adds to the array without clearing it, and skips entries that only wait to be freed.
bool CStringFilterDefinition::GetValueStrings(CStringArray& out) {
  for (CFTFVFilterItem* value : m_values) {
    if (value->IsNoValue() || value->m_nUseCount <= 0) continue;
    out.Add(value->GetKeyText());
  }
  return true;
}

// ---- the list box ----

CFTFVFilterListbox::CFTFVFilterListbox(int columnIndex) : m_nColumnIndex(columnIndex) {}

CFTFVFilterListbox::~CFTFVFilterListbox() {
  if (m_pDefinition != nullptr) {
    CFTFVFilterDefinition* definition = m_pDefinition;
    m_pDefinition = nullptr;
    definition->ClearValues();
    DetachAllItems();
    definition->Release();
  } else {
    DetachAllItems();
  }
}

ULONG CFTFVFilterListbox::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CFTFVFilterListbox::Release() {
  const LONG count = InterlockedDecrement(&m_nRefCount);
  if (count == 0) {
    // The window goes while the object is still whole, so that OnDestroy of this class runs;
    // during the base destructors it no longer would.
    if (GetSafeHwnd() != nullptr) DestroyWindow();
    delete this;
  }
  return static_cast<ULONG>(count);
}

void CFTFVFilterListbox::SetDefinition(CFTFVFilterDefinition* definition) {
  if (definition != nullptr) definition->AddRef();
  if (m_pDefinition != nullptr) m_pDefinition->Release();
  m_pDefinition = definition;
}

// Null unless the definition's All entry is the first row, so callers can use it as a test that
// the box is filled.
CFTFVFilterItemAll* CFTFVFilterListbox::GetAllRow() {
  COV_OVTLCViewItem* first = GetItemByIndex(0);
  if (first == nullptr || m_pDefinition == nullptr) return nullptr;
  return first == m_pDefinition->GetAllEntry() ? m_pDefinition->GetAllEntry() : nullptr;
}

BOOL CFTFVFilterListbox::Attach(COV_OVTLCView* view, int id, CWnd* parent) {
  const BOOL attached = COvBaseListbox_Jorvo::Attach(view, id, parent);
  if (attached && view != nullptr) view->SetDrawOption(3);
  return attached;
}

// Keeps the All entry selected alone or not at all. With nothing selected it is selected; when
// Rock joins it, two rows are selected and the All entry is dropped; when it joins Rock and Jazz,
// it becomes the only one. justChanged tells the last two cases apart.
void CFTFVFilterListbox::FixAllSelection(COV_OVTLCViewItem* justChanged) {
  CFTFVFilterItemAll* all = GetAllRow();
  if (all == nullptr) return;
  const int selected = GetSelectedCount();
  COV_OVTLCView* view = GetView();
  const bool allSelected = view != nullptr && view->IsItemSelected(all);
  if (selected == 0)
    SelectItem(all, true, true);
  else if (selected > 1 && allSelected)
    SelectItem(all, justChanged == all, justChanged != all);
}

void CFTFVFilterListbox::OnSelectionChanged(int kind) {
  BeginSelectionChange();
  COvBaseListbox_Jorvo::OnSelectionChanged(kind);
  // Corrected before EndSelectionChange, so the change ends with a valid selection.
  FixAllSelection(GetCurrentItem());
  EndSelectionChange(kind);
}

void CFTFVFilterListbox::SelectItemNotify(COV_OVTLCViewItem* item, bool select, bool extend) {
  BeginSelectionChange();
  SelectItem(item, select, extend);
  // After a deselection no row counts as just chosen; taking away the last selected value brings
  // the All entry back.
  FixAllSelection(select ? item : nullptr);
  EndSelectionChange(1);
}

bool CFTFVFilterListbox::OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) {
  switch (action) {
    case 6:
      // Selects the All entry alone instead of every row, which FixAllSelection would not let
      // stand beside it.
      if (CFTFVFilterItemAll* all = GetAllRow()) SelectItemNotify(all, true, false);
      return true;
    case 1:
    case 2:
    case 3:
    case 4:
      // These actions are reported as not possible and count as handled, so the base class does
      // not see them.
      CActiveKeyboardTarget::ReportEditNotPossible(L"Filterelement", action);
      return true;
    default:
      return COvBaseListbox_Jorvo::OnTargetAction(key, repeat, flags, pressed, action);
  }
}

void CFTFVFilterListbox::OnDestroy() {
  // The entries belong to the definition, so they leave the box before the base class tears it
  // down.
  DetachAllItems();
  if (m_pDefinition != nullptr) m_pDefinition->ForgetListBox(this);
  COvBaseListbox_Jorvo::OnDestroy();
}
