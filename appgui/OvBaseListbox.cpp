/*
 * Gives a tree-list list box its keyboard handling, OLE dragging and dropping, skin looks and
 * type-to-find. A click or a context menu makes the list the active keyboard target, and keys then
 * arrive in OnTargetAction. Drag-over and drop calls turn the screen point into an item and pass
 * the program's own data to the virtual hooks GetDropEffect and OnDropData. The query and applier
 * functions are shared by all lists and have no effect until they are connected.
 * CListIncrementalSearch does a binary search over its owner's rows, so these must be ordered by
 * the sort column without regard to case.
 */
#include "appgui/OvBaseListbox.h"

#include <cwctype>

#include <string>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"
#include "platform/crt/Strings.h"
#include "platform/win32/user/Input.h"

namespace {
constexpr UINT kAutoScrollTimer = 1;
constexpr UINT kContextMenuKey = 93;  // VK_APPS
constexpr DWORD kOleDragEffects = 0x80000007;  // copy | move | link | scroll

bool ModifierDown() { return GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0; }
}  // namespace

// The function object is built on the first call, so it can be connected at any point of start-up,
// and lists made earlier use it too.
std::function<bool()>& COvBaseListbox_Jorvo::ScreenModeQuery() {
  static std::function<bool()> query;
  return query;
}

COvBaseListbox_Jorvo::TemplateApplier& COvBaseListbox_Jorvo::ViewTemplateApplier() {
  static TemplateApplier applier;
  return applier;
}

COvBaseListbox_Jorvo::COvBaseListbox_Jorvo() = default;
// Attach may have registered this list as the drop target of the control window, and that
// registration must not outlive the list.
COvBaseListbox_Jorvo::~COvBaseListbox_Jorvo() { Revoke(); }

bool COvBaseListbox_Jorvo::ScreenMode() {
  auto& query = ScreenModeQuery();
  return query ? query() : false;
}

HRESULT COvBaseListbox_Jorvo::GetDropEffect(IDataObject*, POINT, COV_OVTLCViewItem*, DWORD, int, DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return E_FAIL;
}

int COvBaseListbox_Jorvo::OnDropData(IDataObject*, POINT, COV_OVTLCViewItem*) { return 0; }

bool COvBaseListbox_Jorvo::GetDragDataObject(COvDataObject_Jorvo**, int) { return false; }

bool COvBaseListbox_Jorvo::CreateFromTemplate(CWnd* parent, int id, const RECT& rect, const wchar_t* templateName,
                                              COVIniFile* ini) {
  // Create answers 0 for success. It takes the rectangle as edges, while MoveWindow below wants a
  // size: left 10 and right 110 become a width of 100.
  bool ok = Create(parent, id, rect.left, rect.top, rect.right, rect.bottom) == 0;
  if (ok && ini != nullptr) ok = ApplySkinTemplate(ini, templateName);
  if (ok) MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  return ok;
}

bool COvBaseListbox_Jorvo::ApplySkinTemplate(COVIniFile* ini, const wchar_t* section) {
  auto& apply = ViewTemplateApplier();
  // When the applier fails, the function leaves here and the highlight colours stay as they were.
  if (ini == nullptr || GetView() == nullptr || !apply || !apply(GetView(), ini, section)) return false;
  if (IJorvoHighlightColours* colours = GetHighlightColourTarget()) {
    COLORREF active = 0;
    COLORREF passive = 0;
    // A template that names only one of the two colours gets it for both states; one that names
    // neither keeps the view's present colours.
    const bool hasActive = ReadSkinColour(ini, section, L"hiliteActiveColor", &active);
    const bool hasPassive = ReadSkinColour(ini, section, L"hilitePassiveColor", &passive);
    if (hasActive && hasPassive)
      colours->SetHighlightColours(active, passive);
    else if (hasActive)
      colours->SetHighlightColours(active, active);
    else if (hasPassive)
      colours->SetHighlightColours(passive, passive);
  }
  return true;
}

bool COvBaseListbox_Jorvo::ApplyLayoutLook(const COVJorvoDialog& dialog, const wchar_t* section) {
  const wchar_t* layout = dialog.GetLayoutFileName();
  if (layout == nullptr || layout[0] == 0) return false;
  const std::wstring path =
      std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(dialog.GetSkinSubFolder()))) + layout;
  // The ini object ends with this function, so an applier must take what it needs from it before
  // it returns.
  COVIniFile ini(path.c_str());
  return ini.IsLoaded() && ApplySkinTemplate(&ini, section);
}

