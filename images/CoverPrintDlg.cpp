/*
 * Runs the print dialog for CD booklets, title lists and photo pages, along with its two option
 * dialogs, and then sends the result to the printer. CPhotoPrint::PrintWithDialog fills the job
 * and the printer setup, lends both to the dialog by pointer, and prints after OK with a copy of
 * the dialog's options. Each change of kind, layout, printer or options follows one path: the
 * running preview is stopped, job and setup are changed, the fit on the paper is checked, and
 * rendering starts again. The preview works on the same job and setup, so nothing may change them
 * while it renders.
 */
#include "images/CoverPrintDlg.h"

#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "appgui/InformationDlg.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/RoutableCmd.h"
#include "config/CRMCounterTable.h"
#include "images/PhotoLayouts.h"
#include "media/FileInfo.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/Windows.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/Window.h"

namespace res = sonvera::win32::res;

namespace {

const wchar_t kTextTooLarge[] =
    L"Das gewählte Format für den Ausdruck ist größer als das eingelegte Papier im Drucker.\nBitte wählen Sie ein "
    L"anderes Format oder ändern Sie die Papiergröße in den Druckereinstellungen.";
const wchar_t kTextNoColumn[] = L"Es muss mindestens eine Spalte ausgewählt werden.";
const wchar_t kTextPrintFailed[] = L"Der Ausdruck konnte nicht erstellt werden.";

// The skin draws its caption banner over the top of the client area: every
// control of the three dialogs lies below it.
constexpr short kTop = 14;

// Positions and sizes are in dialog units, not pixels. The lower margin follows from the numbers:
// the buttons start at kTop + 279 and are 14 high, which leaves 7 of the dialog's kTop + 300.
std::vector<BYTE> PrintDialogTemplate() {
  using D = CCoverPrintDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 420;
  d.cy = kTop + 300;
  d.title = L"Wiedergabeliste drucken";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"Optionen", D::IDC_GRP_TYPE, 7, kTop + 7, 200, 176));
  // WS_GROUP starts the radio group here; the other two radio buttons are created without it so
  // that they belong to the same choice.
  d.items.push_back(res::AutoRadioButton(L"CD-Booklet", D::IDC_RADIO_BOOKLET, 14, kTop + 21, 110, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Optionen...", D::IDC_BTN_PROPERTIES_COVER, 140, kTop + 19, 60, 14));
  d.items.push_back(res::LText(L"CD-Booklet", D::IDC_TXT_BOOKLET, 26, kTop + 35, 174, 28));
  d.items.push_back(res::AutoRadioButton(L"Titelliste", D::IDC_RADIO_TITLELIST, 14, kTop + 75, 110, 10));
  d.items.push_back(res::PushButton(L"Optionen...", D::IDC_BTN_PROPERTIES_TITLELIST, 140, kTop + 73, 60, 14));
  d.items.push_back(res::LText(L"Titelliste", D::IDC_TXT_TITLELIST, 26, kTop + 89, 174, 28));
  d.items.push_back(res::AutoRadioButton(L"Fotos", D::IDC_RADIO_PHOTOS, 14, kTop + 123, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_COMBO_PHOTO_LAYOUT, 80, kTop + 121, 120, 120,
                                  CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"", D::IDC_TXT_PHOTOS, 26, kTop + 139, 174, 40));
  d.items.push_back(res::GroupBox(L"Druckereinstellungen", D::IDC_GRP_OPTIONS, 7, kTop + 190, 200, 60));
  d.items.push_back(res::LText(L"", D::IDC_TXT_PRINTER_SETTINGS, 14, kTop + 204, 186, 20));
  d.items.push_back(res::PushButton(L"Einstellungen...", D::IDC_BTN_PRINTER, 140, kTop + 228, 60, 14));
  // This is only a placeholder. OnInitDialog reads its position, destroys it and creates the
  // preview control under the same id.
  d.items.push_back(res::LText(L"", D::IDC_PREVIEW, 215, kTop + 7, 198, 264));
  d.items.push_back(res::DefPushButton(L"Drucken", IDOK, 300, kTop + 279, 55, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 358, kTop + 279, 55, 14));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> BookletDialogTemplate() {
  using D = CCoverPrintBookletDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 260;
  d.cy = kTop + 146;
  d.title = L"Einstellungen für CD-Booklets";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"Liste", D::IDC_GRP_LIST_TYPE, 7, kTop + 7, 246, 40));
  // Two independent choices share this dialog, so the first radio button of each carries WS_GROUP.
  // Without the second one, choosing a cover source would clear the list type.
  d.items.push_back(res::AutoRadioButton(L"Titelliste", D::IDC_RADIO_TITLE, 14, kTop + 20, 100, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"Albenliste", D::IDC_RADIO_ALBUMS, 14, kTop + 32, 100, 10));
  d.items.push_back(res::GroupBox(L"Cover", D::IDC_GRP_COVER, 7, kTop + 52, 246, 66));
  d.items.push_back(res::AutoRadioButton(L"Cover-Bilder der ausgewählten Titel werden verwendet.",
                                         D::IDC_RADIO_COVER_FROM_FILES, 14, kTop + 65, 232, 10, WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"Eigenes Cover-Bild", D::IDC_RADIO_COVER_FROM_SELECTION, 14, kTop + 79, 150, 10));
  d.items.push_back(res::LText(L"Kein Cover ausgewählt.", D::IDC_TXT_COVER_PATH, 24, kTop + 95, 196, 16));
  d.items.push_back(res::PushButton(L"...", D::IDC_BTN_COVER_PATH, 224, kTop + 93, 22, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 140, kTop + 125, 55, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 198, kTop + 125, 55, 14));
  return res::BuildDialogTemplate(d);
}

