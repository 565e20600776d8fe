/*
 * Runs a full page for touch use that does not own its main content: it borrows the files dialog
 * of its host, makes that window its own child and gives it back when the page is destroyed. The
 * designer callbacks start the borrowing when the layout reaches the main area, and PlaceMainArea
 * refits the window after each size change. Search text passes between the page's field and the
 * host, with a flag that keeps the page's own changes from being reported as typing. The page does
 * not close itself: its buttons change the host first and then tell the listeners to end the
 * dialog. An intermission panel can cover the main area, and the page's controls are hidden for
 * that time.
 */
#include "navigation/tabs/TabViewTouch.h"

#include <mutex>

#include "appgui/GuidedTourRefresh.h"
#include "appgui/AutoComplete.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/drawing/DialogDesigner.h"

namespace {

constexpr const wchar_t kMainArea[] = L"IDC_MAIN_AREA";
// The number of characters in "IDC_MAIN_AREA", without the terminator. It has to change together
// with the name.
constexpr size_t kMainAreaLength = 13;
// Distance from the page's lower edge, used by PlaceMainArea when no usable status line limits the
// area.
constexpr int kMainAreaBottomMargin = 28;

// Compares only the first 13 characters, so "IDC_MAIN_AREA" matches and so does a name that
// continues after it, such as "IDC_MAIN_AREA_2". A shorter name does not.
bool IsMainArea(const std::wstring& name) { return name.compare(0, kMainAreaLength, kMainArea) == 0; }

// The controls hidden while the intermission panel covers the main area.
constexpr int kHiddenIds[] = {
    CTabViewTouch::IDC_BTN_BACK,       CTabViewTouch::IDC_BTN_FORWARD,    CTabViewTouch::IDC_STC_BACK,
    CTabViewTouch::IDC_STC_FORWARD,    CTabViewTouch::IDC_BTN_VIEWLIST,   CTabViewTouch::IDC_BTN_VIEWCOVER,
    CTabViewTouch::IDC_BTN_VIEWVISION, CTabViewTouch::IDC_BTN_VIEWTOUCH,  CTabViewTouch::IDC_STC_LIST,
    CTabViewTouch::IDC_STC_COVER,      CTabViewTouch::IDC_STC_VISION,     CTabViewTouch::IDC_STC_TOUCH,
    CTabViewTouch::IDC_STC_MINIMIZE,   CTabViewTouch::IDC_STC_EXIT,       CTabViewTouch::IDC_SEARCH_PATH,
    CTabViewTouch::IDC_BTN_CLEAR_SEARCH, CTabViewTouch::IDC_STC_SEARCH,   CTabViewTouch::IDC_BTN_EXIT,
    CTabViewTouch::IDC_BTN_MINIMIZE,
};

// Pairs a layout name with its control id for the registration loops in RegisterControls.
struct Named {
  const wchar_t* name;
  UINT id;
};
// The layout's names of the controls without an object of the page's own.
constexpr Named kPlainControls[] = {
    {L"IDC_BTN_BACK", CTabViewTouch::IDC_BTN_BACK},
    {L"IDC_BTN_FORWARD", CTabViewTouch::IDC_BTN_FORWARD},
    {L"IDC_STC_BACK", CTabViewTouch::IDC_STC_BACK},
    {L"IDC_STC_FORWARD", CTabViewTouch::IDC_STC_FORWARD},
    {L"IDC_BTN_VIEWLIST", CTabViewTouch::IDC_BTN_VIEWLIST},
    {L"IDC_BTN_VIEWCOVER", CTabViewTouch::IDC_BTN_VIEWCOVER},
    {L"IDC_BTN_VIEWVISION", CTabViewTouch::IDC_BTN_VIEWVISION},
    {L"IDC_BTN_VIEWTOUCH", CTabViewTouch::IDC_BTN_VIEWTOUCH},
    {L"IDC_STC_LIST", CTabViewTouch::IDC_STC_LIST},
    {L"IDC_STC_COVER", CTabViewTouch::IDC_STC_COVER},
    {L"IDC_STC_VISION", CTabViewTouch::IDC_STC_VISION},
    {L"IDC_STC_TOUCH", CTabViewTouch::IDC_STC_TOUCH},
    {L"IDC_STC_MINIMIZE", CTabViewTouch::IDC_STC_MINIMIZE},
    {L"IDC_STC_EXIT", CTabViewTouch::IDC_STC_EXIT},
};
// Kept apart from the table above because RegisterControls enters these after the status line and
// the search field.
constexpr Named kLaterControls[] = {
    {L"IDC_BTN_CLEAR_SEARCH", CTabViewTouch::IDC_BTN_CLEAR_SEARCH},
    {L"IDC_STC_SEARCH", CTabViewTouch::IDC_STC_SEARCH},
    {L"IDC_BTN_EXIT", CTabViewTouch::IDC_BTN_EXIT},
    {L"IDC_BTN_MINIMIZE", CTabViewTouch::IDC_BTN_MINIMIZE},
};

}  // namespace

