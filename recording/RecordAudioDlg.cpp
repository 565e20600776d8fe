/*
 * Runs a recording window that writes the captured input to an encoded file, and a larger variant
 * that can also mark pauses or start a new file at a cut. The destination is held twice:
 * `m_destination` is the record given to the recorder, while `m_folder` and `m_name` mirror the
 * edit fields, and `SyncDestination` copies between them in either direction. A start runs from
 * `OnRecord` through the overwrite question and `RecordCommand` to `StartRecording`; the recorder
 * counts as recording as long as it has an encoder. A 30 ms timer drives the rest: level meter,
 * elapsed time, free disk space, naming of the file that follows a cut, and release of the Record
 * button. The derived window sets its mode on the recorder before it calls the base start, because
 * the base chooses the file name by that mode.
 */
#include "recording/RecordAudioDlg.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cwchar>
#include <mutex>

#include "appgui/ChoiceDialogs.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/SettingsEncoding.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "media/dialogs/FileProperties.h"
#include "playback/PlayEngine.h"
#include "recording/AudioRecorder.h"
#include "recording/DSCaptureEngine.h"
#include "recording/InputSettingsDlg.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/UniButton.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
// Closing can have to wait for encoder writers that are still finishing; this is how often the
// second timer looks whether they are done.
constexpr UINT kCloseMs = 100;
// The level meters of the window (the current level; slow level,
// difference and pause length stay hidden).
constexpr UINT kLevelMeter = 4585;
constexpr UINT kHiddenMeters[] = {4566, 4568, 4567};
constexpr UINT kTickMs = 30;

// Builds the dialog template for either window in code. The controls up to the time display are
// common; after them the id decides. The plain window gets only the share box and the close
// button, the other one grows from 176 to 262 units to hold the mode radios, the cut button and
// the pause length. Control ids must agree with those in `MapLayoutControls` and `OnCommand`.
std::vector<BYTE> RecordTemplate(UINT id) {
  using D = CRecordAudioDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 250;
  d.cy = 176;
  d.title = L"Aufnahme";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(L"Audioeingang:", D::IDC_STC_SRC_SELECTION, 7, 9, 60, 10));
  d.items.push_back(res::ComboBox(D::IDC_DEVICE, 70, 7, 107, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  res::DialogItem mixer = res::PushButton(L"Mixer", D::IDC_MIXER, 183, 7, 60, 14);
  // The button is created but not visible, and the "Soundkarte" button below takes the same
  // rectangle. Making this one visible would put two buttons on top of each other.
  mixer.style &= ~DWORD(WS_VISIBLE);
  d.items.push_back(mixer);
  d.items.push_back(res::PushButton(L"Soundkarte", D::IDC_AUTOMIXER, 183, 7, 60, 14));
  d.items.push_back(res::LText(L"Dateiname:", D::IDC_STC_FILENAME, 7, 27, 60, 10));
  d.items.push_back(res::EditText(D::IDC_DESTNAME_EDIT, 7, 38, 170, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Format", D::IDC_FORMAT, 183, 37, 60, 14));
  d.items.push_back(res::LText(L"In folgendem Ordner speichern:", D::IDC_STC_FOLDER, 7, 56, 170, 10));
  d.items.push_back(res::EditText(D::IDC_PATH_DESTINATION, 7, 67, 209, 13, ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"...", D::IDC_BROWSE, 220, 67, 23, 13));
  res::DialogItem listen = res::AutoCheckBox(L"Abh\u00f6ren", D::IDC_DSINPUT_MONITOR, 183, 22, 60, 13);
  // Still a check box, only drawn as a button that stays down, so `ApplyListening` can ask for its
  // checked state.
  listen.style |= BS_PUSHLIKE;
  d.items.push_back(listen);
  d.items.push_back(res::LText(L"Maximale Aufnahmezeit auf Datentr\u00e4ger:", D::IDC_STC_MAX_TIME, 7, 86, 150, 10));
  d.items.push_back(res::LText(L"Restzeit", D::IDC_REC_REMAINTIME, 160, 86, 83, 10));
  d.items.push_back(res::LText(L"Aufnahme:", D::IDC_STC_RECORDING, 7, 106, 60, 10));
  d.items.push_back(res::PushButton(L"stopp", D::IDC_STOP_BUTTON, 70, 104, 50, 14));
  d.items.push_back(res::PushButton(L"Record", D::IDC_RECORD_IN_FILE_BUTTON, 126, 104, 50, 14));
  d.items.push_back(res::PushButton(L"Titel-Info (ID)", D::IDC_SONGINFO_BUTTON, 183, 104, 60, 14));
  d.items.push_back(res::CText(L"", D::IDC_TIMER_MSG_FIELD, 7, 124, 236, 10));
  d.items.push_back(res::CText(L"--  :  --  :  --", D::IDC_RECORD_TIME, 7, 136, 236, 10));
  if (id != CRecordAudioStereoMixDlg::IDD) {
    d.items.push_back(res::AutoCheckBox(L"F\u00fcr alle Benutzer freigeben", D::IDC_MAKE_PUBLIC, 7, 157, 170, 10));
    d.items.push_back(res::PushButton(L"Schlie\u00dfen", D::IDC_HIDE, 183, 155, 60, 14));
    return res::BuildDialogTemplate(d);
  }
  // The ways of recording a long input: one file, marks at the pauses, or a
  // file per passage; the cut by hand and the pause length.
  using S = CRecordAudioStereoMixDlg;
  d.cy = 262;
  d.items.push_back(res::GroupBox(L"Manuelle Aufnahme", S::IDC_STC_MANUAL, 7, 150, 236, 74));
  // `WS_GROUP` on the first radio opens the group; the following two have none and so belong to
  // it, which lets Windows clear the others when one is chosen.
  d.items.push_back(res::AutoRadioButton(L"Kontinuierlich", S::IDC_RAD_RECORD_NORMAL, 14, 162, 110, 10, WS_GROUP));
  d.items.push_back(
      res::AutoRadioButton(L"Pausen automatisch markieren", S::IDC_RAD_RECORD_AUTOMARKER, 14, 174, 130, 10));
  d.items.push_back(res::AutoRadioButton(L"Auto-Schnitt", S::IDC_RAD_RECORD_AUTOCUT, 14, 186, 110, 10));
  d.items.push_back(res::PushButton(L"Schnitt", S::IDC_CUT, 183, 160, 54, 14));
  d.items.push_back(res::LText(L"min. Pausenl\u00e4nge (ms)", S::IDC_STC_MIN_BREAK, 14, 203, 90, 10));
  d.items.push_back(res::EditText(S::IDC_MIN_PAUSE_LENGHT, 106, 201, 40, 13, ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L" ", S::IDC_STC_FOUND_BREAKS, 150, 203, 90, 10));
  d.items.push_back(res::AutoCheckBox(L"Diesen Dialog nicht mehr anzeigen", S::IDC_DONT_SHOW, 7, 234, 150, 10));
  d.items.push_back(res::AutoCheckBox(L"F\u00fcr alle Benutzer freigeben", D::IDC_MAKE_PUBLIC, 7, 246, 150, 10));
  d.items.push_back(res::PushButton(L"Schlie\u00dfen", D::IDC_HIDE, 183, 232, 60, 14));
  return res::BuildDialogTemplate(d);
}

// Whether the users keep configuration and data of their own, so that a
// recording can be shared with all of them ("UserShareConfigAndData" of the
// installation, as the configuration manager keeps it).
bool SharesConfigAndData() {
  // Without a configuration manager the answer is false, and then the share box is hidden and
  // recordings are never marked public.
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr && manager->UsesUserProfiles();
}

// Creates a folder with its parents; true when it exists afterwards.
bool MakeFolderPath(const CString& folder) {
  std::wstring path = static_cast<const wchar_t*>(folder);
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // The search starts at position 3 to step over a drive root such as `C:\`. For `C:\a\b` the loop
  // creates `C:\a` and then `C:\a\b`; the last round is the one where no further backslash is
  // found and `substr` takes the whole path.
  for (size_t at = path.find(L'\\', 3); ; at = path.find(L'\\', at + 1)) {
    const std::wstring part = path.substr(0, at);
    if (::GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES) ::CreateDirectoryW(part.c_str(), nullptr);
    if (at == std::wstring::npos) break;
  }
  // Failed creations in the loop are ignored; only this last look decides. A plain file of that
  // name gives false.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True for a folder as well, since any entry with attributes counts. A name used by a folder is
// therefore not free either.
bool FileExists(const CString& path) { return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// The texts of the question before a file is overwritten.
enum : UINT {
  kStrCancel = 62123,
  kStrOverwrite = 62124,
  kStrRename = 62125,
  kStrExists = 62126,
  kStrNewName = 1100,
};
const sonvera::win32::StringResource kQuestionStrings[] = {
    {kStrExists, L"Die Datei %s existiert schon."},
    {kStrOverwrite, L"\u00dcberschreiben"},
    {kStrRename, L"Umbenennen"},
    {kStrCancel, L"Abbrechen"},
    {kStrNewName, L"\n\nNeuer Dateiname:"},
};
// Has to run before `LoadText` is used with these ids. `ConfirmDestination` calls it each time,
// and the once flag makes later calls cost nothing.
void RegisterQuestionStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kQuestionStrings), std::size(kQuestionStrings));
  });
}
CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}
// A name typed for the destination names a file in its folder: no folder
// parts, no drive, no characters a file name cannot hold.
bool IsPlainFileName(const CString& name) {
  // The names `.` and `..` contain no forbidden character, so the search below would let them pass
  // although they name folders.
  if (name.IsEmpty() || name == L"." || name == L"..") return false;
  return name.FindOneOf(L"\\/:*?\"<>|") < 0;
}

