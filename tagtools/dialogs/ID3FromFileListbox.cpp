/*
 * Shows files as rows and tag kinds as columns, and lets the user edit, copy, paste and format the
 * values. The user's changes are kept as corrections or format types; each row then works out its
 * texts again through ApplyPattern with the shared m_pAnalysis. Changes to the pattern or to the
 * set of rows are not made here but sent as messages to the dialog given to LoadSkin. Column
 * widths are shared by the lists of the process: they are read with the first list, taken from the
 * header before columns are rebuilt, and written in OnDestroy.
 */
#include "tagtools/dialogs/ID3FromFileListbox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "appgui/ColumnEditDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/Messages.h"
#include "skin/treelist/TreeListView.h"

namespace {

// Section of the user's program ini that holds the format types and the column layout;
// LoadSettings and StoreSettings must use the same keys in it.
constexpr const wchar_t* kSettingsSection = L"ID3TagFromNamesDlg";

// When set, TrackMenu hands it the finished menu instead of showing it; null means the real popup
// menu.
std::atomic<CID3FromFileListbox::MenuTracker> g_menuTracker{nullptr};
// When set, ShowFormatMenu takes the type from it and builds no menu at all.
std::atomic<CID3FromFileListbox::FormatChooser> g_formatChooser{nullptr};

// The remembered column widths (0: none yet), shared by every list.
int g_widths[ec_Count] = {};
// Set by the first LoadSettings that finds a configuration manager. Later lists then keep the
// widths and format types in memory instead of reading older ones from the ini.
bool g_settingsLoaded = false;

// The built-in colours of the kinds: text, background, second background.
const CID3FromFileListbox::SKindColours kDefaultColours[ec_Count] = {
    {RGB(0, 0, 0), RGB(90, 90, 90), RGB(200, 200, 200)},    {RGB(0, 0, 0), RGB(255, 214, 140), RGB(255, 240, 210)},
    {RGB(0, 0, 0), RGB(160, 210, 255), RGB(220, 238, 255)}, {RGB(0, 0, 0), RGB(170, 235, 170), RGB(225, 248, 225)},
    {RGB(0, 0, 0), RGB(255, 180, 180), RGB(255, 225, 225)}, {RGB(0, 0, 0), RGB(225, 200, 255), RGB(243, 233, 255)},
    {RGB(0, 0, 0), RGB(255, 255, 150), RGB(255, 255, 215)}, {RGB(0, 0, 0), RGB(180, 240, 240), RGB(228, 250, 250)},
    {RGB(0, 0, 0), RGB(240, 200, 170), RGB(250, 232, 220)}, {RGB(0, 0, 0), RGB(210, 210, 160), RGB(237, 237, 215)},
    {RGB(0, 0, 0), RGB(200, 220, 190), RGB(232, 242, 228)}, {RGB(0, 0, 0), RGB(230, 190, 220), RGB(246, 230, 242)},
};

// The format menu's commands and their format types, in menu order.
struct SFormatItem {
  UINT command;
  int type;
  const wchar_t* text;
};
constexpr SFormatItem kFormatItems[] = {
    {32979, eFormatCapitalizeWords, L"Wortanf\u00e4nge gro\u00dfschreiben"},
    {32986, eFormatFirstCapital, L"Nur ersten Buchstaben gro\u00dfschreiben"},
    {32980, eFormatLower, L"Alle W\u00f6rter kleinschreiben"},
    {32981, eFormatUpper, L"Alle W\u00f6rter gro\u00dfschreiben"},
    {32982, eFormatSpacesOnly, L"Nur Leerr\u00e4ume optimieren"},
    {32983, eFormatNone, L"Keine Formatierung"},
};
// Stands beside the format types as a menu result. It differs from -1, which means nothing was
// chosen, so it has to be tested before negative results are dropped.
constexpr int kMoreOptions = -2;

// The short sign of a format type in the header's icon.
const wchar_t* FormatSign(int type) {
  switch (type) {
    case eFormatCapitalizeWords: return L"Aa";
    case eFormatLower: return L"aa";
    case eFormatUpper: return L"AA";
    case eFormatFirstCapital: return L"A.";
    case eFormatSpacesOnly: return L"a_";
    default: return L"--";
  }
}

// Needs an existing configuration manager; both callers check for one first.
COVIniFile ProgramIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

// Null for a null item and for items of another class, so callers test the result instead of the
// item.
CID3FromFileListboxItem* RowOf(COV_OVTLCViewItem* item) { return dynamic_cast<CID3FromFileListboxItem*>(item); }

// "r,g,b" of a skin key, or the fallback.
COLORREF SkinColour(COVIniFile& ini, const wchar_t* section, const wchar_t* key, COLORREF fallback) {
  COLORREF colour = 0;
  // The mask keeps the three colour bytes and drops whatever the reader left in the top byte.
  return COvBaseListbox_Jorvo::ReadSkinColour(&ini, section, key, &colour) ? (colour & 0xFFFFFF) : fallback;
}

// Draws one line per pixel row, mixing the colours by y / h. With red going from 250 to 205 over
// 14 rows, row 7 gets 250 - 45 * 7 / 14 = 228. The bottom colour itself is never quite reached, as
// y stops at h - 1.
void FillGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
  // At least 1, so a rectangle without height cannot lead to a division by zero.
  const int h = std::max<int>(1, r.bottom - r.top);
  for (int y = 0; y < h; ++y) {
    const COLORREF c = RGB(GetRValue(top) + (GetRValue(bottom) - GetRValue(top)) * y / h,
                           GetGValue(top) + (GetGValue(bottom) - GetGValue(top)) * y / h,
                           GetBValue(top) + (GetBValue(bottom) - GetBValue(top)) * y / h);
    HBRUSH brush = ::CreateSolidBrush(c);
    RECT line{r.left, r.top + y, r.right, r.top + y + 1};
    ::FillRect(dc, &line, brush);
    ::DeleteObject(brush);
  }
}

