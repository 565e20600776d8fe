/*
 * Handles what greets the user at start-up: it decides whether the wizard or the tip of the day is
 * due, posts a message to the main window, and carries out the user's choice once that message
 * arrives. The wizard is a frame with three child pages lying in one box; the pages pass OK and
 * Cancel up to the frame, which reads the import source from the second page. Dialog templates are
 * built in code and have to be registered before a dialog window is created. A separate dialog
 * asks for consent to send usage data and can keep the answer in the user's program ini.
 */
#include "app/FirstStart.h"

#include <iterator>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "app/Raradado.h"
#include "app/TipOfTheDay.h"
#include "appgui/FolderBrowser.h"
#include "appgui/PathField.h"
#include "appgui/StaticUrl.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "config/TextFormat.h"
#include "foundation/URLEncode.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Headless.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

// A marker that stands in place of a folder path: GetImportSource returns it for the iTunes
// choice, and OnFirstStartMessage compares with it to start the iTunes import instead of a folder
// scan.
const wchar_t* const kFirstStartITunesSource = L"\\\\::iTunes:://";

namespace {

constexpr int kShellFolderMyMusic = 13;
// The recommendation service's home, where its own setting is empty.
constexpr const wchar_t* kLirumHome = L"https://www.lirum.example/";

// Set and cleared by CNotify, whose object lives as long as RunFirstStartWizard runs. Being
// atomic, it can be read from other threads.
std::atomic<bool> g_wizardOpen{false};

// The "%s" in these texts is not a printf format: NameTheProgram and GetTitle replace it as plain
// text, so a translation may move it or leave it out.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_FS_TITLE_WELCOME, L"%s " SONVERA_VERSION},
    {IDS_FS_TITLE_IMPORT, L"Lokale Musik importieren"},
    {IDS_FS_TITLE_READY, L"Geschafft!"},
    {IDS_FS_IMPORT_INFO,
     L"Beim Import werden Ihre Titel analysiert, damit %s Ihnen passende Musik vorschlagen kann."},
    {IDS_FS_READY_INFO, L"Mit \u201eOK\u201c beginnt eine kurze F\u00fchrung durch das Programm."},
};

// Adds WS_VISIBLE to each control. One that has to start hidden goes through res::ChildControl
// directly, as the picture on the last page does.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// The size equals that of the box in the wizard's frame (366 by 209 dialog units). DS_CONTROL lets
// the Tab key move between the page's controls and those of the frame. WS_VISIBLE is left out, so
// a new page stays hidden until GoToPage shows it.
res::Dialog Page(std::vector<res::DialogItem> items) {
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  d.cx = 366;
  d.cy = 209;
  d.title = L"";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items = std::move(items);
  return d;
}

CString LoadText(UINT id) {
  CString text;
  if (id != 0) text.LoadString(id);
  return text;
}

// Skinned buttons take every key unless they handle shortcuts: Escape and
// Enter must reach the dialog.
void MakeDialogButton(CWnd* dialog, UINT id) {
  HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(id));
  // Only a button wrapped in a COV_UniButton is changed. For a plain template button the cast
  // gives null and nothing needs doing, as standard buttons leave these keys to the dialog.
  if (auto* button = item != nullptr ? dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(item)) : nullptr)
    button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

void SetTextIfPresent(CWnd* dialog, UINT id, UINT stringId) {
  HWND item = ::GetDlgItem(dialog->GetSafeHwnd(), static_cast<int>(id));
  if (item != nullptr) ::SetWindowTextW(item, LoadText(stringId));
}

// The program's name as its windows show it: the display name, by default
// the product name of the version record.
CString ProgramName() {
  // Without an application object the name comes from the version record, and if that is empty
  // too, a fixed name is used, so the texts never show a gap.
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) return app->GetProgramText();
  const OvString product = GetProductName();
  return product.IsEmpty() ? CString(L"sonvera") : CString(static_cast<const wchar_t*>(product));
}

// The texts name the program with "%s": each control's text gets its name.
void NameTheProgram(CWnd* dialog) {
  // Visits the direct children only, so each page has to call this for itself; a call on the
  // wizard would not reach the controls inside its pages. With the name "sonvera", "Willkommen bei
  // %s!" becomes "Willkommen bei sonvera!". A text without "%s" is not set again.
  const CString name = ProgramName();
  for (HWND child = ::GetWindow(dialog->GetSafeHwnd(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    CString text;
    CWnd::FromHandle(child)->GetWindowText(text);
    if (text.Find(L"%s") < 0) continue;
    text.Replace(L"%s", name);
    ::SetWindowTextW(child, text);
  }
}

}  // namespace

// ---- logo --------------------------------------------------------------------------------

LRESULT CLogoStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH brush = ::CreateSolidBrush(m_crBackground);
    ::FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    ::DeleteObject(brush);
    // Nonzero tells Windows that the background is done; the base class must not paint its own
    // over it.
    return 1;
  }
  if (message == WM_PAINT && m_nIconSize > 0) {
    // The icon is asked for before BeginPaint: if there is none, the message goes on to CStatic
    // untouched, and the base class does the painting and validates the window.
    HICON icon = reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_GETICON, 0, 0));
    if (icon != nullptr) {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(m_hWnd, &paint);
      ::DrawIconEx(dc, 0, 0, icon, m_nIconSize, m_nIconSize, 0, nullptr, DI_NORMAL);
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
  }
  return CStatic::WindowProc(message, wParam, lParam);
}

