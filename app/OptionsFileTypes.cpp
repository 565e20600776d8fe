// The file-type pages of the options: the button to the desktop's default
// applications, and the older page with one check box per file type.
#include <cwctype>

#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "app/Raradado.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/TextFormat.h"

namespace {

// The loop stops at the end of the shorter string, and the last test is true only if both ended
// together: ".MP3" equals ".mp3", but ".mp" does not equal ".mp3".
bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}

// The string id is both the label in the combo box and the key for finding the category. The codes
// select the rows of the file-type table, and the columns are the layout of its check boxes.
struct Category {
  UINT string;
  std::vector<UINT> codes;
  int columns;
};
// The photo category is handled when chosen, but the combo box does not
// offer it.
const Category kCategories[] = {
    {CPropPage_FileTypes::kStrAudio, {2, 3, 4, 5, 19, 24, 26, 34, 38}, 3},
    {CPropPage_FileTypes::kStrVideo, {6, 16, 17, 18, 20, 21, 23}, 3},
    {CPropPage_FileTypes::kStrPlaylists, {7, 8, 14, 15}, 2},
    {CPropPage_FileTypes::kStrPhotos, {13, 27}, 4},
};
// Counts from the start of kCategories, so an entry placed before the photos shifts what the combo
// box offers.
constexpr int kOfferedCategories = 3;

// The result points into the constant array and stays valid; an unknown id gives null.
const Category* FindCategory(UINT string) {
  for (const Category& c : kCategories)
    if (c.string == string) return &c;
  return nullptr;
}

CString ProgramName() {
  // The cast fails when the running application is of another class or there is none. The product
  // name then serves, and a fixed name if that is null or empty.
  if (auto* app = dynamic_cast<CRaradaDoApp*>(AfxGetApp())) return app->GetProgramText();
  const wchar_t* product = GetProductName();
  return CString(product != nullptr && *product != 0 ? product : L"sonvera");
}

}  // namespace

// The table is built on the first call and lives until the program ends. Other code depends on
// that: the category lists hold pointers to its rows, and each check box holds a pointer to its
// row's extension.
const std::vector<CFileTypeRow>& GetFileTypeTable() {
  // Type codes as the file-system manager gives them; flags low byte 1: the
  // type is offered on the file-type page.
  static const std::vector<CFileTypeRow> table = {
      {L".wav", 3, L"WAVE-Audio", 1},
      {L".mp3", 4, L"MP3-Audio", 1},
      {L".mpg", 18, L"MPEG-Video", 1},
      {L".mpeg", 18, L"MPEG-Video", 1},
      {L".wma", 26, L"Win-Media-Audio", 1},
      {L".ogg", 24, L"Ogg Vorbis", 1},
      {L".cda", 2, L"CD-Audio", 1},
      {L".aac", 34, L"AAC-Audio", 1},
      {L".mp4", 34, L"AAC-Audio", 1},
      {L".m4a", 34, L"AAC-Audio", 1},
      {L".au", 5, L"Sun-Audio", 1},
      {L".aif", 5, L"Apple AIF", 1},
      {L".snd", 5, L"SND-File", 1},
      {L".asf", 5, L"Windows Media", 1},
      {L".avi", 6, L"AVI-Video", 1},
      {L".mp2", 19, L"MP2-Audio", 1},
      {L".mpa", 19, L"MP2-Audio", 1},
      {L".vuz", 8, L"Playlist", 1},
      {L".m3u", 8, L"WinAmp-Playlist", 1},
      {L".pls", 8, L"WinAmp-Playlist", 1},
      {L".pla", 8, L"MTP-Playlist", 0},
      {L".aus", 14, L"AudioFX", 0},
      {L".cue", 8, L"Cue-Sheet", 1},
      {L".flac", 38, L"FLAC Audio", 1},
      {L".ovpl", 8, L"Playlist", 1},
      {L".xspf", 8, L"XML Shareable Playlist Format", 1},
      {L".ovv", 16, L"Video", 1},
      {L".wmv", 17, L"Windows Media Video", 1},
      {L".mov", 37, L"QuickTime-Video", 0},
      {L".jpg", 27, L"JPEG-Bild", 0},
      {L".jfif", 27, L"JPEG-Bild", 0},
      {L".jpeg", 27, L"JPEG-Bild", 0},
      {L".jpe", 27, L"JPEG-Bild", 0},
      {L".bmp", 27, L"Bitmap", 0},
      {L".dib", 27, L"Bitmap", 0},
      {L".rle", 27, L"Bitmap", 0},
      {L".jpx", 28, L"Bild mit Effekten", 0},
      {L".txt", 8, L"Text-Playlist", 0},
      {L".xml", 8, L"XML-Playlist", 0},
      {L".vis", 15, L"Visualisierung", 0},
      {L".ovs", 7, L"Session", 0},
  };
  return table;
}

// Expects the extension with its dot and ignores case. Null or an extension not in the table gives
// null.
const CFileTypeRow* FindFileTypeRow(const wchar_t* extension) {
  if (extension == nullptr) return nullptr;
  for (const CFileTypeRow& row : GetFileTypeTable())
    if (EqualNoCase(row.extension, extension)) return &row;
  return nullptr;
}