// The record's type code and extension of an encoder type; false for the
// types that keep the record's.
bool TypeAndExtension(int encoderType, int* type, const wchar_t** extension) {
  // For types outside the table the two outputs are left untouched, so callers must look at the
  // result before using them. Type 18, for example, gives code 38 and `flac`. Several types can
  // share a code with different extensions: 15 and 34 both give code 34, but `mp4` and `aac`.
  switch (encoderType) {
    case 1: case 13: *type = 3; *extension = L"wav"; return true;
    case 2: *type = 19; *extension = L"mpg"; return true;
    case 3: case 4: case 5: case 6: case 7: case 10: case 14: case 19: *type = 4; *extension = L"mp3"; return true;
    case 8: *type = 26; *extension = L"wma"; return true;
    case 9: *type = 24; *extension = L"ogg"; return true;
    case 11: *type = 7; *extension = L"ovs"; return true;
    case 15: case 16: case 17: *type = 34; *extension = L"mp4"; return true;
    case 18: *type = 38; *extension = L"flac"; return true;
    case 34: *type = 34; *extension = L"aac"; return true;
    default: return false;
  }
}

// Keeps the trailing backslash, so `FolderOf(path) + NameOf(path)` gives the path again:
// `D:\Rec\a.wav` splits into `D:\Rec\` and `a.wav`. A path without a backslash has an empty folder
// and is all name.
CString FolderOf(const CString& path) {
  const int slash = path.ReverseFind(L'\\');
  return slash >= 0 ? path.Left(slash + 1) : CString();
}
CString NameOf(const CString& path) {
  const int slash = path.ReverseFind(L'\\');
  return slash >= 0 ? path.Mid(slash + 1) : path;
}
// A dot counts only behind the last backslash. `D:\My.Files\song` thus becomes
// `D:\My.Files\song.wav` and is not cut inside the folder name.
CString WithExtension(const CString& path, const wchar_t* extension) {
  const int slash = path.ReverseFind(L'\\');
  const int dot = path.ReverseFind(L'.');
  CString stem = dot > slash ? path.Left(dot) : path;
  return stem + L"." + extension;
}
// Only the last dot separates the extension: `D:\Rec\a.b.wav` gives `a.b`.
CString StemOf(const CString& path) {
  CString name = NameOf(path);
  const int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Left(dot) : name;
}

}  // namespace

namespace {
std::atomic<RecordCaptureSource> g_captureSource{nullptr};
// Recordings running in the recording windows (the input mixer locks its
// device and search while one runs).
std::atomic<int> g_runningRecordings{0};
// Counts over all windows of this kind. `StartRecording` raises the count only after the recorder
// has really started, and `StopRecording` or the destructor lowers it once for that start; an
// unbalanced change would leave the input mixer locked.
bool AnyRecordingRuns() { return g_runningRecordings.load() > 0; }
}  // namespace

void SetRecordCaptureSource(RecordCaptureSource source) { g_captureSource.store(source); }

// The pointer is loaded once into a local, so the test and the call use the same function even if
// another thread replaces the source in between. Null as long as no source has been set.
CDSCaptureEngine* GetRecordCaptureEngine() {
  const RecordCaptureSource source = g_captureSource.load();
  return source != nullptr ? source() : nullptr;
}

// The constructor calls this so that the templates exist before a window is created from them. The
// once flag registers each template a single time, however many windows are made.
void RegisterRecordAudioDialogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (UINT id : {UINT(CRecordAudioDlg::IDD), UINT(CRecordAudioStereoMixDlg::IDD)})
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, RecordTemplate(id));
  });
  // The input mixer the window opens comes with it.
  RegisterInputSettingsDialogs();
}

// 3725 seconds give `01 : 02 : 05`. Hours are not wrapped, so from 100 hours on the first part
// simply gets wider.
CString CRecordAudioDlg::FormatSeconds(uint64_t s) {
  CString text;
  text.Format(L"%02i : %02i : %02i", int(s / 3600), int(s % 3600 / 60), int(s % 60));
  return text;
}

// Connects the recorder to the engine and the capture source, and fills in stored settings that
// have never been set: an encoder type of -1 is replaced by the converter's default and a path of
// `none` by `FirstSession.wav` in the conversion folder. The fields and `m_settings` are only
// loaded in `OnInitDialog`. Engine and capture may be null; neither is owned here.
CRecordAudioDlg::CRecordAudioDlg(UINT id, CWnd* owner, CPlayEngine* engine, CDSCaptureEngine* capture)
    : COVJorvoDialog(id, owner), m_nId(id), m_pOwner(owner), m_pEngine(engine), m_pCapture(capture),
      m_pRecorder(std::make_unique<CAudioRecorder>()) {
  RegisterRecordAudioDialogs();
  m_pRecorder->SetPlayEngine(engine);
  // Only what the capture engine captured goes into the files.
  m_pRecorder->SetInput(capture);
  if (engine != nullptr) engine->SetRecorderHook(m_pRecorder.get());
  if (int(g_regLastRecordingSession_EncoderType) == -1)
    g_regLastRecordingSession_EncoderType = CConversionManager::DefaultEncoderType();
  m_bMakePublic = bool(g_regLastRecordingSession_MakeRecordedPublic) ? 1 : 0;
  if (CString(g_regLastRecordingSession_Path) == L"none") {
    CString folder = static_cast<const wchar_t*>(CConversionManager::GetConversionPath());
    if (!folder.IsEmpty() && folder.Right(1) != L"\\") folder += L"\\";
    g_regLastRecordingSession_Path = folder + L"FirstSession.wav";
  }
}

