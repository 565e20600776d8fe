/*
 * Runs two dialogs for choosing the sound input: a plain one with a device list, and a larger one
 * derived from it that also picks the mixer line, sets its volume and searches for the loudest
 * input. Their templates are built in memory and registered when a dialog is first constructed. A
 * timer drives the larger dialog: each tick follows the checkbox and the recording state, and
 * during a search it scores the current line by the level passed to SetInputLevel, then moves on.
 * Devices are kept as list positions, which WaveInOf turns into wave-in numbers for the mixer
 * calls.
 */
#include "recording/InputSettingsDlg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "config/CRMCounterTable.h"
#include "playback/DSDeviceManager.h"
#include "recording/DSCaptureEngine.h"
#include "recording/RecordAudioDlg.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DSoundCapture.h"
#include "platform/win32/commctrl/Trackbar.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"
#include "platform/winmm/WaveIn.h"

namespace res = sonvera::win32::res;

namespace {

// Atomic, so the probe can be replaced while a dialog's timer is reading it. Null counts as "not
// recording".
std::atomic<InputRecordingProbe> g_recordingProbe{nullptr};

std::vector<BYTE> InputSettingsTemplate() {
  using D = CDSInputSettingsDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 220;
  d.cy = 60;
  d.title = L"Audioeingang";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  // For a combo box the template height covers the opened list as well, which is why 80 units fit
  // in a dialog 60 units high.
  d.items.push_back(res::ComboBox(D::IDC_DSCENUM_COMBO, 7, 7, 206, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Mixer...", D::IDC_MIXER_BUTTON, 7, 39, 60, 14));
  d.items.push_back(res::DefPushButton(L"Schlie\u00dfen", IDOK, 153, 39, 60, 14));
  return res::BuildDialogTemplate(d);
}

// OnInitDialog relies on two things in this layout: it hides the line-search checkbox and the
// cancel button, and it reads the captions of both search buttons from here.
std::vector<BYTE> AutoMixerTemplate() {
  using M = CAutoMixer;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 300;
  d.cy = 160;
  d.title = L"Eingangs- und Pegelautomatik";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"", M::IDC_GROUP, 4, 2, 292, 132));
  d.items.push_back(res::LText(L"Lautst\u00e4rke:", M::IDC_STATIC_01, 10, 10, 45, 10));
  d.items.push_back(res::Control(L"", M::IDC_AUTOMIXER_VOLUME, TRACKBAR_CLASSW,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_VERT | TBS_BOTH | TBS_NOTICKS, 18, 22, 24,
                                 104));
  d.items.push_back(res::LText(L"Audioeingang:", M::IDC_STATIC_03, 60, 10, 100, 10));
  d.items.push_back(res::ComboBox(M::IDC_DSCENUM_COMBO, 60, 21, 230, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Aktiver Eingangskanal:", M::IDC_STATIC1, 60, 38, 100, 10));
  d.items.push_back(res::ComboBox(M::IDC_INPUT_LINES, 60, 49, 230, 80, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Eingangs-Kanal automatisch suchen", M::IDC_RECHECK_INPUT_LINES, 60, 66, 150, 14));
  // Occupies the same rectangle as the button above. It is hidden at start-up and serves as the
  // source of the caption which the search button shows during a search.
  d.items.push_back(res::PushButton(L"Kanalsuche Abbrechen", M::IDC_STOPCHECK_INPUT_LINES, 60, 66, 150, 14));
  d.items.push_back(res::LText(L"Mit dieser Funktion wird automatisch der Eingang mit dem h\u00f6chsten anliegenden Pegel "
                               L"ausgew\u00e4hlt. Au\u00dferdem kann der Pegel f\u00fcr die Aufnahme optimal eingestellt "
                               L"werden. Starten Sie dazu die Musikwiedergabe von der gew\u00fcnschten Aufnahmequelle.",
                               M::IDC_AUTOMIXER_DESCRIPTION, 60, 83, 230, 34));
  d.items.push_back(res::AutoCheckBox(L"Automatische Pegelanpasung", M::IDC_ENABLE_VOLUME_CHANGE, 60, 119, 150, 10));
  d.items.push_back(res::AutoCheckBox(L"Eingangs-Kanal automatisch suchen", M::IDC_ENABLE_INPUT_LINE_SELECT, 160, 119,
                                      130, 10));
  d.items.push_back(res::PushButton(L"Mixer...", M::IDC_MIXER_BUTTON, 216, 66, 74, 14));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 118, 140, 56, 14));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 178, 140, 56, 14));
  d.items.push_back(res::PushButton(L"Hilfe...", M::ID_HELP, 238, 140, 56, 14));
  return res::BuildDialogTemplate(d);
}

// One row of the device list. hasGuid is false for the default device, whose guid stays all zero.
struct CaptureEntry {
  GUID guid{};
  bool hasGuid = false;
  std::wstring name;
};

// The context must be the std::vector<CaptureEntry> that is being filled. A null guid marks the
// default device, and returning TRUE keeps the enumeration going.
BOOL CALLBACK OnCaptureDevice(LPGUID guid, LPCWSTR description, LPCWSTR, LPVOID context) {
  auto* list = static_cast<std::vector<CaptureEntry>*>(context);
  CaptureEntry entry;
  if (guid != nullptr) {
    entry.guid = *guid;
    entry.hasGuid = true;
  }
  entry.name = description != nullptr ? description : L"";
  list->push_back(entry);
  return TRUE;
}

// The process's capture list, refreshed; without one (no play engine yet)
// the sound layer is asked directly.
std::vector<CaptureEntry> CaptureDevices() {
  std::vector<CaptureEntry> list;
  CDSDeviceManager* manager = CDSDeviceManager::Current();
  if (manager == nullptr) {
    DirectSoundCaptureEnumerateW(&OnCaptureDevice, &list);
    return list;
  }
  // The refresh comes before the count is read, so a device plugged in since the last call shows
  // up. The timer in CAutoMixer depends on this to notice a changed count.
  manager->EnumerateCaptureDevices();
  for (int i = 0; i < manager->GetCaptureCount(); ++i) {
    CaptureEntry entry;
    if (const GUID* guid = manager->GetCaptureDeviceGuid(i); guid != nullptr) entry.guid = *guid;
    // The manager path has no separate flag for the default device, so an all-zero or absent GUID
    // is taken to mean it, matching what the callback records for a null guid.
    entry.hasGuid = !IsEqualGUID(entry.guid, GUID_NULL);
    entry.name = manager->GetCaptureDeviceName(i);
    list.push_back(entry);
  }
  return list;
}

bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The mixer's wave-in number of a device-list entry: the list starts with the
// default capture device (no GUID), which is the wave-in mapper; the devices
// after it are wave-in 0, 1, ...
UINT WaveInOf(int entry) { return entry <= 0 ? UINT(WAVE_MAPPER) : UINT(entry - 1); }

// The mapper is tested separately because waveInGetNumDevs does not count it. With two devices, 0,
// 1 and WAVE_MAPPER pass and 2 fails.
bool ValidWaveIn(UINT device) { return device == UINT(WAVE_MAPPER) || device < waveInGetNumDevs(); }

// Opens the wave-in destination of `device`; the mixer is closed by the guard.
struct OpenDestination {
  HMIXER mixer = nullptr;
  MIXERLINEW line{};
  DWORD index = 0;
  bool ok = false;
  explicit OpenDestination(UINT device) {
    if (!ValidWaveIn(device)) return;
    WAVEINCAPSW caps{};
    if (waveInGetDevCapsW(device, &caps, sizeof caps) != MMSYSERR_NOERROR) return;
    // Relies on mixer starting out null, because FindWaveInMixer closes whatever handle it finds
    // there before searching.
    ok = CAutoMixer::FindWaveInMixer(caps.szPname, &mixer, &line, &index);
  }
  ~OpenDestination() {
    if (mixer != nullptr) mixerClose(mixer);
  }
  HMIXEROBJ obj() const { return reinterpret_cast<HMIXEROBJ>(mixer); }
};

// Fills line with the data of one source feeding a destination. The struct is zeroed and its size
// set first because the mixer API identifies the structure version by cbStruct. On false the
// contents must not be used.
bool LineInfo(HMIXEROBJ obj, DWORD destination, DWORD source, MIXERLINEW* line) {
  *line = MIXERLINEW{};
  line->cbStruct = sizeof *line;
  line->dwDestination = destination;
  line->dwSource = source;
  return mixerGetLineInfoW(obj, line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR;
}

}  // namespace

void SetInputRecordingProbe(InputRecordingProbe probe) { g_recordingProbe.store(probe); }

// Can be called any number of times; call_once lets the registration happen a single time per
// process. The base constructor calls it, so both dialogs find their template before they are
// created.
void RegisterInputSettingsDialogs() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CDSInputSettingsDlg::IDD), 0,
                                     InputSettingsTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CAutoMixer::IDD), 0, AutoMixerTemplate());
  });
}

