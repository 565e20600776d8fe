/*
 * Runs the options as one modal property sheet and moves the values between the application and
 * the pages. ShowOptions collects folders, devices and engine access into a COptionsTarget and
 * passes it to RunOptionsSheet, which builds the pages, lets Fill copy the values into their
 * members and shows the sheet. After OK, Apply takes the opposite way: members go to the settings,
 * the user's ini and the running audio engine. Fill and Apply are counterparts, so a new option
 * normally needs a line in both. ShowOptions finally has the application read its folders again if
 * one changed.
 */
#include "app/OptionsSheet.h"

#include <memory>

#include "app/RegistryHandler.h"

#include <memory>

#include "app/AppServices.h"
#include "app/OptionsPages.h"
#include "disc/PropPageDAC.h"
#include "disc/PropPageFreedb.h"
#include "app/Raradado.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "config/SettingsPlayer.h"
#include "platform/win32/user/Cursor.h"
#include "webradio/ui/WebRadioOptionDlg.h"

// Without an entry here OnActivate and OnDestroy would not be called, as they are bound by message
// and not by virtual call.
BEGIN_MESSAGE_MAP(COptiPropSheet, CPropertySheet)
  ON_WM_ACTIVATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

COptiPropSheet::COptiPropSheet() : CPropertySheet(kStrCaption, nullptr, 0) { RegisterOptionsResources(); }

// The base class goes first, since it sets up the sheet's window and pages. Returning TRUE leaves
// the initial focus to the dialog manager.
BOOL COptiPropSheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  CString caption;
  // The sheet is constructed with kStrCaption and renamed here, so the user reads "Optionen" and
  // not "Eigenschaftskartei".
  caption.LoadString(kStrOptions);
  SetWindowText(caption);
  ::ShowCursor(TRUE);
  // Counts openings, so nothing takes it back when the sheet closes.
  ++g_crmMODULES_OptionsOpen;
  return TRUE;
}

// Puts the title back on every activation or deactivation, in case it was changed since
// OnInitDialog.
void COptiPropSheet::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CPropertySheet::OnActivate(state, other, minimized);
  CString caption, shown;
  caption.LoadString(kStrOptions);
  GetWindowText(shown);
  // Setting the same title again would reach the window manager (and come
  // back as another activation) for nothing.
  if (shown != caption) SetWindowText(caption);
}

// ShowCursor works on a counter and not on a switch: the cursor is visible while the count is at
// least 0. Each opening adds one and each closing takes one away; without the pair the count would
// drift with every use of the sheet.
void COptiPropSheet::OnDestroy() {
  // Balances the ShowCursor of OnInitDialog.
  ::ShowCursor(FALSE);
  CPropertySheet::OnDestroy();
}