bool COvBaseListbox_Jorvo::ReadSkinColour(COVIniFile* ini, const wchar_t* section, const wchar_t* key,
                                          COLORREF* colour) {
  if (ini == nullptr) return false;
  wchar_t text[128] = {};
  ini->GetString(section, key, L"", text, 128);
  if (text[0] == 0) return false;
  unsigned parts[4] = {0, 0, 0, 0};
  int n = 0;
  const wchar_t* p = text;
  // Reads up to four decimal parts. Missing parts stay 0, and text that is no number ends the scan
  // with 0 for that part, though the answer is still true. For example "255,128,0" gives
  // 0x000080FF: 255, plus 128 << 8, with blue and alpha 0.
  while (*p != 0 && n < 4) {
    while (*p == L',' || *p == L' ' || *p == L'\t') ++p;
    if (*p == 0) break;
    wchar_t* end = nullptr;
    parts[n++] = static_cast<unsigned>(wcstoul(p, &end, 10));
    if (end == p) break;
    p = end;
  }
  if (colour != nullptr)
    *colour = (parts[0] & 0xFF) | (parts[1] & 0xFF) << 8 | (parts[2] & 0xFF) << 16 | parts[3] << 24;
  return true;
}

BOOL COvBaseListbox_Jorvo::Attach(COV_OVTLCView* view, int id, CWnd* parent) {
  // The old control window's drop registration has to go while m_pView still leads to it, that is
  // before the base attaches the new view.
  if (m_pView != nullptr && m_pView->GetControlHwnd() != nullptr) Revoke();
  BOOL result = COV_MenuParent<COV_OVTLCBaseListbox>::Attach(view, id, parent);
  if (view != nullptr && view->GetControlHwnd() != nullptr)
    return Register(CWnd::FromHandle(view->GetControlHwnd()), 0) ? TRUE : FALSE;
  return result;
}

void COvBaseListbox_Jorvo::OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) {
  // Set before the base handles the click, so whatever the base sets off already finds this list
  // as the active target.
  if (CActiveKeyTragetAggregator* aggregator = GetAggregator()) aggregator->SetActiveTarget(this);
  COV_OVTLCBaseListbox::OnLeftButtonUp(point, item);
}

bool COvBaseListbox_Jorvo::OnContextMenu(POINT point) {
  if (CActiveKeyTragetAggregator* aggregator = GetAggregator()) aggregator->SetActiveTarget(this);
  return COV_OVTLCBaseListbox::OnContextMenu(point);
}

void COvBaseListbox_Jorvo::OnTimer(UINT_PTR id) {
  // An outside drag whose button came up elsewhere leaves the timer running.
  if (id == kAutoScrollTimer && GetAsyncKeyState(VK_LBUTTON) >= 0) {
    if (GetSafeHwnd() != nullptr) ::KillTimer(GetSafeHwnd(), kAutoScrollTimer);
    // The zero lets the next OnDropTargetDragOver start a new timer.
    m_autoScrollTimer = 0;
    if (m_pView != nullptr) {
      m_pView->SetDropHighlight(nullptr, nullptr);
      m_pView->MarkItem(nullptr);
    }
    SetHotItem(nullptr);
  }
  COV_OVTLCBaseListbox::OnTimer(id);
}

DROPEFFECT COvBaseListbox_Jorvo::RunDragLoop(COvDataObject_Jorvo* data, DWORD effects) {
  return data->DoDragDrop(effects);
}

UINT COvBaseListbox_Jorvo::GetDragCursor(COV_OVTLCDropContainer*) {
  // The OLE drag loop pumps messages, so the control may ask for its cursor again while a drag
  // runs. Only the outermost call, at depth 0, starts a drag.
  if (m_nOleDragDepth++ == 0) {
    COvDataObject_Jorvo* data = nullptr;
    if (GetDragDataObject(&data, 0) && data != nullptr) {
      RunDragLoop(data, kOleDragEffects);
      // The hook hands over a reference with the data object; it is given back once the loop has
      // ended.
      data->ExternalRelease();
      // The OLE loop has consumed the real button-up, so one is posted to let the control end its
      // own drag. The -1 stands for the position (-1, -1), outside the client area.
      if (HWND control = GetViewHwnd()) ::PostMessageW(control, WM_LBUTTONUP, 0, static_cast<LPARAM>(-1));
    }
  }
  --m_nOleDragDepth;
  return 0;
}