// ---- CDSInputSettingsDlg -----------------------------------------------------

CDSInputSettingsDlg::CDSInputSettingsDlg(UINT id, CWnd* parent) : COVJorvoDialog(id, parent), m_nTemplate(id) {
  RegisterInputSettingsDialogs();
}

BOOL CDSInputSettingsDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // The list has to be filled first: the next call applies whatever entry is selected in it.
  FillDeviceCombo();
  SelectStereoMixDevice();
  return TRUE;
}

int CDSInputSettingsDlg::GetCaptureDeviceCount() const { return int(CaptureDevices().size()); }

// Refills the combo and the parallel guids vector, then selects the first device whose GUID equals
// the current one in the device table. Returns that position, or -1 with nothing selected if none
// matches.
int FillCaptureDeviceCombo(HWND combo, std::vector<GUID>* guids) {
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const GUID current = GetDSDeviceTable().captureGuid;
  const std::vector<CaptureEntry> devices = CaptureDevices();
  guids->clear();
  int selected = -1;
  for (size_t i = 0; i < devices.size(); ++i) {
    const int at = int(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(devices[i].name.c_str())));
    guids->push_back(devices[i].guid);
    ::SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), devices[i].hasGuid ? LPARAM(i + 1) : 0);
    if (selected < 0 && SameGuid(devices[i].guid, current)) {
      ::SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
      selected = at;
    }
  }
  return selected;
}

