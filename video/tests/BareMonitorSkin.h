#pragma once
// Tests of the monitor's bare window: while the object lives the current
// skin is a folder whose Surface.ini has an empty "VIDEOMONITOR" section and
// no "videobg1.jpg", so the window is the picture area alone whatever the
// program's own skin frames it with.

#include <fstream>
#include <string>

#include "appgui/JorvoDialog.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"

struct SBareMonitorSkin {
  SBareMonitorSkin() : before(static_cast<const wchar_t*>(GetSkinSubPath(nullptr))) {
    const std::string folder = sonvera::testing::TestRoot() + "/monitor-skin-bare";
    sonvera::testing::RunTool({"mkdir", "-p", folder});
    std::ofstream(folder + "/Surface.ini") << "[VIDEOMONITOR]\r\n";
    SetCurrentSkinFolder((sonvera::win32::HostToMappedPath(folder) + L"\\").c_str());
  }
  ~SBareMonitorSkin() { SetCurrentSkinFolder(before.c_str()); }
  SBareMonitorSkin(const SBareMonitorSkin&) = delete;
  SBareMonitorSkin& operator=(const SBareMonitorSkin&) = delete;
  std::wstring before;
};
