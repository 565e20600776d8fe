/*
 * Shows up to a fixed number of filter panes side by side, each with a combo box to pick a filter
 * kind and a list of that kind's values. A choice goes from the combo box to the pane and on to
 * the panel, which keeps every kind in one pane at most, hands the filters and their list boxes to
 * the core and then tells its listeners. The panel creates all panes at once and shows the first
 * m_nShownPanes of them; the last shown one carries the add and remove buttons. Panes and filter
 * definitions are reference counted, and whoever stores one holds a reference, except for the
 * combo boxes' entries, which the panel's references keep alive.
 */
#include "views/lists/FTFVFilterDlg.h"

#include <algorithm>
#include <climits>
#include <cwctype>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "foundation/TextCase.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/ComboBox.h"
#include "skin/drawing/DialogDesigner.h"
#include "views/core/FTFVCore.h"
#include "views/core/FTFVFilter.h"

namespace res = sonvera::win32::res;

namespace {

// The pane posts this to itself to open its combo box's drop-down list
// after the command that asked for it has finished.
constexpr UINT kMsgOpenCombo = WM_USER + 0x231;

// The %i is filled with the maximum in ShowTooManyFiltersMessage.
const sonvera::win32::StringResource kStrings[] = {
    {CFTFVFilterDlg::IDS_TOO_MANY_FILTERS,
     L"Es k\u00f6nnen leider nicht mehr als %i Filter gleichzeitig benutzt werden."},
};

// The template holds no controls and no WS_VISIBLE: the controls come through the layout names in
// MapLayoutControls, and the panes are shown explicitly.
void RegisterChildTemplate(UINT id, short cx, short cy) {
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  d.cx = cx;
  d.cy = cy;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

bool SameKind(const CFTFVFilterDefinition* a, const CFTFVFilterDefinition* b) {
  // A null on either side never matches, so an empty pane does not count as holding a kind.
  return a != nullptr && b != nullptr && a->IsSameColumn(b);
}

// The ids of a configuration text: decimal integers, each followed by an
// optional ";", blanks before a number allowed. Any other character is
// skipped, so a hand-edited text cannot stall the reading; a number too
// large for an int names no filter.
std::vector<long long> ReadConfigurationIds(const wchar_t* text) {
  // For example, "5;-3 x7" gives 5, -3 and 7: the ";" goes with the 5, the blank is passed over
  // and the "x" is skipped as a stray character.
  std::vector<long long> ids;
  const wchar_t* p = text;
  while (p != nullptr && *p != 0) {
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    const wchar_t* start = p;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    // A sign with no digit right after it is dropped alone: "-x5" gives 5, not -5.
    if (*p < L'0' || *p > L'9') {
      // No number here: skip one character (the sign too) and go on.
      p = start + 1;
      // Blanks at the end lead to the terminator; leaving here keeps p from being read beyond it.
      if (*start == 0) break;
      continue;
    }
    long long value = 0;
    bool overflow = false;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
      if (!overflow) value = value * 10 + (*p - L'0');
      // Tested after each digit, so value stops growing soon after INT_MAX and cannot overflow the
      // long long.
      if (value > INT_MAX) overflow = true;
    }
    // LLONG_MIN lies outside the range of an int, so it can stand for "no filter" without meeting
    // a real id.
    ids.push_back(overflow ? LLONG_MIN : (negative ? -value : value));
    if (*p == L';') ++p;
  }
  return ids;
}

}  // namespace