// The check boxes here need a matching row in kBoxes, which loads them, saves them and says
// whether they count as a column.
std::vector<BYTE> TitlelistDialogTemplate() {
  using D = CCoverPrintTitlelistDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 230;
  d.cy = kTop + 130;
  d.title = L"Einstellungen für Titellisten";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"Spaltenauswahl", D::IDC_GRP_COLUMNS, 7, kTop + 7, 120, 96));
  d.items.push_back(res::AutoCheckBox(L"Titel", D::IDC_CHECK_TITLE_COLUMN_TITLE, 14, kTop + 20, 106, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Spieldauer", D::IDC_CHECK_TITLE_COLUMN_TIME, 14, kTop + 34, 106, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Künstler", D::IDC_CHECK_TITLE_COLUMN_ARTIST, 14, kTop + 48, 106, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Album", D::IDC_CHECK_TITLE_COLUMN_ALBUM, 14, kTop + 62, 106, 10, WS_TABSTOP));
  d.items.push_back(
      res::AutoCheckBox(L"Dateiname mit Pfad", D::IDC_CHECK_TITLE_COLUMN_PATH, 14, kTop + 76, 106, 10, WS_TABSTOP));
  d.items.push_back(res::GroupBox(L"Hilfslinien", D::IDC_GRP_GRID, 134, kTop + 7, 89, 96));
  d.items.push_back(res::AutoCheckBox(L"Senkrecht", D::IDC_CHECK_TITLE_LINE_VERTICAL, 141, kTop + 20, 76, 10, WS_TABSTOP));
  d.items.push_back(
      res::AutoCheckBox(L"Waagerecht", D::IDC_CHECK_TITLE_LINE_HORIZONTAL, 141, kTop + 34, 76, 10, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 110, kTop + 109, 55, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 168, kTop + 109, 55, 14));
  return res::BuildDialogTemplate(d);
}

// Each dialog constructor calls this, since the templates must be registered before DoModal looks
// up the dialog's IDD. The once_flag makes repeated and concurrent calls harmless: the first one
// registers the three templates, later ones return at once.
void RegisterTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CCoverPrintDlg::IDD), 0,
                                     PrintDialogTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CCoverPrintBookletDlg::IDD), 0,
                                     BookletDialogTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CCoverPrintTitlelistDlg::IDD), 0,
                                     TitlelistDialogTemplate());
  });
}

// The command ids are the ids of the dialog's own buttons, so OnCommand can treat a command and a
// click on the button alike. An empty key string marks a command without a default key.
void FillPrintCommands(CKeyToCommandMap& map) {
  struct Command {
    const wchar_t* name;
    const wchar_t* key;
    UINT id;
    UINT text;
  };
  static const Command kCommands[] = {
      {L"OK", L"ENTER", IDOK, 15011},
      {L"Cancel", L"ESC", IDCANCEL, 62123},
      {L"PrinterSettings", L"P", CCoverPrintDlg::IDC_BTN_PRINTER, 10237},
      {L"BookletSettings", L"", CCoverPrintDlg::IDC_BTN_PROPERTIES_COVER, 10238},
      {L"TitlelistSettings", L"", CCoverPrintDlg::IDC_BTN_PROPERTIES_TITLELIST, 10239},
  };
  for (const Command& c : kCommands)
    map.Add(new CActionRoutableBtn(c.name, c.key, CCoverPrintDlg::kCommandGroup, c.id, c.text, false, 0));
}

CKeyToCommandMap g_printKeys(&FillPrintCommands);

// Returns a copy, so a caller may pass Caption().c_str() straight to MessageBoxW: the temporary
// lives until that call has returned.
std::wstring Caption() { return static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()); }

// A control that the dialog does not have is skipped silently, so callers need not check for it.
void Enable(HWND dialog, UINT id, bool enable) {
  if (HWND item = ::GetDlgItem(dialog, static_cast<int>(id))) ::EnableWindow(item, enable ? TRUE : FALSE);
}

// The skinned buttons tell their press and release as commands of their
// own before the click: only the click acts.
bool IsClick(WPARAM wParam) { return HIWORD(wParam) == BN_CLICKED; }

// A skinned check box with the focus asks for every key, so Escape and
// Return would not reach the dialog: they end it as they do elsewhere
// (Return only while OK is enabled).
bool EndsDialog(CWnd& dialog, const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN) return false;
  const HWND hwnd = dialog.GetSafeHwnd();
  // Only keys for a child control are of interest, and the handle must still exist for the IsChild
  // test.
  if (hwnd == nullptr || msg->hwnd == hwnd || !::IsChild(hwnd, msg->hwnd)) return false;
  // Controls that do not ask for every key are left to the normal dialog handling, which already
  // turns Escape and Return into commands. Acting on them here as well would bypass that handling.
  if ((::SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTALLKEYS) == 0)
    return false;
  UINT command = 0;
  if (msg->wParam == VK_ESCAPE) command = IDCANCEL;
  // A disabled OK button blocks Return here too, so the title list dialog cannot be confirmed by
  // keyboard while no column is checked. Escape has no such condition.
  if (msg->wParam == VK_RETURN && ::IsWindowEnabled(::GetDlgItem(hwnd, IDOK))) command = IDOK;
  if (command == 0) return false;
  // Sent, not posted: the dialog may already have been ended when this returns, so nothing after
  // it touches the dialog. The true result makes PreTranslateMessage swallow the key.
  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
  return true;
}

struct LayoutName {
  const wchar_t* name;
  UINT id;
};

// N is deduced from the array, so a name added to one of the kNames tables is registered without a
// count to maintain.
template <size_t N>
void RegisterLayoutNames(COV_BeautyDialogDesigner& designer, CWnd* dialog, const LayoutName (&names)[N]) {
  for (const LayoutName& n : names) designer.RegisterControl(n.name, static_cast<int>(n.id), nullptr, dialog);
}

// The path is written only after the user confirmed a file; on cancel the caller's string keeps
// its value. An empty path counts as no choice.
bool BrowseForPicture(CWnd* parent, std::wstring& path) {
  CFileDialog dialog(TRUE, L"*.jpg", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, nullptr, parent);
  if (dialog.DoModal() != IDOK) return false;
  path = static_cast<const wchar_t*>(dialog.GetPathName());
  return !path.empty();
}

