/*
 * Fills the tabbed frame with a send page and, when an album can be reached, the album manager's
 * page. OnInitDialog creates the pages up front, places them over the sheet area and shows the
 * requested one; after that each tab click runs through OnTabChange into ShowPage, which hides the
 * old page and activates the new one. Activation hands a page the frame's window and its close
 * message. The send page uses these after posting its command to the main window, so the frame
 * closes while the upload is started elsewhere.
 */
#include "online/tabs/ZomraTabsDlg.h"

#include <mutex>

#include "appgui/StaticUrl.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraDownloadDlg.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;

namespace {
constexpr wchar_t kSendTabText[] = L"Senden";       // 59853
constexpr wchar_t kManageTabText[] = L"Verwalten";  // 59854
constexpr wchar_t kTitle[] = L"Online Album";       // 59887
}  // namespace

// ---- CZomraUploadPage ---------------------------------------------------------------

void CZomraUploadPage::RegisterResources() {
  // Guards the one registration per process, as each page constructed calls this again.
  static std::once_flag once;
  std::call_once(once, [] {
    auto Item = res::ChildControl;
    const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    res::Dialog d;
    // A page for the frame's sheet (681 x 357 units), hidden until its tab
    // shows it.
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 681;
    d.cy = 357;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDC_STC_BOX1, L"Button", L"Ihre Fotos, Videos und Musik online", BS_GROUPBOX | WS_VISIBLE, 20, 12, 641,
             104),
        Item(IDC_STC_TXT2, L"Static",
             L"Zeigen Sie Ihren Freunden und Ihrer Familie Ihre sch\u00f6nsten Fotos, Ihre Videos und Ihre "
             L"Lieblingsmusik: in Ihrem pers\u00f6nlichen Online Album, jederzeit und von \u00fcberall.",
             label, 32, 30, 617, 20),
        Item(IDC_STC_TXT3, L"Static",
             L"Markieren Sie die Medien in der Liste des Programms und klicken Sie auf \"Markierte Medien "
             L"senden...\". Die Medien werden in Ihr Online Album geladen.",
             label, 32, 56, 617, 20),
        Item(IDC_STC_LINK1, L"Static", L"Beispiele ansehen", label | SS_NOTIFY, 32, 96, 150, 10),
        Item(IDC_STC_BOX2, L"Button", L"So einfach geht's", BS_GROUPBOX | WS_VISIBLE, 20, 160, 641, 96),
        Item(IDC_STC_TXT4, L"Static",
             L"1. Medien in der Liste markieren\n2. \"Markierte Medien senden...\" w\u00e4hlen\n3. Mit Ihrem Konto "
             L"anmelden\n\n* Internetverbindung erforderlich",
             label, 32, 176, 617, 52),
        Item(IDC_HLPLNK_ZOMRAUPLOAD, L"Static", L"So einfach geht's", label | SS_NOTIFY, 32, 238, 150, 10),
        Item(IDC_UPLOAD_TO_ZOMRA_SELECTED, L"Button", L"Markierte Medien senden...", button, 20, 132, 130, 16),
        Item(IDC_UPLOAD_TO_ZOMRA_ALL, L"Button", L"Alle Dateien senden", button, 160, 132, 130, 16),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CZomraUploadPage::CZomraUploadPage(CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pDemoLink(std::make_unique<CStaticUrl>()), m_pHelpLink(std::make_unique<CStaticUrl>()) {
  RegisterResources();
  SetHelpTopicName(L"Zomra_UploadPage");
}

// Defined here because the header only declares CStaticUrl, and the unique_ptr members need the
// complete type to delete it.
CZomraUploadPage::~CZomraUploadPage() = default;

void CZomraUploadPage::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDC_UPLOAD_TO_ZOMRA_SELECTED", IDC_UPLOAD_TO_ZOMRA_SELECTED},
      {L"IDC_UPLOAD_TO_ZOMRA_ALL", IDC_UPLOAD_TO_ZOMRA_ALL},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
      {L"IDC_STC_BOX2", IDC_STC_BOX2},
      {L"IDC_STC_TXT2", IDC_STC_TXT2},
      {L"IDC_STC_TXT3", IDC_STC_TXT3},
      {L"IDC_STC_TXT4", IDC_STC_TXT4},
      {L"IDC_STC_LINK1", IDC_STC_LINK1},
      {L"IDC_HLPLNK_ZOMRAUPLOAD", IDC_HLPLNK_ZOMRAUPLOAD},
  };
  for (const auto& c : kControls) RegisterControl(c.name, c.id, nullptr, this);
}

BOOL CZomraUploadPage::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // The button stays in the template and in the layout table but is not shown; its command is
  // still handled in OnCommand.
  if (CWnd* all = GetDlgItem(IDC_UPLOAD_TO_ZOMRA_ALL)) all->ShowWindow(SW_HIDE);
  return TRUE;
}

