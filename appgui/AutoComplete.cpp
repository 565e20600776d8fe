#include "appgui/AutoComplete.h"

#include <algorithm>
#include <cwctype>
#include <string>

#include "foundation/TextCase.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/GdiText.h"

using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvString;

CRegBOOL g_regcommon_AutoComplete(L"common", L"AutoComplete", 1, 0);

namespace {

// Enumerator index -> filter of the library view: artists, albums, genres,
// and all three.
constexpr int kKinds[4] = {1, 2, 0, -1};
constexpr int kVisibleRows = 8;
constexpr size_t kMaxSuggestions = 200;
const wchar_t kPopupClass[] = L"SonveraACPopup";

using sonvera::text::Lower;

// The word filter: the typed text begins the value or one of its words.
bool Matches(const std::wstring& value, const std::wstring& typed) {
  if (typed.empty()) return false;
  size_t at = 0;
  while (at < value.size()) {
    if (value.compare(at, typed.size(), typed) == 0) return true;
    const size_t separator = value.find_first_of(L" -/(", at);
    if (separator == std::wstring::npos) return false;
    at = separator + 1;
  }
  return false;
}

std::wstring WindowText(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

// ---- OvACEnumString -----------------------------------------------------------------

OvACEnumString::OvACEnumString(COvACManager* manager, int kind) : m_pManager(manager), m_nKind(kind) {}

HRESULT STDMETHODCALLTYPE OvACEnumString::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IEnumString)) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE OvACEnumString::AddRef() { return ++m_nRefs; }

ULONG STDMETHODCALLTYPE OvACEnumString::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void OvACEnumString::MarkForRefresh() {
  OvCriticalSectionLock lock(m_pManager->GetLock());
  m_bNeedsRefresh = true;
}

void OvACEnumString::RefreshIfNeeded() {
  if (!m_bNeedsRefresh) return;
  m_bNeedsRefresh = false;
  Refresh();
}

void OvACEnumString::Refresh() {
  if (m_nKind >= 0) {
    // The view copies its values while it holds its own lock: nothing here
    // points into its records, which it may drop at any time.
    std::vector<COvACValue> values;
    if (IOvACValueSource* source = m_pManager->GetValueSource()) source->CopyFilterValues(m_nKind, values);
    m_values = std::move(values);
    m_nLastCount = m_values.size();
    m_nCursor = 0;
    return;
  }
  size_t total = 0;
  for (int index = 0; index < 3; ++index) {
    OvACEnumString* single = m_pManager->GetEnumerator(index);
    single->Refresh();
    single->m_bNeedsRefresh = false;
    total += single->m_nLastCount;
  }
  // Rebuilt only when the number of values changed: a value replaced by
  // another keeps the old combined list until the count moves.
  if (total != m_nLastCount) {
    m_nLastCount = total;
    m_values.clear();
    for (int index = 0; index < 3; ++index) {
      const auto& part = m_pManager->GetEnumerator(index)->m_values;
      m_values.insert(m_values.end(), part.begin(), part.end());
    }
  }
  m_nCursor = 0;
}

