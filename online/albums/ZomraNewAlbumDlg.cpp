/*
 * Asks for the kind, name and description of a new album and packs the answers into m_record. The
 * dialog template and its texts are built in memory and registered before use. DoDataExchange
 * carries values between controls and members; a click on a kind runs it in both directions, and
 * OnOK runs it once more before FillRecord builds the record and the dialog closes.
 */
#include "online/albums/ZomraNewAlbumDlg.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "appgui/StaticUrl.h"
#include "online/albums/ZomraAccounts.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using D = CZomraNewAlbumDlg;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {D::kStrNameAndDescription, L"Bitte geben Sie Ihrem neuen Album einen Namen und beschreiben Sie es kurz."},
    {D::kStrAudioAsBackground, L"Audios aus Album als Hintergrundmusik"},
};

void RegisterResources() {
  static std::once_flag once;
  // The constructor and LoadText both come through here, so whichever runs first registers and
  // later calls do nothing.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    const DWORD radio = BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE;
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 260;
    d.cy = 200;
    d.title = L"Neues Album erstellen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The order of the items is also the tab order and forms the radio group: WS_GROUP on the
    // photo button opens it and WS_GROUP on the second box ends it, so the four buttons clear one
    // another. SS_NOTIFY lets the link's static control receive mouse clicks. The check box has no
    // text here; OnInitDialog supplies it.
    d.items = {
        Item(D::IDC_STC_BOX1, L"Button", L"Albumtyp", BS_GROUPBOX | WS_VISIBLE, 7, 18, 246, 44),
        Item(D::IDC_STC_TXT1, L"Static", L"W\u00e4hlen Sie einen Albumtyp:", label, 14, 30, 150, 9),
        Item(D::IDC_STC_LINK1, L"Static", L"Was ist das?", label | SS_NOTIFY, 190, 30, 56, 9),
        Item(D::IDC_RD_ALBUM_PHOTO, L"Button", L"Foto", radio | WS_GROUP, 14, 44, 50, 10),
        Item(D::IDC_RD_ALBUM_AUDIO, L"Button", L"Audio", radio, 70, 44, 50, 10),
        Item(D::IDC_RD_ALBUM_VIDEO, L"Button", L"Video", radio, 126, 44, 50, 10),
        Item(D::IDC_RD_ALBUM_MIX, L"Button", L"Mix", radio, 182, 44, 50, 10),
        Item(D::IDC_STC_BOX2, L"Button", L"Albumname", BS_GROUPBOX | WS_VISIBLE | WS_GROUP, 7, 66, 246, 36),
        Item(D::IDC_STC_TXT2, L"Static", L"Vergeben Sie einen Albumnamen:", label, 14, 77, 230, 9),
        Item(D::IDC_EDT_ALBUM_NAME, L"Edit", L"", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER | WS_VISIBLE, 14, 87,
             232, 12),
        Item(D::IDC_STC_BOX3, L"Button", L"Albumbeschreibung", BS_GROUPBOX | WS_VISIBLE, 7, 106, 246, 60),
        Item(D::IDC_STC_TXT3, L"Static",
             L"Die Beschreibung erscheint auf Ihrer Album Webseite unter der Bilddarstellung des aktuellen Albums:",
             label, 14, 117, 232, 18),
        Item(D::IDC_EDT_ALBUM_DESCRIPTION, L"Edit", L"",
             ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP | WS_BORDER | WS_VISIBLE, 14, 136, 232, 26),
        Item(D::IDC_CHK_AUDIO_IN_BK, L"Button", L"", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 7, 170, 180, 10),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 145, 182, 52, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 201, 182, 52, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// Registers first, so the strings can be found whatever ran before; an id without a string gives
// an empty text.
std::wstring LoadText(UINT id) {
  RegisterResources();
  CString text;
  text.LoadString(id);
  return text.GetString();
}

}  // namespace

CZomraNewAlbumDlg::CZomraNewAlbumDlg(CWnd* owner) : COVJorvoDialog(IDD, owner), m_pLink(std::make_unique<CStaticUrl>()) {
  RegisterResources();
  // The record carries its own size. It is set once here, and FillRecord leaves it alone.
  m_record.size = sizeof(m_record);
}

// Defined here, where CStaticUrl is a complete type, as the unique_ptr needs that to delete the
// link.
CZomraNewAlbumDlg::~CZomraNewAlbumDlg() = default;

// Passes each control of the template to RegisterControl under the spelling of its identifier, so
// a control added to the template needs an entry in this table too.
void CZomraNewAlbumDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDOK", IDOK},
      {L"IDCANCEL", IDCANCEL},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
      {L"IDC_STC_TXT1", IDC_STC_TXT1},
      {L"IDC_STC_BOX2", IDC_STC_BOX2},
      {L"IDC_STC_TXT2", IDC_STC_TXT2},
      {L"IDC_STC_BOX3", IDC_STC_BOX3},
      {L"IDC_STC_TXT3", IDC_STC_TXT3},
      {L"IDC_STC_LINK1", IDC_STC_LINK1},
      {L"IDC_RD_ALBUM_PHOTO", IDC_RD_ALBUM_PHOTO},
      {L"IDC_RD_ALBUM_AUDIO", IDC_RD_ALBUM_AUDIO},
      {L"IDC_RD_ALBUM_VIDEO", IDC_RD_ALBUM_VIDEO},
      {L"IDC_RD_ALBUM_MIX", IDC_RD_ALBUM_MIX},
      {L"IDC_EDT_ALBUM_NAME", IDC_EDT_ALBUM_NAME},
      {L"IDC_EDT_ALBUM_DESCRIPTION", IDC_EDT_ALBUM_DESCRIPTION},
      {L"IDC_CHK_AUDIO_IN_BK", IDC_CHK_AUDIO_IN_BK},
  };
  for (const auto& c : kControls) RegisterControl(c.name, c.id, nullptr, this);
}