// The designer's questions about the main area ("unknown" entry), answered
// for this page's own designer only.
class CTabViewTouch::DesignerCallbacks : public COV_BeautyDialogDesignerListener {
 public:
  explicit DesignerCallbacks(CTabViewTouch& owner) : m_owner(owner) {}
  void OnCreateUnknownControl(COV_Sender* sender, const std::wstring& name, const RECT&, BYTE,
                              CWnd** window) override {
    // A window already filled in is left alone, and without a host the value stays null.
    if (!Mine(sender) || window == nullptr || *window != nullptr || !IsMainArea(name)) return;
    if (m_owner.m_pHost != nullptr) *window = m_owner.m_pHost->GetFilesDialog();
  }
  void OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader*) override {
    if (!Mine(sender) || record == nullptr || !IsMainArea(record->name)) return;
    HWND hwnd = nullptr;
    int id = -1;
    // The borrowing is the first operand on purpose: it takes place even when the record has no
    // slot for the window handle, and the slot is written only when it succeeded. The id is not
    // used further here.
    if (m_owner.BorrowFilesDialog(record->position, &hwnd, &id) && record->hwnd != nullptr) *record->hwnd = hwnd;
  }

 private:
  // The cast gives the address of the page's designer base, which is what has to be compared. With
  // several base classes it can differ from the address of the page object itself.
  bool Mine(COV_Sender* sender) const {
    return sender != nullptr && sender->GetSender() == static_cast<COV_BeautyDialogDesigner*>(&m_owner);
  }
  CTabViewTouch& m_owner;
};