HRESULT OvACEnumString::Next(ULONG count, LPOLESTR* out, ULONG* fetched) {
  if (out == nullptr) return E_INVALIDARG;
  OvCriticalSectionLock lock(m_pManager->GetLock());
  if (fetched != nullptr) *fetched = 0;
  for (ULONG i = 0; i < count; ++i) out[i] = nullptr;
  RefreshIfNeeded();
  if (m_nCursor >= m_values.size()) {
    m_nCursor = 0;
    return S_FALSE;
  }
  ULONG stored = 0;
  while (stored < count && m_nCursor < m_values.size()) {
    const COvACValue& value = m_values[m_nCursor++];
    if (value.count == 0) continue;
    const size_t bytes = (static_cast<size_t>(value.text.GetLength()) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (copy == nullptr) {
      if (fetched != nullptr) *fetched = stored;
      return E_FAIL;
    }
    std::copy_n(static_cast<const wchar_t*>(value.text), value.text.GetLength() + 1, copy);
    out[stored++] = copy;
  }
  if (fetched != nullptr) *fetched = stored;
  return stored == count ? S_OK : S_FALSE;
}

HRESULT OvACEnumString::Skip(ULONG count) {
  OvCriticalSectionLock lock(m_pManager->GetLock());
  RefreshIfNeeded();
  if (m_nCursor >= m_values.size() || m_nCursor + count >= m_values.size()) return S_FALSE;
  m_nCursor += count;
  return S_OK;
}

HRESULT OvACEnumString::Reset() {
  OvCriticalSectionLock lock(m_pManager->GetLock());
  m_nCursor = 0;
  return S_OK;
}

HRESULT OvACEnumString::Clone(OvACEnumString** out) {
  if (out == nullptr || *out != nullptr) return E_INVALIDARG;
  OvCriticalSectionLock lock(m_pManager->GetLock());
  auto* clone = new (std::nothrow) OvACEnumString(m_pManager, m_nKind);
  if (clone == nullptr) return E_FAIL;
  if (!m_values.empty()) clone->m_values = m_values;
  clone->m_nLastCount = m_nLastCount;
  *out = clone;
  return S_OK;
}

std::vector<COvACValue> OvACEnumString::GetValues() {
  OvCriticalSectionLock lock(m_pManager->GetLock());
  return m_values;
}

size_t OvACEnumString::GetCursor() {
  OvCriticalSectionLock lock(m_pManager->GetLock());
  return m_nCursor;
}

// ---- the suggestion pop-up ------------------------------------------------------------

struct COvACManager::TEdit {
  HWND edit = nullptr;
  WNDPROC previous = nullptr;
  int index = 0;
  bool useTab = false;
  bool refreshOnFocus = false;
  bool enabled = true;
  bool swallowChar = false;
  HWND popup = nullptr;
  std::vector<OvString> items;
  int selection = -1;
  int top = 0;
  int rowHeight = 16;
  std::wstring lastText;

  bool Shown() const { return popup != nullptr && ::IsWindowVisible(popup); }
  void Hide() {
    if (popup != nullptr) ::ShowWindow(popup, SW_HIDE);
    selection = -1;
  }
  void Destroy() {
    if (popup != nullptr) ::DestroyWindow(popup);
    popup = nullptr;
  }
  void Collect(OvACEnumString* list, const std::wstring& typed);
  void Update(OvACEnumString* list);
  void Show();
  void Move(int delta);
  void Pick(int row);
  void Paint(HDC dc);
};

void COvACManager::TEdit::Collect(OvACEnumString* list, const std::wstring& typed) {
  items.clear();
  const std::wstring wanted = Lower(typed.c_str());
  std::vector<std::wstring> seen;
  list->Reset();
  LPOLESTR batch[32];
  for (;;) {
    ULONG fetched = 0;
    const HRESULT hr = list->Next(32, batch, &fetched);
    for (ULONG i = 0; i < fetched; ++i) {
      const std::wstring lower = Lower(batch[i]);
      // Equal texts of different filters are listed once.
      if (items.size() < kMaxSuggestions && Matches(lower, wanted) &&
          std::find(seen.begin(), seen.end(), lower) == seen.end()) {
        seen.push_back(lower);
        items.emplace_back(batch[i]);
      }
      CoTaskMemFree(batch[i]);
    }
    if (hr != S_OK) break;
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const OvString& a, const OvString& b) { return Lower(a) < Lower(b); });
}

void COvACManager::TEdit::Update(OvACEnumString* list) {
  const std::wstring text = WindowText(edit);
  if (text == lastText) return;
  lastText = text;
  if (!enabled || list == nullptr || text.empty()) {
    Hide();
    return;
  }
  Collect(list, text);
  if (items.empty()) {
    Hide();
    return;
  }
  selection = -1;
  top = 0;
  Show();
}

