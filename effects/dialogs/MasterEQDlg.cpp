/*
 * Shows the engine's ten equaliser bands as faders with a preset list; the derived dialog adds a
 * plug-in slot. Scroll and command messages enter WindowProc, pass through the virtual
 * OnFaderMoved and HandleCommand and change the engine. The controls are then set again from what
 * the engine reports, so the dialog keeps no gains of its own. Preset queries share one request
 * form, which InitControlRequest resets before each call and for which a ControlEngineMaster
 * result of 0 counts as success. The constructor registers the dialog templates, which must exist
 * before Create looks for them.
 */
#include "effects/dialogs/MasterEQDlg.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "config/CRMCounter.h"
#include "config/TextFormat.h"
#include "effects/DirectXEffect.h"
#include "effects/DxPlugInRegistry.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "playback/PlayEngine.h"

namespace res = sonvera::win32::res;

namespace {

// Takes precedence over the play engine while it is set; null brings the play engine back.
CPlayEngine* g_testEngine = nullptr;

// Text shown when the current settings match no named preset or the name cannot be read.
constexpr UINT kUserPresetText = 40300;

const sonvera::win32::StringResource kStrings[] = {
    {kUserPresetText, L"Eigenes"},
};

const wchar_t* const kBandLabels[CMasterEQDlg::kBands] = {L"60", L"170", L"310", L"600", L"800",
                                                          L"1K", L"3K",  L"6K",  L"13K", L"16K"};
// The band labels' ids: 6131..6134, then 6137..6142.
UINT BandLabelId(int band) { return band < 4 ? 6131u + band : 6137u + (band - 4); }

std::mutex& CounterLock() {
  static std::mutex lock;
  return lock;
}
// Finds or creates the counter of a name, so reading an unknown name creates it too. The map is
// allocated once and not freed, which keeps the returned references valid until the process ends.
// The lock covers the lookup, not what the caller does with the counter.
OvCRM::CJorvoCrmInt& Counter(const wchar_t* name) {
  static auto* counters = new std::map<std::wstring, std::unique_ptr<OvCRM::CJorvoCrmInt>>;
  std::lock_guard<std::mutex> guard(CounterLock());
  auto& slot = (*counters)[name];
  if (!slot) slot = std::make_unique<OvCRM::CJorvoCrmInt>(CRM::GUI, name, L"none", CRM::eVersion0, true, false);
  return *slot;
}

void RegisterEmptyDialog(UINT id, const wchar_t* title, short cx, short cy) {
  // A template already present in the program's resources wins over the empty one built here.
  if (::FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG) != nullptr) return;
  // The skin's layout creates and places every control.
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME;
  d.cx = cx;
  d.cy = cy;
  d.title = title;
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

}  // namespace

CPlayEngine* GetEffectWindowsEngine() { return g_testEngine != nullptr ? g_testEngine : GetPlayEngine(); }
void SetEffectWindowsEngine(CPlayEngine* engine) { g_testEngine = engine; }

void CountEffectWindowUsage(const wchar_t* name) { ++Counter(name); }
int GetEffectWindowUsage(const wchar_t* name) { return Counter(name).GetValue(); }

