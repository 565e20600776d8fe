/*
 * Connects the controls of the audio effects page with the play engine. OnInitDialog sets the
 * controls from the engine; afterwards OnFaderMoved and HandleCommand carry user input to it, and
 * a timer refreshes the peak and load displays. Loading a settings file goes the other way: the
 * content is applied to the engine first and the page then follows it. The engine is fetched anew
 * in each handler and may be null, and a control may have no window, so both are tested before
 * use.
 */
#include "effects/dialogs/AudioFXPageDlg.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "appgui/JorvoMenu.h"
#include "appgui/LevelMeter.h"
#include "config/RegistrySettings.h"
#include "config/TextFormat.h"
#include "effects/EffectSettingsFile.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "effects/ParamRecords.h"
#include "effects/RecentAudioFxSetting.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/process/Modules.h"
#include "playback/PlayEngine.h"

namespace {

// Empty stands for the default folder beside the program. This and the sink below are shared by
// all instances of the page.
std::wstring g_presetFolder;
CAudioFXPageDlg::MessageSink g_messageSink = nullptr;

// A missing or empty resource text is replaced by the fallback. With a sink set the text goes
// there and no message box opens, so the caller is not held up by a modal window.
void ShowPageMessage(UINT textId, const wchar_t* fallback) {
  const wchar_t* text = GetResourceText(textId, nullptr);
  const wchar_t* shown = text != nullptr && *text != 0 ? text : fallback;
  if (g_messageSink != nullptr) {
    g_messageSink(shown);
    return;
  }
  AfxMessageBox(shown, MB_ICONERROR);
}

constexpr UINT kMsgCannotLoad = 33126;
constexpr UINT kMsgCannotApply = 33127;

// The result keeps its trailing separator, so callers append a name directly. If the module name
// cannot be read the path is empty, and what is appended becomes a relative path. The buffer takes
// 64 KB of stack with the 2-byte wchar_t of Windows.
std::wstring ProgramFolder() {
  wchar_t buffer[32768] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  std::wstring path(buffer, length);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Creates the folder and its parents (a Windows path).
void EnsureFolder(const std::wstring& folder) {
  std::wstring part;
  for (size_t i = 0; i < folder.size(); ++i) {
    part += folder[i];
    // The length test skips a drive root: for "C:\App\AudioFX" the part "C:\" has 3 characters and
    // is passed over, then "C:\App\" and the full path are created. Failures are ignored, which
    // also covers folders that already exist. A forward slash does not end a part.
    if ((folder[i] == L'\\' || i + 1 == folder.size()) && part.size() > 3) ::CreateDirectoryW(part.c_str(), nullptr);
  }
}

bool Exists(CWnd& window) { return window.GetSafeHwnd() != nullptr; }

}  // namespace

CAudioFXPageDlg::CAudioFXPageDlg(CWnd* parent) : CMasterEQDirectxDlg(IDD, parent) { SetHelpTopicName(L"AudioFX"); }

CAudioFXPageDlg::~CAudioFXPageDlg() = default;

std::wstring CAudioFXPageDlg::GetPresetFolder() {
  if (!g_presetFolder.empty()) return g_presetFolder;
  return ProgramFolder() + L"AudioFX";
}

void CAudioFXPageDlg::SetMessageSink(MessageSink sink) { g_messageSink = sink; }

// Null and an empty string both bring back the default folder.
void CAudioFXPageDlg::SetPresetFolder(const wchar_t* folder) { g_presetFolder = folder != nullptr ? folder : L""; }

// Asking for the path also creates the folder, so that a file dialog can start there.
std::wstring CAudioFXPageDlg::GetDefaultSettingsPath() {
  const std::wstring folder = GetPresetFolder();
  EnsureFolder(folder);
  return folder + L"\\setup.afx";
}

// Linear in dB over the fader's 126 steps: 0 is -100 dB, 63 is -50 dB and 126 is 0 dB.
double CAudioFXPageDlg::VolumeDbOfPosition(int position) { return (position / 126.0 * 10000.0 - 10000.0) / 100.0; }
int CAudioFXPageDlg::PositionOfVolumeDb(double db) {
  // The cast cuts the fraction: -6 dB gives 118.44 and so position 118, which converts back to
  // about -6.35 dB. Nothing is clamped; -100 to 0 dB covers the positions 0 to 126.
  return static_cast<int>((db * 100.0 + 10000.0) / 10000.0 * 126.0);
}

// Gives the engine control behind one of a group's two rings, or -1 for another group or ring
// number.
int CAudioFXPageDlg::RingControlId(int group, int ring) {
  if (group == kReverbControl) return ring == 0 ? 16 : ring == 1 ? 17 : -1;
  if (group == kEchoControl) return ring == 0 ? 19 : ring == 1 ? 20 : -1;
  return -1;
}

void CAudioFXPageDlg::MapLayoutControls() {
  CMasterEQDirectxDlg::MapLayoutControls();
  RegisterControl(L"IDC_PRESET_DYN", IDC_PRESET_DYN, &m_maximizerCombo, this);
  RegisterControl(L"IDC_PRESET_REVERB", IDC_PRESET_REVERB, &m_reverbCombo, this);
  RegisterControl(L"IDC_PRESET_ECHO", IDC_PRESET_ECHO, &m_echoCombo, this);
  RegisterControl(L"IDC_MENU", IDC_MENU, &m_btnMenu, this);
  RegisterControl(L"IDC_PRESETS", IDC_PRESETS, &m_btnPresets, this);
  RegisterControl(L"IDC_LIMITER", IDC_LIMITER, &m_btnLimiter, this);
  RegisterControl(L"IDC_BYPASS", IDC_BYPASS, &m_btnBypass, this);
  RegisterControl(L"IDC_SLIDER_DYN", IDC_SLIDER_DYN, &m_maximizerFader, this);
  RegisterControl(L"IDC_SLIDER_STEREOFX", IDC_SLIDER_STEREOFX, &m_stereoFxFader, this);
  RegisterControl(L"IDC_SLIDER_BRILLIANCE", IDC_SLIDER_BRILLIANCE, &m_brillianceFader, this);
  RegisterControl(L"IDC_VOLUME_SLIDER", IDC_VOLUME_SLIDER, &m_volumeFader, this);
  RegisterControl(L"IDC_VALUE_TXT_DYN", IDC_VALUE_TXT_DYN, &m_maximizerText, this);
  RegisterControl(L"IDC_VALUE_TXT_STEREOFX", IDC_VALUE_TXT_STEREOFX, &m_stereoFxText, this);
  RegisterControl(L"IDC_VALUE_TXT_BRILLIANCE", IDC_VALUE_TXT_BRILLIANCE, &m_brillianceText, this);
  RegisterControl(L"IDC_MAIN_PEAK", IDC_MAIN_PEAK, &m_peakLeft, this);
  RegisterControl(L"IDC_MAIN_PEAK_R", IDC_MAIN_PEAK_R, &m_peakRight, this);
  RegisterControl(L"IDC_DISP_CPU", IDC_DISP_CPU, &m_dspText, this);
  RegisterControl(L"IDC_DISP_VOLUME", IDC_DISP_VOLUME, &m_peakText, this);
  const struct {
    const wchar_t* name;
    UINT id;
  } groups[] = {{L"IDC_EQ_GROUP", IDC_EQ_GROUP},
                {L"IDC_GROUP_DYN", IDC_GROUP_DYN},
                {L"IDC_GROUP_STEREOFX", IDC_GROUP_STEREOFX},
                {L"IDC_GROUP_BRILLIANCE", IDC_GROUP_BRILLIANCE},
                {L"IDC_GROUP_REVERB", IDC_GROUP_REVERB},
                {L"IDC_GROUP_ECHO", IDC_GROUP_ECHO},
                {L"IDC_GROUP_MASTERLEVEL", IDC_GROUP_MASTERLEVEL},
                {L"IDC_GRP_HEADPHONE_SURROUND", IDC_GRP_HEADPHONE_SURROUND},
                {L"IDC_STC_ROOMSIZE", IDC_STC_ROOMSIZE}};
  // The last entry is a label and goes to m_labels[3]; those before it go to m_groups under their
  // own index. A new group therefore has to be put in before the last entry, with room for it in
  // m_groups.
  for (size_t i = 0; i < std::size(groups); ++i)
    RegisterControl(groups[i].name, groups[i].id, i + 1 < std::size(groups) ? static_cast<CWnd*>(&m_groups[i]) : &m_labels[3],
                    this);
  RegisterControl(L"ENABLE3DSOUND", CSurround3DEditorWnd::kCmdEnable3D, &m_btnEnable3D, this);
  RegisterControl(L"ROOMSIZE", CSurround3DEditorWnd::kCmdRoomSize, &m_btnRoomSize, this);
  RegisterControl(L"ROOMSIZETEXT", CSurround3DEditorWnd::kRoomSizeTextId, &m_roomText, this);
  RegisterControl(L"IDC_STATIC_PRESETS_DYN", IDC_STATIC_VOLUME, &m_labels[0], this);
  RegisterControl(L"IDC_STATIC_PRESETS_REVERB", IDC_STATIC_PRESETS_REVERB, &m_labels[1], this);
  RegisterControl(L"IDC_STATIC_PRESETS_ECHO", IDC_STATIC_PRESETS_ECHO, &m_labels[2], this);
}

// Controls without a fader of their own, not just the master volume, end up at the volume fader.
COV_Fader& CAudioFXPageDlg::GetFaderOfControl(int control) {
  switch (control) {
    case kMaximizerControl: return m_maximizerFader;
    case kStereoFxControl: return m_stereoFxFader;
    case kBrillianceControl: return m_brillianceFader;
    default: return m_volumeFader;
  }
}

// The base class comes first, as the steps after it work on the page's control windows. The timer
// is started last, when the controls it updates have been set up.
BOOL CAudioFXPageDlg::OnInitDialog() {
  CMasterEQDirectxDlg::OnInitDialog();
  CPlayEngine* engine = GetEffectWindowsEngine();
  InitControlSlider(kMaximizerControl, m_maximizerFader, m_maximizerText);
  FillControlPresetCombo(kMaximizerControl, &m_maximizerCombo, kMaximizerItemBase);
  ShowControlPresetName(kMaximizerNameControl, &m_maximizerCombo, -1);
  InitControlSlider(kBrillianceControl, m_brillianceFader, m_brillianceText);
  InitControlSlider(kStereoFxControl, m_stereoFxFader, m_stereoFxText);
  for (COV_PeakMeterCtrl* meter : {&m_peakLeft, &m_peakRight}) {
    if (!Exists(*meter)) continue;
    // The meters are fed raw peaks by UpdateDisplays, which takes 32767 as 0 dB as well.
    meter->SetLevelOffset(32767.0f);
    meter->SetLogScale(-60.0f, 0.0f);
    meter->SetLevel(0.0f, true, 0, true);
  }
  if (engine != nullptr) {
    if (Exists(m_btnLimiter)) m_btnLimiter.SetCheck(IsLimiterOn(engine) ? 1 : 0, true);
    if (Exists(m_btnBypass)) m_btnBypass.SetCheck(IsMasterBypassed(engine) ? 1 : 0, true);
  }
  if (Exists(m_volumeFader)) {
    m_volumeFader.SetRange(0, 126);
    m_volumeFader.SetMarkValue(63);
    // Without an engine the fader shows 0 dB, its top position 126.
    const double db = engine != nullptr ? engine->GetUnitVolumeDb(0) : 0.0;
    m_volumeFader.SetValue(PositionOfVolumeDb(db), true, true);
  }
  InitReverbEchoGroups();
  CreateSurroundEditor();
  ScanPresetFiles();
  m_nTimer = SetTimer(kTimerId, kTimerMs, nullptr);
  return TRUE;
}

// Can be called again without harm to an existing editor. m_editor is set only after the window
// has been created, so the other methods can take a non-null m_editor as a working editor.
void CAudioFXPageDlg::CreateSurroundEditor() {
  if (m_editor) return;
  CWnd* frame = GetDlgItem(IDC_GRP_HEADPHONE_SURROUND);
  if (frame == nullptr) return;
  RECT rect{};
  frame->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // Right of the texts and buttons, inside the frame.
  RECT place{rect.left + 130, rect.top + 24, rect.right - 14, rect.bottom - 8};
  // With the margins above, the frame has to be at least 184 wide and 72 high to leave the editor
  // 40 by 40; in a smaller one no editor is made, and its commands go on to the base class.
  if (place.right - place.left < 40 || place.bottom - place.top < 40) return;
  auto editor = std::make_unique<CSurround3DEditorWnd>();
  if (!editor->Create(this, place)) return;
  m_editor = std::move(editor);
  ShowSurroundState();
}

// Reads the state back from the engine instead of keeping a copy here, so it is called after each
// change to the 3D switch or the room.
void CAudioFXPageDlg::ShowSurroundState() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (engine == nullptr) return;
  if (Exists(m_btnEnable3D)) m_btnEnable3D.SetCheck(IsHeadphoneSurroundOn(engine) ? 1 : 0, true);
  if (Exists(m_roomText))
    m_roomText.SetWindowText(CSurround3DEditorWnd::RoomText(static_cast<int>(GetControlValue(engine, 25))));
}

