/*
 * Turns clicks in the strip into listener events, except for the tour switch, which is carried out
 * here through one process-wide tour pointer. MapLayoutControls ties the layout's control names to
 * their ids, and OnInitDialog creates whatever is still lacking, so that later code can find a
 * control by its id. Check states go through IsChecked and SetChecked, which hide whether the
 * skinned button or a plain window stands behind an id.
 */
#include "navigation/navigator/NavigatorContainerDlg.h"

#include <iterator>
#include <mutex>

#include "platform/win32/resources/StringTable.h"

namespace {

// Not owned: nothing here deletes it, so the tour has to be replaced by null or another one before
// it goes away.
INavigatorGuidedTour* g_tour = nullptr;

// ImportTooltip reads entry 0 directly as its fallback, so the import text has to stay first.
const sonvera::win32::StringResource kStrings[] = {
    {CNavigatorContainerDlg::IDS_CDIMPORT_TIP,
     L"Musik von einer CD/DVD in das gewünschte Format (z. B. Titel einer Audio-CD in das MP3-Format umwandeln) und "
     L"diese der Datenbank hinzufügen."},
};

}  // namespace

// The strip is not told of the new tour. Its switch takes the new state at the next OnTourChanged.
INavigatorGuidedTour* SetNavigatorGuidedTour(INavigatorGuidedTour* tour) {
  INavigatorGuidedTour* old = g_tour;
  g_tour = tour;
  return old;
}
INavigatorGuidedTour* GetNavigatorGuidedTour() { return g_tour; }

CNavigatorContainerDlg::CNavigatorContainerDlg(const wchar_t* layoutFile, CWnd* parent)
    : CContainerDlg(IDD, layoutFile, parent) {
  // Strings and template are shared by the whole process, so a second strip must not register them
  // again.
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    // The same empty template the main window registers: the strip makes
    // the controls the layout leaves out itself.
    CContainerDlg::RegisterEmptyTemplate(IDD);
  });
}

CNavigatorContainerDlg::~CNavigatorContainerDlg() = default;

// Being static, this can be called before any strip has registered the string. The text then comes
// straight from the table.
CString CNavigatorContainerDlg::ImportTooltip() {
  CString text;
  if (!text.LoadString(IDS_CDIMPORT_TIP)) text = kStrings[0].text;
  return text;
}

// The three controls registered without a member are reached only by their id. The other two are
// bound to the skinned buttons.
void CNavigatorContainerDlg::MapLayoutControls() {
  CContainerDlg::MapLayoutControls();
  RegisterControl(L"IDC_STC_CDIMPORT", IDC_STC_CDIMPORT, nullptr, this);
  RegisterControl(L"IDC_BTN_CDIMPORT", IDC_BTN_CDIMPORT, &m_btnImport, this);
  RegisterControl(L"IDC_CHK_SPLITTER_1", IDC_CHK_SPLITTER_1, nullptr, this);
  RegisterControl(L"IDC_TOGGLE_INFO_TOUR", IDC_TOGGLE_INFO_TOUR, nullptr, this);
  RegisterControl(L"IDC_CHK_SHOW_COVER", IDC_CHK_SHOW_COVER, &m_chkShowCover, this);
}

// A control the layout has already made is kept. For a child window the menu parameter carries the
// control id, which is how the later lookups find it.
void CNavigatorContainerDlg::EnsureControl(UINT id, const wchar_t* className, const wchar_t* text, DWORD style) {
  if (::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)) != nullptr) return;
  ::CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, 120, 20, GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