void EnsureFilterDialogResources() {
  static std::once_flag once;
  // Both dialog classes and the message call this, so whichever comes first registers everything,
  // and later calls do nothing.
  std::call_once(once, [] {
    RegisterChildTemplate(CFTFVFilterDlg::IDD, 300, 120);
    RegisterChildTemplate(CFTFVSingleFilterDlg::IDD, 100, 120);
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// ---- the pane ---------------------------------------------------------------------------------

// The designer asks the pane for the value list by its layout name.
class CFTFVSingleFilterDlg::DesignerCallbacks : public COV_BeautyDialogDesignerListener {
 public:
  explicit DesignerCallbacks(CFTFVSingleFilterDlg& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT&, BYTE,
                              CWnd** window) override {
    // A control that is already supplied is left alone, and so are the other layout names.
    if (!Mine(sender) || window == nullptr || *window != nullptr || name != L"IDC_DB_FILTER_LISTBOX") return;
    // The list object now, its window when the designer applies the entry.
    if (m_owner.m_pValueList == nullptr) m_owner.m_pValueList = new CFTFVFilterListbox(m_owner.m_nIndex);
    *window = m_owner.m_pValueList;
  }
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader*) override {
    if (!Mine(sender) || record == nullptr || record->name != L"IDC_DB_FILTER_LISTBOX") return;
    m_owner.CreateValueList(record->position, record->hwnd);
  }
  void OnDestroyUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT&, BYTE) override {
    if (Mine(sender) && name == L"IDC_DB_FILTER_LISTBOX") m_owner.ReleaseValueList();
  }

 private:
  bool Mine(COV_Sender* sender) const {
    // Several panes exist at once, each with its own callbacks; the sender is compared with this
    // pane's designer part so that one pane does not answer for another.
    return sender != nullptr && sender->GetSender() == static_cast<COV_BeautyDialogDesigner*>(&m_owner);
  }
  CFTFVSingleFilterDlg& m_owner;
};

// Clicks on the value list and the combo box's choice.
class CFTFVSingleFilterDlg::ListClicks : public COV_OVTLCBaseListboxListener, public COV_ComboBoxListener {
 public:
  explicit ListClicks(CFTFVSingleFilterDlg& owner) : m_owner(owner) {}
  bool OnLeftButtonDown(COV_Sender&, POINT, COV_OVTLCViewItem*) override {
    m_owner.OnValueListClicked();
    return false;
  }
  bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem*, POINT) override {
    m_owner.OnValueListClicked();
    return false;
  }
  void OnComboSelChange(COV_Sender&) override {
    COV_ComboBox* combo = m_owner.GetFilterCombo();
    // The combo box already holds the new choice here, so the row is read back from it.
    if (combo != nullptr && combo->GetSafeHwnd() != nullptr) m_owner.OnComboSelection(combo->GetCurSel());
  }

 private:
  CFTFVSingleFilterDlg& m_owner;
};

CFTFVSingleFilterDlg::CFTFVSingleFilterDlg(CFTFVFilterDlg* panel, int index)
    : CJorvoDlg(IDD, panel),
      m_pCombo(std::make_unique<COV_ComboBox>()),
      m_pCallbacks(std::make_unique<DesignerCallbacks>(*this)),
      m_pClicks(std::make_unique<ListClicks>(*this)),
      m_nIndex(index),
      m_pPanel(panel) {
  // The template has to be registered before Create uses it, and the listeners are set before
  // there is a window, so that the pane can answer the designer's request for the value list.
  EnsureFilterDialogResources();
  COV_BeautyDialogDesigner::AddListener(m_pCallbacks.get(),
                                        OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN | OVBDD_N_DESTROY_UNKNOWN);
  m_pCombo->COV_ComboBoxListenerAccu::AddListener(static_cast<COV_ComboBoxListener*>(m_pClicks.get()));
}

CFTFVSingleFilterDlg::~CFTFVSingleFilterDlg() {
  // The window goes while the callbacks are still registered, so the designer can still have the
  // value list released through them. The ReleaseValueList below then finds nothing to do, or
  // frees a list that is still there.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  COV_BeautyDialogDesigner::RemoveListener(m_pCallbacks.get());
  m_pCombo->COV_ComboBoxListenerAccu::RemoveListener(static_cast<COV_ComboBoxListener*>(m_pClicks.get()));
  ReleaseValueList();
  if (m_pFilter != nullptr) m_pFilter->Release();
  m_pFilter = nullptr;
}

ULONG CFTFVSingleFilterDlg::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_nRefCount)); }

