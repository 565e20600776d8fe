/*
 * Answers the winmm mixer calls for capture devices of kind Null and File, each shown as one
 * recording destination fed by the configured source lines. A call on a mixer object first goes
 * through Resolve, which turns a number or handle into a MixerDevice from a fresh device listing.
 * Under Lock() it then works on the MixerState that StateOf finds by device name. Volumes and the
 * selected source are stored values that queries report back; a real change is posted to the
 * windows registered by mixerOpen. Resolve must run before the lock is taken and PostChange after
 * it is released.
 */
#include "platform/winmm/Mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"

namespace {

using sonvera::audio::DeviceInfo;
using sonvera::audio::DeviceKind;

constexpr DWORD kDestinationLineId = 0xFFFF0000u;
constexpr DWORD kMuxControlId = 1;
constexpr DWORD kDestinationVolumeId = 2;
// Source volumes are numbered upwards from here, so source 2 has control 18. ControlOfId gets the
// source back by subtracting this base.
constexpr DWORD kFirstSourceVolumeId = 16;
constexpr DWORD kVolumeMax = 65535;
constexpr DWORD kVolumeDefault = 49152;
constexpr MMVERSION kDriverVersion = 0x0100;
// Handles are numbers far above any mixer number, so that a handle given as
// a mixer number (MIXER_OBJECTF_MIXER) is told apart.
constexpr uintptr_t kFirstHandle = 0x6D780000u;

// The high word counts from 1, so that source 0 gets 0x00010000 and no source has the ID 0.
DWORD SourceLineId(size_t source) { return DWORD(source + 1) << 16; }

// A stand-in capture device with a mixer, and its wave-in number.
struct MixerDevice {
  DeviceInfo info;
  // Index in the full device listing, not in the list Mixers() returns: with a hardware input at 0
  // and a file device at 1, mixer 0 has waveIn 1.
  UINT waveIn = 0;
  DWORD channels = 2;
};

// Lists the devices anew at each call, so mixer numbers follow the present order and can shift
// when devices come or go. The two optional results describe the unfiltered listing, hardware
// inputs included; Resolve needs them to tell a wrong wave-in number from an input that has no
// mixer.
std::vector<MixerDevice> Mixers(int* defaultWaveIn = nullptr, std::vector<DeviceInfo>* all = nullptr) {
  int def = -1;
  const auto devices = sonvera::audio::EnumerateInputDevices(&def);
  std::vector<MixerDevice> list;
  for (size_t i = 0; i < devices.size(); ++i) {
    if (devices[i].kind != DeviceKind::Null && devices[i].kind != DeviceKind::File) continue;
    MixerDevice m;
    m.info = devices[i];
    m.waveIn = UINT(i);
    // A device reporting 0 channels counts as mono and one with 6 as stereo. The result sizes the
    // per-channel volumes in StateOf.
    m.channels = DWORD(std::clamp(devices[i].channels, 1, 2));
    list.push_back(std::move(m));
  }
  if (defaultWaveIn) *defaultWaveIn = def;
  if (all) *all = devices;
  return list;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::iswspace(s[b])) ++b;
  while (e > b && std::iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// SONVERA_MIXER_LINES: the source lines' names, separated by commas.
std::vector<std::wstring> ConfiguredLines() {
  const char* value = std::getenv("SONVERA_MIXER_LINES");
  std::string text = value ? value : "";
  std::vector<std::wstring> lines;
  size_t start = 0;
  // The <= gives an empty text, or one ending in a comma, a last pass with an empty name, which is
  // dropped. "Mic, ,CD" yields "Mic" and "CD"; at the last name comma becomes text.size(), so
  // start goes one past it and ends the loop.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::wstring name;
    // Each byte becomes one wide character of the same number; unsigned char keeps bytes from 128
    // up from being sign-extended.
    for (unsigned char c : text.substr(start, comma - start)) name.push_back(wchar_t(c));
    name = Trim(name);
    if (!name.empty()) lines.push_back(name);
    start = comma + 1;
  }
  // An unset, empty or all-blank setting gives these three, so a mixer has at least one source
  // line and the initial selection of 0 names a real one.
  if (lines.empty()) lines = {L"Microphone", L"Line In", L"Stereo Mix"};
  return lines;
}

// The first matching part of the name decides, so the order of the tests matters: "Line Mix"
// counts as a line and "Microphone Mix" as a microphone, while "Stereo Mix" gets as far as the
// test for "mix".
DWORD ComponentTypeOf(const std::wstring& name) {
  std::wstring lower;
  for (wchar_t c : name) lower.push_back(wchar_t(std::towlower(c)));
  if (lower.find(L"mic") != std::wstring::npos) return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
  if (lower.find(L"line") != std::wstring::npos) return MIXERLINE_COMPONENTTYPE_SRC_LINE;
  if (lower.find(L"cd") != std::wstring::npos) return MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
  if (lower.find(L"mix") != std::wstring::npos) return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
  return MIXERLINE_COMPONENTTYPE_SRC_ANALOG;
}

// The values of one mixer.
struct MixerState {
  std::vector<std::wstring> lines;
  // Index into lines of the recording source. It stays in range because StateOf resets it with the
  // line list and mixerSetControlDetails stores only existing indexes.
  size_t selected = 0;
  DWORD destinationVolume = kVolumeDefault;
  std::vector<std::vector<DWORD>> sourceVolumes;  // per source, per channel
};

// Holds the device's GUID rather than a mixer number, so a handle stays with its device when the
// listing order changes. The window is null when mixerOpen was given no callback window.
struct Handle {
  GUID device{};
  HWND window = nullptr;
};

// Guards States(), Handles() and NextHandle(). It is not recursive, so IsOpenHandle and
// PostChange, which take it themselves, must not be called while it is held.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::map<std::wstring, MixerState>& States() {
  static std::map<std::wstring, MixerState> states;
  return states;
}
std::map<uintptr_t, Handle>& Handles() {
  static std::map<uintptr_t, Handle> handles;
  return handles;
}
uintptr_t& NextHandle() {
  static uintptr_t next = kFirstHandle;
  return next;
}