bool COvBaseListbox_Jorvo::CanTakeKeys() {
  HWND control = GetViewHwnd();
  return control != nullptr && ::IsWindowVisible(control);
}

void COvBaseListbox_Jorvo::SetActive(bool active) { SetHasFocus(active ? 1 : 0); }

bool COvBaseListbox_Jorvo::OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) {
  if (action == eNoAction) {
    if (key == kContextMenuKey) {
      // The press is only swallowed; the menu opens on the release. In screen mode no menu opens,
      // but the key still counts as handled.
      if (pressed) return true;
      if (!ScreenMode()) {
        if (COV_OVTLCViewItem* item = GetCurrentItem()) OpenItemMenu(item);
      }
      return true;
    }
    // Releases and combinations with Ctrl or Alt are reported as not handled, so they remain free
    // for other uses.
    if (!pressed || ModifierDown()) return false;
    return OnNavigationKey(key, repeat, flags, ScreenMode()) != FALSE;
  }
  if (action == eSelectAll) {
    if (pressed) SelectAll(true);
    return true;
  }
  // The release of an edit command is taken silently, so that the message below appears once per
  // keystroke, on the press.
  if (!pressed) return true;
  ReportEditNotPossible(L"", action);
  return false;
}

void COvBaseListbox_Jorvo::OpenItemMenu(COV_OVTLCViewItem* item) {
  if (m_pView == nullptr || item == nullptr) return;
  RECT rect{0, 0, 0, 0};
  if (!m_pView->GetItemRect(item, &rect)) return;
  m_pView->ClientToScreenRect(&rect);
  OnContextMenu(POINT{rect.left + 30, rect.top + 10});
}

void COvBaseListbox_Jorvo::EnsureItemVisible(COV_OVTLCViewItem* item) {
  if (m_pView == nullptr || m_pView->GetControlHwnd() == nullptr || item == nullptr) return;
  m_pView->EnsureItemVisible(item);
}

HRESULT COvBaseListbox_Jorvo::OnDragEnterData(DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  m_pDropItem = nullptr;
  return S_OK;
}

// The auto-scroll timer is not touched here; OnTimer stops it once it finds the left button up.
void COvBaseListbox_Jorvo::OnDragLeaveData() {
  if (m_pView != nullptr) {
    m_pView->MarkItem(nullptr);
    m_pView->SetDropHighlight(nullptr, nullptr);
  }
  m_pDropItem = nullptr;
}

HRESULT COvBaseListbox_Jorvo::OnDropTargetDragOver(IDataObject* data, DWORD keyState, POINT pt, DROPEFFECT* effect) {
  // Drag-over calls repeat many times in one drag, so the stored id keeps the timer from being set
  // again with each of them.
  if (m_autoScrollTimer == 0 && GetSafeHwnd() != nullptr)
    m_autoScrollTimer = ::SetTimer(GetSafeHwnd(), kAutoScrollTimer, 50, nullptr);
  COV_OVTLCViewItem* item = nullptr;
  if (m_pView != nullptr) {
    POINT client = pt;
    if (m_pView->ScreenToClient(&client)) item = m_pView->HitTest(client.x, client.y);
  }
  // Only a different item restarts the hover count. Passing over empty space keeps the last item
  // and its count.
  if (item != nullptr && item != m_pHoverItem) {
    m_hoverTicks = 0;
    m_pHoverItem = item;
  }
  m_pDropItem = item;
  // For data that is not the program's own the hook is not asked; the effect already in *effect
  // decides.
  if (COvDataObject_Jorvo::FromDataObject(data) == nullptr)
    return effect != nullptr && *effect != DROPEFFECT_NONE ? S_OK : E_FAIL;
  return GetDropEffect(data, pt, m_pDropItem, keyState, 0, effect);
}