void CAudioFXPageDlg::ShowValue(COV_Static& text, int position) {
  if (!Exists(text)) return;
  text.SetWindowText(std::to_wstring(position).c_str());
}

void CAudioFXPageDlg::InitControlSlider(int control, COV_Fader& fader, COV_Static& text) {
  float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.5f;
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (engine == nullptr || !GetControlRange(engine, control, &minimum, &maximum, &defaultValue)) {
    // Set again because the failed query may already have written to them.
    minimum = 0.0f;
    maximum = 1.0f;
    defaultValue = 0.5f;
  }
  if (Exists(fader)) {
    fader.SetRange(0, 126);
    const float span = maximum - minimum;
    // The default is placed on the 0 to 126 scale: 100 in a range of 0 to 200 gives 63. An empty
    // range puts the mark at 0 instead of dividing by zero.
    fader.SetMarkValue(span != 0.0f ? static_cast<int>((defaultValue - minimum) * 126.0f / span) : 0);
  }
  UpdateControlSlider(control, fader, text);
}

void CAudioFXPageDlg::UpdateControlSlider(int control, COV_Fader& fader, COV_Static& text) {
  CPlayEngine* engine = GetEffectWindowsEngine();
  // The position as a signed 8-bit value: -1 for a control the engine does
  // not know.
  const int position = static_cast<signed char>(engine != nullptr ? GetControlPos(engine, control) : -1);
  if (Exists(fader)) fader.SetValue(position, true, true);
  ShowValue(text, position);
}