// The order matters. The hook is taken from the engine first, because the engine was given a bare
// pointer to the recorder that is destroyed below. Then a running recording is finished, and only
// after that the recorder goes. The window itself is destroyed last.
CRecordAudioDlg::~CRecordAudioDlg() {
  if (m_pEngine != nullptr) {
    m_pEngine->SetRecorderHook(nullptr);
    m_pEngine->SetInputMuted(0, false);
  }
  // The recorder finishes its files before it goes.
  if (m_pRecorder->GetEncoder() != nullptr) {
    // Does the part of `StopRecording` that is still needed: the count is lowered and the file
    // finished, but no new name is made and no listener is told.
    --g_runningRecordings;
    m_pRecorder->Stop(m_destination);
  }
  m_pRecorder.reset();
  if (m_pCapture != nullptr && !m_pCapture->IsClosed()) m_pCapture->EnableInput(FALSE);
  // With both parts empty the fields were never filled, and the stored path is kept.
  if (!m_folder.IsEmpty() || !m_name.IsEmpty()) g_regLastRecordingSession_Path = m_folder + m_name;
  g_regLastRecordingSession_EncoderType = m_settings.type;
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

namespace {

std::mutex g_windowListenersLock;
// Listeners that apply to every recording window. The list is unprotected by itself, so
// `g_windowListenersLock` must be held for as long as the returned reference is used.
std::vector<IRecordAudioDlgListener*>& WindowListeners() {
  static std::vector<IRecordAudioDlgListener*> listeners;
  return listeners;
}

}  // namespace

// Null and listeners already in the list are ignored, so adding twice needs only one removal. The
// list does not own its entries; a listener has to be removed before it is destroyed.
void AddRecordWindowListener(IRecordAudioDlgListener* listener) {
  std::lock_guard<std::mutex> hold(g_windowListenersLock);
  auto& listeners = WindowListeners();
  if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void RemoveRecordWindowListener(IRecordAudioDlgListener* listener) {
  std::lock_guard<std::mutex> hold(g_windowListenersLock);
  auto& listeners = WindowListeners();
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Tells the window's own listeners first and then the common ones, each once even when it is in
// both lists. The calls go over a copy made beforehand, so a listener may add or remove listeners
// from inside its callback without disturbing the loop.
template <class F>
void CRecordAudioDlg::TellListeners(F tell) {
  std::vector<IRecordAudioDlgListener*> all(m_listeners);
  {
    // Held only while copying. `std::mutex` cannot be locked again by its owner, so a callback
    // that called `AddRecordWindowListener` would block if the lock were still held during the
    // calls.
    std::lock_guard<std::mutex> hold(g_windowListenersLock);
    for (IRecordAudioDlgListener* listener : WindowListeners())
      if (std::find(all.begin(), all.end(), listener) == all.end()) all.push_back(listener);
  }
  for (IRecordAudioDlgListener* listener : all) tell(listener);
}

void CRecordAudioDlg::AddListener(IRecordAudioDlgListener* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}
void CRecordAudioDlg::RemoveListener(IRecordAudioDlgListener* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// Pairs the control names used by the skin layout with the numeric ids of the dialog template. A
// control added to the template needs an entry here with the same id.
void CRecordAudioDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    int id;
  } kNames[] = {{L"IDC_PATH_DESTINATION", 1835}, {L"IDC_FORMAT", 4451},
                {L"IDC_SONGINFO_BUTTON", 4675},  {L"IDC_BROWSE", 1836},
                {L"IDC_RECORD_IN_FILE_BUTTON", 4506}, {L"IDC_STOP_BUTTON", 4672},
                {L"IDC_DESTNAME_EDIT", 1844},    {L"IDC_DSINPUT_MONITOR", 5911},
                {L"IDC_FAST_REC_PEAKMETER", 4585}, {L"IDC_STC_LINE1", 5424},
                {L"IDC_STC_LINE2", 5423},        {L"IDC_STC_MANUAL_REC", 5412},
                {L"IDC_STC_SRC_SELECTION", 5759}, {L"IDC_STC_FILENAME", 5403},
                {L"IDC_STC_FOLDER", 5417},       {L"IDC_STC_MAX_TIME", 5411},
                {L"IDC_REC_REMAINTIME", 4710},   {L"IDC_DLG_FRAME", 4673},
                {L"IDC_STC_RECORDING", 5657},    {L"IDC_RECORD_TIME", 4588},
                {L"IDC_TIMER_MSG_FIELD", 4669},  {L"IDC_MAKE_PUBLIC", 6313}};
  for (const auto& entry : kNames) RegisterControl(entry.name, entry.id, nullptr, this);
  // The audio input's drop list, skinned as the other dialogs' lists.
  RegisterControl(L"IDC_DEVICE", IDC_DEVICE, nullptr, this);
}

BOOL CRecordAudioDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // From now on the input mixer can ask whether a recording is running; it is given a function and
  // not this window, so the answer covers all recording windows.
  SetInputRecordingProbe(&AnyRecordingRuns);
  // The check box first: reading the fields takes its state.
  if (!SharesConfigAndData()) {
    // Cleared here because `ReadFields` does not read the hidden box; the value from the stored
    // settings would otherwise stay in force.
    m_bMakePublic = 0;
    if (HWND box = ::GetDlgItem(GetSafeHwnd(), int(IDC_MAKE_PUBLIC))) ::ShowWindow(box, SW_HIDE);
  }
  ::CheckDlgButton(GetSafeHwnd(), int(IDC_MAKE_PUBLIC), m_bMakePublic ? BST_CHECKED : BST_UNCHECKED);
  if (HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DEVICE)) {
    // A negative answer means that no current device was selected, and the first entry is taken
    // instead.
    if (FillCaptureDeviceCombo(combo, &m_captureGuids) < 0) ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The list may be empty. The entry added then gets no item data, which leaves it at 0, the
    // value that stands for the default device in `FillCaptureDeviceCombo`.
    if (::SendMessageW(combo, CB_GETCOUNT, 0, 0) == 0) {
      ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Standard-Aufnahmeger\u00e4t"));
      ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    }
  }
  // Has to come before the destination is set up, since `SetExtensionForFormat` and
  // `MakeDefaultName` choose the extension by `m_settings.type`. Of the stored path in the end
  // only the folder remains; `MakeDefaultName` replaces the file name.
  CAudioEncoder::InitDefaultSettings(int(g_regLastRecordingSession_EncoderType), &m_settings);
  LoadDestination();
  SetExtensionForFormat();
  MakeDefaultName();
  m_nTicks = 0;
  m_nRemainingSeconds = 0;
  // The meters show a level of 0 to 1000; the current level's is the one
  // shown.
  for (UINT id : kHiddenMeters)
    if (COV_PeakMeterCtrl* meter = GetPeakMeterCtrl(id)) meter->SetLevelOffset(1000);
  if (COV_PeakMeterCtrl* meter = GetPeakMeterCtrl(kLevelMeter)) meter->SetLevelOffset(1000);
  SetTimer(kTickTimer, kTickMs, nullptr);
  // The input is heard while the listen button is pressed.
  ApplyListening();
  return TRUE;
}

void CRecordAudioDlg::LoadDestination() {
  m_destination.SetPathText(CString(g_regLastRecordingSession_Path));
  SyncDestination(0);
  ShowFields();
}

void CRecordAudioDlg::SetText(UINT id, const wchar_t* text) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(id))) ::SetWindowTextW(item, text);
}
// Reads at most 1023 characters; longer text is cut there. A control that does not exist reads as
// empty.
CString CRecordAudioDlg::GetText(UINT id) const {
  wchar_t text[1024] = {};
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(id))) ::GetWindowTextW(item, text, 1024);
  return text;
}