// ---- pages ---------------------------------------------------------------------------------

CFirstStartWizard_pgBase::CFirstStartWizard_pgBase(UINT dialogId, CWnd* parent) : CJorvoDlg(dialogId, parent) {
  // The template has to be known before Create looks it up. Registering here as well as in the
  // wizard lets a page be created without a wizard object.
  CFirstStartWizard::RegisterResources();
}

// GoToPage puts this text into the wizard's caption. The welcome title is the only one with a
// "%s", so it is the only one that gets the program's name filled in.
OvString CFirstStartWizard_pgBase::GetTitle() const {
  switch (GetDialogId()) {
    case IDD_FIRSTSTART_PG1: {
      CString title = LoadText(IDS_FS_TITLE_WELCOME);
      title.Replace(L"%s", ProgramName());
      return OvString(static_cast<const wchar_t*>(title));
    }
    case IDD_FIRSTSTART_PG2:
      return OvString(static_cast<const wchar_t*>(LoadText(IDS_FS_TITLE_IMPORT)));
    case IDD_FIRSTSTART_PG4:
      return OvString(static_cast<const wchar_t*>(LoadText(IDS_FS_TITLE_READY)));
    default:
      return OvString();
  }
}

CFirstStartWizard* CFirstStartWizard_pgBase::FindWizard() {
  // The page's direct parent is the box, not the wizard, so the search climbs until a window
  // belongs to a wizard object. The result is null while the page has no window, or when it stands
  // in some other dialog; callers have to check for that.
  for (HWND w = GetSafeHwnd() != nullptr ? ::GetParent(GetSafeHwnd()) : nullptr; w != nullptr; w = ::GetParent(w))
    if (auto* wizard = dynamic_cast<CFirstStartWizard*>(CWnd::FromHandlePermanent(w))) return wizard;
  return nullptr;
}

void CFirstStartWizard_pgBase::OnOK() {
  // The base class would end just the page and leave the frame open without it, so the decision
  // goes to the wizard. Without a wizard nothing happens.
  if (CFirstStartWizard* wizard = FindWizard()) wizard->OnOK();
}

void CFirstStartWizard_pgBase::OnCancel() {
  if (CFirstStartWizard* wizard = FindWizard()) wizard->OnCancel();
}

CFirstStartWizard_pg1::CFirstStartWizard_pg1(CWnd* parent)
    : CFirstStartWizard_pgBase(IDD_FIRSTSTART_PG1, parent), m_pLink(std::make_unique<CStaticUrl>()) {
  SetHelpTopicName(L"CFirstStartWizard_pg1");
}

CFirstStartWizard_pg1::~CFirstStartWizard_pg1() = default;

void CFirstStartWizard_pg1::MapLayoutControls() {
  RegisterControl(L"IDC_STC_TXT1", IDC_FS_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_FS_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_STC_TXT3", IDC_FS_STC_TXT3, nullptr, this);
  RegisterControl(L"IDC_STC_BOX1", IDC_FS_STC_BOX1, nullptr, this);
  RegisterControl(L"IDC_STC_BOX2", IDC_FS_STC_BOX2, nullptr, this);
  RegisterControl(L"IDC_STC_LINK1", IDC_FS_STC_LINK1, nullptr, this);
}

BOOL CFirstStartWizard_pg1::OnInitDialog() {
  CFirstStartWizard_pgBase::OnInitDialog();
  NameTheProgram(this);
  if (::GetDlgItem(m_hWnd, IDC_FS_STC_LINK1) != nullptr && m_pLink->SubclassDlgItem(IDC_FS_STC_LINK1, this)) {
    // A link that cannot be set up from its ini entry is hidden, so the user does not see one that
    // leads nowhere.
    if (!m_pLink->Init(L"JorvoURLCtrl.ini", L"START_WIZARD_VIDEO", L"StartWizardVideo")) m_pLink->ShowWindow(SW_HIDE);
  }
  HICON icon = static_cast<HICON>(
      ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_FIRSTSTART_LOGO), IMAGE_ICON, 128, 128, 0));
  // The logo needs both the icon and its control; if either is missing, the page simply comes up
  // without it. The size loaded, 128, has to match the one set below, or DrawIconEx would scale
  // the picture.
  if (icon != nullptr && ::GetDlgItem(m_hWnd, IDC_FS_STC_BOX2) != nullptr &&
      m_logo.SubclassDlgItem(IDC_FS_STC_BOX2, this)) {
    m_logo.SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    m_logo.SetIconSize(128);
    HWND text = ::GetDlgItem(m_hWnd, IDC_FS_STC_TXT2);
    // The logo erases its own background, so it takes the colour of the skinned label beside it;
    // otherwise it would stand out as a patch. With a plain label the logo keeps its default
    // colour.
    if (auto* label = text != nullptr ? dynamic_cast<COV_Static*>(CWnd::FromHandlePermanent(text)) : nullptr)
      m_logo.SetBackgroundColor(label->GetBackgroundColorRef());
    m_logo.Invalidate();
  }
  return TRUE;
}