HRESULT COvBaseListbox_Jorvo::OnDropTargetDrop(IDataObject* data, DROPEFFECT*, POINT pt) {
  // Clears the marks and m_pDropItem of the drag, so the item is looked up again from the drop
  // point below.
  OnDragLeaveData();
  COV_OVTLCViewItem* item = nullptr;
  if (m_pView != nullptr) {
    POINT client = pt;
    if (m_pView->ScreenToClient(&client)) item = m_pView->HitTest(client.x, client.y);
    m_pView->MarkItem(nullptr);
    m_pView->SetDropHighlight(nullptr, nullptr);
  }
  if (m_autoScrollTimer != 0 && GetSafeHwnd() != nullptr) ::KillTimer(GetSafeHwnd(), kAutoScrollTimer);
  m_autoScrollTimer = 0;
  if (COvDataObject_Jorvo::FromDataObject(data) == nullptr) return S_OK;
  return OnDropData(data, pt, item) != 0 ? S_OK : S_FALSE;
}

// ---- incremental search ---------------------------------------------------------------------------

bool CListIncrementalSearch::OnKey(UINT key) {
  if (ModifierDown()) return false;
  // A key without a character gives 0, which OnChar refuses. The mask drops the high bit that
  // marks dead keys.
  const wchar_t character = static_cast<wchar_t>(MapVirtualKeyW(key, 2 /* MAPVK_VK_TO_CHAR */) & 0xFFFF);
  return OnChar(character);
}

bool CListIncrementalSearch::OnChar(wchar_t character) {
  if (m_pOwner == nullptr || character == 0 || !std::iswalnum(static_cast<wint_t>(character))) return false;
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: now 5 and last 0xFFFFFFFB
  // give 10.
  if (now - m_dwLastTick > m_dwResetTimeout) m_strTyped.Empty();
  m_dwLastTick = now;
  m_strTyped += character;
  COV_OVTLCViewItem* item = Find();
  if (item == nullptr) return false;
  m_pOwner->SelectItemAndCheck(item, true, false);
  m_pOwner->EnsureItemVisible(item);
  return true;
}

namespace {
// The row, or a selectable neighbour (the next visible one first).
COV_OVTLCViewItem* Selectable(COvBaseListbox_Jorvo* list, COV_OVTLCViewItem* item) {
  if (item == nullptr || item->IsSelectable()) return item;
  if (COV_OVTLCViewItem* next = list->GetNextVisibleItem(item)) return next;
  return list->GetPrevVisibleItem(item);
}
}  // namespace

COV_OVTLCViewItem* CListIncrementalSearch::Find() {
  COvBaseListbox_Jorvo* list = m_pOwner;
  if (list == nullptr) return nullptr;
  // Reversing the sign lets one search serve both orders. With rows c, b, a and "b" typed, row c
  // compares as greater, is turned to less, and the search moves on down.
  const int direction = list->IsSortDescending() ? -1 : 1;
  const int count = list->GetElementCount();
  if (count <= 0) return nullptr;
  const int column = list->GetSortColumn();
  const LPCWSTR typed = m_strTyped;
  const size_t length = wcslen(typed);
  // Only as many characters as were typed are compared, so a row that begins with the typed text
  // counts as equal. At most 32 characters of the row are read.
  auto compare = [&](COV_OVTLCViewItem* row) {
    wchar_t text[33] = {};
    if (!row->GetColumnText(column, text, 33)) text[0] = 0;
    return _wcsnicmp(text, typed, length) * direction;
  };
  // The first row in display order that does not sort before the typed
  // text. Halving down to one row keeps both ends reachable (a search that
  // stops as soon as the probe touches low or high never reaches the last
  // row).
  int low = 0;
  // With rows a, b, c and "b" typed: position 1 matches, so high becomes 1; position 0 sorts
  // before, so low becomes 1, and the loop ends on row b.
  int high = count;
  while (low < high) {
    const int position = low + (high - low) / 2;
    COV_OVTLCViewItem* row = list->GetItemByIndex(position);
    if (row == nullptr) return nullptr;
    if (compare(row) < 0)
      low = position + 1;
    else
      high = position;
  }
  // Past the end: the last row is the nearest.
  COV_OVTLCViewItem* found = list->GetItemByIndex(low < count ? low : count - 1);
  if (found == nullptr) return nullptr;
  if (compare(found) != 0) return Selectable(list, found);
  found = Selectable(list, found);
  // Selectable may have moved to a later row, so this walks back over visible, selectable rows
  // that still match and ends on the first of them.
  for (COV_OVTLCViewItem* prev = found ? list->GetPrevVisibleItem(found) : nullptr;
       prev != nullptr && prev->IsSelectable() && compare(prev) == 0; prev = list->GetPrevVisibleItem(prev))
    found = prev;
  return found;
}
