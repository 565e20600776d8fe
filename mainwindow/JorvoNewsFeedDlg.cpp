/*
 * Runs the news feed behind one button of the main window. OnInitDialog loads the stored read
 * states, registers for changes of the setting and calls StartNewsFeed, which builds the control
 * and hands it pointers to the dialog's own button and state list. From then on two timers drive
 * the control, and it calls back through OnNewsFeedAction and OnNewsFeedChanged. The drop-down is
 * built on the control, so it has to go first wherever both are torn down. WM_DESTROY closes the
 * drop-down and writes the state back once.
 */
#include "mainwindow/JorvoNewsFeedDlg.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <mutex>
#include <new>

#include "app/Raradado.h"
#include "config/CRMCounter.h"
#include "config/ConfigurationManager.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

enum : UINT {
  kStrLink = 64132,
  kStrNoNews = 64401,
  kStrUpdated = 64409,
  kStrNothingNew = 64410,
};

enum : UINT {
  kMsgOpenAddress = 1407,  // lParam: heap copy of a web address (the receiver frees it)
  kCmdAutoUpdate = 34245,
  kCmdOnlineInfo = 35095,
  kCmdMainTutorial = 35098,
  kHelpContext = 138104,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrLink, L"Weiter"},
    {kStrNoNews, L"Es sind keine neuen Nachrichten vorhanden."},
    {kStrUpdated,
     L"Ihr News Center wurde aktualisiert. Klicken Sie nun auf \"News\", um Ihre Nachrichten zu lesen."},
    {kStrNothingNew, L"Es liegen keine neuen Nachrichten vor. Bitte versuchen Sie es sp\u00e4ter noch einmal."},
};

constexpr const wchar_t* kSection = L"NewsFeedControl";

CJorvoNewsFeedDlg::MessageSink g_sink = nullptr;
CJorvoNewsFeedDlg::AddressSource g_address = nullptr;
CJorvoNewsFeedDlg::MainWindowSource g_mainWindow = nullptr;

// The return converts to std::wstring, so the text is copied out before the local OvString is
// destroyed.
std::wstring LoadText(UINT id) {
  OvString text;
  text.LoadStringW(id);
  return static_cast<const wchar_t*>(text);
}

// The usage counters of section "NEWS", one object per name for the
// process; each change is written through at once.
OvCRM::CJorvoCrmInt& Counter(const wchar_t* name) {
  // The counters are held by pointer, so a reference handed out earlier stays valid when the
  // vector grows. The lock keeps two first uses of a name from creating two objects for it.
  static std::mutex lock;
  static std::vector<std::pair<std::wstring, std::unique_ptr<OvCRM::CJorvoCrmInt>>> counters;
  std::lock_guard<std::mutex> guard(lock);
  for (auto& entry : counters)
    if (entry.first == name) return *entry.second;
  counters.emplace_back(name, std::make_unique<OvCRM::CJorvoCrmInt>(CRM::NEWS, name, L"none", CRM::eVersion0, true,
                                                                     false));
  // Each change is added to the stored value at once (and the count starts
  // again from 0), so nothing is added twice.
  counters.back().second->SetWriteThrough(true);
  return *counters.back().second;
}

void Count(const wchar_t* name, int amount = 1) { Counter(name) += amount; }

CWnd* MainWindow() {
  // A source that is set decides alone: a null from it is returned as it is, without falling back
  // to the program's main window.
  if (g_mainWindow != nullptr) return g_mainWindow();
  return CRaradaDoDlg::GetMainDlg();
}

COVIniFile ProgramIni() { return OvConfigurationManager::GetInstance()->OpenCommonProgramIni(); }

}  // namespace

void CJorvoNewsFeedDlg::SetMessageSink(MessageSink sink) { g_sink = sink; }
void CJorvoNewsFeedDlg::SetAddressSource(AddressSource source) { g_address = source; }
void CJorvoNewsFeedDlg::SetMainWindowSource(MainWindowSource source) { g_mainWindow = source; }