// Without a window the members keep their values, so code that runs before creation does not wipe
// the destination with empty text.
void CRecordAudioDlg::ReadFields() {
  if (GetSafeHwnd() == nullptr) return;
  m_folder = GetText(IDC_PATH_DESTINATION);
  m_name = GetText(IDC_DESTNAME_EDIT);
  if (SharesConfigAndData())
    m_bMakePublic = ::IsDlgButtonChecked(GetSafeHwnd(), int(IDC_MAKE_PUBLIC)) == BST_CHECKED ? 1 : 0;
}
// Writes a field only when its text differs. Setting the text of an edit moves its caret to the
// start and raises another update notice, which would disturb a user who is typing.
void CRecordAudioDlg::ShowFields() {
  if (GetSafeHwnd() == nullptr) return;
  if (GetText(IDC_PATH_DESTINATION) != m_folder) SetText(IDC_PATH_DESTINATION, m_folder);
  if (GetText(IDC_DESTNAME_EDIT) != m_name) SetText(IDC_DESTNAME_EDIT, m_name);
}

// With 0 the record's path is split into `m_folder` and `m_name`; with any other value the members
// are put together into the record's path. In that direction the extension always comes from the
// record: folder `D:\Rec`, name `song.mp3` and a record ending in `.wav` give `D:\Rec\song.wav`.
// The format decides the extension, not what is typed.
void CRecordAudioDlg::SyncDestination(int toRecord) {
  const CString path = static_cast<const wchar_t*>(m_destination.GetPath());
  if (toRecord == 0) {
    m_folder = FolderOf(path);
    m_name = NameOf(path);
    return;
  }
  while (m_folder.Right(1) == L"\\") m_folder = m_folder.Left(m_folder.GetLength() - 1);
  m_folder += L"\\";
  const int slash = path.ReverseFind(L'\\');
  const int dot = path.ReverseFind(L'.');
  CString name = m_name;
  const int nameDot = name.ReverseFind(L'.');
  if (nameDot >= 0) name = name.Left(nameDot);
  m_destination.SetPathText(m_folder + name + (dot > slash ? path.Mid(dot) : CString()));
}

// Brings path, type code and fields in line with the chosen encoder. Types unknown to
// `TypeAndExtension` leave the record's extension and type as they are, but the members and fields
// are refreshed all the same.
void CRecordAudioDlg::SetExtensionForFormat() {
  int type = 0;
  const wchar_t* extension = nullptr;
  if (TypeAndExtension(m_settings.type, &type, &extension)) {
    m_destination.SetPathText(WithExtension(static_cast<const wchar_t*>(m_destination.GetPath()), extension));
    m_destination.SetFileType(type);
  }
  SyncDestination(0);
  ShowFields();
}

// Proposes a name made of the current date in the present folder, and numbers it when that file
// exists: `X.mp3` taken leads to `X_002.mp3`, then `X_003.mp3`. The title follows the final name.
void CRecordAudioDlg::MakeDefaultName() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString name;
  name.Format(L"Aufnahme_%i_%02i_%02i", int(now.wYear), int(now.wMonth), int(now.wDay));
  CString folder = m_folder;
  if (folder.IsEmpty()) folder = FolderOf(static_cast<const wchar_t*>(m_destination.GetPath()));
  if (!folder.IsEmpty() && folder.Right(1) != L"\\") folder += L"\\";
  const CString base = folder + name;
  m_destination.SetPathText(base + L".wav");
  SetExtensionForFormat();
  // The existence test must follow `SetExtensionForFormat`. The names are built with `.wav`, and
  // testing that form would miss an existing file with the extension of the real format.
  for (int n = 2; FileExists(static_cast<const wchar_t*>(m_destination.GetPath())); ++n) {
    CString numbered;
    numbered.Format(L"%s_%03i.wav", static_cast<const wchar_t*>(base), n);
    m_destination.SetPathText(numbered);
    SetExtensionForFormat();
  }
  m_destination.SetTitle(StemOf(static_cast<const wchar_t*>(m_destination.GetPath())));
}

// The recorder's encoder is the only sign of a running recording. `StartRecording` also uses this
// to learn whether the start worked.
bool CRecordAudioDlg::IsRecording() const { return m_pRecorder->GetEncoder() != nullptr; }

// Switches between the recording and the idle look. `m_bRecordPressed` tells what the button
// shows, not whether a recording runs; `TickRecordButton` compares the two. `BM_SETSTATE` changes
// only the look and produces no click.
void CRecordAudioDlg::SetRecordingControls(bool on) {
  m_bRecordPressed = on;
  if (HWND record = ::GetDlgItem(GetSafeHwnd(), int(IDC_RECORD_IN_FILE_BUTTON)))
    ::SendMessageW(record, BM_SETSTATE, on ? TRUE : FALSE, 0);
  EnableDestinationControls(!on);
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(IDC_MAKE_PUBLIC))) ::EnableWindow(item, on ? FALSE : TRUE);
}

void CRecordAudioDlg::EnableDestinationControls(bool on) {
  for (UINT id : {UINT(IDC_PATH_DESTINATION), UINT(IDC_DESTNAME_EDIT), UINT(IDC_FORMAT), UINT(IDC_BROWSE),
                  UINT(IDC_RECORD_IN_FILE_BUTTON)})
    if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(id))) ::EnableWindow(item, on ? TRUE : FALSE);
}

// Releases the button after a start that failed. `StartRecording` sets the counter to 0, the first
// tick makes it 1 and returns, the second makes it 2 and frees the controls, so the press stays
// visible for a moment.
void CRecordAudioDlg::TickRecordButton() {
  if (!m_bRecordPressed || IsRecording()) return;
  if (++m_nRecordButtonTicks < 2) return;
  m_nRecordButtonTicks = 0;
  SetRecordingControls(false);
}

// Logarithmic scale for a meter that reaches to 1000: a peak of 25 lies at about 0, 1000 gives
// about 517 and 32767 about 1006. Peaks below 1 are answered before the logarithm, which has no
// value at 0.
float CRecordAudioDlg::MeterLevel(int peak) {
  if (peak < 1) return 0.0f;
  return float(std::log(double(peak)) * 140.0 - 450.0);
}

// Common entry for the button and for `kRecordMessage`. The fields are read first because the
// overwrite question looks at the record's path, not at the fields.
void CRecordAudioDlg::OnRecord() {
  if (IsRecording()) return;
  ReadFields();
  SyncDestination(1);
  if (!ConfirmDestination()) return;
  m_nRecordButtonTicks = 0;
  // Asked again because the question runs its own message loop, in which another request could
  // have started a recording meanwhile.
  if (!IsRecording()) RecordCommand();
}

// Stops the recording, then closes at once if no encoder is still writing. Otherwise a timer
// repeats the check in `WindowProc`, so the message loop keeps running while the files are
// finished.
void CRecordAudioDlg::OnCloseWindow() {
  StopIfRecording();
  if (CAudioRecorderEncoder::LiveWriters() == 0) {
    OnCancel();
    return;
  }
  // A second close request during the wait must not come in here: it would store the wait cursor
  // as the one to restore later.
  if (!m_bClosePending) {
    m_bClosePending = true;
    m_hCursorBeforeWait = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    SetTimer(kCloseTimer, kCloseMs, nullptr);
  }
}

// Names a record as file `index` of this recording. With the stem `Session`, index 7 and an MP3
// format the result is `Session_007.mp3`. Always built from `m_baseStem`, so numbers do not pile
// up from cut to cut. Titles the user has edited are left alone.
void CRecordAudioDlg::NameFileAt(CFileInfo& record, int index) const {
  CString name;
  name.Format(L"%s_%03i.wav", static_cast<const wchar_t*>(m_baseStem), index);
  const CString folder = FolderOf(static_cast<const wchar_t*>(m_destination.GetPath()));
  int type = 0;
  const wchar_t* extension = nullptr;
  CString path = folder + name;
  if (TypeAndExtension(m_settings.type, &type, &extension)) {
    path = WithExtension(path, extension);
    record.SetFileType(type);
  }
  record.SetPathText(path);
  if (!m_bTagsEdited) record.SetTitle(StemOf(path));
}

