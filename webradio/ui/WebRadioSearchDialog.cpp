#include "webradio/ui/WebRadioSearchDialog.h"

#include <cwchar>
#include <mutex>

#include "platform/win32/base/Text.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"

namespace res = sonvera::win32::res;
using D = CWebRadioSearchDialog;

const wchar_t* const kNoStationFound =
    L"Es wurde keine Webradiostation gefunden, die Ihren Suchkriterien entspricht.";

namespace {

std::wstring Lower(std::wstring text) {
  if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

// "*" and "?" over the whole text; backtracks to the last star only.
bool Match(const wchar_t* p, const wchar_t* t) {
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*t != 0) {
    if (*p == L'*') {
      star = p++;
      resume = t;
    } else if (*p != 0 && (*p == L'?' || *p == *t)) {
      ++p;
      ++t;
    } else if (star != nullptr) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (*p == L'*') ++p;
  return *p == 0;
}

int KBit(int rate) { return rate > 1000 ? rate / 1000 : rate; }

bool Hit(const CRadioDef& entry, const CWebRadioSearchPattern& pattern) {
  if (pattern.format >= CRadioDef::eKindWM && pattern.format <= CRadioDef::eKindFolder && pattern.format != entry.kind)
    return false;
  if (pattern.bitRate != 0 && KBit(pattern.bitRate) != KBit(entry.bitRate)) return false;
  // The station records carry no title-information flag and no genre:
  // asking for either finds no station.
  if (pattern.hasIdTags) return false;
  const std::wstring genre;
  if (!pattern.genre.empty() && !StationSearchMatches(pattern.genre, genre)) return false;
  if (!pattern.title.empty() && !StationSearchMatches(pattern.title, entry.name)) return false;
  if (!pattern.address.empty() &&
      !StationSearchMatches(pattern.address, sonvera::win32::Utf8ToWide(entry.address)))
    return false;
  if (!pattern.website.empty() && !StationSearchMatches(pattern.website, entry.webPage)) return false;
  return true;
}

void Walk(CStationManager& manager, const GUID& folder, const CWebRadioSearchPattern& pattern,
          std::vector<CRadioDef>& hits) {
  for (const CRadioDef& entry : manager.GetEntries(folder)) {
    if (Hit(entry, pattern)) hits.push_back(entry);
    if (entry.kind == CRadioDef::eKindFolder) Walk(manager, entry.guid, pattern, hits);
  }
}

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

std::wstring RowText(const CRadioDef& entry) {
  std::wstring row = entry.name;
  if (entry.kind == CRadioDef::eKindFolder) return row;
  row += L"    " + sonvera::win32::Utf8ToWide(entry.address) + L"    " + entry.format;
  if (entry.bitRate != 0) row += L"    " + std::to_wstring(KBit(entry.bitRate)) + L" kBit";
  return row;
}

}  // namespace

std::wstring NormaliseStationSearchText(const std::wstring& text) {
  size_t first = 0, last = text.size();
  while (first < last && Blank(text[first])) ++first;
  while (last > first && Blank(text[last - 1])) --last;
  if (first == last) return L"";
  while (first < last && text[first] == L'*') ++first;
  while (last > first && text[last - 1] == L'*') --last;
  std::wstring out = L"*";
  for (size_t at = first; at < last; ++at) out += Blank(text[at]) ? L'*' : text[at];
  if (out.back() != L'*') out += L'*';
  return out;
}

void NormaliseStationSearchPattern(CWebRadioSearchPattern& pattern) {
  pattern.title = NormaliseStationSearchText(pattern.title);
  pattern.genre = NormaliseStationSearchText(pattern.genre);
  pattern.website = NormaliseStationSearchText(pattern.website);
}

bool StationSearchMatches(const std::wstring& pattern, const std::wstring& text) {
  const std::wstring p = Lower(pattern), t = Lower(text);
  return Match(p.c_str(), t.c_str());
}

std::vector<CRadioDef> SearchStationLists(CStationManager& manager, const CWebRadioSearchPattern& pattern) {
  std::vector<CRadioDef> hits;
  Walk(manager, GUID{}, pattern, hits);
  return hits;
}

void CWebRadioSearchDialog::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
    d.cx = 340;
    d.cy = 300;
    d.title = L"Radiosendersuche";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    d.items = {
        Item(D::IDC_GRP_SEARCH1, L"Button", L"Suchen nach", BS_GROUPBOX, 7, 7, 326, 118),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_TITLE, L"Static", L"Sender", SS_LEFT, 14, 20, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_TITLE, L"Edit", L"", edit, 78, 18, 248, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_GENRE, L"Static", L"Genre", SS_LEFT, 14, 35, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_GENRE, L"Edit", L"", edit, 78, 33, 248, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_TYPE, L"Static", L"Typ", SS_LEFT, 14, 50, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_TYPE_COMBO, L"ComboBox", L"", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
             78, 48, 100, 60),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_KBIT, L"Static", L"Transfer-Rate", SS_LEFT, 190, 50, 56, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_KBIT, L"Edit", L"", edit, 250, 48, 50, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_KBIT2, L"Static", L"kBit", SS_LEFT, 304, 50, 22, 10),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_WEBSITE, L"Static", L"Webseite", SS_LEFT, 14, 65, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_WEBSITE, L"Edit", L"", edit, 78, 63, 248, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_URL, L"Static", L"URL", SS_LEFT, 14, 80, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_URL, L"Edit", L"", edit, 78, 78, 248, 12),
        Item(D::IDC_CHK_HAS_ID3, L"Button", L"Station sendet Titel-Info", BS_AUTOCHECKBOX | WS_TABSTOP, 78, 93, 200,
             10),
        Item(D::IDC_STC_TEXT, L"Static",
             L"Verwenden Sie '*' für beliebige Zeichenfolgen und '?' für Platzhalter einzelner Buchstaben.", SS_LEFT,
             14, 107, 312, 16),
        Item(D::IDC_WEBRADIO_SEARCH_BTN_SEARCH, L"Button", L"Suche", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 130, 60, 14),
        Item(D::IDC_LISTBOX_DUMMY, L"ListBox", L"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 150, 326, 124),
        Item(D::IDC_WEBRADIO_SEARCH_BTN_OK, L"Button", L"Gehe zu", button, 209, 280, 60, 14),
        Item(D::IDC_WEBRADIO_SEARCH_BTN_CANCEL, L"Button", L"Schließen", button, 273, 280, 60, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CWebRadioSearchDialog::CWebRadioSearchDialog(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_Search");
}

BOOL CWebRadioSearchDialog::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_WEBRADIO_SEARCH_TYPE_COMBO)) {
    const std::pair<const wchar_t*, int> formats[] = {
        {L"*", -1}, {L"ShoutCast (MP3)", CRadioDef::eKindMP3}, {L"OGG", CRadioDef::eKindOGG}, {L"WMA", CRadioDef::eKindWM}};
    for (const auto& [text, value] : formats) {
      const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (at >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
    }
    const LRESULT any = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"*"));
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(any), 0);
  }
  if (HWND title = ::GetDlgItem(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_TITLE)) {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(title), TRUE);
    return FALSE;
  }
  return TRUE;
}