ULONG CFTFVSingleFilterDlg::Release() {
  // The count is kept in a local because the object may be gone when it is returned.
  const LONG left = InterlockedDecrement(&m_nRefCount);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

void CFTFVSingleFilterDlg::MapLayoutControls() {
  RegisterControl(L"IDC_FILTER", IDC_FILTER, m_pCombo.get(), this);
  RegisterControl(L"IDC_BUTTON1", IDC_BUTTON1, nullptr, this);
  RegisterControl(L"IDC_BUTTON2", IDC_BUTTON2, nullptr, this);
  // No object is passed for the value list: DesignerCallbacks supplies it.
  RegisterControl(L"IDC_DB_FILTER_LISTBOX", kValueListId, nullptr, this);
}

BOOL CFTFVSingleFilterDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Without a layout file the pane still gets its value list.
  if (m_pValueList == nullptr) {
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    CreateValueList(client, nullptr);
  }
  // Filters and the last-pane flag may have been set before the window existed, when they could
  // only be stored; both are brought to the controls now.
  FillFilterCombo();
  ApplyButtonsShown();
  return TRUE;
}

// Reached from the designer with the layout's rectangle, or from OnInitDialog with the whole
// client area. The object and its window are each made only if missing.
void CFTFVSingleFilterDlg::CreateValueList(const RECT& position, HWND* out) {
  if (m_pValueList == nullptr) m_pValueList = new CFTFVFilterListbox(m_nIndex);
  const int width = position.right - position.left;
  const int height = position.bottom - position.top;
  // The view is made at the origin and placed through the list's window,
  // which carries the view's window along (so the layout can move it).
  if (m_pValueList->GetSafeHwnd() == nullptr) {
    // A result other than 0 is a failure: the list stays without a window or listener, and the
    // caller's handle is not written.
    if (m_pValueList->Create(this, kValueListId, 0, 0, width, height) != 0) return;
    // The rows' look (font, colours) from the list's section of the layout.
    m_pValueList->ApplyLayoutLook(*this, L"IDC_DB_FILTER_LISTBOX");
  }
  m_pValueList->SetWindowPos(nullptr, position.left, position.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  m_pValueList->ShowWindow(SW_SHOW);
  PlaceValueListView();
  // ListClicks has two listener bases. The cast goes through the list box one, and
  // ReleaseValueList must use the same path to remove the same pointer.
  m_pValueList->AddListener(static_cast<COV_Listener*>(static_cast<COV_OVTLCBaseListboxListener*>(m_pClicks.get())));
  if (out != nullptr) *out = m_pValueList->GetSafeHwnd();
}

void CFTFVSingleFilterDlg::PlaceValueListView() {
  // The list's view is a window of its own beside the list's window; it
  // follows the list's size but not always its position, so it is put
  // where the layout put the list.
  if (m_pValueList == nullptr || m_pValueList->GetSafeHwnd() == nullptr) return;
  HWND view = m_pValueList->GetViewHwnd();
  // Without a separate view window there is nothing to move.
  if (view == nullptr || view == m_pValueList->GetSafeHwnd()) return;
  // The rectangle is taken in screen coordinates and mapped as two points into those of the view's
  // parent, which is what SetWindowPos expects for a child.
  RECT r{};
  ::GetWindowRect(m_pValueList->GetSafeHwnd(), &r);
  ::MapWindowPoints(nullptr, ::GetParent(view), reinterpret_cast<POINT*>(&r), 2);
  ::SetWindowPos(view, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFTFVSingleFilterDlg::ReleaseValueList() {
  if (m_pValueList == nullptr) return;
  // The listener leaves first, so tearing down the window cannot call back into the pane. The
  // pointer is cleared at the end, which makes a second call harmless.
  m_pValueList->RemoveListener(static_cast<COV_Listener*>(static_cast<COV_OVTLCBaseListboxListener*>(m_pClicks.get())));
  if (m_pValueList->GetSafeHwnd() != nullptr) m_pValueList->DestroyWindow();
  m_pValueList->Release();
  m_pValueList = nullptr;
}

bool CFTFVSingleFilterDlg::SetFilter(CFTFVFilterDefinition* definition) {
  // Pointers are compared, not kinds: another object of the same kind replaces the old one and
  // counts as a change.
  if (definition == m_pFilter) return false;
  // The new reference is taken before the old one is dropped. Neither the core nor the listeners
  // are told here; that is up to the panel.
  if (definition != nullptr) definition->AddRef();
  if (m_pFilter != nullptr) m_pFilter->Release();
  m_pFilter = definition;
  SelectComboEntry();
  return true;
}

void CFTFVSingleFilterDlg::SetLast(bool last) {
  const int flag = last ? 1 : 0;
  if (flag == m_nLast) return;
  m_nLast = flag;
  ApplyButtonsShown();
}

void CFTFVSingleFilterDlg::ApplyButtonsShown() {
  // Without a window only the flag is kept, and OnInitDialog calls this again.
  if (GetSafeHwnd() == nullptr) return;
  // Layout set 1 makes room for the buttons, set 0 gives the list the
  // whole width; the buttons themselves show only in set 1.
  if (COVLayoutManager* layout = GetLayoutManager()) layout->SelectLayout(m_nLast != 0 ? 1u : 0u);
  for (UINT id : {static_cast<UINT>(IDC_BUTTON1), static_cast<UINT>(IDC_BUTTON2)})
    if (HWND button = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)))
      ::ShowWindow(button, m_nLast != 0 ? SW_SHOW : SW_HIDE);
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  // The client area starts at 0, 0, so right and bottom are its size. The view is placed
  // afterwards, because the update may have moved the list it follows.
  if (COVLayoutManager* layout = GetLayoutManager()) layout->UpdateLayout(client.right, client.bottom);
  PlaceValueListView();
  ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CFTFVSingleFilterDlg::FillFilterCombo() {
  // The entries are borrowed pointers, so this has to run again whenever the panel's filters
  // change, as SetAvailableFilters does.
  m_comboEntries = m_pPanel != nullptr ? m_pPanel->GetAvailableFilters() : std::vector<CFTFVFilterDefinition*>();
  if (m_pCombo->GetSafeHwnd() != nullptr) {
    // While the flag is set, OnComboSelection ignores changes made by the code, so that filling
    // the box is not taken for a choice by the user.
    m_bFillingCombo = true;
    m_pCombo->ResetContent();
    // OnComboSelection uses the row number as an index into m_comboEntries, so the rows must stand
    // in the same order as the entries.
    for (CFTFVFilterDefinition* d : m_comboEntries) {
      const LRESULT at = ::SendMessageW(m_pCombo->GetSafeHwnd(), CB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(d->GetName())));
      if (at >= 0) m_pCombo->SetItemDataPtr(static_cast<int>(at), d);
    }
    m_bFillingCombo = false;
  }
  SelectComboEntry();
}

void CFTFVSingleFilterDlg::SelectComboEntry() {
  // The very same object is looked for first, then one of the same column, which finds the kind
  // again after the definitions were replaced by new objects. An empty pane ends with -1, no
  // selection.
  m_nComboSelection = -1;
  for (size_t i = 0; i < m_comboEntries.size(); ++i)
    if (m_pFilter != nullptr && m_comboEntries[i] == m_pFilter) m_nComboSelection = static_cast<int>(i);
  if (m_nComboSelection < 0 && m_pFilter != nullptr)
    for (size_t i = 0; i < m_comboEntries.size(); ++i)
      if (SameKind(m_comboEntries[i], m_pFilter)) m_nComboSelection = static_cast<int>(i);
  if (m_pCombo->GetSafeHwnd() != nullptr) {
    m_bFillingCombo = true;
    m_pCombo->SetCurSel(m_nComboSelection);
    m_bFillingCombo = false;
  }
}

void CFTFVSingleFilterDlg::OnComboSelection(int index) {
  if (m_bFillingCombo) return;
  ++g_crmGUI_Filter_Row_Changed;
  // A row outside the entries, such as -1, becomes null, which the panel ignores.
  CFTFVFilterDefinition* chosen =
      index >= 0 && index < static_cast<int>(m_comboEntries.size()) ? m_comboEntries[static_cast<size_t>(index)] : nullptr;
  if (m_pPanel != nullptr) m_pPanel->OnFilterChosen(this, chosen);
}

void CFTFVSingleFilterDlg::OpenFilterCombo() {
  // Counts the requests, including those made before there is a window to open.
  ++m_nComboOpens;
  // The skinned drop-down list tracks its menu modally: it opens after
  // the command that asked for it has returned.
  if (GetSafeHwnd() != nullptr && m_pCombo->GetSafeHwnd() != nullptr) PostMessage(kMsgOpenCombo, 0, 0);
}

void CFTFVSingleFilterDlg::OnValueListClicked() {
  // Without a filter the list has no values to pick, so a click asks for the kind instead.
  if (m_pFilter == nullptr) OpenFilterCombo();
}

BOOL CFTFVSingleFilterDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // The buttons show only in the last pane, and the panel's add and remove work at the end of the
  // row, so the sender is not passed on.
  if (code == BN_CLICKED && (id == IDC_BUTTON1 || id == IDC_BUTTON2) && m_pPanel != nullptr) {
    if (id == IDC_BUTTON1) {
      ++g_crmGUI_Filter_Row_Add;
      m_pPanel->AddFilter();
    } else {
      ++g_crmGUI_Filter_Row_Remove;
      m_pPanel->RemoveFilter();
    }
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CFTFVSingleFilterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgOpenCombo) {
    if (m_pCombo->GetSafeHwnd() != nullptr) m_pCombo->ShowDropDownMenu();
    return 0;
  }
  const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
  // The dialog handles the new size first; the view is then aligned with the list.
  if (message == WM_SIZE) PlaceValueListView();
  return result;
}