// The item base is added to the preset index in the combo's item data; HandleCommand subtracts the
// same base to get the index back, so the two have to agree.
void CAudioFXPageDlg::InitReverbEchoGroups() {
  FillControlPresetCombo(kReverbControl, &m_reverbCombo, kReverbItemBase);
  ShowControlPresetName(kReverbControl, &m_reverbCombo, -1);
  FillControlPresetCombo(kEchoControl, &m_echoCombo, kEchoItemBase);
  ShowControlPresetName(kEchoControl, &m_echoCombo, -1);
  // The dual rings need the skin's page picture as their background; a
  // skin without one keeps the placeholders and works through the combos.
  if (GetImage(1) == nullptr) return;
  for (UINT placeholder : {6224u, 6225u})
    if (CWnd* window = GetDlgItem(placeholder)) window->ShowWindow(SW_HIDE);
}

// The base class sees every move first, including ids that the switch does not know. Without an
// engine the number beside the fader still follows the movement.
void CAudioFXPageDlg::OnFaderMoved(UINT id, int position) {
  CMasterEQDirectxDlg::OnFaderMoved(id, position);
  CPlayEngine* engine = GetEffectWindowsEngine();
  switch (id) {
    case IDC_SLIDER_DYN:
      if (engine != nullptr) SetControlPos(engine, kMaximizerControl, position);
      ShowValue(m_maximizerText, position);
      // A moved fader no longer stands for a chosen preset, so the name is shown again with -1 in
      // place of a preset index.
      ShowControlPresetName(kMaximizerNameControl, &m_maximizerCombo, -1);
      CountEffectWindowUsage(L"OutputMaximizer");
      break;
    case IDC_SLIDER_BRILLIANCE:
      if (engine != nullptr) SetControlPos(engine, kBrillianceControl, position);
      ShowValue(m_brillianceText, position);
      CountEffectWindowUsage(L"Brilliance");
      break;
    case IDC_SLIDER_STEREOFX:
      if (engine != nullptr) SetControlPos(engine, kStereoFxControl, position);
      ShowValue(m_stereoFxText, position);
      CountEffectWindowUsage(L"StereoFX");
      break;
    case IDC_VOLUME_SLIDER:
      // The volume goes to the engine in dB and not as a control position; unit 0 is the one
      // OnInitDialog reads the fader's start value from.
      if (engine != nullptr) engine->SetUnitVolumeDb(0, VolumeDbOfPosition(position));
      CountEffectWindowUsage(L"MasterLevel");
      break;
    default:
      break;
  }
}