// Holds the function that asks for a picture file. It is never null, because SetBrowser replaces
// null with BrowseForPicture, so the booklet dialog calls it without a check.
std::atomic<CCoverPrintBookletDlg::Browser> g_browser{&BrowseForPicture};

}  // namespace

// ---------------------------------------------------------------- print command

int CPhotoPrint::PrintWithDialog(const CFileInfoArray& files, int bookletContent, CWnd* parent) {
  CPhotoPrintOptions options;
  // The job's files and the printer setup must be in place before the dialog opens: OnInitDialog
  // splits the job's files into pictures and titles and reads the layouts for this setup.
  SetJobFiles(files);
  InitPrintSetup(m_Setup);
  // Any non-zero content becomes 1, the album list; 0 stays the title list. A value of 5, for
  // instance, is stored as 1.
  options.SetBookletContent(bookletContent != 0 ? 1 : 0);
  int result = photoprint::kCancelled;
  {
    // The inner block ends the dialog's life before printing starts, and its destructor drops the
    // preview page. The options are copied out before that; the job and m_Setup already hold the
    // user's choices, since the dialog worked on them directly.
    CCoverPrintDlg dialog(this, &m_Setup, options, parent);
    if (dialog.DoModal() != IDOK) return photoprint::kCancelled;
    options = dialog.GetOptions();
  }
  StorePrinter(m_Setup);
  HDC dc = m_Setup.hDC;
  HDC own = nullptr;
  // The dialog normally leaves a device context in m_Setup. It can be null, for example when
  // CreateDCW failed in ApplyOrientation, and then one is created for this print. Only that one is
  // deleted here; the setup's own stays with m_Setup.
  if (dc == nullptr) dc = own = CreatePrinterDC();
  CCriticalSection lock;
  result = Print(dc, &m_Setup, RECT{0, 0, 1, 1}, &lock, options);
  if (own != nullptr) DeleteDC(own);
  // A cancelled print ends without a message; any other result but success is reported. The caller
  // gets the result code in each case.
  if (result != photoprint::kOk && result != photoprint::kCancelled)
    ::MessageBoxW(parent != nullptr ? parent->GetSafeHwnd() : nullptr, kTextPrintFailed, Caption().c_str(),
                  MB_OK | MB_ICONERROR);
  return result;
}

// ---------------------------------------------------------------- print dialog

CKeyToCommandMap& CCoverPrintDlg::GetStaticKeyToCommandMap() { return g_printKeys; }

// The job and the setup are borrowed and must outlive the dialog, while the options are copied, so
// the caller sees changed options only by asking GetOptions. The templates are registered in the
// body, which still comes before DoModal.
CCoverPrintDlg::CCoverPrintDlg(CPhotoPrint* job, PRINTDLGW* setup, const CPhotoPrintOptions& options, CWnd* parent)
    : COVJorvoDialog(IDD, parent),
      CKeyboardHandler<CCoverPrintDlg>(L"CoverPrintDlg"),
      m_pJob(job),
      m_pSetup(setup),
      m_Options(options) {
  RegisterTemplates();
  SetKeyboardHandler(this);
  EnableHelp(true);
  SetHelpTopicName(L"CoverPrinting");
  m_Options.SetQuickPreview(false);
  m_Preview.SetNotifyWindow(this);
}

// Ties the control names used by the dialog's layout to the numeric ids. The names are looked up
// as text, so a renamed id needs its string checked as well.
void CCoverPrintDlg::MapLayoutControls() {
  static const LayoutName kNames[] = {
      {L"IDCANCEL", IDCANCEL},
      {L"IDOK", IDOK},
      {L"IDC_BTN_PRINTER", IDC_BTN_PRINTER},
      {L"IDC_BTN_PROPERTIES_COVER", IDC_BTN_PROPERTIES_COVER},
      {L"IDC_BTN_PROPERTIES_TITLELIST", IDC_BTN_PROPERTIES_TITLELIST},
      {L"IDC_GRP_OPTIONS", IDC_GRP_OPTIONS},
      {L"IDC_GRP_TYPE", IDC_GRP_TYPE},
      {L"IDC_RADIO_BOOKLET", IDC_RADIO_BOOKLET},
      {L"IDC_RADIO_TITLELIST", IDC_RADIO_TITLELIST},
      {L"IDC_PREVIEW", IDC_PREVIEW},
      {L"IDC_TXT_PRINTER_SETTINGS", IDC_TXT_PRINTER_SETTINGS},
      {L"IDC_TXT_BOOKLET", IDC_TXT_BOOKLET},
      {L"IDC_TXT_TITLELIST", IDC_TXT_TITLELIST},
      {L"IDC_RADIO_PHOTOS", IDC_RADIO_PHOTOS},
      {L"IDC_COMBO_PHOTO_LAYOUT", IDC_COMBO_PHOTO_LAYOUT},
      {L"IDC_TXT_PHOTOS", IDC_TXT_PHOTOS},
  };
  RegisterLayoutNames(*this, this, kNames);
}

CCoverPrintDlg::~CCoverPrintDlg() { m_Preview.DropPage(); }

