/*
 * Extends a file-view page with two 3D modes, Panorama and Touch, beside the list and the cover
 * view. A mode button stores the old and the new mode, and ApplyViewMode then either hands over to
 * the base class or enters 3D through EnterPanoramaMode. The 3D view belongs to the combined core
 * and reports back through the OnPanorama handlers, which lift the intermission cover or fall back
 * to a list mode. List and 3D view share one files area, which the touch page may borrow as a
 * whole. Code here therefore asks for the area's current parent instead of assuming the page.
 */
#include "navigation/tabs/TabViewVisualization.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>

#include "appgui/ActiveKeyboardTarget.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/resources/StringTable.h"
#include "scanning/MediaScanEngine.h"
#include "views/ContentView.h"
#include "views/lists/FVFilesListbox.h"

namespace {

constexpr int kModeButtonGap = 4;
constexpr int kBarMargin = 6;
constexpr int kSearchGap = 2;
constexpr int kClearGap = 8;
constexpr int kMinSearchWidth = 60;
constexpr int kMaxSearchWidth = 240;


int NoWelcome(CWnd*) { return -1; }
// Never null: the setter puts NoWelcome in place of a null pointer, so EnterPanoramaMode can call
// the loaded value without a check. The answer -1 of NoWelcome means "not asked" and is counted
// neither as yes nor as no.
std::atomic<PanoramaWelcomeQuestion> g_welcome{&NoWelcome};

void StartAnalysis() {
  // The welcome question is not offered again once the check was started.
  CMediaScanEngine2::SetScanAfterImport(false);
  CMediaScanEngine2::QueueLibraryAnalysisCheck();
}
// A starter set from outside replaces both steps of StartAnalysis, including the clearing of the
// scan-after-import flag.
std::atomic<PanoramaAnalysisStarter> g_analysis{&StartAnalysis};

void EnsureStrings() {
  // Each page's constructor comes through here; call_once lets the first one register and makes
  // others wait until the table is ready.
  static std::once_flag once;
  std::call_once(once, [] {
    static const sonvera::win32::StringResource strings[] = {
        {CTabViewVisualization::IDS_PANORAMA_ERROR,
         L"In Panorama ist ein Fehler aufgetreten. Die Funktion ist nach einem Neustart des Programms wieder "
         L"verf\u00fcgbar."},
    };
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(strings), std::size(strings));
  });
}

// Touch counts as a 3D mode because it shows the same view, only with touch mode switched on.
bool Is3DMode(int mode) { return mode == CTabViewFV::eViewPanorama || mode == CTabViewFV::eViewTouch; }

}  // namespace

void SetPanoramaWelcomeQuestion(PanoramaWelcomeQuestion question) {
  g_welcome = question != nullptr ? question : &NoWelcome;
}

void SetPanoramaAnalysisStarter(PanoramaAnalysisStarter starter) {
  g_analysis = starter != nullptr ? starter : &StartAnalysis;
}

BEGIN_MESSAGE_MAP(CTabViewVisualization, CTabViewFV)
  ON_WM_SIZE()
  ON_WM_DESTROY()
  ON_BN_CLICKED(CTabViewVisualization::IDC_BTN_VIEWVISION, OnViewPanoramaMsg)
  ON_BN_CLICKED(CTabViewVisualization::IDC_BTN_VIEWTOUCH, OnViewPanoramaTouchMsg)
END_MESSAGE_MAP()

CTabViewVisualization::CTabViewVisualization(CFVCombinedCore* combined, CFTFVCore* core,
                                             IBrowseHistoryListener* owner, CWnd* parent, CNavigatorTreeNode* node,
                                             UINT templateId, bool panoramaAllowed)
    : CTabViewFV(combined, core, owner, parent, node, templateId),
      m_pIntermission(CreateTabViewIntermission()),
      m_bPanoramaAllowed(panoramaAllowed) {
  EnsureStrings();
}

CTabViewVisualization::~CTabViewVisualization() {
  // OnDestroy clears the flag, so this applies only to a page still registered when it is deleted.
  // The combined core is dereferenced here and must outlive the page in that case.
  if (m_bRegistered)
    if (IPanoramaView* view = PanoramaView()) {
      view->RemoveNotifyListener(this);
      view->RemoveDataListener(this);
    }
  m_pIntermission.reset();
  m_touchListeners.RemoveAll();
}