// Under Lock(): the mixer's values, made anew when the line list changed.
MixerState& StateOf(const MixerDevice& m) {
  // Entries are not removed when handles are closed, so a mixer's volumes and selection outlive
  // its handles and are found again when a device of that name returns.
  MixerState& s = States()[m.info.name];
  auto lines = ConfiguredLines();
  // A differing line list resets everything, the selection included, since the old indexes may
  // name other lines now. An entry just inserted has no lines and takes this path too.
  if (s.lines != lines || s.sourceVolumes.size() != lines.size()) {
    s = MixerState{};
    s.lines = std::move(lines);
    s.sourceVolumes.assign(s.lines.size(), std::vector<DWORD>(2, kVolumeDefault));
  }
  // Fits each source to the present channel count. From one channel to two the first volume is
  // copied, {30000} becoming {30000, 30000}; from two to one the second is dropped.
  for (auto& v : s.sourceVolumes) v.resize(m.channels, v.empty() ? kVolumeDefault : v.front());
  return s;
}

// The size counts the whole field with its terminating null and must be at least 1, as chars - 1
// would wrap at 0. A field of 16 keeps 15 characters of a 20-character name.
void CopyName(WCHAR* to, size_t chars, const std::wstring& from) {
  const size_t n = std::min(from.size(), chars - 1);
  std::wmemcpy(to, from.data(), n);
  to[n] = 0;
}

// Copies the entry out under the lock, so the caller keeps no reference into the map that a
// concurrent mixerClose could invalidate. A null out asks only whether the handle is open.
bool IsOpenHandle(uintptr_t value, Handle* out) {
  std::lock_guard<std::mutex> lock(Lock());
  auto it = Handles().find(value);
  if (it == Handles().end()) return false;
  if (out) *out = it->second;
  return true;
}

// Compares GUIDs against the given listing, so a handle finds its device even after its mixer
// number has shifted. A number that is no open handle gives MMSYSERR_INVALHANDLE.
MMRESULT FromHandle(uintptr_t value, MixerDevice* out, const std::vector<MixerDevice>& mixers) {
  Handle h;
  if (!IsOpenHandle(value, &h)) return MMSYSERR_INVALHANDLE;
  for (const auto& m : mixers) {
    if (m.info.guid == h.device) {
      *out = m;
      return MMSYSERR_NOERROR;
    }
  }
  return MMSYSERR_NODRIVER;  // the device went away
}

