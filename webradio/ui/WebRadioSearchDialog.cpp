/*
 * Searches the station lists by wildcard patterns and runs the dialog around that search. The
 * controls are read into a CWebRadioSearchPattern, which is normalised and handed to a recursive
 * walk over the folders; matching entries land in m_Hits and from there as rows in the list box.
 * Choosing a row copies its station into FoundStation and ends the dialog, so the caller can read
 * it afterwards. The dialog template is built in code and must be registered before the window is
 * created; m_pList is null until OnInitDialog has made the list.
 */
#include "webradio/ui/WebRadioSearchDialog.h"

#include <cwchar>
#include <mutex>

#include "foundation/TextCase.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/nls/Characters.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"
#include "webradio/ui/WebRadioSearchListbox.h"
#include "skin/treelist/TreeListView.h"

namespace res = sonvera::win32::res;
using D = CWebRadioSearchDialog;

// A const at namespace scope would be local to this unit; the extern declaration in the included
// header is what lets other units link to it.
const wchar_t* const kNoStationFound =
    L"Es wurde keine Webradiostation gefunden, die Ihren Suchkriterien entspricht.";

namespace {

using sonvera::text::Lower;

// Space and tab count as blanks; any other white space is matched as an ordinary character.
bool Blank(wchar_t c) { return c == L' ' || c == L'\t'; }

// "*" and "?" over the whole text; backtracks to the last star only.
bool Match(const wchar_t* p, const wchar_t* t) {
  // The last star seen and the text position it is being tried from. "*ab*" on "aab": "a" fits,
  // "b" fails on the second "a", so the pattern goes back behind the star and the text resumes at
  // index 1, where "ab" fits. Going back to an earlier star could gain nothing, since the later
  // one can take up any run by itself.
  const wchar_t* star = nullptr;
  const wchar_t* resume = nullptr;
  while (*t != 0) {
    // Tested before the comparison below, or a star in the pattern would be used up as a plain
    // character by a star in the text.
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
  // The text is used up, so what is left of the pattern may be stars alone: "a*" matches "a", "a?"
  // does not.
  return *p == 0;
}

// Values above 1000 are taken as bit/s: 128000 becomes 128, while 128 and 1000 stay as they are.
int KBit(int rate) { return rate > 1000 ? rate / 1000 : rate; }

// Every condition that is set has to hold; the first one that fails rejects the entry.
bool Hit(const CRadioDef& entry, const CWebRadioSearchPattern& pattern) {
  // A format outside this range, such as the default -1, sets no condition. With a station format
  // chosen, folders are no hits themselves, but Walk still looks inside them.
  if (pattern.format >= CRadioDef::eKindWM && pattern.format <= CRadioDef::eKindFolder && pattern.format != entry.kind)
    return false;
  // Both sides are brought to kbit/s first, so a typed 128 finds entries stored as 128 and as
  // 128000.
  if (pattern.bitRate != 0 && KBit(pattern.bitRate) != KBit(entry.bitRate)) return false;
  // The station records carry no title-information flag and no genre:
  // asking for either finds no station.
  if (pattern.hasIdTags) return false;
  // Matching against an empty text lets through a pattern made of stars alone; "*rock*" needs
  // characters that are not there and fails.
  const std::wstring genre;
  if (!pattern.genre.empty() && !StationSearchMatches(pattern.genre, genre)) return false;
  if (!pattern.title.empty() && !StationSearchMatches(pattern.title, entry.name)) return false;
  // The typed address has to cover the whole stored one: "radio" finds no longer address that
  // contains it, "*radio*" does. The stored address is UTF-8 and is widened for the comparison.
  if (!pattern.address.empty() &&
      !StationSearchMatches(pattern.address, sonvera::win32::Utf8ToWide(entry.address)))
    return false;
  if (!pattern.website.empty() && !StationSearchMatches(pattern.website, entry.webPage)) return false;
  return true;
}

// Appends in pre-order: an entry comes before the contents of its folder, and those come before
// the next sibling. Visited folders are not remembered, so the recursion relies on the lists
// forming a tree.
void Walk(CStationManager& manager, const GUID& folder, const CWebRadioSearchPattern& pattern,
          std::vector<CRadioDef>& hits) {
  for (const CRadioDef& entry : manager.GetEntries(folder)) {
    if (Hit(entry, pattern)) hits.push_back(entry);
    // Independent of Hit, because a folder that does not match can still hold stations that do.
    if (entry.kind == CRadioDef::eKindFolder) Walk(manager, entry.guid, pattern, hits);
  }
}

// Adds WS_VISIBLE, so the table below names just the styles in which the controls differ.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// The hit list's place in the template (dialog units).
// Room for the skin's caption band above the fields.
constexpr short kTop = 12;
// Left, top, right and bottom, not a size: 326 by 124 units, between the "Suche" button, which
// ends at kTop + 144, and the lower buttons, which start at kTop + 280.
constexpr RECT kListPlace{7, kTop + 150, 333, kTop + 274};

}  // namespace

// Trims blanks, then outer stars, then rebuilds the text: " Radio Eins " becomes "*Radio*Eins*",
// which finds "Mein Radio Nr. Eins" but not "Eins Radio". Two blanks in a row give two stars,
// which match the same as one.
std::wstring NormaliseStationSearchText(const std::wstring& text) {
  size_t first = 0, last = text.size();
  while (first < last && Blank(text[first])) ++first;
  while (last > first && Blank(text[last - 1])) --last;
  // An empty result makes Hit skip the condition. A text of stars passes this point and ends up as
  // "*".
  if (first == last) return L"";
  while (first < last && text[first] == L'*') ++first;
  while (last > first && text[last - 1] == L'*') --last;
  std::wstring out = L"*";
  for (size_t at = first; at < last; ++at) out += Blank(text[at]) ? L'*' : text[at];
  // Keeps the pattern at a single "*" when nothing but stars was typed.
  if (out.back() != L'*') out += L'*';
  return out;
}

// Works in place and leaves the address alone. A second pass gives an equivalent pattern, as the
// outer stars are stripped and put back.
void NormaliseStationSearchPattern(CWebRadioSearchPattern& pattern) {
  pattern.title = NormaliseStationSearchText(pattern.title);
  pattern.genre = NormaliseStationSearchText(pattern.genre);
  pattern.website = NormaliseStationSearchText(pattern.website);
}

bool StationSearchMatches(const std::wstring& pattern, const std::wstring& text) {
  const std::wstring p = Lower(pattern), t = Lower(text);
  return Match(p.c_str(), t.c_str());
}

// The walk starts at the null GUID, which stands for the top level of the lists. The hits are
// copies, so later changes to the lists do not reach them.
std::vector<CRadioDef> SearchStationLists(CStationManager& manager, const CWebRadioSearchPattern& pattern) {
  std::vector<CRadioDef> hits;
  Walk(manager, GUID{}, pattern, hits);
  return hits;
}

// Builds the template in memory and registers it under IDD. The once flag makes repeated and
// concurrent calls harmless: later callers wait for the first and then do nothing.
void CWebRadioSearchDialog::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    // WS_THICKFRAME makes the dialog resizable; OnGetMinMaxInfo sets the lower limit.
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
    d.cx = 340;
    d.cy = kTop + 300;
    d.title = L"Radiosendersuche";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    // The hit list is not among the items; OnInitDialog creates it in the gap left at kListPlace.
    // The order here is also the tab order of the controls.
    d.items = {
        Item(D::IDC_GRP_SEARCH1, L"Button", L"Suchen nach", BS_GROUPBOX, 7, kTop + 7, 326, 118),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_TITLE, L"Static", L"Sender", SS_LEFT, 14, kTop + 20, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_TITLE, L"Edit", L"", edit, 78, kTop + 18, 248, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_GENRE, L"Static", L"Genre", SS_LEFT, 14, kTop + 35, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_GENRE, L"Edit", L"", edit, 78, kTop + 33, 248, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_TYPE, L"Static", L"Typ", SS_LEFT, 14, kTop + 50, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_TYPE_COMBO, L"ComboBox", L"", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 78, kTop + 48, 100, 60),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_KBIT, L"Static", L"Transfer-Rate", SS_LEFT, 190, kTop + 50, 56, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_KBIT, L"Edit", L"", edit, 250, kTop + 48, 50, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_KBIT2, L"Static", L"kBit", SS_LEFT, 304, kTop + 50, 22, 10),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_WEBSITE, L"Static", L"Webseite", SS_LEFT, 14, kTop + 65, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_WEBSITE, L"Edit", L"", edit, 78, kTop + 63, 248, 12),
        Item(D::IDC_WEBRADIO_SEARCH_TXT_URL, L"Static", L"URL", SS_LEFT, 14, kTop + 80, 60, 10),
        Item(D::IDC_WEBRADIO_SEARCH_EDIT_URL, L"Edit", L"", edit, 78, kTop + 78, 248, 12),
        Item(D::IDC_CHK_HAS_ID3, L"Button", L"Station sendet Titel-Info", BS_AUTOCHECKBOX | WS_TABSTOP, 78, kTop + 93, 200, 10),
        Item(D::IDC_STC_TEXT, L"Static",
             L"Verwenden Sie '*' für beliebige Zeichenfolgen und '?' für Platzhalter einzelner Buchstaben.", SS_LEFT, 14, kTop + 107, 312, 16),
        Item(D::IDC_WEBRADIO_SEARCH_BTN_SEARCH, L"Button", L"Suche", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, kTop + 130, 60, 14),
        Item(D::IDC_WEBRADIO_SEARCH_BTN_OK, L"Button", L"Gehe zu", button, 209, kTop + 280, 60, 14),
        Item(D::IDC_WEBRADIO_SEARCH_BTN_CANCEL, L"Button", L"Schließen", button, 273, kTop + 280, 60, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CWebRadioSearchDialog::CWebRadioSearchDialog(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_Search");
}

// Gives back the reference taken in OnInitDialog. The pointer is null when the dialog was not
// opened or the list could not be created.
CWebRadioSearchDialog::~CWebRadioSearchDialog() {
  if (m_pList != nullptr) m_pList->Release();
}

void CWebRadioSearchDialog::MapLayoutControls() {
  RegisterControl(L"IDC_WEBRADIO_SEARCH_BTN_SEARCH", IDC_WEBRADIO_SEARCH_BTN_SEARCH, &m_btnSearch, this);
  RegisterControl(L"IDC_WEBRADIO_SEARCH_BTN_OK", IDC_WEBRADIO_SEARCH_BTN_OK, &m_btnGoTo, this);
  RegisterControl(L"IDC_WEBRADIO_SEARCH_BTN_CANCEL", IDC_WEBRADIO_SEARCH_BTN_CANCEL, &m_btnClose, this);
}

HWND CWebRadioSearchDialog::GetHitListView() const { return m_pList != nullptr ? m_pList->GetViewHwnd() : nullptr; }

// The focus usually sits in a child of the list, so descendants of the view count too. A null
// window, as GetFocus can return, is outside.
bool CWebRadioSearchDialog::InHitList(HWND window) const {
  HWND view = GetHitListView();
  return view != nullptr && window != nullptr && (window == view || ::IsChild(view, window));
}

BOOL CWebRadioSearchDialog::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // A copy, because MapDialogRect turns dialog units into pixels in place.
  RECT place = kListPlace;
  ::MapDialogRect(m_hWnd, &place);
  auto* list = new CWebRadioSearchListbox(this);
  // This reference is taken before Create and either passes to m_pList or is given back at once on
  // failure; the other methods then cope with a null list.
  list->AddRef();
  if (list->Create(this, IDC_LISTBOX_DUMMY, place.left, place.top, place.right, place.bottom) == 0) {
    m_pList = list;
    // The look comes first, since it can change the columns; hiding and placing follow. MoveWindow
    // wants width and height where Create took right and bottom.
    list->ApplyLayoutLook(*this, L"IDC_LISTBOX_DUMMY");
    list->HideOtherColumns();
    list->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
    list->ShowWindow(SW_SHOW);
  } else {
    list->Release();
  }
  if (HWND combo = ::GetDlgItem(m_hWnd, IDC_WEBRADIO_SEARCH_TYPE_COMBO)) {
    // The value is stored with each item and read back as the pattern's format; -1 stands for any.
    const std::pair<const wchar_t*, int> formats[] = {
        {L"*", -1}, {L"ShoutCast (MP3)", CRadioDef::eKindMP3}, {L"OGG", CRadioDef::eKindOGG}, {L"WMA", CRadioDef::eKindWM}};
    for (const auto& [text, value] : formats) {
      // The combo box sorts its items, so the value must go to the index the box returns, not to
      // the loop's position.
      const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      if (at >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(value));
    }
    // Found by its text for the same reason; -1 searches from the first item.
    const LRESULT any = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"*"));
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(any), 0);
  }
  if (HWND title = ::GetDlgItem(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_TITLE)) {
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(title), TRUE);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to its own choice.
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
    // Without a selection the format keeps its default -1.
    if (at >= 0) pattern.format = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  }
  if (pattern.format != CRadioDef::eKindFolder) {
    const std::wstring rate = static_cast<const wchar_t*>(GetControlText(IDC_WEBRADIO_SEARCH_EDIT_KBIT));
    long value = 0;
    for (wchar_t c : rate) {
      // Reads the leading digits: "128 kBit" gives 128, an empty field or "abc" gives 0, which
      // sets no condition.
      if (c < L'0' || c > L'9') break;
      value = value * 10 + (c - L'0');
      if (value > 0x7fffffffL / 10) break;
    }
    pattern.bitRate = static_cast<int>(value);
  }
  pattern.hasIdTags = ::IsDlgButtonChecked(m_hWnd, IDC_CHK_HAS_ID3) == BST_CHECKED;
  return pattern;
}