// First index from `index` on whose file does not exist yet, tested with the real extension on a
// throwaway record. Nothing is reserved; the caller has to remember the number. The search ends at
// 100000 and then answers that number untested.
int CRecordAudioDlg::FreeNameIndexFrom(int index) const {
  for (; index < 100000; ++index) {
    CFileInfo probe;
    NameFileAt(probe, index);
    if (!FileExists(static_cast<const wchar_t*>(probe.GetPath()))) break;
  }
  return index;
}

// Updates the members but not the edit fields; callers that want the new name shown call
// `ShowFields` afterwards.
void CRecordAudioDlg::NameNextFile() {
  NameFileAt(m_destination, m_nNameIndex);
  SyncDestination(0);
}

// Expects record and members to agree already, as `RecordCommand` arranges. The mode must be set
// on the recorder before this is called, since the naming below asks for it.
void CRecordAudioDlg::StartRecording() {
  CountUse();
  MakeFolderPath(m_folder);
  m_nFileIndex = 1;
  m_nNameIndex = 1;
  // 0 means that no file has been named in advance for a coming cut.
  m_nComingNameIndex = 0;
  // Taken before any number is added, so that every later file starts from the name the user
  // chose.
  m_baseStem = StemOf(static_cast<const wchar_t*>(m_destination.GetPath()));
  // Automatic cuts number the files of one recording from the first free
  // number.
  if (m_pRecorder->IsPauseDetectionOn() && !m_pRecorder->IsMarkerModeOn()) {
    m_nNameIndex = FreeNameIndexFrom(1);
    NameNextFile();
  }
  // The format is checked again before every start.
  if (m_settings.type <= 0) CAudioEncoder::InitDefaultSettings(eEncWave, &m_settings);
  // The engine hands the input to the recorder as it renders, which it does
  // while its output is open.
  if (m_pEngine != nullptr && m_pEngine->IsOutputClosed()) m_pEngine->OpenOutput();
  // The Record button shows pressed from here; when the file cannot be
  // opened it is released two timer ticks later (TickRecordButton).
  SetRecordingControls(true);
  // Counting starts anew with every attempt; a leftover tick would release the button too early.
  m_nRecordButtonTicks = 0;
  if (SharesConfigAndData()) g_regLastRecordingSession_MakeRecordedPublic = m_bMakePublic != 0;
  m_pRecorder->Start(m_destination, m_settings, m_bMakePublic);
  // The start failed. Neither the count of running recordings nor the listeners have been touched,
  // so there is nothing to undo here; the pressed button is released by the timer.
  if (!IsRecording()) {
    SetText(IDC_TIMER_MSG_FIELD, L"");
    return;
  }
  ++g_runningRecordings;
  TellListeners([this](IRecordAudioDlgListener* listener) { listener->OnRecordingStarted(this); });
}

// The count is lowered first, while the encoder still shows that a recording was running. `Stop`
// gets the record of the file that ends, so `MakeDefaultName`, which overwrites that record with
// the next proposal, must come after it. Listeners are told last and find the window idle.
void CRecordAudioDlg::StopRecording() {
  if (IsRecording()) --g_runningRecordings;
  m_pRecorder->Stop(m_destination);
  MakeDefaultName();
  SetRecordingControls(false);
  ShowFields();
  TellListeners([this](IRecordAudioDlgListener* listener) { listener->OnRecordingStopped(this); });
}

void CRecordAudioDlg::StopIfRecording() {
  if (IsRecording()) StopRecording();
}

// Starts without asking about an existing file; `OnRecord` has done that. The fields are read once
// more, so a name changed by the question has to be in them by then.
void CRecordAudioDlg::RecordCommand() {
  ReadFields();
  SyncDestination(1);
  if (IsRecording()) return;
  StartRecording();
  ShowFields();
  if (IsRecording()) SetText(IDC_TIMER_MSG_FIELD, L"Recording gestartet");
}

// Asks until the path is free, overwriting is allowed or the user gives up; true means recording
// may start. The answers 1000, 1001 and 1002 follow the order of `choices`: overwrite, rename,
// cancel. After a rename the loop checks the new path too, and a cancelled or unusable name leads
// back to the first question.
bool CRecordAudioDlg::ConfirmDestination() {
  RegisterQuestionStrings();
  for (;;) {
    const CString path = static_cast<const wchar_t*>(m_destination.GetPath());
    if (!FileExists(path)) return true;
    CString text;
    text.Format(LoadText(kStrExists), static_cast<const wchar_t*>(NameOf(path)));
    const UINT choices[] = {kStrOverwrite, kStrRename, kStrCancel};
    CMultipleChoiceDlg question(0, text, 3, choices, this);
    const INT_PTR answer = question.DoModal();
    // A question that could not be shown overwrites nothing.
    if (answer < 0) return false;
    if (answer == 1000) return true;
    if (answer == 1002) return false;
    if (answer != 1001) continue;
    CFilenameDlg dialog(StemOf(path), this, false);
    dialog.SetDescription(LoadText(kStrNewName));
    if (dialog.DoModal() != IDOK) continue;
    CString name = dialog.GetName();
    name.Trim();
    if (!IsPlainFileName(name)) continue;
    // The new name in the same folder, with the format's extension.
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'\\');
    const CString extension = dot > slash ? path.Mid(dot) : CString();
    const int nameDot = name.ReverseFind(L'.');
    // An extension that was typed along is removed so that it does not appear twice. With the
    // format `.mp3`, `Take.mp3` stays `Take.mp3`, while `Take.1` has a different ending and
    // becomes `Take.1.mp3`.
    if (nameDot > 0 && name.Mid(nameDot).CompareNoCase(extension) == 0) name = name.Left(nameDot);
    m_destination.SetPathText(FolderOf(path) + name + extension);
    if (!m_bTagsEdited) m_destination.SetTitle(StemOf(static_cast<const wchar_t*>(m_destination.GetPath())));
    SyncDestination(0);
    ShowFields();
  }
}

void CRecordAudioDlg::Browse() {
  ReadFields();
  SyncDestination(1);
  // A copy of its own, because the dialog structure below only stores a pointer to the text, which
  // has to stay valid until `DoModal` returns.
  const CString folder = m_folder;
  CFileDialog dialog(FALSE, nullptr, m_name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"Alle unterst\u00fctzten Audioformate|*.wav;*.mp3;*.ogg;*.flac;*.wma;*.mp4;*.aac|"
                     L"Alle Dateien (*.*)|*.*||",
                     this);
  dialog.m_ofn.lpstrTitle = L"Dateiname und Ordner f\u00fcr die Aufnahme";
  dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() == IDOK) {
    CString chosen = dialog.GetPathName();
    // The path helpers look for backslashes only; with forward slashes the whole path would be
    // taken for the file name.
    chosen.Replace(L'/', L'\\');
    if (!chosen.IsEmpty()) {
      m_destination.SetPathText(chosen);
      if (!m_bTagsEdited) m_destination.SetTitle(StemOf(chosen));
      // The file keeps the chosen name with the extension of its format.
      SetExtensionForFormat();
    }
  }
  SyncDestination(0);
  ShowFields();
}

// Year and bitrate are filled in before the dialog opens so that it shows current values.
// Confirming it sets `m_bTagsEdited`, which keeps the automatic titles from replacing what was
// typed.
void CRecordAudioDlg::EditTitleInformation() {
  ReadFields();
  SyncDestination(1);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  m_destination.SetYear(now.wYear);
  m_destination.SetBitrate(float(CAudioEncoder::GetBitrate(&m_settings)));
  CFileProperties dialog(&m_destination, this, CFileProperties::IDD_SINGLE);
  // Set only while the dialog is open. The timer goes on during the modal loop, and `OnTick` uses
  // this pointer to take over the tags typed so far before a cut. It points to a local object and
  // must be cleared before that goes.
  m_pFileProperties = &dialog;
  m_bTagsEdited = dialog.DoModal() == IDOK;
  m_pFileProperties = nullptr;
}

