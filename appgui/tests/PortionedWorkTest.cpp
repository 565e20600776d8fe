// The feedback dialog of the bounded waits: the skinned progress dialog of
// template 3094 with the wait's text, its bar for the elapsed share, a
// progress entry while it lives, so the transport console's abort cancels
// the wait, and the main window given back when it goes.
#include "appgui/PortionedWork.h"

#include <gtest/gtest.h>

#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/tests/InfoDlgTestSupport.h"
#include "foundation/PortionedTodo.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

// Drives the wait-feedback interface against a real main window and checks the result through
// window handles, the bar's level and the progress manager. The fixture installs the
// configuration, the skinned controls and the GUI call manager before the main window exists, and
// the window goes before the call manager on the way down. The headless variable is set during
// static initialisation, ahead of every test; the last argument 0 keeps a value already in the
// environment.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using infodlg_test::App;
using infodlg_test::Pump;

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return text;
}

class PortionedWorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static infodlg_test::Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    calls = new COvAPCManagerGUIThread();
    calls->AddRef();
    ASSERT_TRUE(calls->CreateMessageWindow());
    SetGuiCallManager(calls);
    ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              900, 700, nullptr, nullptr));
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    // Messages still queued run here, while the main window and the call manager exist.
    Pump();
    App().m_pMainWnd = nullptr;
    main.DestroyWindow();
    CProgressManager::GetInstance()->OnApplicationClosing();
    SetGuiCallManager(nullptr);
    calls->Shutdown();
    calls->Release();
  }
  COVGUIUtils utils;
  COvAPCManagerGUIThread* calls = nullptr;
  CWnd main;
};

TEST_F(PortionedWorkTest, TheFeedbackIsASkinnedProgressEntryThatTheConsoleCanCancel) {
  IWaitFeedbackUI* ui = GetPortionedWorkFeedbackUI();
  const OvOSAL::OvString title = LoadWaitTitle(L" (video-thread)");
  void* token = ui->ShowFeedback(title, 0, true);
  ASSERT_NE(token, nullptr);
  // With no popup open this call returns the main window itself, so the next check proves that a
  // dialog appeared.
  HWND window = ::GetLastActivePopup(main.GetSafeHwnd());
  ASSERT_NE(window, main.GetSafeHwnd());
  // Yields just a CWnd already attached to the handle, never a temporary wrapper, so the cast
  // tests the dialog's real class.
  auto* dialog = dynamic_cast<CPortionedTodoFeedBackDlg*>(CWnd::FromHandlePermanent(window));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetTemplateId(), static_cast<UINT>(IDD_PROGRESS_MESSAGE));
  EXPECT_EQ(TextOf(::GetDlgItem(window, IDC_PROGRESS_TEXT1)), std::wstring(title));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(window, IDCANCEL)));
  EXPECT_FALSE(::IsWindowEnabled(main.GetSafeHwnd()));
  // The bar shows the elapsed share; above 100 it stays full.
  EXPECT_FALSE(ui->UpdateFeedback(token, 37));
  EXPECT_EQ(dialog->GetPeakMeterCtrl(IDC_TOTAL_PROGRESS)->GetLevel(0), 37.0f);
  EXPECT_FALSE(ui->UpdateFeedback(token, 140));
  EXPECT_EQ(dialog->GetPeakMeterCtrl(IDC_TOTAL_PROGRESS)->GetLevel(0), 100.0f);
  CProgressManager* manager = CProgressManager::GetInstance();
  EXPECT_EQ(manager->GetCurrent(), dialog->GetProgressElement());
  manager->AbortCurrent();
  // The return value is the cancel answer: false for both updates before the abort, true from here
  // on.
  EXPECT_TRUE(ui->UpdateFeedback(token, 40));
  ui->DestroyFeedback(token);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
  EXPECT_EQ(manager->GetCount(), 0u);
}

TEST_F(PortionedWorkTest, AModelessFeedbackLeavesTheMainWindowEnabled) {
  IWaitFeedbackUI* ui = GetPortionedWorkFeedbackUI();
  void* token = ui->ShowFeedback(L"Warten", 0, false);
  ASSERT_NE(token, nullptr);
  // The third argument of ShowFeedback decides this: true disabled the main window in the test
  // above, false leaves it usable.
  EXPECT_TRUE(::IsWindowEnabled(main.GetSafeHwnd()));
  ui->DestroyFeedback(token);
  EXPECT_EQ(CProgressManager::GetInstance()->GetCount(), 0u);
}

}  // namespace