CFirstStartWizard_pg2::CFirstStartWizard_pg2(CWnd* parent) : CFirstStartWizard_pgBase(IDD_FIRSTSTART_PG2, parent) {
  SetHelpTopicName(L"CFirstStartWizard_pg2");
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
    wchar_t folder[4096] = {};
    // The user's music folder is the suggestion in the path field. If it cannot be found, the
    // field keeps its initial value and the user has to choose.
    if (app->GetSpecialFolderPath(folder, kShellFolderMyMusic)) m_strPath = folder;
  }
}

void CFirstStartWizard_pg2::MapLayoutControls() {
  RegisterControl(L"IDC_STC_TXT1", IDC_FS_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_FS_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_STC_BOX1", IDC_FS_STC_BOX1, nullptr, this);
  RegisterControl(L"IDC_RD_FROM_DB", IDC_FS_RD_FROM_DB, nullptr, this);
  RegisterControl(L"IDC_RD_FROM_ITUNES", IDC_FS_RD_FROM_ITUNES, nullptr, this);
  RegisterControl(L"IDC_RD_NO_IMPORT", IDC_FS_RD_NO_IMPORT, nullptr, this);
  RegisterControl(L"IDC_EDT_4DB_PATH", IDC_FS_EDT_4DB_PATH, nullptr, this);
  RegisterControl(L"IDC_BTN_BROWSE", IDC_FS_BTN_BROWSE, nullptr, this);
  RegisterControl(L"IDC_BTN_BANDEROLE_PG2", IDC_FS_BTN_BANDEROLE_PG2, nullptr, this);
  RegisterControl(L"IDC_TXT_LIRUM_IMPORT", IDC_FS_TXT_LIRUM_IMPORT, nullptr, this);
}

BOOL CFirstStartWizard_pg2::OnInitDialog() {
  CFirstStartWizard_pgBase::OnInitDialog();
  ++g_crmHELP_Intro_1_Import_Open;
  // Has to come before NameTheProgram: the loaded text contains a "%s" that the walk over the
  // controls then replaces.
  SetTextIfPresent(this, IDC_FS_TXT_LIRUM_IMPORT, IDS_FS_IMPORT_INFO);
  NameTheProgram(this);
  MakeDialogButton(this, IDC_FS_BTN_BROWSE);
  MakeDialogButton(this, IDC_FS_BTN_BANDEROLE_PG2);
  UpdateData(FALSE);
  return TRUE;
}

void CFirstStartWizard_pg2::DoDataExchange(CDataExchange* pDX) {
  CFirstStartWizard_pgBase::DoDataExchange(pDX);
  // Numbers the radio buttons in the order of the template, from the one that starts the group: 0
  // is the folder, 1 iTunes, 2 no import. GetImportSource relies on these numbers, so the
  // template's order and its switch must change together.
  DDX_Radio(pDX, IDC_FS_RD_FROM_DB, m_nChoice);
  DDX_PathText(pDX, IDC_FS_EDT_4DB_PATH, m_strPath);
}

OvString CFirstStartWizard_pg2::GetImportSource() {
  // Takes in what the controls show now. Once the window is gone the members keep the values of
  // the last exchange, so the method can still be called then.
  if (GetSafeHwnd() != nullptr) UpdateData(TRUE);
  switch (m_nChoice) {
    case 0:
      return OvString(static_cast<const wchar_t*>(m_strPath));
    case 1:
      return OvString(kFirstStartITunesSource);
    // Covers choice 2 and also -1, which DDX_Radio gives when no button is selected. An empty
    // result means that there is nothing to import; an empty path under choice 0 leads to the
    // same.
    default:
      return OvString();
  }
}

// The caller's text is assigned only after OK, so a cancelled picker leaves the path as it was.
bool CFirstStartWizard_pg2::ChooseFolder(OvString& folder) {
  CFolderPicker picker(folder, 0);
  if (picker.DoModal() != IDOK) return false;
  folder = picker.GetFolderPath();
  return true;
}

void CFirstStartWizard_pg2::OpenAddress(const wchar_t* address) {
  // Only web addresses are handed to the shell: the setting is text any
  // user of the machine could have written.
  OvOSAL::OpenWebAddress(address);
}

BOOL CFirstStartWizard_pg2::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_FS_BTN_BROWSE) {
      // UpdateData(FALSE) below writes the radio choice back along with the path. Without reading
      // the controls first, a choice made or a path typed since the last exchange would be lost.
      UpdateData(TRUE);
      OvString folder(static_cast<const wchar_t*>(m_strPath));
      if (ChooseFolder(folder)) {
        m_strPath = static_cast<const wchar_t*>(folder);
        UpdateData(FALSE);
      }
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_FS_BTN_BANDEROLE_PG2) {
      CString address;
      if (CRaradaDoApp* app = CRaradaDoApp::Get()) address = app->GetConfigString(L"Web", L"LirumAnalysisInfo", L"");
      // Without a configured address the click opens nothing, though it is still counted.
      if (!address.IsEmpty()) OpenAddress(address);
      ++g_crmHELP_Intro_1_Import_Link;
      return TRUE;
    }
  }
  return CFirstStartWizard_pgBase::OnCommand(wParam, lParam);
}