// Makes the selected entry the capture device. No selection, a failed data query (-1) and the
// default entry (0) all end as "no GUID". With an engine the choice goes through SelectDevice;
// without one it is written straight to the device table, where the next fill of the list looks it
// up.
void ApplyCaptureDeviceEntry(HWND combo, const std::vector<GUID>& guids, CDSCaptureEngine* capture) {
  const int at = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
  const LPARAM data = at >= 0 ? ::SendMessageW(combo, CB_GETITEMDATA, WPARAM(at), 0) : 0;
  const GUID wanted = data > 0 && size_t(data) <= guids.size() ? guids[size_t(data - 1)] : GUID{};
  if (capture != nullptr)
    capture->SelectDevice(0, data > 0 ? &wanted : nullptr);
  else
    GetDSDeviceTable().captureGuid = wanted;
}

// Fills the list and passes the device from the table on to the capture engine. The list and
// m_nSelectedDevice are set even when there is no engine, so a false result does not mean an empty
// combo.
bool CDSInputSettingsDlg::FillDeviceCombo() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO);
  if (combo == nullptr) return false;
  m_pDeviceSlot = &GetDSDeviceTable().captureGuid;
  // No match in the list (-1) becomes entry 0, so later code can use m_nSelectedDevice as a
  // position without a check for negatives.
  m_nSelectedDevice = std::max(0, FillCaptureDeviceCombo(combo, &m_guids));
  m_pCapture = GetRecordCaptureEngine();
  if (m_pCapture == nullptr) return false;
  if (m_guids.empty()) {
    // Input is switched off before the message box opens. That also keeps the message from coming
    // back on later calls, as long as input stays disabled.
    if (m_pCapture->IsInputEnabled()) {
      m_pCapture->EnableInput(FALSE);
      m_pDeviceSlot = nullptr;
      ::MessageBoxW(GetSafeHwnd(), L"Es ist kein Soundkartentreiber verf\u00fcgbar!!", L"Aufnahme", MB_OK);
    }
    return false;
  }
  m_pCapture->SelectDevice(0, m_pDeviceSlot);
  return true;
}

// Applies the entry that is already selected in the combo; it does not look for a device by name.
void CDSInputSettingsDlg::SelectStereoMixDevice() { OnDeviceChanged(); }

void CDSInputSettingsDlg::OnDeviceChanged() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO);
  if (combo == nullptr) return;
  const int at = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
  // Without a selection the previous position is kept, while ApplyCaptureDeviceEntry below treats
  // the same case as the default device.
  if (at >= 0) m_nSelectedDevice = at;
  ApplyCaptureDeviceEntry(combo, m_guids, m_pCapture);
}

// Opens nothing and reports false. The Mixer button handlers ignore the result, and CAutoMixer
// disables its button.
bool CDSInputSettingsDlg::OpenSoundControlPanel() { return false; }