// Asked anew on every use and not kept, since the core may be missing or may have no 3D view.
// Callers have to expect null.
IPanoramaView* CTabViewVisualization::PanoramaView() const {
  return m_pCombined != nullptr ? m_pCombined->GetPanoramaView() : nullptr;
}

void CTabViewVisualization::RegisterAtPanorama() {
  // OnInitDialog and AttachCore both call this, in whichever order window and core arrive. The
  // flag is set only once a view was found, so a call that came too early can be repeated, while a
  // second success cannot add the listeners twice.
  if (m_bRegistered) return;
  if (IPanoramaView* view = PanoramaView()) {
    view->AddNotifyListener(this);
    view->AddDataListener(this);
    m_bRegistered = true;
  }
}

bool CTabViewVisualization::AttachCore(CFVCombinedCore* combined, CFTFVCore* core) {
  if (!CTabViewFV::AttachCore(combined, core)) return false;
  if (GetSafeHwnd() != nullptr) RegisterAtPanorama();
  return true;
}

BOOL CTabViewVisualization::OnInitDialog() {
  RegisterAtPanorama();
  CTabViewFV::OnInitDialog();
  const RECT none{0, 0, 0, 0};
  m_btnPanorama.Create(L"Panorama", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWVISION);
  m_btnTouch.Create(L"Touch", CPageCheckButton::eRadio, none, this, IDC_BTN_VIEWTOUCH);
  // The list (its box and its view are two windows) moves into the files
  // area; the area the 3D view is shown in lies over it, hidden until the
  // combined core shows the 3D view there.
  if (m_filesArea.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                           GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_FILES_AREA)))) {
    // If the files area could not be created, the list stays a child of the page, and
    // GetFilesDialog and GetContentHost return null.
    if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) {
      if (HWND view = m_pList->GetViewHwnd()) ::SetParent(view, m_filesArea.GetSafeHwnd());
      ::SetParent(m_pList->GetSafeHwnd(), m_filesArea.GetSafeHwnd());
    }
    m_contentHost.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                           m_filesArea.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_CONTENT_HOST)));
  }
  CheckModeButtons();
  PlaceControls();
  return 1;
}

void CTabViewVisualization::OnDestroy() {
  // Unregisters before the base class handles the destruction, so that the 3D view no longer
  // notifies a page whose windows are going away.
  if (m_bRegistered) {
    if (IPanoramaView* view = PanoramaView()) {
      view->RemoveNotifyListener(this);
      view->RemoveDataListener(this);
    }
    m_bRegistered = false;
  }
  CTabViewFV::OnDestroy();
}

void CTabViewVisualization::OnSize(UINT type, int cx, int cy) {
  CTabViewFV::OnSize(type, cx, cy);
  if (m_pIntermission) m_pIntermission->OnSize(type, cx, cy);
}

CTabViewVisualization::BarWidths CTabViewVisualization::FitSearchBar(int clientWidth, int height) {
  // The buttons keep their widths and the search field takes what is left
  // (between its least and its greatest width). In a page too narrow for
  // that (the second tab container) the buttons that do not fit beside the
  // field's least width are left out from the end, so that every shown
  // button shows its whole caption and the bar ends inside the page.
  BarWidths widths;
  // With five buttons and a bar height of 20 the gaps are 6+2+20+8+20+6 = 62, so a client width of
  // 400 leaves a room of 338. If the button widths added up to 300, then 300+60 would exceed 338
  // and the last button would go. The gaps of dropped buttons stay reserved.
  const int gaps =
      kBarMargin + kSearchGap + std::max(0, height) + kClearGap + static_cast<int>(kBarButtons) * kModeButtonGap +
      kBarMargin;
  const int room = std::max(0, clientWidth - gaps);
  size_t shown = kBarButtons;
  int buttons = 0;
  for (size_t i = 0; i < kBarButtons; ++i) buttons += kBarButtonWidths[i];
  while (shown > 0 && buttons + kMinSearchWidth > room) buttons -= kBarButtonWidths[--shown];
  for (size_t i = 0; i < shown; ++i) widths.buttons[i] = kBarButtonWidths[i];
  // With no button left the field may fall below its least width, down to 0 in a very narrow page;
  // room is never negative, so neither is the width.
  widths.search = std::min(room - buttons, kMaxSearchWidth);
  return widths;
}

