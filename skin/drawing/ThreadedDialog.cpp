#include "skin/drawing/ThreadedDialog.h"

#include <algorithm>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"

bool COVThreadableDialogBase::Create(const CThreadableDialogCreateInfo&) { return true; }

namespace {
// A bounded wait: true while `limit` ms from its start have not passed.
class Deadline {
 public:
  explicit Deadline(DWORD limit) : m_end(GetTickCount64() + limit) {}
  bool Open() const { return GetTickCount64() < m_end; }

 private:
  ULONGLONG m_end;
};
}  // namespace

COVThreadedDialogBase::SharedState::SharedState()
    : toStarter(CreateEventW(nullptr, FALSE, FALSE, nullptr)), toThread(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

COVThreadedDialogBase::SharedState::~SharedState() {
  if (toStarter) CloseHandle(toStarter);
  if (toThread) CloseHandle(toThread);
}

COVThreadedDialogBase::COVThreadedDialogBase() : m_state(std::make_shared<SharedState>()) {
  m_state->object = this;
}

COVThreadedDialogBase::~COVThreadedDialogBase() { EndThread(); }

void COVThreadedDialogBase::EndThread() {
  std::shared_ptr<SharedState> state = m_state;
  if (!state) return;
  {
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    if (state->object == nullptr) return;
  }
  if (IsRunning()) {
    if (COVThreadableDialogPtr dialog = GetDialog()) dialog->Close();
    for (Deadline limit(m_closeLimit); (IsRunning() || state->notifying) && limit.Open();) WaitStep();
    if (state->owner) SetForegroundWindow(state->owner);
  }
  // From here the thread no longer calls into this object; it keeps the
  // shared state alive by its own reference.
  std::lock_guard<std::recursive_mutex> lock(state->lock);
  state->object = nullptr;
  state->go = true;
  SetEvent(state->toThread);
}

void COVThreadedDialogBase::SetCreateInfo(const SThreadedDialogBaseInitInfo& info) {
  if (!m_state) return;
  std::lock_guard<std::recursive_mutex> lock(m_state->lock);
  m_state->priority = info.threadPriority;
  m_state->owner = info.owner;
}

void COVThreadedDialogBase::SetWaitLimits(DWORD startMs, DWORD readyMs, DWORD closeMs) {
  m_startLimit = startMs;
  m_readyLimit = readyMs;
  m_closeLimit = closeMs;
}

bool COVThreadedDialogBase::IsRunning() const {
  if (!m_state) return false;
  std::lock_guard<std::recursive_mutex> lock(m_state->lock);
  return m_state->running;
}

COVThreadableDialogPtr COVThreadedDialogBase::GetDialog() const {
  if (!m_state) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(m_state->lock);
  return m_state->dialog;
}

void COVThreadedDialogBase::SetDialog(COVThreadableDialogPtr dialog) {
  if (!m_state) return;
  std::lock_guard<std::recursive_mutex> lock(m_state->lock);
  m_state->dialog = std::move(dialog);
  SetEvent(m_state->toStarter);
}

void COVThreadedDialogBase::ReleaseDialog() { SetDialog(nullptr); }

void COVThreadedDialogBase::WaitStep() const { WaitForChange(10); }

void COVThreadedDialogBase::WaitForChange(DWORD ms) const {
  HWND owner = nullptr;
  HANDLE step = nullptr;
  if (m_state) {
    std::lock_guard<std::recursive_mutex> lock(m_state->lock);
    owner = m_state->owner;
    step = m_state->toStarter;
  }
  if (owner != nullptr) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (step == nullptr)
    Sleep(ms);
  else if (owner != nullptr)
    MsgWaitForMultipleObjects(1, &step, FALSE, ms, QS_ALLINPUT);
  else
    WaitForSingleObject(step, ms);
}

bool COVThreadedDialogBase::Start() { return StartThread(false); }
bool COVThreadedDialogBase::StartAndWaitReady() { return StartThread(true); }

bool COVThreadedDialogBase::StartThread(bool waitReady) {
  std::shared_ptr<SharedState> state = m_state;
  if (!state) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    if (state->running) return true;
    state->threadStarted = false;
    state->go = false;
    state->threadEnded = false;
    // The thread holds its own reference to the state.
    auto* param = new std::shared_ptr<SharedState>(state);
    if (AfxBeginThread(&COVThreadedDialogBase::ThreadProc, param, state->priority, 0, 0, nullptr) != nullptr) {
      state->running = true;
    } else {
      delete param;
    }
  }
  // Each wait ends early when the thread is gone (it cannot answer any more).
  for (Deadline limit(m_startLimit); !state->threadStarted && !state->threadEnded && limit.Open();) WaitStep();
  for (Deadline limit(m_startLimit); !GetDialog() && !state->threadEnded && limit.Open();) WaitStep();
  state->go = true;
  SetEvent(state->toThread);
  if (waitReady) {
    for (Deadline limit(m_readyLimit); limit.Open() && !state->threadEnded;) {
      COVThreadableDialogPtr dialog = GetDialog();
      if (dialog == nullptr || dialog->IsReady()) break;
      WaitStep();
    }
  }
  return IsRunning();
}