// Tests the preset combos first, then clicks and menu commands, then the surround editor's own
// notification; what none of them takes goes to the base class. Commands handled here return true
// even when there is no engine to act on.
bool CAudioFXPageDlg::HandleCommand(UINT id, UINT code) {
  CPlayEngine* engine = GetEffectWindowsEngine();
  // Gives the item data of the selected entry, or -1 with nothing selected, which the callers test
  // before subtracting the item base.
  auto chosen = [](COV_ComboBox& combo) -> int {
    const int selection = combo.GetCurSel();
    return selection >= 0 ? static_cast<int>(combo.GetItemData(selection)) : -1;
  };
  if (code == CBN_SELENDOK && (id == IDC_PRESET_DYN || id == IDC_PRESET_REVERB || id == IDC_PRESET_ECHO)) {
    if (id == IDC_PRESET_DYN) {
      const int data = chosen(m_maximizerCombo);
      if (engine != nullptr && data >= 0) {
        ApplyControlPreset(engine, kMaximizerControl, data - kMaximizerItemBase);
        ShowControlPresetName(kMaximizerControl, &m_maximizerCombo, data - kMaximizerItemBase);
        // The preset has moved the control in the engine, so the fader and its number are read
        // back from there.
        const int position = GetControlPos(engine, kMaximizerControl);
        if (Exists(m_maximizerFader)) m_maximizerFader.SetValue(position, false, true);
        ShowValue(m_maximizerText, position);
      }
    } else if (id == IDC_PRESET_REVERB) {
      const int data = chosen(m_reverbCombo);
      if (engine != nullptr && data >= 0) {
        ApplyControlPreset(engine, kReverbControl, data - kReverbItemBase);
        ShowControlPresetName(kReverbControl, &m_reverbCombo, -1);
      }
      CountEffectWindowUsage(L"Reverb");
    } else {
      const int data = chosen(m_echoCombo);
      if (engine != nullptr && data >= 0) {
        ApplyControlPreset(engine, kEchoControl, data - kEchoItemBase);
        ShowControlPresetName(kEchoControl, &m_echoCombo, -1);
      }
      CountEffectWindowUsage(L"Echo");
    }
    return true;
  }
  if (code == BN_CLICKED || code == 0) {
    switch (id) {
      case IDC_MENU:
        ShowSettingsMenu();
        return true;
      case IDC_PRESETS:
        ShowPresetMenu();
        return true;
      case IDC_LIMITER:
        // Takes the button's check state as the wanted state, so the button must have toggled
        // before its command arrives. The bypass and 3D buttons work the same way.
        if (engine != nullptr) SetLimiter(engine, m_btnLimiter.GetCheck() != 0);
        CountEffectWindowUsage(L"Limiter");
        return true;
      case IDC_BYPASS:
        if (engine != nullptr) SetMasterBypass(engine, m_btnBypass.GetCheck() != 0);
        return true;
      case kCmdLoadSettings:
        ChooseSettingsFile(false);
        return true;
      case kCmdSaveSettings:
        ChooseSettingsFile(true);
        return true;
      case kCmdLoadRecentAtStart: {
        // Held by reference, so the shared setting itself is toggled; Store then keeps it beyond
        // this run. BuildPresetMenu reads the same setting for its check mark.
        CRegBOOL& setting = LoadRecentAudioFxSetting();
        setting = static_cast<int>(setting) != 0 ? 0 : 1;
        setting.Store();
        return true;
      }
      default:
        break;
    }
    if (m_editor && (id == CSurround3DEditorWnd::kCmdRoomBig || id == CSurround3DEditorWnd::kCmdRoomMedium ||
                     id == CSurround3DEditorWnd::kCmdRoomSmall)) {
      // The room number is the distance of the id below kCmdRoomSmall, so the small room is 0. The
      // other two numbers rest on the order of the command ids.
      m_editor->SetRoom(static_cast<int>(CSurround3DEditorWnd::kCmdRoomSmall - id));
      ShowSurroundState();
      return true;
    }
    if (m_editor && id == CSurround3DEditorWnd::kCmdEnable3D) {
      m_editor->SetEnabled3D(m_btnEnable3D.GetCheck() != 0);
      ShowSurroundState();
      return true;
    }
    if (m_editor && id == CSurround3DEditorWnd::kCmdRoomSize) {
      COV_Menu menu;
      ApplySkinToMenu(&menu, 934, L"MAINMENU");
      RECT rect{};
      // The button's rectangle is in screen coordinates, as the menu call expects. Without the
      // button it stays zero and the menu opens at the screen's origin.
      if (Exists(m_btnRoomSize)) m_btnRoomSize.GetWindowRect(&rect);
      menu.TrackPopupMenu(TPM_RIGHTBUTTON, rect.left, rect.top, this);
      return true;
    }
    if (id >= kCmdFirstPresetFile && id <= kCmdLastPresetFile) {
      std::wstring path;
      // The offset from the first command is the file's index: with 3 files, offset 2 passes and
      // offset 3 does not. An id beyond the list is still consumed, without loading anything.
      if (m_presetFiles.GetCount() > static_cast<int>(id - m_presetFiles.GetFirstCommand()) &&
          m_presetFiles.GetPathForCommand(id, path) != 0) {
        LoadSettingsFile(path.c_str());
        if (path.find(L"000_Reset.afx") != std::wstring::npos) CountEffectWindowUsage(L"EffectReset");
      }
      return true;
    }
  }
  // Placed after the click block because the notification arrives with code 0x100, which that
  // block does not accept.
  if (id == CSurround3DEditorWnd::kWindowId && code == 0x100) {
    // The editor switched the 3D sound on.
    ShowSurroundState();
    return true;
  }
  return CMasterEQDirectxDlg::HandleCommand(id, code);
}