// ---- the panel ----------------------------------------------------------------------------------

CFTFVFilterDlg::CFTFVFilterDlg(CFTFVCore* core, CWnd* parent) : CJorvoDlg(IDD, parent), m_pCore(core) {
  EnsureFilterDialogResources();
  // All panes live as long as the panel. Adding or removing a filter only changes how many are
  // shown.
  for (int i = 0; i < static_cast<int>(kPaneCount); ++i) m_panes.push_back(new CFTFVSingleFilterDlg(this, i));
}

CFTFVFilterDlg::~CFTFVFilterDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  // The panes go before the definitions, since their combo entries point to definitions kept alive
  // by the panel's references.
  for (CFTFVSingleFilterDlg* pane : m_panes) pane->Release();
  m_panes.clear();
  for (CFTFVFilterDefinition* d : m_availableFilters) d->Release();
  m_availableFilters.clear();
}

BOOL CFTFVFilterDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (CFTFVSingleFilterDlg* pane : m_panes) {
    if (pane->GetSafeHwnd() == nullptr && pane->Create(CFTFVSingleFilterDlg::IDD, this))
      pane->ShowWindow(SW_SHOW);
  }
  m_panes[kPaneCount - 1]->SetLast(true);
  LayoutPanes();
  return TRUE;
}