void CTabViewVisualization::PlaceControls() {
  CTabViewFV::PlaceControls();
  // A size message can arrive before OnInitDialog has created the 3D buttons; the base class
  // layout then stands.
  if (m_btnPanorama.GetSafeHwnd() == nullptr) return;
  // The bar again with the two 3D buttons: the buttons keep their widths,
  // the search field takes what is left (the page is narrow in the main
  // window).
  RECT client{};
  GetClientRect(&client);
  // Only the horizontal layout is redone. Top and height come from where the base class has just
  // put the search field, converted from screen to page coordinates.
  RECT bar{};
  ::GetWindowRect(m_search.GetSafeHwnd(), &bar);
  ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&bar), 2);
  const int height = bar.bottom - bar.top;
  CWnd* const buttons[] = {&m_btnList.Window(), &m_btnCover.Window(), &m_btnFilter.Window(), &m_btnPanorama.Window(),
                           &m_btnTouch.Window()};
  // The order of the array above must match kBarButtonWidths, because both are read with the same
  // index.
  const BarWidths widths = FitSearchBar(static_cast<int>(client.right), height);
  int x = kBarMargin;
  m_search.MoveWindow(x, bar.top, widths.search, height);
  x += widths.search + kSearchGap;
  m_btnClear.MoveWindow(x, bar.top, height, height);
  x += height + kClearGap;
  for (size_t i = 0; i < std::size(buttons); ++i) {
    if (widths.buttons[i] == 0) {
      buttons[i]->ShowWindow(SW_HIDE);
      continue;
    }
    buttons[i]->MoveWindow(x, bar.top, widths.buttons[i], height);
    // Tests the button's own style bit, not IsWindowVisible, which would also report a shown
    // button as hidden while the page itself is hidden. SW_SHOWNA shows it without activating it.
    if ((::GetWindowLongW(buttons[i]->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) == 0) buttons[i]->ShowWindow(SW_SHOWNA);
    x += widths.buttons[i] + kModeButtonGap;
  }
  if (m_filesArea.GetSafeHwnd() == nullptr) return;
  // The files area fills the page between the bar (or the filter pane) and
  // the status line, unless the touch page has borrowed it.
  if (::GetParent(m_filesArea.GetSafeHwnd()) == GetSafeHwnd()) {
    RECT client{};
    GetClientRect(&client);
    int top = bar.bottom + 3;
    if (IsFilterPaneShown() && m_filterPane.GetSafeHwnd() != nullptr) {
      RECT filter{};
      ::GetWindowRect(m_filterPane.GetSafeHwnd(), &filter);
      ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&filter), 2);
      top = filter.bottom;
    }
    int bottom = client.bottom;
    if (m_status.GetSafeHwnd() != nullptr) {
      RECT line{};
      ::GetWindowRect(m_status.GetSafeHwnd(), &line);
      ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&line), 2);
      bottom = line.top;
    }
    m_filesArea.MoveWindow(0, top, client.right - client.left, bottom > top ? bottom - top : 0);
  }
  // Called even if the area was not moved: a borrowed area has its size from elsewhere, and
  // MoveWindow sends no WM_SIZE when the size stays the same.
  LayOutFilesArea();
}

void CTabViewVisualization::LayOutFilesArea() {
  if (m_filesArea.GetSafeHwnd() == nullptr) return;
  RECT area{};
  m_filesArea.GetClientRect(&area);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->MoveWindow(0, 0, area.right, area.bottom);
  if (m_contentHost.GetSafeHwnd() != nullptr) m_contentHost.MoveWindow(0, 0, area.right, area.bottom);
}