void CZomraNewAlbumDlg::DoDataExchange(CDataExchange* pDX) {
  COVJorvoDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_EDT_ALBUM_NAME, m_strName);
  DDX_Text(pDX, IDC_EDT_ALBUM_DESCRIPTION, m_strDescription);
  // The radio group in the order photo, audio, video, mixed.
  const int kRadios[] = {IDC_RD_ALBUM_PHOTO, IDC_RD_ALBUM_AUDIO, IDC_RD_ALBUM_VIDEO, IDC_RD_ALBUM_MIX};
  // The position in the array is the value of m_nKind: a checked video button stores 2. OnCommand
  // and FillRecord compare that number with the kind constants, so both orders must agree. When no
  // button is checked, m_nKind keeps its former value.
  for (int i = 0; i < 4; ++i) {
    HWND button = ::GetDlgItem(GetSafeHwnd(), kRadios[i]);
    if (button == nullptr) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED) m_nKind = i;
    } else {
      ::SendMessageW(button, BM_SETCHECK, m_nKind == i ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  DDX_Check(pDX, IDC_CHK_AUDIO_IN_BK, m_nAudioInBackground);
}

BOOL CZomraNewAlbumDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // Without mixed albums only the photo button stays visible. Hiding the others does not change
  // m_nKind.
  if (!m_bAccountMayMix) {
    for (int id : {IDC_RD_ALBUM_AUDIO, IDC_RD_ALBUM_VIDEO, IDC_RD_ALBUM_MIX})
      if (CWnd* button = GetDlgItem(id)) button->ShowWindow(SW_HIDE);
  }
  if (CWnd* box = GetDlgItem(IDC_CHK_AUDIO_IN_BK)) {
    box->SetWindowText(LoadText(kStrAudioAsBackground).c_str());
    // The box starts disabled; OnCommand enables it when the mixed kind is clicked.
    box->EnableWindow(FALSE);
  }
  // The link is hidden only when it was subclassed and Init then failed. If the subclassing itself
  // fails, Init is not called and the plain text stays visible.
  if (m_pLink->SubclassDlgItem(IDC_STC_LINK1, this) &&
      !m_pLink->Init(L"JorvoURLCtrl.ini", L"JORVO_URL_CTRL_ZOMRA_UPLOAD_HELP", L"Zomra_AlbumType")) {
    if (CWnd* link = GetDlgItem(IDC_STC_LINK1)) link->ShowWindow(SW_HIDE);
  }
  if (CWnd* name = GetDlgItem(IDC_EDT_ALBUM_NAME)) name->SetFocus();
  // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
  // first tab stop.
  return FALSE;
}