// The hollow stock brush leaves the inside as painted, so the frame can go over a finished
// gradient or text. The old objects are selected back before the pen is deleted, as GDI does not
// free a pen that is still in use.
void RoundFrame(HDC dc, const RECT& r, COLORREF colour) {
  HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldPen = ::SelectObject(dc, pen);
  HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
  ::RoundRect(dc, r.left, r.top, r.right, r.bottom, 3, 3);
  ::SelectObject(dc, oldBrush);
  ::SelectObject(dc, oldPen);
  ::DeleteObject(pen);
}

// The in-place editor of a kind's cell: an edit without client edge, digits
// only for track number and year.
class CTagFromNColumnEditDlg : public CColumnEditDlg {
 public:
  CTagFromNColumnEditDlg(CID3FromFileListbox& list, CID3FromFileListboxItem* row, int kind, const RECT& cell,
                         CWnd* parent)
      : CColumnEditDlg(cell, parent), m_list(list), m_pRow(row), m_nKind(kind) {
    // The editor is modeless, so the row may leave the list while it is open; the reference keeps
    // the row valid until the destructor.
    m_pRow->AddRef();
  }
  ~CTagFromNColumnEditDlg() override { m_pRow->Release(); }

 protected:
  // Fills the edit from the row's current value and hands back the edit's own window rectangle, in
  // screen coordinates.
  void PrepareEditor(RECT& rect) override {
    m_pActive = &m_edit;
    m_edit.ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    if (m_nKind == ec_Track || m_nKind == ec_Year) m_edit.ModifyStyle(0, ES_NUMBER);
    m_edit.SetWindowText(CString(m_pRow->GetValue(m_nKind).c_str()));
    m_edit.GetWindowRect(&rect);
  }
  // Passes the text on without checking it; CommitCell decides whether it is a change at all.
  void ApplyEdit() override {
    CString text;
    m_edit.GetWindowText(text);
    m_list.CommitCell(m_pRow, m_nKind, static_cast<const wchar_t*>(text));
  }

 private:
  // A plain reference, unlike the counted row: the list has to outlive the editor.
  CID3FromFileListbox& m_list;
  CID3FromFileListboxItem* m_pRow;  // counted
  int m_nKind;
};

}  // namespace

// ---- colours and settings ----------------------------------------------------

CID3FromFileListbox::SKindColours CID3FromFileListbox::GetKindColours(int kind) {
  // A kind out of range gets the colours of entry 0, so the table is never read past its ends.
  return kDefaultColours[kind >= 0 && kind < ec_Count ? kind : 0];
}

CID3FromFileListbox::CID3FromFileListbox() {
  // The rows keep the dialog's order until a header sorts them.
  m_sortColumn = -1;
  // Each list works on its own copy, so the colours LoadSkin reads change this list and leave the
  // built-in table alone.
  std::copy(std::begin(kDefaultColours), std::end(kDefaultColours), m_colours);
  // Both selection sets hold the frame colour first, then the top and the bottom of the gradient;
  // DrawItem relies on this order.
  m_selected[0] = RGB(90, 120, 180);
  m_selected[1] = RGB(225, 233, 248);
  m_selected[2] = RGB(190, 205, 235);
  m_focused[0] = RGB(40, 70, 150);
  m_focused[1] = RGB(210, 222, 246);
  m_focused[2] = RGB(165, 185, 230);
  m_headerFont.lfHeight = 11;
  m_headerFont.lfWeight = FW_NORMAL;
  wcsncpy_s(m_headerFont.lfFaceName, LF_FACESIZE, L"Tahoma", _TRUNCATE);
  LoadSettings();
}

CID3FromFileListbox::~CID3FromFileListbox() {
  // OnDestroy normally has done this already and set the pointer to null; this covers a list whose
  // window part was never torn down.
  if (m_pListenedHeader != nullptr) m_pListenedHeader->RemoveListener(static_cast<IOVHeadCtrlListener*>(this));
}

// Runs once per process. Without a configuration manager the flag stays unset, so a list created
// later tries again.
void CID3FromFileListbox::LoadSettings() {
  if (g_settingsLoaded || OvConfigurationManager::GetInstance() == nullptr) return;
  g_settingsLoaded = true;
  COVIniFile ini = ProgramIni();
  // The keys count from 0 but the kinds from 1, because kind 0 has no format type: "FormatType_0"
  // belongs to kind 1. StoreSettings uses the same shift, and a missing key gives type 1.
  for (int k = 0; k < ec_Count - 1; ++k) {
    wchar_t key[32];
    std::swprintf(key, 32, L"FormatType_%d", k);
    SetTagFormatType(k + 1, ini.GetInt(kSettingsSection, key, 1));
  }
  ParseColumnLayout(static_cast<const wchar_t*>(ini.GetString(kSettingsSection, L"ColumnLayout", L"")));
}

// Mirrors LoadSettings key by key; nothing reaches the ini before the Save at the end.
void CID3FromFileListbox::StoreSettings() {
  if (OvConfigurationManager::GetInstance() == nullptr) return;
  COVIniFile ini = ProgramIni();
  for (int k = 0; k < ec_Count - 1; ++k) {
    wchar_t key[32];
    std::swprintf(key, 32, L"FormatType_%d", k);
    ini.WriteInt(kSettingsSection, key, GetTagFormatType(k + 1));
  }
  ini.WriteString(kSettingsSection, L"ColumnLayout", FormatColumnLayout().c_str());
  ini.Save();
}

// Writes pairs of kind and width and leaves out kinds without a remembered width. Width 120 for
// kind 1 and 80 for kind 3 give "1,120,3,80", which ParseColumnLayout reads back.
std::wstring CID3FromFileListbox::FormatColumnLayout() {
  std::wstring text;
  for (int kind = 0; kind < ec_Count; ++kind) {
    if (g_widths[kind] <= 0) continue;
    if (!text.empty()) text += L',';
    text += std::to_wstring(kind) + L',' + std::to_wstring(g_widths[kind]);
  }
  return text;
}