namespace {

// The pages the opener builds, in the order of construction.
struct Pages {
  // `target.audio` may be null and is handed to the audio page as it is. The members are built in
  // the order of their declaration, whatever the initializer list says.
  explicit Pages(COptionsTarget& target)
      : ds(target.audio) {
    // Version 14, the default of COptionsTarget, gives the new page; 9 or less gives the old one.
    if (target.windowsVersion > 9) newFileTypes = std::make_unique<CPropPage_NewFileTypes>(target.fileTypes, target.windowsVersion);
    else fileTypes = std::make_unique<CPropPage_FileTypes>(target.fileTypes);
  }
  CPropPage_Common common;
  CPropPage_Explorer explorer;
  // Exactly one of these two pointers is set after construction. Code that uses a file-type page
  // has to test which.
  std::unique_ptr<CPropPage_NewFileTypes> newFileTypes;
  std::unique_ptr<CPropPage_FileTypes> fileTypes;
  CPropPage_Path path;
  CPropPage_DS ds;
  CPropPage_Intel intel;
  CPropPage_Database database;
  CPropPage_DAC dac;
  CPropertyPageFreedb2 freedb;
  CWebRadioOptionDlg webradio;
  // Storage for the device ids that the audio page only points to. Fill sets those pointers into
  // this object, so Pages has to stay where it is until Apply has run.
  GUID master{}, headphone{};
};

// Must run before the sheet is shown, because the pages take their controls' contents from the
// members. It expects `target.settings` to be set, which RunOptionsSheet has checked. It changes
// nothing outside the pages.
void Fill(Pages& p, const COptionsTarget& target) {
  const CAppSettings& s = *target.settings;
  p.common.m_bpmMarkers = g_regSetup_ShowBPMMarker != 0;
  p.common.m_functionKeyTips = g_regCOMMON_CtrlButtonToolTips != 0;
  p.common.m_encoderDialog = g_regENCODE_LastDlgMode != 0;
  p.common.m_fastCoverTips = g_regcommon_SpeedCoverTip != 0;
  p.common.m_titleInCoverTips = g_regcommon_TextInSpeedCoverTip != 0;
  p.common.m_tipOfTheDay = g_regCOMMON_TippOfTheDayDialog != 0;

  p.explorer.m_titleInfoAsNames = g_regSetup_ShowID3TagExplorer != 0;
  p.explorer.m_nonExifThumbnails = g_regSetup_ShowNonExifThumbnails != 0;
  p.explorer.m_showParentItem = g_regExplorer_ShowParentDirItem == eShowParentItemYes;

  p.path.m_playlists = target.libraryFolder.c_str();
  p.path.m_audio = target.musicFolder.c_str();
  p.path.m_photos = target.photosFolder.c_str();
  p.path.m_videos = target.videosFolder.c_str();
  p.path.m_temp = target.tempFolder.c_str();
  p.path.m_sync = static_cast<const wchar_t*>(g_regSetup_GlobalSyncDirPath);
  p.path.m_conversion = static_cast<const wchar_t*>(g_regENCODE_AudioConversionPath);

  // A null pointer tells the page that the output uses the default device, so an all-zero id is
  // not needed as a marker.
  p.master = target.masterDevice;
  p.headphone = target.headphoneDevice;
  p.ds.m_masterDevice = target.hasMasterDevice ? &p.master : nullptr;
  p.ds.m_headphoneDevice = target.hasHeadphoneDevice ? &p.headphone : nullptr;
  // Only bit 2 counts: a time base of 2 or 3 checks the box, 1 does not. Apply writes back plain 2
  // or 1, so a stored 3 becomes 2 after OK.
  p.ds.m_syncMidi = (s.timebase & 2) != 0;
  // The running engine's file buffer; the stored one without an engine.
  p.ds.m_fileBufferSize =
      target.audio != nullptr ? target.audio->GetFileBufferSize() : static_cast<unsigned>(s.fileBufferSize);
  p.ds.m_bufferSize = s.dsBufferSize;
  p.ds.m_writeLength = s.dsWriteLenFast;

  p.intel.LoadFrom(s);
  p.database.LoadFrom(s);

  // The page mixes two sources: server, timeout and client data are application fields, the proxy
  // values are global settings objects. Apply writes each back to where it came from.
  p.freedb.m_server = s.freedbServer.c_str();
  p.freedb.m_port = s.freedbPort;
  p.freedb.m_timeout = s.freedbConnTimeOut;
  p.freedb.m_clientUser = s.clientUser.c_str();
  p.freedb.m_clientHost = s.clientHost.c_str();
  p.freedb.m_clientEmail = s.clientEmail.c_str();
  p.freedb.m_automaticLookup = s.enableAutomaticCDDB != 0;
  p.freedb.m_enableFreedbOrg = s.enableFreedbOrg;
  p.freedb.m_useProxy = g_regProxy_Use != 0;
  p.freedb.m_proxyFromBrowser = g_regProxy_IE != 0;
  p.freedb.m_proxyAddress = static_cast<const wchar_t*>(g_regProxy_Adress);
  p.freedb.m_proxyPort = g_regProxy_Port;
}

// Stores a value and tells the listeners, but only if it differs. The assignment comes before
// FireChanged so that a listener reading the setting finds the new value.
template <class Setting>
void SetListened(Setting& setting, int value) {
  if (static_cast<int>(setting) == value) return;
  setting = value;
  setting.FireChanged(&setting);
}

// The folder of `key` in section "Path" of the user's program ini, when it
// changed.
bool StoreFolder(COVIniFile& user, const wchar_t* key, std::wstring& field, const CString& folder) {
  const std::wstring value = static_cast<const wchar_t*>(folder);
  // An unchanged folder is not written, so merely pressing OK adds no entry to the ini.
  if (value == field) return false;
  field = value;
  // This changes the opened ini object only; Apply saves it once after all folders.
  user.WriteString(L"Path", key, value.c_str());
  return true;
}

// Writes everything the pages hold, and is called only after IDOK. Plain settings are assigned
// directly; those with listeners are compared first, so that nobody is notified without a change.
void Apply(Pages& p, COptionsTarget& target) {
  CAppSettings& s = *target.settings;
  g_regSetup_ShowBPMMarker = p.common.m_bpmMarkers != 0;
  g_regCOMMON_CtrlButtonToolTips = p.common.m_functionKeyTips != 0;
  // The setting stores a number and not a flag. Fill accepts any value but 0 as checked, and a
  // checked box is stored as 24139.
  g_regENCODE_LastDlgMode = p.common.m_encoderDialog ? 24139 : 0;
  g_regOVJorvoDialog_AllowAnimation = p.common.m_dialogAnimations != 0;
  g_regcommon_SpeedCoverTip = p.common.m_fastCoverTips != 0;
  g_regcommon_TextInSpeedCoverTip = p.common.m_titleInCoverTips != 0;
  g_regCOMMON_TippOfTheDayDialog = p.common.m_tipOfTheDay != 0;

  SetListened(g_regSetup_ShowID3TagExplorer, p.explorer.m_titleInfoAsNames != 0);
  g_regSetup_ShowNonExifThumbnails = p.explorer.m_nonExifThumbnails != 0;
  const EExplorerShowParentItem parent = p.explorer.m_showParentItem ? eShowParentItemYes : eShowParentItemNo;
  // Same rule as SetListened, written out because this setting holds an enumeration and not an
  // int.
  if (g_regExplorer_ShowParentDirItem != parent) {
    g_regExplorer_ShowParentDirItem = parent;
    g_regExplorer_ShowParentDirItem.FireChanged(&g_regExplorer_ShowParentDirItem);
  }

  COVIniFile user = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  bool changed = StoreFolder(user, L"Library", target.libraryFolder, p.path.m_playlists);
  // The call stands left of || on purpose: with `changed` first, the evaluation would stop after
  // the first changed folder and the later ones would not be stored.
  changed = StoreFolder(user, L"My Music", target.musicFolder, p.path.m_audio) || changed;
  changed = StoreFolder(user, L"My Photos", target.photosFolder, p.path.m_photos) || changed;
  changed = StoreFolder(user, L"My Videos", target.videosFolder, p.path.m_videos) || changed;
  changed = StoreFolder(user, L"Temp", target.tempFolder, p.path.m_temp) || changed;
  // One save for all folders. The flag makes ShowOptions initialise the application's folders
  // again, which reads what was saved here.
  if (changed) {
    user.Save();
    target.foldersChanged = true;
  }
  // These two folders are settings objects and not part of the ini section, so changing them does
  // not set `foldersChanged`.
  g_regSetup_GlobalSyncDirPath = static_cast<const wchar_t*>(p.path.m_sync);
  g_regENCODE_AudioConversionPath = static_cast<const wchar_t*>(p.path.m_conversion);

  s.timebase = p.ds.m_syncMidi ? 2 : 1;
  s.dsBufferSize = p.ds.m_bufferSize;
  s.dsWriteLenFast = p.ds.m_writeLength;
  // The page lets the file buffer double up to 4294967295; the setting is
  // a signed multiple of 32768.
  s.fileBufferSize = RoundFileBufferSize(
      static_cast<int>(std::min<unsigned>(p.ds.m_fileBufferSize, 0x7FFF8000u)));
  // Without an engine the devices, their names and the unit count keep their old values. The
  // buffer sizes above are stored either way.
  if (target.audio != nullptr) {
    s.playUnits = p.ds.m_headphonesActive ? 2 : 1;
    // The ids are copied because the page's pointers may lead into Pages, which ends with
    // RunOptionsSheet. The flag is set first and guards against following a null pointer.
    target.hasMasterDevice = p.ds.m_masterDevice != nullptr;
    if (target.hasMasterDevice) target.masterDevice = *p.ds.m_masterDevice;
    target.hasHeadphoneDevice = p.ds.m_headphoneDevice != nullptr;
    if (target.hasHeadphoneDevice) target.headphoneDevice = *p.ds.m_headphoneDevice;
    target.masterDeviceName = static_cast<const wchar_t*>(p.ds.m_masterName);
    target.headphoneDeviceName = static_cast<const wchar_t*>(p.ds.m_headphoneName);
    // The engine takes the devices and the file buffer after every OK, the
    // unit count and the two sound buffer sizes when the page changed them.
    IAudioOptionsEngine::Change change;
    // Points into `target`, which the caller owns, and relies on the flags and ids having been
    // updated just above.
    change.master = target.hasMasterDevice ? &target.masterDevice : nullptr;
    change.headphone = target.hasHeadphoneDevice ? &target.headphoneDevice : nullptr;
    change.masterName = target.masterDeviceName;
    change.headphoneName = target.headphoneDeviceName;
    change.sizesChanged = p.ds.m_changed;
    change.playUnits = s.playUnits;
    change.bufferSize = s.dsBufferSize;
    change.writeLength = s.dsWriteLenFast;
    change.fileBufferSize = s.fileBufferSize;
    // A refusal by the engine only shows a message. The settings written so far remain, and the
    // remaining pages are still stored.
    if (!target.audio->Apply(change)) AfxMessageBox(CPropPage_DS::kStrBufferChangeFailed, MB_OK | MB_ICONEXCLAMATION);
  }

  p.intel.StoreTo(s);
  p.database.StoreTo(s);

  s.freedbServer = p.freedb.m_server.GetString();
  s.freedbPort = p.freedb.m_port;
  s.freedbConnTimeOut = p.freedb.m_timeout;
  s.clientUser = p.freedb.m_clientUser.GetString();
  s.clientHost = p.freedb.m_clientHost.GetString();
  s.clientEmail = p.freedb.m_clientEmail.GetString();
  s.enableAutomaticCDDB = p.freedb.m_automaticLookup != 0;
  s.enableFreedbOrg = p.freedb.m_enableFreedbOrg;
  g_regProxy_Use = p.freedb.m_useProxy != 0;
  g_regProxy_IE = p.freedb.m_proxyFromBrowser != 0;
  g_regProxy_Adress = p.freedb.m_proxyAddress.GetString();
  g_regProxy_Port = p.freedb.m_proxyPort;
}

}  // namespace