// The rows come in table order, not in the order of the category's codes: video gives .mpg, .mpeg,
// .avi, .ovv and .wmv. An unknown category gives an empty list.
std::vector<const CFileTypeRow*> GetFileTypeCategoryRows(UINT category) {
  std::vector<const CFileTypeRow*> rows;
  const Category* c = FindCategory(category);
  if (c == nullptr) return rows;
  for (const CFileTypeRow& row : GetFileTypeTable()) {
    // This drops .pla from the playlists although its code 8 belongs to them.
    if ((row.flags & 0xFF) != 1) continue;
    for (UINT code : c->codes)
      if (code == row.typeCode) {
        rows.push_back(&row);
        break;
      }
  }
  return rows;
}

int GetFileTypeCategoryColumns(UINT category) {
  const Category* c = FindCategory(category);
  // An unknown category gets 1 and not 0, because BuildCategory divides by the result.
  return c != nullptr ? c->columns : 1;
}

// ---------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CPropPage_NewFileTypes, CJorvoPropertyPage)
  ON_BN_CLICKED(IDC_CHANGE, OnChange)
END_MESSAGE_MAP()

CPropPage_NewFileTypes::CPropPage_NewFileTypes(IFileTypeRegistration* registration, int windowsVersion)
    : CJorvoPropertyPage(IDD), m_registration(registration), m_windowsVersion(windowsVersion) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_NewFileTypes"));
  // One help topic with the older page.
  m_nIDHelp = CPropPage_FileTypes::IDD;
}

BOOL CPropPage_NewFileTypes::OnInitDialog() {
  CJorvoPropertyPage::OnInitDialog();
  CString format, text;
  format.LoadString(kStrExplanation);
  // The loaded text is a format with a place for the program's name.
  text.Format(format, static_cast<const wchar_t*>(ProgramName()));
  SetDlgItemText(IDC_EXPLANATION, text);
  if (m_registration == nullptr) {
    // Without the desktop's file associations the button has nothing to open.
    if (CWnd* button = GetDlgItem(IDC_CHANGE)) button->EnableWindow(FALSE);
  }
  return TRUE;
}

void CPropPage_NewFileTypes::OnChange() {
  // Windows versions before Vista (major 6) have no such window.
  if (m_windowsVersion < 10 || m_registration == nullptr) return;
  // Counted only when the window is really requested, after the checks above.
  ++g_crmMISC_Edit_Extensions;
  m_registration->ShowDefaultProgramsUI();
}

// ---------------------------------------------------------------------------
CPropPage_FileTypes::CPropPage_FileTypes(IFileTypeRegistration* registration)
    : CJorvoPropertyPage(IDD), m_registration(registration) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_FileTypes"));
}

CPropPage_FileTypes::~CPropPage_FileTypes() { OnDestroyBoxes(); }

// The page owns the boxes in m_boxes. Both the destructor and each change of category come through
// here; a box whose window is already gone is only deleted.
void CPropPage_FileTypes::OnDestroyBoxes() {
  for (CButton* box : m_boxes) {
    if (box->GetSafeHwnd() != nullptr) box->DestroyWindow();
    delete box;
  }
  m_boxes.clear();
}

// The index must be below the number of boxes. The pointer was stored by BuildCategory and leads
// into the static table, so it outlives the box.
const wchar_t* CPropPage_FileTypes::GetBoxExtension(int index) const {
  CButton* box = m_boxes[static_cast<size_t>(index)];
  return reinterpret_cast<const wchar_t*>(::GetWindowLongPtrW(box->GetSafeHwnd(), GWLP_USERDATA));
}

BOOL CPropPage_FileTypes::OnInitDialog() {
  CJorvoPropertyPage::OnInitDialog();
  if (CWnd* viewer = GetDlgItem(IDC_VIEWER)) viewer->ShowWindow(SW_HIDE);
  CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CATEGORY));
  if (combo != nullptr) {
    for (int i = 0; i < kOfferedCategories; ++i) {
      CString text;
      text.LoadString(kCategories[i].string);
      const int index = combo->AddString(text);
      // The category's id travels with the entry, so OnCommand does not depend on the position in
      // the list.
      combo->SetItemData(index, kCategories[i].string);
    }
    combo->SetCurSel(0);
  }
  if (m_registration == nullptr)
    if (CWnd* button = GetDlgItem(IDC_REGISTER)) button->EnableWindow(FALSE);
  // Selecting an entry by code sends no CBN_SELCHANGE, so the first set of boxes is built
  // directly.
  BuildCategory(kCategories[0].string);
  return TRUE;
}