BOOL CDSInputSettingsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_DSCENUM_COMBO && HIWORD(wParam) == CBN_SELCHANGE) {
    OnDeviceChanged();
    return TRUE;
  }
  if (LOWORD(wParam) == IDC_MIXER_BUTTON && HIWORD(wParam) == BN_CLICKED) {
    OpenSoundControlPanel();
    return TRUE;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

// ---- CAutoMixer: the mixer primitives ----------------------------------------

bool CAutoMixer::FindWaveInMixer(const std::wstring& waveInName, HMIXER* mixer, MIXERLINEW* destination,
                                 DWORD* destinationIndex) {
  if (*mixer != nullptr) {
    mixerClose(*mixer);
    *mixer = nullptr;
  }
  const UINT count = mixerGetNumDevs();
  if (count == 0) return false;
  // The first pass accepts just a mixer whose name equals the wave-in device's name. The second
  // drops that condition and takes the first mixer with a wave-in destination, so a name that no
  // mixer carries can still lead to a result.
  for (int pass = 0; pass < 2; ++pass) {
    for (UINT m = 0; m < count; ++m) {
      MIXERCAPSW caps{};
      if (mixerGetDevCapsW(m, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
      if (pass == 0 && waveInName != caps.szPname) continue;
      HMIXER handle = nullptr;
      if (mixerOpen(&handle, m, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) continue;
      for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINEW line{};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (mixerGetLineInfoW(reinterpret_cast<HMIXEROBJ>(handle), &line,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR)
          continue;
        if (line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
          *mixer = handle;
          *destination = line;
          *destinationIndex = d;
          // Returns with the handle still open, now in the caller's hands. Mixers without a
          // matching destination are closed below before the next one is tried.
          return true;
        }
      }
      mixerClose(handle);
    }
  }
  return false;
}

// Returns the names of the lines feeding the wave-in destination, in mixer order. The result is
// empty if the mixer can't be opened, and shorter than cConnections if a line can't be read.
std::vector<std::wstring> CAutoMixer::ListInputLines(int device) {
  std::vector<std::wstring> names;
  OpenDestination dest{UINT(device)};
  if (!dest.ok) return names;
  for (DWORD s = 0; s < dest.line.cConnections; ++s) {
    MIXERLINEW source{};
    if (LineInfo(dest.obj(), dest.index, s, &source)) names.emplace_back(source.szName);
  }
  return names;
}

// Reads the selected input line into name, or with select set switches to the line called name. It
// works through the destination's list control, whose items carry the line names. When false comes
// back from a read, name is unchanged. Passing singleLine asks for a shortcut: a destination with
// one line then returns true at once, without filling name.
bool CAutoMixer::AccessActiveLine(int device, std::wstring* name, bool select, bool* singleLine) {
  OpenDestination dest{UINT(device)};
  if (!dest.ok) return false;
  if (dest.line.cConnections == 1 && singleLine != nullptr) {
    *singleLine = true;
    return true;
  }
  if (singleLine != nullptr) *singleLine = false;
  if (dest.line.cControls == 0) return false;
  std::vector<MIXERCONTROLW> controls(dest.line.cControls);
  MIXERLINECONTROLSW lc{};
  lc.cbStruct = sizeof lc;
  lc.dwLineID = dest.line.dwLineID;
  lc.cControls = dest.line.cControls;
  lc.cbmxctrl = sizeof(MIXERCONTROLW);
  lc.pamxctrl = controls.data();
  // Each array element needs its own size set before the call, as the mixer API checks cbStruct
  // there too.
  for (auto& c : controls) c.cbStruct = sizeof c;
  if (mixerGetLineControlsW(dest.obj(), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR)
    return false;
  const DWORD channels = std::max<DWORD>(1, dest.line.cChannels);
  for (const MIXERCONTROLW& control : controls) {
    if ((control.dwControlType & MIXERCONTROL_CONTROLTYPE_MUX) == 0 || control.cMultipleItems == 0) continue;
    const DWORD items = control.cMultipleItems;
    // The mixer returns one entry for each item on each channel, so the buffer is items times
    // channels. Three items on two channels need six entries.
    std::vector<MIXERCONTROLDETAILS_LISTTEXTW> texts(size_t(items) * channels);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = channels;
    details.cMultipleItems = items;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTW);
    details.paDetails = texts.data();
    if (mixerGetControlDetailsW(dest.obj(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
        MMSYSERR_NOERROR)
      continue;
    // The same details structure is used again, now for the on/off values. Its control, channel
    // and item counts stay as they are, and just the element size and the buffer change. The write
    // further down sends this buffer back.
    std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(size_t(items) * channels);
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
    details.paDetails = values.data();
    if (mixerGetControlDetailsW(dest.obj(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
        MMSYSERR_NOERROR)
      continue;
    if (select) {
      bool matched = false;
      for (DWORD i = 0; i < items; ++i) {
        // Only the first item with the wanted name is switched on; a later item with the same name
        // is switched off like the rest, which leaves a single selection.
        const bool on = !matched && name != nullptr && *name == texts[i].szName;
        matched = matched || on;
        for (DWORD ch = 0; ch < channels; ++ch)
          if (size_t(ch) * items + i < values.size()) values[size_t(ch) * items + i].fValue = on ? 1 : 0;
      }
      // Without a match nothing is written, as the buffer would then switch off every item. The
      // next control is tried instead.
      if (matched && mixerSetControlDetails(dest.obj(), &details,
                                            MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR)
        return true;
      continue;
    }
    // Reading looks at the first channel alone, whose values fill the first `items` positions. The
    // first list control that can be read decides the result, even if none of its items is on.
    for (DWORD i = 0; i < items; ++i)
      if (values[i].fValue != 0) {
        if (name != nullptr) *name = texts[i].szName;
        return true;
      }
    return false;
  }
  return false;
}

// Returns the active line's volume as a fraction from 0 to 1, after first writing `fraction` if
// set is true. ok reports whether the volume was read, so it tells a real 0 from a failure, which
// also returns 0.
double CAutoMixer::AccessLineVolume(int device, double fraction, bool set, bool* ok) {
  if (ok != nullptr) *ok = false;
  std::wstring active;
  bool single = false;
  const bool haveActive = AccessActiveLine(device, &active, false, &single);
  const std::vector<std::wstring> lines = ListInputLines(device);
  // With several lines and no known active one there is no telling whose volume is meant, so
  // nothing is touched. With one line or fewer the loop below can still settle it.
  if (!haveActive && lines.size() > 1) return 0;
  OpenDestination dest{UINT(device)};
  if (!dest.ok) return 0;
  for (DWORD s = 0; s < dest.line.cConnections; ++s) {
    MIXERLINEW source{};
    if (!LineInfo(dest.obj(), dest.index, s, &source)) continue;
    // A sole line is accepted whatever its name, since AccessActiveLine leaves `active` empty for
    // it. Otherwise the name from the list control has to equal the source line's name exactly.
    if (!(single || dest.line.cConnections == 1 || active == source.szName)) continue;
    MIXERCONTROLW control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSW lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = source.dwLineID;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof control;
    lc.pamxctrl = &control;
    if (mixerGetLineControlsW(dest.obj(), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
        MMSYSERR_NOERROR)
      return 0;
    // A uniform control has one value for all channels, so one entry is requested. front() and
    // back() are then the same element, and the code below needs no special case.
    const DWORD channels =
        (control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0 ? 1 : std::max<DWORD>(1, source.cChannels);
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> values(channels);
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = channels;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = values.data();
    const bool read =
        mixerGetControlDetailsW(dest.obj(), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
        MMSYSERR_NOERROR;
    if (ok != nullptr) *ok = read;
    const double lo = double(control.Bounds.dwMinimum), hi = double(control.Bounds.dwMaximum);
    if (set) {
      // Scales the fraction into the control's own range. With bounds 0 to 65535, a fraction of
      // 0.5 gives 32767.5, cut to 32767. Values outside 0 to 1 are clamped first.
      const DWORD value = hi == lo ? 0 : DWORD(lo + std::clamp(fraction, 0.0, 1.0) * (hi - lo));
      values.front().dwValue = value;
      values.back().dwValue = value;
      mixerSetControlDetails(dest.obj(), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    }
    // An empty range would make the division below divide by zero.
    if (hi == lo) return 0;
    // Averages the first and last channel, so a stereo line set to 20000 and 40000 with bounds 0
    // to 65535 reads as 30000 / 65535, about 0.46. After a write this is the value just sent, not
    // a fresh reading.
    return ((double(values.front().dwValue) + double(values.back().dwValue)) / 2 - lo) / (hi - lo);
  }
  return 0;
}

// ---- CAutoMixer: the dialog ---------------------------------------------------

CAutoMixer::CAutoMixer(CWnd* parent, UINT id) : CDSInputSettingsDlg(id, parent) {}

bool CAutoMixer::IsRecordingRunning() const {
  // Loaded once into a local, so the pointer tested and the pointer called are the same even if
  // the probe is replaced in between.
  const InputRecordingProbe probe = g_recordingProbe.load();
  return probe != nullptr && probe();
}

void CAutoMixer::SetItemText(UINT id, const CString& text) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(id))) ::SetWindowTextW(item, text);
}
void CAutoMixer::EnableItem(UINT id, bool on) {
  if (HWND item = ::GetDlgItem(GetSafeHwnd(), int(id))) ::EnableWindow(item, on ? TRUE : FALSE);
}
bool CAutoMixer::IsChecked(UINT id) const {
  HWND item = ::GetDlgItem(GetSafeHwnd(), int(id));
  return item != nullptr && ::SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The fader's top is the loudest: the trackbar counts from its top, so the
// volume position is the range minus the trackbar's.
int CAutoMixer::FaderPosition() const {
  HWND fader = ::GetDlgItem(GetSafeHwnd(), IDC_AUTOMIXER_VOLUME);
  return fader != nullptr ? kFaderRange - int(::SendMessageW(fader, TBM_GETPOS, 0, 0)) : 0;
}
// Mirrors the conversion in FaderPosition. Position 0 puts the thumb at the bottom, and positions
// outside the range are clamped to its ends.
void CAutoMixer::SetFaderPosition(int position) {
  if (HWND fader = ::GetDlgItem(GetSafeHwnd(), IDC_AUTOMIXER_VOLUME))
    ::SendMessageW(fader, TBM_SETPOS, TRUE, kFaderRange - std::clamp(position, 0, kFaderRange));
}

CString CAutoMixer::GetDeviceComboText(int index) const {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO);
  if (combo == nullptr || index < 0 || index >= int(::SendMessageW(combo, CB_GETCOUNT, 0, 0))) return CString();
  wchar_t text[256] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is checked beforehand. Longer names yield an
  // empty string, for which FillLineCombo shows "Input".
  if (::SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(index), 0) >= 255) return CString();
  ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text));
  return text;
}

BOOL CAutoMixer::OnInitDialog() {
  // Has to run first: it fills the device combo and sets m_nSelectedDevice, from which everything
  // below is worked out.
  CDSInputSettingsDlg::OnInitDialog();
  m_nDeviceAtOpening = m_nDeviceAtSearchStart = m_nSelectedDevice;
  wchar_t text[256] = {};
  ::GetDlgItemTextW(GetSafeHwnd(), IDC_RECHECK_INPUT_LINES, text, 256);
  m_searchText = text;
  ::GetDlgItemTextW(GetSafeHwnd(), IDC_STOPCHECK_INPUT_LINES, text, 256);
  m_cancelText = text;
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_ENABLE_INPUT_LINE_SELECT)) ::ShowWindow(box, SW_HIDE);
  if (HWND stop = ::GetDlgItem(GetSafeHwnd(), IDC_STOPCHECK_INPUT_LINES)) ::ShowWindow(stop, SW_HIDE);
  // No system mixer panel here.
  EnableItem(IDC_MIXER_BUTTON, false);
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_ENABLE_VOLUME_CHANGE)) ::SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
  // m_nSearch is a set of bits. 2 mirrors the volume checkbox. 1 and 4 are set together when a
  // search starts and cleared together when it stops, and 4 also lets the search go on to further
  // devices.
  m_nSearch |= 2;
  const int device = int(WaveInOf(m_nSelectedDevice));
  // Line and volume are noted before the user can change anything. Changes go to the mixer at once
  // while the dialog is open, and OnCancel undoes them from these values.
  m_lineAtOpening.clear();
  AccessActiveLine(device, &m_lineAtOpening, false, nullptr);
  m_currentLine = m_lineAtOpening;
  m_volumeAtOpening = AccessLineVolume(device, 0, false, nullptr);
  m_nDeviceCount = GetCaptureDeviceCount();
  FillLineCombo();
  // The range must be set before UpdateControls places the thumb, because a trackbar limits
  // positions to its current range.
  if (HWND fader = ::GetDlgItem(GetSafeHwnd(), IDC_AUTOMIXER_VOLUME)) {
    ::SendMessageW(fader, TBM_SETRANGE, TRUE, MAKELPARAM(0, kFaderRange));
    ::SendMessageW(fader, TBM_SETPAGESIZE, 0, 1000);
  }
  UpdateControls();
  SetTimer(kTimer, kTimerMs, nullptr);
  return TRUE;
}

// Rebuilds the line list for the selected device. With fewer than two lines the combo shows the
// device's name, or "Input", as its one entry. That text is not a mixer line name and must not be
// passed to AccessActiveLine.
void CAutoMixer::FillLineCombo() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_INPUT_LINES);
  if (combo == nullptr) return;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const int device = int(WaveInOf(m_nSelectedDevice));
  const std::vector<std::wstring> lines = ListInputLines(device);
  m_bSingleLine = lines.size() < 2;
  if (m_bSingleLine) {
    CString name = GetDeviceComboText(m_nSelectedDevice);
    if (name.IsEmpty()) name = L"Input";
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return;
  }
  std::wstring active;
  AccessActiveLine(device, &active, false, nullptr);
  for (const std::wstring& line : lines) {
    const int at = int(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str())));
    if (line == active) ::SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
}

