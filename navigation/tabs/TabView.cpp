/*
 * Moves a page through the browse history, builds its status text, colours its status line, and
 * sets up the header columns of its lists. The back and forward buttons reach one shared Step,
 * which takes an entry from the owner's history and gives it back to the owner to browse. Splitter
 * clicks travel outward to the ITabView listeners, while the box's state is set from outside
 * through separate calls. Status line colours are read from the layout file at the first colour
 * request and kept, with their brush, for the life of the page.
 */
#include "navigation/tabs/TabView.h"

#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/BrowseFileInfo.h"
#include "appgui/BrowseHistoryList.h"
#include "appgui/JorvoBaseListbox.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/OvBaseListbox.h"
#include "config/IniFile.h"
#include "config/CRMCounterMaps.h"
#include "config/TextFormat.h"
#include "mainwindow/JorvoMain.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/HeadCtrlEx.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CTabView::IDS_SIDE_PANE_BUTTON, L"Empfehlungen"},
    {CTabView::IDS_SIDE_PANE_MENU, L"Empfehlungen..."},
    {CTabView::IDS_STATUS_TITLES, L"Titel"},
    {CTabView::IDS_STATUS_SEPARATOR, L"  /  "},
};

// The id of the list the main controller has active; 0 before it exists.
int ActivePlaylistId() { return CJorvoMain::IsCreated() ? CJorvoMain::GetInstance()->GetActivePlaylistId() : 0; }

}  // namespace

// The range entry works because the two splitter ids are neighbours, 6974 and 6975. Giving one of
// them an id elsewhere would need a separate entry.
BEGIN_MESSAGE_MAP(CTabView, CMasterTab)
  ON_COMMAND(CTabView::IDC_BTN_BACK, OnBack)
  ON_COMMAND(CTabView::IDC_BTN_FORWARD, OnForward)
  ON_COMMAND_RANGE(CTabView::IDC_CHK_SPLITTER_1, CTabView::IDC_CHK_SPLITTER_2, OnSplitterCheck)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CTabView::RegisterResources() {
  // The static flag is shared by all pages, so the table is registered once per process however
  // many pages load texts.
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

OvOSAL::OvString CTabView::LoadPageText(UINT id) {
  RegisterResources();
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself in `text`
  // and returns its length. That text has no terminator, so the length must bound the copy:
  // "Titel" gives 5, and exactly 5 characters go into the wstring.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return OvOSAL::OvString();
  return OvOSAL::OvString(std::wstring(text, static_cast<size_t>(length)).c_str());
}

CTabView::CTabView(IBrowseHistoryListener* owner, UINT templateId, CWnd* parent)
    : CMasterTab(templateId, parent), m_pOwner(owner) {
  // Default captions; a derived page that calls SetSidePaneCaptions in its own constructor runs
  // later and replaces both.
  SetSidePaneCaptions(IDS_SIDE_PANE_BUTTON, IDS_SIDE_PANE_MENU);
}

CTabView::~CTabView() {
  // OnCtlColor returns this brush without giving it up, so the page frees it here.
  if (m_statusBrush != nullptr) ::DeleteObject(m_statusBrush);
}

namespace {
// The status line's control id on the pages that place one.
constexpr int kStatusLineId = 6998;
constexpr const wchar_t* kStatusLineSection = L"IDC_STC_STATUS_BAR";
}  // namespace

bool CTabView::StatusLineLook(COLORREF* text, COLORREF* ground) {
  // The flag is set before the read, so a layout without the colours is not opened again at every
  // WM_CTLCOLOR. The outputs are then 0 and the result stays false.
  if (!m_statusLookRead) {
    m_statusLookRead = true;
    COLORREF foreground = 0, background = 0;
    if (ReadLayoutColours(kStatusLineSection, &foreground, &background)) {
      m_statusText = foreground;
      m_statusGround = background;
      m_statusBrush = ::CreateSolidBrush(m_statusGround);
      m_hasStatusLook = m_statusBrush != nullptr;
    }
  }
  *text = m_statusText;
  *ground = m_statusGround;
  return m_hasStatusLook;
}

// Both keys must be read before either output is written, so the caller's values stay untouched on
// false. The mask keeps the 24 colour bits of a COLORREF: 0x01102030 becomes 0x102030.
bool CTabView::ReadLayoutColours(const wchar_t* section, COLORREF* text, COLORREF* ground) const {
  const wchar_t* layout = GetLayoutFileName();
  if (layout == nullptr || layout[0] == 0 || section == nullptr) return false;
  const std::wstring path = std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(GetSkinSubFolder()))) + layout;
  COVIniFile ini(path.c_str());
  COLORREF foreground = 0, background = 0;
  if (!ini.IsLoaded() || !COvBaseListbox_Jorvo::ReadSkinColour(&ini, section, L"textColor", &foreground) ||
      !COvBaseListbox_Jorvo::ReadSkinColour(&ini, section, L"backgroundColor", &background))
    return false;
  *text = foreground & 0xFFFFFF;
  *ground = background & 0xFFFFFF;
  return true;
}