BOOL CCoverPrintDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  ++g_crmPRINT_Cover_DlgOpen;
  HWND hwnd = GetSafeHwnd();
  {
    // The options take the screen's vertical resolution from this window, so it can only be set
    // once the window exists, and it must be set before the preview first renders.
    HDC dc = ::GetDC(hwnd);
    m_Options.SetLogPixelsY(GetDeviceCaps(dc, LOGPIXELSY));
    ::ReleaseDC(hwnd, dc);
  }
  // A tenth of the monitor's work area free on every side.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    const RECT& work = monitor.rcWork;
    const int w = work.right - work.left, h = work.bottom - work.top;
    ::MoveWindow(hwnd, work.left + w / 10, work.top + h / 10, w - 2 * (w / 10), h - 2 * (h / 10), TRUE);
  }
  // The dialog's controls keep their template places; the preview takes the
  // room right of them.
  RECT client{};
  ::GetClientRect(hwnd, &client);
  RECT rect{};
  // The preview keeps the placeholder's left and top edge. Its right and bottom edge are set
  // further down from the enlarged client area, provided there is an OK button; otherwise it keeps
  // the placeholder's size.
  if (HWND placeholder = ::GetDlgItem(hwnd, IDC_PREVIEW)) {
    ::GetWindowRect(placeholder, &rect);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
    ::DestroyWindow(placeholder);
  }
  RECT ok{};
  if (HWND button = ::GetDlgItem(hwnd, IDOK)) {
    ::GetWindowRect(button, &ok);
    ::MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&ok), 2);
    // The buttons move to the lower right corner with 8 pixels around them. With a client width of
    // 1000 and buttons 80 wide, OK covers 824 to 904 and Cancel 912 to 992. The preview then ends
    // 8 pixels above them.
    const int bw = ok.right - ok.left, bh = ok.bottom - ok.top;
    ::MoveWindow(button, client.right - 2 * bw - 16, client.bottom - bh - 8, bw, bh, TRUE);
    if (HWND cancel = ::GetDlgItem(hwnd, IDCANCEL)) ::MoveWindow(cancel, client.right - bw - 8, client.bottom - bh - 8, bw, bh, TRUE);
    rect.right = client.right - 8;
    rect.bottom = client.bottom - bh - 16;
  }
  m_Preview.Create(L"", WS_CHILD | WS_VISIBLE, rect, this, IDC_PREVIEW);

  // The photo layouts, by name in the manager's order; "Fotos" only for a
  // list that holds pictures. The booklet and the title list list the
  // other files: a photo has neither title nor length to print.
  {
    // Works on a copy of the list, because the job's own list is replaced by m_Titles right after.
    // Null entries are dropped, and the order within both groups stays as it was.
    CFileInfoArray all;
    all.Append(m_pJob->GetJobFiles());
    m_Titles.RemoveAll();
    m_Pictures.RemoveAll();
    for (int i = 0; i < all.GetCount(); ++i)
      if (CFileInfo* file = all.GetAt(i); file != nullptr)
        (file->GetMediaClass() == CFileInfo::eMediaPicture ? m_Pictures : m_Titles).Add(file);
  }
  m_pJob->SetJobFiles(m_Titles);
  if (HWND combo = ::GetDlgItem(hwnd, IDC_COMBO_PHOTO_LAYOUT)) {
    const PhotoPrintLayoutInfo* infos = nullptr;
    int count = 0;
    // The combo box shows only photo layouts, so an entry's position differs from its place in
    // infos. The layout id therefore goes along as item data, where ChoosePhotoLayout reads it
    // back. A negative result from CB_ADDSTRING means the entry was not added.
    if (m_pJob->GetLayoutInfos(infos, count, m_pSetup) == photoprint::kOk)
      for (int i = 0; i < count; ++i) {
        if (!photoprint::IsPhotoLayout(infos[i].layoutId)) continue;
        const std::wstring name = photoprint::LoadText(infos[i].nameId);
        const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (at >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), infos[i].layoutId);
      }
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the first layout has to be taken over by hand.
    ChoosePhotoLayout();
  }
  Enable(hwnd, IDC_RADIO_PHOTOS, m_Pictures.GetCount() > 0);
  // The orientation comes before the layout, because SelectLayout and the fit check both read the
  // setup it changes. The dialog opens on the booklet, hence landscape and layout 9.
  ApplyOrientation(true);
  m_pJob->SelectLayout(9, m_pSetup);
  ::CheckDlgButton(hwnd, IDC_RADIO_BOOKLET, BST_CHECKED);
  UpdateOptionButtons();
  // A list of photos alone opens on its photos.
  if (m_Titles.GetCount() == 0 && m_Pictures.GetCount() > 0) {
    // ChooseKind checks the fit silently and starts the preview itself. Returning here keeps a
    // booklet that does not fit from being reported to someone who only wants photos.
    ChooseKind(ePhotos);
    return TRUE;
  }
  // Told when the booklet does not fit the printer's paper; the preview
  // starts once.
  if (ValidateLayouts(false)) RefreshPreview();
  return TRUE;
}

// Writes the orientation into the shared DEVMODE, then rebuilds the device context and stores the
// printer. Callers must have ended the preview first, because its page is dropped and the context
// is replaced. Without a DEVMODE only m_bLandscape is remembered.
void CCoverPrintDlg::ApplyOrientation(bool landscape) {
  m_bLandscape = landscape;
  if (m_pSetup->hDevMode == nullptr) return;
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(m_pSetup->hDevMode));
  if (mode == nullptr) return;
  mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // The driver heeds dmOrientation only when its bit is set in dmFields.
  mode->dmFields |= DM_ORIENTATION;
  GlobalUnlock(m_pSetup->hDevMode);
  DEVMODEW copy{};
  sonvera::print::DevNamesInfo names;
  if (sonvera::print::ReadDevModeHandle(m_pSetup->hDevMode, copy) &&
      sonvera::print::ReadDevNamesHandle(m_pSetup->hDevNames, names)) {
    m_Preview.DropPage();
    // An existing context keeps the settings it was created with, so the new orientation needs a
    // new one. If creation fails, hDC becomes null and PrintWithDialog falls back on its own
    // context.
    HDC dc = CreateDCW(L"WINSPOOL", names.device.c_str(), nullptr, &copy);
    if (m_pSetup->hDC != nullptr) DeleteDC(m_pSetup->hDC);
    m_pSetup->hDC = dc;
  }
  m_pJob->StorePrinter(*m_pSetup);
  m_Preview.DropPage();
}

// Layout 10 is the title list and 9 the booklet, which is also the default. The result depends on
// m_eKind, so ChooseKind sets that before it asks.
UINT CCoverPrintDlg::ChosenLayout() const {
  switch (m_eKind) {
    case eTitleList: return 10;
    case ePhotos: return m_nPhotoLayout;
    default: return 9;
  }
}