CFirstStartWizard_pg4::CFirstStartWizard_pg4(CWnd* parent) : CFirstStartWizard_pgBase(IDD_FIRSTSTART_PG4, parent) {
  SetHelpTopicName(L"CFirstStartWizard_pg4");
}

void CFirstStartWizard_pg4::MapLayoutControls() {
  RegisterControl(L"IDC_STC_TXT1", IDC_FS_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_BOX1", IDC_FS_STC_BOX1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_FS_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_STC_BOX2", IDC_FS_STC_BOX2, nullptr, this);
  RegisterControl(L"IDC_BTN_BANDEROLE_PG4", IDC_FS_BTN_BANDEROLE_PG4, nullptr, this);
  RegisterControl(L"IDC_STC_VISION_PIC", IDC_FS_STC_VISION_PIC, nullptr, this);
  RegisterControl(L"IDC_TXT_STARTWIZARD_READY", IDC_FS_TXT_STARTWIZARD_READY, nullptr, this);
}

BOOL CFirstStartWizard_pg4::OnInitDialog() {
  CFirstStartWizard_pgBase::OnInitDialog();
  ++g_crmHELP_Intro_4_ready_Open;
  SetTextIfPresent(this, IDC_FS_TXT_STARTWIZARD_READY, IDS_FS_READY_INFO);
  NameTheProgram(this);
  MakeDialogButton(this, IDC_FS_BTN_BANDEROLE_PG4);
  return TRUE;
}

BOOL CFirstStartWizard_pg4::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_FS_BTN_BANDEROLE_PG4) {
    ++g_crmHELP_Intro_4_ready_Link;
    // This button does the same as the wizard's OK. In a modal run EndDialog only marks the loop
    // to end, so the page still exists when the call returns.
    if (CFirstStartWizard* wizard = FindWizard()) wizard->OnOK();
    return TRUE;
  }
  return CFirstStartWizard_pgBase::OnCommand(wParam, lParam);
}

// ---- wizard ----------------------------------------------------------------------------------

CFirstStartWizard::CNotify::CNotify() { g_wizardOpen = true; }
CFirstStartWizard::CNotify::~CNotify() { g_wizardOpen = false; }

bool IsFirstStartWizardOpen() { return g_wizardOpen.load(); }

CFirstStartWizard::CFirstStartWizard(CWnd* parent) : CJorvoDlg(IDD_FIRSTSTART_WIZARD, parent) {
  RegisterResources();
  SetHelpTopicName(L"CFirstStartWizard");
  // Only the page objects are made here, with the box as their future parent. Their windows follow
  // in OnInitDialog, as the box has no window before that.
  m_pPg1 = std::make_unique<CFirstStartWizard_pg1>(&m_box);
  m_pPg2 = std::make_unique<CFirstStartWizard_pg2>(&m_box);
  m_pPg4 = std::make_unique<CFirstStartWizard_pg4>(&m_box);
}

CFirstStartWizard::~CFirstStartWizard() {
  // The pages are children of the box: they go before it.
  for (CJorvoDlg* page : {static_cast<CJorvoDlg*>(m_pPg1.get()), static_cast<CJorvoDlg*>(m_pPg2.get()),
                          static_cast<CJorvoDlg*>(m_pPg4.get())})
    if (page != nullptr && page->GetSafeHwnd() != nullptr) page->DestroyWindow();
}