UINT COVThreadedDialogBase::ThreadProc(LPVOID param) {
  std::unique_ptr<std::shared_ptr<SharedState>> holder(static_cast<std::shared_ptr<SharedState>*>(param));
  std::shared_ptr<SharedState> state = holder ? *holder : nullptr;
  if (!state) return 0;
  // Every way out clears the running flag and tells the listeners.
  auto finish = [&state]() {
    COVThreadedDialogBase* object = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(state->lock);
      state->running = false;
      object = state->object;
      if (object) state->notifying = true;
    }
    if (object) {
      object->ForEachListener([&](IOVThreadedDialogListener* l) { l->OnDialogThreadFinished(); });
      std::lock_guard<std::recursive_mutex> lock(state->lock);
      state->notifying = false;
    }
    state->threadEnded = true;
    SetEvent(state->toStarter);
  };

  {
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    if (state->object == nullptr || !state->object->CreateDialogObject()) {
      state->threadStarted = true;
      finish();
      return 0;
    }
  }
  state->threadStarted = true;
  SetEvent(state->toStarter);
  // The starter sets go once it has seen the dialog; it waits at most its
  // own limits, so this wait is bounded by them too.
  for (Deadline limit(60000); !state->go && limit.Open();) WaitForSingleObject(state->toThread, 10);

  COVThreadableDialogPtr dialog;
  {
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    if (state->object == nullptr || !state->object->CreateDialogWindow()) {
      state->dialog.reset();
      finish();
      return 0;
    }
    dialog = state->dialog;
  }
  // The window is there: a starter waiting for it to be ready looks now.
  SetEvent(state->toStarter);
  if (dialog) dialog->Run();
  {
    std::lock_guard<std::recursive_mutex> lock(state->lock);
    if (state->object) state->object->ReleaseDialog();
    else state->dialog.reset();
  }
  finish();
  dialog.reset();
  return 0;
}

bool COVThreadedDialogBase::Close(HWND activate) {
  std::shared_ptr<SharedState> state = m_state;
  if (!state) return false;
  COVThreadableDialogPtr dialog = GetDialog();
  if (dialog && IsRunning()) {
    dialog->Show(false);
    dialog->Close();
  }
  for (Deadline limit(m_closeLimit); IsRunning() && limit.Open();) WaitStep();
  if (activate) SetForegroundWindow(activate);
  return true;
}

bool COVThreadedDialogBase::Show(int show, HWND activate) {
  COVThreadableDialogPtr dialog = GetDialog();
  if (!m_state || !dialog) return false;
  dialog->Show(show != 0);
  if (show == 0 && activate) SetForegroundWindow(activate);
  return true;
}

bool COVThreadedDialogBase::IsDialogVisible() {
  COVThreadableDialogPtr dialog = GetDialog();
  return dialog ? dialog->IsVisible() : false;
}

// ---- splash screen -------------------------------------------------------------------

namespace {
std::mutex g_factoryLock;
COVSplashDialogFactory& Factory() {
  static COVSplashDialogFactory factory;
  return factory;
}
}  // namespace

void SetSplashScreenDialogFactory(COVSplashDialogFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryLock);
  Factory() = std::move(factory);
}