// The list's notifications go to its parent, which is now this area. They are passed on to the
// page, and its result is returned, so the page's handlers keep working even while the area hangs
// in the touch page. The range from WM_USER to 0xBFFF covers private and WM_APP messages;
// registered messages from 0xC000 on stay here.
LRESULT CTabViewVisualization::FilesArea::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      m_page.LayOutFilesArea();
      break;
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CONTEXTMENU:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      if (m_page.GetSafeHwnd() != nullptr) return ::SendMessageW(m_page.GetSafeHwnd(), message, wParam, lParam);
      break;
    default:
      if (message >= WM_USER && message < 0xC000 && m_page.GetSafeHwnd() != nullptr)
        return ::SendMessageW(m_page.GetSafeHwnd(), message, wParam, lParam);
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void CTabViewVisualization::CheckModeButtons() {
  if (m_btnList.GetSafeHwnd() == nullptr) return;
  m_btnList.SetCheck(m_nViewMode == eViewList ? 1 : 0);
  m_btnCover.SetCheck(m_nViewMode == eViewCover ? 1 : 0);
  if (m_btnPanorama.GetSafeHwnd() != nullptr) m_btnPanorama.SetCheck(m_nViewMode == eViewPanorama ? 1 : 0);
  if (m_btnTouch.GetSafeHwnd() != nullptr) m_btnTouch.SetCheck(m_nViewMode == eViewTouch ? 1 : 0);
}

CContentView* CTabViewVisualization::GetContentView() {
  // In a 3D mode the result is null if there is no 3D view or if its content view is not a
  // CContentView.
  if (Is3DMode(m_nViewMode)) {
    IPanoramaView* view = PanoramaView();
    return view != nullptr ? dynamic_cast<CContentView*>(view->GetContentView()) : nullptr;
  }
  return CTabViewFV::GetContentView();
}

void CTabViewVisualization::ShowPanoramaError() {
  if (m_pCombined != nullptr) m_pCombined->ShowHostMessage(IDS_PANORAMA_ERROR);
  else IFVCombinedCoreHost().ShowMessage(IDS_PANORAMA_ERROR);
}

void CTabViewVisualization::HideIntermission(CWnd* redraw) {
  if (m_pIntermission) m_pIntermission->Hide(redraw, 0);
}

// This is the page itself, or the touch page's window while it has the area, so a redraw reaches
// the window that really holds the files.
CWnd* CTabViewVisualization::FilesDialogParent() {
  CWnd* files = GetFilesDialog();
  return files != nullptr ? files->GetParent() : nullptr;
}

void CTabViewVisualization::AttachPanorama() {
  if (m_pCombined == nullptr) return;
  m_pCombined->ShowInPanorama(m_pCore, &m_contentHost, &m_managed, nullptr);
}

void CTabViewVisualization::ShowNode(CNavigatorTreeNode* node) {
  CTabViewFV::ShowNode(node);
  // Marks the time in which the page is being set up for the node; every way out of the method has
  // to clear it again.
  m_bInitialising = true;
  if (Is3DMode(m_nViewMode) && m_bPanoramaAllowed) {
    if (m_pList == nullptr && m_pCore == nullptr) {
      m_bInitialising = false;
      return;
    }
    if (m_pCombined == nullptr) {
      HideIntermission(nullptr);
      // The mode falls back first, so the page is already out of the 3D mode when the message
      // appears.
      OnPanoramaClosed();
      ShowPanoramaError();
    } else {
      AttachPanorama();
      if (m_nViewMode == eViewTouch) ActivateTouchView();
    }
  }
  m_bInitialising = false;
}

void CTabViewVisualization::OnSearchChanged() {
  // Text the page puts into its field itself has been handed on already.
  if (m_bSetting) return;
  CTabViewFV::OnSearchChanged();
  if (IPanoramaView* view = PanoramaView(); view != nullptr && view->IsCreated()) view->RefreshSearch();
}

void CTabViewVisualization::OnClearSearch() {
  CTabViewFV::OnClearSearch();
  if (IPanoramaView* view = PanoramaView(); view != nullptr && view->IsCreated()) view->RefreshSearch();
}

void CTabViewVisualization::SetSearchText(const wchar_t* text, bool refresh) {
  m_strSearch = text != nullptr ? text : L"";
  if (m_pCore != nullptr) m_pCore->SetFullText(m_strSearch);
  // SetWindowText raises the edit's change notification before it returns. The flag makes
  // OnSearchChanged ignore it; otherwise the text would go through the search a second time, and
  // the 3D view would refresh even with refresh false.
  m_bSetting = true;
  if (m_search.GetSafeHwnd() != nullptr) m_search.SetWindowText(m_strSearch);
  m_bSetting = false;
  if (refresh)
    if (IPanoramaView* view = PanoramaView(); view != nullptr && view->IsCreated()) view->RefreshSearch();
}