// The mixer an object names: the MIXER_OBJECTF_ kind in `flags`.
MMRESULT Resolve(uintptr_t object, DWORD flags, MixerDevice* out, UINT* mixerId = nullptr) {
  // Both results are written only on success. Must be called without Lock() held, because the
  // handle lookups take it.
  int defaultWaveIn = -1;
  std::vector<DeviceInfo> all;
  const auto mixers = Mixers(&defaultWaveIn, &all);
  MMRESULT r = MMSYSERR_NOERROR;
  switch (flags & 0xF0000000u) {
    case MIXER_OBJECTF_MIXER:
      // Mixer numbers are tried before handles, so an open handle passed without
      // MIXER_OBJECTF_HMIXER still resolves. A closed one gives MMSYSERR_BADDEVICEID here, but
      // MMSYSERR_INVALHANDLE when the handle kind is named.
      if (object < mixers.size())
        *out = mixers[object];
      else if (IsOpenHandle(object, nullptr))
        r = FromHandle(object, out, mixers);
      else
        return MMSYSERR_BADDEVICEID;
      break;
    case MIXER_OBJECTF_HMIXER:
      r = FromHandle(object, out, mixers);
      break;
    case MIXER_OBJECTF_WAVEIN: {
      UINT waveIn = UINT(object);
      // The mapper means the default input of the full listing. When that is a hardware input, the
      // search below still ends in MMSYSERR_NODRIVER.
      if (waveIn == WAVE_MAPPER) {
        if (defaultWaveIn < 0) return MMSYSERR_NODRIVER;
        waveIn = UINT(defaultWaveIn);
      }
      if (waveIn >= all.size()) return MMSYSERR_BADDEVICEID;
      auto it = std::find_if(mixers.begin(), mixers.end(), [&](const MixerDevice& m) { return m.waveIn == waveIn; });
      if (it == mixers.end()) return MMSYSERR_NODRIVER;  // a hardware input: no mixer here
      *out = *it;
      break;
    }
    case MIXER_OBJECTF_HWAVEIN:
    case MIXER_OBJECTF_HWAVEOUT:
    case MIXER_OBJECTF_HMIDIOUT:
    case MIXER_OBJECTF_HMIDIIN:
      return MMSYSERR_INVALHANDLE;  // no such handles are opened here
    case MIXER_OBJECTF_WAVEOUT:
    case MIXER_OBJECTF_MIDIOUT:
    case MIXER_OBJECTF_MIDIIN:
    case MIXER_OBJECTF_AUX:
      return MMSYSERR_NODRIVER;
    default:
      return MMSYSERR_INVALFLAG;
  }
  if (r != MMSYSERR_NOERROR) return r;
  if (mixerId) {
    // The number is searched by GUID because object may have been a handle or a wave-in number,
    // neither of which is the mixer's index.
    for (size_t i = 0; i < mixers.size(); ++i)
      if (mixers[i].info.guid == out->info.guid) *mixerId = UINT(i);
  }
  return MMSYSERR_NOERROR;
}

// Under Lock(). source < 0: the destination.
void FillLine(const MixerDevice& m, const MixerState& s, int source, MIXERLINEW* line) {
  // The caller's cbStruct is kept, as it may be larger than MIXERLINEW. The other fields are built
  // from zero, so nothing the caller set for its query is left in the answer.
  const DWORD cb = line->cbStruct;
  MIXERLINEW l{};
  l.cbStruct = cb;
  l.dwDestination = 0;
  l.cChannels = m.channels;
  if (source < 0) {
    l.dwSource = 0;
    l.dwLineID = kDestinationLineId;
    l.fdwLine = MIXERLINE_LINEF_ACTIVE;
    l.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    l.cConnections = DWORD(s.lines.size());
    // The control counts here and for a source below must agree with ControlsOfLine, since callers
    // size their arrays by them and MIXER_GETLINECONTROLSF_ALL accepts only the exact number.
    l.cControls = 2;
    CopyName(l.szShortName, MIXER_SHORT_NAME_CHARS, L"Recording");
    CopyName(l.szName, MIXER_LONG_NAME_CHARS, L"Recording Control");
    l.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
    l.Target.dwDeviceID = m.waveIn;
    l.Target.vDriverVersion = kDriverVersion;
    CopyName(l.Target.szPname, MAXPNAMELEN, m.info.name);
  } else {
    const auto& name = s.lines[size_t(source)];
    l.dwSource = DWORD(source);
    l.dwLineID = SourceLineId(size_t(source));
    l.fdwLine = MIXERLINE_LINEF_SOURCE | MIXERLINE_LINEF_ACTIVE;
    l.dwComponentType = ComponentTypeOf(name);
    l.cConnections = 0;
    l.cControls = 1;
    CopyName(l.szShortName, MIXER_SHORT_NAME_CHARS, name);
    CopyName(l.szName, MIXER_LONG_NAME_CHARS, name);
    l.Target.dwType = MIXERLINE_TARGETTYPE_UNDEFINED;
  }
  *line = l;
}

