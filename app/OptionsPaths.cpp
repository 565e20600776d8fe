// The paths page of the options: the program's working folders, each with
// its browse button; a shown folder that does not exist keeps the sheet on
// the page.
#include <cwctype>

#include "app/OptionsPages.h"
#include "app/OptionsSheet.h"
#include "platform/mfc/WinApp.h"
#include "appgui/FolderBrowser.h"
#include "appgui/PathField.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"

namespace {

struct PathRow {
  int label, edit, button;
};
// Label, edit and browse button of every row, in the template's order.
const PathRow kRows[] = {
    {4699, CPropPage_Path::IDC_PHOTOS, 1797},       {4746, CPropPage_Path::IDC_VIDEOS, 1801},
    {4948, CPropPage_Path::IDC_AUDIO, 1794},        {4749, CPropPage_Path::IDC_SYNC, 1807},
    {5135, CPropPage_Path::IDC_TEMP, 1799},         {4949, CPropPage_Path::IDC_PLAYLISTS, 1795},
    {4748, CPropPage_Path::IDC_PHOTO_EDITOR, 1803}, {4745, CPropPage_Path::IDC_BOUGHT, 1805},
    {4750, CPropPage_Path::IDC_PODCASTS, 1811},     {4747, CPropPage_Path::IDC_CONVERSION, 1809},
    {4751, CPropPage_Path::IDC_FACEID, 1813},
};

RECT ItemRect(HWND page, int id) {
  RECT r{};
  HWND item = ::GetDlgItem(page, id);
  if (item == nullptr) return r;
  ::GetWindowRect(item, &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ::ScreenToClient(page, &tl);
  ::ScreenToClient(page, &br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

// Shown by its own style: the page itself may not be on the screen yet.
bool Shown(HWND item) { return item != nullptr && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE) != 0; }

void MoveUp(HWND page, int id, int dy) {
  HWND item = ::GetDlgItem(page, id);
  if (item == nullptr) return;
  const RECT r = ItemRect(page, id);
  ::SetWindowPos(item, nullptr, r.left, r.top - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CPropPage_Path::CPropPage_Path() : CJorvoPropertyPage(IDD) {
  RegisterOptionsResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_Path"));
}

BOOL CPropPage_Path::OnInitDialog() {
  CJorvoPropertyPage::OnInitDialog();
  for (int id : {IDC_PODCASTS, IDC_PHOTO_EDITOR, IDC_BOUGHT, IDC_FACEID}) HideRow(id);
  CString label;
  label.LoadString(kStrPlaylists);
  SetDlgItemText(4949, label);
  return TRUE;
}

void CPropPage_Path::HideRow(int editId) {
  const PathRow* hidden = nullptr;
  for (const PathRow& row : kRows)
    if (row.edit == editId) hidden = &row;
  if (hidden == nullptr || m_hWnd == nullptr) return;
  for (int id : {hidden->button, hidden->edit, hidden->label})
    if (HWND item = ::GetDlgItem(m_hWnd, id)) ::ShowWindow(item, SW_HIDE);
  const RECT gone = ItemRect(m_hWnd, hidden->edit);
  // The rows below it in the same column move up by the nearest distance.
  int distance = -1;
  for (const PathRow& row : kRows) {
    if (&row == hidden || !Shown(::GetDlgItem(m_hWnd, row.edit))) continue;
    const RECT r = ItemRect(m_hWnd, row.edit);
    if (r.left != gone.left || r.bottom <= gone.bottom) continue;
    const int d = r.bottom - gone.bottom;
    if (distance < 0 || d < distance) distance = d;
  }
  if (distance <= 0) return;
  for (const PathRow& row : kRows) {
    if (&row == hidden || !Shown(::GetDlgItem(m_hWnd, row.edit))) continue;
    const RECT r = ItemRect(m_hWnd, row.edit);
    if (r.left != gone.left || r.bottom <= gone.bottom) continue;
    for (int id : {row.button, row.edit, row.label}) MoveUp(m_hWnd, id, distance);
  }
}

bool CPropPage_Path::IsValidFolder(const CString& folder) {
  const int length = folder.GetLength();
  if (length == 0) return false;
  const wchar_t* text = folder;
  if ((length == 2 || length == 3) && std::iswalpha(static_cast<wint_t>(text[0])) && text[1] == L':' &&
      (length == 2 || text[2] == L'\\')) {
    const wchar_t root[4] = {text[0], L':', L'\\', 0};
    switch (::GetDriveTypeW(root)) {
      case DRIVE_REMOVABLE:
      case DRIVE_FIXED:
      case DRIVE_REMOTE:
      case DRIVE_CDROM:
      case DRIVE_RAMDISK: return true;
      default: return false;
    }
  }
  if (length <= 3) return false;
  CString path(folder);
  if (path[length - 1] == L'\\') path = path.Left(length - 1);
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CPropPage_Path::DoDataExchange(CDataExchange* pDX) {
  struct Filling {
    bool& flag;
    const bool was;
    Filling(bool& f, bool now) : flag(f), was(f) { flag = flag || now; }
    ~Filling() { flag = was; }
  } filling(m_filling, !pDX->m_bSaveAndValidate);
  CJorvoPropertyPage::DoDataExchange(pDX);
  struct Bound {
    int edit;
    CString* folder;
  };
  const Bound bound[] = {{IDC_PLAYLISTS, &m_playlists}, {IDC_AUDIO, &m_audio}, {IDC_PHOTOS, &m_photos},
                         {IDC_VIDEOS, &m_videos},       {IDC_TEMP, &m_temp},   {IDC_SYNC, &m_sync},
                         {IDC_CONVERSION, &m_conversion}};
  for (const Bound& b : bound) {
    if (b.edit == IDC_SYNC) {
      // "-none-" is the stored "no folder chosen": the field shows it empty,
      // and an empty field stores it again.
      CString shown = m_sync.CompareNoCase(L"-none-") == 0 ? CString() : m_sync;
      DDX_PathText(pDX, b.edit, shown);
      DDV_MaxChars(pDX, shown, 260);
      if (pDX->m_bSaveAndValidate) m_sync = shown.IsEmpty() ? CString(L"-none-") : shown;
      continue;
    }
    DDX_PathText(pDX, b.edit, *b.folder);
    DDV_MaxChars(pDX, *b.folder, 260);
  }
  if (!pDX->m_bSaveAndValidate) return;
  // Checked in this order; the first that fails keeps the page.
  const Bound checked[] = {{IDC_PLAYLISTS, &m_playlists}, {IDC_AUDIO, &m_audio}, {IDC_SYNC, &m_sync},
                           {IDC_PHOTOS, &m_photos},       {IDC_VIDEOS, &m_videos}, {IDC_TEMP, &m_temp},
                           {IDC_CONVERSION, &m_conversion}};
  for (const Bound& b : checked) {
    HWND edit = ::GetDlgItem(m_hWnd, b.edit);
    if (!Shown(edit)) continue;
    if (IsValidFolder(*b.folder)) continue;
    // "-none-" is the synchronisation folder's stored "not chosen": the user
    // must be able to leave the page without choosing one.
    if (b.edit == IDC_SYNC && *b.folder == L"-none-") continue;
    // Likewise an empty conversion folder (conversions then ask for one).
    if (b.edit == IDC_CONVERSION && b.folder->IsEmpty()) continue;
    pDX->PrepareEditCtrl(b.edit);
    CString format, text;
    format.LoadString(kStrInvalidPath);
    text.Format(format, static_cast<const wchar_t*>(*b.folder));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
  }
}

BOOL CPropPage_Path::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A command of the page marks it changed, but the notifications of the
  // focus walking through its fields and of the page filling them itself
  // (its first and every later visit) change no folder.
  const UINT code = HIWORD(wParam);
  const bool passing = lParam != 0 && (code == EN_SETFOCUS || code == EN_KILLFOCUS || code == EN_HSCROLL ||
                                       code == EN_VSCROLL || code == BN_SETFOCUS || code == BN_KILLFOCUS);
  if (!passing && !(m_filling && lParam != 0)) SetModified(TRUE);
  if (HIWORD(wParam) == BN_CLICKED) {
    struct Browse {
      int button;
      CString* folder;
    };
    const Browse buttons[] = {{1795, &m_playlists}, {1794, &m_audio}, {1797, &m_photos}, {1801, &m_videos},
                              {1799, &m_temp},      {1807, &m_sync},  {1809, &m_conversion}};
    for (const Browse& b : buttons)
      if (LOWORD(wParam) == b.button) {
        UpdateData(TRUE);
        if (ChooseFolder(*b.folder)) UpdateData(FALSE);
        return TRUE;
      }
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}

bool CPropPage_Path::ChooseFolder(CString& folder) {
  CFolderPicker picker(folder, 0x81);
  picker.SetTitleId(CFolderPicker::kOptionsTitle);
  if (picker.DoModal() != IDOK) return false;
  folder = static_cast<const wchar_t*>(picker.GetFolderPath());
  return true;
}