CFTFVSingleFilterDlg* CFTFVFilterDlg::GetPane(int index) const {
  return index >= 0 && index < static_cast<int>(m_panes.size()) ? m_panes[static_cast<size_t>(index)] : nullptr;
}

int CFTFVFilterDlg::GetMaximumFilters() const {
  // A kind fits in one pane only, so more panes than kinds would leave one with nothing to choose:
  // two available kinds allow at most two panes.
  return std::min<int>(static_cast<int>(kPaneCount), static_cast<int>(m_availableFilters.size()));
}

bool CFTFVFilterDlg::IsShownPane(const CFTFVSingleFilterDlg* pane) const {
  for (int i = 0; i < m_nShownPanes && i < static_cast<int>(m_panes.size()); ++i)
    if (m_panes[static_cast<size_t>(i)] == pane) return true;
  return false;
}

void CFTFVFilterDlg::SetAvailableFilters(const std::vector<CFTFVFilterDefinition*>& definitions) {
  // All new references are taken before the old ones are dropped, so a definition in both lists
  // survives the exchange. Null entries are left out.
  for (CFTFVFilterDefinition* d : definitions)
    if (d != nullptr) d->AddRef();
  for (CFTFVFilterDefinition* d : m_availableFilters) d->Release();
  m_availableFilters.clear();
  for (CFTFVFilterDefinition* d : definitions)
    if (d != nullptr) m_availableFilters.push_back(d);
  // The combo boxes still hold the old pointers and must be filled again before they are used.
  for (CFTFVSingleFilterDlg* pane : m_panes) pane->FillFilterCombo();
}

