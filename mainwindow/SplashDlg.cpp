/*
 * Runs the start-up splash and the dot timer that keeps its line moving. Start launches the
 * threaded dialog and then a periodic multimedia timer, whose callback has Tick pass the current
 * line to the base class. SetText and Tick share the line under m_lock, and Stop ends the timer
 * before it closes the dialog.
 */
#include "mainwindow/SplashDlg.h"

#include "skin/drawing/BeautyDialog.h"

#include "platform/win32/process/Threads.h"
#include "platform/win32/system/Time.h"

CSplashDlg::CSplashDlg() = default;

CSplashDlg::~CSplashDlg() {
  // After this the timer's callback no longer runs (timeKillEvent waits for it).
  if (m_timerId != 0) timeKillEvent(m_timerId);
  EndThread();
}

namespace {

std::wstring LayoutFolder(const wchar_t* skinFolder) {
  std::wstring folder = skinFolder != nullptr ? skinFolder : L"";
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"OVGUI\\";
}

}  // namespace

std::shared_ptr<void> CSplashDlg::Prefetch(const wchar_t* skinFolder) {
  return COV_BeautyDialog::PrefetchLayout(LayoutFolder(skinFolder).c_str(), kLayoutFile);
}

bool CSplashDlg::Start(const wchar_t* skinFolder) {
  const std::wstring folder = LayoutFolder(skinFolder);
  SThreadedDialogBaseInitInfo info;
  info.skinFolder = folder.c_str();
  info.iniFileName = kLayoutFile;
  info.mode = 2;
  info.creatorThreadId = GetCurrentThreadId();
  SetCreateInfo(info);
  if (!COV_SplashScreenDialogThreaded::Start()) return false;
  // The timer is set up only after the dialog's thread has started, since each tick hands the
  // dialog a text.
  m_timerId = timeSetEvent(kTickMs, 100, &CSplashDlg::TimerProc, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
  return true;
}

void CSplashDlg::SetText(const wchar_t* text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  m_currentText = text;
}

void CSplashDlg::AddText(const wchar_t* text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  m_texts.emplace_back(text);
}

void CALLBACK CSplashDlg::TimerProc(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<CSplashDlg*>(user);
  if (self != nullptr && id == self->m_timerId) self->Tick();
}

std::wstring CSplashDlg::Tick() {
  std::wstring line;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_displayText = m_currentText;
    // n runs from 0 to 9 and then starts again at 0: ten ticks of 500 ms, so the row of dots
    // clears every five seconds.
    const int n = m_dots % 10;
    line = m_displayText + std::wstring(static_cast<size_t>(n), L'.');
    m_dots = n + 1;
  }
  SetStatusText(line.c_str());
  return line;
}

std::wstring CSplashDlg::GetDisplayText() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_displayText;
}

bool CSplashDlg::Stop(HWND owner) {
  if (m_timerId != 0) {
    timeKillEvent(m_timerId);
    m_timerId = 0;
  }
  std::wstring last;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The timer is killed before this text is set, because a later tick would write the dotted
    // line over it. Without listed texts the line stays as it is.
    if (!m_texts.empty()) last = m_texts.back();
  }
  if (!last.empty()) SetStatusText(last.c_str());
  return Close(owner);
}