void CJorvoNewsFeedDlg::RegisterResources() {
  static std::once_flag once;
  // Each constructor call comes through here, but the template and the strings are registered once
  // per process.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 55;
    d.cy = 14;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {res::ChildControl(IDC_NEWSFEED_LED, L"Button", L"Nachrichten",
                                 BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 0, 50, 14)};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CJorvoNewsFeedDlg::CJorvoNewsFeedDlg(CWnd* parent) : COVJorvoDialog(IDD, parent) {
  RegisterResources();
  SetHelpTopic(OvString(kSection));
}

CJorvoNewsFeedDlg::~CJorvoNewsFeedDlg() {
  // SaveState may have removed the listener already and cleared the flag, so it is removed here
  // only if the window never got that far.
  if (m_bListening) g_regNewsFeedCtrl_ShowCtrl.RemoveListener(this);
  CloseDropdown();
  // Reset by hand because m_itemStates is declared after m_pControl and would otherwise be
  // destroyed before it, while the control still has a pointer to that list.
  m_pControl.reset();
}

void CJorvoNewsFeedDlg::CloseDropdown() {
  if (m_pDropdown != nullptr) {
    // The centre forgets the button before it goes.
    m_pDropdown->View().DetachOpener();
    m_pDropdown->View().CloseDropDown();
  }
  m_pDropdown.reset();
}

void CJorvoNewsFeedDlg::MapLayoutControls() { RegisterControl(L"IDC_NEWSFEED_LED", IDC_NEWSFEED_LED, &m_led, this); }

BOOL CJorvoNewsFeedDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  COVIniFile ini = ProgramIni();
  // Has to come before StartNewsFeed, which passes m_lastUpdate and the address of m_itemStates to
  // the control.
  newsfeed::LoadState(ini, &m_itemStates, &m_lastUpdate);
  g_regNewsFeedCtrl_ShowCtrl.AddListener(this);
  m_bListening = true;
  Count(g_regNewsFeedCtrl_ShowCtrl != 0 ? L"On" : L"Off");
  StartNewsFeed();
  return TRUE;
}

// Returns false while the setting is off and true at once if a control exists already, so a
// repeated call keeps the running feed. The control's listener is added before Init, so that
// callbacks made during Init can reach the dialog.
bool CJorvoNewsFeedDlg::StartNewsFeed() {
  if (g_regNewsFeedCtrl_ShowCtrl == 0) return false;
  if (m_pControl != nullptr) return true;
  std::wstring address;
  std::wstring installDate;
  // With a source set, or without an application object, installDate stays empty.
  if (g_address != nullptr) {
    address = g_address();
  } else if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
    address = static_cast<const wchar_t*>(app->GetConfigString(L"WEB", L"NewsFeedURL", L""));
    installDate = static_cast<const wchar_t*>(app->GetConfigString(L"Install", L"installdate", L""));
  }
  CloseDropdown();
  m_pControl = std::make_unique<COV_NewsFeedControl>();
  TNewsFeedConfig config;
  config.anchor = &m_led;
  config.mainWindow = MainWindow();
  config.feedUrl = address;
  config.installDate = installDate;
  config.lastUpdate = m_lastUpdate;
  config.optionFlags = 0x3044;
  config.linkText = LoadText(kStrLink);
  // The control gets the address of the member, not a copy, so the list must outlive it.
  config.itemStates = &m_itemStates;
  config.dialogTemplate = CJorvoNewsFeedDropdownDlg::IDD;
  m_pControl->AddListener(this);
  if (!m_pControl->Init(config)) return false;
  // A true result starts polling every 250 ms; OnTimer ends it. Timers need a window, so none is
  // set before the dialog has one.
  if (m_pControl->Refresh(false) && GetSafeHwnd() != nullptr) SetTimer(kPollTimer, 250, nullptr);
  if (GetSafeHwnd() != nullptr) {
    // 300000 ms is five minutes. Setting a timer again under the same id restarts it, so switching
    // the feed off and on begins a new delay.
    SetTimer(kViewTimer, kViewDelayMs, nullptr);
    ShowWindow(SW_SHOW);
  }
  return true;
}