// Fills the panes from the left. With room for three and the kinds 7 and 9 available, "7;7;8;9"
// puts 7 in pane 0 and 9 in pane 1: the repeated 7 and the unknown 8 take no pane. If no id fits,
// nothing is touched and the result is false. The core and the listeners are not told; the result
// says whether anything changed.
bool CFTFVFilterDlg::ApplyConfiguration(const wchar_t* text) {
  if (text == nullptr || *text == 0) return false;
  const int maximum = GetMaximumFilters();
  bool changed = false;
  int placed = 0;
  std::vector<CFTFVFilterDefinition*> used;
  for (long long id : ReadConfigurationIds(text)) {
    if (placed >= maximum) break;
    CFTFVFilterDefinition* definition = nullptr;
    for (CFTFVFilterDefinition* d : m_availableFilters)
      if (id != LLONG_MIN && d->GetNameId() == id) definition = d;
    if (definition == nullptr) continue;
    // A kind named twice is shown once: a second pane of the same kind
    // would take it from the first and leave that pane empty.
    if (std::any_of(used.begin(), used.end(), [&](CFTFVFilterDefinition* u) { return SameKind(u, definition); }))
      continue;
    used.push_back(definition);
    // The kind is first taken from any other pane that holds it, so it is never in two panes.
    for (int j = 0; j < static_cast<int>(m_panes.size()); ++j)
      if (j != placed && SameKind(m_panes[static_cast<size_t>(j)]->GetFilter(), definition))
        changed |= m_panes[static_cast<size_t>(j)]->SetFilter(nullptr);
    // The |= calls SetFilter every time; a short-circuiting || would stop placing filters after
    // the first change.
    changed |= m_panes[static_cast<size_t>(placed)]->SetFilter(definition);
    if (placed > 0) m_panes[static_cast<size_t>(placed - 1)]->SetLast(false);
    ++placed;
  }
  if (placed >= 1) {
    // Panes beyond the configuration keep no kind of their own: shown
    // again by an add, they start empty as after a remove.
    for (int j = placed; j < static_cast<int>(m_panes.size()); ++j)
      changed |= m_panes[static_cast<size_t>(j)]->SetFilter(nullptr);
    // A different number of panes is a change even if each remaining pane keeps its filter.
    if (placed != m_nShownPanes) changed = true;
    m_nShownPanes = placed;
    m_panes[static_cast<size_t>(placed - 1)]->SetLast(true);
    LayoutPanes();
  }
  return changed;
}

// Writes text that ApplyConfiguration can read back. Empty panes leave no gap: 7, empty, 9 becomes
// "7;9" and comes back as two panes.
OvOSAL::OvString CFTFVFilterDlg::GetConfiguration() const {
  OvOSAL::OvString text;
  bool first = true;
  for (int i = 0; i < m_nShownPanes; ++i) {
    CFTFVFilterDefinition* d = m_panes[static_cast<size_t>(i)]->GetFilter();
    if (d == nullptr) continue;
    OvOSAL::OvString part;
    part.Format(first ? L"%i" : L";%i", d->GetNameId());
    text += part;
    first = false;
  }
  return text;
}

// Each definition is added to the output with a reference that the caller must release.
void CFTFVFilterDlg::BuildFilterList(std::vector<CFTFVFilterDefinition*>& out) {
  // The column counts filled panes, not positions: if pane 0 is empty, pane 1 supplies column 0.
  // This keeps the list boxes in step with the entries of the output.
  int column = 0;
  for (int i = 0; i < m_nShownPanes; ++i) {
    CFTFVSingleFilterDlg* pane = m_panes[static_cast<size_t>(i)];
    CFTFVFilterDefinition* d = pane->GetFilter();
    if (d == nullptr) continue;
    d->AddRef();
    out.push_back(d);
    if (m_pCore != nullptr && column < 3) m_pCore->SetFilterListbox(column, pane->GetValueList());
    ++column;
  }
  // Columns that no pane shows keep no list box.
  for (; m_pCore != nullptr && column < 3; ++column) m_pCore->SetFilterListbox(column, nullptr);
}

void CFTFVFilterDlg::HandFiltersToCore() {
  // The list boxes are set while the list is built, so the core has them before AttachFilters
  // runs. The references taken for the list last until that call has returned.
  std::vector<CFTFVFilterDefinition*> list;
  BuildFilterList(list);
  if (m_pCore != nullptr) m_pCore->AttachFilters(list);
  for (CFTFVFilterDefinition* d : list) d->Release();
}