void RegisterEffectDialogResources() {
  static std::once_flag once;
  // Each dialog constructor comes through here, so the body must run once per process. The bare
  // numbers have to match the ids in CAudioFXPageDlg: 1400 is its IDD, 1132 and 5895 its menus,
  // 4406, 4407 and 32681 its commands.
  std::call_once(once, [] {
    RegisterEmptyDialog(CMasterEQDlg::IDD, L"Lautst\u00e4rke / Equalizer", 260, 140);
    RegisterEmptyDialog(CMasterEQDirectxDlg::IDD, L"Lautst\u00e4rke / Equalizer", 260, 180);
    RegisterEmptyDialog(1400, L"Audio FX", 480, 300);
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(1132), RT_MENU) == nullptr)
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(1132), 0,
          res::BuildMenuTemplate({res::Popup(L"Men\u00fc", {res::Item(L"Effektsetup laden...", 4406),
                                                           res::Item(L"Effektsetup speichern...", 4407)})}));
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(5895), RT_MENU) == nullptr)
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(5895), 0,
          res::BuildMenuTemplate({res::Popup(
              L"Presets", {res::Item(L"Aktuelle Effekte beim Programmstart laden", 32681), res::Separator()})}));
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(934), RT_MENU) == nullptr)
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(934), 0,
          res::BuildMenuTemplate({res::Popup(L"Raumgr\u00f6\u00dfe", {res::Item(L"Klein", 34178), res::Item(L"Mittel", 34177),
                                                                     res::Item(L"Gro\u00df", 34176)})}));
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, std::size(kStrings));
  });
}

// Resets the whole request, including value, name and result from an earlier call. A caller
// therefore sets value after this call, not before it.
void InitControlRequest(EffectControlRequest* request, CAudioEffect* chain, int command, int controlId) {
  if (request == nullptr) return;
  *request = EffectControlRequest{};
  request->chain = chain;
  request->command = command;
  request->controlId = controlId;
  request->parameterId = -1.0f;
}

// Appends the control's preset names to the list without emptying it first, so a second call would
// add them again. Does nothing without a window or an engine.
void FillControlPresetCombo(int control, CComboBox* combo, int itemDataBase) {
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr || engine == nullptr) return;
  EffectControlRequest request;
  InitControlRequest(&request, GetEngineMasterChain(engine), kEffectGetPresetCount, control);
  if (ControlEngineMaster(engine, &request) != 0) return;
  const int count = static_cast<int>(request.result);
  for (int i = 0; i < count; ++i) {
    InitControlRequest(&request, GetEngineMasterChain(engine), kEffectGetPresetDisplayName, control);
    request.value = static_cast<float>(i);
    // A preset without a readable name is left out, but the later ones keep their own numbers.
    if (ControlEngineMaster(engine, &request) != 0) continue;
    const int index = combo->AddString(request.name);
    // The item data carries the preset number, because the list position can differ after a
    // skipped name or in a sorted list. With base 33600, preset 2 is stored as 33602.
    if (index >= 0) combo->SetItemData(index, static_cast<DWORD_PTR>(itemDataBase + i));
  }
}

namespace {

// A drop-down list shows only its entries: the name's entry is selected,
// and without one nothing is.
void ShowName(CWnd* window, const wchar_t* name) {
  window->SetWindowText(name);
  if (auto* combo = dynamic_cast<CComboBox*>(window)) {
    // Searches the whole list from the top, so of two equal names the first is selected. A miss
    // returns -1, which SetCurSel takes as "no selection".
    const int entry = static_cast<int>(combo->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                          reinterpret_cast<LPARAM>(name)));
    combo->SetCurSel(entry);
  }
}

}  // namespace

// Index -1 asks the engine for its current preset. If that query fails or also yields -1, or if
// the name cannot be read, the text for user settings is shown instead.
void ShowControlPresetName(int control, CWnd* window, int index) {
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return;
  CPlayEngine* engine = GetEffectWindowsEngine();
  EffectControlRequest request;
  if (index == -1 && engine != nullptr) {
    InitControlRequest(&request, GetEngineMasterChain(engine), kEffectGetCurrentPreset, control);
    if (ControlEngineMaster(engine, &request) == 0) index = static_cast<int>(request.result);
  }
  if (index != -1 && engine != nullptr) {
    InitControlRequest(&request, GetEngineMasterChain(engine), kEffectGetPresetDisplayName, control);
    request.value = static_cast<float>(index);
    if (ControlEngineMaster(engine, &request) == 0) {
      ShowName(window, request.name);
      return;
    }
  }
  const wchar_t* user = GetResourceText(kUserPresetText);
  ShowName(window, user != nullptr && *user != 0 ? user : L"User");
}