void COvACManager::TEdit::Show() {
  if (popup == nullptr) {
    static const ATOM atom = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &COvACManager::PopupProc;
      wc.lpszClassName = kPopupClass;
      wc.hbrBackground = ::GetSysColorBrush(COLOR_WINDOW);
      return ::RegisterClassW(&wc);
    }();
    (void)atom;
    popup = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kPopupClass, L"",
                              WS_POPUP | WS_BORDER, 0, 0, 10, 10, ::GetAncestor(edit, GA_ROOT), nullptr, nullptr,
                              nullptr);
    if (popup == nullptr) return;
    ::SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (HDC dc = ::GetDC(edit)) {
      HGDIOBJ old = nullptr;
      if (auto font = reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0))) old = ::SelectObject(dc, font);
      SIZE size{};
      if (::GetTextExtentPoint32W(dc, L"Ag", 2, &size) && size.cy > 0) rowHeight = size.cy + 2;
      if (old != nullptr) ::SelectObject(dc, old);
      ::ReleaseDC(edit, dc);
    }
  }
  RECT r{};
  ::GetWindowRect(edit, &r);
  const int rows = std::min<int>(static_cast<int>(items.size()), kVisibleRows);
  ::SetWindowPos(popup, HWND_TOPMOST, r.left, r.bottom, r.right - r.left, rows * rowHeight + 2,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ::InvalidateRect(popup, nullptr, TRUE);
}

void COvACManager::TEdit::Move(int delta) {
  const int count = static_cast<int>(items.size());
  if (count == 0) return;
  int next = selection + delta;
  if (next < -1) next = count - 1;
  if (next >= count) next = -1;
  selection = next;
  if (selection >= 0 && selection < top) top = selection;
  if (selection >= top + kVisibleRows) top = selection - kVisibleRows + 1;
  ::InvalidateRect(popup, nullptr, TRUE);
}

void COvACManager::TEdit::Pick(int row) {
  if (row < 0 || row >= static_cast<int>(items.size())) return;
  const OvString text = items[static_cast<size_t>(row)];
  Hide();
  lastText = static_cast<const wchar_t*>(text);
  ::SetWindowTextW(edit, text);
  ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(text.GetLength()), text.GetLength());
}

void COvACManager::TEdit::Paint(HDC dc) {
  RECT client{};
  ::GetClientRect(popup, &client);
  ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = nullptr;
  if (auto font = reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0))) old = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  for (int row = 0; row < kVisibleRows && top + row < static_cast<int>(items.size()); ++row) {
    RECT line{client.left, row * rowHeight, client.right, (row + 1) * rowHeight};
    const bool selected = top + row == selection;
    if (selected) ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    line.left += 3;
    const OvString& text = items[static_cast<size_t>(top + row)];
    ::DrawTextW(dc, text, text.GetLength(), &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (old != nullptr) ::SelectObject(dc, old);
}

LRESULT CALLBACK COvACManager::PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* entry = reinterpret_cast<TEdit*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // the edit keeps the focus
    case WM_LBUTTONDOWN:
      if (entry != nullptr) entry->Pick(entry->top + static_cast<short>(HIWORD(lParam)) / entry->rowHeight);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (entry != nullptr) entry->Paint(dc);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_NCDESTROY:
      // The owner's destruction takes the pop-up with it, before the edit
      // (a child) is told: forget the handle so it is never used again.
      if (entry != nullptr && entry->popup == hwnd) entry->popup = nullptr;
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- COvACManager -----------------------------------------------------------------------

COvACManager::COvACManager() {
  for (int i = 0; i < 4; ++i) m_enumerators[i] = new OvACEnumString(this, kKinds[i]);
}

COvACManager::~COvACManager() {
  while (!m_edits.empty()) Remove(m_edits.begin()->first);
  for (auto*& list : m_enumerators) {
    list->Release();
    list = nullptr;
  }
}

void COvACManager::SetValueSource(IOvACValueSource* source) {
  OvCriticalSectionLock lock(m_lock);
  m_pSource = source;
  for (auto* list : m_enumerators) list->m_bNeedsRefresh = true;
}

OvACEnumString* COvACManager::GetEnumerator(int index) const {
  return index >= 0 && index < 4 ? m_enumerators[index] : nullptr;
}

bool COvACManager::IsAttached(HWND edit) const { return m_edits.count(edit) != 0; }

void COvACManager::AttachAutoComplete(HWND edit, int index, bool useTab, bool refreshOnFocus) {
  if (!g_regcommon_AutoComplete || edit == nullptr || !::IsWindow(edit) || IsAttached(edit)) return;
  OvACEnumString* list = GetEnumerator(index);
  if (list == nullptr) return;
  list->MarkForRefresh();
  auto* entry = new TEdit;
  entry->edit = edit;
  entry->index = index;
  entry->useTab = useTab;
  entry->refreshOnFocus = refreshOnFocus;
  entry->lastText = WindowText(edit);
  entry->previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&COvACManager::EditProc)));
  m_edits[edit] = entry;
}