// Decides whether the current kind can be printed on the paper in the setup, then enables OK and
// shows the preview to match. With silent set, only the message box is left out; the controls
// change either way.
bool CCoverPrintDlg::ValidateLayouts(bool silent) {
  const PhotoPrintLayoutInfo* infos = nullptr;
  int count = 0;
  // Stays false when the layouts cannot be read or the wanted id is not among them, so OK is
  // enabled only for a layout known to fit. An itemsPerPage of 0 means the paper has no room for a
  // single item.
  bool fits = false;
  // The CD layouts go by the booklet's size, the photos by the chosen
  // layout's count per page on this paper.
  const UINT checked = m_eKind == ePhotos ? m_nPhotoLayout : 9;
  if (m_pJob->GetLayoutInfos(infos, count, m_pSetup) == photoprint::kOk)
    for (int i = 0; i < count; ++i)
      if (infos[i].layoutId == checked) fits = infos[i].itemsPerPage > 0;
  HWND hwnd = GetSafeHwnd();
  Enable(hwnd, IDOK, fits);
  if (m_Preview.GetSafeHwnd() != nullptr) m_Preview.ShowWindow(fits ? SW_SHOW : SW_HIDE);
  if (!fits && !silent) ::MessageBoxW(hwnd, kTextTooLarge, Caption().c_str(), MB_OK | MB_ICONINFORMATION);
  return fits;
}

// Expects job, setup and options to be complete already. It shows the printer's name even if
// nothing fits, but starts rendering only after a successful check. That check is silent, since
// callers that want a message have run ValidateLayouts(false) before.
void CCoverPrintDlg::RefreshPreview() {
  // The job's layout and files change below: a running preview ends first.
  WaitForPreview();
  sonvera::print::DevNamesInfo names;
  if (m_pSetup->hDevNames != nullptr && sonvera::print::ReadDevNamesHandle(m_pSetup->hDevNames, names))
    ::SetDlgItemTextW(GetSafeHwnd(), IDC_TXT_PRINTER_SETTINGS, names.device.c_str());
  if (!ValidateLayouts(true)) return;
  m_Preview.SetJob(m_pJob, m_pSetup, &m_Options);
  m_Preview.StartRendering();
}