// ---- CMasterEQDlg -------------------------------------------------------------------------

CMasterEQDlg::CMasterEQDlg(UINT templateId, CWnd* parent) : CJorvoDlg(templateId, parent) {
  RegisterEffectDialogResources();
  SetHelpTopicName(L"MasterEQ");
}

CMasterEQDlg::~CMasterEQDlg() = default;

// Maps 0..126 linearly to -12.5..+12.5 with 63 as the zero point: 126 gives (50 - 25) * 0.5 =
// 12.5.
float CMasterEQDlg::BandGainOfPosition(int position) { return (position * 50.0f / 126.0f - 25.0f) * 0.5f; }
int CMasterEQDlg::PositionOfBandGain(float gain) {
  // Inverse of BandGainOfPosition; the added 0.5 rounds to the nearest step. Gain 6 gives 37 *
  // 2.52 + 0.5 = 93.74, so 93, which maps back to about 5.95. The result is not clamped, so gains
  // must lie within -12.5..+12.5.
  return static_cast<int>((gain * 2.0f + 25.0f) * 126.0f / 50.0f + 0.5f);
}

void CMasterEQDlg::MapLayoutControls() {
  RegisterControl(L"IDC_MAIN_EQ_PRESET", IDC_MAIN_EQ_PRESET, &m_presetCombo, this);
  RegisterControl(L"IDC_MAIN_EQ_RESET", IDC_MAIN_EQ_RESET, &m_btnReset, this);
  RegisterControl(L"IDC_STATIC_PRESETS", IDC_STATIC_PRESETS, &m_presetsLabel, this);
  RegisterControl(L"IDC_CLOSE", IDC_CLOSE, &m_btnClose, this);
  // Layout names count from 1 and array indexes from 0. The fader ids must be consecutive, while
  // the label ids have a gap that BandLabelId bridges: index 4 is IDC_EQ_STATIC_5 with id 6137.
  for (int i = 0; i < kBands; ++i) {
    RegisterControl((L"IDC_EQ_FADER_" + std::to_wstring(i + 1)).c_str(), IDC_EQ_FADER_1 + i, &m_bandFaders[i], this);
    RegisterControl((L"IDC_EQ_STATIC_" + std::to_wstring(i + 1)).c_str(), BandLabelId(i), &m_bandLabels[i], this);
  }
}

BOOL CMasterEQDlg::OnInitDialog() {
  // The base class goes first, because the code below works on the controls' window handles.
  CJorvoDlg::OnInitDialog();
  CountEffectWindowUsage(L"Open_MasterFX");
  for (int i = 0; i < kBands; ++i)
    if (m_bandLabels[i].GetSafeHwnd() != nullptr) m_bandLabels[i].SetWindowText(kBandLabels[i]);
  InitFaders();
  FillControlPresetCombo(kEqControl, &m_presetCombo, kEqPresetItemBase);
  if (CWnd* volume = GetDlgItem(IDC_STATIC_VOLUME)) volume->ShowWindow(SW_HIDE);
  return TRUE;
}

// Sets range and centre mark as well as the value, unlike RefreshFaders. Without an engine the
// faders stand at 63, which is gain 0.
void CMasterEQDlg::InitFaders() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  for (int i = 0; i < kBands; ++i) {
    COV_Fader& fader = m_bandFaders[i];
    if (fader.GetSafeHwnd() == nullptr) continue;
    fader.SetRange(0, 126);
    fader.SetMarkValue(63);
    fader.SetValue(engine != nullptr ? GetEqBandPos(engine, i) : 63, true, true);
  }
  ShowControlPresetName(kEqControl, &m_presetCombo, -1);
}

// Reads all bands again after a preset has changed them together; without an engine the faders
// stay where they are.
void CMasterEQDlg::RefreshFaders() {
  CPlayEngine* engine = GetEffectWindowsEngine();
  if (engine == nullptr) return;
  for (int i = 0; i < kBands; ++i)
    if (m_bandFaders[i].GetSafeHwnd() != nullptr) m_bandFaders[i].SetValue(GetEqBandPos(engine, i), false, true);
}