void COvACManager::Remove(HWND edit) {
  auto it = m_edits.find(edit);
  if (it == m_edits.end()) return;
  TEdit* entry = it->second;
  m_edits.erase(it);
  if (::IsWindow(edit)) ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry->previous));
  entry->Destroy();
  delete entry;
}

void COvACManager::DetachAutoComplete(HWND edit) { Remove(edit); }

void COvACManager::EnableAutoComplete(HWND edit, bool enable) {
  auto it = m_edits.find(edit);
  if (it == m_edits.end()) return;
  it->second->enabled = enable;
  if (!enable) it->second->Hide();
}

HWND COvACManager::GetPopup(HWND edit) const {
  auto it = m_edits.find(edit);
  return it != m_edits.end() && it->second->Shown() ? it->second->popup : nullptr;
}

std::vector<OvString> COvACManager::GetSuggestions(HWND edit) const {
  auto it = m_edits.find(edit);
  return it != m_edits.end() && it->second->Shown() ? it->second->items : std::vector<OvString>{};
}

int COvACManager::GetSelection(HWND edit) const {
  auto it = m_edits.find(edit);
  return it != m_edits.end() && it->second->Shown() ? it->second->selection : -1;
}

LRESULT CALLBACK COvACManager::EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  COvACManager* self = PeekInstance();
  auto it = self != nullptr ? self->m_edits.find(hwnd) : decltype(self->m_edits)::iterator{};
  if (self == nullptr || it == self->m_edits.end()) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  TEdit* entry = it->second;
  const WNDPROC previous = entry->previous;

  switch (message) {
    case WM_DESTROY:
      self->Remove(hwnd);
      return ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
    case WM_SETFOCUS:
      if (entry->refreshOnFocus) self->GetEnumerator(entry->index)->MarkForRefresh();
      break;
    case WM_KILLFOCUS:
      entry->Hide();
      break;
    case WM_GETDLGCODE:
      // While the pop-up is open, Enter, Escape and Tab belong to it.
      if (entry->Shown()) return ::CallWindowProcW(previous, hwnd, message, wParam, lParam) | DLGC_WANTALLKEYS;
      break;
    case WM_KEYDOWN:
      if (entry->Shown()) {
        switch (wParam) {
          case VK_DOWN: entry->Move(1); return 0;
          case VK_UP: entry->Move(-1); return 0;
          case VK_TAB:
            if (!entry->useTab) break;
            entry->Move(::GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
            entry->swallowChar = true;
            return 0;
          case VK_ESCAPE:
            entry->Hide();
            entry->swallowChar = true;
            return 0;
          case VK_RETURN:
            if (entry->selection < 0) {
              entry->Hide();
              break;
            }
            entry->Pick(entry->selection);
            entry->swallowChar = true;
            return 0;
          default: break;
        }
      }
      break;
    case WM_CHAR:
      if (entry->swallowChar && (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB)) {
        entry->swallowChar = false;
        return 0;
      }
      break;
    default:
      break;
  }
  const LRESULT result = ::CallWindowProcW(previous, hwnd, message, wParam, lParam);
  switch (message) {
    case WM_CHAR: case WM_PASTE: case WM_CUT: case WM_CLEAR: case WM_UNDO: case WM_KEYUP: {
      // The map may have changed inside the edit's own handling.
      auto again = self->m_edits.find(hwnd);
      if (again != self->m_edits.end()) again->second->Update(self->GetEnumerator(again->second->index));
      break;
    }
    default:
      break;
  }
  return result;
}