CWebRadioSearchPattern CWebRadioSearchDialog::FillPatternFromControls() const {
  CWebRadioSearchPattern pattern;
  pattern.title = static_cast<const wchar_t*>(GetControlText(IDC_WEBRADIO_SEARCH_EDIT_TITLE));
  pattern.genre = static_cast<const wchar_t*>(GetControlText(IDC_WEBRADIO_SEARCH_EDIT_GENRE));
  pattern.address = static_cast<const wchar_t*>(GetControlText(IDC_WEBRADIO_SEARCH_EDIT_URL));
  pattern.website = static_cast<const wchar_t*>(GetControlText(IDC_WEBRADIO_SEARCH_EDIT_WEBSITE));
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_WEBRADIO_SEARCH_TYPE_COMBO)) {
    const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at >= 0) pattern.format = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  }
  if (pattern.format != CRadioDef::eKindFolder) {
    const std::wstring rate = static_cast<const wchar_t*>(GetControlText(IDC_WEBRADIO_SEARCH_EDIT_KBIT));
    long value = 0;
    for (wchar_t c : rate) {
      if (c < L'0' || c > L'9') break;
      value = value * 10 + (c - L'0');
      if (value > 0x7fffffffL / 10) break;
    }
    pattern.bitRate = static_cast<int>(value);
  }
  pattern.hasIdTags = ::IsDlgButtonChecked(m_hWnd, IDC_CHK_HAS_ID3) == BST_CHECKED;
  return pattern;
}