HWND CZomraUploadPage::CommandWindow() const {
  CWnd* main = AfxGetMainWnd();
  // Null while the program has no main window; Send then skips the command and still closes the
  // frame.
  return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

int CZomraUploadPage::WorkAreaHeight() const {
  RECT work{};
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return ::GetSystemMetrics(SM_CYSCREEN);
  return work.bottom - work.top;
}

void CZomraUploadPage::Activate(HWND host, UINT hostMessage) {
  // ShowPage calls this each time the page comes up. The first host and message stay in force, and
  // the links are not set up again.
  if (m_bActivated) return;
  m_bActivated = true;
  m_hHost = host;
  m_nHostMessage = hostMessage;
  // A link whose address is not set up stays hidden.
  struct Link {
    CStaticUrl* control;
    UINT id;
    const wchar_t* section;
    const wchar_t* key;
  } const links[] = {
      {m_pDemoLink.get(), IDC_STC_LINK1, L"JORVO_URL_CTRL_ZOMRA_UPLOAD", L"Zomra_Demo"},
      {m_pHelpLink.get(), IDC_HLPLNK_ZOMRAUPLOAD, L"JORVO_URL_CTRL_ZOMRA_UPLOAD_HELP", L"Zomra_HelpLink"},
  };
  for (const Link& link : links) {
    // The order matters: a link that already has a window is not subclassed a second time, and
    // Init runs only once the control is attached. If either step fails, the control is hidden.
    const bool ready = (link.control->GetSafeHwnd() != nullptr || link.control->SubclassDlgItem(link.id, this)) &&
                       link.control->Init(L"JorvoURLCtrl.ini", link.section, link.key);
    if (!ready)
      if (CWnd* control = GetDlgItem(static_cast<int>(link.id))) control->ShowWindow(SW_HIDE);
  }
  if (WorkAreaHeight() >= kLowWorkArea) return;
  // A low screen: the button goes up to just below the first box.
  HWND box = ::GetDlgItem(m_hWnd, IDC_STC_BOX1);
  // The button keeps its size and left edge and only its top changes: with the box ending at 240
  // in page coordinates, it moves to 241.
  HWND send = ::GetDlgItem(m_hWnd, IDC_UPLOAD_TO_ZOMRA_SELECTED);
  if (box == nullptr || send == nullptr) return;
  RECT boxRect{}, sendRect{};
  ::GetWindowRect(box, &boxRect);
  ::GetWindowRect(send, &sendRect);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&boxRect), 2);
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&sendRect), 2);
  ::SetWindowPos(send, nullptr, sendRect.left, boxRect.bottom + 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The command is posted but the close message is sent. The frame therefore handles the close
// request before this call returns, and the main window gets the command only when messages are
// next fetched; sending the command would run its handler inside the button click, with the frame
// still open.
void CZomraUploadPage::Send(UINT command) {
  if (HWND main = CommandWindow()) ::PostMessageW(main, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  if (m_hHost != nullptr) ::SendMessageW(m_hHost, m_nHostMessage, 2, 0);
}

// Both buttons take the same path and differ only in the command posted; everything else goes to
// the base class.
BOOL CZomraUploadPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_UPLOAD_TO_ZOMRA_SELECTED) {
    Send(kCmdSendSelected);
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_UPLOAD_TO_ZOMRA_ALL) {
    Send(kCmdSendAll);
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// The base class is not called, as the page is a child and has to ask the frame to close, with the
// same result 2 as after sending. Before Activate there is no host and nothing happens.
void CZomraUploadPage::OnCancel() {
  if (m_hHost != nullptr) ::SendMessageW(m_hHost, m_nHostMessage, 2, 0);
}

// ---- CZomraTabsDlg ------------------------------------------------------------------

namespace {
// One of the two conditions is enough, and a missing account manager counts as having no accounts.
// The constructor stores the answer, so an account added while the frame is open does not bring up
// the second tab.
bool AlbumReachable() {
  CZomraAccountManager* accounts = CZomraAccountManager::GetInstance();
  return CZomraAccountManager::HasSyncUrl() || (accounts != nullptr && accounts->GetAccountCount() > 0);
}
}  // namespace

// Maps the requested page to a button index: page 1 is button 0, page 2 is button 2. The middle
// button is not used by this frame, so page numbers and button indices must not be mixed up.
CZomraTabsDlg::CZomraTabsDlg(int requestedTab, CWnd* parent)
    : CZomraTabsBase(parent),
      m_nRequestedTab(requestedTab),
      m_bAlbumAvailable(AlbumReachable()),
      m_nRadio(requestedTab == 1 ? 0 : requestedTab == 2 ? 2 : -1) {
  SetHelpTopicName(L"Zomra_Tabs");
}

// Placed here, where both page classes are complete types, so that the unique_ptr members can
// delete them.
CZomraTabsDlg::~CZomraTabsDlg() = default;

std::unique_ptr<CZomraUploadPage> CZomraTabsDlg::CreateSendPage() { return std::make_unique<CZomraUploadPage>(); }

std::unique_ptr<CZomraDownloadDlg> CZomraTabsDlg::CreateAlbumPage() {
  return std::make_unique<CZomraDownloadDlg>(this);
}

void CZomraTabsDlg::PlacePage(CWnd* page, const RECT& area) {
  ::SetWindowPos(page->GetSafeHwnd(), HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
}

BOOL CZomraTabsDlg::OnInitDialog() {
  CZomraTabsBase::OnInitDialog();
  // Escape reaches the frame (and so its busy rule), not the skinned button.
  if (COV_UniButton* close = GetUniButton(IDCANCEL); close != nullptr && close->GetSafeHwnd() != nullptr)
    close->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  // The pages are the frame's own children over the sheet's area, so that
  // the modal frame's keyboard is theirs (see the import frame).
  if (!m_pSendPage) m_pSendPage = CreateSendPage();
  // Without the send page the frame can't work, so it ends at once and skips the rest of the
  // setup, which relies on the page's window.
  if (!m_pSendPage->Create(CZomraUploadPage::IDD, this)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (m_bAlbumAvailable) {
    // From here on an available album means that m_pAlbumPage is set, which ShowPage relies on
    // when it uses the pointer unchecked.
    if (!m_pAlbumPage) m_pAlbumPage = CreateAlbumPage();
    if (!m_pAlbumPage->CreatePage(this)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
  }
  if (CWnd* tab = GetDlgItem(IDC_RD_TAB1)) tab->SetWindowText(kSendTabText);
  if (m_bAlbumAvailable)
    if (CWnd* tab = GetDlgItem(IDC_RD_TAB3)) tab->SetWindowText(kManageTabText);
  // Without an album only one tab is wanted, and ArrangeTabs then hides that one as well.
  ArrangeTabs(true, false, m_bAlbumAvailable);
  SetWindowText(kTitle);
  const RECT area = SheetArea();
  // The sheet only marks the area: shown, it would paint over the pages.
  if (CWnd* sheet = GetDlgItem(IDC_CTRL_SHEET)) sheet->ShowWindow(SW_HIDE);
  PlacePage(m_pSendPage.get(), area);
  if (m_pAlbumPage) PlacePage(m_pAlbumPage.get(), area);
  // The manager asked for without an album to manage: the send page
  // instead of an empty frame.
  if (m_nRequestedTab == 2 && !m_bAlbumAvailable) m_nRadio = 0;
  // Setting the check mark sends no BN_CLICKED, so OnTabChange does not run and the page has to be
  // shown explicitly below.
  CheckRadio(m_nRadio);
  if (m_nRequestedTab != 0) {
    ShowPage();
    // Paints the frame and all its children right away instead of waiting for the message loop.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    if (m_nCurrentPage != kNoPage) return FALSE;  // the focus is in the page
  }
  return TRUE;
}

void CZomraTabsDlg::OnTabChange() {
  m_nRadio = ReadRadio();
  ShowPage();
}

void CZomraTabsDlg::ShowPage() {
  const int wanted = m_nRadio == 0 ? kSendPage : kAlbumPage;
  if (wanted == m_nCurrentPage) return;
  // This comes before any hiding, so a refused change leaves the current page visible and
  // m_nCurrentPage unchanged.
  if (wanted == kAlbumPage && !m_bAlbumAvailable) return;
  if (m_nCurrentPage == kSendPage && m_pSendPage) m_pSendPage->ShowWindow(SW_HIDE);
  if (m_nCurrentPage == kAlbumPage && m_bAlbumAvailable && m_pAlbumPage) m_pAlbumPage->ShowWindow(SW_HIDE);
  // Set before the new page is activated: a nested call for the same page, for instance while the
  // sign-in handles messages, then returns at the comparison above.
  m_nCurrentPage = wanted;
  if (wanted == kSendPage) {
    // Activated while still hidden, so that unusable links and a moved button are settled before
    // the page appears. The album page below goes the other way round and is visible first.
    m_pSendPage->Activate(m_hWnd, kPageMessage);
    m_pSendPage->ShowWindow(SW_SHOW);
    if (HWND send = ::GetDlgItem(m_pSendPage->GetSafeHwnd(), CZomraUploadPage::IDC_UPLOAD_TO_ZOMRA_SELECTED))
      ::SetFocus(send);
    else
      m_pSendPage->SetFocus();
    return;
  }
  m_pAlbumPage->ShowWindow(SW_SHOW);
  m_pAlbumPage->SetFocus();
  // The manager signs in at its first showing (it may ask for an account).
  m_pAlbumPage->Activate(m_hWnd, kPageMessage);
}
