#pragma once
// What the tests of the application's small dialogs share: the message-box
// tests' application object, scripted main window and clicks, started once
// per case with the skinned controls registered with the designer.

#include <gtest/gtest.h>

#include "appgui/tests/InfoDlgTestSupport.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace appdlg_test {

using namespace infodlg_test;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    App();
    RegisterSkinnedControlsWithDesigner();
    ASSERT_TRUE(main.Make());
    App().m_pMainWnd = &main;
  }
  void TearDown() override {
    App().m_pMainWnd = nullptr;
    if (main.GetSafeHwnd() != nullptr) main.DestroyWindow();
    Pump();
  }
  COVGUIUtils utils;
  MainWindow main;
};

}  // namespace appdlg_test