void CWebRadioSearchDialog::ShowStation(const CRadioDef& station) {
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_TITLE, station.name.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_GENRE, L"");
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_WEBRADIO_SEARCH_TYPE_COMBO)) {
    const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT at = 0; at < count; ++at)
      if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)) == station.kind)
        ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  const std::wstring rate = station.kind == CRadioDef::eKindFolder ? L"" : std::to_wstring(KBit(station.bitRate));
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_KBIT, rate.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_URL, sonvera::win32::Utf8ToWide(station.address).c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_WEBSITE, station.webPage.c_str());
  ::CheckDlgButton(m_hWnd, IDC_CHK_HAS_ID3, BST_UNCHECKED);
}

bool CWebRadioSearchDialog::RunSearch() {
  CWebRadioSearchPattern pattern = FillPatternFromControls();
  NormaliseStationSearchPattern(pattern);
  m_Hits = SearchStationLists(*CStationManager::GetInstance(), pattern);
  HWND list = ::GetDlgItem(m_hWnd, IDC_LISTBOX_DUMMY);
  if (list != nullptr) {
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const CRadioDef& hit : m_Hits)
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(hit).c_str()));
  }
  if (m_Hits.empty()) {
    WebradioMessage(kNoStationFound, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

void CWebRadioSearchDialog::GoToFocused() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LISTBOX_DUMMY);
  const LRESULT at = list != nullptr ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (at >= 0 && static_cast<size_t>(at) < m_Hits.size()) {
    m_FoundStation = m_Hits[static_cast<size_t>(at)];
    m_bFound = true;
  }
  // No focused row leaves the found station as it was.
  EndDialog(IDOK);
}

void CWebRadioSearchDialog::OnOK() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LISTBOX_DUMMY);
  if (list != nullptr && ::GetFocus() == list)
    GoToFocused();
  else
    RunSearch();
}

BOOL CWebRadioSearchDialog::PreTranslateMessage(MSG* message) {
  // Return on the hit list goes to the focused hit rather than to the
  // default button "Suche".
  if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN &&
      message->hwnd == ::GetDlgItem(m_hWnd, IDC_LISTBOX_DUMMY)) {
    GoToFocused();
    return TRUE;
  }
  return CJorvoDlg::PreTranslateMessage(message);
}

BOOL CWebRadioSearchDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_LISTBOX_DUMMY) {
    if (code == LBN_DBLCLK) GoToFocused();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_WEBRADIO_SEARCH_BTN_SEARCH) {
    RunSearch();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_WEBRADIO_SEARCH_BTN_OK) {
    GoToFocused();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_WEBRADIO_SEARCH_BTN_CANCEL) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CWebRadioSearchDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMinTrackSize.x = 500;
  info->ptMinTrackSize.y = 485;
}

LRESULT CWebRadioSearchDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO && lParam != 0) {
    const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
    OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    return result;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

CAutomaticSearchWebradioDlg::CAutomaticSearchWebradioDlg(const std::wstring& initialText, CWnd* parent)
    : CWebRadioSearchDialog(parent), m_InitialText(initialText) {}

BOOL CAutomaticSearchWebradioDlg::OnInitDialog() {
  const BOOL result = CWebRadioSearchDialog::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_TITLE, m_InitialText.c_str());
  RunSearch();
  return result;
}