// Answers -1 without building anything when there are no settings to edit.
INT_PTR RunOptionsSheet(COptionsTarget& target, UINT startPage) {
  if (target.settings == nullptr) return -1;
  RegisterOptionsResources();
  COptiPropSheet sheet;
  Pages pages(target);
  Fill(pages, target);
  // AddPage keeps a pointer to the page, so `pages` must live until DoModal has returned. The
  // order of the calls is the order of the tabs.
  sheet.AddPage(&pages.common);
  sheet.AddPage(&pages.explorer);
  if (pages.newFileTypes) sheet.AddPage(pages.newFileTypes.get());
  else sheet.AddPage(pages.fileTypes.get());
  sheet.AddPage(&pages.path);
  sheet.AddPage(&pages.ds);
  sheet.AddPage(&pages.intel);
  // The CD drives' extraction settings, when the library knows a CD drive
  // (the page cannot be opened without one), and the online CD database;
  // then the library's page and the web radio's, which stores its own
  // settings when OK is pressed.
  if (CPropPage_DAC::HasCDDrives()) sheet.AddPage(&pages.dac);
  sheet.AddPage(&pages.freedb);
  sheet.AddPage(&pages.database);
  sheet.AddPage(&pages.webradio);
  // `startPage` is compared with template ids, not with tab positions, so adding or omitting a
  // page does not shift it. For any other value no page is selected and the first one shows.
  if (startPage == CPropPage_DS::IDD) sheet.SetActivePage(&pages.ds);
  else if (startPage == CPropPage_Database::IDD) sheet.SetActivePage(&pages.database);
  const INT_PTR result = sheet.DoModal();
  if (result == IDOK) Apply(pages, target);
  return result;
}