BOOL CZomraNewAlbumDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED &&
      (id == IDC_RD_ALBUM_PHOTO || id == IDC_RD_ALBUM_AUDIO || id == IDC_RD_ALBUM_VIDEO || id == IDC_RD_ALBUM_MIX)) {
    const BOOL result = COVJorvoDialog::OnCommand(wParam, lParam);
    // An auto radio button has changed its check mark before BN_CLICKED arrives, so this reads the
    // new kind. It also fetches the name and description typed so far; without that, the
    // UpdateData(FALSE) below would overwrite them with older values.
    UpdateData(TRUE);
    const bool mixed = m_nKind == eMixed;
    // The tick follows the kind at every click, so clicking the mixed button again restores a tick
    // the user had removed.
    m_nAudioInBackground = mixed ? 1 : 0;
    if (CWnd* box = GetDlgItem(IDC_CHK_AUDIO_IN_BK)) box->EnableWindow(mixed ? TRUE : FALSE);
    UpdateData(FALSE);
    return result;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

bool CZomraNewAlbumDlg::FillRecord() {
  // Both texts are required, and the test comes before the record is touched.
  if (m_strName.IsEmpty() || m_strDescription.IsEmpty()) return false;
  // Each kind below writes only its own slots. Without the clearing, a photo record filled after a
  // mixed one would keep 3 and 2 in the second and third slots.
  std::fill(std::begin(m_record.mediaKinds), std::end(m_record.mediaKinds), 0);
  // The slot matters as well as the number: audio gives 3, 0, 0, video gives 0, 5, 0 and mixed
  // gives 1, 3, 2. Photo and any other value give 1, 0, 0.
  switch (m_nKind) {
    case eAudio: m_record.mediaKinds[0] = 3; break;
    case eVideo: m_record.mediaKinds[1] = 5; break;
    case eMixed:
      m_record.mediaKinds[0] = 1;
      m_record.mediaKinds[1] = 3;
      m_record.mediaKinds[2] = 2;
      break;
    default: m_record.mediaKinds[0] = 1; break;
  }
  auto put = [](char16_t* field, size_t room, const CString& text) {
    // Keeps at most 28 UTF-16 units, so a name of 40 loses its last 12. The field is zeroed over
    // its whole length first, which ends a shorter text and removes the rest of an earlier one. A
    // field needs more than 28 units for a terminator to remain.
    const std::u16string u = sonvera::win32::WideToUtf16(text.GetString()).substr(0, 28);
    std::fill(field, field + room, u'\0');
    std::copy(u.begin(), u.end(), field);
  };
  put(m_record.name, std::size(m_record.name), m_strName);
  put(m_record.description, std::size(m_record.description), m_strDescription);
  return true;
}

void CZomraNewAlbumDlg::OnOK() {
  // A failed exchange leaves the dialog open. FillRecord works on the members, so they have to be
  // fetched from the controls first.
  if (!UpdateData(TRUE)) return;
  if (!FillRecord()) {
    zomra::ShowMessage(kStrNameAndDescription, MB_ICONWARNING, this);
    // The dialog stays open with the user's input, so the missing text can be added.
    return;
  }
  // Reached only with a filled record, so a caller that gets IDOK can read it.
  EndDialog(IDOK);
}