void CCoverPrintDlg::ChooseKind(EKind kind) {
  // Photos cannot be chosen without pictures; the request turns into the booklet. The radio
  // buttons are set from the corrected kind below, so they show what is really active.
  if (kind == ePhotos && m_Pictures.GetCount() == 0) kind = eBooklet;
  WaitForPreview();
  m_eKind = kind;
  // The booklet lies across the paper, the lists and photos along it.
  ApplyOrientation(kind == eBooklet);
  // The photo layouts print the list's pictures, the CD layouts the rest.
  m_pJob->SetJobFiles(kind == ePhotos ? m_Pictures : m_Titles);
  // Comes after the orientation and the file list, so the layout is selected for the final setup
  // and files. RefreshPreview must follow, as it renders the job as it then stands.
  m_pJob->SelectLayout(static_cast<int>(ChosenLayout()), m_pSetup);
  RefreshPreview();
  HWND hwnd = GetSafeHwnd();
  ::CheckDlgButton(hwnd, IDC_RADIO_BOOKLET, kind == eBooklet ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(hwnd, IDC_RADIO_TITLELIST, kind == eTitleList ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(hwnd, IDC_RADIO_PHOTOS, kind == ePhotos ? BST_CHECKED : BST_UNCHECKED);
  UpdateOptionButtons();
}

// Takes the combo box entry as the photo layout and shows its description. With an empty list or
// no selection, m_nPhotoLayout keeps its value.
void CCoverPrintDlg::ChoosePhotoLayout() {
  HWND hwnd = GetSafeHwnd();
  HWND combo = ::GetDlgItem(hwnd, IDC_COMBO_PHOTO_LAYOUT);
  if (combo == nullptr) return;
  const LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return;
  m_nPhotoLayout = static_cast<UINT>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  // The layout's description, without the line break it starts with.
  const PhotoPrintLayoutInfo* infos = nullptr;
  int count = 0;
  std::wstring description;
  // Only the description is needed, not the count per page, so no printer setup is passed.
  if (m_pJob->GetLayoutInfos(infos, count, nullptr) == photoprint::kOk)
    for (int i = 0; i < count; ++i)
      if (infos[i].layoutId == m_nPhotoLayout) description = photoprint::LoadText(infos[i].descriptionId);
  while (!description.empty() && description.front() == L'\n') description.erase(0, 1);
  ::SetDlgItemTextW(hwnd, IDC_TXT_PHOTOS, description.c_str());
  // If photos are already active, the kind is chosen again to select the new layout and render it.
  // Otherwise only the value is remembered, which lets OnInitDialog call this without starting a
  // preview.
  if (m_eKind == ePhotos) ChooseKind(ePhotos);
}

void CCoverPrintDlg::UpdateOptionButtons() {
  HWND hwnd = GetSafeHwnd();
  // The layout box depends on whether there are pictures, not on the active kind: choosing a
  // layout there is also a way to switch to the photos.
  const bool photos = m_Pictures.GetCount() > 0;
  Enable(hwnd, IDC_BTN_PROPERTIES_COVER, m_eKind == eBooklet);
  Enable(hwnd, IDC_TXT_BOOKLET, m_eKind == eBooklet);
  Enable(hwnd, IDC_BTN_PROPERTIES_TITLELIST, m_eKind == eTitleList);
  Enable(hwnd, IDC_TXT_TITLELIST, m_eKind == eTitleList);
  Enable(hwnd, IDC_COMBO_PHOTO_LAYOUT, photos);
  Enable(hwnd, IDC_TXT_PHOTOS, m_eKind == ePhotos);
}

void CCoverPrintDlg::OnPrinterSettings() {
  WaitForPreview();
  // PrintDlgW gets a copy, and m_pSetup takes over its handles only after success. On cancel the
  // dialog therefore keeps its device context.
  PRINTDLGW setup = *m_pSetup;
  setup.lStructSize = sizeof(PRINTDLGW);
  setup.hwndOwner = GetSafeHwnd();
  setup.Flags = PD_RETURNDC | PD_PRINTSETUP;
  HDC previous = m_pSetup->hDC;
  setup.hDC = nullptr;
  if (!PrintDlgW(&setup)) {
    // PrintDlgW returns FALSE both for a cancel and for an error; an extended error of 0 means the
    // user cancelled.
    if (CommDlgExtendedError() == 0) return;
    // The stored printer is gone: once more for the default printer.
    setup.hDevMode = nullptr;
    setup.hDevNames = nullptr;
    if (!PrintDlgW(&setup)) return;
  }
  if (previous != nullptr && previous != setup.hDC) DeleteDC(previous);
  m_pSetup->hDevMode = setup.hDevMode;
  m_pSetup->hDevNames = setup.hDevNames;
  m_pSetup->hDC = setup.hDC;
  // The orientation belongs to the kind of print, so it is written over whatever was set in the
  // printer dialog: landscape for the booklet, portrait for the others. Only then is the fit on
  // the new printer's paper checked, this time with a message.
  ApplyOrientation(m_bLandscape);
  if (ValidateLayouts(false)) {
    m_Preview.DropPage();
    RefreshPreview();
  }
}

void CCoverPrintDlg::OnBookletOptions() {
  WaitForPreview();
  // Counts each opening of the dialog, whether or not it is confirmed.
  ++g_crmPRINT_Cover_OptionBookletOpen;
  CCoverPrintBookletDlg dialog(m_Options, this);
  if (dialog.DoModal() != IDOK) return;
  // The preview was ended before the dialog opened, so the options can be replaced here while
  // nothing reads them. On cancel they stay as they are and the preview is not restarted.
  m_Options = dialog.GetOptions();
  RefreshPreview();
}

void CCoverPrintDlg::OnTitlelistOptions() {
  WaitForPreview();
  ++g_crmPRINT_Cover_OptionTitlelistOpen;
  CCoverPrintTitlelistDlg dialog(m_Options, this);
  if (dialog.DoModal() != IDOK) return;
  m_Options = dialog.GetOptions();
  RefreshPreview();
}

// Asks the preview to stop and blocks the dialog's thread until it has, looking every 100
// milliseconds. Whatever changes the job, the setup or the options, or closes the dialog, calls
// this first. It returns at once when nothing is rendering.
void CCoverPrintDlg::WaitForPreview() {
  if (!m_Preview.IsRendering()) return;
  m_Preview.SetStopRequest(true);
  while (m_Preview.IsRendering()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void CCoverPrintDlg::OnOK() {
  WaitForPreview();
  ++g_crmPRINT_Cover_DlgOK;
  if (m_eKind == eBooklet) {
    ++g_crmPRINT_Cover_CDBooklet;
    // The conditional yields the counter itself, not a copy, so the increment reaches the chosen
    // one. Content 0 is the title list, anything else the album list.
    ++(m_Options.GetBookletContent() == 0 ? g_crmPRINT_Cover_CDBooklet_Title : g_crmPRINT_Cover_CDBooklet_Album);
  } else if (m_eKind == eTitleList) {
    ++g_crmPRINT_Cover_Titlelist;
    // The title list settings are static in CPhotoPrintOptions, so they are read from the class
    // and not from m_Options.
    if (CPhotoPrintOptions::IsTitlelistAlbum()) ++g_crmPRINT_Cover_Titlelist_Album;
    if (CPhotoPrintOptions::IsTitlelistArtist()) ++g_crmPRINT_Cover_Titlelist_Artist;
    if (CPhotoPrintOptions::IsTitlelistFileName()) ++g_crmPRINT_Cover_Titlelist_FileName;
    if (CPhotoPrintOptions::IsTitlelistGridCell()) ++g_crmPRINT_Cover_Titlelist_GridCell;
    if (CPhotoPrintOptions::IsTitlelistGridTable()) ++g_crmPRINT_Cover_Titlelist_GridTable;
    if (CPhotoPrintOptions::IsTitlelistTime()) ++g_crmPRINT_Cover_Titlelist_Time;
    if (CPhotoPrintOptions::IsTitlelistTitle()) ++g_crmPRINT_Cover_Titlelist_Title;
  }
  COVJorvoDialog::OnOK();
}

void CCoverPrintDlg::OnCancel() {
  WaitForPreview();
  COVJorvoDialog::OnCancel();
}

BOOL CCoverPrintDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The combo box is exempt from the click test because its CBN_SELCHANGE is a notification other
  // than BN_CLICKED and would be turned away here.
  if (LOWORD(wParam) != IDC_COMBO_PHOTO_LAYOUT && !IsClick(wParam)) return COVJorvoDialog::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDC_RADIO_BOOKLET: ChooseKind(eBooklet); return TRUE;
    case IDC_RADIO_TITLELIST: ChooseKind(eTitleList); return TRUE;
    case IDC_RADIO_PHOTOS: ChooseKind(ePhotos); return TRUE;
    case IDC_COMBO_PHOTO_LAYOUT:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        ChoosePhotoLayout();
        // Choosing a layout chooses the photos.
        if (m_eKind != ePhotos && m_Pictures.GetCount() > 0) ChooseKind(ePhotos);
        return TRUE;
      }
      return COVJorvoDialog::OnCommand(wParam, lParam);
    case IDC_BTN_PRINTER: OnPrinterSettings(); return TRUE;
    case IDC_BTN_PROPERTIES_COVER: OnBookletOptions(); return TRUE;
    case IDC_BTN_PROPERTIES_TITLELIST: OnTitlelistOptions(); return TRUE;
    default: return COVJorvoDialog::OnCommand(wParam, lParam);
  }
}

LRESULT CCoverPrintDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The preview's progress messages need no action here and end at this point.
  if (message == CBitmapCtrl::kMsgStarted || message == CBitmapCtrl::kMsgQuickDone ||
      message == CBitmapCtrl::kMsgFinished)
    return 0;
  if (message == WM_SETCURSOR && m_Preview.IsRendering()) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_APPSTARTING));
    // TRUE stops further handling of WM_SETCURSOR; otherwise the default handling would put the
    // normal arrow back.
    return TRUE;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------- booklet options

