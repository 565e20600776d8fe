/*
 * Builds the dialogs of the navigator rows from templates made in memory and turns their clicks
 * and timer ticks into listener calls. Constructing a dialog registers the templates, so they
 * exist before CreateAsChild needs them. A click runs from OnCommand to the handler that raises
 * the counter and then walks the listeners; a tick runs from OnTimer to OnTick.
 * AttachNodeButtonDialog finally gives the dialog to the node that will delete it.
 */
#include "navigation/navigator/NavigatorTreeNodeButtons.h"

#include <mutex>
#include <utility>
#include <vector>

#include "config/CRMCounter.h"
#include "config/CRMCounterTable.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/NavigatorTreeNode.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// The templates: one push button each, in dialog units; the skin's layout
// files place the buttons in the running program.
void RegisterButtonTemplate(UINT id, UINT buttonId, const wchar_t* caption, short x, short y, short cx, short cy) {
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  // The dialog ends where its button ends: a button at (7, 7) of 50 by 14 units gives a dialog of
  // 57 by 21.
  d.cx = static_cast<short>(x + cx);
  d.cy = static_cast<short>(y + cy);
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = {res::ChildControl(buttonId, L"Button", caption, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, x, y, cx, cy)};
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

// Runs from each dialog's constructor, but registers only the first time. A new dialog class needs
// its template added here, or Create finds none for its IDD.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterButtonTemplate(CNavigatorTreePLMyListsNodeDlg::IDD, CNavigatorTreePLMyListsNodeDlg::IDC_BTN_NEW,
                           L"Neue Playliste", 0, 0, 54, 14);
    RegisterButtonTemplate(CNavigatorTreePLLirumFolderListNodeDlg::IDD,
                           CNavigatorTreePLLirumFolderListNodeDlg::IDC_BTN_AUTOPLAYLIST, L"Auto-Playliste", 7, 7, 50,
                           14);
    RegisterButtonTemplate(CNavigatorTreeWebradioNodeDlg::IDD, CNavigatorTreeWebradioNodeDlg::IDC_BTN_UPDATE,
                           L"Aktualisieren", 0, 0, 50, 14);
    RegisterButtonTemplate(CNavigatorTreeDeviceNodeDlg::IDD, CNavigatorTreeDeviceNodeDlg::IDC_BTN_UPDATE,
                           L"Aktualisieren", 0, 0, 50, 14);
    // The players' dialog has no controls.
    res::Dialog empty;
    // A template is needed even without controls, because the animation timer runs on the dialog's
    // window.
    empty.style = WS_CHILD | DS_CONTROL;
    empty.cx = 11;
    empty.cy = 14;
    empty.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CNavigatorTreeDeviceNodePortableDlg::IDD), 0,
                                     res::BuildDialogTemplate(empty));
  });
}

}  // namespace

// ---- CNavigatorTreeDlg -------------------------------------------------------------------------

CNavigatorTreeDlg::CNavigatorTreeDlg(UINT nIDTemplate, CWnd* pParent) : CJorvoDlg(nIDTemplate, pParent) {
  RegisterTemplates();
  // A default topic; the device dialogs replace it in their own constructors.
  SetHelpTopicName(L"CNavigatorTreeDlg");
}

// An existing window is kept and counts as success, even if `parent` is a different one this time.
bool CNavigatorTreeDlg::CreateAsChild(CWnd* parent) {
  if (GetSafeHwnd() != nullptr) return true;
  return Create(GetDialogId(), parent) != FALSE && GetSafeHwnd() != nullptr;
}

// ---- the button dialogs ------------------------------------------------------------------------

template <class TListener>
CNavigatorTreeButtonDlg<TListener>::CNavigatorTreeButtonDlg(UINT templateId, CWnd* parent, const wchar_t* layout,
                                                            const wchar_t* buttonName, UINT buttonId,
                                                            OvCRM::CJorvoCrmInt* counter, COV_UniButton* button,
                                                            Operation pressed)
    : CNavigatorTreeDlg(templateId, parent),
      m_layout(layout),
      m_buttonName(buttonName),
      m_buttonId(buttonId),
      m_pCounter(counter),
      m_pButton(button),
      m_pressed(pressed) {}