BEGIN_MESSAGE_MAP(CTabViewTouch, COVJorvoDialog)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_EXIT, OnExit)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_MINIMIZE, OnMinimize)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_VIEWLIST, OnViewList)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_VIEWCOVER, OnViewCover)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_VIEWVISION, OnViewPanorama)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_BACK, OnBackForward)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_FORWARD, OnBackForward)
  ON_BN_CLICKED(CTabViewTouch::IDC_BTN_CLEAR_SEARCH, OnClearSearch)
  ON_EN_CHANGE(CTabViewTouch::IDC_SEARCH_PATH, OnSearchChanged)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CTabViewTouch::RegisterResources() {
  // Builds the dialog template in memory, once per process. If the executable already has a dialog
  // with this id, that one is used and nothing is registered.
  static std::once_flag once;
  std::call_once(once, [] {
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(IDD), RT_DIALOG) != nullptr) return;
    namespace res = sonvera::win32::res;
    res::Dialog d = res::ChildDialog(640, 400);
    d.style |= WS_VISIBLE;
    const auto button = res::SzOrOrd::Ord(res::kClassButton);
    const auto stat = res::SzOrOrd::Ord(res::kClassStatic);
    const DWORD push = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // Auto radio buttons that look like push buttons: checking one unchecks the others of its
    // group. The group begins at "Liste", which alone has WS_GROUP, and runs on through the
    // following items, so the four view buttons must stay together in this order.
    const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON | BS_PUSHLIKE;
    const DWORD text = WS_VISIBLE | SS_LEFT;
    d.items.push_back(res::ChildControl(IDC_BTN_BACK, button, L"<-", push, 4, 4, 30, 24));
    d.items.push_back(res::ChildControl(IDC_BTN_FORWARD, button, L"->", push, 36, 4, 30, 24));
    d.items.push_back(res::ChildControl(IDC_BTN_VIEWLIST, button, L"Liste", radio | WS_GROUP, 80, 4, 40, 24));
    d.items.push_back(res::ChildControl(IDC_BTN_VIEWCOVER, button, L"Cover", radio, 122, 4, 40, 24));
    d.items.push_back(res::ChildControl(IDC_BTN_VIEWVISION, button, L"Panorama", radio, 164, 4, 40, 24));
    d.items.push_back(res::ChildControl(IDC_BTN_VIEWTOUCH, button, L"Touch", radio, 206, 4, 40, 24));
    d.items.push_back(res::ChildControl(IDC_STC_BACK, stat, L"Zur\u00fcck", text, 4, 30, 30, 10));
    d.items.push_back(res::ChildControl(IDC_STC_FORWARD, stat, L"Vor", text, 36, 30, 30, 10));
    d.items.push_back(res::ChildControl(IDC_STC_LIST, stat, L"Details", text, 80, 30, 40, 10));
    d.items.push_back(res::ChildControl(IDC_STC_COVER, stat, L"Cover", text, 122, 30, 40, 10));
    d.items.push_back(res::ChildControl(IDC_SEARCH_PATH, res::SzOrOrd::Ord(res::kClassEdit), L"",
                                        WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 260, 8, 120, 14));
    d.items.push_back(res::ChildControl(IDC_STC_STATUS_BAR, stat, L"", text, 4, 380, 400, 12));
    d.items.push_back(res::ChildControl(IDC_BTN_CLEAR_SEARCH, button, L"x", push, 382, 8, 14, 14));
    d.items.push_back(res::ChildControl(IDC_STC_SEARCH, stat, L"Suchen", text, 260, 30, 60, 10));
    d.items.push_back(res::ChildControl(IDC_STC_VISION, stat, L"Panorama", text, 164, 30, 40, 10));
    d.items.push_back(res::ChildControl(IDC_BTN_EXIT, button, L"Ende", push, 560, 4, 36, 24));
    d.items.push_back(res::ChildControl(IDC_BTN_MINIMIZE, button, L"Minimieren", push, 600, 4, 36, 24));
    d.items.push_back(res::ChildControl(IDC_STC_TOUCH, stat, L"Touch", text, 206, 30, 40, 10));
    d.items.push_back(res::ChildControl(IDC_STC_EXIT, stat, L"Beenden", text, 560, 30, 36, 10));
    d.items.push_back(res::ChildControl(IDC_STC_MINIMIZE, stat, L"Minimieren", text, 600, 30, 36, 10));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CTabViewTouch::CTabViewTouch(CWnd* parent, CTabViewVisualization* host, bool startWithIntermission)
    : COVJorvoDialog(IDD, parent),
      m_pHost(host),
      m_search(nullptr, 8),
      m_bStartWithIntermission(startWithIntermission ? 1 : 0),
      m_pIntermission(CreateTabViewIntermission()),
      m_pCallbacks(std::make_unique<DesignerCallbacks>(*this)) {
  // The template has to be registered before the dialog's window is created, and the constructor
  // is the earliest point that each page passes.
  RegisterResources();
  COV_BeautyDialogDesigner::AddListener(m_pCallbacks.get(), OVBDD_N_CREATE_UNKNOWN | OVBDD_N_APPLY_UNKNOWN);
}

// OnDestroyPage normally leaves the tour already and clears the flag, so this removal serves a
// page that never got that far. The panorama listener is withdrawn only while the host has a
// window, the same condition under which OnInitDialog adds it.
CTabViewTouch::~CTabViewTouch() {
  if (m_bTourJoined)
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(this);
  if (m_pHost != nullptr) {
    m_pHost->RemoveTouchListener(this);
    if (m_pHost->GetSafeHwnd() != nullptr) m_pHost->RemovePanoramaDataListener(this);
  }
  // Runs in the destructor's body, hence before m_pCallbacks is destroyed as a member, so the
  // designer does not keep a pointer to a deleted listener.
  COV_BeautyDialogDesigner::RemoveListener(m_pCallbacks.get());
}

long CTabViewTouch::AddRef() { return ++m_nRef; }

// The page deletes itself with the last reference and must therefore live on the heap. The count
// is returned from a local copy, since m_nRef is gone after the delete.
long CTabViewTouch::Release() {
  const long left = --m_nRef;
  if (left == 0) delete this;
  return left;
}

// Ties the layout's names to ids and, for the status line and the search field, to the page's own
// objects. It also fills m_hiddenIds; until then ShowControls has nothing to show or hide.
void CTabViewTouch::RegisterControls() {
  RegisterControl(kMainArea, IDC_MAIN_AREA, nullptr, this);
  for (const Named& c : kPlainControls) RegisterControl(c.name, static_cast<int>(c.id), nullptr, this);
  RegisterControl(L"IDC_STC_STATUS_BAR", IDC_STC_STATUS_BAR, &m_status, this);
  RegisterControl(L"IDC_SEARCH_PATH", IDC_SEARCH_PATH, &m_search, this);
  for (const Named& c : kLaterControls) RegisterControl(c.name, static_cast<int>(c.id), nullptr, this);
  m_hiddenIds.assign(std::begin(kHiddenIds), std::end(kHiddenIds));
}

// Fails without changing anything when the host has no files dialog or that dialog has no window.
// On success the page remembers the window, its parent and its place, all of which
// GiveBackFilesDialog needs later.
bool CTabViewTouch::BorrowFilesDialog(const RECT& place, HWND* hwnd, int* id) {
  CWnd* files = m_pHost != nullptr ? m_pHost->GetFilesDialog() : nullptr;
  if (files == nullptr || files->GetSafeHwnd() == nullptr) return false;
  m_pFilesDialog = files;
  if (hwnd != nullptr) *hwnd = files->GetSafeHwnd();
  if (id != nullptr) *id = IDC_MAIN_AREA;
  // Parent and place must be read before SetParent below, after which the window would name this
  // page as its parent. The rectangle comes in screen coordinates and is turned into those of the
  // old parent, because MoveWindow expects these for a child window.
  m_hPreviousParent = ::GetParent(files->GetSafeHwnd());
  ::GetWindowRect(files->GetSafeHwnd(), &m_previousPlace);
  if (m_hPreviousParent != nullptr)
    ::MapWindowPoints(nullptr, m_hPreviousParent, reinterpret_cast<POINT*>(&m_previousPlace), 2);
  ::SetParent(files->GetSafeHwnd(), GetSafeHwnd());
  // An empty rectangle from the layout keeps the earlier place.
  if (place.right > place.left && place.bottom > place.top) m_mainPlace = place;
  PlaceMainArea();
  ::ShowWindow(files->GetSafeHwnd(), SW_SHOW);
  RefreshGuidedTourBubbles(1);
  return true;
}

void CTabViewTouch::PlaceMainArea() {
  if (m_pFilesDialog == nullptr || m_pFilesDialog->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr) return;
  // The main area keeps the layout's top and fills the page's width down to
  // the status line.
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  // Example: with a client height of 600, a status line at y 575 and a layout top of 60, the area
  // ends at 571 and is 511 high. Without a status line it ends at 572 and is 512 high.
  int bottom = client.bottom - kMainAreaBottomMargin;
  if (HWND status = ::GetDlgItem(GetSafeHwnd(), IDC_STC_STATUS_BAR)) {
    RECT line{};
    ::GetWindowRect(status, &line);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&line), 2);
    // A status line at or above the area's top cannot limit it from below, so the fixed margin
    // stays in force. The 4 pixels leave a gap above the line.
    if (line.top > m_mainPlace.top) bottom = line.top - 4;
  }
  // Only the top of the layout's rectangle is used. If the page is too low, the height becomes 0,
  // not negative.
  const int top = m_mainPlace.top;
  ::MoveWindow(m_pFilesDialog->GetSafeHwnd(), client.left, top, client.right - client.left,
               bottom > top ? bottom - top : 0, TRUE);
}