COV_SplashScreenDialogThreaded::COV_SplashScreenDialogThreaded() : m_params(std::make_shared<SplashParameters>()) {}

COV_SplashScreenDialogThreaded::~COV_SplashScreenDialogThreaded() { EndThread(); }

void COV_SplashScreenDialogThreaded::SetCreateInfo(const SThreadedDialogBaseInitInfo& info) {
  COVThreadedDialogBase::SetCreateInfo(info);
  if (info.skinFolder == nullptr || info.iniFileName == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(m_state->lock);
  m_params->skinFolder = info.skinFolder;
  m_params->iniFileName = info.iniFileName;
  m_params->mode = info.mode;
  m_params->creatorThreadId = info.creatorThreadId;
  m_params->windowRect = info.windowRect;
}

std::shared_ptr<IOVSplashScreenDialog> COV_SplashScreenDialogThreaded::Splash() const {
  return std::dynamic_pointer_cast<IOVSplashScreenDialog>(GetDialog());
}

bool COV_SplashScreenDialogThreaded::CreateDialogObject() {
  COVSplashDialogFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    factory = Factory();
  }
  std::shared_ptr<IOVSplashScreenDialog> dialog = factory ? factory() : nullptr;
  if (!dialog) return false;
  SetDialog(dialog);
  return true;
}

bool COV_SplashScreenDialogThreaded::CreateDialogWindow() {
  std::shared_ptr<IOVSplashScreenDialog> dialog = Splash();
  if (!dialog) return false;
  CThreadableSplashScreenCreateInfo info(m_params->skinFolder, m_params->iniFileName, m_params->mode,
                                         m_params->creatorThreadId, m_params->windowRect);
  return dialog->Create(info);
}

bool COV_SplashScreenDialogThreaded::Close(HWND activate) {
  // A close that comes right after the start waits (bounded) for the
  // splash's window: before it exists there is nothing to ask to end, and
  // the thread would go on to show it.
  for (Deadline limit(m_readyLimit); IsRunning() && limit.Open();) {
    std::shared_ptr<IOVSplashScreenDialog> made = Splash();
    if (made && made->GetSplashWindow() != nullptr) break;
    WaitForChange(10);
  }
  std::shared_ptr<IOVSplashScreenDialog> dialog = Splash();
  HWND splashWindow = dialog ? dialog->GetSplashWindow() : nullptr;
  bool fading = false;
  if (dialog && IsRunning()) {
    // A splash that starts its fade-out ends itself when the fade is over.
    if (dialog->Show(false))
      dialog->Close();
    else
      fading = true;
  }
  bool gaveUp = false;
  const DWORD steps = m_closeLimit / 10;
  // A fade-out ends the splash within its duration; when the request to
  // fade did not take (the splash's thread was not yet taking messages),
  // the splash is asked to end once more after that time.
  const DWORD retryStep = std::min<DWORD>(steps / 2, 250);
  for (DWORD step = 1; IsRunning(); ++step) {
    Sleep(10);
    if (fading && step == retryStep && dialog) dialog->Close();
    if (step >= steps) {
      if (dialog) {
        dialog->SetStatusText(L"Close: wait timeout -> skip close!");
        dialog->Close();
        if (HWND window = dialog->GetSplashWindow(); window && IsWindow(window)) {
          EnableWindow(window, FALSE);
          ShowWindow(window, SW_HIDE);
        }
      }
      gaveUp = true;
      break;
    }
  }
  // The window to go back to takes the foreground from the splash (or from
  // nobody); a window that came up while the splash faded (a question, the
  // tip of the day) keeps it, so that its keys stay its own.
  if (activate) {
    HWND foreground = GetForegroundWindow();
    if (foreground == nullptr || foreground == splashWindow || !IsWindowVisible(foreground))
      SetForegroundWindow(activate);
  }
  return !gaveUp;
}

void COV_SplashScreenDialogThreaded::SetStatusText(const wchar_t* text) {
  if (text == nullptr) return;
  if (std::shared_ptr<IOVSplashScreenDialog> dialog = Splash()) dialog->SetStatusText(text);
}