// `m_pButton` points to a member of the derived dialog, so this may run only once that dialog is
// fully constructed.
template <class TListener>
void CNavigatorTreeButtonDlg<TListener>::MapLayoutControls() {
  RegisterControl(m_buttonName, static_cast<int>(m_buttonId), m_pButton, this);
}

// The click is counted even if nobody listens. The walk guards the listener list until the method
// returns, so the listeners' work runs inside that guard.
template <class TListener>
void CNavigatorTreeButtonDlg<TListener>::OnButtonClicked() {
  if (m_pCounter != nullptr) ++*m_pCounter;
  typename CListenerAccu<TListener>::CGuardedWalk walk(*this);
  for (TListener* listener : walk) (listener->*m_pressed)();
}

// The low word holds the control's id and the high word the notification. BN_CLICKED is 0, so a
// click on button 5295 arrives as wParam 0x14AF. TRUE ends the handling; everything else goes on
// to the base.
template <class TListener>
BOOL CNavigatorTreeButtonDlg<TListener>::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == m_buttonId && HIWORD(wParam) == BN_CLICKED) {
    OnButtonClicked();
    return TRUE;
  }
  return CNavigatorTreeDlg::OnCommand(wParam, lParam);
}

// The member definitions live in this source file and the header declares these instances extern,
// so a dialog for another listener interface needs a line in both places or it will not link.
template class CNavigatorTreeButtonDlg<INavigatorTreePLMyListsNodeDlg>;
template class CNavigatorTreeButtonDlg<INavigatorTreePLLirumFolderListNodeDlg>;
template class CNavigatorTreeButtonDlg<INavigatorWebradioNodeDlg>;

// The button member is not constructed yet when its address is passed; the base constructor only
// stores the address.
CNavigatorTreePLMyListsNodeDlg::CNavigatorTreePLMyListsNodeDlg(CWnd* parent)
    : CNavigatorTreeButtonDlg(IDD, parent, L"Dialogs\\NavigatorTreePLMyListsNodeDlg.ini", L"IDC_BTN_NEW", IDC_BTN_NEW,
                              &g_crmGUI_Tree_Button_Playlist_New, &m_btnNew,
                              &INavigatorTreePLMyListsNodeDlg::NewPlaylistButtonPressed) {}

// The null counter means that clicks here are not counted.
CNavigatorTreePLLirumFolderListNodeDlg::CNavigatorTreePLLirumFolderListNodeDlg(CWnd* parent)
    : CNavigatorTreeButtonDlg(IDD, parent, L"Dialogs\\NavigatorTreePLLirumFolderListNodeDlg.ini",
                              L"IDC_BTN_AUTOPLAYLIST", IDC_BTN_AUTOPLAYLIST, nullptr, &m_btnAutoPlaylist,
                              &INavigatorTreePLLirumFolderListNodeDlg::AutoPlaylistButtonPressed) {}

CNavigatorTreeWebradioNodeDlg::CNavigatorTreeWebradioNodeDlg(CWnd* parent)
    : CNavigatorTreeButtonDlg(IDD, parent, L"Dialogs\\NavigatorTreeWebradioNodeDlg.ini", L"IDC_BTN_UPDATE",
                              IDC_BTN_UPDATE, &g_crmWEBRADIO_UpdateList, &m_btnUpdate,
                              &INavigatorWebradioNodeDlg::UpdateButtonPressed) {}

// ---- the device rows' dialogs -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNavigatorTreeDeviceNodePortableDlg, CNavigatorTreeDlg)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CNavigatorTreeDeviceNodePortableDlg::CNavigatorTreeDeviceNodePortableDlg(CWnd* parent)
    : CNavigatorTreeDeviceNodePortableDlg(IDD, parent, L"Dialogs\\NavigatorTreeDeviceNodePortableDlg.ini") {
  SetHelpTopicName(L"NavigatorTreeDeviceNodePortableDlg");
}

// Lets the section's dialog bring its own template and layout while sharing the timer and the tick
// listeners.
CNavigatorTreeDeviceNodePortableDlg::CNavigatorTreeDeviceNodePortableDlg(UINT templateId, CWnd* parent,
                                                                         const wchar_t* layout)
    : CNavigatorTreeDlg(templateId, parent), m_layout(layout) {}

