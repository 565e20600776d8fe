/*
 * Runs the two panes of a Brimset scan: one picks genres and starts or stops the engine, the other
 * shows what was found. A click goes through OnCommand to StartOrStop, which tells the IBrimset
 * listeners first and the engine second. The results' pane is such a listener; it covers its list
 * with an overlay while a scan runs and no row exists yet. Changes reported from elsewhere reach
 * the windows as posted messages, and a timer backs up the results. Both panes register their
 * dialog templates from code, which has to happen before their windows are created.
 */
#include "webradio/recording/BrimsetDlg.h"

#include <algorithm>
#include <mutex>

#include "appgui/OvBaseListbox.h"
#include "config/CRMCounterMaps.h"
#include "config/CRMCounterTable.h"
#include "config/IniFile.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/recording/BrimsetEngine.h"
#include "skin/treelist/TreeListView.h"
#include "webradio/recording/BrimsetResultList.h"
#include "webradio/ui/WebRadioRecListDlg.h"

namespace res = sonvera::win32::res;
using D = CBrimsetDlg;
using R = CBrimsetResultDlg;

namespace {

constexpr const wchar_t* kStart = L"Brimset starten";
constexpr const wchar_t* kStop = L"Brimset stoppen";
constexpr const wchar_t* kSearching = L"Brimset Genres werden durchsucht.";
constexpr const wchar_t* kChooseGenres = L"W\u00e4hlen Sie die Genres, in denen gesucht wird.";
constexpr UINT_PTR kPollTimer = 0xB51;

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

HWND Control(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }

}  // namespace

// ---- the scan's pane ----

