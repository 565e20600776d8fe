#pragma once
// The application object's own settings: plain fields, loaded once at
// start-up (CRaradaDoApp::LoadSettings) and written once when the main loop
// ends (CRaradaDoApp::SaveSettings). Between the two the fields are the live
// values that the options pages and the engines read and change.

#include <string>

#include "disc/DacSettingsSlot.h"
#include "visuals/pictures/SlideShowParameter.h"

// One drive slot of digital audio extraction ("DAC_DRIVE0" to "DAC_DRIVE3"):
// the CD drive manager reads and fills these very slots.
using CDacDriveSettings = CDacSettingsSlot;

struct CAppSettings {
  // "Keyboard"
  int keybVelocity = 127, keybMidiInChannel = 0, keybOctave = 2, triggerTime = 300;
  // "DSound"
  int dsBufferSize = 352800, dsWriteLenFast = 352800 / 4, fileBufferSize = 262144, playUnits = 1;
  unsigned maxSampleTime = 15000;
  // "Path" (the two programs to run come from the user's own file)
  std::wstring externalAviEncoderPath = L"C:\\";
  std::wstring externalProgramName;
  std::wstring skinFolder;  // "Skin-Path", per-user file
  // "Setup"
  int intelPIII = 1, intelPIV = 1, timebase = 2, multiMonitorSupport = 0, useAutomaticResolution = 1,
      enableAnimatedControls = 1, useDirectShowVideo = 1, force320x240 = 0, enableVideoReadBuffer = 1,
      videoFillThreadPriority = -1, videoReadBufferSize = 10, deInterlaceVideo = 1;
  bool avoidVideoSeeking = false;
  std::wstring ddDeviceGuid;
  int ddExclSurfaceWidth = 320, ddExclSurfaceHeight = 240, ddExclSurfaceBpp = 24, useWindowsResolution = 0,
      dsCorrectAspectRatio = 1, videoMonitorSizeState = 1, fullscreenToolbarShown = 0;
  unsigned preferredDVResolution = 0;
  // "Slideshow"
  int slideshowLoop = 1;
  std::wstring slideshowDeviceGuid;
  int slideshowWidth = 640, slideshowHeight = 480, slideshowBpp = 24, slideshowUseWindowsResolution = 1;
  // The slide show's fade, proportions, crossfade and display time.
  CSlideshowParameter slideshow;
  // Video sections
  int videoMonitorMaxWidth = 320, videoMonitorMaxHeight = 240, vidMonState = 2, userDefVidMonWidth = 800,
      userDefVidMonHeight = 600, fixedRatioMode = 0, masterGamma = 0, vidCapDriver = 0;
  int lastRedEyeRect[4] = {0, 0, 0, 0};
  unsigned stretchSmallImages = 1, saveJpxInfo = 1, saveExifInfo = 0;
  // "JpxToAll"
  int jpxTxtFx = 0, jpxRotation = 0, jpxCrop = 0, jpxPaletteFx = 1, jpxAutoFx = 1, jpxBlurSharp = 0;
  // "DiscLookup"; the client's host and user name are sent to the service
  // only when the user entered them.
  int enableFreedbOrg = 1, freedbPort = 8880, enableAutomaticCDDB = 0, freedbConnTimeOut = 2000;
  std::wstring freedbServer = L"gnudb.gnudb.org";
  std::wstring clientHost, clientUser;
  std::wstring clientEmail = L"sonvera@localhost";
  // Others
  int seekFloppyOnStart = 0, useRecovery = 1, autoUpdateOVDB = 1, noPerformanceCounter = 0;
  unsigned navigatorList = 2951, browseList = 2950, browseListSub = 0, selHelp = 0;
  int writeID3V1 = 1, writeID3V2 = 1;
  std::wstring currentPortableDevice;
  int useEnumDevice1 = 0, convertOVCacheFiles = 1;
  CDacDriveSettings dacDrives[4];
  // "Joystick": written only.
  int joystickMode = 0, joystickPreset = 0, joystickPollTime = 0, joystickYPosThreshold = 0;
};

// "FileBufferSize": a multiple of 32768, at least 32768.
int RoundFileBufferSize(int bytes);
// "NavigatorList" and "BrowseList" kept within the tab views 2950 to 2978.
unsigned ClampNavigatorList(unsigned value);
unsigned ClampBrowseList(unsigned value);