// The object is created at the first call, so it can be assigned safely during start-up. Callers
// get a reference and replace the function through it.
std::function<void()>& BeforeOptionsShow() {
  static std::function<void()> before;
  return before;
}

// Answers -1 if the running application is not a CRaradaDoApp, since folders and settings come
// from that object.
INT_PTR ShowOptions(CWnd* owner, UINT startPage) {
  auto* app = dynamic_cast<CRaradaDoApp*>(AfxGetApp());
  if (app == nullptr) return -1;
  (void)owner;  // the sheet has no parent: the framework's main window owns it
  // Runs before any value is read, so whatever it changes already appears on the pages. Calling an
  // empty std::function would throw, hence the test.
  if (BeforeOptionsShow()) BeforeOptionsShow()();
  COptionsTarget target;
  target.settings = &app->Settings();
  // The indices are fixed: 0 music, 1 photos, 2 videos, 3 library.
  target.musicFolder = app->GetMediaFolder(0);
  target.photosFolder = app->GetMediaFolder(1);
  target.videosFolder = app->GetMediaFolder(2);
  target.libraryFolder = app->GetMediaFolder(3);
  target.tempFolder = app->GetTempPath();
  target.windowsVersion = GetWindowsVersion();
  // The target holds only a raw pointer to this object, so the owner has to stay in scope until
  // the sheet has closed.
  std::unique_ptr<IFileTypeRegistration> fileTypes = MakeFileTypeRegistration(app->GetRegistryHandler());
  target.fileTypes = fileTypes.get();
  // The running play engine with the devices its units open.
  target.audio = GetAudioOptionsEngine();
  if (target.audio != nullptr) {
    // Unit 0 is the master output, unit 1 the headphones. The call fills id and name; its answer
    // decides whether the id counts or the default device is meant.
    target.hasMasterDevice = target.audio->GetUnitDevice(0, target.masterDevice, target.masterDeviceName);
    target.hasHeadphoneDevice = target.audio->GetUnitDevice(1, target.headphoneDevice, target.headphoneDeviceName);
  }
  const INT_PTR result = RunOptionsSheet(target, startPage);
  if (result == IDOK && target.foldersChanged) {
    // The application takes the stored folders again (a folder that cannot
    // be made falls back as at start-up).
    app->InitDefaultFolders();
    app->InitTempFolder();
  }
  return result;
}