// Brings the controls into line with the mixer and the recording state. It runs on every tick, so
// changes made by other programs show up too. The messages used here to set the selection and the
// thumb send no change notification, so they do not come back as user input.
void CAutoMixer::UpdateControls() {
  const int device = int(WaveInOf(m_nSelectedDevice));
  const bool recording = IsRecordingRunning();
  // The mixer is not read during a search, as the search itself is switching lines. m_bSingleLine
  // and m_bActiveFound keep their last values meanwhile.
  if (!IsSearching()) {
    m_bSingleLine = ListInputLines(device).size() < 2;
    std::wstring active;
    m_bActiveFound = AccessActiveLine(device, &active, false, nullptr);
    HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_INPUT_LINES);
    // An open list is left alone, otherwise a tick would move the selection while the user is
    // choosing.
    if (combo != nullptr && m_bActiveFound && !m_bSingleLine && !::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      const int at = int(::SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(active.c_str())));
      if (at >= 0 && at != int(::SendMessageW(combo, CB_GETCURSEL, 0, 0))) ::SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
    }
    bool ok = false;
    const double volume = AccessLineVolume(device, 0, false, &ok);
    if (ok) SetFaderPosition(int(std::lround(volume * kFaderRange)));
    EnableItem(IDC_AUTOMIXER_VOLUME, ok);
    EnableItem(IDC_ENABLE_VOLUME_CHANGE, ok);
    EnableItem(IDC_STATIC_01, ok);
  }
  EnableItem(IDC_DSCENUM_COMBO, !recording && !IsSearching());
  EnableItem(IDC_INPUT_LINES, !recording && !IsSearching() && !m_bSingleLine && m_bActiveFound);
  // Stays enabled during a search, because the same button then cancels it.
  EnableItem(IDC_RECHECK_INPUT_LINES, !recording);
}