void CTabViewVisualization::OnViewPanorama() {
  // The old mode must be saved before the new one is set. A click on the mode already active makes
  // both equal, and ApplyViewMode then does nothing.
  m_nPreviousViewMode = m_nViewMode;
  m_nViewMode = eViewPanorama;
  ApplyViewMode();
  ++g_crmGUI_View_Panorama;
}

void CTabViewVisualization::OnViewPanoramaTouch() {
  ++g_crmGUI_View_PanoramaTouch;
  m_nPreviousViewMode = m_nViewMode;
  m_nViewMode = eViewTouch;
  ApplyViewMode();
}

void CTabViewVisualization::ApplyViewMode() {
  if (m_nViewMode == m_nPreviousViewMode) return;
  if (m_pList == nullptr && m_pCore == nullptr) {
    // With neither list nor core there is nothing to show, so the mode is taken back and the
    // buttons follow.
    m_nViewMode = m_nPreviousViewMode;
    CheckModeButtons();
    return;
  }
  if (m_nViewMode == eViewList || m_nViewMode == eViewCover) {
    if (m_pList != nullptr && Is3DMode(m_nPreviousViewMode)) HideIntermission(FilesDialogParent());
    CTabViewFV::ApplyViewMode();
    CheckModeButtons();
    return;
  }
  if (!Is3DMode(m_nViewMode)) return;
  if (m_bPanoramaAllowed) {
    EnterPanoramaMode();
  } else {
    // The button stays pressed; the 3D view comes with OnPanoramaAvailable.
    m_bPanoramaRequested = true;
    CheckModeButtons();
  }
}

void CTabViewVisualization::OnPanoramaAvailable() {
  m_bPanoramaAllowed = true;
  if (!m_bPanoramaRequested) return;
  m_bPanoramaRequested = false;
  EnterPanoramaMode();
}

void CTabViewVisualization::EnterPanoramaMode() {
  // Switching between Panorama and Touch does not ask the welcome question again.
  const bool between3DModes = Is3DMode(m_nPreviousViewMode) && Is3DMode(m_nViewMode);
  if (CMediaScanEngine2::GetScanAfterImport() && m_pCombined != nullptr) {
    if (IPanoramaView* view = PanoramaView()) view->CancelTourHint();
    if (!between3DModes) {
      const int answer = g_welcome.load()(this);
      if (answer == 1) {
        ++g_crmVISION_Open_StartScan_Yes;
        g_analysis.load()();
        OnPanoramaClosed();
        return;
      }
      // Any answer from 0 up except 1 counts as no; a negative one means the question was not put.
      if (answer >= 0) ++g_crmVISION_Open_StartScan_No;
    }
  }
  // Touch after Panorama skips this block and only switches touch mode on in ActivateTouchView.
  // Panorama after Touch runs through it, which sets touch mode back to false.
  if (m_nPreviousViewMode != eViewPanorama) {
    // The cover is shown only on the way from list or cover view to Panorama, not when Touch is
    // involved.
    if (m_nPreviousViewMode != eViewTouch && m_nViewMode != eViewTouch && m_pIntermission && m_pList != nullptr)
      if (CWnd* files = GetFilesDialog()) m_pIntermission->Show(files);
    if (m_pCombined == nullptr) {
      CheckModeButtons();
      return;
    }
    IPanoramaView* view = PanoramaView();
    if (view == nullptr || view->GetState() == IPanoramaView::eFailed) {
      OnPanoramaClosed();
      ShowPanoramaError();
      return;
    }
    AttachPanorama();
    // The combined core may find out only now that the 3D view cannot start.
    if (view->GetState() == IPanoramaView::eFailed) {
      OnPanoramaClosed();
      ShowPanoramaError();
      return;
    }
    view->SetTouchMode(m_nViewMode == eViewTouch);
  }
  CheckModeButtons();
  if (m_nViewMode == eViewTouch) ActivateTouchView();
}

void CTabViewVisualization::ActivateTouchView() {
  if (IPanoramaView* view = PanoramaView()) view->SetTouchMode(true);
  // Coming from the list gives 1, coming from Panorama gives 0.
  const int argument = m_nPreviousViewMode != eViewPanorama ? 1 : 0;
  CListenerAccu<ITabView>::ForEachListener([&](ITabView* listener) { listener->OnTouchViewRequested(1, argument); });
}