// The line (-1 the destination, else the source) with this ID; false for none.
bool LineOfId(const MixerState& s, DWORD id, int* source) {
  if (id == kDestinationLineId) {
    *source = -1;
    return true;
  }
  // With three lines, 0x00020000 is source 1, while 0, 0x00020001 (low word not zero) and
  // 0x00040000 (a fourth source) are refused.
  if ((id & 0xFFFFu) != 0) return false;
  const DWORD n = id >> 16;
  if (n == 0 || n > s.lines.size()) return false;
  *source = int(n - 1);
  return true;
}

// A control and its line.
struct ControlRef {
  DWORD id = 0;
  int line = -1;  // -1 the destination
  DWORD type = 0;
};

// The ID is stored even when it is unknown; line and type are set only on success.
bool ControlOfId(const MixerState& s, DWORD id, ControlRef* c) {
  c->id = id;
  if (id == kMuxControlId) {
    c->line = -1;
    c->type = MIXERCONTROL_CONTROLTYPE_MUX;
    return true;
  }
  if (id == kDestinationVolumeId) {
    c->line = -1;
    c->type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    return true;
  }
  if (id >= kFirstSourceVolumeId && id - kFirstSourceVolumeId < s.lines.size()) {
    c->line = int(id - kFirstSourceVolumeId);
    c->type = MIXERCONTROL_CONTROLTYPE_VOLUME;
    return true;
  }
  return false;
}

// The order is the one in which MIXER_GETLINECONTROLSF_ALL hands controls out, the multiplexer
// before the volume. Results of ControlOfId go unchecked, so line must come from LineOfId, which
// keeps it within s.lines.
std::vector<ControlRef> ControlsOfLine(const MixerState& s, int line) {
  std::vector<ControlRef> list;
  ControlRef c;
  if (line < 0) {
    ControlOfId(s, kMuxControlId, &c);
    list.push_back(c);
    ControlOfId(s, kDestinationVolumeId, &c);
    list.push_back(c);
  } else {
    ControlOfId(s, kFirstSourceVolumeId + DWORD(line), &c);
    list.push_back(c);
  }
  return list;
}

// Uniform controls have one value for the whole line: the multiplexer and the destination volume.
// Source volumes are kept per channel.
bool IsUniform(const ControlRef& c) { return c.type == MIXERCONTROL_CONTROLTYPE_MUX || c.line < 0; }
bool IsMultiple(const ControlRef& c) { return c.type == MIXERCONTROL_CONTROLTYPE_MUX; }

void FillControl(const MixerState& s, const ControlRef& c, MIXERCONTROLW* out) {
  MIXERCONTROLW x{};
  x.cbStruct = sizeof(MIXERCONTROLW);
  x.dwControlID = c.id;
  x.dwControlType = c.type;
  if (c.type == MIXERCONTROL_CONTROLTYPE_MUX) {
    x.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE;
    x.cMultipleItems = DWORD(s.lines.size());
    CopyName(x.szShortName, MIXER_SHORT_NAME_CHARS, L"Source");
    CopyName(x.szName, MIXER_LONG_NAME_CHARS, L"Recording Source");
    // Bounds are inclusive while cSteps counts values: three lines give 0 to 2 with 3 steps, and a
    // volume gives 0 to 65535 with 65536 steps.
    x.Bounds.dwMinimum = 0;
    x.Bounds.dwMaximum = x.cMultipleItems ? x.cMultipleItems - 1 : 0;
    x.Metrics.cSteps = x.cMultipleItems;
  } else {
    x.fdwControl = IsUniform(c) ? MIXERCONTROL_CONTROLF_UNIFORM : 0;
    CopyName(x.szShortName, MIXER_SHORT_NAME_CHARS, L"Volume");
    const std::wstring line = c.line < 0 ? std::wstring(L"Recording") : s.lines[size_t(c.line)];
    CopyName(x.szName, MIXER_LONG_NAME_CHARS, line + L" Volume");
    x.Bounds.dwMinimum = 0;
    x.Bounds.dwMaximum = kVolumeMax;
    x.Metrics.cSteps = kVolumeMax + 1;
  }
  *out = x;
}

