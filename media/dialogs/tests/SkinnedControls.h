#pragma once
// The test programs set up what the program sets up at start for skinned
// dialogs: the framework's services (the option-name table the control
// templates are read with) and the skinned controls the dialog-layout files
// name, so that the layouts skin the dialogs' buttons, edits and statics.
#include <gtest/gtest.h>

#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace mediadialogs_test {

class SkinnedControlsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    m_utils = new COVGUIUtils();
    RegisterSkinnedControlsWithDesigner();
  }
  void TearDown() override {
    delete m_utils;
    m_utils = nullptr;
  }

 private:
  COVGUIUtils* m_utils = nullptr;
};

inline const bool g_skinnedControls =
    (::testing::AddGlobalTestEnvironment(new SkinnedControlsEnvironment), true);

}  // namespace mediadialogs_test
