#include "webradio/ui/WebRadioRecListDlg.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <string>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/WebradioServices.h"

namespace res = sonvera::win32::res;
using D = CWebRadioRecListDlg;

namespace {

constexpr const wchar_t* kDuplicate =
    L"Der Eintrag befindet sich schon in der Liste und kann nicht nochmal hinzugef\u00fcgt werden!";

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring ItemText(HWND dialog, int id) {
  HWND item = ::GetDlgItem(dialog, id);
  if (item == nullptr) return L"";
  const int length = ::GetWindowTextLengthW(item);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

void CWebRadioRecListDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 232;
    d.title = L"Wunschliste";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    // Below the skin's caption band.
    const short top = 12;
    d.items = {
        Item(D::IDC_STC_TITLE, L"Static", L"Titel", SS_LEFT, 10, top + 6, 90, 9),
        Item(D::IDC_STC_ARTIST, L"Static", L"K\u00fcnstler", SS_LEFT, 104, top + 6, 90, 9),
        Item(D::IDC_STC_ALBUM, L"Static", L"Album", SS_LEFT, 198, top + 6, 90, 9),
        Item(D::IDC_LIST, L"ListBox", L"",
             LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER |
                 WS_TABSTOP,
             7, top + 17, 286, 110),
        Item(D::IDC_STC_TEXT, L"Static", L"Verwenden Sie Wildcards (*,?) f\u00fcr beliebige Zeichen", SS_LEFT, 7,
             top + 133, 286, 9),
        Item(D::IDC_EDIT_TITLE, L"Edit", L"", edit, 7, top + 146, 90, 12),
        Item(D::IDC_EDIT_AUTHOR, L"Edit", L"", edit, 101, top + 146, 90, 12),
        Item(D::IDC_EDIT_ALBUM, L"Edit", L"", edit, 195, top + 146, 98, 12),
        Item(D::IDC_BTN_ADD, L"Button", L"Hinzuf\u00fcgen", button, 7, top + 164, 60, 14),
        Item(D::IDC_BTN_DELETE, L"Button", L"L\u00f6schen", button, 71, top + 164, 60, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 189, top + 200, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 243, top + 200, 50, 14),
    };
    d.cy = static_cast<short>(top + 220);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CWebRadioRecListDlg::CWebRadioRecListDlg(CWebRadioMetaInfoList* list, const wchar_t* caption, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pList(list), m_pCaption(caption) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_RecordList");
}

void CWebRadioRecListDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

BOOL CWebRadioRecListDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (m_btnOk.GetSafeHwnd() != nullptr) m_btnOk.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (m_btnCancel.GetSafeHwnd() != nullptr) m_btnCancel.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (m_pCaption != nullptr) ::SetWindowTextW(m_hWnd, m_pCaption);
  if (m_pList != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(m_pList->GetLock());
    m_Rows = m_pList->GetEntries();
  }
  Refill(-1);
  return TRUE;
}

void CWebRadioRecListDlg::Refill(int select) {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
  if (list == nullptr) return;
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const CWebRadioMetaInfo& row : m_Rows) {
    const std::wstring text = (row.title.empty() ? L" " : row.title) + L"\t" + row.author + L"\t" + row.album;
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (select >= 0) ::SendMessageW(list, LB_SETSEL, TRUE, select);
}

void CWebRadioRecListDlg::Add() {
  CWebRadioMetaInfo info;
  info.title = ItemText(m_hWnd, IDC_EDIT_TITLE);
  info.author = ItemText(m_hWnd, IDC_EDIT_AUTHOR);
  info.album = ItemText(m_hWnd, IDC_EDIT_ALBUM);
  if (info.title.empty() && info.author.empty() && info.album.empty()) return;
  for (const CWebRadioMetaInfo& row : m_Rows)
    if (row.IsSameTitle(info)) {
      WebradioMessage(kDuplicate, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  // Before the first row whose title sorts after the new one.
  const std::wstring key = Lower(info.title);
  const auto at = std::find_if(m_Rows.begin(), m_Rows.end(),
                               [&](const CWebRadioMetaInfo& row) { return key < Lower(row.title); });
  const int index = static_cast<int>(at - m_Rows.begin());
  m_Rows.insert(at, info);
  Refill(index);
}

void CWebRadioRecListDlg::DeleteSelected() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
  if (list == nullptr) return;
  for (int i = static_cast<int>(m_Rows.size()) - 1; i >= 0; --i)
    if (::SendMessageW(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) m_Rows.erase(m_Rows.begin() + i);
  Refill(-1);
}

void CWebRadioRecListDlg::OnOK() {
  if (m_pList != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(m_pList->GetLock());
    m_pList->RemoveAll();
    for (const CWebRadioMetaInfo& row : m_Rows) m_pList->Add(row);
  }
  CJorvoDlg::OnOK();
}

LRESULT CWebRadioRecListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && wParam == IDC_LIST && lParam != 0) {
    DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CWebRadioRecListDlg::DrawRow(const DRAWITEMSTRUCT& item) {
  HWND list = item.hwndItem;
  if (item.itemID == static_cast<UINT>(-1) || list == nullptr) return;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  RECT row = item.rcItem;
  ::FillRect(item.hDC, &row, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const int length = static_cast<int>(::SendMessageW(list, LB_GETTEXTLEN, item.itemID, 0));
  if (length <= 0) return;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::SendMessageW(list, LB_GETTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = font != nullptr ? ::SelectObject(item.hDC, font) : nullptr;
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // Each column starts where its label starts.
  const UINT labels[] = {IDC_STC_TITLE, IDC_STC_ARTIST, IDC_STC_ALBUM};
  int starts[3] = {};
  for (int i = 0; i < 3; ++i) {
    RECT r{};
    ::GetWindowRect(::GetDlgItem(m_hWnd, static_cast<int>(labels[i])), &r);
    POINT p{r.left, r.top};
    ::ScreenToClient(list, &p);
    starts[i] = std::max<int>(static_cast<int>(row.left) + 2, static_cast<int>(p.x));
  }
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t tab = i < 2 ? text.find(L'\t', from) : std::wstring::npos;
    const std::wstring part = text.substr(from, tab == std::wstring::npos ? std::wstring::npos : tab - from);
    RECT cell = row;
    cell.left = starts[i];
    cell.right = i < 2 ? starts[i + 1] - 4 : row.right - 2;
    ::DrawTextW(item.hDC, part.c_str(), static_cast<int>(part.size()), &cell,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (tab == std::wstring::npos) break;
    from = tab + 1;
  }
  if (old != nullptr) ::SelectObject(item.hDC, old);
}

BOOL CWebRadioRecListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_ADD) {
    Add();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_DELETE) {
    DeleteSelected();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