void CAudioFXPageDlg::ShowSettingsMenu() {
  COV_Menu menu;
  ApplySkinToMenu(&menu, IDM_SETTINGS, L"MAINMENU");
  RECT rect{};
  if (Exists(m_btnMenu)) m_btnMenu.GetWindowRect(&rect);
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, rect.left, rect.bottom, this);
}

// Returns the result of appending the preset files; ShowPresetMenu opens no menu when that is 0 or
// less. The appended entries get the command range from which HandleCommand finds the file again.
int CAudioFXPageDlg::BuildPresetMenu(COV_Menu& menu) {
  ApplySkinToMenu(&menu, IDM_PRESETS, L"MAINMENU");
  menu.CheckMenuItem(kCmdLoadRecentAtStart,
                     static_cast<int>(LoadRecentAudioFxSetting()) != 0 ? MF_CHECKED : MF_UNCHECKED);
  return m_presetFiles.AppendToMenu(menu, kCmdFirstPresetFile, kCmdLastPresetFile);
}

void CAudioFXPageDlg::ShowPresetMenu() {
  COV_Menu menu;
  if (BuildPresetMenu(menu) <= 0) return;
  RECT rect{};
  if (Exists(m_btnPresets)) m_btnPresets.GetWindowRect(&rect);
  menu.TrackPopupMenu(TPM_RIGHTBUTTON, rect.left, rect.bottom, this);
}

