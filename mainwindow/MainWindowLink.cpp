/*
 * Puts small adapter objects between one CRaradaDoDlg and the parts of the program that talk to it
 * through interfaces: the main controller, the keyboard handlers, the progress display and the
 * first-start sequence. The link owns the four adapters, and Connect and the Install methods hand
 * out plain pointers to them. Disconnect and the Remove methods take a pointer back only while it
 * is still the registered one, so a later window's registration survives. The destructor runs all
 * three removals before the adapters go. The two runners are shared by all links.
 */
#include "mainwindow/MainWindowLink.h"

#include <cwchar>
#include <string>

#include "app/FirstStart.h"
#include "appgui/KeyboardHandlerBase.h"
#include "appgui/ProgressDlg.h"
#include "appgui/ProgressManager.h"
#include "media/ProgressDialogHost.h"
#include "mainwindow/BlobManager.h"
#include "media/FileInfo.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/JorvoMainSeams.h"
#include "mainwindow/MainWindowWebradio.h"
#include "mainwindow/PromotionScreen.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "scanning/MediaScanEngine.h"

// Holds the window by reference, so the window must outlive the link. Calls that need a window
// handle fetch it anew each time, since the window may not exist yet or may be gone already.
class CMainWindowLink::CSeam final : public IJorvoMainWindow {
 public:
  explicit CSeam(CRaradaDoDlg& window) : m_window(window) {}

  HWND Handle() const { return m_window.GetSafeHwnd(); }
  CRaradaDoDlg& Window() { return m_window; }

  // A stored handle alone is not enough: IsWindow also asks whether the system still knows it.
  bool HasWindow() override { return Handle() != nullptr && ::IsWindow(Handle()); }
  bool IsTabViewWindow() override { return dynamic_cast<CGUIBase_TabView*>(&m_window) != nullptr; }
  void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Without a window the message is dropped. PostMessageW with a null handle would put it in the
    // calling thread's own queue instead.
    if (HWND hwnd = Handle()) ::PostMessageW(hwnd, message, wParam, lParam);
  }
  // Returns only after the window has handled the message, even when called from another thread; 0
  // stands for a missing window.
  LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    HWND hwnd = Handle();
    return hwnd ? ::SendMessageW(hwnd, message, wParam, lParam) : 0;
  }
  int ShowMessage(UINT textId, UINT flags) override {
    OvOSAL::OvString text;
    text.LoadStringW(textId);
    return ::MessageBoxW(Handle(), static_cast<const wchar_t*>(text), nullptr, flags);
  }
  int ShowMessageWithNumbers(UINT textId, UINT flags, int a, int b) override {
    OvOSAL::OvString format;
    format.LoadStringW(textId);
    std::wstring text(static_cast<const wchar_t*>(format));
    // The text's two %d in order; any other directive stays as it is.
    for (int value : {a, b}) {
      // The search starts at the front each time: the first number's digits have replaced its %d,
      // so the second number finds the next one. "%d von %d" with 3 and 12 becomes "3 von 12".
      const size_t at = text.find(L"%d");
      // A text with a single %d shows only a; b is dropped.
      if (at == std::wstring::npos) break;
      text.replace(at, 2, std::to_wstring(value));
    }
    return ::MessageBoxW(Handle(), text.c_str(), nullptr, flags);
  }
  void PostFileChange(const wchar_t* oldPath, const wchar_t* newPath, DWORD flags) override {
    CRaradaDoDlg::PostFileChange(oldPath, newPath, flags);
  }
  // The window takes the same values in the opposite order, message first and then kind; the last
  // argument is not passed on.
  void OnMidiData(int kind, DWORD message, LONGLONG) override {
    m_window.OnMidiData(message, static_cast<DWORD>(kind));
  }
  // Stops the deck first and then sets its buttons to state 0; ResetDeck does the second half
  // alone.
  void StopDeck(int deck) override {
    m_window.StopDeck(deck);
    m_window.UpdateDeckButtons(deck, 0);
  }
  void ResetDeck(int deck) override { m_window.UpdateDeckButtons(deck, 0); }
  void UpdateBackgroundActivity() override { m_window.UpdateBackgroundActivity(); }
  void BringToFront() override {
    HWND hwnd = Handle();
    if (hwnd == nullptr) return;
    // A change of the z-order does not restore a minimised window, so this comes first. The short
    // topmost step then lifts it above other programs' windows even if the system refuses
    // SetForegroundWindow.
    if (::IsIconic(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
    ::SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Back to the window's own topmost setting.
    if (m_window.GetTopMost() == 0) ::SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hwnd);
  }
  bool SelectCdNode(const wchar_t*) override { return false; }
  void ExploreDrive(int driveNumber) override {
    // Numbers count from A: 0 is A, 2 is C and 25 is Z. Others are ignored, as they would give no
    // drive letter.
    if (driveNumber >= 0 && driveNumber < 26) m_window.ExploreDrive(static_cast<wchar_t>(L'A' + driveNumber));
  }
  void ShowFolder(const CFileInfo& folder) override {
    std::wstring path = static_cast<const wchar_t*>(folder.GetItemPath());
    // "D:\Musik" becomes "D:\Musik\", while a root such as "D:\" already ends in one. An empty
    // path stays empty instead of turning into a lone backslash.
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    m_window.BrowseExplorerTo(path.c_str());
  }
  void ShowInExplorer(const CFileInfo& file) override { m_window.ShowFileInExplorer(file); }
  bool IsShowing(const CFileInfo&) override { return false; }
  void ShowVideoMonitor() override {}
  void ShowInLibrary(const CFileInfo&) override {}
  int GetConsoleDeck() override {
    // A negative index means no active setup; the caller then gets deck 0, so the result can be
    // used as a deck number.
    const int deck = m_window.GetActiveSetupIndex();
    return deck < 0 ? 0 : deck;
  }
  void RefreshTransport() override {}
  void ShowProgress(UINT dialogId, UINT textId) override {
    if (HasWindow()) m_window.ShowProgressDlg(dialogId, textId, false);
  }
  void SetProgress(int percent) override {
    m_window.SetProgressDlgPos(percent);
    m_window.PumpProgressDlg();
  }
  void CloseProgress() override { m_window.CloseProgressDlg(); }
  // Leaves the order alone when the foreground window is one of this process, for example a dialog
  // over the main window. With no foreground window the id stays 0, which matches no own process,
  // and the window comes forward.
  void ForegroundUnlessOwn() override {
    HWND hwnd = Handle();
    if (hwnd == nullptr) return;
    DWORD foregroundProcess = 0;
    if (HWND foreground = ::GetForegroundWindow())
      ::GetWindowThreadProcessId(foreground, &foregroundProcess);
    if (foregroundProcess != ::GetCurrentProcessId()) BringToFront();
  }
  bool IsPreListenMode() override { return false; }
  // The high bit of the key state marks a held key and makes the SHORT negative. The state is that
  // of the last message this thread took from its queue, not of the key at this instant.
  bool IsCtrlHeld() override { return ::GetKeyState(VK_CONTROL) < 0; }
  // The player plays the deck's current title of its playlist.
  bool PlayDeck(int deck, int, int) override {
    // With the station list active, play starts its focused station.
    if (CJorvoMain::GetInstance()->GetActivePlaylistId() == CJorvoMain::kWebRadioList) {
      // Made for this one call, with the lambda as its way to the window's views. When no station
      // starts, control falls through to the deck's normal playback.
      CMainWindowWebradio webradio(&m_window, [this](int id) { return m_window.GetView(id); });
      if (webradio.PlayFocusedStation()) return true;
    }
    IJorvoPlayback* playback = CJorvoMain::GetInstance()->GetPlayback();
    if (playback == nullptr) return false;
    playback->PlayFrom(deck, 0);
    return true;
  }
  void SetBusyLoading(bool busy) override { m_bBusy = busy; }
  void SetWaitCursor(bool wait) override { ::SetCursor(::LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW)); }
  IJorvoClipboardView* GetClipboardView(int) override { return nullptr; }
  void AddToWorkHistory(const CFileInfo& file, int viewId) override { m_window.AddToWorkHistory(file, viewId); }

 private:
  CRaradaDoDlg& m_window;
  bool m_bBusy = false;
};