void CMasterEQDlg::OnFaderMoved(UINT id, int position) {
  // Scroll messages of other faders arrive here as well, and their ids must not be turned into a
  // band index.
  if (id < IDC_EQ_FADER_1 || id > IDC_EQ_FADER_10) return;
  if (CPlayEngine* engine = GetEffectWindowsEngine()) SetEqBandPos(engine, static_cast<int>(id - IDC_EQ_FADER_1), position);
  // Must follow SetEqBandPos, since the name is asked from the engine and the move may have
  // changed which preset is current.
  ShowControlPresetName(kEqControl, &m_presetCombo, -1);
  CountEffectWindowUsage(L"10BandEQ");
}

// Takes the item data written by FillControlPresetCombo and subtracts the same base to get the
// preset number. A preset moves several bands, hence the refresh of all faders.
void CMasterEQDlg::OnPresetChosen(DWORD_PTR itemData) {
  if (CPlayEngine* engine = GetEffectWindowsEngine())
    ApplyControlPreset(engine, kEqControl, static_cast<int>(itemData) - kEqPresetItemBase);
  RefreshFaders();
  ShowControlPresetName(kEqControl, &m_presetCombo, -1);
}

void CMasterEQDlg::OnReset() {
  // Reset is simply preset 0 of the equaliser, so it takes the same path as a choice from the
  // list.
  if (CPlayEngine* engine = GetEffectWindowsEngine()) ApplyControlPreset(engine, kEqControl, 0);
  RefreshFaders();
  ShowControlPresetName(kEqControl, &m_presetCombo, -1);
  CountEffectWindowUsage(L"10BandEQReset");
}

void CMasterEQDlg::OnCloseWindow() {
  // The main window's equaliser toggle destroys the window; without a main
  // window the window goes by itself.
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->GetSafeHwnd() != nullptr && main != this) {
    // Posted, not sent: the toggle deletes this object, so the handler running here has to return
    // first.
    main->PostMessage(WM_COMMAND, kCmdToggleEqualizer, 0);
    return;
  }
  DestroyWindow();
}

// Returns true when the command is dealt with; WindowProc passes the others on to the base class.
bool CMasterEQDlg::HandleCommand(UINT id, UINT code) {
  if (id == IDC_MAIN_EQ_RESET && code == BN_CLICKED) {
    OnReset();
    return true;
  }
  if (id == IDC_CLOSE && code == BN_CLICKED) {
    OnCloseWindow();
    return true;
  }
  // Windows sends this notification for a user's choice and not for SetCurSel, so selecting the
  // shown name in code does not apply a preset again.
  if (id == IDC_MAIN_EQ_PRESET && code == CBN_SELENDOK) {
    const int selection = m_presetCombo.GetCurSel();
    if (selection >= 0) OnPresetChosen(m_presetCombo.GetItemData(selection));
    return true;
  }
  return false;
}

LRESULT CMasterEQDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const HWND from = reinterpret_cast<HWND>(lParam);
      // lParam is null when a window's own scroll bar sends the message; a control passes its
      // handle.
      if (from != nullptr) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(from));
        // The position comes from the fader itself, not from wParam. The call is virtual, so a
        // derived page receives its own faders here too.
        if (COV_Fader* fader = GetFader(id)) OnFaderMoved(id, fader->GetValue());
      }
      return 0;
    }
    case WM_COMMAND:
      if (HandleCommand(LOWORD(wParam), HIWORD(wParam))) return 0;
      break;
    case WM_CLOSE:
      // Returning without the base class keeps the default handling from destroying the window, as
      // the close is left to the main window's toggle.
      OnCloseWindow();
      return 0;
    default:
      break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// ---- CMasterEQDirectxDlg --------------------------------------------------------------------