void CAudioFXPageDlg::ChooseSettingsFile(bool save) {
  const std::wstring initial = GetDefaultSettingsPath();
  // The first argument selects the kind of dialog: TRUE opens, FALSE saves. The overwrite prompt
  // matters just for saving.
  CFileDialog dialog(save ? FALSE : TRUE, L"afx", initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"audio fx settings (*.afx)|*.afx|All Files (*.*)|*.*||",
                     save ? AfxGetMainWnd() : static_cast<CWnd*>(this));
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (save) {
    SaveSettingsFile(static_cast<const wchar_t*>(path));
    CountEffectWindowUsage(L"EffectSetupSave");
  } else {
    LoadSettingsFile(static_cast<const wchar_t*>(path));
    CountEffectWindowUsage(L"EffectSetupOpen");
  }
}

bool CAudioFXPageDlg::SaveSettingsFile(const wchar_t* path) {
  if (!SaveEngineEffectsFile(GetEffectWindowsEngine(), path)) {
    ShowPageMessage(33129, L"could not save file");
    return false;
  }
  // The list is scanned again so that a file saved into the preset folder shows up in the preset
  // menu.
  ScanPresetFiles();
  return true;
}

// Runs through to one common end so that the content is freed after success and after both kinds
// of failure; an early return would skip that. When loading or applying fails, a message is shown,
// the controls keep their state and the result is false.
bool CAudioFXPageDlg::LoadSettingsFile(const wchar_t* path) {
  CAudioFxContent content;
  bool done = false;
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (!LoadAudioFxFile(path, content)) {
    ShowPageMessage(kMsgCannotLoad, L"could not load file");
  } else if (!ApplyAudioFxContent(engine, content)) {
    ShowPageMessage(kMsgCannotApply, L"could not change settings in audio engine");
  } else {
    // The equalizer faders take their positions from the file's content; the other sliders and
    // switches below are read back from the engine, which by now holds the new settings.
    for (int i = 0; i < kBands; ++i)
      if (Exists(m_bandFaders[i])) m_bandFaders[i].SetValue(content.eqPositions[i], false, true);
    ShowControlPresetName(kEqControl, &m_presetCombo, -1);
    UpdateControlSlider(kMaximizerControl, m_maximizerFader, m_maximizerText);
    ShowControlPresetName(kMaximizerNameControl, &m_maximizerCombo, -1);
    UpdateControlSlider(kBrillianceControl, m_brillianceFader, m_brillianceText);
    UpdateControlSlider(kStereoFxControl, m_stereoFxFader, m_stereoFxText);
    ShowControlPresetName(kReverbControl, &m_reverbCombo, -1);
    ShowControlPresetName(kEchoControl, &m_echoCombo, -1);
    if (Exists(m_btnLimiter)) m_btnLimiter.SetCheck(IsLimiterOn(engine) ? 1 : 0, true);
    if (Exists(m_btnBypass)) m_btnBypass.SetCheck(IsMasterBypassed(engine) ? 1 : 0, true);
    // The editor takes over the engine's new state before the button and the room text beside it
    // are refreshed.
    if (m_editor) m_editor->ReadFromEngine();
    ShowSurroundState();
    SelectCurrentPlugin();
    done = true;
  }
  FreeAudioFxContent(content);
  return done;
}