void CTabViewVisualization::OnPanoramaStateChanged(int) {
  IPanoramaView* view = PanoramaView();
  // The notification's argument is ignored; the view's own state decides. A late notification
  // after the page has left the 3D modes has no effect.
  if (view == nullptr || !Is3DMode(m_nViewMode)) return;
  if (view->GetState() == IPanoramaView::eReady) {
    CActiveKeyboardTarget* list = m_managed.GetKeyboardTarget();
    // The keyboard moves to the 3D view only if the list held it, so a focus elsewhere is not
    // taken away. This happens before the list is hidden.
    if (list != nullptr && list->IsActiveTarget())
      if (CActiveKeyTragetAggregator* aggregator = list->GetAggregator())
        aggregator->SetActiveTarget(view->GetKeyboardTarget());
    m_managed.ShowList(false);
    // The 3D view draws: the files it lies in come out from under the cover.
    HideIntermission(FilesDialogParent());
    return;
  }
  // Any state other than ready ends the 3D mode: the touch page is told first, then the cover goes
  // and the mode falls back.
  m_touchListeners.ForEachListener([&](IPanoramaTabToTouchTab* touch) { touch->OnIntermissionBack(); });
  HideIntermission(nullptr);
  OnPanoramaClosed();
}

void CTabViewVisualization::OnPanoramaBusy() { m_bPanoramaBusy = true; }

void CTabViewVisualization::OnPanoramaShown(int flag) {
  if (flag == 0) {
    m_bPanoramaBusy = false;
    if (m_bListReattachPending) {
      // Cleared before the call, so a notification arriving during the re-attachment cannot start
      // it again.
      m_bListReattachPending = false;
      if (m_pCombined != nullptr && m_pCore != nullptr) m_pCombined->ShowInList(m_pCore, &m_managed, nullptr);
    }
  }
  HideIntermission(FilesDialogParent());
  m_touchListeners.ForEachListener([&](IPanoramaTabToTouchTab* touch) { touch->OnIntermissionEnded(); });
}

void CTabViewVisualization::OnPanoramaClosed() {
  // Makes repeated calls harmless: after the first one the mode is no longer 3D. From cover to
  // Panorama this returns to cover; from Touch to Panorama it goes to the list.
  if (!Is3DMode(m_nViewMode)) return;
  // Leaving the 3D view for the other 3D mode would only try it again:
  // the list stands in for a previous mode that was a 3D mode as well.
  SetViewMode(Is3DMode(m_nPreviousViewMode) ? eViewList : m_nPreviousViewMode);
}

void CTabViewVisualization::SetViewMode(int mode) {
  m_nPreviousViewMode = m_nViewMode;
  m_nViewMode = mode;
  CheckModeButtons();
  ApplyViewMode();
  // Checked again because ApplyViewMode may have ended in another mode than the one asked for, for
  // instance after a failed start of the 3D view.
  CheckModeButtons();
}

// The argument is copied before SetViewMode overwrites the member, so two calls swap back and
// forth: list then Touch gives list, and the next call gives Touch again.
void CTabViewVisualization::RestorePreviousViewMode() { SetViewMode(m_nPreviousViewMode); }

OvOSAL::OvString CTabViewVisualization::GetSearchText() {
  // The field's text wins over the stored one and refreshes it; without a window the last stored
  // text is returned.
  if (m_search.GetSafeHwnd() != nullptr) {
    CString text;
    m_search.GetWindowText(text);
    m_strSearch = static_cast<const wchar_t*>(text);
  }
  return m_strSearch;
}

CWnd* CTabViewVisualization::GetContentHost() {
  return m_contentHost.GetSafeHwnd() != nullptr ? &m_contentHost : nullptr;
}

CWnd* CTabViewVisualization::GetFilesDialog() {
  return m_filesArea.GetSafeHwnd() != nullptr ? static_cast<CWnd*>(&m_filesArea) : nullptr;
}

void CTabViewVisualization::AddPanoramaDataListener(IPanoramaDataExchange* listener) {
  // Without a 3D view the listener is not remembered, so the caller has to add it again once there
  // is one.
  if (IPanoramaView* view = PanoramaView()) view->AddDataListener(listener);
}

void CTabViewVisualization::RemovePanoramaDataListener(IPanoramaDataExchange* listener) {
  if (IPanoramaView* view = PanoramaView()) view->RemoveDataListener(listener);
}