void CFirstStartWizard::RegisterResources() {
  static std::once_flag once;
  // Each wizard and page constructor comes through here, but the work is done once per process;
  // call_once also makes a second thread wait until the templates are ready.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    const DWORD text = SS_LEFT | SS_NOPREFIX;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    res::Dialog frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    frame.cx = 380;
    frame.cy = 262;
    frame.title = L"";
    frame.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // Next (IDC_FS_BTN_FOR) and OK lie at the same place, 228 by 240. GoToPage shows one and hides
    // the other, so a change to one position needs the same change to the other.
    frame.items = {
        Item(IDC_FS_STC_BOX1, L"Static", L"", SS_LEFT | WS_CLIPCHILDREN, 7, 24, 366, 209),
        Item(IDC_FS_BTN_BACK, L"Button", L"Zur\u00fcck", push, 156, 240, 66, 14),
        Item(IDC_FS_BTN_FOR, L"Button", L"Weiter", push, 228, 240, 66, 14),
        // Enter is OK, which only the ready page takes.
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 228, 240, 66, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 300, 240, 66, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_FIRSTSTART_WIZARD), 0,
                                     res::BuildDialogTemplate(frame));
    const res::Dialog pg1 = Page({
        Item(IDC_FS_STC_TXT1, L"Static", L"Willkommen bei %s!", text, 10, 8, 346, 14),
        Item(IDC_FS_STC_BOX1, L"Static", L"", SS_ETCHEDHORZ, 10, 26, 346, 1),
        Item(IDC_FS_STC_BOX2, L"Static", L"", SS_LEFT, 10, 36, 86, 86),
        Item(IDC_FS_STC_TXT2, L"Static", L"%s verwaltet Ihre Musik, Ihre Videos und Ihre Fotos an einem Ort.",
             text, 106, 36, 250, 26),
        Item(IDC_FS_STC_TXT3, L"Static", L"Dieser Assistent hilft Ihnen, Ihre Musik in das Programm zu holen.", text, 106,
             66, 250, 26),
        Item(IDC_FS_STC_LINK1, L"Static", L"Einf\u00fchrungsvideo ansehen", SS_NOTIFY | text, 106, 100, 250, 10),
    });
    // The three radio buttons have to stay next to each other. WS_GROUP on the first opens their
    // group and WS_GROUP on the path field closes it; both the arrow keys and DDX_Radio go by
    // these limits.
    const res::Dialog pg2 = Page({
        Item(IDC_FS_STC_TXT1, L"Static", L"Lokale Musik importieren", text, 10, 8, 346, 14),
        Item(IDC_FS_STC_TXT2, L"Static", L"Welche Musikdateien sollen in %s hinzugef\u00fcgt werden?", text, 10, 26,
             346, 10),
        Item(IDC_FS_STC_BOX1, L"Static", L"", SS_ETCHEDHORZ, 10, 40, 346, 1),
        Item(IDC_FS_RD_FROM_DB, L"Button", L"Ordner mit Musik ausw\u00e4hlen",
             BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 18, 50, 300, 12),
        Item(IDC_FS_RD_FROM_ITUNES, L"Button", L"Musik aus iTunes importieren", BS_AUTORADIOBUTTON, 18, 86, 300, 12),
        Item(IDC_FS_RD_NO_IMPORT, L"Button", L"Keine Musik importieren", BS_AUTORADIOBUTTON, 18, 102, 300, 12),
        Item(IDC_FS_EDT_4DB_PATH, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 30, 66, 290, 13),
        Item(IDC_FS_BTN_BROWSE, L"Button", L"...", push, 324, 66, 24, 13),
        Item(IDC_FS_TXT_LIRUM_IMPORT, L"Static", L"", text, 10, 126, 346, 28),
        Item(IDC_FS_BTN_BANDEROLE_PG2, L"Button", L"Mehr \u00fcber die Musikanalyse", push, 10, 186, 140, 14),
    });
    const res::Dialog pg4 = Page({
        Item(IDC_FS_STC_TXT2, L"Static", L"%s ist jetzt startklar.", text, 10, 8, 346, 14),
        Item(IDC_FS_STC_BOX1, L"Static", L"", SS_ETCHEDHORZ, 10, 26, 346, 1),
        Item(IDC_FS_STC_TXT1, L"Static",
             L"Wir w\u00fcnschen Ihnen viel Spa\u00df mit den umfassenden M\u00f6glichkeiten von %s.", text,
             10, 36, 346, 20),
        Item(IDC_FS_TXT_STARTWIZARD_READY, L"Static", L"", text, 10, 62, 230, 40),
        // The skin has no picture for it: hidden.
        res::ChildControl(IDC_FS_STC_VISION_PIC, L"Static", L"", SS_LEFT, 250, 62, 106, 80),
        Item(IDC_FS_STC_BOX2, L"Static", L"", SS_ETCHEDHORZ, 10, 178, 346, 1),
        Item(IDC_FS_BTN_BANDEROLE_PG4, L"Button", L"Los geht\u2019s", push, 10, 186, 140, 14),
    });
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_FIRSTSTART_PG1), 0,
                                     res::BuildDialogTemplate(pg1));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_FIRSTSTART_PG2), 0,
                                     res::BuildDialogTemplate(pg2));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_FIRSTSTART_PG4), 0,
                                     res::BuildDialogTemplate(pg4));
  });
}

void CFirstStartWizard::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_BTN_BACK", IDC_FS_BTN_BACK, nullptr, this);
  RegisterControl(L"IDC_BTN_FOR", IDC_FS_BTN_FOR, nullptr, this);
  // The only control here with an object of its own: m_box is the parent the pages were
  // constructed with, and OnInitDialog checks whether it got a window.
  RegisterControl(L"IDC_STC_BOX1", IDC_FS_STC_BOX1, &m_box, this);
}

// The index counts the steps, not the numbers in the class names: index 2 is pg4. An index outside
// 0 to 2 gives null.
CFirstStartWizard_pgBase* CFirstStartWizard::GetPage(int index) const {
  switch (index) {
    case 0:
      return m_pPg1.get();
    case 1:
      return m_pPg2.get();
    case 2:
      return m_pPg4.get();
    default:
      return nullptr;
  }
}

