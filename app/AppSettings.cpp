// The application object's settings: loaded once at start-up, written once
// when the main loop ends. The all-users program ini holds them, except the
// skin folder and the programs the user runs ("ExternalProgramName",
// "ExternalAVIEncoder-Path"), which come from the user's own file only:
// another local user must not choose what this user's program starts.

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "app/AppSettings.h"
#include "app/JorvoConfigIni.h"
#include "app/Raradado.h"
#include "app/detail/AppStrings.h"
#include "app/PathInfo.h"
#include "appgui/InformationDlg.h"
#include "appgui/JorvoDialog.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "foundation/DynamicRegistry.h"
#include "foundation/UTLog.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/user/Window.h"
#include "skin/drawing/GUIUtils.h"
#include "visuals/pictures/FastMem.h"

namespace {

COVIniFile CommonIni() { return OvConfigurationManager::GetInstance()->OpenCommonProgramIni(); }
COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

struct IntRow {
  const wchar_t* section;
  const wchar_t* key;
  int CAppSettings::*field;
};
struct UIntRow {
  const wchar_t* section;
  const wchar_t* key;
  unsigned CAppSettings::*field;
};
struct TextRow {
  const wchar_t* section;
  const wchar_t* key;
  std::wstring CAppSettings::*field;
};

// Integers read and written as they stand; their defaults are the fields'
// initial values.
const IntRow kIntRows[] = {
    {L"Keyboard", L"KeybVelocity", &CAppSettings::keybVelocity},
    {L"Keyboard", L"KeybMIDIInKanal", &CAppSettings::keybMidiInChannel},
    {L"Keyboard", L"KeybOktave", &CAppSettings::keybOctave},
    {L"Keyboard", L"TriggerTime", &CAppSettings::triggerTime},
    {L"Setup", L"Intel_PIII", &CAppSettings::intelPIII},
    {L"Setup", L"Intel_PIV", &CAppSettings::intelPIV},
    {L"Setup", L"Timebase", &CAppSettings::timebase},
    {L"AudioFileManager", L"SeekFloppyOnStart", &CAppSettings::seekFloppyOnStart},
    {L"Setup", L"MultiMonitorSupport", &CAppSettings::multiMonitorSupport},
    {L"Setup", L"UseAutomaticResolution", &CAppSettings::useAutomaticResolution},
    {L"VideoCapture", L"VidCapDriver", &CAppSettings::vidCapDriver},
    {L"Setup", L"EnableAnimatedControls", &CAppSettings::enableAnimatedControls},
    {L"DiscLookup", L"EnableFreedbOrg", &CAppSettings::enableFreedbOrg},
    {L"DiscLookup", L"FreedbPort", &CAppSettings::freedbPort},
    {L"DiscLookup", L"EnableAutomaticCDDB", &CAppSettings::enableAutomaticCDDB},
    {L"DiscLookup", L"FreedbConnTimeOut", &CAppSettings::freedbConnTimeOut},
    {L"Setup", L"UseDirectShowVideo", &CAppSettings::useDirectShowVideo},
    {L"Setup", L"Force320x240", &CAppSettings::force320x240},
    {L"OVDB", L"UseRecovery", &CAppSettings::useRecovery},
    {L"OVDB", L"AutoUpdateOVDB", &CAppSettings::autoUpdateOVDB},
    {L"Setup", L"EnableVideoReadBuffer", &CAppSettings::enableVideoReadBuffer},
    {L"Setup", L"VideoFillThreadPriority", &CAppSettings::videoFillThreadPriority},
    {L"Setup", L"VideoReadBuffersize", &CAppSettings::videoReadBufferSize},
    {L"Setup", L"DeInterlaceVideo", &CAppSettings::deInterlaceVideo},
    {L"Slideshow", L"Loop", &CAppSettings::slideshowLoop},
    {L"Setup", L"DDExclSurfaceWidth", &CAppSettings::ddExclSurfaceWidth},
    {L"Setup", L"DDExclSurfaceHeight", &CAppSettings::ddExclSurfaceHeight},
    {L"Setup", L"DDExclSurfaceBpp", &CAppSettings::ddExclSurfaceBpp},
    {L"Setup", L"UseWindowsResolution", &CAppSettings::useWindowsResolution},
    {L"Setup", L"DSCorrectAspectRatio", &CAppSettings::dsCorrectAspectRatio},
    {L"Setup", L"VideoMonitorSizeState", &CAppSettings::videoMonitorSizeState},
    {L"Slideshow", L"DDBpp", &CAppSettings::slideshowBpp},
    {L"Slideshow", L"UseWindowsResolution", &CAppSettings::slideshowUseWindowsResolution},
    {L"VideoMonitor", L"VidMonState", &CAppSettings::vidMonState},
    {L"Video", L"MasterGamma", &CAppSettings::masterGamma},
    {L"Common", L"WriteID3V1", &CAppSettings::writeID3V1},
    {L"Common", L"WriteID3V2", &CAppSettings::writeID3V2},
    {L"Portable", L"UseEnumDevice1", &CAppSettings::useEnumDevice1},
    {L"VideoEngine", L"FixedRatioMode", &CAppSettings::fixedRatioMode},
    {L"VideoMonitor", L"UserDefVidMonWidth", &CAppSettings::userDefVidMonWidth},
    {L"VideoMonitor", L"UserDefVidMonHeight", &CAppSettings::userDefVidMonHeight},
    {L"JpxToAll", L"TxtFx", &CAppSettings::jpxTxtFx},
    {L"JpxToAll", L"Rotation", &CAppSettings::jpxRotation},
    {L"JpxToAll", L"Crop", &CAppSettings::jpxCrop},
    {L"JpxToAll", L"PaletteFX", &CAppSettings::jpxPaletteFx},
    {L"JpxToAll", L"AutoFX", &CAppSettings::jpxAutoFx},
    {L"JpxToAll", L"BlurSharp", &CAppSettings::jpxBlurSharp},
    {L"Setup", L"FullscreenToolbarShown", &CAppSettings::fullscreenToolbarShown},
};

const UIntRow kUIntRows[] = {
    {L"DSound", L"MaxSampleTime", &CAppSettings::maxSampleTime},
    {L"Setup", L"PreferredDVResolution", &CAppSettings::preferredDVResolution},
    {L"Video", L"StretchSmallImages", &CAppSettings::stretchSmallImages},
    {L"Video", L"SaveJpxInfo", &CAppSettings::saveJpxInfo},
    {L"Video", L"SaveEXIFInfo", &CAppSettings::saveExifInfo},
};

const TextRow kTextRows[] = {
    {L"DiscLookup", L"FreedbServer", &CAppSettings::freedbServer},
    {L"DiscLookup", L"ClientHost", &CAppSettings::clientHost},
    {L"DiscLookup", L"ClientUser", &CAppSettings::clientUser},
    {L"DiscLookup", L"ClientEmail", &CAppSettings::clientEmail},
    {L"Setup", L"DDDeviceGUID", &CAppSettings::ddDeviceGuid},
    {L"Slideshow", L"DDDeviceGUID", &CAppSettings::slideshowDeviceGuid},
};

struct DacRow {
  const wchar_t* key;
  int CDacDriveSettings::*field;
};
const DacRow kDacRows[] = {
    {L"lazyCheck", &CDacDriveSettings::lazyCheck},     {L"maxSektors", &CDacDriveSettings::maxSectors},
    {L"syncSectors", &CDacDriveSettings::syncSectors}, {L"mode", &CDacDriveSettings::mode},
    {L"speed", &CDacDriveSettings::speed},             {L"da_test", &CDacDriveSettings::daTest},
    {L"SpinUpMode", &CDacDriveSettings::spinUpMode},   {L"SpinUpTime", &CDacDriveSettings::spinUpTime},
    {L"useLastReadable", &CDacDriveSettings::useLastReadable},
    {L"useC2", &CDacDriveSettings::useC2},             {L"spinDown", &CDacDriveSettings::spinDown},
    {L"useParanoid", &CDacDriveSettings::useParanoid}, {L"minParanoid", &CDacDriveSettings::minParanoid},
    {L"maxParanoid", &CDacDriveSettings::maxParanoid}, {L"CDText", &CDacDriveSettings::cdText},
    {L"StandardToc", &CDacDriveSettings::standardToc}, {L"ExtendedTOCFormat", &CDacDriveSettings::extendedTocFormat},
};

std::wstring ReadText(COVIniFile& ini, const wchar_t* section, const wchar_t* key, const std::wstring& def) {
  return static_cast<const wchar_t*>(ini.GetString(section, key, def.c_str()));
}

void DesktopSize(int& width, int& height) {
  width = 640;
  height = 480;
  HWND desktop = GetDesktopWindow();
  RECT area{};
  if (desktop != nullptr && GetClientRect(desktop, &area) && area.right > area.left && area.bottom > area.top) {
    width = area.right - area.left;
    height = area.bottom - area.top;
  }
}

// At most 260 characters; a trailing backslash when it still fits.
std::wstring NormaliseSkinFolder(std::wstring folder) {
  if (folder.size() > MAX_PATH) folder.resize(MAX_PATH);
  if (!folder.empty() && folder.back() != L'\\' && folder.size() + 1 < MAX_PATH) folder += L'\\';
  return folder;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

int RoundFileBufferSize(int bytes) {
  const int rounded = bytes / 32768 * 32768;
  return rounded < 32768 ? 32768 : rounded;
}

unsigned ClampNavigatorList(unsigned value) {
  if (value == 2952 || value < 2950 || value > 2978) return 2951;
  return value;
}

unsigned ClampBrowseList(unsigned value) { return value < 2950 || value > 2978 ? 2950 : value; }

void CRaradaDoApp::LoadDSoundSettings() {
  COVIniFile common = CommonIni();
  CAppSettings& s = m_settings;
  s.dsBufferSize = common.GetInt(L"DSound", L"DSBufferSize", 352800);
  s.dsWriteLenFast = common.GetInt(L"DSound", L"DSWriteLen_Fast", s.dsBufferSize / 4);
  s.playUnits = common.GetInt(L"DSound", L"AnzPlayUnits", 1);
  s.fileBufferSize = RoundFileBufferSize(common.GetInt(L"DSound", L"FileBufferSize", 262144));
}

void CRaradaDoApp::LoadSettings() {
  CAppSettings& s = m_settings;
  COVIniFile common = CommonIni();
  COVIniFile user = UserIni();
  for (const IntRow& row : kIntRows) s.*row.field = common.GetInt(row.section, row.key, s.*row.field);
  for (const UIntRow& row : kUIntRows) s.*row.field = common.GetUInt(row.section, row.key, s.*row.field);
  for (const TextRow& row : kTextRows) s.*row.field = ReadText(common, row.section, row.key, s.*row.field);
  LoadDSoundSettings();
  // The vector paths of the fast memory helpers follow the two settings.
  ApplyProcessorSettings(s.intelPIII, s.intelPIV);

  s.externalAviEncoderPath = ReadText(user, L"Path", L"ExternalAVIEncoder-Path", L"C:\\");
  if (s.externalAviEncoderPath.empty()) s.externalAviEncoderPath = L"C:\\";
  // The wave editor's own registration comes with the registry handler; until
  // then its default lies beside the program.
  const std::wstring editor = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Mevrix\\Mevrix.exe"));
  s.externalProgramName = ReadText(user, L"Path", L"ExternalProgramName", editor);

  EnableAnimatedControls(s.enableAnimatedControls != 0);
  for (int slot = 0; slot < 4; ++slot) {
    wchar_t section[16];
    swprintf(section, 16, L"DAC_DRIVE%d", slot);
    CDacDriveSettings& drive = s.dacDrives[slot];
    drive.driveNumber = static_cast<unsigned char>(common.GetInt(section, L"drivenum", drive.driveNumber));
    for (const DacRow& row : kDacRows) drive.*row.field = common.GetInt(section, row.key, drive.*row.field);
  }
  s.noPerformanceCounter = common.GetInt(L"TroubleShooting", L"NoPerformanceCounter", 0) == 1 ? 1 : 0;
  s.avoidVideoSeeking = false;

  int desktopWidth = 640, desktopHeight = 480;
  DesktopSize(desktopWidth, desktopHeight);
  s.videoMonitorMaxWidth = std::min(common.GetInt(L"Videomonitor", L"MaxWidth", 320), desktopWidth);
  s.videoMonitorMaxHeight = std::min(common.GetInt(L"Videomonitor", L"MaxHeight", 240), desktopHeight);
  s.slideshowWidth = common.GetInt(L"Slideshow", L"DDWidth", desktopWidth);
  s.slideshowHeight = common.GetInt(L"Slideshow", L"DDHeight", desktopHeight);
  s.slideshow.Load(common, L"Slideshow");

  s.navigatorList = ClampNavigatorList(common.GetUInt(L"Explorer", L"NavigatorList", 2951));
  s.browseList = ClampBrowseList(common.GetUInt(L"Explorer", L"BrowseList", 2950));
  s.selHelp = 0;
  if (s.currentPortableDevice.empty())
    s.currentPortableDevice = ReadText(common, L"Portable", L"CurrentDevice", L"-- no device --");
  s.convertOVCacheFiles = common.GetInt(L"CACHE", L"ConvertOVCacheFiles", 1);

  const std::wstring redEye = ReadText(common, L"VideoEngine", L"LastRedEyeRect", L"NotFound");
  int rect[4] = {};
  if (swscanf(redEye.c_str(), L"%i,%i,%i,%i", &rect[0], &rect[1], &rect[2], &rect[3]) == 4)
    for (int i = 0; i < 4; ++i) s.lastRedEyeRect[i] = rect[i];

  // The skin folder: the user's choice, else the skin the installation
  // names, else the default skin beside the program.
  s.skinFolder = NormaliseSkinFolder(ReadText(user, L"Path", L"Skin-Path", L""));
  if (s.skinFolder.empty()) {
    ScanSkins();
    const int wanted = GetInstallConfig().File().GetInt(L"install", L"skin", 1);
    for (const CPathInfo* skin : m_skins) {
      if (skin->installIndex == wanted && !skin->folder.empty()) {
        s.skinFolder = NormaliseSkinFolder(skin->folder);
        break;
      }
    }
    if (s.skinFolder.empty()) s.skinFolder = GetSkinPath();
  }
  CDynamicRegistryBase::LoadAll();
}

bool CRaradaDoApp::SaveSettings() {
  const CAppSettings& s = m_settings;
  COVIniFile common = CommonIni();
  COVIniFile user = UserIni();
  bool written = true;
  auto write = [&written](bool ok) { written = ok && written; };
  for (const IntRow& row : kIntRows) {
    // The framework's switch holds the live value.
    const int value = row.field == &CAppSettings::enableAnimatedControls ? (AreAnimatedControlsEnabled() ? 1 : 0)
                                                                         : s.*row.field;
    write(common.WriteInt(row.section, row.key, value));
  }
  for (const UIntRow& row : kUIntRows) write(common.WriteUInt(row.section, row.key, s.*row.field));
  for (const TextRow& row : kTextRows) write(common.WriteString(row.section, row.key, (s.*row.field).c_str()));
  write(common.WriteInt(L"DSound", L"DSBufferSize", s.dsBufferSize));
  write(common.WriteInt(L"DSound", L"DSWriteLen_Fast", s.dsWriteLenFast));
  write(common.WriteInt(L"DSound", L"FileBufferSize", s.fileBufferSize));
  write(common.WriteInt(L"DSound", L"AnzPlayUnits", s.playUnits));
  for (int slot = 0; slot < 4; ++slot) {
    wchar_t section[16];
    swprintf(section, 16, L"DAC_DRIVE%d", slot);
    const CDacDriveSettings& drive = s.dacDrives[slot];
    write(common.WriteInt(section, L"drivenum", drive.driveNumber));
    for (const DacRow& row : kDacRows) write(common.WriteInt(section, row.key, drive.*row.field));
  }
  write(common.WriteInt(L"Joystick", L"mode", s.joystickMode));
  write(common.WriteInt(L"Joystick", L"preset", s.joystickPreset));
  write(common.WriteInt(L"Joystick", L"pollTime", s.joystickPollTime));
  write(common.WriteInt(L"Joystick", L"YPosThreshold", s.joystickYPosThreshold));
  write(common.WriteInt(L"TroubleShooting", L"NoPerformanceCounter", s.noPerformanceCounter == 1 ? 1 : 0));
  write(common.WriteInt(L"Videomonitor", L"MaxWidth", s.videoMonitorMaxWidth));
  write(common.WriteInt(L"Videomonitor", L"MaxHeight", s.videoMonitorMaxHeight));
  write(common.WriteInt(L"Slideshow", L"DDWidth", s.slideshowWidth));
  write(common.WriteInt(L"Slideshow", L"DDHeight", s.slideshowHeight));
  s.slideshow.Save(common, L"Slideshow");
  write(common.WriteUInt(L"Explorer", L"SelHelp", s.selHelp));
  write(common.WriteUInt(L"Explorer", L"NavigatorList", s.navigatorList));
  write(common.WriteUInt(L"Explorer", L"BrowseList", s.browseList));
  write(common.WriteUInt(L"Explorer", L"BrowseListSub", s.browseListSub));
  write(common.WriteString(L"Portable", L"CurrentDevice", s.currentPortableDevice.c_str()));
  // The first-start reset runs once per installed build.
  write(common.WriteUInt(L"FirstStart", L"BuildCount", kBuildCount));
  wchar_t rect[64];
  swprintf(rect, 64, L"%i,%i,%i,%i", s.lastRedEyeRect[0], s.lastRedEyeRect[1], s.lastRedEyeRect[2],
           s.lastRedEyeRect[3]);
  write(common.WriteString(L"VideoEngine", L"LastRedEyeRect", rect));

  write(user.WriteString(L"Path", L"ExternalAVIEncoder-Path", s.externalAviEncoderPath.c_str()));
  if (!s.externalProgramName.empty())
    write(user.WriteString(L"Path", L"ExternalProgramName", s.externalProgramName.c_str()));
  if (!s.skinFolder.empty()) write(user.WriteString(L"Path", L"Skin-Path", s.skinFolder.c_str()));
  write(common.Save());
  write(user.Save());
  CBaseInformationDlg<>::SaveStoredAnswers();
  CDynamicRegistryBase::StoreAll();
  if (!written) {
    // A file that refused the save (read-only, full disc) loses this run's
    // changes: say so instead of pretending they were kept.
    UTLogScope scope(kUTLogChannelApplication, L"Application", L"CRaradaDoApp::SaveSettings()", nullptr);
    UTLogPrintf(scope, L"%s", L"The settings could not be saved");
    std::fprintf(stderr, "sonvera: the settings could not be saved\n");
  }
  return written;
}

bool CRaradaDoApp::SelectSkinFolder(const wchar_t* folder) {
  std::wstring candidate = folder != nullptr && *folder != 0 ? NormaliseSkinFolder(folder) : GetSkinPath();
  if (!FileExists(candidate + L"Surface.ini")) {
    candidate = GetSkinPath();
    m_settings.skinFolder = candidate;
    if (!FileExists(candidate + L"Surface.ini")) {
      OvOSAL::OvString text;
      text.Format(static_cast<const wchar_t*>(app_detail::LoadAppString(app_detail::eStrSurfaceMissing)),
                  static_cast<const wchar_t*>(GetProgramText()));
      DoMessageBox(text, MB_OK | MB_ICONERROR, 0);
      return false;
    }
  }
  m_settings.skinFolder = candidate;
  // The windows read their layouts and pictures from the chosen skin.
  SetCurrentSkinFolder(candidate.c_str());
  // The video backgrounds of the skin belong to the video monitor, which
  // loads them itself once it exists.
  LogNotAvailable(L"Video backgrounds");
  return true;
}