CCoverPrintBookletDlg::Browser CCoverPrintBookletDlg::SetBrowser(Browser browser) {
  return g_browser.exchange(browser != nullptr ? browser : &BrowseForPicture);
}

CCoverPrintBookletDlg::CCoverPrintBookletDlg(const CPhotoPrintOptions& options, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_Options(options) {
  RegisterTemplates();
  EnableHelp(true);
  SetHelpTopicName(L"CoverPrintingBookletProperties");
  // The start state comes from the options: a stored picture path means an own cover, an empty one
  // means the covers of the selected titles.
  m_nListType = options.GetBookletContent() != 0 ? 1 : 0;
  m_nCoverChoice = options.GetPicturePath().ToString().IsEmpty() ? 0 : 1;
}

void CCoverPrintBookletDlg::MapLayoutControls() {
  static const LayoutName kNames[] = {
      {L"IDCANCEL", IDCANCEL},
      {L"IDOK", IDOK},
      {L"IDC_BTN_COVER_PATH", IDC_BTN_COVER_PATH},
      {L"IDC_GRP_COVER", IDC_GRP_COVER},
      {L"IDC_GRP_LIST_TYPE", IDC_GRP_LIST_TYPE},
      {L"IDC_GRP_COVER_FRAME", IDC_GRP_COVER_FRAME},
      {L"IDC_RADIO_TITLE", IDC_RADIO_TITLE},
      {L"IDC_RADIO_ALBUMS", IDC_RADIO_ALBUMS},
      {L"IDC_RADIO_COVER_FROM_FILES", IDC_RADIO_COVER_FROM_FILES},
      {L"IDC_RADIO_COVER_FROM_SELECTION", IDC_RADIO_COVER_FROM_SELECTION},
      {L"IDC_TXT_COVER_PATH", IDC_TXT_COVER_PATH},
  };
  RegisterLayoutNames(*this, this, kNames);
}

BOOL CCoverPrintBookletDlg::PreTranslateMessage(MSG* msg) {
  if (EndsDialog(*this, msg)) return TRUE;
  return COVJorvoDialog::PreTranslateMessage(msg);
}

// The button and the path text belong to the own-cover choice and are switched together.
void CCoverPrintBookletDlg::EnableCoverPath(bool enable) {
  Enable(GetSafeHwnd(), IDC_BTN_COVER_PATH, enable);
  Enable(GetSafeHwnd(), IDC_TXT_COVER_PATH, enable);
}

BOOL CCoverPrintBookletDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // CheckRadioButton clears every button from the first id to the last before it checks one. The
  // ids of each pair must therefore stay next to each other, with no other button's id between
  // them.
  HWND hwnd = GetSafeHwnd();
  ::CheckRadioButton(hwnd, IDC_RADIO_TITLE, IDC_RADIO_ALBUMS, m_nListType == 1 ? IDC_RADIO_ALBUMS : IDC_RADIO_TITLE);
  ::CheckRadioButton(hwnd, IDC_RADIO_COVER_FROM_FILES, IDC_RADIO_COVER_FROM_SELECTION,
                   m_nCoverChoice == 1 ? IDC_RADIO_COVER_FROM_SELECTION : IDC_RADIO_COVER_FROM_FILES);
  ::SetDlgItemTextW(hwnd, IDC_TXT_COVER_PATH,
                    m_nCoverChoice == 1 ? static_cast<const wchar_t*>(m_Options.GetPicturePath().ToString()) : L"");
  EnableCoverPath(m_nCoverChoice == 1);
  return TRUE;
}

BOOL CCoverPrintBookletDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (!IsClick(wParam)) return COVJorvoDialog::OnCommand(wParam, lParam);
  switch (LOWORD(wParam)) {
    case IDC_BTN_COVER_PATH: {
      std::wstring path;
      // The chosen path is kept only in the text control until OK. On cancel of the file dialog,
      // both the text and m_bBrowsed stay as they were.
      if (g_browser.load()(this, path)) {
        ::SetDlgItemTextW(GetSafeHwnd(), IDC_TXT_COVER_PATH, path.c_str());
        m_bBrowsed = true;
      }
      return TRUE;
    }
    case IDC_RADIO_COVER_FROM_FILES:
      // The base class handles the click first; the path controls are adjusted afterwards.
      COVJorvoDialog::OnCommand(wParam, lParam);
      EnableCoverPath(false);
      return TRUE;
    case IDC_RADIO_COVER_FROM_SELECTION:
      COVJorvoDialog::OnCommand(wParam, lParam);
      EnableCoverPath(true);
      return TRUE;
    default: return COVJorvoDialog::OnCommand(wParam, lParam);
  }
}

// Reads the controls back into m_Options, which is the dialog's own copy; the print dialog fetches
// it through GetOptions after IDOK.
void CCoverPrintBookletDlg::OnOK() {
  HWND hwnd = GetSafeHwnd();
  m_nListType = ::IsDlgButtonChecked(hwnd, IDC_RADIO_ALBUMS) == BST_CHECKED ? 1 : 0;
  m_nCoverChoice = ::IsDlgButtonChecked(hwnd, IDC_RADIO_COVER_FROM_SELECTION) == BST_CHECKED ? 1 : 0;
  m_Options.SetBookletContent(m_nListType);
  if (m_nCoverChoice == 1) {
    // The text is read back only if a file was picked in this session. Otherwise the path already
    // in the options stays untouched. The buffer holds 519 characters plus the terminator.
    if (m_bBrowsed) {
      wchar_t path[MAX_PATH * 2] = {};
      ::GetDlgItemTextW(hwnd, IDC_TXT_COVER_PATH, path, static_cast<int>(std::size(path)));
      m_Options.SetPicturePath(OvOSAL::OvPath(path));
    }
  } else {
    // An empty path is how the options say that the titles' own covers are used; the constructor
    // reads it the same way.
    m_Options.SetPicturePath(OvOSAL::OvPath());
  }
  COVJorvoDialog::OnOK();
}