BOOL CFirstStartWizard::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_FS_BTN_BACK),
                  static_cast<UINT>(IDC_FS_BTN_FOR)})
    MakeDialogButton(this, id);
  // The box holds the pages; without the layout's skinned box the
  // template's plain one does.
  CWnd* box = m_box.GetSafeHwnd() != nullptr ? static_cast<CWnd*>(&m_box) : GetDlgItem(IDC_FS_STC_BOX1);
  // Without a box there is no place for the pages, so the wizard ends at once and its caller sees
  // a cancel.
  if (box == nullptr) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  RECT client{};
  box->GetClientRect(&client);
  // In the same order as GetPage, because one index is used for both below.
  const UINT ids[] = {IDD_FIRSTSTART_PG1, IDD_FIRSTSTART_PG2, IDD_FIRSTSTART_PG4};
  for (int i = 0; i < 3; ++i) {
    CFirstStartWizard_pgBase* page = GetPage(i);
    // One page that cannot be created ends the whole wizard, so GoToPage never has to work with an
    // incomplete set of windows.
    if (!page->Create(ids[i], box)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    page->MoveWindow(&client, FALSE);
  }
  // A step of 0 shows the current page without moving on, and sets the caption and buttons to
  // match it.
  GoToPage(0);
  return FALSE;  // the page has the focus
}

// Only the sign of the step counts, so a step of 5 still moves by one page. The index stays within
// 0 to 2: from page 1 a step of 1 hides page 1 and shows page 2, while from page 2 the same step
// leaves next equal to old and returns with nothing changed.
void CFirstStartWizard::GoToPage(int step) {
  const int old = m_nCurrentPage;
  int next = old;
  if (step < 0) {
    if (old > 0) next = old - 1;
  } else if (step > 0) {
    if (old < 2) next = old + 1;
  }
  if (step != 0 && next == old) return;
  if (step != 0)
    if (CFirstStartWizard_pgBase* previous = GetPage(old)) previous->ShowWindow(SW_HIDE);
  m_nCurrentPage = next;
  CFirstStartWizard_pgBase* page = GetPage(next);
  // The focus goes to the box and then to the new page, so that it does not remain on a control of
  // the page just hidden.
  if (m_box.GetSafeHwnd() != nullptr) m_box.SetFocus();
  if (page != nullptr && page->GetSafeHwnd() != nullptr) {
    page->ShowWindow(SW_SHOW);
    page->SetFocus();
    SetWindowText(page->GetTitle());
  }
  // The last page has Back and OK, the two before it have Next. Cancel is not touched here and
  // stays available throughout.
  const bool last = next == 2;
  auto show = [this](UINT id, bool visible) {
    if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(item, visible ? SW_SHOW : SW_HIDE);
  };
  show(IDC_FS_BTN_BACK, last);
  show(IDC_FS_BTN_FOR, !last);
  show(IDOK, last);
}

void CFirstStartWizard::OnOK() {
  if (m_nCurrentPage != 2) return;
  // Read while the page's window still exists, so that the current state of the controls counts.
  // The copy in m_strImportSource outlives the window, and RunFirstStartWizard fetches it after
  // DoModal has returned.
  m_strImportSource = m_pPg2->GetImportSource();
  // EndDialog hands the result to a waiting DoModal. A wizard that was created without a modal
  // loop is closed the base class's way.
  if (IsRunningModally())
    EndDialog(IDOK);
  else
    CJorvoDlg::OnOK();
}

void CFirstStartWizard::OnCancel() {
  if (IsRunningModally())
    EndDialog(IDCANCEL);
  else
    CJorvoDlg::OnCancel();
}