void CJorvoNewsFeedDlg::OnTimer(UINT_PTR id) {
  if (id == kViewTimer) {
    // Windows timers repeat, so this one is stopped on its first tick to act once.
    KillTimer(kViewTimer);
    if (m_pControl != nullptr) {
      m_pControl->SetViewFlag(true);
      m_pControl->UpdateUnreadState();
      m_bActivationPending = true;
    }
  } else if (id == kPollTimer) {
    // Polling ends when the feed was switched off meanwhile, when no fetch is running, or when
    // Poll returns true. A false from Poll leaves the timer on for the next try.
    if (m_pControl == nullptr || !m_pControl->IsSynchronizing()) {
      KillTimer(kPollTimer);
    } else if (m_pControl->Poll()) {
      KillTimer(kPollTimer);
    }
  }
}

void CJorvoNewsFeedDlg::OnSettingChanged(CJorvoDRBase* /*setting*/) {
  if (g_regNewsFeedCtrl_ShowCtrl != 0) {
    StartNewsFeed();
    return;
  }
  // The order matters: first the drop-down that uses the control, then Stop, then the control
  // itself. Timers still running are harmless to this, as OnTimer checks for a null control.
  CloseDropdown();
  if (m_pControl != nullptr) {
    m_pControl->Stop();
    m_pControl.reset();
  }
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
}

void CJorvoNewsFeedDlg::SaveState() {
  // Unregistering first means that no change of the setting can start the feed again while its
  // state is being written.
  if (m_bListening) {
    g_regNewsFeedCtrl_ShowCtrl.RemoveListener(this);
    m_bListening = false;
  }
  if (m_pControl != nullptr) {
    // The control keeps the dialog's list itself; a copy is what it hands out.
    NewsFeedItemStates states;
    m_pControl->GetItemStates(&states);
    // Without a control the list loaded or copied last is written unchanged.
    m_itemStates = states;
  }
  COVIniFile ini = ProgramIni();
  newsfeed::SaveState(ini, m_itemStates, m_lastUpdate);
}

void CJorvoNewsFeedDlg::ShowClosingMessages() {
  if (m_pControl == nullptr) return;
  std::vector<TNewsFeedItem> shown;
  if (!m_pControl->ShowMessagePopup(5, &shown)) return;
  std::wstring text;
  // Items are parted by an empty line, and a title stands on its own line above its text. Title
  // "A" with text "x", followed by an untitled "y", gives "A\nx\n\ny".
  for (const TNewsFeedItem& item : shown) {
    if (!text.empty()) text += L"\n\n";
    text += item.title.empty() ? item.text : item.title + L"\n" + item.text;
  }
  if (!text.empty()) {
    if (g_sink != nullptr)
      g_sink(text, MB_OK | MB_ICONINFORMATION, 0);
    else if (CRaradaDoApp* app = CRaradaDoApp::Get())
      app->DoMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION, 0);
  }
}

// Passes the same 5 as ShowClosingMessages; the two numbers have to change together.
bool CJorvoNewsFeedDlg::HasClosingMessages() { return m_pControl != nullptr && m_pControl->HasMessages(5); }