// Collects the numbers first and pairs them afterwards. From "1,120,3,80,5" kind 1 gets 120 and
// kind 3 gets 80; the lone 5 has no partner and is dropped.
void CID3FromFileListbox::ParseColumnLayout(const std::wstring& text) {
  std::vector<long> numbers;
  const wchar_t* p = text.c_str();
  while (*p != 0) {
    if (*p == L',' || std::iswspace(*p)) {
      ++p;
      continue;
    }
    wchar_t* end = nullptr;
    const long n = std::wcstol(p, &end, 10);
    if (end == p) break;  // not a number: the rest is ignored
    numbers.push_back(n);
    p = end;
  }
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    const long kind = numbers[i], width = numbers[i + 1];
    // A pair with an unknown kind or a width outside 1..9999 is skipped on its own; the pairs
    // after it still count.
    if (kind >= 0 && kind < ec_Count && width > 0 && width < 10000) g_widths[kind] = int(width);
  }
}

int CID3FromFileListbox::GetRememberedWidth(int kind) {
  if (kind < 0 || kind >= ec_Count) return 0;
  // A stored 0 means the column was never sized, so the kind's standard width is used.
  return g_widths[kind] > 0 ? g_widths[kind] : TagKindInfo(kind).width;
}

// Ties the list to its dialog and then reads the skin's colours. The dialog is stored before the
// early returns, so messages reach it even when no skin file exists.
void CID3FromFileListbox::LoadSkin(const wchar_t* skinFile, HWND dialog) {
  m_hDialog = dialog;
  SetNotifyWindow(dialog != nullptr ? CWnd::FromHandle(dialog) : nullptr);
  if (skinFile == nullptr || *skinFile == 0) return;
  const DWORD attributes = ::GetFileAttributesW(skinFile);
  // Without the file the built-in look stays.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  COVIniFile ini(skinFile);
  for (int kind = 0; kind < ec_Count; ++kind) {
    const std::wstring key = TagKindInfo(kind).key;
    // The current colour is the fallback for each key, so a skin may define just some of them. A
    // kind has three keys: its name alone for the text, with "_bk" for the background and with
    // "_bkt" for the second one.
    m_colours[kind].main = SkinColour(ini, L"TagColors", key.c_str(), m_colours[kind].main);
    m_colours[kind].back = SkinColour(ini, L"TagColors", (key + L"_bk").c_str(), m_colours[kind].back);
    m_colours[kind].back2 = SkinColour(ini, L"TagColors", (key + L"_bkt").c_str(), m_colours[kind].back2);
  }
  m_selected[0] = SkinColour(ini, L"Header", L"SelectedFrame", m_selected[0]);
  m_selected[1] = SkinColour(ini, L"Header", L"SelectedStart", m_selected[1]);
  m_selected[2] = SkinColour(ini, L"Header", L"SelectedStop", m_selected[2]);
  m_focused[0] = SkinColour(ini, L"Header", L"SelectedFocusFrame", m_focused[0]);
  m_focused[1] = SkinColour(ini, L"Header", L"SelectedFocusStart", m_focused[1]);
  m_focused[2] = SkinColour(ini, L"Header", L"SelectedFocusStop", m_focused[2]);
  m_frameColour = SkinColour(ini, L"DefColors", L"AllFrames", m_frameColour);
}

// ---- columns -------------------------------------------------------------------

void CID3FromFileListbox::AttachHeader() {
  // Moves the listener registration to the view's present header. The same header is left alone,
  // so repeated calls from BuildColumns do not register the list twice.
  CHeadCtrlEx* header = m_pView != nullptr ? m_pView->GetHeader() : nullptr;
  if (header == m_pListenedHeader) return;
  if (m_pListenedHeader != nullptr) m_pListenedHeader->RemoveListener(static_cast<IOVHeadCtrlListener*>(this));
  m_pListenedHeader = header;
  if (header != nullptr) header->AddListener(static_cast<IOVHeadCtrlListener*>(this));
}