// ---------------------------------------------------------------- title list options

namespace {
// One row ties a check box to the static getter and setter of its option. The column flag marks
// the boxes of which at least one must be checked; the two grid line boxes do not count.
struct ColumnBox {
  UINT id;
  bool (*get)();
  void (*set)(bool);
  bool column;
};
// OnInitDialog, CheckColumns, OnCommand and OnOK all walk this table, so a new check box needs a
// row here besides its entries in the template and in kNames.
const ColumnBox kBoxes[] = {
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_COLUMN_TITLE, &CPhotoPrintOptions::IsTitlelistTitle,
     &CPhotoPrintOptions::SetTitlelistTitle, true},
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_COLUMN_TIME, &CPhotoPrintOptions::IsTitlelistTime,
     &CPhotoPrintOptions::SetTitlelistTime, true},
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_COLUMN_ARTIST, &CPhotoPrintOptions::IsTitlelistArtist,
     &CPhotoPrintOptions::SetTitlelistArtist, true},
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_COLUMN_ALBUM, &CPhotoPrintOptions::IsTitlelistAlbum,
     &CPhotoPrintOptions::SetTitlelistAlbum, true},
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_COLUMN_PATH, &CPhotoPrintOptions::IsTitlelistFileName,
     &CPhotoPrintOptions::SetTitlelistFileName, true},
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_LINE_VERTICAL, &CPhotoPrintOptions::IsTitlelistGridTable,
     &CPhotoPrintOptions::SetTitlelistGridTable, false},
    {CCoverPrintTitlelistDlg::IDC_CHECK_TITLE_LINE_HORIZONTAL, &CPhotoPrintOptions::IsTitlelistGridCell,
     &CPhotoPrintOptions::SetTitlelistGridCell, false},
};
}  // namespace

CCoverPrintTitlelistDlg::CCoverPrintTitlelistDlg(const CPhotoPrintOptions& options, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_Options(options) {
  RegisterTemplates();
  EnableHelp(true);
  SetHelpTopicName(L"CoverPrintingTitlelistProperties");
}

void CCoverPrintTitlelistDlg::MapLayoutControls() {
  static const LayoutName kNames[] = {
      {L"IDCANCEL", IDCANCEL},
      {L"IDOK", IDOK},
      {L"IDC_CHECK_TITLE_COLUMN_TITLE", IDC_CHECK_TITLE_COLUMN_TITLE},
      {L"IDC_CHECK_TITLE_COLUMN_TIME", IDC_CHECK_TITLE_COLUMN_TIME},
      {L"IDC_CHECK_TITLE_COLUMN_ARTIST", IDC_CHECK_TITLE_COLUMN_ARTIST},
      {L"IDC_CHECK_TITLE_COLUMN_ALBUM", IDC_CHECK_TITLE_COLUMN_ALBUM},
      {L"IDC_CHECK_TITLE_COLUMN_PATH", IDC_CHECK_TITLE_COLUMN_PATH},
      {L"IDC_CHECK_TITLE_LINE_VERTICAL", IDC_CHECK_TITLE_LINE_VERTICAL},
      {L"IDC_CHECK_TITLE_LINE_HORIZONTAL", IDC_CHECK_TITLE_LINE_HORIZONTAL},
      {L"IDC_GRP_COLUMNS", IDC_GRP_COLUMNS},
      {L"IDC_GRP_GRID", IDC_GRP_GRID},
  };
  RegisterLayoutNames(*this, this, kNames);
}

BOOL CCoverPrintTitlelistDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  for (const ColumnBox& box : kBoxes)
    ::CheckDlgButton(GetSafeHwnd(), static_cast<int>(box.id), box.get() ? BST_CHECKED : BST_UNCHECKED);
  // Run once at the start so that OK matches the loaded settings. If no column is stored as
  // selected, the message appears as soon as the dialog opens.
  CheckColumns();
  return TRUE;
}

BOOL CCoverPrintTitlelistDlg::PreTranslateMessage(MSG* msg) {
  if (EndsDialog(*this, msg)) return TRUE;
  return COVJorvoDialog::PreTranslateMessage(msg);
}

// OK is available only while at least one column is checked. With Titel as the only checked box,
// clearing it disables OK and shows the warning; checking Album then enables OK again. Grid lines
// alone are not enough.
void CCoverPrintTitlelistDlg::CheckColumns() {
  bool any = false;
  for (const ColumnBox& box : kBoxes)
    if (box.column && ::IsDlgButtonChecked(GetSafeHwnd(), static_cast<int>(box.id)) == BST_CHECKED) any = true;
  Enable(GetSafeHwnd(), IDOK, any);
  if (!any) ::MessageBoxW(GetSafeHwnd(), kTextNoColumn, Caption().c_str(), MB_OK | MB_ICONWARNING);
}

BOOL CCoverPrintTitlelistDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // The base class sees the command first, and its answer is returned unchanged. The column check
  // is an addition for clicks on column boxes; the grid line boxes cannot change its outcome.
  const BOOL handled = COVJorvoDialog::OnCommand(wParam, lParam);
  if (!IsClick(wParam)) return handled;
  for (const ColumnBox& box : kBoxes)
    if (box.column && box.id == id) CheckColumns();
  return handled;
}

void CCoverPrintTitlelistDlg::OnOK() {
  // Writes columns and grid lines alike. The setters are static, so the choice holds for the whole
  // program from here on, even if the print dialog is cancelled afterwards.
  for (const ColumnBox& box : kBoxes)
    box.set(::IsDlgButtonChecked(GetSafeHwnd(), static_cast<int>(box.id)) == BST_CHECKED);
  COVJorvoDialog::OnOK();
}
