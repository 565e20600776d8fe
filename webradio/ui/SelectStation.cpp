#include "webradio/ui/SelectStation.h"

#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/StationManager.h"
#include "skin/treelist/TreeListView.h"
#include "webradio/StationListbox.h"
#include "webradio/ui/WebRadioSearchDialog.h"

namespace res = sonvera::win32::res;
using D = CSelectStation;

namespace {

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// The list's place in the template (dialog units), below the caption band.
constexpr RECT kListPlace{7, 14, 293, 176};

// The list's notice of a double click (or Return) on a station.
constexpr UINT kActivated = 2;

}  // namespace

void CSelectStation::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 200;
    d.title = L"Auswahl Radiostation";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    d.items = {
        Item(D::IDC_BTN_FOLDER_UP, L"Button", L"Nach oben", button, 7, 181, 50, 14),
        Item(D::IDC_BTN_SEARCH, L"Button", L"Suche...", button, 61, 181, 50, 14),
        Item(D::IDC_BTN_CREATE_NEW_FOLDER, L"Button", L"Neuer Ordner", button, 115, 181, 60, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 189, 181, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 243, 181, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CSelectStation::CSelectStation(const CRadioDef* preselect, bool foldersWanted, bool newFolderButton, CWnd* parent)
    : CJorvoDlg(IDD, parent),
      m_bHasPreselect(preselect != nullptr),
      m_bFoldersWanted(foldersWanted),
      m_bNewFolderButton(newFolderButton) {
  if (preselect != nullptr) m_Preselect = *preselect;
  RegisterResources();
  SetHelpTopicName(L"SelectStation");
}

CSelectStation::~CSelectStation() {
  if (m_pList != nullptr) m_pList->Release();
}

void CSelectStation::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

BOOL CSelectStation::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (!m_strCaption.empty()) ::SetWindowTextW(m_hWnd, m_strCaption.c_str());
  if (HWND button = ::GetDlgItem(m_hWnd, IDC_BTN_CREATE_NEW_FOLDER))
    ::ShowWindow(button, m_bNewFolderButton ? SW_SHOW : SW_HIDE);
  RECT place = kListPlace;
  ::MapDialogRect(m_hWnd, &place);
  auto* list = new CStationListbox();
  list->AddRef();
  // A folder choice lists folders only.
  list->SetFoldersOnly(m_bFoldersWanted);
  if (list->Create(this, IDC_LISTBOX, place.left, place.top, place.right, place.bottom) != 0) {
    list->Release();
    return TRUE;
  }
  m_pList = list;
  list->ApplyLayoutLook(*this, L"IDC_LISTBOX");
  // Only the station columns with a title take room here; the icon
  // columns are hidden (not stored: the chooser does not save the layout).
  if (COV_OVTLCView* view = list->GetView())
    for (int at = 0; at < view->GetHeaderItemCount(); ++at) {
      HDITEMW column{};
      column.mask = HDI_LPARAM;
      if (!view->GetHeaderItem(at, &column)) continue;
      const wchar_t* title = CStationListbox::HeaderText(static_cast<int>(column.lParam));
      if (title != nullptr && title[0] != 0) continue;
      column.mask = HDI_WIDTH;
      column.cxy = 0;
      view->SetHeaderItem(at, &column);
    }
  list->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
  list->ShowWindow(SW_SHOW);
  // The preselected entry shown in its folder and selected, by its path
  // (the station so named when the list has it under another identifier).
  if (m_bHasPreselect) {
    CRadioDef named;
    GUID which = m_Preselect.guid;
    if (!CStationManager::GetInstance()->FindEntry(which, &named) &&
        CStationManager::GetInstance()->FindStation(m_Preselect.name, m_Preselect.guid, &named))
      which = named.guid;
    list->GoToPath(CWebRadioExplorerListbox::GetPath(which));
  }
  // Shown now: the list's own messages keep the modal loop from ever
  // finding its queue empty, where it would show the dialog.
  ShowWindow(SW_SHOW);
  if (HWND view = list->GetViewHwnd()) {
    // The list takes the keys, and gets them back when the dialog is
    // activated again.
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(view), TRUE);
    return FALSE;
  }
  return TRUE;
}

void CSelectStation::OnOK() {
  m_bHasResult = false;
  CWebRadioExplorerListboxItem* row = m_pList != nullptr ? m_pList->GetFocusedEntry() : nullptr;
  if (row != nullptr && (!row->IsFolder() || m_bFoldersWanted)) {
    m_Result = row->GetDefinition();
    m_bHasResult = true;
    CJorvoDlg::OnOK();
    return;
  }
  // A folder nobody asked for, or nothing: as Cancel.
  m_Result = CRadioDef();
  EndDialog(IDCANCEL);
}

BOOL CSelectStation::PreTranslateMessage(MSG* message) {
  // The list's keys are its own, not the dialog's navigation: Return opens
  // a folder or takes a station (the list's default action) instead of
  // pressing OK, Backspace goes up a folder, the arrows move in the list.
  // Tab and Escape stay the dialog's.
  const UINT kind = message->message;
  if (m_pList != nullptr && (kind == WM_KEYDOWN || kind == WM_KEYUP || kind == WM_CHAR) &&
      message->wParam != VK_TAB && message->wParam != VK_ESCAPE) {
    HWND view = m_pList->GetViewHwnd();
    if (view != nullptr && (message->hwnd == view || ::IsChild(view, message->hwnd))) {
      const UINT key = static_cast<UINT>(message->wParam);
      if (kind == WM_KEYDOWN && key == VK_BACK) {
        m_pList->FolderUp();
      } else if (kind == WM_KEYDOWN && key == VK_RETURN) {
        m_pList->RunDefaultAction();
      } else if (kind == WM_KEYDOWN && (key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END ||
                                        key == VK_PRIOR || key == VK_NEXT)) {
        m_pList->OnNavigationKey(key, LOWORD(message->lParam), HIWORD(message->lParam), false);
      } else if (!(kind == WM_CHAR && (message->wParam == L'\r' || message->wParam == L'\b'))) {
        ::TranslateMessage(message);
        ::DispatchMessageW(message);
      }
      return TRUE;
    }
  }
  return CJorvoDlg::PreTranslateMessage(message);
}

BOOL CSelectStation::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_LISTBOX) {
    if (code == kActivated && m_pList != nullptr) {
      CWebRadioExplorerListboxItem* row = m_pList->GetFocusedEntry();
      if (row != nullptr && !row->IsFolder()) OnOK();
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_BTN_FOLDER_UP) {
    if (m_pList != nullptr) m_pList->FolderUp();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_BTN_SEARCH) {
    // The station found is shown in its folder and selected.
    CWebRadioSearchDialog search(this);
    if (search.DoModal() == IDOK && search.HasFoundStation() && m_pList != nullptr) {
      m_pList->GoToStation(search.GetFoundStation().guid);
      if (HWND view = m_pList->GetViewHwnd()) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(view), TRUE);
    }
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_BTN_CREATE_NEW_FOLDER) {
    if (m_pList != nullptr) m_pList->NewFolder();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CSelectStation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY && m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