BOOL CFirstStartWizard::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_FS_BTN_BACK) {
      GoToPage(-1);
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_FS_BTN_FOR) {
      GoToPage(1);
      return TRUE;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// ---- consent question ---------------------------------------------------------------------------

namespace {
constexpr const wchar_t* kConsentSection = L"LirumLiveLogin";
}  // namespace

CFirstStartLirumFeedbackDlg::CFirstStartLirumFeedbackDlg(CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pLink(std::make_unique<CStaticUrl>()) {
  RegisterResources();
  SetHelpTopicName(L"CFirstStartLirumFeedbackDlg");
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  // This value says whether the answer is kept, not whether sending is allowed; the answer itself
  // is in AnonymTransferAnswer. With 1 and 1 the dialog ends itself with IDOK, with 1 and 0 it
  // ends with IDCANCEL, and with 0 here the question is asked whatever the old answer was.
  m_bAnonymTransfer = user.GetUInt(kConsentSection, L"AnonymTransfer", 0) != 0;
  m_nAnonymTransferAnswer = static_cast<int>(user.GetUInt(kConsentSection, L"AnonymTransferAnswer", 0));
}

CFirstStartLirumFeedbackDlg::~CFirstStartLirumFeedbackDlg() = default;

void CFirstStartLirumFeedbackDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    const DWORD text = SS_LEFT | SS_NOPREFIX;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 150;
    d.title = L"Wir brauchen Ihr Feedback!";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDC_FS_STC_TXT1, L"Static", L"Helfen Sie uns, %s zu verbessern.", text, 10, 8, 280, 12),
        Item(IDC_FS_STC_TXT2, L"Static",
             L"Mit Ihrer Zustimmung sendet das Programm anonyme Angaben dar\u00fcber, welche Funktionen Sie nutzen. "
             L"Pers\u00f6nliche Daten werden nicht \u00fcbertragen.",
             text, 10, 24, 280, 30),
        Item(IDC_FS_STC_TXT3, L"Static",
             L"Mit \u201eImmer diese Antwort verwenden\u201c wird diese Frage nicht mehr gestellt.", text, 10, 58, 280,
             12),
        Item(IDC_FS_STC_LINK1, L"Static", L"Details", SS_NOTIFY | text, 10, 76, 60, 10),
        Item(IDC_CHK_NO_SHOW_AGAIN, L"Button", L"Immer diese Antwort verwenden", BS_AUTOCHECKBOX | WS_TABSTOP, 10, 94,
             200, 12),
        Item(IDOK, L"Button", L"Anonyme Daten senden", BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 126, 100, 14),
        Item(IDC_BTN_NO_SEND, L"Button", L"Nichts senden", push, 116, 126, 80, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 210, 126, 80, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

void CFirstStartLirumFeedbackDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_BTN_NO_SEND", IDC_BTN_NO_SEND, nullptr, this);
  RegisterControl(L"IDC_STC_TXT1", IDC_FS_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_FS_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_STC_TXT3", IDC_FS_STC_TXT3, nullptr, this);
  RegisterControl(L"IDC_STC_LINK1", IDC_FS_STC_LINK1, nullptr, this);
  RegisterControl(L"IDC_CHK_NO_SHOW_AGAIN", IDC_CHK_NO_SHOW_AGAIN, nullptr, this);
}

BOOL CFirstStartLirumFeedbackDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  NameTheProgram(this);
  ++g_crmONLINE_Feedback_Open;
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_BTN_NO_SEND)})
    MakeDialogButton(this, id);
  if (::GetDlgItem(m_hWnd, IDC_FS_STC_LINK1) != nullptr && m_pLink->SubclassDlgItem(IDC_FS_STC_LINK1, this)) {
    if (!m_pLink->Init(L"JorvoURLCtrl.ini", L"JORVO_URL_CTRL_ZOMRA_ACCOUNT", nullptr)) m_pLink->ShowWindow(SW_HIDE);
  }
  // The stored answer, when the user chose to keep it, is the answer.
  if (m_bAnonymTransfer) End(m_nAnonymTransferAnswer == 1 ? IDOK : IDCANCEL);
  return TRUE;
}