// Rebuilds the columns in a fixed order: the hidden one, the name, the pattern's kinds in pattern
// order, then kinds that only rows still hold. Pattern kinds 3, 1, 3 give the name, 3 and 1.
void CID3FromFileListbox::BuildColumns(const std::vector<int>& kindsInUse) {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  // Must come before SetColumns, as the widths the user dragged exist only in the old header.
  SaveColumnWidths();
  std::vector<int> kinds{ec_Name};
  // Drops duplicates and numbers out of range, so a kind has one column at most and can index the
  // tables below.
  auto add = [&kinds](int kind) {
    if (kind >= 0 && kind < ec_Count && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
      kinds.push_back(kind);
  };
  for (int kind : kindsInUse) add(kind);
  // A kind no longer in the pattern keeps its column while a row has it.
  for (int kind = 1; kind < ec_Count; ++kind)
    for (CID3FromFileListboxItem* row : GetRowsInOrder())
      if (row->HasValue(kind)) add(kind);
  // The three strings run in parallel and start with the hidden column: kind -1, width 0, no
  // caption.
  std::wstring data = L"-1", widths = L"0", names = L"\"\"";
  for (int kind : kinds) {
    if (g_widths[kind] <= 0) g_widths[kind] = TagKindInfo(kind).width;
    data += L"," + std::to_wstring(kind);
    widths += L"," + std::to_wstring(g_widths[kind]);
    names += L",\"" + std::wstring(TagKindInfo(kind).text) + L"\"";
  }
  // Remembered for OnDrawColumnText, which writes this kind's caption in blue; -1 when the pattern
  // uses no kind.
  m_nLastKindInUse = kindsInUse.empty() ? -1 : kindsInUse.back();
  view->SetColumns(data.c_str(), widths.c_str(), names.c_str());
  view->SetViewStyle(2);
  view->SetHeaderFont(&m_headerFont);
  // Only now, since the new columns may have come with another header control.
  AttachHeader();
  // Puts the sort state back on the new columns: 1 for descending, 2 for ascending, 0 when the
  // list is unsorted.
  SetSortColumnById(m_sortColumn, m_sortColumn >= 0 ? (m_sortDescending ? 1 : 2) : 0, 0);
}

void CID3FromFileListbox::SaveColumnWidths() {
  // The flag skips exactly one save and clears itself, so the call after that stores widths again.
  if (m_bSkipWidthSave) {
    m_bSkipWidthSave = false;
    return;
  }
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  for (int i = 0; i < view->GetHeaderItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM | HDI_WIDTH;
    if (!view->GetHeaderItem(i, &hd)) continue;
    const int kind = int(hd.lParam);
    // The hidden column has kind -1 and fails the range test; a column pulled to width 0 keeps its
    // earlier width.
    if (kind >= 0 && kind < ec_Count && hd.cxy > 0) g_widths[kind] = hd.cxy;
  }
}

std::vector<int> CID3FromFileListbox::GetHeaderKinds() {
  std::vector<int> kinds;
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return kinds;
  for (int i = 0; i < view->GetHeaderItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    // Leaves out the hidden column and kind 0, so the result holds tag kinds only, in the order
    // the header shows them.
    if (view->GetHeaderItem(i, &hd) && int(hd.lParam) > 0) kinds.push_back(int(hd.lParam));
  }
  return kinds;
}

// ---- rows ------------------------------------------------------------------------

std::vector<CID3FromFileListboxItem*> CID3FromFileListbox::GetRowsInOrder() {
  // Walks the top-level items from first to last, so the result follows the present sorting. Items
  // of another class are left out, and without a view it is empty.
  std::vector<CID3FromFileListboxItem*> rows;
  if (GetView() == nullptr) return rows;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (CID3FromFileListboxItem* row = RowOf(item)) rows.push_back(row);
  return rows;
}

std::vector<CID3FromFileListboxItem*> CID3FromFileListbox::GetSelectedRows() {
  std::vector<CID3FromFileListboxItem*> rows;
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return rows;
  // Going through the ordered rows keeps list order, whatever order the rows were selected in.
  for (CID3FromFileListboxItem* row : GetRowsInOrder())
    if (view->IsItemSelected(row)) rows.push_back(row);
  return rows;
}

CID3FromFileListboxItem* CID3FromFileListbox::GetFocusedRow() { return RowOf(GetCurrentItem()); }

// The selection and the current row are set separately: without `focus` the current row and the
// scroll position are left as they are.
void CID3FromFileListbox::SelectRow(CID3FromFileListboxItem* row, bool select, bool focus) {
  if (row == nullptr || GetView() == nullptr) return;
  SelectItem(row, select, true);
  if (focus) {
    SetCurrentItem(row);
    EnsureItemVisible(row);
  }
  InvalidateItem(row);
}

// Needed after a change that touches all rows, such as a new format type. One repaint at the end
// covers them together.
void CID3FromFileListbox::ReapplyAll() {
  for (CID3FromFileListboxItem* row : GetRowsInOrder()) row->ApplyPattern(m_pAnalysis);
  if (HWND view = GetViewHwnd()) ::InvalidateRect(view, nullptr, FALSE);
}

void CID3FromFileListbox::RepaintRow(CID3FromFileListboxItem* row) {
  if (row != nullptr && GetView() != nullptr) InvalidateItem(row);
}

// ---- menus -----------------------------------------------------------------------

void CID3FromFileListbox::SetMenuTracker(MenuTracker tracker) { g_menuTracker = tracker; }
void CID3FromFileListbox::SetFormatChooser(FormatChooser chooser) { g_formatChooser = chooser; }

// Returns the chosen command, or 0 when the menu was closed without a choice. `which` tells a
// tracker the menu: 0 format, 1 header kinds, 2 rows. The caller keeps the menu and destroys it.
UINT CID3FromFileListbox::TrackMenu(HMENU menu, int which, POINT at) {
  if (MenuTracker tracker = g_menuTracker.load()) return tracker(menu, which);
  HWND owner = m_hDialog != nullptr ? m_hDialog : GetViewHwnd();
  return UINT(::TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, owner, nullptr));
}

// Asks for the format type of one kind and applies it to the rows. The type belongs to the kind,
// not to this list, so StoreSettings later saves it with the others.
void CID3FromFileListbox::ShowFormatMenu(int kind) {
  const int current = GetTagFormatType(kind);
  int type = -1;
  if (FormatChooser chooser = g_formatChooser.load()) {
    type = chooser(kind, current);
  } else {
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return;
    for (const SFormatItem& item : kFormatItems)
      ::AppendMenuW(menu, MF_STRING | (item.type == current ? MF_CHECKED : 0), item.command, item.text);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, ID_MORE_OPTIONS, L"Weitere Optionen...");
    POINT at{};
    ::GetCursorPos(&at);
    const UINT command = TrackMenu(menu, 0, at);
    ::DestroyMenu(menu);
    // The command is translated back through the same table that built the menu; a closed menu
    // matches no entry and leaves `type` at -1.
    for (const SFormatItem& item : kFormatItems)
      if (item.command == command) type = item.type;
    if (command == ID_MORE_OPTIONS) type = kMoreOptions;
  }
  if (type == kMoreOptions) {
    // Posted, not sent, so the dialog handles it after this call has returned.
    if (m_hDialog != nullptr) ::PostMessageW(m_hDialog, kExpertOptionsMessage, 0, 0);
    return;
  }
  // Choosing the type already in force changes nothing, so the rows are not worked out again.
  if (type < 0 || type == current) return;
  SetTagFormatType(kind, type);
  ReapplyAll();
  // The sign in the column's icon comes from the format type and would otherwise show the old one.
  if (m_pListenedHeader != nullptr) m_pListenedHeader->InvalidateInParent();
}