// The input is audible only while the button is down; a released button mutes input 0 of the
// engine. Recording does not depend on this setting here.
void CRecordAudioDlg::ApplyListening() {
  if (m_pEngine == nullptr || GetSafeHwnd() == nullptr) return;
  const bool pressed = ::IsDlgButtonChecked(GetSafeHwnd(), IDC_DSINPUT_MONITOR) == BST_CHECKED;
  m_pEngine->SetInputMuted(0, !pressed);
}

// The dialog works on `m_settings` directly. Only the answer 1 means that a format was accepted,
// and then the destination gets the matching extension.
void CRecordAudioDlg::ChooseFormat() {
  ReadFields();
  SyncDestination(1);
  CEncFileInfo dest;
  dest.SetPathText(m_destination.GetPath());
  dest.SetDestinationFolder(m_folder);
  dest.SetFileName(m_name);
  dest.SetUseSubFolder(false);
  EncoderDialogOptions options{};
  const CEncTypeRestriction restriction;
  if (CEncoderOptionsNew::ShowEncoderOptions(m_settings, dest, &restriction, options, L"Convert", this, false) == 1)
    SetExtensionForFormat();
}

// Everything that happens regularly, every 30 ms. Level and mixer are served whether or not a
// recording runs; time display, listeners and the preparation of the next file only during one.
void CRecordAudioDlg::OnTick() {
  ++m_nTicks;
  const int peak = m_pRecorder->GetLevelQueue().GetPeak();
  if (COV_PeakMeterCtrl* meter = GetPeakMeterCtrl(kLevelMeter)) meter->SetLevel(MeterLevel(peak), false, 0, true);
  // The open input mixer searches by the level the recorder sees.
  if (m_pMixer != nullptr) m_pMixer->SetInputLevel(peak);
  if (IsRecording()) {
    SetText(IDC_RECORD_TIME, FormatSeconds(m_pRecorder->GetRecordedSeconds()));
    TellListeners([this](IRecordAudioDlgListener* listener) { listener->OnRecordingTick(this); });
    // A pause is coming: the file after the cut is named now. In marker mode
    // the next record is the file being written, which the recorder keeps.
    if (m_pRecorder->TakePauseComing()) {
      // Tags typed so far in an open title dialog go with the file that ends.
      if (m_pFileProperties != nullptr) m_pFileProperties->ApplyToRecord();
      // A copy of the current record, so the next file inherits its tags. `m_destination` itself
      // must not change yet, because it still describes the file being written; `OnSplit` renames
      // it when the cut has happened.
      CFileInfo next = m_destination;
      if (!m_pRecorder->IsMarkerModeOn()) {
        // Kept until `OnSplit`, which must arrive at the same number that the recorder was given
        // here.
        m_nComingNameIndex = FreeNameIndexFrom(m_nNameIndex + 1);
        NameFileAt(next, m_nComingNameIndex);
      }
      m_pRecorder->SetNextFile(next, m_settings, m_destination, m_bMakePublic);
    }
  } else if (GetText(IDC_RECORD_TIME) != L"--  :  --  :  --") {
    SetText(IDC_RECORD_TIME, L"--  :  --  :  --");
  }
  // Every tick, also when the disk's time is not looked at.
  struct TickButton {
    CRecordAudioDlg* dialog;
    ~TickButton() { dialog->TickRecordButton(); }
  } tickButton{this};
  // The disk is asked at every tenth tick, about every 300 ms.
  if (m_nTicks % 10 != 0) return;
  ULARGE_INTEGER free{};
  const CString folder = m_folder.IsEmpty() ? FolderOf(static_cast<const wchar_t*>(m_destination.GetPath())) : m_folder;
  // When the free space cannot be read it counts as 0, and a running recording is then ended
  // below.
  if (!::GetDiskFreeSpaceExW(folder, &free, nullptr, nullptr)) free.QuadPart = 0;
  // Kilobytes per second: a bitrate of 128000 gives 16. With 1,600,000,000 bytes free that leaves
  // 1,600,000 / 16 = 100,000 seconds. Rates below 8000 come out as 0 and return before the
  // division.
  const uint64_t rate = uint64_t(CAudioEncoder::GetBitrate(&m_settings) / 1000 / 8);
  if (rate < 1) return;
  m_nRemainingSeconds = (uint64_t(free.QuadPart) / 1000) / rate;
  SetText(IDC_REC_REMAINTIME, FormatSeconds(m_nRemainingSeconds));
  if (m_nRemainingSeconds == 0 && IsRecording()) {
    StopIfRecording();
    SetText(IDC_TIMER_MSG_FIELD, L"Kein Platz mehr auf dem Datentr\u00e4ger. Aufnahme wird abgebrochen.");
  }
}

// Handles the notices of the window's own controls; unknown ids go to the base class. The Record
// button is the special case, since a skinned button reports both the press and the click of the
// same action.
BOOL CRecordAudioDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_RECORD_IN_FILE_BUTTON:
      // The press notice of the skinned button starts it; the click that
      // ends the same press does not try a second time.
      if (HIWORD(wParam) == kButtonPressedNotice) {
        m_bRecordPressSeen = true;
        OnRecord();
      } else if (HIWORD(wParam) == BN_CLICKED) {
        // Only the button's own click ends its press; a click sent by the
        // program (the console's Rec) always records.
        const bool endsPress = m_bRecordPressSeen && lParam != 0 &&
                               reinterpret_cast<HWND>(lParam) == ::GetDlgItem(GetSafeHwnd(), IDC_RECORD_IN_FILE_BUTTON);
        m_bRecordPressSeen = false;
        if (!endsPress) OnRecord();
      }
      return TRUE;
    case IDC_BROWSE:
      if (HIWORD(wParam) == BN_CLICKED && !IsRecording()) Browse();
      return TRUE;
    case IDC_SONGINFO_BUTTON:
      if (HIWORD(wParam) == BN_CLICKED) EditTitleInformation();
      return TRUE;
    case IDC_DSINPUT_MONITOR:
      if (HIWORD(wParam) == BN_CLICKED) ApplyListening();
      return TRUE;
    case IDC_STOP_BUTTON:
      if (IsRecording()) {
        StopIfRecording();
        SetText(IDC_TIMER_MSG_FIELD, L"Recording abgebrochen");
      }
      return TRUE;
    case IDC_FORMAT:
      if (HIWORD(wParam) == BN_CLICKED) ChooseFormat();
      return TRUE;
    case IDC_AUTOMIXER:
      if (HIWORD(wParam) == BN_CLICKED) RunInputMixer();
      return TRUE;
    case IDC_DEVICE:
      // The device stays fixed while a recording runs, so that its source cannot change in the
      // middle of a file.
      if (HIWORD(wParam) == CBN_SELCHANGE && !IsRecording())
        ApplyCaptureDeviceEntry(::GetDlgItem(GetSafeHwnd(), IDC_DEVICE), m_captureGuids, m_pCapture);
      return TRUE;
    case IDC_PATH_DESTINATION:
    case IDC_DESTNAME_EDIT:
      // During a recording the program itself writes these fields, for example after a cut.
      // Reading them back then would change the record of the file being written.
      if (HIWORD(wParam) == EN_UPDATE && !IsRecording()) {
        ReadFields();
        SyncDestination(1);
      }
      return TRUE;
    default:
      return COVJorvoDialog::OnCommand(wParam, lParam);
  }
}

