#pragma once
// CSplashDlg: the start-up splash. It runs on a user-interface thread of its
// own (the threaded splash of the skinned framework) while the start-up goes
// on; each stage hands it a line, which it shows with a growing row of dots
// until the next line arrives.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "skin/drawing/ThreadedDialog.h"

class CSplashDlg : public COV_SplashScreenDialogThreaded {
 public:
  static constexpr const wchar_t* kLayoutFile = L"SplashScreen.ini";
  static constexpr UINT kTickMs = 500;

  CSplashDlg();
  ~CSplashDlg() override;

  // Starts the splash's thread with the layout in the skin folder's "OVGUI"
  // folder, then the dot timer. False when the thread did not start.
  bool Start(const wchar_t* skinFolder);
  // Any thread, before Start: reads the layout, templates, pictures and
  // fonts the splash of that skin shows first into the skin caches; the
  // answer keeps them until it goes.
  static std::shared_ptr<void> Prefetch(const wchar_t* skinFolder);
  // Any thread: the line the next tick shows.
  void SetText(const wchar_t* text);
  // Texts of which the last is shown when the splash ends.
  void AddText(const wchar_t* text);
  // Stops the timer, shows the last listed text and ends the splash with
  // `owner` activated; true when it ended in time.
  bool Stop(HWND owner);

  // One tick of the dot timer (the timer's thread calls it); the line shown.
  std::wstring Tick();
  std::wstring GetDisplayText() const;

 private:
  static void CALLBACK TimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  mutable std::mutex m_lock;  // guards the texts and the counter
  std::wstring m_currentText = L"Start application";
  std::wstring m_displayText = L"Start application";
  std::vector<std::wstring> m_texts;
  UINT m_timerId = 0;
  int m_dots = 0;
};