CNavigatorTreeDeviceNodePortableDlg::~CNavigatorTreeDeviceNodePortableDlg() {
  CListenerAccu<IListenerNodePortableDlg>::RemoveAll();
}

// Without a window this does nothing and is not remembered, so the caller has to start again once
// the window exists. A second call leaves the running timer alone, and if SetTimer fails the flag
// stays false and a later call can retry.
void CNavigatorTreeDeviceNodePortableDlg::StartAnimation() {
  if (m_animating || GetSafeHwnd() == nullptr) return;
  m_animating = SetTimer(kAnimationTimer, kAnimationMs, nullptr) != 0;
}

// The flag is cleared even when the window is already gone, so a later start is not blocked.
void CNavigatorTreeDeviceNodePortableDlg::StopAnimation() {
  if (!m_animating) return;
  if (GetSafeHwnd() != nullptr) KillTimer(kAnimationTimer);
  m_animating = false;
}

void CNavigatorTreeDeviceNodePortableDlg::OnTick() {
  CListenerAccu<IListenerNodePortableDlg>::CGuardedWalk walk(*this);
  for (IListenerNodePortableDlg* listener : walk) listener->Tick();
}

// The base sees every timer, including the animation's own.
void CNavigatorTreeDeviceNodePortableDlg::OnTimer(UINT_PTR id) {
  if (id == kAnimationTimer) OnTick();
  CNavigatorTreeDlg::OnTimer(id);
}

// The timer is stopped first, while the window handle is still valid.
void CNavigatorTreeDeviceNodePortableDlg::OnDestroy() {
  StopAnimation();
  CNavigatorTreeDlg::OnDestroy();
}

CNavigatorTreeDeviceNodeDlg::CNavigatorTreeDeviceNodeDlg(CWnd* parent)
    : CNavigatorTreeDeviceNodePortableDlg(IDD, parent, L"Dialogs\\NavigatorTreeDeviceNodeDlg.ini") {
  SetHelpTopicName(L"NavigatorTreeDeviceNodeDlg");
}

// Clears only the update listeners; the tick listeners follow in the base destructor, which runs
// afterwards.
CNavigatorTreeDeviceNodeDlg::~CNavigatorTreeDeviceNodeDlg() {
  CListenerAccu<IListenerDevicePortableUpdate>::RemoveAll();
}

void CNavigatorTreeDeviceNodeDlg::MapLayoutControls() {
  RegisterControl(L"IDC_BTN_UPDATE", static_cast<int>(IDC_BTN_UPDATE), &m_btnUpdate, this);
}

// This class inherits two listener lists, so the walk names the one it means; tick listeners hear
// nothing of a click.
void CNavigatorTreeDeviceNodeDlg::OnUpdateClicked() {
  ++g_crmGUI_Tree_Button_Portable_Update;
  CListenerAccu<IListenerDevicePortableUpdate>::CGuardedWalk walk(*this);
  for (IListenerDevicePortableUpdate* listener : walk) listener->UpdateRequested();
}

BOOL CNavigatorTreeDeviceNodeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_BTN_UPDATE && HIWORD(wParam) == BN_CLICKED) {
    OnUpdateClicked();
    return TRUE;
  }
  // Goes to the direct base, so the handling of the players' dialog is not skipped.
  return CNavigatorTreeDeviceNodePortableDlg::OnCommand(wParam, lParam);
}

// Ownership passes in every case: to the node, or to the delete when there is no node, so the
// caller must not use the pointer after false. True says only that the node has the dialog, not
// that a window was made.
bool AttachNodeButtonDialog(CNavigatorTreeDlg* dialog, CNavigatorTree* tree, CNavigatorTreeNode* node) {
  if (dialog == nullptr) return false;
  if (node == nullptr) {
    delete dialog;
    return false;
  }
  // The window is made before SetDialog, which can hide only a window that already exists. Without
  // a tree window the dialog is handed over windowless and needs CreateAsChild later.
  if (tree != nullptr && tree->GetSafeHwnd() != nullptr) dialog->CreateAsChild(tree);
  node->SetDialog(dialog, true);
  return true;
}