// `WM_CLOSE` is answered here and not passed on: closing only hides the window once the writers
// are finished. Both timers end with the window.
LRESULT CRecordAudioDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTickTimer) {
    OnTick();
    return 0;
  }
  if (message == WM_TIMER && wParam == kCloseTimer) {
    // A recording started during the wait also holds back the closing; the timer then just keeps
    // asking.
    if (!IsRecording() && CAudioRecorderEncoder::LiveWriters() == 0) {
      KillTimer(kCloseTimer);
      m_bClosePending = false;
      ::SetCursor(m_hCursorBeforeWait);
      OnCancel();
    }
    return 0;
  }
  if (message == WM_CLOSE) {
    OnCloseWindow();
    return 0;
  }
  if (message == kRecordMessage) {
    OnRecord();
    return 0;
  }
  // Sent by the input mixer when it picks another device. The result is 1 only if the device was
  // really selected, so the sender can tell.
  if (message == CDSInputSettingsDlg::kDeviceChangedMessage)
    return wParam == 1 && lParam >= 0 && SelectCaptureDevice(int(lParam)) ? 1 : 0;
  if (message == WM_DESTROY) {
    KillTimer(kTickTimer);
    KillTimer(kCloseTimer);
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

// Selecting by `CB_SETCURSEL` sends no `CBN_SELCHANGE`, so the device has to be applied by hand.
// Only the upper end is checked here; the caller has ruled out negative indexes.
bool CRecordAudioDlg::SelectCaptureDevice(int index) {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DEVICE);
  if (combo == nullptr || index >= int(::SendMessageW(combo, CB_GETCOUNT, 0, 0))) return false;
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(index), 0);
  ApplyCaptureDeviceEntry(combo, m_captureGuids, m_pCapture);
  return true;
}

void CRecordAudioDlg::RunInputMixer() {
  // One mixer at a time. The pointer is valid only during `DoModal`, where the timer still runs
  // and `OnTick` passes the level on through it.
  if (m_pMixer != nullptr) return;
  CAutoMixer mixer(this);
  m_pMixer = &mixer;
  mixer.DoModal();
  m_pMixer = nullptr;
}

// Ends the work of the window but not the window: the recording stops, the capture input is
// switched off, the engine's input is audible again, and the window is hidden. The base `OnOK` is
// not called, as it would end the dialog.
void CRecordAudioDlg::OnOK() {
  StopIfRecording();
  if (m_pCapture != nullptr && !m_pCapture->IsClosed()) m_pCapture->EnableInput(FALSE);
  if (m_pEngine != nullptr) m_pEngine->SetInputMuted(0, false);
  ShowWindow(SW_HIDE);
}

// "Schließen" hides the window; the owner unchecks its button.
void CRecordAudioDlg::OnCancel() {
  // A running recording is not stopped here; a caller that wants it ended, such as
  // `OnCloseWindow`, does so first. The notice to the owner is posted, so it arrives after this
  // call has returned.
  ShowWindow(SW_HIDE);
  if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr) m_pOwner->PostMessage(kHideMessage, 0, 0);
}

// Called by `StartRecording` before the file is opened, so attempts that fail are counted too.
void CRecordAudioStereoMixDlg::CountUse() { ++g_crmAUDIO_RECORDING_RecordInput; }

CRecordAudioStereoMixDlg::CRecordAudioStereoMixDlg(CWnd* owner, CPlayEngine* engine, CDSCaptureEngine* capture)
    : CRecordAudioDlg(IDD, owner, engine, capture) {
  // Turns the stored length into milliseconds: 44100 becomes 1000 and 22050 becomes 500. A stored
  // 4410 would give 100 and is raised to the minimum of 200.
  m_nMinPause = std::max(200, int(g_regLastRecordingSession_MinLenPause) * 10 / 441);
}

void CRecordAudioStereoMixDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    int id;
  } kNames[] = {{L"IDC_CUT", 4586},
                {L"IDC_STC_MIN_BREAK", 5761},
                {L"IDC_MIN_PAUSE_LENGHT", 4591},
                {L"IDC_RAD_RECORD_NORMAL", 5172},
                {L"IDC_RAD_RECORD_AUTOCUT", 5173},
                {L"IDC_RAD_RECORD_AUTOMARKER", 5174},
                {L"IDC_SLOW_REC_PEAKMETER", 4566},
                {L"IDC_DIFF_PEAKMETER", 4568},
                {L"IDC_PAUSE_LEN_METER", 4567},
                {L"IDC_STC_FOUND_BREAKS", 5766},
                {L"IDC_HIDE", 2},
                {L"IDC_DONT_SHOW", 7128},
                {L"IDC_AUTOMIXER", 4438}};
  for (const auto& entry : kNames) RegisterControl(entry.name, entry.id, nullptr, this);
  CRecordAudioDlg::MapLayoutControls();
}

BOOL CRecordAudioStereoMixDlg::OnInitDialog() {
  CRecordAudioDlg::OnInitDialog();
  // There is nothing to cut yet; `SetRecordingControls` enables the button for the time of a
  // recording.
  if (HWND cut = ::GetDlgItem(GetSafeHwnd(), IDC_CUT)) ::EnableWindow(cut, FALSE);
  // Any value above 3 means that no mark is waiting to be removed. `OnTick` tests for exactly 3,
  // so the counter passes that point only after `OnSplit` has set it to 0.
  m_nTicksSinceSplit = 10;
  CString pause;
  pause.Format(L"%i", m_nMinPause);
  SetText(IDC_MIN_PAUSE_LENGHT, pause);
  m_pRecorder->SetMinPauseLength(std::max(200, m_nMinPause));
  ShowMode();
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_DONT_SHOW))
    ::SendMessageW(box, BM_SETCHECK, bool(g_regLastRecordingSession_DontShowRecordAudioDlg) ? BST_CHECKED : BST_UNCHECKED,
                   0);
  return TRUE;
}

// The position in `radios` is the stored mode: 0 records one file, 1 cuts into files, 2 sets
// markers. `ShowMode` must use the same order, which is not the order on the screen. With no radio
// checked the mode is -1, which `StartRecording` treats like 0.
void CRecordAudioStereoMixDlg::ReadMode() {
  if (GetSafeHwnd() == nullptr) return;
  int mode = -1;
  const UINT radios[] = {IDC_RAD_RECORD_NORMAL, IDC_RAD_RECORD_AUTOCUT, IDC_RAD_RECORD_AUTOMARKER};
  for (int i = 0; i < 3 && mode < 0; ++i)
    if (::IsDlgButtonChecked(GetSafeHwnd(), int(radios[i])) == BST_CHECKED) mode = i;
  g_regLastRecordingSession_AutoCut = mode;
}

void CRecordAudioStereoMixDlg::ShowMode() {
  if (GetSafeHwnd() == nullptr) return;
  const UINT radios[] = {IDC_RAD_RECORD_NORMAL, IDC_RAD_RECORD_AUTOCUT, IDC_RAD_RECORD_AUTOMARKER};
  const int mode = int(g_regLastRecordingSession_AutoCut);
  for (int i = 0; i < 3; ++i)
    ::CheckDlgButton(GetSafeHwnd(), int(radios[i]), i == mode ? BST_CHECKED : BST_UNCHECKED);
}

void CRecordAudioStereoMixDlg::StartRecording() {
  ReadMode();
  const int mode = int(g_regLastRecordingSession_AutoCut);
  // Mode 1 turns on detection only, mode 2 detection and markers, 0 and -1 neither. This has to be
  // done before the base start, which numbers the first file only when detection is on without
  // markers.
  m_pRecorder->SetPauseDetection(mode != 0 && mode != -1 ? 1 : 0);
  m_pRecorder->SetMarkerMode(mode == 2 ? 1 : 0);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  CString title;
  title.Format(L"Aufnahme_%i_%02i_%02i - %02i:%02i", int(now.wYear), int(now.wMonth), int(now.wDay), int(now.wHour),
               int(now.wMinute));
  SetText(IDC_STC_FOUND_BREAKS, L" ");
  m_nTicksSinceSplit = 10;
  // One file takes the session's title; cut files are titled by their names.
  if (mode != 1 && !m_bTagsEdited) m_destination.SetTitle(title);
  CRecordAudioDlg::StartRecording();
}