void CJorvoNewsFeedDlg::ShowNews() {
  if (m_pControl == nullptr || GetSafeHwnd() == nullptr) return;
  if (m_pDropdown == nullptr) m_pDropdown = std::make_unique<CJorvoNewsFeedDropdownDlg>(*m_pControl, this);
  // The object can exist without a window, because OnNewsFeedChanged makes one just to refresh the
  // button. If the window can't be created, the object is dropped and the next click starts
  // afresh.
  if (m_pDropdown->GetSafeHwnd() == nullptr && !m_pDropdown->Create(CJorvoNewsFeedDropdownDlg::IDD, this)) {
    m_pDropdown.reset();
    return;
  }
  // Below the button (the dialog's own rectangle while the button has no
  // window); the button's click opens the centre's drop-down, or closes it.
  HWND button = m_led.GetSafeHwnd() != nullptr ? m_led.GetSafeHwnd() : ::GetDlgItem(GetSafeHwnd(), IDC_NEWSFEED_LED);
  m_pDropdown->SetAnchorWindow(button != nullptr ? button : GetSafeHwnd());
  COV_NewsFeedCenterDlgView& view = m_pDropdown->View();
  // Attached only when the button isn't the opener yet, as this runs on every click.
  if (view.GetOpener() != &m_led) view.AttachOpener(&m_led);
  if (!view.HandleOpenerMessage(&m_led, WM_LBUTTONUP, nullptr)) return;
  // The same click may have closed the drop-down; the unread state is updated only if it is open
  // now.
  if (m_pDropdown->IsOpen()) m_pControl->UpdateUnreadState();
}

LRESULT CJorvoNewsFeedDlg::ShowNewsTooltip(UINT /*id*/, void* /*record*/, LRESULT* /*result*/) {
  // The button's tip: the newest unread message, or that there is none.
  m_tooltipText.clear();
  if (m_pControl == nullptr) return 0;
  std::wstring text;
  // The text is asked for only if the control has a tooltip; a failure of either call gives the
  // "no news" text.
  if (!m_pControl->HasTooltip() || !m_pControl->GetTooltipText(&text)) text = LoadText(kStrNoNews);
  m_tooltipText = text;
  return 0;
}

bool CJorvoNewsFeedDlg::OnNewsFeedAction(COV_NewsFeedControl* /*control*/, TNewsFeedAction* command) {
  CWnd* main = MainWindow();
  if (command == nullptr || main == nullptr) return true;
  // The category only selects a usage counter; what is carried out depends on kind alone.
  switch (command->category) {
    case 1: Count(L"Workshop_Action"); break;
    case 2: Count(L"Update_Action"); break;
    case 3: Count(L"Sale_Action"); break;
    default: break;
  }
  switch (command->kind) {
    case 1: {
      // Feed addresses are outside input: only web pages are opened.
      if (!newsfeed::IsOpenableUrl(command->text)) break;
      // PostMessage returns before the message is handled, so the text can't stay in command. The
      // copy has one extra place for the terminator: 20 characters take 21 elements, with the null
      // at index 20.
      wchar_t* copy = new (std::nothrow) wchar_t[command->text.size() + 1];
      if (copy == nullptr) break;
      std::copy(command->text.begin(), command->text.end(), copy);
      copy[command->text.size()] = L'\0';
      // Once posted, the copy belongs to the receiver, which has to release it with delete[]. If
      // posting fails, nobody receives it and it is freed here.
      if (!main->PostMessage(kMsgOpenAddress, 0, reinterpret_cast<LPARAM>(copy))) delete[] copy;
      break;
    }
    case 2:
      // SendMessage waits until the update command has been handled, whereas the other two
      // commands are queued and run after this callback has returned. Unknown texts do nothing.
      if (command->text == L"CMD_AUTOUPDATE")
        main->SendMessage(WM_COMMAND, kCmdAutoUpdate, 0);
      else if (command->text == L"CMD_PLAY_MAINTUTORIAL")
        main->PostMessage(WM_COMMAND, kCmdMainTutorial, 0);
      else if (command->text == L"CMD_ONLINE_INFO")
        main->PostMessage(WM_COMMAND, kCmdOnlineInfo, 0);
      break;
    case 3:
      Count(L"Help");
      if (IJorvoDialogHost* host = GetJorvoDialogHost()) host->ShowHelpTopic(*this, kHelpContext, 1);
      break;
    case 4:
      // Refresh(true) may start a fetch outside StartNewsFeed, so the poll timer has to be set
      // here too.
      if (m_pControl != nullptr && m_pControl->Refresh(true) && GetSafeHwnd() != nullptr)
        SetTimer(kPollTimer, 250, nullptr);
      break;
    case 5: command->confirmation = true; break;
    default: break;
  }
  return true;
}

