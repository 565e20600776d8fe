/*
 * Shows the main menu's buttons according to a bit mask and sends their commands on. Exit and skin
 * commands go to the parent window, the online question goes to the listeners, and the rest is
 * left to COV_MainMenu.
 */
#include "mainwindow/MainMenuBar.h"

#include <vector>

#include "mainwindow/ProvideMenu.h"
#include "skin/controls/UniButton.h"

// Each button has its own bit, tested in OnInitDialog: a mask of 41 (1 + 8 + 32) shows "Datei",
// "Bearbeiten" and "Hilfe" and hides the others.
const CJorvoMainMenu::SButton CJorvoMainMenu::kButtons[8] = {
    {L"IDC_BTN_FILE", 6426, 1, L"&Datei"},
    {L"IDC_BTN_EDIT", 6427, 8, L"&Bearbeiten"},
    {L"IDC_BTN_DATABASE", 6821, 16, L"&Meine Musik"},
    {L"IDC_BTN_SECURITY", 6823, 128, L"Siche&rheit"},
    {L"IDC_BTN_WINDOWS", 5327, 4, L"&Fenster"},
    {L"IDC_BTN_SERVICES", 6825, 64, L"B&ereitstellen"},
    {L"IDC_BTN_HELP", 5334, 32, L"&Hilfe"},
    {L"ID_ONLINE_INFO_ASK_ONLINE", 32696, 1024, L"Frage Online stellen"},
};

CJorvoMainMenu::CJorvoMainMenu(int buttonMask, CWnd* parent)
    : COV_MainMenu(kDialogId, parent), m_nButtonMask(buttonMask), m_menu(0, nullptr) {}

CJorvoMainMenu::~CJorvoMainMenu() {
  // The stored pointer is used only if it is still the current instance, since the provider may
  // have gone before the menu.
  if (m_pProvider != nullptr && CProvideMenu::PeekInstance() == m_pProvider)
    CListenerAccu<IOV_MainMenu>::RemoveListener(m_pProvider);
}

const wchar_t* CJorvoMainMenu::GetLayoutFolder() const {
  // Kept in a member because the returned pointer has to stay valid after the call.
  m_skinFolder = GetSkinSubPath(L"OVGUI\\");
  return static_cast<const wchar_t*>(m_skinFolder);
}

void CJorvoMainMenu::MapLayoutControls() {
  for (const SButton& b : kButtons) RegisterControl(b.name, static_cast<int>(b.id), nullptr, this);
}

BOOL CJorvoMainMenu::OnInitDialog() {
  COV_MainMenu::OnInitDialog();
  for (const SButton& b : kButtons)
    if (CWnd* button = GetDlgItem(static_cast<int>(b.id)))
      button->ShowWindow((m_nButtonMask & b.bit) != 0 ? SW_SHOW : SW_HIDE);
  // The provider supplies the menu of "B&ereitstellen" and carries out its
  // commands.
  m_pProvider = CProvideMenu::GetInstance();
  if (m_pProvider != nullptr) CListenerAccu<IOV_MainMenu>::AddListener(m_pProvider);
  return TRUE;
}

void CJorvoMainMenu::OnClicked(COV_Sender& sender, UINT flags, POINT point) {
  // "Frage Online stellen" opens no menu; its command is handled below.
  if (sender.GetId() == kAskOnline) return;
  COV_MainMenu::OnClicked(sender, flags, point);
}

BOOL CJorvoMainMenu::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  CWnd* parent = GetParent();
  // Posted with the bare id, so the parent sees a notification code of 0.
  if (id == kExit || (id >= kSkinFirst && id <= kSkinLast)) {
    if (parent != nullptr) parent->PostMessage(WM_COMMAND, id, 0);
    return TRUE;
  }
  if (id == kAskOnline) {
    if (HIWORD(wParam) == BN_CLICKED && GetDlgItem(kAskOnline) != nullptr) {
      // The listeners learn of the press as of any button, but no menu is
      // shown for it.
      COV_Menu unused(nullptr, 1);
      CListenerAccu<IOV_MainMenu>::ForEachListener(
          [&](IOV_MainMenu* listener) { listener->FillMenu(this, kAskOnline, &unused, nullptr); });
    }
    return TRUE;
  }
  return COV_MainMenu::OnCommand(wParam, lParam);
}
