/*
 * Lets the user choose a folder and scan options on a child page and hands that choice to the
 * library scan; a modal frame hosts the page. The page's constructor loads the last folder and
 * flags, the frame's OnInitDialog creates the page window and then calls Activate, which supplies
 * the window and message for the answer. From there, OnOK stores the choice, queues the scan and
 * posts 1, while OnCancel posts 2. The frame's WindowProc turns that posted code into the dialog
 * result. Activate needs an existing page window and works once per page, and both templates have
 * to be registered before their windows are created.
 */
#include "maintenance/DBScanDlg.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "appgui/ChooseFolderDlg.h"
#include "appgui/FolderBrowser.h"
#include "appgui/PathField.h"
#include "config/CRMCounterTable.h"
#include "config/CRMDataManager.h"
#include "config/SettingsLibrary.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/ScanMessages.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Adds WS_VISIBLE to whatever style is passed, so no item of these two templates can start hidden.
// Controls that must not show are hidden at run time with ShowItem.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

}  // namespace

void CDBScanDlg::RegisterResources() {
  // The constructor calls this for each page object. The once flag lets the first call build and
  // register the template and makes later or concurrent calls return without registering it twice.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    // A child style without caption or border lets the page sit inside the frame. DS_CONTROL makes
    // the dialog manager treat the page's controls as part of the parent dialog, so Tab moves
    // between the page and the frame's close button.
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 340;
    d.cy = 292;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The check box texts hold a title and an explanation separated by a line break, which needs
    // BS_MULTILINE; BS_TOP keeps the title at the upper edge of the tall control.
    const DWORD check = BS_AUTOCHECKBOX | BS_MULTILINE | BS_TOP | WS_TABSTOP;
    // IDC_BUTTON6 and IDC_BUTTON8 start at the same point, 10/154, which works because
    // OnInitDialog hides 6 and 7. IDC_STC_TXT2 and IDC_STC_TXT4 have no width or height and take
    // no room in this template. The texts continue down to y 266, and the buttons follow at 274
    // within the height of 292.
    d.items = {
        Item(IDC_STATIC_ICON, L"Static", L"", SS_ICON, 8, 8, 20, 20),
        Item(IDC_STATIC1, L"Static",
             L"%s muss Dateien und Ordner importieren, um sie bearbeiten und verwalten zu k\u00f6nnen. F\u00fcr "
             L"Funktionen auf Basis der Klangeigenschaften m\u00fcssen die Dateien analysiert werden.",
             SS_LEFT, 34, 8, 298, 26),
        Item(IDC_STC_BOX1, L"Static", L"", SS_ETCHEDFRAME, 4, 38, 332, 130),
        Item(IDC_STATIC2, L"Static", L"W\u00e4hlen Sie einen Ordner, der Ihre Musikdateien enth\u00e4lt:", SS_LEFT, 10,
             44, 320, 10),
        Item(IDC_EDIT1, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 10, 56, 296, 14),
        Item(IDC_BUTTON1, L"Button", L"...", BS_PUSHBUTTON | WS_TABSTOP, 310, 56, 20, 14),
        Item(IDC_BUTTON4, L"Button",
             L"Unterordner einschlie\u00dfen\nDer ausgew\u00e4hlte Ordner wird inklusive aller seiner Unterordner in "
             L"die Datenbank aufgenommen.",
             check, 10, 74, 320, 26),
        Item(IDC_BUTTON5, L"Button",
             L"Ordner dauerhaft \u00fcberwachen\nSobald im ausgew\u00e4hlten Ordner eine Ver\u00e4nderung auftritt, "
             L"wird diese automatisch in die Datenbank \u00fcbertragen.",
             check, 10, 102, 320, 26),
        Item(IDC_MAKE_PUBLIC, L"Button",
             L"F\u00fcr alle Nutzer freigeben\nDer ausgew\u00e4hlte Ordner wird f\u00fcr alle Nutzer in die Datenbank "
             L"\u00fcbertragen.",
             check, 10, 130, 320, 20),
        Item(IDC_BUTTON6, L"Button", L"Klangeigenschaften analysieren", check, 10, 154, 150, 10),
        Item(IDC_BUTTON7, L"Button", L"Tempo (BPM) berechnen", check, 170, 154, 150, 10),
        Item(IDC_BUTTON8, L"Button", L"Lautst\u00e4rkeinformationen ermitteln", check, 10, 154, 320, 12),
        Item(IDC_STC_BOX2, L"Static", L"", SS_ETCHEDFRAME, 4, 172, 332, 98),
        Item(IDC_STC_TXT1, L"Static", L"Tipp", SS_LEFT, 10, 176, 100, 10),
        Item(IDC_STC_TXT3, L"Static",
             L"Um mittels Auto-Playliste \u00e4hnliche Titel automatisch per Knopfdruck zusammenzustellen oder die "
             L"Darstellung der Panorama zu nutzen, ist es n\u00f6tig die Klangeigenschaften zu analysieren.",
             SS_LEFT, 10, 188, 320, 26),
        Item(IDC_STATIC3, L"Static",
             L"Hinweis: Ordner, die Sie mit der Explorer-Funktion aufsuchen, werden automatisch eingelesen und "
             L"aktualisiert.",
             SS_LEFT, 10, 216, 320, 20),
        Item(IDC_STC_BOX3, L"Static", L"", SS_ETCHEDFRAME, 4, 0, 0, 0),
        Item(IDC_STC_TXT2, L"Static", L"Datenbank", SS_LEFT, 0, 0, 0, 0),
        Item(IDC_STC_TXT4, L"Static",
             L"Bereits besuchte bzw. ge\u00f6ffnete Ordner wurden automatisch in die Datenbank eingelesen. Sie "
             L"k\u00f6nnen diese entsprechenden Ordner inklusive der Unterordner auch dauerhaft \u00fcberwachen.",
             SS_LEFT, 0, 0, 0, 0),
        Item(IDC_STC_TXT5, L"Static",
             L"Vermeiden Sie das \u00dcberwachen von vielen Ordnern und kompletten Festplatten, um eine optimale "
             L"Leistung zu erzielen.",
             SS_LEFT, 10, 240, 320, 26),
        Item(IDOK, L"Button", L"Start", BS_DEFPUSHBUTTON | WS_TABSTOP, 230, 274, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 284, 274, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CDBScanDlg::CDBScanDlg(BOOL directChoice, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_bDirectChoice(directChoice ? 1 : 0) {
  RegisterResources();
  m_strFolder = static_cast<const wchar_t*>(g_regOVDBA_LastAddedDir);
  // A stored value of 0 counts as not set, and the default flags are used instead. Any other value
  // is taken whole, so the four options below come from one source and are never mixed with
  // defaults.
  const DWORD flags = static_cast<DWORD>(g_regOVDBA_LastScanFlags.m_Value != 0
                                             ? g_regOVDBA_LastScanFlags.m_Value
                                             : g_regOVDBA_LastScanFlags.m_Default);
  m_nIncludeSubfolders = (flags & CMediaScanMessage2::soRecursive) ? 1 : 0;
  m_nWatchFolder = (flags & CMediaScanMessage2::soWatchFolder) ? 1 : 0;
  m_nShareForAll = (flags & CMediaScanMessage2::soShareFolder) ? 1 : 0;
  m_nMeasureLoudness = (flags & CMediaScanMessage2::soLoudness) ? 1 : 0;
  // A library that cannot be opened does not block the page: the scan
  // engine waits for it and deals with it.
  SetHelpTopicName(L"DB_Scan");
  EnableHelp(true);
}

CDBScanDlg::~CDBScanDlg() {
  if (m_hBrowseIcon != nullptr) DestroyIcon(m_hBrowseIcon);
}

void CDBScanDlg::MapLayoutControls() {
  RegisterControl(L"IDC_STATIC_ICON", IDC_STATIC_ICON, &m_icon, this);
  RegisterControl(L"IDC_BUTTON1", IDC_BUTTON1, nullptr, this);
  RegisterControl(L"IDC_BUTTON4", IDC_BUTTON4, nullptr, this);
  RegisterControl(L"IDC_BUTTON5", IDC_BUTTON5, nullptr, this);
  RegisterControl(L"IDC_MAKE_PUBLIC", IDC_MAKE_PUBLIC, nullptr, this);
  RegisterControl(L"IDC_BUTTON6", IDC_BUTTON6, nullptr, this);
  RegisterControl(L"IDC_BUTTON7", IDC_BUTTON7, nullptr, this);
  RegisterControl(L"IDC_BUTTON8", IDC_BUTTON8, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
}

// UpdateData(TRUE) copies the controls into the members and UpdateData(FALSE) the members into the
// controls, both through this method. The hidden buttons 6 and 7 are left out, so m_nAnalyseSound
// and m_nMeasureTempo keep their initial values of 1 and 0.
void CDBScanDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_PathText(pDX, IDC_EDIT1, m_strFolder);
  DDX_Check(pDX, IDC_BUTTON4, m_nIncludeSubfolders);
  DDX_Check(pDX, IDC_BUTTON5, m_nWatchFolder);
  DDX_Check(pDX, IDC_BUTTON8, m_nMeasureLoudness);
  DDX_Check(pDX, IDC_MAKE_PUBLIC, m_nShareForAll);
}

// A control that does not exist is passed over, so callers need not check for it first.
void CDBScanDlg::ShowItem(UINT id, bool show) {
  if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
}

BOOL CDBScanDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Skinned buttons take every key unless they handle shortcuts; these are
  // the dialog manager's buttons, so Tab, Enter and Escape reach the page.
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_BUTTON1)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  // The item helper made these three visible. Button 6 has to go because it lies on the row of the
  // loudness box, and the sound analysis it names is requested by OnOK on every start anyway.
  ShowItem(IDCANCEL, false);
  ShowItem(IDC_BUTTON6, false);
  ShowItem(IDC_BUTTON7, false);
  // The head's icon is the program's own (resource 110 of the program's
  // module; a null instance would name the system's icons): the template's
  // icon static names none, and the skinned static stood as an empty square.
  if (HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon)))
    ::SendDlgItemMessageW(m_hWnd, IDC_STATIC_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  return TRUE;
}

void CDBScanDlg::Activate(const wchar_t* programText, const wchar_t* defaultFolder, HWND notifyWindow,
                          UINT notifyMessage) {
  // A second call, or a call before the page's window exists, returns without changing anything;
  // the notification target of the first successful call therefore stays in force.
  if (m_bStarted || GetSafeHwnd() == nullptr) return;
  // The target is set before anything else because the direct choice at the end of this method may
  // call OnOK or OnCancel, and both answer through it.
  m_hNotifyWnd = notifyWindow;
  m_nNotifyMsg = notifyMessage;
  m_bStarted = 1;
  // The remembered folder wins: the host's default is used only while no folder was loaded from
  // the settings.
  if (m_strFolder.IsEmpty() && defaultFolder != nullptr && *defaultFolder != 0) m_strFolder = defaultFolder;
  if (programText != nullptr && *programText != 0) m_strProgram = programText;

  if (m_hBrowseIcon == nullptr) m_hBrowseIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kBrowseIcon));
  if (m_hBrowseIcon != nullptr) {
    ::SendDlgItemMessageW(m_hWnd, IDC_BUTTON1, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(m_hBrowseIcon));
  }

  OvString head;
  // The head text is formatted only when it still contains the placeholder. A text without %s
  // stays as it is.
  if (GetControlText(IDC_STATIC1, head) && head.Find(L"%s") >= 0) {
    OvString formatted;
    formatted.Format(head, static_cast<const wchar_t*>(m_strProgram));
    ::SetDlgItemTextW(m_hWnd, IDC_STATIC1, formatted);
  }
  // The share option is offered only where users share their data. Hiding it does not clear
  // m_nShareForAll, which is why OnOK checks the sharing again before it starts the scan.
  ShowItem(IDC_MAKE_PUBLIC, IsDataSharedBetweenUsers());
  UpdateData(FALSE);

  // With a direct choice the folder chooser replaces the page's own buttons: its OK runs the same
  // path as "Start", any other result the same path as a cancel. Either way the host gets its
  // message without the user touching the page.
  if (!m_bDirectChoice) return;
  CChooseFolderImportDlg chooser(m_nIncludeSubfolders, this);
  if (!m_strFolder.IsEmpty()) chooser.SetFolder(OvOSAL::OvPath(static_cast<const wchar_t*>(m_strFolder)));
  if (chooser.DoModal() == IDOK) {
    m_strFolder = static_cast<const wchar_t*>(chooser.GetFolder().ToString());
    m_nIncludeSubfolders = chooser.GetSubfolderResult() ? 1 : 0;
    // The chosen values must be in the controls before OnOK runs, because OnOK begins by reading
    // the controls back into the members and would otherwise bring back the old folder.
    UpdateData(FALSE);
    OnOK();
  } else {
    OnCancel();
  }
}