// The message is posted, not sent, so the parent handles it later and the caller goes on before
// the new device is in use.
void CAutoMixer::TellParent(int device) {
  CWnd* parent = GetParent();
  if (parent != nullptr && parent->GetSafeHwnd() != nullptr)
    parent->PostMessage(kDeviceChangedMessage, 1, LPARAM(device));
}

void CAutoMixer::BeginSearch() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO);
  const int count = combo != nullptr ? int(::SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
  if (count < 1) return;
  m_nDeviceAtSearchStart = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
  if (m_nDeviceAtSearchStart < 0) m_nDeviceAtSearchStart = m_nSelectedDevice;
  // The default entry names one of the devices after it: the search starts
  // on that device itself, so that no device's lines are visited twice.
  int defaultIndex = -1;
  sonvera::audio::EnumerateInputDevices(&defaultIndex);
  // Device number 1 as default is combo entry 2, since entry 0 is the default itself. The switch
  // is made only if that entry exists.
  if (m_nDeviceAtSearchStart == 0 && defaultIndex >= 0 && defaultIndex + 1 < count) {
    m_nDeviceAtSearchStart = m_nSelectedDevice = defaultIndex + 1;
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(m_nSelectedDevice), 0);
    TellParent(m_nSelectedDevice);
  }
  m_lineAtSearchStart.clear();
  AccessActiveLine(int(WaveInOf(m_nSelectedDevice)), &m_lineAtSearchStart, false, nullptr);
  m_currentLine = m_lineAtSearchStart;
}

// Selects the line after the current one on this device, wrapping at the end, and returns false
// once the next would be the starting line. With lines A, B, C and start B the order is C, A, then
// false. A device with one line that is already current returns false at once.
bool CAutoMixer::NextLine() {
  const int device = int(WaveInOf(m_nSelectedDevice));
  const std::vector<std::wstring> lines = ListInputLines(device);
  if (lines.empty()) return false;
  auto at = std::find(lines.begin(), lines.end(), m_currentLine);
  const std::wstring next = (at == lines.end() || at + 1 == lines.end()) ? lines.front() : *(at + 1);
  if (next == m_currentLine || next == m_lineAtSearchStart) return false;
  m_currentLine = next;
  AccessActiveLine(device, &m_currentLine, true, nullptr);
  return true;
}