// Cut works only during a recording and the mode can be changed only outside one, as the recorder
// gets its mode at the start.
void CRecordAudioStereoMixDlg::SetRecordingControls(bool on) {
  if (HWND cut = ::GetDlgItem(GetSafeHwnd(), IDC_CUT)) ::EnableWindow(cut, on ? TRUE : FALSE);
  for (UINT id : {UINT(IDC_RAD_RECORD_NORMAL), UINT(IDC_RAD_RECORD_AUTOCUT), UINT(IDC_RAD_RECORD_AUTOMARKER)})
    if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(id))) ::EnableWindow(item, on ? FALSE : TRUE);
  CRecordAudioDlg::SetRecordingControls(on);
}

void CRecordAudioStereoMixDlg::ChooseFormat() {
  CRecordAudioDlg::ChooseFormat();
  CheckMarkerFormat();
}

// Marker mode needs a format that can hold markers: types 2 to 8 and 19 pass. With any other, for
// example 18 (`flac`), the user is told and the mode falls back to 0. Called both when the format
// and when the mode changes, since either can produce the unsuitable pair.
void CRecordAudioStereoMixDlg::CheckMarkerFormat() {
  ReadFields();
  ReadMode();
  if (int(g_regLastRecordingSession_AutoCut) != 2) return;
  const int type = m_settings.type;
  if ((type >= 2 && type <= 8) || type == 19) return;
  CString name;
  CAudioEncoder::GetTypeName(name, type);
  CString text;
  text.Format(L"Das Audioformat %s unterst\u00fctzt keine Titelmarkierungen. Verwenden Sie MP3 oder WMA, um "
              L"Pausenmarkierungen in der Aufnahme zu erhalten oder die Option \"Auto-Schnitt\". Diese Option "
              L"zerschneidet die Dateien gleich bei der Aufnahme. Eine Korrektur ist sp\u00e4ter allerdings nicht "
              L"m\u00f6glich!",
              static_cast<const wchar_t*>(name));
  ::MessageBoxW(GetSafeHwnd(), text, L"Aufnahme", MB_OK | MB_ICONINFORMATION);
  g_regLastRecordingSession_AutoCut = 0;
  ShowMode();
  ShowFields();
}

// Follows up a cut or marker the recorder has already made. In marker mode the file stays the same
// and only the count and display change; otherwise `m_destination` moves on to the file now being
// written. The count starts at 1, so after the first split `m_nFileIndex` is 2 and one pause is
// reported.
void CRecordAudioStereoMixDlg::OnSplit() {
  ++m_nFileIndex;
  if (!m_pRecorder->IsMarkerModeOn()) {
    // The file the recorder opened at the cut.
    m_nNameIndex = m_nComingNameIndex > 0 ? m_nComingNameIndex : FreeNameIndexFrom(m_nNameIndex + 1);
    m_nComingNameIndex = 0;
    NameNextFile();
  }
  if (COV_UniButton* cut = CutButton()) cut->SetMarked(true);
  m_nTicksSinceSplit = 0;
  CString found = L" ";
  if (m_nFileIndex >= 2) found.Format(L"%i Pause(n) gefunden", m_nFileIndex - 1);
  SetText(IDC_STC_FOUND_BREAKS, found);
  ShowFields();
}

void CRecordAudioStereoMixDlg::OnCut() {
  ReadFields();
  ++m_nFileIndex;
  if (IsRecording()) {
    // Copied before `NameNextFile` overwrites the record: the recorder needs the file that ends as
    // well as the one that begins.
    const CFileInfo current = m_destination;
    m_nNameIndex = FreeNameIndexFrom(m_nNameIndex + 1);
    NameNextFile();
    m_pRecorder->SetNextFile(m_destination, m_settings, current, m_bMakePublic);
    // Comes after `SetNextFile`, so the recorder knows the next file when the cut is due.
    m_pRecorder->SetCutAfter(1);
  }
  ShowFields();
}

void CRecordAudioStereoMixDlg::OnTick() {
  CRecordAudioDlg::OnTick();
  // Asked after the base tick, which may have ended the recording because the disk is full.
  if (IsRecording() && m_pRecorder->TakeSplitNotice()) OnSplit();
  // `OnSplit` sets the counter to 0 and this line makes it 1 in the same tick, so the mark goes
  // two ticks later, after about 60 ms. Testing for equality removes it once and not at every
  // later tick.
  if (++m_nTicksSinceSplit == 3) {
    if (COV_UniButton* cut = CutButton()) cut->SetMarked(false);
  }
}

// Null when the control is missing or is not a skinned button: `FromHandlePermanent` finds only
// windows with a lasting C++ object, and the cast rejects other classes. Callers have to test the
// result.
COV_UniButton* CRecordAudioStereoMixDlg::CutButton() {
  HWND item = ::GetDlgItem(GetSafeHwnd(), IDC_CUT);
  return item != nullptr ? dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(item)) : nullptr;
}

bool CRecordAudioStereoMixDlg::IsCutMarked() {
  COV_UniButton* cut = CutButton();
  return cut != nullptr && (cut->GetState() & 0x20u) != 0;
}

BOOL CRecordAudioStereoMixDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_CUT:
      if (HIWORD(wParam) == BN_CLICKED) OnCut();
      return TRUE;
    // The format is checked as soon as the mode is chosen, not first at the start of a recording.
    case IDC_RAD_RECORD_AUTOMARKER:
      if (HIWORD(wParam) == BN_CLICKED) CheckMarkerFormat();
      return TRUE;
    case IDC_RAD_RECORD_NORMAL:
    case IDC_RAD_RECORD_AUTOCUT:
      if (HIWORD(wParam) == BN_CLICKED) ReadMode();
      return TRUE;
    case IDC_DONT_SHOW:
      if (HIWORD(wParam) == BN_CLICKED)
        g_regLastRecordingSession_DontShowRecordAudioDlg =
            ::IsDlgButtonChecked(GetSafeHwnd(), IDC_DONT_SHOW) == BST_CHECKED ? TRUE : FALSE;
      return TRUE;
    case IDC_MIN_PAUSE_LENGHT:
      // Reacts to every keystroke. While `500` is typed the values 5, 50 and 500 arrive; the
      // recorder gets 200, 200 and 500, while `m_nMinPause` keeps what was typed. The field is not
      // corrected, as that would get in the way of typing.
      if (HIWORD(wParam) == EN_UPDATE) {
        const CString text = GetText(IDC_MIN_PAUSE_LENGHT);
        const long value = std::wcstol(text, nullptr, 10);
        // Entries outside 0 to 100000 are not taken.
        if (!text.IsEmpty() && value >= 0 && value <= 100000) {
          m_nMinPause = int(value);
          m_pRecorder->SetMinPauseLength(std::max(200, m_nMinPause));
        }
      }
      return TRUE;
    default:
      return CRecordAudioDlg::OnCommand(wParam, lParam);
  }
}

// Can be called repeatedly: an existing window, hidden or not, is kept and answers true. False
// means that creation failed, and the capture input has then not been switched on.
bool CRecordAudioStereoMixDlg::CreateWindowOnce() {
  if (GetSafeHwnd() != nullptr) return true;
  if (!Create(IDD, m_pOwner)) return false;
  // The input is switched on while the window exists.
  if (m_pCapture != nullptr) m_pCapture->EnableInput(TRUE);
  return true;
}