void CFTFVFilterDlg::NotifyFiltersChanged() {
  CListenerAccu<IFTFVFilterDlgListener>::ForEachListener([&](IFTFVFilterDlgListener* l) { l->OnFiltersChanged(); });
}

void CFTFVFilterDlg::ResetSelections() {
  for (int i = 0; i < m_nShownPanes; ++i) {
    CFTFVFilterListbox* list = m_panes[static_cast<size_t>(i)]->GetValueList();
    // Lists without a window or rows have nothing to select.
    if (list == nullptr || list->GetSafeHwnd() == nullptr || list->GetElementCount() <= 0) continue;
    if (COV_OVTLCViewItem* first = list->GetItemByIndex(0)) list->SelectItemNotify(first, true, false);
  }
}

bool CFTFVFilterDlg::SelectArtistValue(const wchar_t* text) {
  // A null text is the empty text.
  auto view = [](const wchar_t* t) { return std::wstring_view(t != nullptr ? t : L""); };
  for (int i = 0; i < m_nShownPanes; ++i) {
    CFTFVSingleFilterDlg* pane = m_panes[static_cast<size_t>(i)];
    CFTFVFilterDefinition* d = pane->GetFilter();
    // A kind is in one pane only, so the first pane with the artist filter decides the result, and
    // no later pane is tried.
    if (d == nullptr || d->GetNameId() != kArtistFilterId) continue;
    CFTFVFilterListbox* list = pane->GetValueList();
    if (list == nullptr || list->GetSafeHwnd() == nullptr) return false;
    for (int row = 0; row < list->GetElementCount(); ++row) {
      auto* value = dynamic_cast<CFTFVStringFilterItem*>(list->GetItemByIndex(row));
      // Rows that stand for no value are passed over, so an empty text cannot select them.
      if (value == nullptr || value->GetValue() == nullptr || value->IsNoValue()) continue;
      if (!sonvera::text::EqualsNoCase(view(value->GetKeyText()), view(text))) continue;
      list->SelectItemNotify(value, true, false);
      list->EnsureItemVisible(value);
      return true;
    }
    return false;
  }
  return false;
}

void CFTFVFilterDlg::ShowTooManyFiltersMessage(int maximum) {
  EnsureFilterDialogResources();
  wchar_t* format = nullptr;
  // With a buffer size of 0, LoadStringW returns a pointer into the resource itself. That text
  // need not end in a null, so it is copied with its length before being used as a format.
  const int length = ::LoadStringW(nullptr, IDS_TOO_MANY_FILTERS, reinterpret_cast<LPWSTR>(&format), 0);
  OvOSAL::OvString message;
  if (length > 0) message.Format(static_cast<const wchar_t*>(OvOSAL::OvString(format, length)), maximum);
  CBaseInformationDlg<>::ShowFromAnyThread(message, 0, MB_OK | MB_ICONINFORMATION, -1, this, nullptr);
}

void CFTFVFilterDlg::AddFilter() {
  const int maximum = GetMaximumFilters();
  // With no filters available the maximum is 0, so the message appears then too.
  if (m_nShownPanes >= maximum) {
    ShowTooManyFiltersMessage(maximum);
    return;
  }
  ++m_nShownPanes;
  LayoutPanes();
  // The buttons move from the pane that was last to the new one. Panes are emptied when they leave
  // the row, so the new one gives the core nothing until a kind is chosen; that is why
  // HandFiltersToCore is not called here.
  if (m_nShownPanes >= 2) m_panes[static_cast<size_t>(m_nShownPanes - 2)]->SetLast(false);
  CFTFVSingleFilterDlg* added = m_panes[static_cast<size_t>(m_nShownPanes - 1)];
  added->SetLast(true);
  added->OpenFilterCombo();
  NotifyFiltersChanged();
}

void CFTFVFilterDlg::RemoveFilter() {
  // The last remaining pane is never removed; the listeners are told and decide what follows.
  if (m_nShownPanes < 2) {
    CListenerAccu<IFTFVFilterDlgListener>::ForEachListener(
        [&](IFTFVFilterDlgListener* l) { l->OnLastFilterRemoved(); });
    return;
  }
  --m_nShownPanes;
  // After the decrement the count is the index of the pane that leaves: from three panes, pane 2
  // is emptied and pane 1 gets the buttons. Emptying it also frees its kind for the others.
  m_panes[static_cast<size_t>(m_nShownPanes)]->SetFilter(nullptr);
  HandFiltersToCore();
  LayoutPanes();
  m_panes[static_cast<size_t>(m_nShownPanes - 1)]->SetLast(true);
  NotifyFiltersChanged();
}