// Moves on to the following device, wrapping at the end, until the search is back at its start.
// With 4 entries and start 2 the order is 3, 1, then false; entry 0 is skipped. A search that
// started at entry 0 visits 1, 2, 3 and then stops.
bool CAutoMixer::NextDevice() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO);
  const int count = combo != nullptr ? int(::SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
  if (count < 1) return false;
  int next = m_nSelectedDevice >= count - 1 ? 0 : m_nSelectedDevice + 1;
  // The default entry is one of the others (see BeginSearch).
  if (next == 0 && count > 1 && m_nDeviceAtSearchStart != 0) next = 1;
  if (next == m_nDeviceAtSearchStart) return false;
  m_nSelectedDevice = next;
  ::SendMessageW(combo, CB_SETCURSEL, WPARAM(next), 0);
  // The last level came from the previous device. Clearing the flag makes the tick wait until
  // SetInputLevel delivers a new one.
  m_bLevelAvailable = false;
  TellParent(next);
  // The line active on the new device becomes the mark at which NextLine stops for this device.
  m_lineAtSearchStart.clear();
  AccessActiveLine(int(WaveInOf(next)), &m_lineAtSearchStart, false, nullptr);
  m_currentLine = m_lineAtSearchStart;
  return true;
}

// Ends a running search. With restoreStart false it settles on the best device and line found so
// far, which is also what a cancelled search does. When no search is running it just refreshes the
// caption, the line selection and the controls.
void CAutoMixer::StopSearch(bool restoreStart) {
  if (IsSearching()) {
    // Cleared before anything else, so that UpdateControls reads the mixer again and unlocks the
    // lists. Bit 2, the volume setting, is left as it is.
    m_nSearch &= ~5;
    HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO);
    if (restoreStart) {
      // While recording, neither device nor line is switched, as that would change the input under
      // the recording. The timer tick that called puts the button's caption back itself.
      if (IsRecordingRunning()) {
        UpdateControls();
        return;
      }
      m_nSelectedDevice = m_nDeviceAtSearchStart;
      m_currentLine = m_lineAtSearchStart;
    } else {
      m_nSelectedDevice = m_nBestDevice;
      m_currentLine = m_bestLine;
    }
    if (combo != nullptr) ::SendMessageW(combo, CB_SETCURSEL, WPARAM(m_nSelectedDevice), 0);
    TellParent(m_nSelectedDevice);
    if (!m_currentLine.empty()) AccessActiveLine(int(WaveInOf(m_nSelectedDevice)), &m_currentLine, true, nullptr);
    FillLineCombo();
  }
  SetItemText(IDC_RECHECK_INPUT_LINES, m_searchText);
  if (HWND lines = ::GetDlgItem(GetSafeHwnd(), IDC_INPUT_LINES)) {
    const int at =
        int(::SendMessageW(lines, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(m_currentLine.c_str())));
    if (at >= 0) ::SendMessageW(lines, CB_SETCURSEL, WPARAM(at), 0);
  }
  UpdateControls();
}

// Takes the level of the current input from whoever measures it. It is only stored here; the next
// tick that qualifies compares it with the best one.
void CAutoMixer::SetInputLevel(int level) {
  m_nLevel = level;
  m_bLevelAvailable = true;
}

// The button starts a search, or ends the running one with the best result so far. During a
// recording no search is started and a click only refreshes the controls.
void CAutoMixer::OnSearchButton() {
  ++g_crmAUDIO_RECORDING_SearchDevice;
  if (IsSearching() || IsRecordingRunning()) {
    StopSearch(false);
    return;
  }
  m_nSearch |= 5;
  m_searchStart = timeGetTime();
  SetItemText(IDC_RECHECK_INPUT_LINES, m_cancelText);
  BeginSearch();
  // Taken after BeginSearch, which may have moved from the default entry to the real device. The
  // starting input is thus the result if nothing louder than 0 is heard.
  m_nBestDevice = m_nSelectedDevice;
  m_bestLine = m_currentLine;
  m_nBestLevel = 0;
  // The lists are locked from the start, not only from the next tick.
  UpdateControls();
}

// A move of the fader by hand takes priority over the automatic: the checkbox is cleared along
// with bit 2, so that the next tick does not set the bit again.
void CAutoMixer::OnFader() {
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_ENABLE_VOLUME_CHANGE)) ::SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
  AccessLineVolume(int(WaveInOf(m_nSelectedDevice)), double(FaderPosition()) / kFaderRange, true, nullptr);
  m_nSearch &= ~2;
}