CMasterEQDirectxDlg::CMasterEQDirectxDlg(UINT templateId, CWnd* parent) : CMasterEQDlg(templateId, parent) {}
CMasterEQDirectxDlg::~CMasterEQDirectxDlg() = default;

void CMasterEQDirectxDlg::MapLayoutControls() {
  CMasterEQDlg::MapLayoutControls();
  RegisterControl(L"IDC_GROUP_DIRECTX1", IDC_GROUP_DIRECTX1, &m_pluginGroup, this);
  RegisterControl(L"IDC_PRESET_DIRECTX1", IDC_PRESET_DIRECTX1, &m_pluginCombo, this);
  RegisterControl(L"IDC_EDIT_DIRECTX1", IDC_EDIT_DIRECTX1, &m_btnEditPlugin, this);
}

namespace {

// The master chain's plug-in effect of a slot, or null.
CDirectXEffect* SlotPlugInEffect(int slot) {
  // Looked up anew for each use, so no effect pointer is held while the chain may change. The cast
  // also turns a null or a different kind of effect into null.
  return dynamic_cast<CDirectXEffect*>(GetMasterDirectXEffect(GetEffectWindowsEngine(), slot));
}

}  // namespace

BOOL CMasterEQDirectxDlg::OnInitDialog() {
  CMasterEQDlg::OnInitDialog();
  // Must be set before the list is filled and the selection read, as both use the slot number.
  m_nPluginSlot = 1;
  // The installed plug-ins of the DirectShow filter category; none can load
  // on this system, so the box offers "No Effect" alone.
  if (m_pluginCombo.GetSafeHwnd() != nullptr)
    FillDxPlugInCombo(SlotPlugInEffect(m_nPluginSlot), &m_pluginCombo, kDxPlugInCategory);
  SelectCurrentPlugin();
  return TRUE;
}

// The effect counts its selection from 1 and the list from 0, so number 1 is entry 0. A missing
// effect or a failed query falls back to that first entry.
void CMasterEQDirectxDlg::SelectCurrentPlugin() {
  if (m_pluginCombo.GetSafeHwnd() == nullptr) return;
  int current = 1;
  CDirectXEffect* effect = SlotPlugInEffect(m_nPluginSlot);
  if (effect == nullptr || !effect->GetSelectedPlugIn(&current)) current = 1;
  m_pluginCombo.SetCurSel(current - 1);
}

bool CMasterEQDirectxDlg::HandleCommand(UINT id, UINT code) {
  if (id == IDC_PRESET_DIRECTX1 && code == CBN_SELENDOK) {
    CountEffectWindowUsage(L"PlugIns");
    // The number passed on is the item data less 2, so 2 becomes 0 and 1 becomes -1.
    const int index = m_pluginCombo.GetCurSel();
    if (CDirectXEffect* effect = SlotPlugInEffect(m_nPluginSlot); effect != nullptr && index >= 0)
      SelectDxPlugIn(effect, int(m_pluginCombo.GetItemData(index)) - 2);
    // Reads the selection back from the effect, so the list shows what was really taken if the
    // choice was refused.
    SelectCurrentPlugin();
    return true;
  }
  if (id == IDC_EDIT_DIRECTX1 && code == BN_CLICKED) {
    // Without a selected plug-in there are no properties to show, but the click still counts as
    // handled.
    if (CDirectXEffect* effect = SlotPlugInEffect(m_nPluginSlot); effect != nullptr && IsDxPlugInSelected(effect))
      effect->ShowPlugInProperties(true);
    return true;
  }
  // Updates the list first and then leaves the command and its result to the base class.
  if (id >= 1000 && id <= 1399 && code == 0) {
    SelectCurrentPlugin();
    return CMasterEQDlg::HandleCommand(id, code);
  }
  return CMasterEQDlg::HandleCommand(id, code);
}

LRESULT CMasterEQDirectxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return CMasterEQDlg::WindowProc(message, wParam, lParam);
}