// Registered as the one keyboard host by InstallKeyboardHost; like the seam it refers to the
// window without owning it.
class CMainWindowLink::CKeyboardHost final : public IKeyboardHandlerHost {
 public:
  explicit CKeyboardHost(CRaradaDoDlg& window) : m_window(window) {}
  // Keys still reach the handler while full screen disables the window.
  bool IsScreenModeOn() override { return m_window.IsScreenModeOn(); }
  void RestoreIfMinimised() override {
    HWND hwnd = m_window.GetSafeHwnd();
    if (hwnd != nullptr && ::IsIconic(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
  }

 private:
  CRaradaDoDlg& m_window;
};

// The transport console is not built yet: the window keeps what the
// progress manager shows, so that a console made later can take it over.
class CMainWindowLink::CProgressSides final : public IProgressConsoleState, public IProgressTaskbar {
 public:
  // Null counts as no text, since a wstring must not be assigned a null pointer.
  void SetProgressText(const wchar_t* text) override { m_text = text != nullptr ? text : L""; }
  void SetProgressValue(float percent) override { m_percent = percent; }
  void ShowAbortButton(bool show) override { m_abort = show; }
  void SetBusyDisplay(bool busy) override { m_busy = busy; }
  void ShowPreviousNext(bool show) override { m_previousNext = show; }
  // The desktop has no taskbar button to show progress on.
  bool SetProgressState(EState) override { return false; }
  bool SetProgressValue(ULONGLONG, ULONGLONG) override { return false; }

 private:
  std::wstring m_text;
  float m_percent = 0;
  bool m_abort = false, m_busy = false, m_previousNext = false;
};

class CMainWindowLink::CFirstStartActions final : public IFirstStartActions {
 public:
  explicit CFirstStartActions(CRaradaDoDlg& window) : m_window(window) {}
  void ShowPromotionScreen() override;
  void ImportFromITunes() override {
    // Posted, not sent: the command runs from the message loop once the current handler has
    // returned, so the first-start sequence is not held up by it.
    if (HWND hwnd = m_window.GetSafeHwnd()) ::PostMessageW(hwnd, WM_COMMAND, 32684, 0);
  }
  // The folder the wizard was given goes to the scan engine as one job:
  // the folder and what lies below it, read into the library in the
  // background while the guided tour starts.
  void ScanFolder(const OvOSAL::OvString& folder, DWORD options) override {
    if (folder.IsEmpty()) return;
    CMediaScanEngine2* engine = nullptr;
    if (!CMediaScanEngine2::GetEngine(&engine) || engine == nullptr) return;
    // The engine pointer carries a reference that is given back right after the job is queued; a
    // return added between the two would have to release it too.
    engine->AddPathJob(folder, options);
    engine->Release();
  }
  void StartGuidedTour() override { CBlobManager::GetInstance()->ShowTour(true); }
  // The scan options last chosen for the library ("OVDBA" "LastScanFlags",
  // default 9: sub-folders and sound analysis), of which the wizard's job
  // takes the sound options.
  DWORD GetImportOptions() override { return CMediaScanEngine2::GetLastScanFlags(); }

 private:
  CRaradaDoDlg& m_window;
};

namespace {
// Null selects the real wizard or screen. Both are process-wide and read at the moment of use, so
// they must be set before the first-start message arrives.
CMainWindowLink::WizardRunner g_wizardRunner = nullptr;
CMainWindowLink::PromotionRunner g_promotionRunner = nullptr;
}  // namespace

// The adapters only store the reference here and call nothing on the window, and nothing is
// registered yet. That takes Connect and the Install methods.
CMainWindowLink::CMainWindowLink(CRaradaDoDlg& window)
    : m_pSeam(std::make_unique<CSeam>(window)),
      m_pKeyboardHost(std::make_unique<CKeyboardHost>(window)),
      m_pProgress(std::make_unique<CProgressSides>()),
      m_pFirstStart(std::make_unique<CFirstStartActions>(window)) {}

// Others hold plain pointers to the adapters, so these are withdrawn before the unique_ptr members
// are destroyed. Repeating a removal the window has already made does no harm, as each checks for
// its own object first.
CMainWindowLink::~CMainWindowLink() {
  Disconnect();
  RemoveKeyboardHost();
  RemoveProgress();
}

void CMainWindowLink::InstallProgress() {
  // One object serves as both console and taskbar side, hence the same pointer twice.
  SetProgressDisplay(m_pProgress.get(), m_pProgress.get());
  SetProgressDialogHost(GetProgressDialogHostImpl());
}

void CMainWindowLink::RemoveProgress() {
  // If another display has been installed since, its dialog host is left in place as well.
  if (GetProgressConsole() != m_pProgress.get()) return;
  SetProgressDisplay(nullptr, nullptr);
  // Checked separately, because the dialog host can be replaced without the display.
  if (GetProgressDialogHost() == GetProgressDialogHostImpl()) SetProgressDialogHost(nullptr);
}

void CMainWindowLink::SetWizardRunner(WizardRunner run) { g_wizardRunner = run; }
void CMainWindowLink::SetPromotionRunner(PromotionRunner run) { g_promotionRunner = run; }

void CMainWindowLink::CFirstStartActions::ShowPromotionScreen() {
  (g_promotionRunner != nullptr ? g_promotionRunner : &CPromotionScreen::Show)(&m_window);
}

void CMainWindowLink::OnFirstStart(WPARAM kind) {
  // The runner is passed on as it is, null included; the adapter supplies the actions that follow
  // from the user's choices.
  OnFirstStartMessage(kind, &m_pSeam->Window(), *m_pFirstStart, g_wizardRunner);
}

void CMainWindowLink::InstallKeyboardHost() { SetKeyboardHandlerHost(m_pKeyboardHost.get()); }

void CMainWindowLink::RemoveKeyboardHost() {
  if (GetKeyboardHandlerHost() == m_pKeyboardHost.get()) SetKeyboardHandlerHost(nullptr);
}

// The controller gets a plain pointer while the link keeps ownership, so Disconnect must run
// before the seam is destroyed.
void CMainWindowLink::Connect() { CJorvoMain::GetInstance()->ConnectMainWindow(m_pSeam.get()); }

void CMainWindowLink::Disconnect() {
  // The controller may already be gone at the end of the program.
  if (!CJorvoMain::IsCreated()) return;
  // GetInstance would make a new controller if there were none, which is why IsCreated is asked
  // first.
  CJorvoMain* controller = CJorvoMain::GetInstance();
  if (controller->GetMainWindow() == m_pSeam.get()) controller->ConnectMainWindow(nullptr);
}

IJorvoMainWindow* CMainWindowLink::GetSeam() { return m_pSeam.get(); }