// One step of the dialog's work. The checkbox is read first, then the recording state, and after
// that comes either one search step or the volume upkeep.
void CAutoMixer::OnTimerTick() {
  if (IsChecked(IDC_ENABLE_VOLUME_CHANGE)) m_nSearch |= 2; else m_nSearch &= ~2;
  const bool recording = IsRecordingRunning();
  if (recording) StopSearch(true);
  SetItemText(IDC_RECHECK_INPUT_LINES, IsSearching() ? m_cancelText : m_searchText);
  // The device list is refilled when the number of devices changes, but not during a search or a
  // recording, when the selected position has to stay put.
  if (!IsSearching() && !recording) {
    const int count = GetCaptureDeviceCount();
    if (count != m_nDeviceCount) {
      m_nDeviceCount = count;
      FillDeviceCombo();
    }
  }
  // Worked out after the refill above, which can change m_nSelectedDevice.
  const int device = int(WaveInOf(m_nSelectedDevice));
  // Nothing is scored in the first 400 ms of a search or before a level has arrived for the
  // current device.
  if (IsSearching() && timeGetTime() - m_searchStart > 400 && m_bLevelAvailable) {
    // Strictly greater, so of two equally loud inputs the one visited first is kept. The score is
    // taken before NextLine switches, while m_currentLine still names the line in use.
    if (m_nLevel > m_nBestLevel) {
      m_nBestLevel = m_nLevel;
      m_nBestDevice = m_nSelectedDevice;
      m_bestLine = m_currentLine;
    }
    if (!NextLine()) {
      if ((m_nSearch & 4) != 0 && NextDevice()) {
        // The next device's first line is measured at the next tick.
      } else {
        StopSearch(false);
        UpdateControls();
      }
    }
  } else if ((m_nSearch & 2) != 0) {
    // Re-applies the active line's volume as it stands.
    bool ok = false;
    const double volume = AccessLineVolume(device, 0, false, &ok);
    if (ok) AccessLineVolume(device, volume, true, nullptr);
  }
  UpdateControls();
}

// There is nothing to apply here, as changes went to the mixer when they were made. The checkbox
// is read while its window still exists, so bit 2 holds the final choice after closing.
void CAutoMixer::OnOK() {
  KillTimer(kTimer);
  if (IsChecked(IDC_ENABLE_VOLUME_CHANGE)) m_nSearch |= 2; else m_nSearch &= ~2;
  COVJorvoDialog::OnOK();
}

void CAutoMixer::OnCancel() {
  KillTimer(kTimer);
  if (IsChecked(IDC_ENABLE_VOLUME_CHANGE)) m_nSearch |= 2; else m_nSearch &= ~2;
  m_nSelectedDevice = m_nDeviceAtOpening;
  const int device = int(WaveInOf(m_nDeviceAtOpening));
  std::wstring line = m_lineAtOpening;
  // The line is restored before the volume, because AccessLineVolume works on whichever line is
  // active at that moment.
  if (!line.empty()) AccessActiveLine(device, &line, true, nullptr);
  AccessLineVolume(device, m_volumeAtOpening, true, nullptr);
  COVJorvoDialog::OnCancel();
}

BOOL CAutoMixer::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDC_INPUT_LINES:
      if (HIWORD(wParam) == CBN_SELCHANGE && !IsSearching()) {
        HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_INPUT_LINES);
        const int at = int(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
        wchar_t text[256] = {};
        if (at >= 0 && ::SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) < 255) {
          ::SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
          std::wstring name = text;
          // With a single line the combo holds a substitute text, so there is no line of that name
          // to select.
          if (!m_bSingleLine) AccessActiveLine(int(WaveInOf(m_nSelectedDevice)), &name, true, nullptr);
          m_currentLine = name;
        }
        UpdateControls();
      }
      return TRUE;
    case IDC_DSCENUM_COMBO:
      // One choice can produce both notifications. The comparison with m_nSelectedDevice lets the
      // first that sees the new position act, and the other then finds nothing changed.
      if (HIWORD(wParam) == CBN_SELENDOK || HIWORD(wParam) == CBN_SELCHANGE) {
        const int at = int(::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_DSCENUM_COMBO), CB_GETCURSEL, 0, 0));
        if (at >= 0 && at != m_nSelectedDevice) {
          m_nSelectedDevice = at;
          // The case returns without reaching the base class, so the base's OnDeviceChanged does
          // not run here; the new position goes to the parent as a message instead.
          TellParent(at);
          FillLineCombo();
          UpdateControls();
        }
      }
      return TRUE;
    case IDC_RECHECK_INPUT_LINES:
      if (HIWORD(wParam) == BN_CLICKED) OnSearchButton();
      return TRUE;
    case IDC_MIXER_BUTTON:
      if (HIWORD(wParam) == BN_CLICKED) OpenSoundControlPanel();
      return TRUE;
    default:
      return CDSInputSettingsDlg::OnCommand(wParam, lParam);
  }
}

LRESULT CAutoMixer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimer) {
    OnTimerTick();
    return 0;
  }
  // The trackbar reports its moves as WM_VSCROLL with its own window in lParam. Its codes run from
  // 0 to SB_ENDSCROLL, so line, page, drag and end messages all count as a fader move.
  if (message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(GetSafeHwnd(), IDC_AUTOMIXER_VOLUME) &&
      LOWORD(wParam) <= SB_ENDSCROLL) {
    OnFader();
    return 0;
  }
  // Covers a window that is destroyed without passing through OnOK or OnCancel. Stopping a timer
  // that is already stopped does no harm.
  if (message == WM_DESTROY) KillTimer(kTimer);
  return CDSInputSettingsDlg::WindowProc(message, wParam, lParam);
}