HBRUSH CTabView::OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
  COLORREF text = 0, ground = 0;
  if (type == CTLCOLOR_STATIC && dc != nullptr && wnd != nullptr && wnd->GetDlgCtrlID() == kStatusLineId &&
      StatusLineLook(&text, &ground)) {
    dc->SetTextColor(text);
    // SetBkColor covers the ground behind the letters and the returned brush covers the rest of
    // the control, so both need the same colour.
    dc->SetBkColor(ground);
    return m_statusBrush;
  }
  return CMasterTab::OnCtlColor(dc, wnd, type);
}

void CTabView::SetSidePaneCaptions(UINT buttonText, UINT menuText) {
  m_strSidePaneButton = LoadPageText(buttonText);
  m_strSidePaneMenu = LoadPageText(menuText);
}

BOOL CTabView::OnInitDialog() { return CMasterTab::OnInitDialog(); }

const wchar_t* CTabView::GetLayoutFileName() const {
  // GetLayoutFile returns a temporary, so the text is kept in a member for the returned pointer to
  // outlive this call. The next call overwrites it, so callers should not hold the pointer.
  m_strLayoutFile = GetLayoutFile();
  return m_strLayoutFile.IsEmpty() ? nullptr : static_cast<const wchar_t*>(m_strLayoutFile);
}

void CTabView::RegisterControls() {
  RegisterControl(L"IDC_BTN_BACK", IDC_BTN_BACK, &m_btnBack, this);
  RegisterControl(L"IDC_BTN_FORWARD", IDC_BTN_FORWARD, &m_btnForward, this);
  RegisterControl(L"IDC_STC_BACK", IDC_STC_BACK, nullptr, this);
  RegisterControl(L"IDC_STC_FORWARD", IDC_STC_FORWARD, nullptr, this);
  RegisterControl(L"IDC_CHK_SPLITTER_1", IDC_CHK_SPLITTER_1, nullptr, this);
  RegisterControl(L"IDC_CHK_SPLITTER_2", IDC_CHK_SPLITTER_2, nullptr, this);
}

// dynamic_cast passes null through, so a page without a list box gives null just as a list box
// that is no content view does.
CContentView* CTabView::GetContentView() { return dynamic_cast<CContentView*>(GetListbox(GetListId())); }

// ---- history ----

bool CTabView::AddToHistory(CBrowseFileInfo* entry) {
  CBrowseHistoryList* history = m_pOwner != nullptr ? m_pOwner->GetHistory() : nullptr;
  if (history == nullptr) return false;
  return history->Add(entry);
}

// Without a step to peek at, `text` is left as it was; a step with an empty name clears it and
// still returns false.
bool CTabView::GetHistoryText(bool previous, OvOSAL::OvString& text) {
  CBrowseHistoryList* history = m_pOwner != nullptr ? m_pOwner->GetHistory() : nullptr;
  if (history == nullptr) return false;
  OvOSAL::OvString name;
  if (!history->PeekStepName(previous, &name)) return false;
  text = name;
  return !text.IsEmpty();
}

char CTabView::GoBack() {
  // Counted before the step, so a click that finds nothing to go back to counts as well.
  g_crmSourceHistory_GoBack++;
  return Step(true);
}

char CTabView::GoForward() {
  g_crmSourceHistory_GoForward++;
  return Step(false);
}

char CTabView::Step(bool back) {
  CBrowseHistoryList* history = m_pOwner != nullptr ? m_pOwner->GetHistory() : nullptr;
  // A null owner ends here too, which is why the Browse call below needs no check of its own.
  if (history == nullptr) return 0;
  CBrowseFileInfo* entry = history->Step(back);
  if (entry == nullptr) return 0;
  // Browsing may change the history (and drop this entry from it).
  entry->AddRef();
  m_pOwner->Browse(entry);
  entry->Release();
  return 1;
}

// ---- commands ----

void CTabView::OnBack() { GoBack(); }

void CTabView::OnForward() { GoForward(); }

void CTabView::OnSplitterCheck(UINT id) { OnSplitterCheckClicked(id); }

void CTabView::OnSplitterCheckClicked(UINT id) {
  // A direct call with an id other than 6974 is reported to the listeners as the second box.
  const bool first = id == IDC_CHK_SPLITTER_1;
  // The whole round holds the list's lock.
  CListenerAccu<ITabView>::CGuardedWalk walk(*this);
  for (ITabView* listener : walk) listener->OnSplitterCheckClicked(first);
}