void CFTFVFilterDlg::OnFilterChosen(CFTFVSingleFilterDlg* pane, CFTFVFilterDefinition* definition) {
  if (definition == nullptr || pane == nullptr || !IsShownPane(pane)) return;
  CFTFVFilterDefinition* previous = pane->GetFilter();
  // Choosing the kind already shown must not disturb the core or the listeners.
  if (previous != nullptr && SameKind(previous, definition)) return;
  // SetFilter(nullptr) drops the pane's reference, which may be the last; this one keeps the
  // definition alive for the swap.
  if (previous != nullptr) previous->AddRef();
  pane->SetFilter(nullptr);
  CFTFVSingleFilterDlg* gaveUp = nullptr;
  for (CFTFVSingleFilterDlg* other : m_panes) {
    if (other == pane || !SameKind(other->GetFilter(), definition)) continue;
    // With artist in pane 0 and album in pane 1, choosing album in pane 0 moves artist to pane 1.
    // If pane 0 was empty, pane 1 ends up empty instead.
    other->SetFilter(previous);  // the two panes swap their kinds
    if (previous == nullptr) gaveUp = other;
  }
  pane->SetFilter(definition);
  if (previous != nullptr) previous->Release();
  // The core gets the new filters before the listeners run, so they find it up to date.
  HandFiltersToCore();
  NotifyFiltersChanged();
  // The pane that lost its kind asks for a new one, last of all, when the exchange is complete.
  if (gaveUp != nullptr && IsShownPane(gaveUp)) gaveUp->OpenFilterCombo();
}

std::vector<std::pair<int, int>> CFTFVFilterDlg::ComputePaneSpans(int width, int count, int spacing) {
  std::vector<std::pair<int, int>> spans;
  if (count <= 0) return spans;
  // Width 304, three panes and spacing 2 give (304 - 4) / 3 = 100 and the spans 0-100, 102-202 and
  // 204-304.
  const double paneWidth = (static_cast<double>(width) - static_cast<double>(count - 1) * spacing) / count;
  double position = 0;
  for (int i = 0; i < count; ++i) {
    // Each edge is rounded from the exact position, so errors do not add up: width 100 with three
    // panes and no spacing gives 0-33, 33-67 and 67-100.
    spans.emplace_back(static_cast<int>(position + 0.5), static_cast<int>(position + paneWidth + 0.5));
    position += paneWidth + spacing;
  }
  return spans;
}

void CFTFVFilterDlg::LayoutPanes() {
  if (GetSafeHwnd() == nullptr) return;
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  const std::vector<std::pair<int, int>> spans = ComputePaneSpans(client.right - client.left, m_nShownPanes, m_nSpacing);
  // All panes move in one step. DeferWindowPos may return a different handle, so its result
  // replaces the old one; if it is null, the panes still to come are placed one by one.
  HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_panes.size()));
  for (size_t i = 0; i < m_panes.size(); ++i) {
    HWND hwnd = m_panes[i]->GetSafeHwnd();
    if (hwnd == nullptr) continue;
    if (i < spans.size()) {
      const auto [left, right] = spans[i];
      const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
      if (batch != nullptr)
        batch = ::DeferWindowPos(batch, hwnd, nullptr, left, 0, right - left, client.bottom - client.top, flags);
      else
        ::SetWindowPos(hwnd, nullptr, left, 0, right - left, client.bottom - client.top, flags);
    } else {
      // Panes beyond the shown count are only hidden; their size is set when they are shown again.
      const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW;
      if (batch != nullptr)
        batch = ::DeferWindowPos(batch, hwnd, nullptr, 0, 0, 0, 0, flags);
      else
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, flags);
    }
  }
  if (batch != nullptr) ::EndDeferWindowPos(batch);
}

LRESULT CFTFVFilterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
  if (message == WM_SIZE) LayoutPanes();
  return result;
}