void CDBScanDlg::OnBrowse() {
  // Reading the controls first keeps what the user has typed or ticked; without it the
  // UpdateData(FALSE) below would overwrite these entries with older member values.
  UpdateData(TRUE);
  m_strFolder.TrimRight(L'\\');
  CFolderPicker picker(m_strFolder, 0x8202);
  if (picker.DoModal() != IDOK) return;
  m_strFolder = static_cast<const wchar_t*>(picker.GetFolderPath());
  UpdateData(FALSE);
}

BOOL CDBScanDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_BUTTON1 && HIWORD(wParam) == BN_CLICKED) {
    OnBrowse();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CDBScanDlg::OnOK() {
  // The page stays open for the host: no end of a dialog here.
  UpdateData(TRUE);
  // Stored before the scan is queued, so the next page's constructor finds this folder whatever
  // becomes of the scan.
  g_regOVDBA_LastAddedDir = m_strFolder;
  g_regOVDBA_LastAddedDir.Store();
  if (CCRMDataManager* crm = CCRMDataManager::PeekInstance()) crm->GetImportTracker().OnDatabaseImportDone();

  SLibraryScanChoice choice;
  choice.folder = static_cast<const wchar_t*>(m_strFolder);
  choice.includeSubfolders = m_nIncludeSubfolders != 0;
  choice.watch = m_nWatchFolder != 0;
  choice.shareForAllUsers = m_nShareForAll != 0;
  choice.measureLoudness = m_nMeasureLoudness != 0;
  // Computed while the choice still holds the user's share option; that option is cleared further
  // down for the scan itself when no data is shared.
  const DWORD flags = LibraryScanFlags(choice, IsDataSharedBetweenUsers());
  // The sound analysis is asked for on every start.
  ++g_crmDATABASE_ScanKavrel;
  if (flags & CMediaScanMessage2::soLoudness) ++g_crmDATABASE_ScanLoudness;
  // Writing the setting and telling its listeners happens only on a real change, so repeated
  // starts with the same options cause neither.
  if (static_cast<DWORD>(g_regOVDBA_LastScanFlags.m_Value) != flags) {
    g_regOVDBA_LastScanFlags = static_cast<EMediaScanOpts>(flags);
    g_regOVDBA_LastScanFlags.Store();
    g_regOVDBA_LastScanFlags.FireChanged(&g_regOVDBA_LastScanFlags);
  }
  // Without data shared between users the share option is none.
  if (!IsDataSharedBetweenUsers()) choice.shareForAllUsers = false;
  StartScan(choice);
  // Comes after the scan is queued, because the host reacts to this code by closing the dialog.
  Notify(1);
}

void CDBScanDlg::OnCancel() { Notify(2); }

void CDBScanDlg::StartScan(const SLibraryScanChoice& choice) { QueueLibraryFolderScan(choice); }

// The message is posted, not sent. With a direct choice this runs inside the frame's OnInitDialog,
// and posting lets that method finish before WindowProc ends the dialog. Without a target window,
// as before Activate, nothing happens.
void CDBScanDlg::Notify(WPARAM code) {
  if (m_hNotifyWnd != nullptr) ::PostMessageW(m_hNotifyWnd, m_nNotifyMsg, code, 0);
}

// ---- CImportMusicDlg ------------------------------------------------------------

void CImportMusicDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 340;
    // The height is 314 units and the page takes 292 of them. The close button starts at 314 - 18
    // = 296 and ends at 310, which leaves it clear of the page.
    d.cy = kFrameHeight;
    d.title = L"Musik importieren";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The page keeps its own "Abbrechen" hidden: the frame's close button
    // below it ends the import as cancelled.
    d.items = {Item(IDCANCEL, L"Button", L"Schlie\u00dfen", BS_PUSHBUTTON | WS_TABSTOP, 284, kFrameHeight - 18, 50,
                    14)};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CImportMusicDlg::CImportMusicDlg(const wchar_t* programText, BOOL directChoice, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_bDirectChoice(directChoice), m_strProgram(programText ? programText : L"") {
  RegisterResources();
}

CImportMusicDlg::~CImportMusicDlg() = default;

std::unique_ptr<CDBScanDlg> CImportMusicDlg::CreatePage(BOOL directChoice) {
  return std::make_unique<CDBScanDlg>(directChoice, nullptr);
}

void CImportMusicDlg::MapLayoutControls() { RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this); }

BOOL CImportMusicDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Escape and Enter reach the dialog, not the skinned button.
  if (COV_UniButton* close = GetUniButton(IDCANCEL); close != nullptr && close->GetSafeHwnd() != nullptr)
    close->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  // CreatePage is virtual, so a derived frame can supply its own page. The page object stays owned
  // by m_page and outlives its window until the frame is destroyed.
  if (!m_page) m_page = CreatePage(m_bDirectChoice);
  if (!m_page->Create(CDBScanDlg::IDD, this)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  RECT page{};
  m_page->GetWindowRect(&page);
  // The page on top, the close button of the template below it.
  RECT own{0, 0, 340, kFrameHeight};
  ::MapDialogRect(m_hWnd, &own);
  // The client area is the larger of the page's real pixel size and the template's 340 x 314 units
  // converted to pixels, so neither the page nor the button row is cut off. AdjustWindowRectEx
  // then adds the caption and borders, since SetWindowPos expects the outer size.
  RECT frame{0, 0, std::max(page.right - page.left, own.right),
             std::max(page.bottom - page.top, own.bottom)};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)));
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowPos(m_page->GetSafeHwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  // Called once the frame has its size and the page is shown, because a direct choice opens a
  // modal chooser from within this call.
  m_page->Activate(m_strProgram, nullptr, m_hWnd, CDBScanDlg::kImportDialogMessage);
  // The typing goes to the folder field, not to the frame's first button.
  if (HWND folder = ::GetDlgItem(m_page->GetSafeHwnd(), CDBScanDlg::IDC_EDIT1)) {
    ::SetFocus(folder);
    ::SendMessageW(folder, EM_SETSEL, 0, -1);
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it to
    // the first control again.
    return FALSE;
  }
  return TRUE;
}

void CImportMusicDlg::OnOK() {
  // Enter anywhere in the page is its "Start".
  if (m_page && m_page->GetSafeHwnd() != nullptr) m_page->OnOK();
}

LRESULT CImportMusicDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CDBScanDlg::kImportDialogMessage) {
    // Stays 0 when the user closes the frame itself, which tells that case apart from a cancel on
    // the page (2). Of all codes only 1 gives IDOK.
    m_nPageResult = static_cast<int>(wParam);
    EndDialog(wParam == 1 ? IDOK : IDCANCEL);
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