// Replaces all check boxes by those of one category. The ticks are taken from the registration
// each time; they are not carried over from one category to the next.
void CPropPage_FileTypes::BuildCategory(UINT category) {
  OnDestroyBoxes();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // Used only if the dialog has no separating line to measure from.
  int top = 100;
  if (HWND line = ::GetDlgItem(m_hWnd, IDC_LINE)) {
    RECT r{};
    ::GetWindowRect(line, &r);
    // GetWindowRect gives screen coordinates, while the boxes are placed in the page's client
    // area.
    POINT bottom{r.left, r.bottom};
    ::ScreenToClient(m_hWnd, &bottom);
    top = bottom.y + 20;
  }
  const int columns = GetFileTypeCategoryColumns(category);
  // A client width of 330 with three columns gives 100 for each, of which a box takes 95. The
  // fifth box (n = 4) then stands in the second column, 100 to the right, and in the second row,
  // 20 further down.
  const int width = (client.right - client.left - 30) / columns;
  const int left = client.left + 20;
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  int n = 0;
  for (const CFileTypeRow* row : GetFileTypeCategoryRows(category)) {
    const int x = left + (n % columns) * width;
    const int y = top + (n / columns) * 20;
    CString text;
    // The format brings its own dot, so the extension's is skipped: ".wav" becomes "*.wav
    // (WAVE-Audio)".
    text.Format(L"*.%s (%s)", row->extension + 1, row->description);
    auto* box = new CButton;
    const RECT rect{x, y, x + width - 5, y + 15};
    // The control id continues from the number of boxes made so far. A box that fails is freed and
    // counted neither there nor in n, so ids and places stay without gaps, as the range test in
    // OnCommand needs.
    if (!box->Create(text, 0x50010003, rect, this, IDC_FIRST_BOX + static_cast<int>(m_boxes.size()))) {
      delete box;
      continue;
    }
    // A control created by code does not take over the dialog's font by itself.
    if (font != nullptr) ::SendMessageW(box->GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ::SetWindowLongPtrW(box->GetSafeHwnd(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(row->extension));
    if (m_registration != nullptr && m_registration->CheckFileType(row->extension)) box->SetCheck(BST_CHECKED);
    m_boxes.push_back(box);
    ++n;
  }
}

// Works on the boxes of the category on display only; types of the other categories are neither
// claimed nor released.
void CPropPage_FileTypes::RegisterSelection() {
  // Cleared first, so leaving the page afterwards does not register the same selection again.
  m_modified = false;
  UpdateData(TRUE);
  if (m_registration == nullptr) return;
  COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
  common.WriteString(L"FILETYPE", nullptr, nullptr);
  for (size_t i = 0; i < m_boxes.size(); ++i) {
    // The box's own extension, matched exactly: a release never reaches a
    // type that only shares its first letters.
    const CFileTypeRow* row = FindFileTypeRow(GetBoxExtension(static_cast<int>(i)));
    if (row == nullptr) continue;
    // Three cases: a ticked type is claimed and its ProgID noted in the ini file; an unticked one
    // is released only if it is the program's at present; an unticked type of another program is
    // left alone.
    if (m_boxes[i]->GetCheck() == BST_CHECKED) {
      m_registration->ClaimFileType(row->extension);
      common.WriteInt(L"FILETYPE", m_registration->GetProgID(row->extension).c_str(), 1);
    } else if (m_registration->IsDefaultFor(row->extension)) {
      m_registration->ReleaseUserChoice(row->extension);
    }
  }
  // Saved and checked once after the loop, when every type has been handled.
  common.Save();
  m_registration->CheckAssociations();
  SetModified(FALSE);
}

// Registers without asking m_modified, so it also covers a selection the user did not touch.
BOOL CPropPage_FileTypes::OnApply() {
  RegisterSelection();
  OnOK();
  return TRUE;
}

BOOL CPropPage_FileTypes::OnKillActive() {
  // Changed ticks are registered when the user leaves the page, before the sheet is applied. The
  // viewer box does not set m_modified and so causes no registration here.
  if (m_modified) RegisterSelection();
  return CJorvoPropertyPage::OnKillActive();
}

void CPropPage_FileTypes::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_VIEWER, m_viewer);
}

BOOL CPropPage_FileTypes::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDC_CATEGORY && code == CBN_SELCHANGE) {
    CComboBox* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CATEGORY));
    const int sel = combo != nullptr ? combo->GetCurSel() : CB_ERR;
    // Building the new category destroys the old boxes, with any ticks not yet registered.
    if (sel != CB_ERR) BuildCategory(static_cast<UINT>(combo->GetItemData(sel)));
    return TRUE;
  }
  // The boxes have consecutive ids: five of them occupy IDC_FIRST_BOX to IDC_FIRST_BOX + 4. The
  // upper end follows the category on display.
  if (code == BN_CLICKED && id >= IDC_FIRST_BOX && id < IDC_FIRST_BOX + static_cast<int>(m_boxes.size())) {
    SetModified(TRUE);
    // SetModified only enables the sheet's apply button; this flag is what OnKillActive looks at.
    m_modified = true;
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_VIEWER) {
    SetModified(TRUE);
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_REGISTER) {
    // Takes effect at once, so cancelling the sheet later does not undo it.
    RegisterSelection();
    return TRUE;
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}
