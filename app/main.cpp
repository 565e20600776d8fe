// Entry point of the program. The application object and its start-up
// order grow here as the subsystems under it are built.

#include <cstdio>
#include <clocale>
#include <cstring>

#include "appgui/WriteBackMessages.h"
#include "appgui/WriteProtHandlerJorvoUI.h"
#include "conversion/WriteBackEditors.h"
#include "database/DBDesign.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/base/HostDirs.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/SplashScreen.h"

int main(int argc, char** argv) {
  // The runtime's case mapping and collation follow the user's locale, as
  // the Windows runtime does once a program sets it.
  std::setlocale(LC_ALL, "");
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("sonvera %s\n", SONVERA_VERSION);
      return 0;
    }
  }
  using namespace sonvera::win32;
  if (!EnsureHostDir(HostConfigDir()) || !EnsureHostDir(HostSystemDriveDir())) {
    std::fprintf(stderr, "sonvera: cannot create its folders under %s\n", HostDataDir().c_str());
    return 1;
  }
  // What the layers below the application expect to be set up once: the
  // library's schema for the engine, the FLAC and Windows Media editors for
  // the tag write-back of the media model, the skinned control classes for
  // the dialog designer.
  ovdba::InstallDBDesign();
  conversion::RegisterWriteBackTagEditors();
  // The write-protection questions of the tag write-back are asked with the
  // program's message box, and the library's messages of a write-back of
  // several files are shown in one summary, as long as the program runs.
  static CWriteProtHandlerJorvoUI writeProtPrompt;
  CWriteContentInfo::RegisterPrompt(&writeProtPrompt);
  CWriteContentInfo::SetMessagesFactory(&CFileInfoMessagesJorvo::Create);
  struct PromptRegistration {
    ~PromptRegistration() {
      CWriteContentInfo::SetMessagesFactory(nullptr);
      CWriteContentInfo::UnregisterPrompt(&writeProtPrompt);
    }
  } promptRegistration;
  // The skinned framework's process-wide services (the name table of the
  // skin and layout files, the interface timers) live as long as the
  // program; the skinned controls that dialog-layout files may name.
  COVGUIUtils guiUtils;
  RegisterSkinnedControlsWithDesigner();
  // The start-up splash is made on its own thread by the threaded-dialog
  // factory this installs.
  RegisterSplashScreenDialog(1200);
  std::printf("sonvera %s\nprogram folder: %s\nconfiguration: %s\n", SONVERA_VERSION, HostProgramDir().c_str(),
              HostConfigDir().c_str());
  std::printf("The main window is not built yet; nothing more to start.\n");
  return 0;
}