// The list is read when the page opens and after a save, not when the menu is shown. Command ids
// are resolved by position in it.
void CAudioFXPageDlg::ScanPresetFiles() { m_presetFiles.Scan(GetPresetFolder().c_str(), L"afx"); }

void CAudioFXPageDlg::UpdateDisplays() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  // Offline, the displays keep what they last showed.
  if (engine == nullptr || engine->IsOffline()) return;
  CPeakmeterData* meter = engine->GetOutputMeter();
  const int peak = meter != nullptr ? meter->GetPeak() : 0;
  // One peak value drives both meters.
  for (COV_PeakMeterCtrl* control : {&m_peakLeft, &m_peakRight})
    if (Exists(*control)) control->SetLevel(static_cast<float>(peak), false, 0, true);
  // Zero has no logarithm, so silence gets -120 dB, which the test below turns into a blank text.
  // The smallest peak, 1, is about -90.3 dB and is still shown; 16384 is about -6 dB.
  const double db = peak > 0 ? 20.0 * std::log10(peak / 32767.0) : -120.0;
  if (Exists(m_peakText)) {
    if (db > -120.0) {
      m_peakText.SetPeak(static_cast<float>(db));
    } else {
      m_peakText.SetWindowText(L" ");
    }
  }
  if (Exists(m_dspText)) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%.1f%% DSP", engine->GetDSPLoad());
    m_dspText.SetWindowText(text);
  }
}

// Both messages are also passed on to the base class. A timer id of -1 means that no timer is
// left, so a second WM_DESTROY does not stop it again.
LRESULT CAudioFXPageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    UpdateDisplays();
  } else if (message == WM_DESTROY && m_nTimer != static_cast<UINT_PTR>(-1)) {
    KillTimer(m_nTimer);
    m_nTimer = static_cast<UINT_PTR>(-1);
  }
  return CMasterEQDirectxDlg::WindowProc(message, wParam, lParam);
}