void CTabViewTouch::GiveBackFilesDialog() {
  if (m_pFilesDialog == nullptr) return;
  HWND files = m_pFilesDialog->GetSafeHwnd();
  // The old parent may have been destroyed in the meantime, so its handle is tested before the
  // window goes back to it.
  if (files != nullptr && m_hPreviousParent != nullptr && ::IsWindow(m_hPreviousParent)) {
    ::SetParent(files, m_hPreviousParent);
    ::MoveWindow(files, m_previousPlace.left, m_previousPlace.top, m_previousPlace.right - m_previousPlace.left,
                 m_previousPlace.bottom - m_previousPlace.top, TRUE);
    RefreshGuidedTourBubbles(1);
  }
  // Clearing both makes a second call return at once and stops PlaceMainArea and WindowProc from
  // using the window after it was returned.
  m_pFilesDialog = nullptr;
  m_hPreviousParent = nullptr;
}

BOOL CTabViewTouch::OnInitDialog() {
  // The base class goes first, as the steps below look for child controls and for the borrowed
  // files dialog.
  const BOOL result = COVJorvoDialog::OnInitDialog();
  if (CWnd* touch = GetDlgItem(IDC_BTN_VIEWTOUCH)) touch->SendMessage(BM_SETCHECK, BST_CHECKED, 0);
  if (m_pHost != nullptr && m_pHost->GetSafeHwnd() != nullptr) m_pHost->AddPanoramaDataListener(this);
  if (m_pHost != nullptr) {
    if (CWnd* host = m_pHost->GetContentHost(); host != nullptr && host->IsWindowVisible()) host->SetFocus();
    const OvOSAL::OvString text = m_pHost->GetSearchText();
    // The host's text is put into the field before the page joins the host's touch listeners, and
    // SetSearchText keeps the resulting change notice from going back to the host as a new search.
    SetSearchText(text, false);
    m_pHost->AddTouchListener(this);
  }
  if (m_bStartWithIntermission) {
    ShowControls(false);
    // The panel needs the borrowed window to cover. If there is none, the controls are hidden all
    // the same, and OnIntermissionEnded brings them back.
    if (m_pIntermission && m_pFilesDialog != nullptr) m_pIntermission->Show(m_pFilesDialog);
  }
  if (CBlobManager* tour = CBlobManager::GetInstance()) {
    tour->AddListener(this);
    m_bTourJoined = true;
    // A tour that is already running when the page opens gets the page's elements at once.
    if (tour->IsTourShown()) RegisterTourElements();
  }
  if (m_search.GetSafeHwnd() != nullptr)
    if (COvACManager* completion = COvACManager::GetInstance())
      completion->AttachAutoComplete(m_search.GetSafeHwnd(), 3, true, true);
  return result;
}