bool CFirstStartLirumFeedbackDlg::Checked() const {
  HWND box = ::GetDlgItem(m_hWnd, IDC_CHK_NO_SHOW_AGAIN);
  // Asks the control itself, so this is only useful while the window exists. Without the check box
  // the answer counts as not to be kept.
  return box != nullptr && ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CFirstStartLirumFeedbackDlg::Store(bool withAnswer, int answer) {
  const bool keep = Checked();
  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  user.WriteInt(kConsentSection, L"AnonymTransfer", keep ? 1 : 0);
  // Without the tick an older answer stays in the ini, but it has no effect, because
  // AnonymTransfer is now 0. Sending with the tick stores 1 and 1; sending without it stores 0,
  // and the caller still gets IDOK for this one time.
  if (keep && withAnswer) user.WriteInt(kConsentSection, L"AnonymTransferAnswer", answer);
  user.Save();
  m_bAnonymTransfer = keep;
  if (keep && withAnswer) m_nAnonymTransferAnswer = answer;
}

// The base class is named explicitly in the modeless branches: a plain OnOK would be this class's
// own, which stores and calls End again, without end. A result other than IDOK is treated as a
// cancel there.
void CFirstStartLirumFeedbackDlg::End(int result) {
  if (IsRunningModally())
    EndDialog(result);
  else if (result == IDOK)
    CJorvoDlg::OnOK();
  else
    CJorvoDlg::OnCancel();
}

void CFirstStartLirumFeedbackDlg::OnOK() {
  // Has to come before End, since Store reads the check box from the window that End closes.
  Store(true, 1);
  ++g_crmONLINE_Feedback_Send;
  End(IDOK);
}

void CFirstStartLirumFeedbackDlg::OnNoSend() {
  // For the caller this ends like a cancel; the difference is that the refusal, 0, is stored first
  // if the user ticked the box.
  Store(true, 0);
  End(IDCANCEL);
}

BOOL CFirstStartLirumFeedbackDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_NO_SEND) {
    OnNoSend();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// ---- running it ------------------------------------------------------------------------------

bool RunFirstStartWizard(CWnd* parent, OvString& importSource) {
  // Declared before the wizard, so it is destroyed after it: IsFirstStartWizardOpen stays true
  // until the wizard and its pages are gone.
  CFirstStartWizard::CNotify notify;
  CFirstStartWizard wizard(parent);
  const INT_PTR result = wizard.DoModal();
  // On a cancel the caller's text is left as it was, so the return value has to be checked before
  // it is used.
  if (result == IDOK) importSource = wizard.GetImportSource();
  return result == IDOK;
}

bool IsInteractiveStart() {
  if (sonvera::win32::user::IsHeadless()) return false;
  const char* off = std::getenv("SONVERA_NO_FIRST_START_WIZARD");
  // Only the exact value "1" turns the interactive start off; "0" or "true" has no effect.
  return off == nullptr || std::strcmp(off, "1") != 0;
}

// Has no side effects, so it can be asked repeatedly. A path argument or one of the three flags
// means the program was started for a certain task, and then no wizard comes. A missing
// PlayTutorial entry reads as 0, the state before the first run.
bool IsFirstStartDue(CRaradaDoApp& app, bool interactive) {
  if (!interactive) return false;
  if (!app.GetPathArgument().empty()) return false;
  if ((app.GetCommandLineFlags() & (CMDL_MEDIASCAN | CMDL_K | CMDL_EMBEDDING)) != 0) return false;
  return app.GetProfileIniInt(L"FirstStart", L"PlayTutorial", 0) == 0;
}

bool PostFirstStartIfDue(CRaradaDoApp& app, HWND mainWindow, bool interactive) {
  if (mainWindow == nullptr || !IsFirstStartDue(app, interactive)) return false;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  // Gets the two halves of the current time in decimal, the high one first: 5 and 7 give "5_7".
  // Each half has at most 10 digits, so 10 + 1 + 10 and the terminator need 22 of the 32
  // characters.
  wchar_t stamp[32] = {};
  std::swprintf(stamp, 32, L"%u_%u", static_cast<unsigned>(now.dwHighDateTime),
                static_cast<unsigned>(now.dwLowDateTime));
  app.WriteProfileIniString(L"FirstStart", L"LirumAnonymTransfer", stamp);
  // Marks the wizard as done before it is shown, so it does not come back at the next start,
  // whether the user finishes or cancels it.
  app.WriteProfileIniInt(L"FirstStart", L"PlayTutorial", 1);
  // Posted, not sent: the caller goes on at once, and the wizard opens later from the main
  // window's message loop.
  return ::PostMessageW(mainWindow, WM_FIRST_START, kFirstStartWizard, 0) != FALSE;
}

// Returns the kind of request that was posted, or -1 if there was none. The wizard comes first,
// and once it is posted the tip is not considered, so the two do not appear together. The tip
// needs an interactive start and its setting at exactly 1.
int PostStartupRequest(CRaradaDoApp& app, HWND mainWindow, bool interactive) {
  if (mainWindow == nullptr) return -1;
  if (PostFirstStartIfDue(app, mainWindow, interactive)) return static_cast<int>(kFirstStartWizard);
  if (!interactive || static_cast<int>(g_regCOMMON_TippOfTheDayDialog) != 1) return -1;
  if (!::PostMessageW(mainWindow, WM_FIRST_START, kFirstStartTipOfTheDay, 0)) return -1;
  return static_cast<int>(kFirstStartTipOfTheDay);
}

void OnFirstStartMessage(WPARAM kind, CWnd* mainWindow, IFirstStartActions& actions, FirstStartRunner run) {
  if (kind == kFirstStartTipOfTheDay) {
    ShowTipOfTheDayAtStart(mainWindow);
    return;
  }
  if (kind == kFirstStartConsent) {
    CFirstStartLirumFeedbackDlg consent(mainWindow);
    // Refusing and cancelling both give something other than IDOK, so usage data is sent only
    // after a clear yes, given now or kept from before.
    if (consent.DoModal() == IDOK) actions.SendUsageData();
    return;
  }
  if (kind != kFirstStartWizard) return;
  HWND main = mainWindow != nullptr ? mainWindow->GetSafeHwnd() : nullptr;
  // Keeps input away from the main window while the promotion screen is up. It has to be enabled
  // again before the wizard: DoModal disables an enabled parent itself and restores it afterwards,
  // but leaves one that was already disabled as it is.
  if (main != nullptr) ::EnableWindow(main, FALSE);
  actions.ShowPromotionScreen();
  if (main != nullptr) ::EnableWindow(main, TRUE);
  OvString source;
  // A caller can pass its own runner in place of the real dialog; null selects the real one.
  const bool ok = (run != nullptr ? run : &RunFirstStartWizard)(mainWindow, source);
  if (ok && !source.IsEmpty()) {
    if (source == kFirstStartITunesSource) {
      actions.ImportFromITunes();
      // The iTunes import ends the handling here, without the guided tour. A folder scan, the
      // choice of no import and a cancelled wizard all go on to the tour below.
      return;
    }
    // Keeps bits 3 to 5 of the current import options and always sets bits 0 and 6, whatever the
    // other bits were. Options of 0x7F give 0x38 | 0x41 = 0x79; options of 0 give 0x41.
    actions.ScanFolder(source, (actions.GetImportOptions() & 0x38) | 0x41);
  }
  actions.StartGuidedTour();
}

OvString GetLirumLogLink(CRaradaDoApp& app, CWnd* owner) {
  if (owner == nullptr) return OvString();
  CString link = app.GetConfigString(L"Web", L"LirumLogLink", kLirumHome);
  // Points into link, which therefore has to stay alive and unchanged until the encoder has taken
  // the text. One leading '#' is skipped, so "#abc" is encoded as "abc"; a second one would
  // remain.
  const wchar_t* text = link;
  if (text != nullptr && *text == L'#') ++text;
  OvOSAL::CURLEncode encoder(text, true);
  return encoder.GetEncodedURL();
}