void CBrimsetDlg::RegisterResources() {
  // Each constructor call comes through here, but the template is registered once per process.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 200;
    d.cy = 220;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The order of the items is also the tab order. Positions are dialog units and hold until
    // PlaceControls sets pixels on the first WM_SIZE.
    d.items = {
        Item(D::IDC_STC_BRIMSET_STATUS, L"Static", kChooseGenres, SS_LEFT | SS_NOPREFIX, 7, 7, 186, 9),
        Item(D::IDC_MYLIST_BRIMSET, L"ListBox", L"",
             LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL |
                 WS_BORDER | WS_TABSTOP,
             7, 19, 186, 120),
        Item(D::IDC_STC_TXT1, L"Static", L"Genres werden durchsucht", SS_LEFT | SS_NOPREFIX, 7, 143, 186, 9),
        Item(D::IDC_LINE01, L"Static", L"", SS_ETCHEDHORZ, 7, 156, 186, 2),
        Item(D::IDC_CHK_BRIMSET, L"Button", L"Start / Stopp Brimset", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 7,
             163, 90, 16),
        Item(D::IDC_USE_WHITELIST, L"Button", L"Wunschliste", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 186, 80, 12),
        Item(D::IDC_WHITELIST, L"Button", L"Wunschliste...", BS_PUSHBUTTON | WS_TABSTOP, 103, 184, 90, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

CBrimsetDlg::CBrimsetDlg(CWnd* parent) : CJorvoDlg(IDD, parent) { RegisterResources(); }

CBrimsetDlg::~CBrimsetDlg() {
  // Still set only if WM_DESTROY did not already end the listening.
  if (m_bListening) CStationManager::GetInstance()->RemoveListener(this);
  if (m_hListGround != nullptr) ::DeleteObject(m_hListGround);
}

void CBrimsetDlg::MapLayoutControls() {
  RegisterControl(L"IDC_CHK_BRIMSET", IDC_CHK_BRIMSET, nullptr, this);
  RegisterControl(L"IDC_WHITELIST", IDC_WHITELIST, nullptr, this);
  RegisterControl(L"IDC_USE_WHITELIST", IDC_USE_WHITELIST, nullptr, this);
}

// With a skin the button is a COV_UniButton that keeps its own check state; without one the plain
// control is checked.
void CBrimsetDlg::SetStartButtonDown(bool down) {
  if (COV_UniButton* button = GetUniButton(IDC_CHK_BRIMSET)) button->SetCheck(down ? 1 : 0, true);
  else ::CheckDlgButton(m_hWnd, IDC_CHK_BRIMSET, down ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CBrimsetDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  if (const wchar_t* layout = GetLayoutFileName()) {
    COVIniFile ini((std::wstring(static_cast<const wchar_t*>(GetSkinSubPath(GetSkinSubFolder()))) + layout).c_str());
    COLORREF ground = 0;
    // The mask clears the high byte, leaving the plain RGB value for the brush. Without a layout
    // or colour the brush stays null and the list's ground is left to the base class.
    if (ini.IsLoaded() && COvBaseListbox_Jorvo::ReadSkinColour(&ini, L"IDC_MYLIST_BRIMSET", L"backgroundColor", &ground))
      m_hListGround = ::CreateSolidBrush(ground & 0xFFFFFF);
  }
  ::SetDlgItemTextW(m_hWnd, IDC_CHK_BRIMSET, kStart);
  ::ShowWindow(Control(m_hWnd, IDC_STC_TXT1), SW_HIDE);
  ::CheckDlgButton(m_hWnd, IDC_USE_WHITELIST, CBrimsetEngine::UseWhiteList() != 0 ? BST_CHECKED : BST_UNCHECKED);
  // Attached before the filling, because FillGenres does nothing while the list has no window.
  m_GenreList.Attach(Control(m_hWnd, IDC_MYLIST_BRIMSET));
  FillGenres();
  CStationManager::GetInstance()->AddListener(this);
  m_bListening = true;
  // The pane may be opened while a scan is already running, so its look is taken from the engine.
  ShowRunning(engine != nullptr && engine->IsRunning());
  return TRUE;
}

void CBrimsetDlg::AddBrimsetListener(IBrimset* listener) {
  std::lock_guard<std::mutex> hold(m_ListenersLock);
  // Null and listeners already registered are ignored, so one removal is enough and no listener is
  // told twice.
  if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
    m_Listeners.push_back(listener);
}

void CBrimsetDlg::RemoveBrimsetListener(IBrimset* listener) {
  std::lock_guard<std::mutex> hold(m_ListenersLock);
  m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void CBrimsetDlg::FillGenres() {
  if (m_GenreList.GetHwnd() == nullptr) return;
  m_GenreList.Fill(CStationManager::GetInstance()->GetEntries(CStationManager::SongScanFolder()));
}

void CBrimsetDlg::StartOrStop() {
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  if (engine == nullptr) return;
  // The engine decides the direction, not the button: as an auto check box it has already toggled
  // itself when the click arrives. The null test above also covers Start and Stop, which use the
  // engine directly.
  if (engine->IsRunning()) Stop();
  else Start();
}

void CBrimsetDlg::Start() {
  const std::vector<CRadioDef> genres = m_GenreList.GetChosenGenres();
  if (genres.empty()) {
    // The click has pushed the button down although no scan begins, so it is raised again.
    SetStartButtonDown(false);
    return;
  }
  {
    // The lock is held during the calls and is not recursive: a listener must not add or remove
    // listeners from within its callback.
    std::lock_guard<std::mutex> hold(m_ListenersLock);
    for (IBrimset* listener : m_Listeners) listener->OnBrimsetStarted();
  }
  // Started after the listeners were told, so the results' pane is in its scanning state before
  // the first result can come.
  CBrimsetEngine::GetInstance()->StartScan(genres);
  ShowRunning(true);
  // The usage statistics: the start, how many genres, and each genre by
  // its title without blanks.
  ++g_crmWEBRADIO_Brimset_Start;
  g_crmWEBRADIO_Brimset_Genre_Count += static_cast<int>(genres.size());
  for (const CRadioDef& genre : genres) {
    // A title such as "Hip Hop" is counted as "HipHop".
    std::wstring key = genre.name;
    key.erase(std::remove(key.begin(), key.end(), L' '), key.end());
    g_crmMapBrimsetGenres.Add(OvOSAL::OvString(key.c_str()), 1);
  }
}

void CBrimsetDlg::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_ListenersLock);
    for (IBrimset* listener : m_Listeners) listener->OnBrimsetStopped();
  }
  // Called after the listeners. The reload the results' pane posts from its callback waits in the
  // message queue while StopScan runs, provided StopScan dispatches no messages on this thread.
  CBrimsetEngine::GetInstance()->StopScan();
  ShowRunning(false);
  ++g_crmWEBRADIO_Brimset_Stop;
}

void CBrimsetDlg::ShowRunning(bool running) {
  // The choice is locked during a scan, as the engine was given its genres at the start.
  m_GenreList.Enable(!running);
  HWND label = Control(m_hWnd, IDC_STC_TXT1);
  ::SetWindowTextW(label, kSearching);
  ::ShowWindow(label, running ? SW_SHOW : SW_HIDE);
  ::SetDlgItemTextW(m_hWnd, IDC_CHK_BRIMSET, running ? kStop : kStart);
  SetStartButtonDown(running);
}

// The dialog gets a pointer to the engine's own wish list; saving happens on OK alone. An emptied
// list also switches its use off, so the setting is not left on with nothing to look for. False
// means the dialog was not confirmed.
bool CBrimsetDlg::EditWishList() {
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  CWebRadioRecListDlg dialog(&engine->GetWishList(), L"Wunschliste", this);
  if (dialog.DoModal() != IDOK) return false;
  engine->SaveWishList();
  if (engine->GetWishList().IsEmpty()) {
    CBrimsetEngine::UseWhiteList() = 0;
    ::CheckDlgButton(m_hWnd, IDC_USE_WHITELIST, BST_UNCHECKED);
  }
  return true;
}

void CBrimsetDlg::OnUseWishList() {
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  // Switching on with an empty list opens the editor first, and what the list holds afterwards
  // decides: one entry gives 1, still empty gives 0. In the other cases the setting flips. The
  // check box is then set from the setting, since it has toggled itself on the click.
  if (CBrimsetEngine::UseWhiteList() == 0 && engine->GetWishList().IsEmpty()) {
    // Nothing to use yet: the list first.
    EditWishList();
    CBrimsetEngine::UseWhiteList() = engine->GetWishList().IsEmpty() ? 0 : 1;
  } else {
    CBrimsetEngine::UseWhiteList() = CBrimsetEngine::UseWhiteList() != 0 ? 0 : 1;
  }
  ::CheckDlgButton(m_hWnd, IDC_USE_WHITELIST, CBrimsetEngine::UseWhiteList() != 0 ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CBrimsetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Other notifications and unknown ids fall through to the base class.
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_CHK_BRIMSET:
        StartOrStop();
        return TRUE;
      case IDC_WHITELIST:
        EditWishList();
        return TRUE;
      case IDC_USE_WHITELIST:
        OnUseWishList();
        return TRUE;
      default:
        break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// The station manager tells its changes on the thread that made them: the
// list is filled again on the dialog's own thread.
void CBrimsetDlg::OnStationListChanged() { ::PostMessageW(m_hWnd, kRefill, 0, 0); }
void CBrimsetDlg::OnStationListLoaded() { ::PostMessageW(m_hWnd, kRefill, 0, 0); }
void CBrimsetDlg::OnStationListReset() { ::PostMessageW(m_hWnd, kRefill, 0, 0); }

// Laid out from the bottom up, and the genre list takes the height that is left. For 300 by 400:
// listsTop 368, buttonTop 334, lineTop 326, labelTop 304; the list begins at 42 and is 258 high.
// Of the inner width 284 the wish list button gets 140 and its check box 136.
void CBrimsetDlg::PlaceControls(int width, int height) {
  const int margin = 8, row = 16, buttonHeight = 26;
  const int inner = std::max(0, width - 2 * margin);
  auto place = [&](UINT id, int x, int y, int cx, int cy) {
    // In a very small pane the differences go negative and are cut to 0. Controls that do not
    // exist are skipped.
    if (HWND control = Control(m_hWnd, id)) ::MoveWindow(control, x, y, std::max(0, cx), std::max(0, cy), TRUE);
  };
  const int listsTop = height - margin - 24;
  const int buttonTop = listsTop - 8 - buttonHeight;
  const int lineTop = buttonTop - 8;
  const int labelTop = lineTop - 6 - row;
  // The hint may take two lines in a narrow pane.
  const int statusHeight = 2 * row;
  place(IDC_STC_BRIMSET_STATUS, margin, margin, inner, statusHeight);
  place(IDC_MYLIST_BRIMSET, margin, margin + statusHeight + 2, inner, labelTop - 4 - (margin + statusHeight + 2));
  place(IDC_STC_TXT1, margin, labelTop, inner, row);
  place(IDC_LINE01, margin, lineTop, inner, 2);
  place(IDC_CHK_BRIMSET, margin, buttonTop, std::min(inner, 160), buttonHeight);
  const int wishWidth = std::min(140, inner / 2);
  place(IDC_USE_WHITELIST, margin, listsTop + 4, inner - wishWidth - 8, row);
  place(IDC_WHITELIST, margin + inner - wishWidth, listsTop, wishWidth, 24);
}

LRESULT CBrimsetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The posted message brings the refill onto the thread that owns the list window.
  if (message == kRefill) {
    FillGenres();
    return 0;
  }
  // The brush remains the dialog's property; Windows merely paints with it, so it must live as
  // long as the list does.
  if (message == WM_CTLCOLORLISTBOX && m_hListGround != nullptr &&
      reinterpret_cast<HWND>(lParam) == Control(m_hWnd, IDC_MYLIST_BRIMSET))
    return reinterpret_cast<LRESULT>(m_hListGround);
  // Windows asks for the height while it creates the list, before OnInitDialog has attached
  // m_GenreList, so a constant answers it.
  if (message == WM_MEASUREITEM && wParam == IDC_MYLIST_BRIMSET && lParam != 0) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = CBrimsetListbox::kTileHeight;
    return TRUE;
  }
  if (message == WM_DRAWITEM && wParam == IDC_MYLIST_BRIMSET && lParam != 0) {
    const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    // A genre's image is kept under its folder's key.
    const std::vector<CBrimsetGenreItem>& genres = m_GenreList.GetItems();
    // An itemID beyond the items, as with the -1 Windows passes for an empty list, takes the
    // "Default" key instead of indexing.
    const std::wstring key =
        item.itemID < genres.size() ? CStationManager::GuidToText(genres[item.itemID].folder.guid) : std::wstring(L"Default");
    m_GenreList.Draw(item, key);
    return TRUE;
  }
  if (message == WM_SIZE) {
    // The base class handles the size first, so the placement below has the last word.
    const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
    PlaceControls(LOWORD(lParam), HIWORD(lParam));
    return result;
  }
  if (message == WM_DESTROY) {
    // Listening ends while the window still exists, because the callbacks post to m_hWnd. Clearing
    // the flag keeps the destructor from removing the listener again.
    if (m_bListening) CStationManager::GetInstance()->RemoveListener(this);
    m_bListening = false;
    m_GenreList.Detach();
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// ---- the overlay ----

const wchar_t* CBrimsetShadow::BigText() { return L"Hier landen in K\u00fcrze Ihre Brimset Ergebnisse."; }
const wchar_t* CBrimsetShadow::SmallText() { return L"Dies kann einen Moment dauern."; }

// Created without WS_VISIBLE and with no size: it stays unseen until ShowShadow places and shows
// it. The class redraws fully on a size change, as centred text moves with both dimensions.
bool CBrimsetShadow::Create(CWnd* parent) {
  const RECT none{0, 0, 0, 0};
  return CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_ARROW)), L"",
                  WS_CHILD, none, parent, 0) != FALSE;
}

LRESULT CBrimsetShadow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Paint fills the whole client area, so erasing beforehand would merely add flicker.
  if (message == WM_ERASEBKGND) return TRUE;
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    Paint(dc);
    ::EndPaint(m_hWnd, &paint);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CBrimsetShadow::Paint(HDC dc) {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  HBRUSH ground = ::CreateSolidBrush(kGround);
  ::FillRect(dc, &client, ground);
  ::DeleteObject(ground);
  // The two lines centred, the big one above, in the client less 20 pixels
  // on each side.
  RECT area = client;
  area.left += 20;
  area.right -= 20;
  // A negative height asks for the character height in pixels rather than the cell height.
  HFONT big = ::CreateFontW(-22, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Arial");
  HFONT small = ::CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Arial");
  // Both texts are first measured with DT_CALCRECT, which draws nothing: it wraps at the box's
  // width and sets the height needed.
  RECT bigBox = area, smallBox = area;
  // The former font is kept and selected back at the end, since a font must not be deleted while
  // it is selected into a device context.
  HGDIOBJ old = ::SelectObject(dc, big);
  ::DrawTextW(dc, BigText(), -1, &bigBox, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  ::SelectObject(dc, small);
  ::DrawTextW(dc, SmallText(), -1, &smallBox, DT_CENTER | DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  const int bigHeight = bigBox.bottom - bigBox.top, smallHeight = smallBox.bottom - smallBox.top;
  // With a client height of 300 and text heights of 25 and 18, top is (300 - 49) / 2 = 125 and the
  // small text starts at 153. In a pane lower than the text the result would be negative; the
  // maximum keeps the first line at the upper edge.
  const int top = std::max(static_cast<int>(area.top), (client.bottom - (bigHeight + 3 + smallHeight + 3)) / 2);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, kText);
  RECT line{area.left, top, area.right, top + bigHeight};
  ::SelectObject(dc, big);
  ::DrawTextW(dc, BigText(), -1, &line, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  line = RECT{area.left, top + bigHeight + 3, area.right, top + bigHeight + 3 + smallHeight};
  ::SelectObject(dc, small);
  ::DrawTextW(dc, SmallText(), -1, &line, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::DeleteObject(big);
  ::DeleteObject(small);
}

// ---- the results' pane ----

void CBrimsetResultDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The template has no items, as OnInitDialog creates the children itself.
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 240;
    d.cy = 220;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The result list is made by the dialog.
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(R::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The scan pane is not owned and may be null. If given, it has to outlive this dialog, whose
// destructor still calls it.
CBrimsetResultDlg::CBrimsetResultDlg(CBrimsetDlg* scan, CWnd* parent) : CJorvoDlg(IDD, parent), m_pScan(scan) {
  RegisterResources();
}

CBrimsetResultDlg::~CBrimsetResultDlg() {
  if (m_pScan != nullptr) m_pScan->RemoveBrimsetListener(this);
  if (m_pList != nullptr) {
    CBrimsetResultListbox* list = m_pList;
    // The member is cleared first, so a callback during the teardown finds no list. Release then
    // gives back the reference taken in OnInitDialog.
    m_pList = nullptr;
    if (m_pMenuListener != nullptr) list->RemoveMenuListener(m_pMenuListener);
    list->RemoveShadowHintListener(this);
    list->StopWatching();
    list->Release();
  }
}

BOOL CBrimsetResultDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  auto* list = new CBrimsetResultListbox();
  // The dialog's own reference, given back in the destructor or, if the creation fails, in the
  // else branch.
  list->AddRef();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Here 0 means success. On failure m_pList stays null, and the other methods test for that: the
  // pane then works with the overlay alone.
  if (list->Create(this, IDC_MYLIST_BRIMSET_RESULT, 0, 0, client.right, client.bottom) == 0) {
    m_pList = list;
    const COLORREF background = CJorvoBaseListbox::GetMainListBackground();
    // -1 stands for no colour set, and the list keeps its own.
    if (background != static_cast<COLORREF>(-1)) list->SetBackColor(background);
    // The skin's rows and grounds (the layout's "IDC_MYLIST_BRIMSET_RESULT").
    list->ApplyLayoutLook(*this, L"IDC_MYLIST_BRIMSET_RESULT");
    list->AddShadowHintListener(this);
    // The library tells its changes to the query where its events are
    // dispatched; the dialog looks again every second while the scan runs
    // all the same (and without a library at the engine's results).
    m_bWatched = list->WatchLibrary(m_hWnd, kReload);
    // The page that holds the results hears the list's menu commands first
    // (as a file view's page does).
    for (HWND up = ::GetParent(m_hWnd); up != nullptr && m_pMenuListener == nullptr; up = ::GetParent(up))
      m_pMenuListener = dynamic_cast<IListenerContentViewMenu*>(CWnd::FromHandlePermanent(up));
    // The walk ends at the nearest ancestor that implements the interface. Windows without a
    // permanent MFC object yield null and are passed over. The pointer is kept so the destructor
    // can remove it.
    if (m_pMenuListener != nullptr) list->AddMenuListener(m_pMenuListener);
  } else {
    list->Release();
  }
  // The overlay and m_bScanning have to be ready before Reload, which can lead to ShowShadow and
  // reads both there.
  m_Shadow.Create(this);
  if (m_pScan != nullptr) m_pScan->AddBrimsetListener(this);
  CBrimsetEngine* engine = CBrimsetEngine::GetInstance();
  // A pane created in the middle of a scan has missed OnBrimsetStarted, so it asks the engine.
  m_bScanning = engine != nullptr && engine->IsRunning();
  Reload();
  ::SetTimer(m_hWnd, kPollTimer, kPollInterval, nullptr);
  PlaceChildren();
  return TRUE;
}

void CBrimsetResultDlg::OnBrimsetStarted() {
  // Set before the call, because ShowShadow shows nothing while this flag is false.
  m_bScanning = true;
  ShowShadow(true);
}

void CBrimsetResultDlg::OnBrimsetStopped() {
  m_bScanning = false;
  ShowShadow(false);
  // The stopped jobs' last songs are the engine's once the stop is through.
  ::PostMessageW(m_hWnd, kReload, 0, 0);
}

// The argument is a request: the overlay appears if a scan is running and the list has no rows as
// well. With three rows ShowShadow(true) leaves the list visible; a missing list counts as empty.
void CBrimsetResultDlg::ShowShadow(bool show) {
  HWND list = m_pList != nullptr ? m_pList->GetSafeHwnd() : nullptr;
  const bool empty = m_pList == nullptr || m_pList->GetRowCount() == 0;
  const bool shown = show && m_bScanning && empty;
  // The overlay takes the list's place: the list (its view's control too)
  // is disabled and out of sight under it.
  HWND view = m_pList != nullptr && m_pList->GetView() != nullptr ? m_pList->GetView()->GetControlHwnd() : nullptr;
  for (HWND window : {list, view})
    if (window != nullptr) {
      ::EnableWindow(window, shown ? FALSE : TRUE);
      ::ShowWindow(window, shown ? SW_HIDE : SW_SHOW);
    }
  // Tested after the list was switched, so the list's state is still set when the overlay could
  // not be created.
  if (m_Shadow.GetSafeHwnd() == nullptr) return;
  PlaceChildren();
  m_Shadow.ShowWindow(shown ? SW_SHOW : SW_HIDE);
  // Raises the overlay above its sibling windows without moving it or taking the activation.
  if (shown) ::SetWindowPos(m_Shadow.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool CBrimsetResultDlg::IsShadowShown() const {
  // IsWindowVisible also looks at the parents: while the pane itself is hidden this is false, even
  // if the overlay is switched on.
  return m_Shadow.GetSafeHwnd() != nullptr && ::IsWindowVisible(m_Shadow.GetSafeHwnd());
}

void CBrimsetResultDlg::Reload() {
  // The list tells the overlay whether it is still empty.
  if (m_pList != nullptr) m_pList->Reload();
  else ShowShadow(m_bScanning);
}

std::vector<std::wstring> CBrimsetResultDlg::GetRows() const {
  return m_pList != nullptr ? m_pList->GetRowTexts() : std::vector<std::wstring>();
}

void CBrimsetResultDlg::PlaceChildren() {
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // WM_SIZE can arrive before OnInitDialog has made the children, hence the tests for both
  // windows.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr)
    ::MoveWindow(m_pList->GetSafeHwnd(), 0, 0, client.right, client.bottom, TRUE);
  // The overlay covers the whole pane.
  if (m_Shadow.GetSafeHwnd() != nullptr) m_Shadow.MoveWindow(0, 0, client.right, client.bottom, TRUE);
}

LRESULT CBrimsetResultDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kPollTimer) {
    // The timer keeps running after a scan, but with the library watched and no scan active a tick
    // does nothing. Without the watch it is the regular way to notice changes.
    if (m_bScanning || !m_bWatched) Reload();
    return 0;
  }
  // Comes from the library watch and from OnBrimsetStopped; both need the same fresh read.
  if (message == kReload) {
    Reload();
    return 0;
  }
  if (message == WM_SIZE) {
    const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
    PlaceChildren();
    return result;
  }
  if (message == WM_DESTROY) {
    ::KillTimer(m_hWnd, kPollTimer);
    // The watch posts to this window and so ends with it. The list object lives on until the
    // destructor, which calls StopWatching once more before releasing it.
    if (m_pList != nullptr) m_pList->StopWatching();
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