void CJorvoNewsFeedDlg::Message(UINT id, UINT type) {
  const std::wstring text = LoadText(id);
  if (g_sink != nullptr)
    g_sink(text, type, id);
  else if (CRaradaDoApp* app = CRaradaDoApp::Get())
    app->DoMessageBox(text.c_str(), type, id);
}

// Bit 0x4 asks for a message box, bit 0x1 records the time and refreshes the display, and 0x1 with
// 0x2 stands for new messages. So 0x7 reports the update, counts and highlights; 0x5 says there is
// nothing new and records the time; 0x3 highlights without a message box.
bool CJorvoNewsFeedDlg::OnNewsFeedChanged(COV_NewsFeedControl* control, unsigned flags) {
  if ((flags & 0x4) != 0 && m_pControl != nullptr) {
    if ((flags & 0x3) == 0x3) {
      Message(kStrUpdated, 0x20000040);
      struct {
        int kind;
        const wchar_t* counter;
      } const received[] = {{3, L"Sale_Received"}, {2, L"Update_Received"}, {1, L"Workshop_Received"}};
      // The kinds carry the same numbers as the categories in OnNewsFeedAction: 1 workshop, 2
      // update, 3 sale.
      for (const auto& r : received) {
        const int count = control != nullptr ? control->CountNewMessages(r.kind) : 0;
        if (count > 0) Count(r.counter, count);
      }
    } else {
      Message(kStrNothingNew, 0x20000040);
    }
  }
  if ((flags & 0x1) != 0) {
    // Held in memory only; SaveState writes it to the ini.
    m_lastUpdate = static_cast<int>(std::time(nullptr));
    if (m_pDropdown != nullptr) m_pDropdown->Reload();
    // The button names the news: highlighted while the update brought new ones.
    if (m_pDropdown == nullptr && m_pControl != nullptr)
      m_pDropdown = std::make_unique<CJorvoNewsFeedDropdownDlg>(*m_pControl, this);
    HWND button = m_led.GetSafeHwnd() != nullptr ? m_led.GetSafeHwnd() : ::GetDlgItem(GetSafeHwnd(), IDC_NEWSFEED_LED);
    if (m_pDropdown != nullptr) m_pDropdown->RefreshOpener(button, (flags & 0x3) == 0x3);
  }
  return true;
}

namespace {

void CopyPath(wchar_t (&block)[TNewsFeedAppInfo::kPathChars], const std::wstring& path) {
  // One place is kept for the terminator, so a path of kPathChars characters or more loses its end
  // and the block is still null-terminated.
  const size_t n = std::min(path.size(), static_cast<size_t>(TNewsFeedAppInfo::kPathChars - 1));
  std::copy(path.begin(), path.begin() + static_cast<long>(n), block);
  block[n] = L'\0';
}

}  // namespace

// Fills only the first two paths. One that can't be determined is left as the caller passed it,
// and the result is still true.
bool CJorvoNewsFeedDlg::OnGetApplicationInfo(COV_NewsFeedControl* /*control*/, TNewsFeedAppInfo* info) {
  if (info == nullptr) return false;
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
    const wchar_t* program = app->GetProgramPath();
    if (program != nullptr) CopyPath(info->paths[0], program);
  }
  if (OvConfigurationManager* config = OvConfigurationManager::GetInstance())
    CopyPath(info->paths[1], static_cast<const wchar_t*>(config->GetCommonConfigDir().ToString()));
  return true;
}

LRESULT CJorvoNewsFeedDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      break;
    case WM_DESTROY:
      CloseDropdown();
      // The flag is set before the call, so the state is written once even if WM_DESTROY arrives
      // again.
      if (!m_bSaved) {
        m_bSaved = true;
        SaveState();
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_NEWSFEED_LED && HIWORD(wParam) == BN_CLICKED) {
        ShowNews();
        return 0;
      }
      break;
    default:
      break;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}