// Elements whose window does not exist are left out, so a layout without the panorama button or
// the status line is no obstacle.
void CTabViewTouch::RegisterTourElements() {
  CBlobManager* tour = CBlobManager::PeekInstance();
  if (tour == nullptr) return;
  if (CWnd* panorama = GetDlgItem(IDC_BTN_VIEWVISION)) tour->RegisterWindow(panorama, L"FourBtn_TouchView");
  if (m_status.GetSafeHwnd() != nullptr) tour->RegisterWindow(&m_status, L"MainPanorama", -1, 0, 0, 15);
}

void CTabViewTouch::OnDestroyPage() {
  if (m_bTourJoined) {
    if (CBlobManager* tour = CBlobManager::PeekInstance()) tour->RemoveListener(this);
    m_bTourJoined = false;
  }
  // Done while the edit window still exists, since its handle is what names the attachment.
  if (m_search.GetSafeHwnd() != nullptr)
    if (COvACManager* completion = COvACManager::PeekInstance()) completion->DetachAutoComplete(m_search.GetSafeHwnd());
  // Must happen before the page's child windows go. Windows destroys children together with their
  // parent, so a files dialog still attached here would be lost to the host.
  GiveBackFilesDialog();
  COVJorvoDialog::OnDestroy();
}

// Every listener gets the same code, by which it can tell an exit from a change of view or a step
// back.
void CTabViewTouch::EndAll(int code) {
  CListenerAccu<ITouch2TabViewCommunication>::ForEachListener(
      [&](ITouch2TabViewCommunication* listener) { listener->EndTouchDialog(code); });
}

void CTabViewTouch::OnExit() { EndAll(kEndExit); }

void CTabViewTouch::OnMinimize() {
  CListenerAccu<ITouch2TabViewCommunication>::ForEachListener(
      [&](ITouch2TabViewCommunication* listener) { listener->MinimizeTouchDialog(); });
}

// The host changes its mode before the listeners hear of the end, so they find the new mode
// already set. Without a host the page still ends.
void CTabViewTouch::SetHostModeAndEnd(int mode) {
  if (m_pHost != nullptr) m_pHost->SetViewMode(mode);
  EndAll(kEndViewMode);
}