// Offers the kinds a column can change to. Each command is ID_TAG_REMOVE plus the kind; removing
// uses the bare ID_TAG_REMOVE and so arrives as new kind 0.
void CID3FromFileListbox::OnHeaderKindMenu(int kind) {
  if (kind < 1 || kind >= ec_Count) return;
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  for (int k = 1; k < ec_Count; ++k) {
    ::AppendMenuW(menu, MF_STRING | (k == kind ? MF_CHECKED : 0), ID_TAG_REMOVE + UINT(k), TagKindInfo(k).text);
    if (k == ec_Genre) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, ID_TAG_REMOVE, L"Diesen Tag entfernen");
  POINT at{};
  ::GetCursorPos(&at);
  const UINT command = TrackMenu(menu, 1, at);
  ::DestroyMenu(menu);
  // Also catches the 0 of a closed menu, which would otherwise give a meaningless kind.
  if (command < ID_TAG_REMOVE || command >= ID_TAG_REMOVE + UINT(ec_Count)) return;
  const int newKind = int(command - ID_TAG_REMOVE);
  if (newKind == kind) return;
  // The kind comes from the pattern, so the dialog has to make the change; the list's columns stay
  // as they are until it rebuilds them.
  if (m_hDialog != nullptr) ::PostMessageW(m_hDialog, kChangeKindMessage, WPARAM(kind), LPARAM(newKind));
}

// Builds the menu for the clicked column, and the caller must destroy it. Removing is greyed
// without a selection, while the entries for corrections and copy marks are left out when they do
// not apply.
HMENU CID3FromFileListbox::CreateRowMenu(int kind) {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return nullptr;
  const std::vector<CID3FromFileListboxItem*> rows = GetRowsInOrder(), selected = GetSelectedRows();
  const bool corrected =
      std::any_of(rows.begin(), rows.end(), [](CID3FromFileListboxItem* r) { return !r->GetCorrections().empty(); });
  const bool onKind = kind >= 1 && kind < ec_Count;
  // Copying needs exactly one selected row whose cell is not marked yet. Several cells are
  // gathered by marking them one after the other.
  const bool copyable = onKind && selected.size() == 1 && !selected.front()->HasCopyMark(kind);
  const bool pastable =
      onKind && std::any_of(rows.begin(), rows.end(), [kind](CID3FromFileListboxItem* r) { return r->HasCopyMark(kind); });
  ::AppendMenuW(menu, MF_STRING | (selected.empty() ? MF_GRAYED : 0), ID_REMOVE_ROWS,
                L"Markierte Eintr\u00e4ge aus Liste entfernen");
  if (corrected) ::AppendMenuW(menu, MF_STRING, ID_RESET_CORRECTIONS, L"Selbstkorrigierte Tags zur\u00fccksetzen");
  if (copyable) ::AppendMenuW(menu, MF_STRING, ID_COPY_TAG, L"Diesen Tag kopieren");
  if (pastable) ::AppendMenuW(menu, MF_STRING, ID_PASTE_TAG, L"Tag hier einf\u00fcgen");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, ID_MORE_OPTIONS, L"Weitere Optionen...");
  return menu;
}

// Carries out a row menu command. It checks the selection and the kind again instead of relying on
// the menu, and a 0 from a closed menu falls through to the default.
void CID3FromFileListbox::RunRowCommand(UINT command, int kind) {
  switch (command) {
    case ID_REMOVE_ROWS:
      if (!GetSelectedRows().empty() && m_hDialog != nullptr) ::PostMessageW(m_hDialog, kRemoveRowsMessage, 0, 0);
      break;
    case ID_RESET_CORRECTIONS:
      for (CID3FromFileListboxItem* row : GetRowsInOrder()) {
        // Rows without corrections already show the pattern's values and need no new pass.
        if (row->GetCorrections().empty()) continue;
        row->GetCorrections().clear();
        row->ApplyPattern(m_pAnalysis);
      }
      if (HWND view = GetViewHwnd()) ::InvalidateRect(view, nullptr, FALSE);
      break;
    case ID_COPY_TAG: {
      const std::vector<CID3FromFileListboxItem*> selected = GetSelectedRows();
      if (selected.size() != 1 || kind < 1 || kind >= ec_Count) break;
      // Copying only sets a mark on the cell; the value is read when Paste runs, so a change made
      // in between is pasted too.
      selected.front()->GetCopyMarks()[kind] = true;
      RepaintRow(selected.front());
      break;
    }
    case ID_PASTE_TAG:
      Paste(kind);
      break;
    case ID_MORE_OPTIONS:
      if (m_hDialog != nullptr) ::PostMessageW(m_hDialog, kExpertOptionsMessage, 0, 0);
      break;
    default:
      break;
  }
}

// The marked values of the kind, in list order and joined by blanks (their
// marks cleared), become the correction of every selected row.
void CID3FromFileListbox::Paste(int kind) {
  if (kind < 1 || kind >= ec_Count) return;
  std::wstring joined;
  for (CID3FromFileListboxItem* row : GetRowsInOrder()) {
    if (!row->HasCopyMark(kind)) continue;
    const std::wstring value = row->GetValue(kind);
    // The mark goes even when the value is empty, so one paste uses up all marks of the kind. The
    // value was read just before.
    row->GetCopyMarks().erase(kind);
    if (value.empty()) continue;
    if (!joined.empty()) joined += L' ';
    joined += value;
  }
  // With nothing gathered the selected rows keep their corrections. Marked cells "Live" and "2"
  // give "Live 2" for each selected row.
  if (!joined.empty()) {
    for (CID3FromFileListboxItem* row : GetSelectedRows()) {
      row->GetCorrections()[kind] = joined;
      row->ApplyPattern(m_pAnalysis);
    }
  }
  // The whole view, because the rows that lost their mark need not be among the selected ones.
  if (HWND view = GetViewHwnd()) ::InvalidateRect(view, nullptr, FALSE);
}

// Turns a screen position into the kind of the column there, or -1. Only x counts, so it serves
// clicks on the header and on the rows alike.
int CID3FromFileListbox::KindAtScreenX(int x) {
  POINT p{x, 0};
  HWND view = GetViewHwnd();
  if (view == nullptr) return -1;
  ::ScreenToClient(view, &p);
  int kind = -1;
  return HitTestColumn(p.x, &kind, nullptr) ? kind : -1;
}