// The checks shared by reading and writing a control's details: the control,
// one channel or all of the line's, the item count of a multiple-item
// control, and room for each item.
MMRESULT CheckDetails(const MixerDevice& m, const MixerState& s, const MIXERCONTROLDETAILS* d, bool listText,
                      ControlRef* c) {
  if (!ControlOfId(s, d->dwControlID, c)) return MIXERR_INVALCONTROL;
  if (d->cChannels != 1 && d->cChannels != m.channels) return MMSYSERR_INVALPARAM;
  if (IsMultiple(*c)) {
    if (d->cMultipleItems != s.lines.size()) return MMSYSERR_INVALPARAM;
  } else if (listText) {
    return MMSYSERR_INVALPARAM;  // only multiple-item controls have texts
  }
  // Multiplexer states are MIXERCONTROLDETAILS_BOOLEAN, one 32-bit value like
  // MIXERCONTROLDETAILS_UNSIGNED, so one size serves both. cbDetails is the size of a single item;
  // paDetails must have room for one per channel, times the item count for the multiplexer.
  const size_t need = listText ? sizeof(MIXERCONTROLDETAILS_LISTTEXTW) : sizeof(MIXERCONTROLDETAILS_UNSIGNED);
  if (d->cbDetails < need || !d->paDetails) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

// cbDetails is the stride, which may exceed the struct copied. With three lines, item 2 of channel
// 1 has index 1 * 3 + 2 = 5. Callers use memcpy because an arbitrary stride need not keep items
// aligned.
BYTE* Item(const MIXERCONTROLDETAILS* d, size_t index) { return static_cast<BYTE*>(d->paDetails) + index * d->cbDetails; }

// Targets are gathered under the lock and posted to after its release, so no window call runs
// while the mixers are locked. A window with two handles open on the device gets two messages,
// each carrying its own handle. IsWindow skips windows destroyed since mixerOpen.
void PostChange(const GUID& device, DWORD controlId) {
  std::vector<std::pair<HWND, uintptr_t>> targets;
  {
    std::lock_guard<std::mutex> lock(Lock());
    for (const auto& [value, h] : Handles())
      if (h.window && h.device == device) targets.emplace_back(h.window, value);
  }
  for (const auto& [window, value] : targets)
    if (IsWindow(window)) PostMessageW(window, MM_MIXM_CONTROL_CHANGE, WPARAM(value), LPARAM(controlId));
}

}  // namespace

UINT mixerGetNumDevs() { return UINT(Mixers().size()); }