BOOL CNavigatorContainerDlg::OnInitDialog() {
  const BOOL result = CContainerDlg::OnInitDialog();
  // Controls the layout does not place are made plain, so that the strip
  // works with any layout.
  EnsureControl(IDC_STC_CDIMPORT, L"Static", L"CD importieren", WS_VISIBLE | SS_LEFT);
  EnsureControl(IDC_BTN_CDIMPORT, L"Button", L"", WS_VISIBLE | BS_PUSHBUTTON);
  EnsureControl(IDC_CHK_SPLITTER_1, L"Button", L"", WS_VISIBLE | BS_AUTOCHECKBOX);
  EnsureControl(IDC_TOGGLE_INFO_TOUR, L"Button", L"", WS_VISIBLE | BS_AUTOCHECKBOX);
  EnsureControl(IDC_CHK_SHOW_COVER, L"Button", L"Vorschau / Cover", WS_VISIBLE | BS_AUTOCHECKBOX);
  if (m_chkShowCover.GetSafeHwnd() != nullptr) m_chkShowCover.SetText(L"Vorschau / Cover");
  // The tour switch starts hidden, whoever made it, until ShowNavigatorControls(true) shows it.
  if (HWND tour = ::GetDlgItem(GetSafeHwnd(), IDC_TOGGLE_INFO_TOUR)) ::ShowWindow(tour, SW_HIDE);
  OnTourChanged();
  return result;
}

// A control that does not exist counts as unchecked.
bool CNavigatorContainerDlg::IsChecked(UINT id) const {
  if (id == IDC_CHK_SHOW_COVER && m_chkShowCover.GetSafeHwnd() != nullptr) return m_chkShowCover.GetCheck() != 0;
  HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id));
  return control != nullptr && ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CNavigatorContainerDlg::SetChecked(UINT id, bool checked) {
  if (id == IDC_CHK_SHOW_COVER && m_chkShowCover.GetSafeHwnd() != nullptr) {
    m_chkShowCover.SetCheck(checked ? 1 : 0, true);
    return;
  }
  // BM_SETCHECK sends no click notice to the parent, so taking over the tour's state does not
  // toggle the tour again.
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)))
    ::SendMessageW(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CNavigatorContainerDlg::ShowNavigatorControls(bool show) {
  for (UINT id : {IDC_CHK_SPLITTER_1, IDC_TOGGLE_INFO_TOUR})
    if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void CNavigatorContainerDlg::SetShowCover(bool show) { SetChecked(IDC_CHK_SHOW_COVER, show); }
bool CNavigatorContainerDlg::GetShowCover() const { return IsChecked(IDC_CHK_SHOW_COVER); }

void CNavigatorContainerDlg::OnTourChanged() {
  if (INavigatorGuidedTour* tour = GetNavigatorGuidedTour()) SetChecked(IDC_TOGGLE_INFO_TOUR, tour->IsTourShown());
}

void CNavigatorContainerDlg::ToggleTour() {
  INavigatorGuidedTour* tour = GetNavigatorGuidedTour();
  if (tour == nullptr) return;
  // Read before the switch, because the counter wants to know what the click does: a shown tour
  // counts as closing (true) and then gets ShowTour(false).
  const bool shown = tour->IsTourShown();
  tour->CountTourSwitch(shown);
  tour->ShowTour(!shown);
  // The button has already flipped its own check mark, so the tour's real state is read back in
  // case it did not follow.
  OnTourChanged();
}

BOOL CNavigatorContainerDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_BTN_CDIMPORT: {
        typename CListenerAccu<INavigatorContentViewListener>::CGuardedWalk walk(*this);
        for (INavigatorContentViewListener* l : walk) l->ImportCdClicked();
        return TRUE;
      }
      case IDC_CHK_SPLITTER_1: {
        typename CListenerAccu<INavigatorContentViewListener>::CGuardedWalk walk(*this);
        for (INavigatorContentViewListener* l : walk) l->NavigatorToggled(1);
        return TRUE;
      }
      case IDC_CHK_SHOW_COVER: {
        // The box has changed by now: the listeners get the new state.
        const bool state = IsChecked(IDC_CHK_SHOW_COVER);
        typename CListenerAccu<INavigatorContentViewListener>::CGuardedWalk walk(*this);
        for (INavigatorContentViewListener* l : walk) l->ShowCoverChanged(state);
        return TRUE;
      }
      case IDC_TOGGLE_INFO_TOUR:
      case ID_CLOSE_TOUR:  // the tour menu's "Wegweiser schließen" (a menu command's code is 0 as well)
        ToggleTour();
        return TRUE;
      default:
        break;
    }
  }
  // Other commands, and other notices of the strip's own controls, go on to the base.
  return CContainerDlg::OnCommand(wParam, lParam);
}
