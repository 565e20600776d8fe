#pragma once
// What the message-box tests share: an application object on the test's
// thread, a main window that answers the box requests of other threads
// and runs scripted steps while a modal box it owns is idle, a per-user
// program ini in the test's folder, and clicks at controls.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "appgui/InformationDlgForms.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"

namespace infodlg_test {

inline std::string HostPath(const std::string& name) {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/infodlg-" + std::to_string(getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder + "/" + name;
}
inline std::wstring WinPath(const std::string& name) { return sonvera::win32::HostToMappedPath(HostPath(name)); }

class UserIniManager : public OvConfigurationManager {
 public:
  const OvOSAL::OvPath& GetUserProgramIni() override {
    static OvOSAL::OvPath path(WinPath("user.ini").c_str());
    return path;
  }
};
class Factory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static UserIniManager* manager = new UserIniManager;
    return manager;
  }
};

// The application object lives for the process; its thread is the test's.
class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};
inline TestApp& App() {
  static TestApp* app = new TestApp;
  return *app;
}

// The main window: WM_INFODLG_REQUEST runs the request; while a modal box
// it owns is idle, the next step runs with the box's handle. When the steps
// run out the box is ended with kExhausted, so that no test hangs.
constexpr INT_PTR kExhausted = -77;
class MainWindow : public CWnd {
 public:
  bool Make() {
    return CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 1000, 800,
                    nullptr, nullptr) != FALSE;
  }
  void Script(std::vector<std::function<void(HWND)>> steps) {
    m_steps = std::move(steps);
    m_next = 0;
    m_exhausted = false;
  }
  bool Exhausted() const { return m_exhausted; }
  size_t StepsRun() const { return m_next; }
  int requests = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INFODLG_REQUEST) {
      ++requests;
      return CBaseInformationDlg<>::RunRequest(reinterpret_cast<CInfoDlgRequest*>(lParam));
    }
    if (message == WM_ENTERIDLE && wParam == MSGF_DIALOGBOX) {
      HWND box = reinterpret_cast<HWND>(lParam);
      if (m_next < m_steps.size()) {
        m_steps[m_next++](box);
        ::SetTimer(m_hWnd, kRearm, 1, nullptr);
      } else {
        m_exhausted = true;
        if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(box)))
          dialog->EndDialog(static_cast<int>(kExhausted));
        else
          ::EndDialog(box, kExhausted);
      }
      return 0;
    }
    if (message == WM_TIMER && wParam == kRearm) {
      ::KillTimer(m_hWnd, kRearm);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  static constexpr UINT_PTR kRearm = 0xB0C5;
  std::vector<std::function<void(HWND)>> m_steps;
  size_t m_next = 0;
  bool m_exhausted = false;
};

inline void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// A real click at the middle of a control.
inline void ClickOn(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  sonvera::controls::tests::raw::ClickScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}
inline void ClickItem(HWND box, int id) { ClickOn(::GetDlgItem(box, id)); }

inline bool Visible(HWND box, int id) {
  HWND item = ::GetDlgItem(box, id);
  return item != nullptr && (::GetWindowLongW(item, GWL_STYLE) & WS_VISIBLE);
}

inline RECT RectIn(HWND box, int id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(box, id), &r);
  POINT tl{r.left, r.top}, br{r.right, r.bottom};
  ::ScreenToClient(box, &tl);
  ::ScreenToClient(box, &br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

}  // namespace infodlg_test