void CTabViewTouch::OnBackForward() {
  if (m_pHost != nullptr) m_pHost->RestorePreviousViewMode();
  EndAll(kEndBackForward);
}

void CTabViewTouch::OnClearSearch() {
  // Setting the text of a single-line edit sends EN_CHANGE at once, within the call.
  // OnSearchChanged sees the flag and stays quiet, so the host gets one ClearSearch and not an
  // empty search text before it.
  m_bSuppressEcho = 1;
  if (m_search.GetSafeHwnd() != nullptr) ::SetWindowTextW(m_search.GetSafeHwnd(), L"");
  m_bSuppressEcho = 0;
  if (m_pHost != nullptr) m_pHost->ClearSearch();
}

void CTabViewTouch::OnSearchChanged() {
  if (m_bSuppressEcho == 0 && m_pHost != nullptr) m_pHost->SetSearchText(GetSearchFieldText(), true);
  // A suppressed notice uses up the flag, so the next change, typed by the user, goes to the host.
  m_bSuppressEcho = 0;
}

OvOSAL::OvString CTabViewTouch::GetSearchFieldText() const {
  if (m_search.GetSafeHwnd() == nullptr) return OvOSAL::OvString();
  // The count passed to GetWindowTextW includes the terminator, so at most 1022 characters are
  // read and longer text is cut. The zeroed buffer yields an empty string if nothing is copied.
  wchar_t text[1024] = {};
  ::GetWindowTextW(m_search.GetSafeHwnd(), text, 1023);
  return OvOSAL::OvString(text);
}

void CTabViewTouch::SetSearchText(const wchar_t* text, bool value) {
  m_bSuppressEcho = 1;
  m_bSecondByte = value ? 1 : 0;
  // Null is taken as empty text. The change notice, if one comes, arrives inside this call and is
  // swallowed by the flag set above.
  if (m_search.GetSafeHwnd() != nullptr) ::SetWindowTextW(m_search.GetSafeHwnd(), text != nullptr ? text : L"");
  // A field whose text did not change sends no change notice: nothing is
  // left to swallow.
  m_bSuppressEcho = 0;
}

// Ids without a control in the current layout are skipped.
void CTabViewTouch::ShowControls(bool show) {
  for (int id : m_hiddenIds)
    if (HWND item = ::GetDlgItem(GetSafeHwnd(), id)) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

// First lets pending painting finish, then marks the window and all its children for erasing and
// redrawing. The new painting comes with later paint messages, not inside this call.
void CTabViewTouch::Repaint(CWnd& window) {
  if (window.GetSafeHwnd() == nullptr) return;
  window.UpdateWindow();
  ::RedrawWindow(window.GetSafeHwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The controls were hidden for the panel and are shown again before the repaint, so that the
// repaint takes them in.
void CTabViewTouch::OnIntermissionEnded() {
  if (m_pIntermission) m_pIntermission->Hide(this, 0);
  ShowControls(true);
  Repaint(*this);
}

// Does not bring the controls back as OnIntermissionEnded does, because OnBackForward goes on to
// end the page.
void CTabViewTouch::OnIntermissionBack() {
  if (m_pIntermission) m_pIntermission->Hide(this, 0);
  OnBackForward();
}

void CTabViewTouch::OnSizePage(UINT type, int cx, int cy) {
  COVJorvoDialog::OnSize(type, cx, cy);
  PlaceMainArea();
  if (m_pIntermission) m_pIntermission->OnSize(type, cx, cy);
  // A minimized or maximized page does not take this branch and leaves the focus where it is.
  if (type == SIZE_RESTORED && m_search.GetSafeHwnd() != nullptr) {
    Repaint(m_search);
    m_search.SetFocus();
  }
}

LRESULT CTabViewTouch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The focus moves to the borrowed window before the message is handled. Handling a SIZE_RESTORED
  // in OnSizePage can then still move it on to the search field, which would be undone if this
  // came afterwards.
  if (message == WM_SIZE && m_pFilesDialog != nullptr && m_pFilesDialog->GetSafeHwnd() != nullptr)
    m_pFilesDialog->SetFocus();
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}
