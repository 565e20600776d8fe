/*
 * Builds two modal dialogs from templates made in code: one picks a target album from a list, the
 * other asks where an audio file comes from. Each constructor registers its template once per
 * process, so the resource exists before the dialog is opened. The caller fills m_albums and the
 * optional texts first; OnInitDialog copies them into the controls, and OnOK turns the selected
 * line back into a pointer into m_albums. The source dialog holds no data and answers through its
 * EndDialog result.
 */
#include "online/albums/ZomraSelectAlbumDlg.h"

#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// The first dialog constructed does the work and later ones skip it. Positions are dialog units:
// the list ends at 7 + 226 = 233, and so does Abbrechen at 181 + 52.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = CZomraSelectectAlbumDlg;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 240;
    d.cy = 170;
    d.title = L"Album ausw\u00e4hlen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(D::IDC_STC_TXT1, L"Static", L"W\u00e4hlen Sie ein Album aus:", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 7,
             20, 226, 9),
        Item(D::IDC_LST_ALBUMS, L"ListBox", L"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 7,
             32, 226, 112),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 125, 150, 52, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 181, 150, 52, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

void RegisterChooseResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = CChooseAudioSourceDlg;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 360;
    d.cy = 124;
    d.title = L"Eine Audiodatei ausw\u00e4hlen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // BS_MULTILINE lets the long captions wrap inside the 34-unit height.
    const DWORD big = BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | WS_TABSTOP | WS_VISIBLE;
    d.items = {
        Item(D::IDC_BTN_FROM_ALBUM, L"Button",
             L"Eine Audiodatei aus einem bestehenden Album oder aus der Ablage ausw\u00e4hlen...", big, 7, 24, 346,
             34),
        Item(D::IDC_BTN_FROM_COMPUTER, L"Button",
             L"Eine Audiodatei von der Festplatte Ihres Rechners hochladen und dem Album zuweisen...", big, 7, 64,
             346, 34),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 301, 104, 52, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

}  // namespace

CZomraSelectectAlbumDlg::CZomraSelectectAlbumDlg(CWnd* parent) : COVJorvoDialog(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"Zomra_SelectedAlbum");
}

void CZomraSelectectAlbumDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_STC_TXT1", IDC_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_LST_ALBUMS", IDC_LST_ALBUMS, nullptr, this);
}

BOOL CZomraSelectectAlbumDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // An empty text keeps the template's wording.
  if (!m_strCaption.empty())
    if (CWnd* text = GetDlgItem(IDC_STC_TXT1)) text->SetWindowText(m_strCaption.c_str());
  if (!m_strOkText.empty())
    if (CWnd* ok = GetDlgItem(IDOK)) ok->SetWindowText(m_strOkText.c_str());
  HWND list = ::GetDlgItem(GetSafeHwnd(), IDC_LST_ALBUMS);
  for (size_t i = 0; i < m_albums.size(); ++i) {
    const std::wstring line = m_albums[i].folderName + L" -> " + m_albums[i].albumName;
    const LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // The item data holds the index into m_albums, so OnOK need not rely on the line's position. A
    // failed LB_ADDSTRING returns a negative value and gets no data.
    if (at >= 0) ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  return TRUE;
}

// Without a selection LB_GETCURSEL gives -1, m_pChosen stays as it was and the base OnOK still
// runs, so callers must test the pointer even after OK. It points into m_albums and goes stale
// when that vector changes or the dialog object is destroyed.
void CZomraSelectectAlbumDlg::OnOK() {
  HWND list = ::GetDlgItem(GetSafeHwnd(), IDC_LST_ALBUMS);
  const LRESULT selected = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected >= 0) {
    const LRESULT entry = ::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    if (entry >= 0 && static_cast<size_t>(entry) < m_albums.size()) m_pChosen = &m_albums[static_cast<size_t>(entry)];
  }
  COVJorvoDialog::OnOK();
}

CChooseAudioSourceDlg::CChooseAudioSourceDlg(CWnd* parent) : COVJorvoDialog(IDD, parent) {
  RegisterChooseResources();
}

void CChooseAudioSourceDlg::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDOK", IDC_BTN_FROM_ALBUM, nullptr, this);
  RegisterControl(L"IDC_BUTTON1", IDC_BTN_FROM_COMPUTER, nullptr, this);
}

// Both large buttons end the dialog here, before the base class sees the command. The album button
// shares its id with IDOK, while the computer button's id 4428 is turned into the result 6.
// Abbrechen falls through to the base class.
BOOL CChooseAudioSourceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_BTN_FROM_ALBUM) {
      EndDialog(static_cast<int>(kFromAlbum));
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_BTN_FROM_COMPUTER) {
      EndDialog(static_cast<int>(kFromComputer));
      return TRUE;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
