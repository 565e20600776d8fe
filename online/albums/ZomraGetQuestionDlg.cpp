/*
 * Runs the question dialog around one string bound to its field. The constructor registers the
 * template and the hint, then loads the hint into that string, which the data exchange shows in
 * the field. The first focus on the field empties the string and marks it as edited, and OK reads
 * the field back and decides by that mark. The string is a question only after IDOK; after a
 * cancelled end it can still hold the hint.
 */
#include "online/albums/ZomraGetQuestionDlg.h"

#include <iterator>
#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

// The constructor calls this for each dialog; the once flag keeps the template and the hint from
// being registered twice.
void CZomraGetQuestionDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    using D = CZomraGetQuestionDlg;
    static const sonvera::win32::StringResource kStrings[] = {
        {D::kStrPreset, L"Geben Sie hier Ihre Frage / Ihren Suchbegriff ein*"},
    };
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 260;
    d.cy = 130;
    d.title = L"Wissen finden";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The button first: the dialog's first stop, so that the field keeps
    // its hint until the user goes there.
    d.items = {
        Item(IDOK, L"Button", L"Frage stellen", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 183, 108, 70, 14),
        Item(D::IDC_STC_BOX1, L"Button", L"Frage an die Community", BS_GROUPBOX | WS_VISIBLE, 7, 18, 246, 70),
        Item(D::IDC_STC_TXT1, L"Static",
             L"Andere Benutzer und Experten beantworten Ihre Fragen rund um Musik, Fotos und Videos.", label, 14, 30,
             232, 18),
        Item(D::IDC_QUESTION, L"Edit", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER | WS_VISIBLE, 14, 52, 232, 12),
        Item(D::IDC_STC_TXT2, L"Static", L"Ihre Frage erscheint mit den passenden Antworten im Browser.", label, 14,
             70, 232, 9),
        Item(D::IDC_STC_BOX2, L"Static", L"", SS_ETCHEDHORZ | WS_VISIBLE, 7, 94, 246, 2),
        Item(D::IDC_STC_TXT3, L"Static", L"* Internetverbindung erforderlich", label, 7, 112, 150, 9),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

CZomraGetQuestionDlg::CZomraGetQuestionDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"Zomra_GetQuestion");
  // Needs the registration above, which supplies this string.
  m_strQuestion.LoadString(kStrPreset);
}

void CZomraGetQuestionDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDC_STC_TXT1", IDC_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_STC_TXT3", IDC_STC_TXT3, nullptr, this);
  RegisterControl(L"IDC_STC_BOX1", IDC_STC_BOX1, nullptr, this);
  RegisterControl(L"IDC_STC_BOX2", IDC_STC_BOX2, nullptr, this);
  RegisterControl(L"IDC_QUESTION", IDC_QUESTION, nullptr, this);
}

void CZomraGetQuestionDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  // Works in both directions: UpdateData(FALSE) writes the string into the field, UpdateData(TRUE)
  // reads the field into the string.
  DDX_Text(pDX, IDC_QUESTION, m_strQuestion);
}

BOOL CZomraGetQuestionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The first focus of the field takes the hint away.
  if (LOWORD(wParam) == IDC_QUESTION && HIWORD(wParam) == EN_SETFOCUS && !m_bEdited) {
    // Set once and never taken back here, so returning to the field later keeps what the user
    // typed.
    m_bEdited = true;
    m_strQuestion.Empty();
    UpdateData(FALSE);
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

BOOL CZomraGetQuestionDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // The dialog starts on its button, so that the hint stays until the user
  // goes to the field.
  if (CWnd* ask = GetDlgItem(IDOK)) {
    ask->SetFocus();
    // FALSE tells Windows that the focus is already placed; with TRUE the dialog manager would set
    // it itself.
    return FALSE;
  }
  return TRUE;
}

void CZomraGetQuestionDlg::OnOK() {
  // The field must be read before the test below. An untouched field ends as IDCANCEL although the
  // string holds the hint; a single typed space is not empty and ends as IDOK, since nothing is
  // trimmed.
  UpdateData(TRUE);
  // The hint is no question, nor is an empty field.
  EndDialog(m_bEdited && !m_strQuestion.IsEmpty() ? IDOK : IDCANCEL);
}