// ---- splitter check boxes ----

void CTabView::ShowSplitterCheck(bool show, bool which) {
  HWND box = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), which ? IDC_CHK_SPLITTER_1 : IDC_CHK_SPLITTER_2)
                                      : nullptr;
  if (box != nullptr) ::ShowWindow(box, show ? SW_SHOWNORMAL : SW_HIDE);
}

void CTabView::SetSplitterCheck(bool checked, bool which) {
  HWND box = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), which ? IDC_CHK_SPLITTER_1 : IDC_CHK_SPLITTER_2)
                                      : nullptr;
  // BM_SETCHECK changes the mark without sending BN_CLICKED, so a box set from code does not come
  // back through OnSplitterCheckClicked.
  if (box != nullptr) ::SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- status text ----

OvOSAL::OvString CTabView::BuildStatusText(CJorvoBaseListbox* list) {
  int folders = 0, files = 0, selectedFiles = 0;
  ULONGLONG totalSize = 0, selectedSize = 0, totalLength = 0;
  if (list == nullptr || !list->GetItemStatistics(&folders, &files, &selectedFiles, &totalSize, &selectedSize,
                                                  &totalLength))
    return OvOSAL::OvString();
  // A length of 0 makes FormatStatusText leave the duration out. Either the active list or the
  // page itself can mark the content as portable.
  if (ActivePlaylistId() == kListIdPortable || IsPortableView()) totalLength = 0;
  return FormatStatusText(files > 0 ? static_cast<unsigned>(files) : 0u, totalSize, totalLength);
}

// Each part brings its own separator in front, so a missing one leaves no gap: 3 files with no
// duration but a size read "3 Titel  /  " and the size. With a count of 0 the text stops at "0
// Titel", whatever the totals say.
OvOSAL::OvString CTabView::FormatStatusText(unsigned count, ULONGLONG totalSize, ULONGLONG totalDuration) {
  OvOSAL::OvString text;
  text.Format(L"%u %s", count, static_cast<const wchar_t*>(LoadPageText(IDS_STATUS_TITLES)));
  if (count == 0) return text;
  const OvOSAL::OvString separator = LoadPageText(IDS_STATUS_SEPARATOR);
  if (totalDuration != 0) {
    text += separator;
    text += FormatDuration(totalDuration, 6, 2);
  }
  if (totalSize > 0) {
    text += separator;
    text += FormatByteSize(totalSize, 0, 3, -1);
  }
  return text;
}

// ---- list columns ----

void CTabView::AddListColumns(CJorvoBaseListbox* list, const ListColumn* columns, size_t count) {
  if (list == nullptr || list->GetView() == nullptr) return;
  COV_OVTLCView* view = list->GetView();
  for (size_t i = 0; i < count; ++i) {
    const ListColumn& c = columns[i];
    CString caption;
    // The column table is asked first; the fallback steps in when it fails or answers with an
    // empty caption.
    if ((!CListColumnTable::Instance().GetHeaderText(caption, c.kind) || caption.IsEmpty()) && c.fallback != nullptr)
      caption = c.fallback;
    wchar_t text[64] = {};
    // At most 63 characters are copied into the zeroed array, so the last one stays a terminator.
    // A caption of 80 characters loses its last 17.
    wcsncpy(text, static_cast<const wchar_t*>(caption), 63);
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
    column.cxy = c.width;
    column.pszText = text;
    column.cchTextMax = 64;
    column.lParam = c.kind;
    // Inserting at the current count appends, and the count is read anew for each column, which
    // keeps the array's order.
    view->InsertColumn(view->GetHeaderItemCount(), &column);
  }
}

// Call this before AddListColumns: columns are deleted from the end until one is left, so those
// appended earlier would go too. A header of 4 columns loses indexes 3, 2 and 1, and index 0 is
// then narrowed to width 0.
void CTabView::UseFlatColumns(CJorvoBaseListbox* list) {
  if (list == nullptr || list->GetView() == nullptr) return;
  COV_OVTLCView* view = list->GetView();
  if (CJorvoOVTLCView* jorvo = list->GetJorvoView()) jorvo->SetFlatColumns(true);
  while (view->GetHeaderItemCount() > 1) view->DeleteColumn(view->GetHeaderItemCount() - 1);
  // A header that had no columns at all arrives here with 0, and there is nothing to hide.
  if (view->GetHeaderItemCount() != 1) return;
  if (CHeadCtrlEx* header = view->GetHeader()) header->SetColumnWidthLimits(0, 0, 0);
  HDITEMW first{};
  first.mask = HDI_WIDTH;
  first.cxy = 0;
  view->SetHeaderItem(0, &first);
}