// Chooses the menu by where the click fell: the kinds menu over the header, the row menu
// elsewhere. False tells the caller that no menu was shown.
bool CID3FromFileListbox::OnContextMenu(POINT point) {
  if (GetView() == nullptr) return false;
  const int kind = KindAtScreenX(point.x);
  if (CHeadCtrlEx* header = GetView()->GetHeader()) {
    RECT r{};
    ::GetWindowRect(header->GetSafeHwnd(), &r);
    if (::PtInRect(&r, point)) {
      if (kind >= 1 && kind < ec_Count) OnHeaderKindMenu(kind);
      // Handled even over the name column, so a click on the header never opens the row menu.
      return true;
    }
  }
  HMENU menu = CreateRowMenu(kind);
  if (menu == nullptr) return false;
  const UINT command = TrackMenu(menu, 2, point);
  ::DestroyMenu(menu);
  RunRowCommand(command, kind);
  return true;
}

// ---- header ----------------------------------------------------------------------

CID3FromFileListbox::EHeaderPart CID3FromFileListbox::HitTestHeaderPart(int position, int x) {
  // Finds the part of a header item at x, in the header's client coordinates: the format icon at
  // its left end, the button at its right end, the text between them. The name column has neither
  // icon nor button and counts as text throughout.
  CHeadCtrlEx* header = GetView() != nullptr ? GetView()->GetHeader() : nullptr;
  if (header == nullptr) return eHeaderNone;
  HDITEMW hd{};
  hd.mask = HDI_LPARAM;
  RECT r{};
  if (!header->GetItem(position, &hd) || !header->GetItemRect(position, &r)) return eHeaderNone;
  const int kind = int(hd.lParam);
  if (kind < 1 || kind >= ec_Count || x < r.left || x >= r.right) return kind >= 0 ? eHeaderText : eHeaderNone;
  if (x < r.left + kIconWidth) return eHeaderFormat;
  if (x >= r.right - kIconWidth) return eHeaderButton;
  return eHeaderText;
}

// Handles a click on the icon or the button. False leaves the click to OnHeaderClick, which passes
// it to the base class.
bool CID3FromFileListbox::OnHeaderItemClick(int position, int x) {
  HDITEMW hd{};
  hd.mask = HDI_LPARAM;
  if (GetView() == nullptr || !GetView()->GetHeaderItem(position, &hd)) return false;
  const int kind = int(hd.lParam);
  switch (HitTestHeaderPart(position, x)) {
    case eHeaderFormat:
      ShowFormatMenu(kind);
      return true;
    case eHeaderButton:
      // New kind 0 is the same request that the removing entry of OnHeaderKindMenu sends.
      if (m_hDialog != nullptr) ::PostMessageW(m_hDialog, kChangeKindMessage, WPARAM(kind), 0);
      return true;
    default:
      return false;
  }
}

// The notification names the item but not the position in it, so the cursor is read and converted
// to header coordinates before the hit test.
void CID3FromFileListbox::OnHeaderClick(NMHDR* record) {
  CHeadCtrlEx* header = GetView() != nullptr ? GetView()->GetHeader() : nullptr;
  if (record != nullptr && header != nullptr) {
    POINT at{};
    ::GetCursorPos(&at);
    ::ScreenToClient(header->GetSafeHwnd(), &at);
    if (OnHeaderItemClick(reinterpret_cast<NMHEADERW*>(record)->iItem, at.x)) return;
  }
  CJorvoBaseListbox::OnHeaderClick(record);
}

