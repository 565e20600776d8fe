/*
 * Builds the German slide-show dialog in memory, runs it modally and converts its values to and
 * from a CSlideshowParameter. EditSlideshowParameter copies the parameters into the dialog's
 * public members, DoDataExchange moves them to the controls and back, and after OK the members
 * become parameters again. The handlers read the controls into these members before they act on
 * them. The template must be registered before DoModal looks it up, which the constructor sees to.
 */
#include "visuals/pictures/SlideShowDlg.h"

#include <mutex>

#include "platform/mfc/CommonDialogs.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// Registers once per process, however many dialogs are constructed. Positions and sizes are dialog
// units and scale with the font set here.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 250;
    d.cy = 130;
    d.title = L"Fotoshow";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    const DWORD label = SS_LEFT | WS_VISIBLE;
    d.items = {
        res::ChildControl(0xFFFF, L"Static", L"Bilddateien", label, 7, 9, 50, 10),
        res::ChildControl(CSlideShowDlg::kEditPath, L"Edit", L"", edit, 58, 7, 130, 14),
        res::ChildControl(CSlideShowDlg::kButtonBrowse, L"Button", L"&Durchsuchen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
                          192, 7, 51, 14),
        res::ChildControl(CSlideShowDlg::kCheckAllPhotos, L"Button",
                          L"Fotoshow - alle Fotos des Ordners werden gezeigt", check, 7, 27, 236, 10),
        res::ChildControl(CSlideShowDlg::kCheckProportions, L"Button",
                          L"Bildproportionen erhalten (R\u00e4nder einf\u00fcgen)", check, 7, 41, 236, 10),
        res::ChildControl(0xFFFF, L"Static", L"Bildwechsel alle", label, 7, 58, 60, 10),
        res::ChildControl(CSlideShowDlg::kEditInterval, L"Edit", L"", edit, 70, 56, 36, 14),
        res::ChildControl(0xFFFF, L"Static", L"s", label, 110, 58, 10, 10),
        res::ChildControl(CSlideShowDlg::kCheckCrossfade, L"Button", L"Weiches \u00dcberblenden der Fotos", check, 7,
                          76, 236, 10),
        res::ChildControl(0xFFFF, L"Static", L"Dauer", label, 19, 93, 40, 10),
        res::ChildControl(CSlideShowDlg::kEditCrossfade, L"Edit", L"", edit, 70, 91, 36, 14),
        res::ChildControl(0xFFFF, L"Static", L"ms", label, 110, 93, 14, 10),
        res::ChildControl(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 132, 110, 54, 14),
        res::ChildControl(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 189, 110, 54,
                          14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CSlideShowDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

}  // namespace

BEGIN_MESSAGE_MAP(CSlideShowDlg, CJorvoDlg)
ON_BN_CLICKED(CSlideShowDlg::kCheckAllPhotos, OnAllPhotos)
ON_BN_CLICKED(CSlideShowDlg::kButtonBrowse, OnBrowse)
END_MESSAGE_MAP()

CSlideShowDlg::CSlideShowDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  SetHelpTopicName(L"SlideShow");
}

// Serves both directions of UpdateData. Text that is no number in the interval or fade field makes
// reading fail, and the handlers then return without acting.
void CSlideShowDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_Check(pDX, kCheckAllPhotos, m_allPhotos);
  DDX_Text(pDX, kEditPath, m_path);
  DDX_Check(pDX, kCheckProportions, m_keepProportions);
  DDX_Text(pDX, kEditInterval, m_intervalSeconds);
  DDX_Check(pDX, kCheckCrossfade, m_crossfade);
  DDX_Text(pDX, kEditCrossfade, m_crossfadeMilliseconds);
}

// Works from m_allPhotos, not from the check box, so the member must be current when this is
// called.
void CSlideShowDlg::ApplyEnabling() {
  for (const UINT id : {kEditInterval, kCheckCrossfade, kEditCrossfade}) {
    HWND control = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (control != nullptr) ::EnableWindow(control, m_allPhotos != 0 ? TRUE : FALSE);
  }
}

BOOL CSlideShowDlg::OnInitDialog() {
  const BOOL result = CJorvoDlg::OnInitDialog();
  ApplyEnabling();
  if (m_browseAtOnce != 0) {
    OnBrowse();
    // Cancelling the immediate file choice closes the whole dialog. The close is posted, so it
    // takes effect after initialisation, and DoModal then returns without IDOK.
    if (m_pictureChosen == 0) PostMessage(WM_CLOSE, 0, 0);
  }
  return result;
}

void CSlideShowDlg::OnAllPhotos() {
  // The check box has already toggled by itself; this brings its new state into m_allPhotos.
  if (!UpdateData(TRUE)) return;
  ApplyEnabling();
}

void CSlideShowDlg::OnBrowse() {
  // Saves the values typed so far, because UpdateData(FALSE) at the end rewrites the fields, even
  // after a cancelled choice.
  if (!UpdateData(TRUE)) return;
  CString initial = m_path;
  // A bare folder gets a dot as its last part, so that the initial name does not end in a
  // backslash.
  if (!initial.IsEmpty() && initial.GetString()[initial.GetLength() - 1] == L'\\') initial += L".";
  CFileDialog browse(TRUE, L"JPG", initial.GetString(), OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     L"Fotos (*.jpg)|*.jpg|Alle Dateien (*.*)|*.*||", this);
  browse.m_ofn.lpstrTitle = L"W\u00e4hle ein Foto, um die Fotoshow zu beginnen...";
  if (browse.DoModal() == IDOK) {
    m_path = browse.GetPathName();
    m_pictureChosen = 1;
  }
  UpdateData(FALSE);
}

void CSlideShowDlg::OnOK() {
  HWND pathEdit = ::GetDlgItem(m_hWnd, static_cast<int>(kEditPath));
  if (pathEdit == nullptr || ::GetWindowTextLengthW(pathEdit) == 0) return;
  CJorvoDlg::OnOK();
  const int slash = m_path.ReverseFind(L'\\');
  if (m_allPhotos != 0 && slash >= 0 && slash != m_path.GetLength() - 1) m_path = m_path.Left(slash + 1);
}

int EditSlideshowParameter(CWnd* parent, CSlideshowParameter& parameter, std::wstring& path, int browseAtOnce,
                           int* allPhotos) {
  CSlideShowDlg dialog(parent);
  dialog.m_path = path.c_str();
  dialog.m_allPhotos = 1;
  dialog.m_crossfadeMilliseconds = static_cast<UINT>(parameter.fadeTime);
  dialog.m_crossfade = parameter.fadeTime > 0 ? 1 : 0;
  dialog.m_keepProportions = parameter.keepProportions;
  dialog.m_intervalSeconds = parameter.DisplaySeconds();
  dialog.m_browseAtOnce = browseAtOnce;
  if (dialog.DoModal() != IDOK) return 0;
  if (allPhotos) *allPhotos = dialog.m_allPhotos;
  // Widened before multiplying: from 48,696 seconds on the product no longer fits an int. Part
  // seconds are dropped: 330,750 samples show as 7 and come back as 308,700.
  parameter.durationInSamples = static_cast<int64_t>(dialog.m_intervalSeconds) * 44100;
  parameter.fadeTime = dialog.m_crossfade != 0 ? static_cast<int>(dialog.m_crossfadeMilliseconds) : 0;
  parameter.keepProportions = dialog.m_keepProportions;
  path = dialog.m_path.GetString();
  return 1;
}