// The genre is cleared and the title-info box unchecked, because a value left there would keep the
// next search from finding this station. A kind the combo box does not offer, such as a folder,
// leaves its selection alone.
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

// Normalises a copy, so the fields keep what the user typed. The list is refilled before the
// message appears, so the old rows are already gone behind it.
bool CWebRadioSearchDialog::RunSearch() {
  CWebRadioSearchPattern pattern = FillPatternFromControls();
  NormaliseStationSearchPattern(pattern);
  m_Hits = SearchStationLists(*CStationManager::GetInstance(), pattern);
  if (m_pList != nullptr) m_pList->ShowHits(m_Hits);
  if (m_Hits.empty()) {
    WebradioMessage(kNoStationFound, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

// Shared by the button, Return and the double click. The station is copied because the row belongs
// to the list. IDOK alone does not prove a choice; the caller has to ask HasFoundStation.
void CWebRadioSearchDialog::GoToFocused() {
  if (CWebRadioSearchListboxItem* row = m_pList != nullptr ? m_pList->GetFocusedHit() : nullptr) {
    FoundStation = row->GetStation();
    m_bFound = true;
  }
  // No focused row leaves the found station as it was.
  EndDialog(IDOK);
}

// Does not call the base, so a search leaves the dialog open.
void CWebRadioSearchDialog::OnOK() {
  if (InHitList(::GetFocus()))
    GoToFocused();
  else
    RunSearch();
}

BOOL CWebRadioSearchDialog::PreTranslateMessage(MSG* message) {
  // The hit list's keys are its own, not the dialog's navigation: Return
  // goes to the focused hit rather than to the default button "Suche", the
  // arrows move in the list. Tab and Escape stay the dialog's.
  const UINT kind = message->message;
  // The message's own window decides, so keys typed into the edit fields take the normal way
  // through the base.
  if (m_pList != nullptr && (kind == WM_KEYDOWN || kind == WM_KEYUP || kind == WM_CHAR) &&
      message->wParam != VK_TAB && message->wParam != VK_ESCAPE && InHitList(message->hwnd)) {
    const UINT key = static_cast<UINT>(message->wParam);
    if (kind == WM_KEYDOWN && key == VK_RETURN) {
      GoToFocused();
    } else if (kind == WM_KEYDOWN && (key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END ||
                                      key == VK_PRIOR || key == VK_NEXT)) {
      m_pList->OnNavigationKey(key, LOWORD(message->lParam), HIWORD(message->lParam), false);
    } else if (!(kind == WM_CHAR && message->wParam == L'\r')) {
      ::TranslateMessage(message);
      ::DispatchMessageW(message);
    }
    // TRUE ends the handling here, also for the carriage return character, which is dropped
    // without being dispatched.
    return TRUE;
  }
  return CJorvoDlg::PreTranslateMessage(message);
}

BOOL CWebRadioSearchDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_LISTBOX_DUMMY) return TRUE;  // the hit list's double click comes by GoToFocused
  // The buttons have ids of their own instead of IDOK and IDCANCEL, so each is tied to its action
  // here.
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
  // Pixels of the whole window, frame included, not dialog units.
  info->ptMinTrackSize.x = 500;
  info->ptMinTrackSize.y = 485;
}

LRESULT CWebRadioSearchDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETMINMAXINFO && lParam != 0) {
    // The base goes first, so the minimum set afterwards is the one that counts.
    const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
    OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    return result;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// The text is kept because the title field does not exist until OnInitDialog.
CAutomaticSearchWebradioDlg::CAutomaticSearchWebradioDlg(const std::wstring& initialText, CWnd* parent)
    : CWebRadioSearchDialog(parent), InitialText(initialText) {}

// The base must run first, as it creates the list and the controls the search reads. A blank
// initial text sets no condition, so every folder and station is listed.
BOOL CAutomaticSearchWebradioDlg::OnInitDialog() {
  const BOOL result = CWebRadioSearchDialog::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, IDC_WEBRADIO_SEARCH_EDIT_TITLE, InitialText.c_str());
  RunSearch();
  return result;
}