// Paints a header item: colour bar, format icon, remove button and caption. True means the item is
// fully drawn.
bool CID3FromFileListbox::OnDrawColumnText(COV_Sender&, CDC* cdc, DRAWITEMSTRUCT* dis, HDITEMW* item, int) {
  if (cdc == nullptr || dis == nullptr || item == nullptr) return false;
  const int kind = int(item->lParam);
  if (kind < 0) return kind == -1;  // the invisible first column shows nothing
  HDC dc = cdc->GetSafeHdc();
  RECT r = dis->rcItem;
  // Saved so that the clipping, background mode and text colour set below do not leak into the
  // next item; RestoreDC undoes them together.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  ::SetBkMode(dc, TRANSPARENT);
  const SKindColours& colours = m_colours[kind];
  // The kind's colour bar under the text ties the column to its parts.
  RECT bar{r.left + 1, r.bottom - 3, r.right - 1, r.bottom - 1};
  HBRUSH brush = ::CreateSolidBrush(colours.back);
  ::FillRect(dc, &bar, brush);
  ::DeleteObject(brush);
  RECT text = r;
  // Icon and button need a column wider than three icon widths, which leaves more than one width
  // for the caption. Narrower columns give all their room to the text.
  if (kind >= 1 && r.right - r.left > 3 * kIconWidth) {
    const int middle = (r.top + r.bottom) / 2;
    RECT icon{r.left + 1, middle - 7, r.left + kIconWidth - 1, middle + 7};
    FillGradient(dc, icon, colours.back2, colours.back);
    RoundFrame(dc, icon, RGB(80, 80, 80));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::DrawTextW(dc, FormatSign(GetTagFormatType(kind)), -1, &icon, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RECT button{r.right - kIconWidth + 1, middle - 7, r.right - 1, middle + 7};
    FillGradient(dc, button, RGB(250, 250, 250), RGB(205, 205, 205));
    RoundFrame(dc, button, RGB(80, 80, 80));
    HPEN pen = ::CreatePen(PS_SOLID, 2, RGB(170, 30, 30));
    HGDIOBJ old = ::SelectObject(dc, pen);
    ::MoveToEx(dc, button.left + 4, button.top + 4, nullptr);
    ::LineTo(dc, button.right - 4, button.bottom - 4);
    ::MoveToEx(dc, button.right - 4, button.top + 4, nullptr);
    ::LineTo(dc, button.left + 4, button.bottom - 4);
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    // The caption is centred between icon and button, so a long one ends in an ellipsis instead of
    // running under them.
    text.left += kIconWidth;
    text.right -= kIconWidth;
  }
  ::SetTextColor(dc, kind == m_nLastKindInUse ? RGB(0, 0, 160) : RGB(0, 0, 0));
  std::wstring caption = item->pszText != nullptr ? item->pszText : L"";
  // The arrow is part of the text and is measured with it, so it may vanish in the ellipsis of a
  // narrow column.
  if (kind == m_sortColumn) caption += m_sortDescending ? L" \u25BC" : L" \u25B2";
  ::DrawTextW(dc, caption.c_str(), -1, &text,
              (kind >= 1 ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::RestoreDC(dc, saved);
  return true;
}

// ---- cells -----------------------------------------------------------------------

bool CID3FromFileListbox::GetCellScreenRect(CID3FromFileListboxItem* row, int kind, RECT* rect) {
  // Combines the row's top and bottom with the left and right of the kind's header item and
  // returns the cell in screen coordinates. False when the row has no rectangle, the kind has no
  // column or the cell is scrolled out of sight; `rect` is then left alone.
  HWND view = GetViewHwnd();
  CHeadCtrlEx* header = GetView() != nullptr ? GetView()->GetHeader() : nullptr;
  RECT item{};
  // The view's item rectangles are in the control's client coordinates.
  if (view == nullptr || header == nullptr || rect == nullptr || !GetView()->GetItemRect(row, &item)) return false;
  for (int i = 0; i < header->GetItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    RECT column{};
    // Columns are found by kind, not by position, since the pattern decides their order.
    if (!header->GetItem(i, &hd) || int(hd.lParam) != kind || !header->GetItemRect(i, &column)) continue;
    ::MapWindowPoints(header->GetSafeHwnd(), view, reinterpret_cast<POINT*>(&column), 2);
    RECT cell{column.left, item.top, column.right, item.bottom};
    // The editor stays inside the list's visible part.
    RECT client{};
    ::GetClientRect(view, &client);
    // A cell cut by the edge gives just its visible part: columns 150..260 in a client area 200
    // wide leave 150..200.
    if (!::IntersectRect(&cell, &cell, &client)) return false;
    ::MapWindowPoints(view, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    *rect = cell;
    return true;
  }
  return false;
}

// Opens the in-place editor over a cell. The name column cannot be edited, and a cell out of sight
// is refused, as there is no place for the editor.
bool CID3FromFileListbox::EditCell(CID3FromFileListboxItem* row, int kind) {
  if (row == nullptr || kind < 1 || kind >= ec_Count) return false;
  // A second click on the cell being edited must not open another editor over it. The remembered
  // row is only compared here, never used as an object.
  if (CColumnEditDlg::GetCurrent() != nullptr && row == m_pEditRow && kind == m_nEditKind) return false;
  RECT cell{};
  if (!GetCellScreenRect(row, kind, &cell)) return false;
  m_pEditRow = row;
  m_nEditKind = kind;
  CColumnEditDlg::RegisterResources();
  CWnd* parent = m_hDialog != nullptr ? CWnd::FromHandle(m_hDialog) : GetParent();
  // The modeless editor ends itself.
  auto* editor = new CTagFromNColumnEditDlg(*this, row, kind, cell, parent);
  return editor->Create(CColumnEditDlg::IDD, parent) != FALSE;
}

// Takes over an edited text as the row's correction for the kind. The editor calls it through
// ApplyEdit.
void CID3FromFileListbox::CommitCell(CID3FromFileListboxItem* row, int kind, const std::wstring& text) {
  if (row == nullptr || kind < 1 || kind >= ec_Count) return;
  // Closing the editor without a change must not turn the pattern's value into a correction.
  if (text == row->GetValue(kind)) return;
  // An emptied cell drops the correction instead of storing an empty one.
  if (text.empty())
    row->GetCorrections().erase(kind);
  else
    row->GetCorrections()[kind] = text;
  // Sent, not posted: the dialog has dealt with the row before the repaint below. Without a dialog
  // the list applies the pattern itself.
  if (m_hDialog != nullptr)
    ::SendMessageW(m_hDialog, kRowChangedMessage, 0, reinterpret_cast<LPARAM>(row));
  else
    row->ApplyPattern(m_pAnalysis);
  RepaintRow(row);
}

// The base class goes first, so selection and current row are up to date before the editor opens
// on the cell.
void CID3FromFileListbox::OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) {
  CJorvoBaseListbox::OnLeftButtonDown(point, item);
  CID3FromFileListboxItem* row = RowOf(item);
  int kind = -1;
  if (row != nullptr && HitTestColumn(point.x, &kind, nullptr) && kind >= 1) EditCell(row, kind);
}

// The base class sees each key first; Delete and Ctrl+A are then handled in addition.
void CID3FromFileListbox::OnKeyMessage(TLCKEYINFO* record) {
  CJorvoBaseListbox::OnKeyMessage(record);
  if (record == nullptr || (record->flags & 0x1) == 0) return;
  if (record->virtualKey == VK_DELETE) {
    DeleteSelectedItems();
  } else if (record->virtualKey == 'A' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
    SelectAll(true);
  }
}

// The rows go through the dialog, which rebuilds its file set.
BOOL CID3FromFileListbox::DeleteSelectedItems() {
  // TRUE means that the request was posted; the rows are still in the list when this returns.
  if (GetSelectedRows().empty() || m_hDialog == nullptr) return FALSE;
  ::PostMessageW(m_hDialog, kRemoveRowsMessage, 0, 0);
  return TRUE;
}

void CID3FromFileListbox::OnSelectionChanged(int kind) {
  CJorvoBaseListbox::OnSelectionChanged(kind);
  // The callback may get null, when no row of this list's own class is current.
  if (m_onFocus) m_onFocus(GetFocusedRow());
}

// Compares two rows by the values of one kind and returns -1, 0 or 1. An unknown kind or a foreign
// item counts as equal.
int CID3FromFileListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) {
  CID3FromFileListboxItem* x = RowOf(a);
  CID3FromFileListboxItem* y = RowOf(b);
  if (x == nullptr || y == nullptr) return 0;
  int order = 0;
  if (kind == ec_Track || kind == ec_Year) {
    // Track numbers and years compare as numbers, so 2 comes before 10; as text "10" would come
    // first.
    const long p = ParseLeadingNumber(x->GetValue(kind).c_str()), q = ParseLeadingNumber(y->GetValue(kind).c_str());
    order = p < q ? -1 : p > q ? 1 : 0;
  } else if (kind >= 0 && kind < ec_Count) {
    // Ignores case. The result may be any positive or negative number and is brought to -1 or 1
    // below.
    order = _wcsicmp(x->GetValue(kind).c_str(), y->GetValue(kind).c_str());
    order = order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  // The list's sort turns the order round itself.
  (void)reverse;
  return order;
}

// Draws a row in three steps: the list's own selection band, then the base class with its texts,
// then the zigzag of an incomplete row on top.
LRESULT CID3FromFileListbox::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  CID3FromFileListboxItem* row = RowOf(item);
  UINT own = flags;
  if (row != nullptr && (flags & TLCDI_SELECTED) != 0) {
    // The chosen rows in their own gradient and rounded frame; the view
    // then draws the texts over it as for any row.
    const bool focused = GetCurrentItem() == item;
    const COLORREF* c = focused ? m_focused : m_selected;
    RECT band = rect;
    band.right = std::max<LONG>(band.right, band.left + 1);
    FillGradient(dc, band, c[1], c[2]);
    RoundFrame(dc, band, c[0]);
    // The base class is told that the row is not selected; otherwise it could paint its own
    // selection over the band.
    own = (flags & ~TLCDI_SELECTED) | TLCDI_NOTSELECTED;
  }
  const LRESULT result = CJorvoBaseListbox::DrawItem(dc, rect, own, item);
  if (row != nullptr && row->IsIncomplete()) {
    // A red zigzag under the file name's text.
    RECT column{};
    int kind = -1;
    HWND view = GetViewHwnd();
    CHeadCtrlEx* header = GetView() != nullptr ? GetView()->GetHeader() : nullptr;
    for (int i = 0; header != nullptr && view != nullptr && i < header->GetItemCount(); ++i) {
      HDITEMW hd{};
      hd.mask = HDI_LPARAM;
      // Skips to the name column wherever it stands. Its rectangle is in header coordinates, so
      // the view's left edge is added before drawing.
      if (!header->GetItem(i, &hd) || int(hd.lParam) != ec_Name || !header->GetItemRect(i, &column)) continue;
      kind = ec_Name;
      ::OffsetRect(&column, GetView()->GetViewRect().left, 0);
      break;
    }
    if (kind == ec_Name) {
      const std::wstring name = row->GetValue(ec_Name);
      SIZE extent{};
      ::GetTextExtentPoint32W(dc, name.c_str(), int(name.size()), &extent);
      const int start = column.left + 3;
      // The line is as long as the name but stays within the column: a 300-pixel name in a column
      // 100 wide gets 90 pixels.
      const int length = std::min<int>(extent.cx, std::max<int>(0, (column.right - column.left) - 10));
      const int base = rect.bottom - 3;
      HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
      HGDIOBJ old = ::SelectObject(dc, pen);
      ::MoveToEx(dc, start, base, nullptr);
      // Moves on by 2 pixels a step and alternates the height: x = 2 is 2 pixels up, x = 4 back on
      // the base line, x = 6 up again.
      for (int x = 2; x <= length; x += 2) ::LineTo(dc, start + x, (x / 2) % 2 != 0 ? base - 2 : base);
      ::SelectObject(dc, old);
      ::DeleteObject(pen);
    }
  }
  return result;
}

// Draws one cell: the text, a frame around a corrected value and a dot for a copy mark. The name
// and the hidden column are left to the base class.
BOOL CID3FromFileListbox::DrawColumn(HDC dc, const RECT& rect, int column, COV_OVTLCViewItem* item, UINT flags) {
  CID3FromFileListboxItem* row = RowOf(item);
  if (row == nullptr || column < 1 || column >= ec_Count) return CJorvoBaseListbox::DrawColumn(dc, rect, column, item, flags);
  const std::wstring text = row->GetCellText(column);
  const bool marked = row->HasCopyMark(column);
  // Number columns carry the mark at the right end, the others at the left; text area and dot both
  // follow this choice.
  const bool right = column == ec_Track || column == ec_Year;
  RECT r = rect;
  r.left += 3;
  r.right -= 3;
  // The mark has its own 16 pixels at the cell's end.
  if (marked && right) r.right = std::max<LONG>(r.left, rect.right - 16);
  // In a cell 100..200 a left mark moves the text to 116..197, with the dot at 104..112. A right
  // mark leaves the text 103..184 and puts the dot at 188..196.
  if (marked && !right) r.left = std::min<LONG>(r.right, rect.left + 16);
  ::DrawTextW(dc, text.c_str(), int(text.size()), &r, row->GetColumnFormat(column));
  const SKindColours& colours = m_colours[column];
  if (row->HasCorrection(column)) {
    RECT frame{rect.left + 1, rect.top, rect.right - 1, rect.bottom};
    // The frame uses the kind's own colour, so a corrected cell can be told apart without changing
    // its text.
    RoundFrame(dc, frame, colours.back);
  }
  if (marked) {
    // A dot in a 16-pixel area at the cell's left end (right end for the
    // centred numbers), inset by 4 pixels.
    const int left = right ? rect.right - 16 : rect.left;
    const int middle = (rect.top + rect.bottom) / 2;
    HBRUSH brush = ::CreateSolidBrush(colours.back);
    HPEN pen = ::CreatePen(PS_SOLID, 1, colours.back);
    HGDIOBJ oldBrush = ::SelectObject(dc, brush), oldPen = ::SelectObject(dc, pen);
    ::Ellipse(dc, left + 4, middle - 4, left + 12, middle + 4);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(brush);
    ::DeleteObject(pen);
  }
  return TRUE;
}

// The order matters: the widths are read while the header still exists, then written to the ini,
// and the base class comes last.
void CID3FromFileListbox::OnDestroy() {
  SaveColumnWidths();
  StoreSettings();
  if (m_pListenedHeader != nullptr) {
    m_pListenedHeader->RemoveListener(static_cast<IOVHeadCtrlListener*>(this));
    // Cleared so that the destructor does not touch a header that is gone by then.
    m_pListenedHeader = nullptr;
  }
  CJorvoBaseListbox::OnDestroy();
}