MMRESULT mixerGetDevCapsW(UINT_PTR uMxId, LPMIXERCAPSW pmxcaps, UINT cbmxcaps) {
  if (!pmxcaps || cbmxcaps == 0) return MMSYSERR_INVALPARAM;
  MixerDevice m;
  // The number may also be an open mixer handle, which Resolve accepts under this kind.
  const MMRESULT r = Resolve(uMxId, MIXER_OBJECTF_MIXER, &m);
  if (r != MMSYSERR_NOERROR) return r;
  MIXERCAPSW caps{};
  caps.vDriverVersion = kDriverVersion;
  // Named as the wave-in device, cut to the field as winmm cuts names.
  CopyName(caps.szPname, MAXPNAMELEN, m.info.name);
  caps.fdwSupport = 0;
  caps.cDestinations = 1;
  // A smaller buffer gets the leading part of the struct; in a larger one the bytes behind it stay
  // as they were.
  std::memcpy(pmxcaps, &caps, std::min<size_t>(cbmxcaps, sizeof caps));
  return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen) {
  (void)dwInstance;
  if (!phmx) return MMSYSERR_INVALPARAM;
  *phmx = nullptr;
  const DWORD kind = fdwOpen & 0xF0000000u;
  const DWORD callback = fdwOpen & CALLBACK_TYPEMASK;
  if ((fdwOpen & ~(0xF0000000u | CALLBACK_TYPEMASK)) != 0) return MMSYSERR_INVALFLAG;
  if (callback != CALLBACK_NULL && callback != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  HWND window = nullptr;
  if (callback == CALLBACK_WINDOW) {
    window = reinterpret_cast<HWND>(dwCallback);
    if (!window || !IsWindow(window)) return MMSYSERR_INVALPARAM;
  }
  // A mixer handle comes as a number here; handles fit into 32 bits.
  MixerDevice m;
  const MMRESULT r = Resolve(uintptr_t(uMxId), kind, &m);
  if (r != MMSYSERR_NOERROR) return r;
  std::lock_guard<std::mutex> lock(Lock());
  // The counter only goes up and mixerClose gives no value back, so a closed handle is not
  // mistaken for a newer one.
  const uintptr_t value = NextHandle()++;
  Handles()[value] = Handle{m.info.guid, window};
  // Called only to set up the mixer's values. The other calls do so on demand, which lets a mixer
  // be queried by number without being opened.
  StateOf(m);
  *phmx = reinterpret_cast<HMIXER>(value);
  return MMSYSERR_NOERROR;
}

// Erasing the entry also ends the window's notices for this handle, though a PostChange that has
// already gathered its targets may still post one.
MMRESULT mixerClose(HMIXER hmx) {
  std::lock_guard<std::mutex> lock(Lock());
  if (Handles().erase(reinterpret_cast<uintptr_t>(hmx)) == 0) return MMSYSERR_INVALHANDLE;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetID(HMIXEROBJ hmxobj, UINT* puMxId, DWORD fdwId) {
  if (!puMxId) return MMSYSERR_INVALPARAM;
  if ((fdwId & ~0xF0000000u) != 0) return MMSYSERR_INVALFLAG;
  MixerDevice m;
  UINT id = 0;
  const MMRESULT r = Resolve(reinterpret_cast<uintptr_t>(hmxobj), fdwId, &m, &id);
  // An object without a mixer yields the ID UINT(-1) along with the error; other errors leave
  // *puMxId as it was.
  if (r == MMSYSERR_NODRIVER) *puMxId = UINT(-1);
  if (r != MMSYSERR_NOERROR) return r;
  *puMxId = id;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoW(HMIXEROBJ hmxobj, LPMIXERLINEW pmxl, DWORD fdwInfo) {
  // The struct is query and answer in one: the fields that the query kind reads must be set
  // beforehand. On an error it is left unchanged, as FillLine writes to it only at the end.
  if (!pmxl || pmxl->cbStruct < sizeof(MIXERLINEW)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwInfo & MIXER_GETLINEINFOF_QUERYMASK;
  if ((fdwInfo & ~(0xF0000000u | MIXER_GETLINEINFOF_QUERYMASK)) != 0 || query > MIXER_GETLINEINFOF_TARGETTYPE)
    return MMSYSERR_INVALFLAG;
  MixerDevice m;
  const MMRESULT r = Resolve(reinterpret_cast<uintptr_t>(hmxobj), fdwInfo, &m);
  if (r != MMSYSERR_NOERROR) return r;
  std::lock_guard<std::mutex> lock(Lock());
  const MixerState& s = StateOf(m);
  int line = -1;
  switch (query) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (pmxl->dwDestination != 0) return MIXERR_INVALLINE;
      line = -1;
      break;
    case MIXER_GETLINEINFOF_SOURCE:
      if (pmxl->dwDestination != 0 || pmxl->dwSource >= s.lines.size()) return MIXERR_INVALLINE;
      line = int(pmxl->dwSource);
      break;
    case MIXER_GETLINEINFOF_LINEID:
      if (!LineOfId(s, pmxl->dwLineID, &line)) return MIXERR_INVALLINE;
      break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE: {
      const DWORD type = pmxl->dwComponentType;
      if (type == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
        line = -1;
        break;
      }
      // Several lines can share a type; the first in configured order is taken. "Aux 1" and "Aux
      // 2" are both analog, so only "Aux 1" is found this way.
      auto it = std::find_if(s.lines.begin(), s.lines.end(), [&](const std::wstring& n) { return ComponentTypeOf(n) == type; });
      if (it == s.lines.end()) return MIXERR_INVALLINE;
      line = int(it - s.lines.begin());
      break;
    }
    case MIXER_GETLINEINFOF_TARGETTYPE: {
      // Only the destination has a target: the wave-in device, by its name.
      MIXERLINEW want{};
      want.cbStruct = sizeof want;
      // Filled into a scratch line because pmxl still holds the name to compare. FillLine cuts the
      // device name to the field, so a long name matches in the cut form that callers were given.
      FillLine(m, s, -1, &want);
      if (pmxl->Target.dwType != MIXERLINE_TARGETTYPE_WAVEIN ||
          std::wcsncmp(pmxl->Target.szPname, want.Target.szPname, MAXPNAMELEN) != 0)
        return MIXERR_INVALLINE;
      line = -1;
      break;
    }
  }
  FillLine(m, s, line, pmxl);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ hmxobj, LPMIXERLINECONTROLSW pmxlc, DWORD fdwControls) {
  if (!pmxlc || pmxlc->cbStruct < sizeof(MIXERLINECONTROLSW)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK;
  if ((fdwControls & ~(0xF0000000u | MIXER_GETLINECONTROLSF_QUERYMASK)) != 0 ||
      query > MIXER_GETLINECONTROLSF_ONEBYTYPE)
    return MMSYSERR_INVALFLAG;
  if (pmxlc->cbmxctrl < sizeof(MIXERCONTROLW) || !pmxlc->pamxctrl) return MMSYSERR_INVALPARAM;
  MixerDevice m;
  const MMRESULT r = Resolve(reinterpret_cast<uintptr_t>(hmxobj), fdwControls, &m);
  if (r != MMSYSERR_NOERROR) return r;
  std::lock_guard<std::mutex> lock(Lock());
  const MixerState& s = StateOf(m);
  auto* out = reinterpret_cast<BYTE*>(pmxlc->pamxctrl);
  // Entries lie cbmxctrl bytes apart, which was checked to be at least one MIXERCONTROLW; bytes
  // beyond the struct are not touched.
  auto put = [&](size_t i, const ControlRef& c) {
    MIXERCONTROLW x;
    FillControl(s, c, &x);
    std::memcpy(out + i * pmxlc->cbmxctrl, &x, sizeof x);
  };
  int line = -1;
  switch (query) {
    case MIXER_GETLINECONTROLSF_ALL: {
      if (!LineOfId(s, pmxlc->dwLineID, &line)) return MIXERR_INVALLINE;
      const auto controls = ControlsOfLine(s, line);
      // The count must be exact, 2 for the destination and 1 for a source, as mixerGetLineInfoW
      // reports it in cControls.
      if (pmxlc->cControls != controls.size()) return MMSYSERR_INVALPARAM;
      for (size_t i = 0; i < controls.size(); ++i) put(i, controls[i]);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINECONTROLSF_ONEBYID: {
      ControlRef c;
      if (!ControlOfId(s, pmxlc->dwControlID, &c)) return MIXERR_INVALCONTROL;
      // Tells the caller which line the control belongs to: control 17 gives 0x00020000, source 1.
      pmxlc->dwLineID = c.line < 0 ? kDestinationLineId : SourceLineId(size_t(c.line));
      put(0, c);
      return MMSYSERR_NOERROR;
    }
    // Only MIXER_GETLINECONTROLSF_ONEBYTYPE arrives here, as higher query values were refused
    // above. The destination has one control of each of its two types, so the first match is the
    // only one.
    default: {
      if (!LineOfId(s, pmxlc->dwLineID, &line)) return MIXERR_INVALLINE;
      for (const auto& c : ControlsOfLine(s, line)) {
        if (c.type == pmxlc->dwControlType) {
          put(0, c);
          return MMSYSERR_NOERROR;
        }
      }
      return MIXERR_INVALCONTROL;
    }
  }
}

MMRESULT mixerGetControlDetailsW(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  if (!pmxcd || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwDetails & MIXER_GETCONTROLDETAILSF_QUERYMASK;
  if ((fdwDetails & ~(0xF0000000u | MIXER_GETCONTROLDETAILSF_QUERYMASK)) != 0 ||
      query > MIXER_GETCONTROLDETAILSF_LISTTEXT)
    return MMSYSERR_INVALFLAG;
  MixerDevice m;
  const MMRESULT r = Resolve(reinterpret_cast<uintptr_t>(hmxobj), fdwDetails, &m);
  if (r != MMSYSERR_NOERROR) return r;
  std::lock_guard<std::mutex> lock(Lock());
  const MixerState& s = StateOf(m);
  const bool listText = query == MIXER_GETCONTROLDETAILSF_LISTTEXT;
  ControlRef c;
  if (const MMRESULT e = CheckDetails(m, s, pmxcd, listText, &c); e != MMSYSERR_NOERROR) return e;
  const size_t channels = pmxcd->cChannels;
  if (IsMultiple(c)) {
    // Channel by channel, every item; the multiplexer is the same on all.
    for (size_t ch = 0; ch < channels; ++ch) {
      for (size_t i = 0; i < s.lines.size(); ++i) {
        BYTE* at = Item(pmxcd, ch * s.lines.size() + i);
        if (listText) {
          MIXERCONTROLDETAILS_LISTTEXTW t{};
          // The line ID lets a caller go from a multiplexer item to its source line with
          // MIXER_GETLINEINFOF_LINEID.
          t.dwParam1 = SourceLineId(i);
          t.dwParam2 = ComponentTypeOf(s.lines[i]);
          CopyName(t.szName, MIXER_LONG_NAME_CHARS, s.lines[i]);
          std::memcpy(at, &t, sizeof t);
        } else {
          MIXERCONTROLDETAILS_BOOLEAN b{LONG(i == s.selected ? 1 : 0)};
          std::memcpy(at, &b, sizeof b);
        }
      }
    }
    return MMSYSERR_NOERROR;
  }
  std::vector<DWORD> values;
  // The destination has a single volume, spread over the channels so that the loop below treats
  // both kinds alike. Source volumes of 20000 and 60000 read as 60000 through one channel and as
  // themselves through two.
  if (c.line < 0)
    values.assign(m.channels, s.destinationVolume);
  else
    values = s.sourceVolumes[size_t(c.line)];
  for (size_t ch = 0; ch < channels; ++ch) {
    // One channel of a per-channel control: read as if uniform, the louder.
    const DWORD v = channels == 1 ? *std::max_element(values.begin(), values.end()) : values[ch];
    MIXERCONTROLDETAILS_UNSIGNED u{v};
    std::memcpy(Item(pmxcd, ch), &u, sizeof u);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  if (!pmxcd || pmxcd->cbStruct < sizeof(MIXERCONTROLDETAILS)) return MMSYSERR_INVALPARAM;
  const DWORD query = fdwDetails & MIXER_SETCONTROLDETAILSF_QUERYMASK;
  if ((fdwDetails & ~(0xF0000000u | MIXER_SETCONTROLDETAILSF_QUERYMASK)) != 0 ||
      query > MIXER_SETCONTROLDETAILSF_CUSTOM)
    return MMSYSERR_INVALFLAG;
  MixerDevice m;
  const MMRESULT r = Resolve(reinterpret_cast<uintptr_t>(hmxobj), fdwDetails, &m);
  if (r != MMSYSERR_NOERROR) return r;
  // Decided under the lock and acted on after the block, since PostChange takes the same lock.
  bool changed = false;
  DWORD controlId = pmxcd->dwControlID;
  {
    std::lock_guard<std::mutex> lock(Lock());
    MixerState& s = StateOf(m);
    ControlRef c;
    // There are no custom controls.
    if (query == MIXER_SETCONTROLDETAILSF_CUSTOM) return MIXERR_INVALCONTROL;
    if (const MMRESULT e = CheckDetails(m, s, pmxcd, false, &c); e != MMSYSERR_NOERROR) return e;
    const size_t channels = pmxcd->cChannels;
    if (IsMultiple(c)) {
      // Single select: exactly one item of the first channel set.
      size_t chosen = s.lines.size();
      for (size_t i = 0; i < s.lines.size(); ++i) {
        MIXERCONTROLDETAILS_BOOLEAN b;
        std::memcpy(&b, Item(pmxcd, i), sizeof b);
        if (b.fValue == 0) continue;
        if (chosen != s.lines.size()) return MIXERR_INVALVALUE;
        chosen = i;
      }
      if (chosen == s.lines.size()) return MIXERR_INVALVALUE;
      changed = s.selected != chosen;
      s.selected = chosen;
    } else {
      // All values are read and checked before any is stored, so a value above 65535 in the second
      // channel does not leave the first one changed.
      std::vector<DWORD> given(channels);
      for (size_t ch = 0; ch < channels; ++ch) {
        MIXERCONTROLDETAILS_UNSIGNED u;
        std::memcpy(&u, Item(pmxcd, ch), sizeof u);
        if (u.dwValue > kVolumeMax) return MIXERR_INVALVALUE;
        given[ch] = u.dwValue;
      }
      // A uniform control takes the first channel's value; a second one is only checked for range.
      if (c.line < 0) {
        changed = s.destinationVolume != given[0];
        s.destinationVolume = given[0];
      } else {
        auto& v = s.sourceVolumes[size_t(c.line)];
        // A single given value goes to each channel of the source. One channel that differs is
        // enough to mark a change.
        for (size_t ch = 0; ch < v.size(); ++ch) {
          const DWORD value = channels == 1 ? given[0] : given[ch];
          changed = changed || v[ch] != value;
          v[ch] = value;
        }
      }
    }
  }
  // Setting the value already held posts nothing. The caller's own window is notified too if it
  // was registered for this device.
  if (changed) PostChange(m.info.guid, controlId);
  return MMSYSERR_NOERROR;
}
