// The mixers of the stand-in capture devices: the calls and their errors, and
// the recording dialog's ways of using them (find the wave-in mixer, list the
// input lines, select and read the active line, set and read its volume).

#include "platform/winmm/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "platform/winmm/WaveIn.h"

namespace {

// Each test sets the environment it needs.
void UseLines(const char* lines) {
  // Null removes the variable, which gives the mixers their own list (Microphone, Line In and
  // Stereo Mix in the tests below).
  if (lines)
    setenv("SONVERA_MIXER_LINES", lines, 1);
  else
    unsetenv("SONVERA_MIXER_LINES");
}
// The file need not exist: the tests below only list the input and work its mixer, they never
// record from it.
void UseFileInput() { setenv("SONVERA_AUDIO_IN", "file:/nonexistent/in.wav", 1); }

// An empty string means the device could not be queried. The name is at most 31 characters, since
// waveInGetDevCapsW cuts it to fit szPname, so it can be compared with a mixer's szPname.
std::wstring WaveInName(UINT device) {
  WAVEINCAPSW caps{};
  if (waveInGetDevCapsW(device, &caps, sizeof caps) != MMSYSERR_NOERROR) return L"";
  return caps.szPname;
}

// The wave-in number of the first stand-in input.
UINT SilentWaveIn() {
  // Tests that call UseFileInput take the wave-in number after this one for the file input, so
  // they rely on the two being listed next to each other in this order.
  const auto devices = sonvera::audio::EnumerateInputDevices();
  for (size_t i = 0; i < devices.size(); ++i)
    if (devices[i].kind == sonvera::audio::DeviceKind::Null) return UINT(i);
  // This is the same value as WAVE_MAPPER, so passed on unchecked it would ask for the default
  // input and not fail as a missing one.
  return UINT(-1);
}

// The mixer calls take one object type for handles, mixer numbers and wave-in numbers alike; the
// MIXER_OBJECTF flag beside it says which one is meant, so the cast and the flag must agree.
HMIXEROBJ Obj(HMIXER h) { return reinterpret_cast<HMIXEROBJ>(h); }
// For numbers, with MIXER_OBJECTF_MIXER or MIXER_OBJECTF_WAVEIN.
HMIXEROBJ Id(UINT_PTR n) { return reinterpret_cast<HMIXEROBJ>(n); }

// --- the recording dialog's mixer primitives, written as a caller would ---

// Closes a handle still open; first the mixers named as the device, then all.
bool FindWaveInMixer(const std::wstring& waveInName, HMIXER* mixer, MIXERLINEW* destination, DWORD* index) {
  // On entry *mixer must be null or a handle. On success it is an open handle that the caller must
  // close, with destination and index filled; on failure it is null and those two are left as they
  // were.
  if (*mixer) {
    mixerClose(*mixer);
    *mixer = nullptr;
  }
  const UINT count = mixerGetNumDevs();
  if (count == 0) return false;
  // Pass 0 takes a mixer only when its name equals the wave-in's; pass 1 drops that condition, so
  // a name that no mixer has still ends at the first mixer with a recording line.
  for (int pass = 0; pass < 2; ++pass) {
    for (UINT id = 0; id < count; ++id) {
      MIXERCAPSW caps{};
      if (mixerGetDevCapsW(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
      if (pass == 0 && waveInName != caps.szPname) continue;
      if (mixerOpen(mixer, id, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) continue;
      // A mixer qualifies by having a destination of the wave-in type, whatever its number, so the
      // destinations are tried in turn.
      for (DWORD d = 0; d < caps.cDestinations; ++d) {
        MIXERLINEW line{};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (mixerGetLineInfoW(Obj(*mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) !=
            MMSYSERR_NOERROR)
          continue;
        // The handle stays open here, because the caller goes on to query the line through it.
        if (line.dwComponentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
          *destination = line;
          *index = d;
          return true;
        }
      }
      // Not a recording mixer: closed before the next mixerOpen writes over *mixer, or the handle
      // would be lost.
      mixerClose(*mixer);
      *mixer = nullptr;
    }
  }
  return false;
}

// The range check comes first because WaveInName gives an empty string for a bad number, and the
// second pass of FindWaveInMixer would then answer with some other device's mixer. After true the
// caller owns the open handle.
bool OpenFor(UINT device, HMIXER* mixer, MIXERLINEW* destination) {
  if (device >= waveInGetNumDevs()) return false;
  DWORD index = 0;
  return FindWaveInMixer(WaveInName(device), mixer, destination, &index);
}

// Gives the names in source order, and an empty list when the device has no mixer to open.
std::vector<std::wstring> ListInputLines(UINT device) {
  std::vector<std::wstring> names;
  HMIXER mixer = nullptr;
  MIXERLINEW dest{};
  if (!OpenFor(device, &mixer, &dest)) return names;
  for (DWORD s = 0; s < dest.cConnections; ++s) {
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    line.dwDestination = dest.dwDestination;
    line.dwSource = s;
    // A source that cannot be read is left out, so a position in the result equals the source
    // number only when all of them could be read.
    if (mixerGetLineInfoW(Obj(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) == MMSYSERR_NOERROR)
      names.push_back(line.szName);
  }
  mixerClose(mixer);
  return names;
}

// With select, *name is the line to choose; without it, *name receives the chosen line. A non-null
// singleLine asks first whether there is just one line, and if so the call ends there with true
// and leaves *name alone.
bool AccessActiveLine(UINT device, std::wstring* name, bool select, bool* singleLine) {
  HMIXER mixer = nullptr;
  MIXERLINEW dest{};
  if (!OpenFor(device, &mixer, &dest)) return false;
  if (singleLine) {
    *singleLine = dest.cConnections == 1;
    // With several lines the function goes on, so one call can report both singleLine = false and
    // the active line's name.
    if (*singleLine) {
      mixerClose(mixer);
      return true;
    }
  }
  bool result = false;
  // The array has exactly cControls entries, because MIXER_GETLINECONTROLSF_ALL refuses a count
  // that differs from the line's (see "controls: wrong count" in the table below).
  std::vector<MIXERCONTROLW> controls(dest.cControls);
  MIXERLINECONTROLSW lc{};
  lc.cbStruct = sizeof lc;
  lc.dwLineID = dest.dwLineID;
  lc.cControls = dest.cControls;
  lc.cbmxctrl = sizeof(MIXERCONTROLW);
  lc.pamxctrl = controls.data();
  // With no controls data() may be null, so the query is skipped and the result stays false.
  if (!controls.empty() &&
      mixerGetLineControlsW(Obj(mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL) == MMSYSERR_NOERROR) {
    for (const auto& c : controls) {
      // The AND also lets through a type that merely shares a bit with the multiplexer's, so the
      // item count matters as well: a control without a list of items is skipped here.
      if ((c.dwControlType & MIXERCONTROL_CONTROLTYPE_MUX) == 0 || c.cMultipleItems == 0) continue;
      const DWORD items = c.cMultipleItems, channels = dest.cChannels;
      // One entry for each item of each channel, channel after channel: item i of channel ch is at
      // ch * items + i. With 3 items and 2 channels, item 2 of channel 1 is entry 5.
      std::vector<MIXERCONTROLDETAILS_LISTTEXTW> texts(items * channels);
      std::vector<MIXERCONTROLDETAILS_BOOLEAN> values(items * channels);
      MIXERCONTROLDETAILS d{};
      d.cbStruct = sizeof d;
      d.dwControlID = c.dwControlID;
      d.cChannels = channels;
      d.cMultipleItems = items;
      d.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTW);
      d.paDetails = texts.data();
      if (mixerGetControlDetailsW(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) !=
          MMSYSERR_NOERROR)
        continue;
      // The same request is used again for the values; only the entry size and the array change,
      // so texts[i] and values[i] speak of the same item.
      d.cbDetails = sizeof(MIXERCONTROLDETAILS_BOOLEAN);
      d.paDetails = values.data();
      if (mixerGetControlDetailsW(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
          MMSYSERR_NOERROR)
        continue;
      if (select) {
        bool matched = false;
        for (DWORD i = 0; i < items; ++i) {
          // Only the first item of that name is a hit. Were two lines named alike, setting both
          // would be refused, since the multiplexer takes exactly one selected item.
          const bool hit = !matched && *name == texts[i].szName;
          matched = matched || hit;
          // All channels get the same choice, and the other items are cleared in the same pass, so
          // the old selection goes as the new one is set.
          for (DWORD ch = 0; ch < channels; ++ch) values[ch * items + i].fValue = hit ? 1 : 0;
        }
        // Without a match nothing is written, so asking for an unknown line leaves the selection
        // as it was. The result is true only when the mixer took the write.
        if (matched &&
            mixerSetControlDetails(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
                MMSYSERR_NOERROR) {
          result = true;
          break;
        }
      } else {
        // Reading looks at the first channel's items alone, which are the first entries of the
        // array.
        for (DWORD i = 0; i < items; ++i) {
          if (values[i].fValue) {
            *name = texts[i].szName;
            result = true;
            break;
          }
        }
        // The first multiplexer that can be read decides, even when none of its items is set; the
        // result is false then.
        break;
      }
    }
  }
  mixerClose(mixer);
  return result;
}

// Reads, or with set first writes, the volume of the active line as a fraction from 0 to 1. A
// return of 0 can mean silence or failure, so *ok has to be checked; fraction is ignored when set
// is false.
double AccessLineVolume(UINT device, double fraction, bool set, bool* ok) {
  *ok = false;
  std::wstring active;
  const bool found = AccessActiveLine(device, &active, false, nullptr);
  // Without a known active line the call can go on only if there is no choice to make; with two or
  // more lines it could not tell whose volume is meant.
  if (!found && ListInputLines(device).size() > 1) return 0;
  HMIXER mixer = nullptr;
  MIXERLINEW dest{};
  // AccessActiveLine and ListInputLines have closed their own handles by now, so this one is
  // opened anew and closed at the end.
  if (!OpenFor(device, &mixer, &dest)) return 0;
  double result = 0;
  for (DWORD s = 0; s < dest.cConnections; ++s) {
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    // dwDestination stays 0, which fits mixers with a single destination, as the tests' mixers
    // have.
    line.dwSource = s;
    if (mixerGetLineInfoW(Obj(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
      continue;
    // A single line is taken without comparing names, because active may be empty in that case.
    if (dest.cConnections != 1 && active != line.szName) continue;
    MIXERCONTROLW c{};
    MIXERLINECONTROLSW lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = line.dwLineID;
    // The type shares its place in the structure with dwControlID; the ONEBYTYPE flag below is
    // what makes the mixer read it as a type.
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof c;
    lc.pamxctrl = &c;
    if (mixerGetLineControlsW(Obj(mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
        MMSYSERR_NOERROR)
      break;
    // A uniform control has one value for all channels and is asked for one; the others are asked
    // for one value per channel of the line.
    const DWORD channels = (c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : line.cChannels;
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> v(channels);
    // cMultipleItems stays 0: a volume has no list of items, just a number per channel.
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = c.dwControlID;
    d.cChannels = channels;
    d.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    d.paDetails = v.data();
    *ok = mixerGetControlDetailsW(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
          MMSYSERR_NOERROR;
    // Held as doubles, so that the scaling below is not done in whole numbers.
    const double min = c.Bounds.dwMinimum, max = c.Bounds.dwMaximum;
    if (set) {
      // The fraction is cut down to a step of the control: 0.5 of 0 to 65535 is 32767.5 and
      // becomes 32767, which reads back as 0.49999. That is why the tests allow 1e-4. A control
      // with an empty range gets 0 and avoids a division by zero later.
      const DWORD value = max == min ? 0 : DWORD(min + fraction * (max - min));
      // With one channel front and back are the same entry, with two they are both channels, so
      // the pair covers mono and stereo without a branch.
      v.front().dwValue = value;
      v.back().dwValue = value;
      // *ok tells of the read above and not of this write.
      mixerSetControlDetails(Obj(mixer), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    }
    // The mean of the first and last channel, scaled to the bounds: 0 and 65535 give 0.5. After a
    // set these are the values sent, so a test that wants the mixer's own must call again with set
    // false.
    result = max == min ? 0 : ((double(v.front().dwValue) + v.back().dwValue) / 2 - min) / (max - min);
    break;
  }
  mixerClose(mixer);
  return result;
}

// --- helpers for the error table ---

struct Fixture {
  // Nothing closes this by itself; a test that calls Open must pass it to mixerClose.
  HMIXER mixer = nullptr;
  MIXERLINEW dest{};
  MIXERLINEW source0{};
  // Control IDs: the destination's multiplexer and volume, and the volume of the first source
  // line.
  DWORD muxId = 0, destVolumeId = 0, sourceVolumeId = 0;
};

// Opens mixer 0 and looks up the lines and controls the tests work with. The checks are EXPECT and
// not ASSERT because a fatal gtest check cannot be used in a function that returns a value, so a
// caller that depends on the handle checks it itself.
Fixture Open() {
  Fixture f;
  EXPECT_EQ(mixerOpen(&f.mixer, 0, 0, 0, MIXER_OBJECTF_MIXER), MMSYSERR_NOERROR);
  f.dest.cbStruct = sizeof f.dest;
  // dwDestination is 0 from the initializer, which asks for the first destination; the source
  // query below likewise asks for source 0 of destination 0.
  EXPECT_EQ(mixerGetLineInfoW(Obj(f.mixer), &f.dest, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION),
            MMSYSERR_NOERROR);
  f.source0.cbStruct = sizeof f.source0;
  EXPECT_EQ(mixerGetLineInfoW(Obj(f.mixer), &f.source0, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE),
            MMSYSERR_NOERROR);
  MIXERCONTROLW c{};
  // Fields in order: size, line, the type (sharing its place with the control ID), the count, the
  // size of one control, and the array.
  MIXERLINECONTROLSW lc{sizeof lc, f.dest.dwLineID, {MIXERCONTROL_CONTROLTYPE_MUX}, 1, sizeof c, &c};
  EXPECT_EQ(mixerGetLineControlsW(Obj(f.mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  f.muxId = c.dwControlID;
  // The same request and the same c are used for all three lookups, so each ID must be saved
  // before the next call writes over it.
  lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  EXPECT_EQ(mixerGetLineControlsW(Obj(f.mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  f.destVolumeId = c.dwControlID;
  // Still the volume type, now on the source line: this ID differs in role from destVolumeId,
  // since the source has a value per channel and the destination one for both.
  lc.dwLineID = f.source0.dwLineID;
  EXPECT_EQ(mixerGetLineControlsW(Obj(f.mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  f.sourceVolumeId = c.dwControlID;
  return f;
}

// cb is the size of one entry and not of the whole array. The structure only points at data, so
// the array must live until the call is done and be large enough for channels times items.
MIXERCONTROLDETAILS Details(DWORD id, DWORD channels, DWORD items, DWORD cb, void* data) {
  MIXERCONTROLDETAILS d{};
  d.cbStruct = sizeof d;
  d.dwControlID = id;
  d.cChannels = channels;
  d.cMultipleItems = items;
  d.cbDetails = cb;
  d.paDetails = data;
  return d;
}

// Works only with a list of three lines, such as the default one: the mixer refuses an item count
// other than its own.
DWORD SelectedItem(const Fixture& f) {
  MIXERCONTROLDETAILS_BOOLEAN b[3]{};
  auto d = Details(f.muxId, 1, 3, sizeof b[0], b);
  // No query flag is given, which asks for the values and not the texts.
  EXPECT_EQ(mixerGetControlDetailsW(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  for (DWORD i = 0; i < 3; ++i)
    if (b[i].fValue) return i;
  // An item number that no three-line list has, so a test comparing it with a real item fails
  // visibly.
  return 99;
}

// The mixers' values live in the process and start anew with a changed line
// list: a list of its own, seen once by every stand-in mixer, gives the next
// test the values a fresh process has.
void ForgetMixerValues() {
  // The texts are copied because setenv may change or free what getenv returned. After this the
  // pointers serve only to tell a variable that was set from one that was not.
  const char* lines = std::getenv("SONVERA_MIXER_LINES");
  const char* input = std::getenv("SONVERA_AUDIO_IN");
  const std::string savedLines = lines ? lines : "", savedInput = input ? input : "";
  UseLines("A line list no test uses");
  // Brings the file input into the list as well, so that its mixer is among those the loop opens;
  // without it that mixer would keep the values of the test before.
  UseFileInput();
  for (UINT id = 0; id < mixerGetNumDevs(); ++id) {
    HMIXER h = nullptr;
    // A handle opened here is closed at once: opening is all the reset needs.
    if (mixerOpen(&h, id, 0, 0, MIXER_OBJECTF_MIXER) == MMSYSERR_NOERROR) mixerClose(h);
  }
  // Null and not an empty text when the variable was unset, so that the environment ends exactly
  // as it was found.
  UseLines(lines ? savedLines.c_str() : nullptr);
  if (input)
    setenv("SONVERA_AUDIO_IN", savedInput.c_str(), 1);
  else
    unsetenv("SONVERA_AUDIO_IN");
}

}  // namespace

// Every test starts from the mixers' first values, whatever an earlier test
// of the program selected or set.
class Mixer : public ::testing::Test {
 protected:
  // Runs before the test body, so the lines and inputs a test sets come after the reset and are
  // not undone by it.
  void SetUp() override { ForgetMixerValues(); }
};

// Calls the mixer functions with one wrong argument at a time and compares the error with a table,
// then checks that the refused writes left the values alone.
TEST_F(Mixer, CallsAnswerTheirErrors) {
  UseLines(nullptr);
  unsetenv("SONVERA_AUDIO_IN");
  const UINT mixers = mixerGetNumDevs();
  // PortAudio inputs have no mixer, so the count does not depend on the machine's sound hardware.
  ASSERT_EQ(mixers, 1u);  // the silent input
  Fixture f = Open();
  ASSERT_NE(f.mixer, nullptr);
  // A handle that was good once and is now closed; the table uses it wherever a stale handle has
  // to be refused.
  HMIXER closed = nullptr;
  ASSERT_EQ(mixerOpen(&closed, 0, 0, 0, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mixerClose(closed), MMSYSERR_NOERROR);

  MIXERCAPSW caps{};
  MIXERLINEW line{};
  MIXERCONTROLW control[4]{};
  MIXERCONTROLDETAILS_UNSIGNED volume[2]{};
  MIXERCONTROLDETAILS_BOOLEAN mux[6]{};
  MIXERCONTROLDETAILS_LISTTEXTW texts[3]{};
  // Given to the mixerOpen calls that must fail; the end of the test checks that it is still null.
  HMIXER h = nullptr;
  UINT id = 0;
  // Starts from a fresh structure for each call, because a successful query fills it and its
  // output would otherwise become the next case's input.
  auto lineInfo = [&](DWORD cb, DWORD dest, DWORD src, DWORD lineId, DWORD type, DWORD flags, HMIXEROBJ obj) {
    line = MIXERLINEW{};
    line.cbStruct = cb;
    line.dwDestination = dest;
    line.dwSource = src;
    line.dwLineID = lineId;
    line.dwComponentType = type;
    return mixerGetLineInfoW(obj, &line, flags);
  };
  // idOrType goes into dwControlID, which shares its place with dwControlType, so the one argument
  // serves both the query by ID and the query by type.
  auto controls = [&](DWORD cb, DWORD lineId, DWORD idOrType, DWORD count, DWORD cbCtrl, bool data, DWORD flags) {
    MIXERLINECONTROLSW lc{};
    lc.cbStruct = cb;
    lc.dwLineID = lineId;
    lc.dwControlID = idOrType;
    lc.cControls = count;
    lc.cbmxctrl = cbCtrl;
    lc.pamxctrl = data ? control : nullptr;
    return mixerGetLineControlsW(Obj(f.mixer), &lc, MIXER_OBJECTF_HMIXER | flags);
  };
  // The structure is taken by value, but its array pointer still leads to the test's own arrays,
  // so the values read do arrive there.
  auto get = [&](MIXERCONTROLDETAILS d, DWORD flags) {
    return mixerGetControlDetailsW(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER | flags);
  };
  auto set = [&](MIXERCONTROLDETAILS d, DWORD flags) {
    return mixerSetControlDetails(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER | flags);
  };
  // As a number this is one past the last wave-in device, which makes it the smallest one out of
  // range.
  const UINT waveIns = waveInGetNumDevs();
  const DWORD src = f.source0.dwLineID, dst = f.dest.dwLineID;
  const DWORD cbLine = sizeof(MIXERLINEW), cbCtl = sizeof(MIXERCONTROLW), cbLc = sizeof(MIXERLINECONTROLSW);
  const DWORD cbText = sizeof(MIXERCONTROLDETAILS_LISTTEXTW);

  // The call is stored and run later, so a case can prepare its arrays right before it and a
  // failure can be reported with its name.
  struct Case {
    const char* what;
    std::function<MMRESULT()> call;
    MMRESULT expected;
  };
  // The cases run in this order and share the mixer, the closed handle and the arrays, so a case
  // that depends on an array's contents fills it itself.
  const std::vector<Case> cases = {
      {"caps of mixer 0", [&] { return mixerGetDevCapsW(0, &caps, sizeof caps); }, MMSYSERR_NOERROR},
      {"caps by handle", [&] { return mixerGetDevCapsW(UINT_PTR(f.mixer), &caps, sizeof caps); }, MMSYSERR_NOERROR},
      {"caps out of range", [&] { return mixerGetDevCapsW(mixers, &caps, sizeof caps); }, MMSYSERR_BADDEVICEID},
      {"caps of a closed handle", [&] { return mixerGetDevCapsW(UINT_PTR(closed), &caps, sizeof caps); },
       MMSYSERR_BADDEVICEID},
      {"caps without buffer", [&] { return mixerGetDevCapsW(0, nullptr, sizeof caps); }, MMSYSERR_INVALPARAM},
      {"open without handle", [&] { return mixerOpen(nullptr, 0, 0, 0, 0); }, MMSYSERR_INVALPARAM},
      {"open out of range", [&] { return mixerOpen(&h, mixers, 0, 0, 0); }, MMSYSERR_BADDEVICEID},
      {"open with an unknown flag", [&] { return mixerOpen(&h, 0, 0, 0, 0x100); }, MMSYSERR_INVALFLAG},
      {"open with a callback function", [&] { return mixerOpen(&h, 0, 1, 0, CALLBACK_FUNCTION); },
       MMSYSERR_INVALFLAG},
      {"open with no window", [&] { return mixerOpen(&h, 0, 0, 0, CALLBACK_WINDOW); }, MMSYSERR_INVALPARAM},
      {"open a wave-in number out of range", [&] { return mixerOpen(&h, waveIns, 0, 0, MIXER_OBJECTF_WAVEIN); },
       MMSYSERR_BADDEVICEID},
      {"open a wave-in handle", [&] { return mixerOpen(&h, 1, 0, 0, MIXER_OBJECTF_HWAVEIN); },
       MMSYSERR_INVALHANDLE},
      {"open a wave-out mixer", [&] { return mixerOpen(&h, 0, 0, 0, MIXER_OBJECTF_WAVEOUT); }, MMSYSERR_NODRIVER},
      {"open by a closed handle", [&] { return mixerOpen(&h, UINT(UINT_PTR(closed)), 0, 0, MIXER_OBJECTF_HMIXER); },
       MMSYSERR_INVALHANDLE},
      {"close a closed handle", [&] { return mixerClose(closed); }, MMSYSERR_INVALHANDLE},
      {"close null", [&] { return mixerClose(nullptr); }, MMSYSERR_INVALHANDLE},
      {"id without out", [&] { return mixerGetID(Obj(f.mixer), nullptr, MIXER_OBJECTF_HMIXER); },
       MMSYSERR_INVALPARAM},
      {"id with a callback flag", [&] { return mixerGetID(Obj(f.mixer), &id, CALLBACK_WINDOW); }, MMSYSERR_INVALFLAG},
      {"id of a closed handle", [&] { return mixerGetID(Obj(closed), &id, MIXER_OBJECTF_HMIXER); },
       MMSYSERR_INVALHANDLE},
      {"id of an unknown kind", [&] { return mixerGetID(Id(0), &id, 0x60000000u); }, MMSYSERR_INVALFLAG},
      {"line: destination", [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_HMIXER, Obj(f.mixer)); },
       MMSYSERR_NOERROR},
      {"line: larger cbStruct", [&] { return lineInfo(cbLine + 8, 0, 0, 0, 0, MIXER_OBJECTF_HMIXER, Obj(f.mixer)); },
       MMSYSERR_NOERROR},
      {"line: handle given as a mixer", [&] { return lineInfo(cbLine, 0, 0, 0, 0, 0, Obj(f.mixer)); },
       MMSYSERR_NOERROR},
      {"line: mixer number", [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_MIXER, Id(0)); },
       MMSYSERR_NOERROR},
      {"line: small cbStruct", [&] { return lineInfo(cbLine - 4, 0, 0, 0, 0, MIXER_OBJECTF_HMIXER, Obj(f.mixer)); },
       MMSYSERR_INVALPARAM},
      {"line: no structure", [&] { return mixerGetLineInfoW(Obj(f.mixer), nullptr, MIXER_OBJECTF_HMIXER); },
       MMSYSERR_INVALPARAM},
      {"line: unknown query", [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_HMIXER | 7, Obj(f.mixer)); },
       MMSYSERR_INVALFLAG},
      {"line: stray flag", [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_HMIXER | 0x100, Obj(f.mixer)); },
       MMSYSERR_INVALFLAG},
      {"line: second destination", [&] { return lineInfo(cbLine, 1, 0, 0, 0, MIXER_OBJECTF_HMIXER, Obj(f.mixer)); },
       MIXERR_INVALLINE},
      {"line: source out of range",
       [&] { return lineInfo(cbLine, 0, 3, 0, 0, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE, Obj(f.mixer)); },
       MIXERR_INVALLINE},
      {"line: unknown line ID",
       [&] {
         // The ID is the only thing wrong here; destination and source are not used to find a line
         // by its ID.
         return lineInfo(cbLine, 0, 0, 0x12345, 0, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID, Obj(f.mixer));
       },
       MIXERR_INVALLINE},
      {"line: absent component type",
       [&] {
         // The default lines are a microphone, a line input and a mix, so no line is of the
         // synthesizer type.
         return lineInfo(cbLine, 0, 0, 0, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER,
                         MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE, Obj(f.mixer));
       },
       MIXERR_INVALLINE},
      {"line: closed handle", [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_HMIXER, Obj(closed)); },
       MMSYSERR_INVALHANDLE},
      {"line: mixer number out of range", [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_MIXER, Id(5)); },
       MMSYSERR_BADDEVICEID},
      {"line: wave-in number out of range",
       [&] { return lineInfo(cbLine, 0, 0, 0, 0, MIXER_OBJECTF_WAVEIN, Id(waveIns)); }, MMSYSERR_BADDEVICEID},
      {"controls: all of the destination",
       [&] { return controls(cbLc, dst, 0, 2, cbCtl, true, MIXER_GETLINECONTROLSF_ALL); }, MMSYSERR_NOERROR},
      {"controls: wrong count", [&] { return controls(cbLc, dst, 0, 1, cbCtl, true, MIXER_GETLINECONTROLSF_ALL); },
       MMSYSERR_INVALPARAM},
      {"controls: small cbStruct",
       [&] { return controls(cbLc - 4, dst, 0, 2, cbCtl, true, MIXER_GETLINECONTROLSF_ALL); }, MMSYSERR_INVALPARAM},
      {"controls: small cbmxctrl",
       [&] { return controls(cbLc, dst, 0, 2, cbCtl - 4, true, MIXER_GETLINECONTROLSF_ALL); }, MMSYSERR_INVALPARAM},
      {"controls: no array", [&] { return controls(cbLc, dst, 0, 2, cbCtl, false, MIXER_GETLINECONTROLSF_ALL); },
       MMSYSERR_INVALPARAM},
      {"controls: unknown line",
       [&] { return controls(cbLc, 0x777, 0, 1, cbCtl, true, MIXER_GETLINECONTROLSF_ALL); }, MIXERR_INVALLINE},
      {"controls: unknown query", [&] { return controls(cbLc, dst, 0, 1, cbCtl, true, 3); }, MMSYSERR_INVALFLAG},
      {"controls: by ID", [&] { return controls(cbLc, 0, f.muxId, 1, cbCtl, true, MIXER_GETLINECONTROLSF_ONEBYID); },
       MMSYSERR_NOERROR},
      {"controls: unknown ID",
       [&] { return controls(cbLc, 0, 0x4242, 1, cbCtl, true, MIXER_GETLINECONTROLSF_ONEBYID); },
       MIXERR_INVALCONTROL},
      {"controls: a multiplexer on a source line",
       [&] {
         // The type is a real one, but the multiplexer belongs to the destination; a source line
         // has only its volume.
         return controls(cbLc, src, MIXERCONTROL_CONTROLTYPE_MUX, 1, cbCtl, true, MIXER_GETLINECONTROLSF_ONEBYTYPE);
       },
       MIXERR_INVALCONTROL},
      {"controls: a type of an unknown line",
       [&] {
         // The line is judged before the control: the type exists, yet the answer is about the
         // line.
         return controls(cbLc, 0x777, MIXERCONTROL_CONTROLTYPE_VOLUME, 1, cbCtl, true,
                         MIXER_GETLINECONTROLSF_ONEBYTYPE);
       },
       MIXERR_INVALLINE},
      {"details: volume", [&] { return get(Details(f.sourceVolumeId, 2, 0, 4, volume), 0); }, MMSYSERR_NOERROR},
      {"details: volume as uniform", [&] { return get(Details(f.sourceVolumeId, 1, 0, 4, volume), 0); },
       MMSYSERR_NOERROR},
      {"details: small cbStruct",
       [&] {
         // Right in all but the size, which is one DWORD short, so the refusal can only come from
         // cbStruct.
         auto d = Details(f.sourceVolumeId, 2, 0, 4, volume);
         d.cbStruct -= 4;
         return get(d, 0);
       },
       MMSYSERR_INVALPARAM},
      {"details: unknown control", [&] { return get(Details(0x4242, 2, 0, 4, volume), 0); }, MIXERR_INVALCONTROL},
      {"details: three channels", [&] { return get(Details(f.sourceVolumeId, 3, 0, 4, volume), 0); },
       MMSYSERR_INVALPARAM},
      {"details: no channel", [&] { return get(Details(f.sourceVolumeId, 0, 0, 4, volume), 0); }, MMSYSERR_INVALPARAM},
      {"details: small cbDetails", [&] { return get(Details(f.sourceVolumeId, 2, 0, 2, volume), 0); },
       MMSYSERR_INVALPARAM},
      {"details: no array", [&] { return get(Details(f.sourceVolumeId, 2, 0, 4, nullptr), 0); }, MMSYSERR_INVALPARAM},
      {"details: unknown query", [&] { return get(Details(f.sourceVolumeId, 2, 0, 4, volume), 2); },
       MMSYSERR_INVALFLAG},
      {"details: multiplexer texts",
       [&] { return get(Details(f.muxId, 1, 3, cbText, texts), MIXER_GETCONTROLDETAILSF_LISTTEXT); },
       MMSYSERR_NOERROR},
      {"details: multiplexer with the wrong item count", [&] { return get(Details(f.muxId, 1, 2, 4, mux), 0); },
       MMSYSERR_INVALPARAM},
      {"details: texts of a volume",
       [&] { return get(Details(f.sourceVolumeId, 1, 0, cbText, texts), MIXER_GETCONTROLDETAILSF_LISTTEXT); },
       MMSYSERR_INVALPARAM},
      {"details: texts into small items",
       [&] { return get(Details(f.muxId, 1, 3, 4, texts), MIXER_GETCONTROLDETAILSF_LISTTEXT); },
       MMSYSERR_INVALPARAM},
      {"set: a custom value", [&] { return set(Details(f.sourceVolumeId, 2, 0, 4, volume), 1); },
       MIXERR_INVALCONTROL},
      {"set: unknown query", [&] { return set(Details(f.sourceVolumeId, 2, 0, 4, volume), 2); }, MMSYSERR_INVALFLAG},
      {"set: no item selected",
       [&] {
         // Cleared first because earlier cases may have left values in the array. Exactly one item
         // must be selected, and this is the case with none.
         for (auto& b : mux) b.fValue = 0;
         return set(Details(f.muxId, 1, 3, 4, mux), 0);
       },
       MIXERR_INVALVALUE},
      {"set: two items selected",
       [&] {
         // The other side of the same rule: items 1 and 2 together are one too many.
         mux[0].fValue = 0;
         mux[1].fValue = mux[2].fValue = 1;
         return set(Details(f.muxId, 1, 3, 4, mux), 0);
       },
       MIXERR_INVALVALUE},
      {"set: volume above the maximum",
       [&] {
         // The maximum is 65535. The second channel's 0 is in range, so a mixer that stored the
         // good channel and refused the bad one would leave the two unequal, which the check after
         // the table would find.
         volume[0].dwValue = 70000;
         volume[1].dwValue = 0;
         return set(Details(f.sourceVolumeId, 2, 0, 4, volume), 0);
       },
       MIXERR_INVALVALUE},
      {"set: by a closed handle",
       [&] {
         // A valid request through the closed handle, so the handle alone is the reason for the
         // refusal.
         auto d = Details(f.sourceVolumeId, 2, 0, 4, volume);
         return mixerSetControlDetails(Obj(closed), &d, MIXER_OBJECTF_HMIXER);
       },
       MMSYSERR_INVALHANDLE},
  };
  // All cases run even when one fails, and the name tells which it was.
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

  // The failed writes changed nothing.
  EXPECT_EQ(SelectedItem(f), 0u);
  // A new structure, as the cases passed theirs by value or built their own.
  auto d = Details(f.sourceVolumeId, 2, 0, 4, volume);
  ASSERT_EQ(get(d, 0), MMSYSERR_NOERROR);
  // Both channels start with the same volume, so the refused 70000 and 0 would show here as a
  // difference or as a value above the maximum.
  EXPECT_EQ(volume[0].dwValue, volume[1].dwValue);
  EXPECT_LE(volume[0].dwValue, 65535u);
  // No failed mixerOpen stored a handle.
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(mixerClose(f.mixer), MMSYSERR_NOERROR);
}

TEST_F(Mixer, StandInMixersCarryTheWaveInNames) {
  UseLines(nullptr);
  UseFileInput();
  const auto devices = sonvera::audio::EnumerateInputDevices();
  ASSERT_EQ(mixerGetNumDevs(), 2u);  // the silent and the file input
  // This count may exceed the two mixers, since it includes the machine's PortAudio inputs.
  ASSERT_EQ(waveInGetNumDevs(), devices.size());
  UINT mixerNumber = 0;
  for (UINT w = 0; w < devices.size(); ++w) {
    const bool standIn = devices[w].kind != sonvera::audio::DeviceKind::PortAudio;
    HMIXER h = nullptr;
    // A value no mixer has, so the test can see that the failing call writes UINT(-1) over it.
    UINT id = 12345;
    if (!standIn) {
      EXPECT_EQ(mixerOpen(&h, w, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NODRIVER);
      EXPECT_EQ(mixerGetID(Id(w), &id, MIXER_OBJECTF_WAVEIN), MMSYSERR_NODRIVER);
      EXPECT_EQ(id, UINT(-1));
      continue;
    }
    ASSERT_EQ(mixerGetID(Id(w), &id, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    EXPECT_EQ(id, mixerNumber);
    MIXERCAPSW caps{};
    ASSERT_EQ(mixerGetDevCapsW(id, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(std::wstring(caps.szPname), WaveInName(w));
    EXPECT_EQ(std::wstring(caps.szPname), devices[w].name);
    EXPECT_EQ(caps.cDestinations, 1u);
    ASSERT_EQ(mixerOpen(&h, w, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
    UINT back = 0;
    // The way back: the handle opened by a wave-in number gives the mixer's number, not the
    // wave-in's.
    EXPECT_EQ(mixerGetID(Obj(h), &back, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
    EXPECT_EQ(back, mixerNumber);
    MIXERLINEW dest{};
    dest.cbStruct = sizeof dest;
    // The search needs no more than the type; the line's other fields are filled by the call.
    dest.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    ASSERT_EQ(mixerGetLineInfoW(Obj(h), &dest, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_NOERROR);
    EXPECT_EQ(dest.Target.dwType, MIXERLINE_TARGETTYPE_WAVEIN);
    // The target points back to the wave-in device and therefore carries w, not the mixer number.
    EXPECT_EQ(dest.Target.dwDeviceID, w);
    EXPECT_EQ(std::wstring(dest.Target.szPname), WaveInName(w));
    EXPECT_EQ(dest.cConnections, 3u);
    EXPECT_EQ(dest.fdwLine & MIXERLINE_LINEF_SOURCE, 0u);
    // The destination found again by its target.
    MIXERLINEW byTarget{};
    // Searching by target uses the target's type and name, so just these two are filled in.
    byTarget.cbStruct = sizeof byTarget;
    byTarget.Target.dwType = MIXERLINE_TARGETTYPE_WAVEIN;
    std::wcscpy(byTarget.Target.szPname, dest.Target.szPname);
    ASSERT_EQ(mixerGetLineInfoW(Obj(h), &byTarget, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_TARGETTYPE),
              MMSYSERR_NOERROR);
    EXPECT_EQ(byTarget.dwLineID, dest.dwLineID);
    EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
    ++mixerNumber;
  }
  EXPECT_EQ(mixerNumber, 2u);
  // WAVE_MAPPER: the default input, here the file input.
  UINT id = 0;
  ASSERT_EQ(mixerGetID(Id(WAVE_MAPPER), &id, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  EXPECT_EQ(id, 1u);
}

// The comma splits the text into two lines; the first, "A microphone" up to "in all", has 70
// characters and is still too long for the field.
TEST_F(Mixer, LongNamesAreCutAsWinmmCuts) {
  UseLines("A microphone with a name much longer than sixty-four characters in all, surely");
  unsetenv("SONVERA_AUDIO_IN");
  const UINT w = SilentWaveIn();
  HMIXER h = nullptr;
  ASSERT_EQ(mixerOpen(&h, w, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  MIXERLINEW line{};
  line.cbStruct = sizeof line;
  // Destination and source are 0 from the initializer, so this is the first configured line.
  ASSERT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
  // One place of the field goes to the closing zero, so 63 of the 70 characters remain.
  EXPECT_EQ(std::wcslen(line.szName), size_t(MIXER_LONG_NAME_CHARS - 1));
  EXPECT_EQ(std::wcslen(line.szShortName), size_t(MIXER_SHORT_NAME_CHARS - 1));
  EXPECT_EQ(std::wstring(line.szName).substr(0, 14), L"A microphone w");
  // The type follows from the word in the name, and cutting the name does not change it.
  EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
}

// Goes through a recording dialog's steps in order. Later checks depend on the selections and
// volumes set earlier, so the steps cannot be moved freely.
TEST_F(Mixer, RecordingDialogFindsListsSelectsAndSetsTheVolume) {
  UseLines(nullptr);
  UseFileInput();
  const UINT silent = SilentWaveIn();
  // The file input is listed right after the silent one.
  const UINT file = silent + 1;

  // By name: the file input's mixer, its destination the recording line.
  HMIXER mixer = nullptr;
  MIXERLINEW dest{};
  DWORD index = 99;
  ASSERT_TRUE(FindWaveInMixer(WaveInName(file), &mixer, &dest, &index));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(dest.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  EXPECT_EQ(dest.Target.dwDeviceID, file);
  // A name no mixer has: the second pass takes the first mixer with a
  // recording line (the silent input's); the handle before is closed.
  HMIXER before = mixer;
  // mixer still holds the file input's handle here, which FindWaveInMixer closes before it
  // searches.
  ASSERT_TRUE(FindWaveInMixer(L"Some Sound Card", &mixer, &dest, &index));
  EXPECT_EQ(dest.Target.dwDeviceID, silent);
  // This also needs the new handle to differ from the old one: were the value used again, this
  // call would close the mixer that the next line closes.
  EXPECT_EQ(mixerClose(before), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);

  const std::vector<std::wstring> expected = {L"Microphone", L"Line In", L"Stereo Mix"};
  EXPECT_EQ(ListInputLines(silent), expected);
  EXPECT_EQ(ListInputLines(file), expected);
  // The count itself is the first number out of range, which OpenFor refuses.
  EXPECT_TRUE(ListInputLines(waveInGetNumDevs()).empty());

  std::wstring name;
  // Starts as true so that the false below must have been written by the call.
  bool single = true;
  ASSERT_TRUE(AccessActiveLine(file, &name, false, &single));
  EXPECT_FALSE(single);
  EXPECT_EQ(name, L"Microphone");
  name = L"Stereo Mix";
  ASSERT_TRUE(AccessActiveLine(file, &name, true, nullptr));
  name.clear();
  ASSERT_TRUE(AccessActiveLine(file, &name, false, nullptr));
  EXPECT_EQ(name, L"Stereo Mix");
  // No line has this name, so the call fails without writing and Stereo Mix stays selected.
  name = L"Telephone";
  EXPECT_FALSE(AccessActiveLine(file, &name, true, nullptr));
  name.clear();
  ASSERT_TRUE(AccessActiveLine(file, &name, false, nullptr));
  EXPECT_EQ(name, L"Stereo Mix");
  // Each mixer has its own selection.
  ASSERT_TRUE(AccessActiveLine(silent, &name, false, nullptr));
  EXPECT_EQ(name, L"Microphone");

  bool ok = false;
  // The active line is Stereo Mix by now, so this is that line's first volume.
  const double start = AccessLineVolume(file, 0, false, &ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(AccessLineVolume(file, 0.5, true, &ok), 0.5, 1e-4);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(AccessLineVolume(file, 0, false, &ok), 0.5, 1e-4);
  // Had the volume been 0.5 from the start, the checks above would pass without any write.
  EXPECT_NE(start, 0.5);
  // The ends of the range are hit exactly, 65535 / 65535 and 0 / 65535, so a much smaller
  // tolerance does.
  EXPECT_NEAR(AccessLineVolume(file, 1.0, true, &ok), 1.0, 1e-9);
  EXPECT_NEAR(AccessLineVolume(file, 0.0, true, &ok), 0.0, 1e-9);
  // Stored as 16383 (from 16383.75), which is 0.24999. It is left there for the check after the
  // next selections.
  EXPECT_NEAR(AccessLineVolume(file, 0.25, true, &ok), 0.25, 1e-4);
  // The other lines kept theirs.
  name = L"Microphone";
  // The volume calls follow the active line, so another line's volume is read by selecting that
  // line first. This expects all lines to start with the same volume.
  ASSERT_TRUE(AccessActiveLine(file, &name, true, nullptr));
  EXPECT_NEAR(AccessLineVolume(file, 0, false, &ok), start, 1e-9);
  name = L"Stereo Mix";
  ASSERT_TRUE(AccessActiveLine(file, &name, true, nullptr));
  EXPECT_NEAR(AccessLineVolume(file, 0, false, &ok), 0.25, 1e-4);
  // The silent input's mixer still has its Microphone selected and its own first volume, so the
  // two mixers share no values.
  EXPECT_NEAR(AccessLineVolume(silent, 0, false, &ok), start, 1e-9);
}

// The blanks around the name are dropped, and a list of one line still has a multiplexer that can
// be read.
TEST_F(Mixer, OneConfiguredLineIsASingleLine) {
  UseLines(" Line In ");
  unsetenv("SONVERA_AUDIO_IN");
  const UINT w = SilentWaveIn();
  EXPECT_EQ(ListInputLines(w), std::vector<std::wstring>{L"Line In"});
  std::wstring name;
  // Starts as the opposite of what is expected.
  bool single = false;
  ASSERT_TRUE(AccessActiveLine(w, &name, false, &single));
  EXPECT_TRUE(single);
  // Without singleLine the early return is not taken, so the name comes from the multiplexer with
  // its one item.
  ASSERT_TRUE(AccessActiveLine(w, &name, false, nullptr));
  EXPECT_EQ(name, L"Line In");
  bool ok = false;
  // 0.75 of 65535 is 49151.25 and is stored as 49151, which lies within the tolerance.
  EXPECT_NEAR(AccessLineVolume(w, 0.75, true, &ok), 0.75, 1e-4);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(AccessLineVolume(w, 0, false, &ok), 0.75, 1e-4);
}

// The text has eight parts between commas; the empty one after Aux and the blank one at the end
// are dropped, which leaves six lines numbered without gaps.
TEST_F(Mixer, ManyConfiguredLinesWithTheirComponentTypes) {
  UseLines("Mic Boost,Line 2,CD Audio,What U Hear Mix,Aux,,Phono,  ");
  unsetenv("SONVERA_AUDIO_IN");
  const UINT w = SilentWaveIn();
  const std::vector<std::wstring> names = {L"Mic Boost", L"Line 2", L"CD Audio", L"What U Hear Mix", L"Aux",
                                           L"Phono"};
  ASSERT_EQ(ListInputLines(w), names);
  // One type per name, in the same order. Aux and Phono match no more specific type, so both are
  // analog.
  const DWORD types[] = {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_COMPONENTTYPE_SRC_LINE,
                         MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT,
                         MIXERLINE_COMPONENTTYPE_SRC_ANALOG, MIXERLINE_COMPONENTTYPE_SRC_ANALOG};
  HMIXER h = nullptr;
  ASSERT_EQ(mixerOpen(&h, w, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  std::vector<DWORD> ids;
  for (DWORD s = 0; s < names.size(); ++s) {
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    line.dwSource = s;
    ASSERT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
    EXPECT_EQ(line.dwComponentType, types[s]) << s;
    EXPECT_TRUE(line.fdwLine & MIXERLINE_LINEF_SOURCE);
    EXPECT_EQ(line.cControls, 1u);
    // Found again by its ID and (the first of its type) by its type.
    MIXERLINEW again{};
    again.cbStruct = sizeof again;
    again.dwLineID = line.dwLineID;
    ASSERT_EQ(mixerGetLineInfoW(Obj(h), &again, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
    EXPECT_EQ(std::wstring(again.szName), names[s]);
    // Cleared again, so that the ID from the query before cannot help this one.
    again = MIXERLINEW{};
    again.cbStruct = sizeof again;
    again.dwComponentType = types[s];
    ASSERT_EQ(mixerGetLineInfoW(Obj(h), &again, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_NOERROR);
    // Phono is source 5 but shares its type with Aux, source 4, and a search by type gives the
    // first match.
    EXPECT_EQ(again.dwSource, s == 5 ? 4u : s);
    // Kept for comparing with the multiplexer's texts below.
    ids.push_back(line.dwLineID);
  }
  // The multiplexer's texts name the lines with their IDs and types.
  MIXERCONTROLW c{};
  MIXERLINECONTROLSW lc{sizeof lc, 0xFFFF0000u, {MIXERCONTROL_CONTROLTYPE_MUX}, 1, sizeof c, &c};
  ASSERT_EQ(mixerGetLineControlsW(Obj(h), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            MMSYSERR_NOERROR);
  // One item per line, so the list grows with the configured lines.
  EXPECT_EQ(c.cMultipleItems, names.size());
  EXPECT_EQ(c.fdwControl, MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE);
  std::vector<MIXERCONTROLDETAILS_LISTTEXTW> texts(names.size());
  auto d = Details(c.dwControlID, 1, DWORD(names.size()), sizeof texts[0], texts.data());
  ASSERT_EQ(mixerGetControlDetailsW(Obj(h), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT),
            MMSYSERR_NOERROR);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(std::wstring(texts[i].szName), names[i]);
    // With the line's ID beside the text, a caller can go from a selected item to its line without
    // comparing names.
    EXPECT_EQ(texts[i].dwParam1, ids[i]);
    EXPECT_EQ(texts[i].dwParam2, types[i]);
  }
  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
  // The last line is chosen to show that the selection reaches beyond the three default items.
  std::wstring name = L"Phono";
  ASSERT_TRUE(AccessActiveLine(w, &name, true, nullptr));
  name.clear();
  ASSERT_TRUE(AccessActiveLine(w, &name, false, nullptr));
  EXPECT_EQ(name, L"Phono");
}

// A source line keeps a volume for each channel and also accepts requests for one; the destination
// keeps a single volume for both. The values set here are read back through a second handle at the
// end.
TEST_F(Mixer, VolumesPerChannelAndUniform) {
  UseLines(nullptr);
  unsetenv("SONVERA_AUDIO_IN");
  Fixture f = Open();
  MIXERCONTROLW c{};
  // The third field holds the control ID this time, as the query is by ID. The line is left 0
  // because the call fills it in.
  MIXERLINECONTROLSW lc{sizeof lc, 0, {f.sourceVolumeId}, 1, sizeof c, &c};
  ASSERT_EQ(mixerGetLineControlsW(Obj(f.mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID),
            MMSYSERR_NOERROR);
  EXPECT_EQ(lc.dwLineID, f.source0.dwLineID);  // the control's line is given back
  EXPECT_EQ(c.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM, 0u);
  EXPECT_EQ(c.Bounds.dwMinimum, 0u);
  EXPECT_EQ(c.Bounds.dwMaximum, 65535u);
  ASSERT_EQ(f.source0.cChannels, 2u);

  // Two different values, so that mixed-up or merged channels would show.
  MIXERCONTROLDETAILS_UNSIGNED v[2] = {{1000}, {30000}};
  auto d = Details(f.sourceVolumeId, 2, 0, sizeof v[0], v);
  ASSERT_EQ(mixerSetControlDetails(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  // Cleared so that the values below must come from the mixer and not from what was written.
  v[0].dwValue = v[1].dwValue = 0;
  ASSERT_EQ(mixerGetControlDetailsW(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0].dwValue, 1000u);
  EXPECT_EQ(v[1].dwValue, 30000u);
  // One channel: read as if uniform (the louder), written to both.
  auto one = Details(f.sourceVolumeId, 1, 0, sizeof v[0], v);
  ASSERT_EQ(mixerGetControlDetailsW(Obj(f.mixer), &one, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0].dwValue, 30000u);
  // v[1] still holds 30000 from the earlier read. With one channel asked for, the mixer must
  // ignore it and give 777 to both.
  v[0].dwValue = 777;
  ASSERT_EQ(mixerSetControlDetails(Obj(f.mixer), &one, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  v[0].dwValue = v[1].dwValue = 0;
  ASSERT_EQ(mixerGetControlDetailsW(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0].dwValue, 777u);
  EXPECT_EQ(v[1].dwValue, 777u);

  // The destination's volume is uniform: both channels read alike.
  lc.dwControlID = f.destVolumeId;
  ASSERT_EQ(mixerGetLineControlsW(Obj(f.mixer), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYID),
            MMSYSERR_NOERROR);
  EXPECT_EQ(lc.dwLineID, f.dest.dwLineID);
  EXPECT_TRUE(c.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM);
  auto dest = Details(f.destVolumeId, 1, 0, sizeof v[0], v);
  v[0].dwValue = 12345;
  ASSERT_EQ(mixerSetControlDetails(Obj(f.mixer), &dest, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  // The same request now asks for two channels, and the uniform control answers both with its one
  // value.
  dest.cChannels = 2;
  v[0].dwValue = v[1].dwValue = 0;
  ASSERT_EQ(mixerGetControlDetailsW(Obj(f.mixer), &dest, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0].dwValue, 12345u);
  EXPECT_EQ(v[1].dwValue, 12345u);
  ASSERT_EQ(mixerClose(f.mixer), MMSYSERR_NOERROR);

  // The values outlive the handle, in the process.
  f = Open();
  // Cleared again, or the values left in v could pass for the mixer's.
  v[0].dwValue = v[1].dwValue = 0;
  // Built anew with the control ID that the second Open found.
  d = Details(f.sourceVolumeId, 2, 0, sizeof v[0], v);
  ASSERT_EQ(mixerGetControlDetailsW(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(v[0].dwValue, 777u);
  ASSERT_EQ(mixerClose(f.mixer), MMSYSERR_NOERROR);
}

namespace {
// Handles nothing itself. The test takes the mixer's messages from the queue with PeekMessageW,
// before they would be dispatched here.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

// One handle only listens while another makes the changes, which shows that the message goes to
// the handle opened with the window and not just to the one that wrote.
TEST_F(Mixer, CallbackWindowHearsOfControlChanges) {
  setenv("SONVERA_HEADLESS", "1", 1);
  UseLines(nullptr);
  unsetenv("SONVERA_AUDIO_IN");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"SonveraMixerTestWindow";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  HMIXER listener = nullptr;
  // The window travels as the callback argument, and CALLBACK_WINDOW says that it is one.
  ASSERT_EQ(mixerOpen(&listener, 0, DWORD_PTR(window), 0, CALLBACK_WINDOW), MMSYSERR_NOERROR);
  Fixture f = Open();
  MSG msg{};
  // Empties the queue of messages from creating the window, so that what is found later comes from
  // the mixer.
  while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
  }
  // Item 1. Item 0 is selected at the start, so this is a real change.
  MIXERCONTROLDETAILS_BOOLEAN b[3] = {{0}, {1}, {0}};
  auto d = Details(f.muxId, 1, 3, sizeof b[0], b);
  ASSERT_EQ(mixerSetControlDetails(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  ASSERT_TRUE(PeekMessageW(&msg, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE));
  // wParam is the listener's handle and not f.mixer, which made the change; lParam is the ID of
  // the changed control.
  EXPECT_EQ(msg.wParam, WPARAM(listener));
  EXPECT_EQ(DWORD(msg.lParam), f.muxId);
  // The same value again is no change.
  ASSERT_EQ(mixerSetControlDetails(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_FALSE(PeekMessageW(&msg, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE));
  // A closed listener hears nothing more.
  ASSERT_EQ(mixerClose(listener), MMSYSERR_NOERROR);
  // Item 2 is a change again, so the missing message can only be due to the closed listener and
  // not to an equal value.
  b[1].fValue = 0;
  b[2].fValue = 1;
  ASSERT_EQ(mixerSetControlDetails(Obj(f.mixer), &d, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_FALSE(PeekMessageW(&msg, window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE));
  // Confirms that the write without a message did take effect.
  EXPECT_EQ(SelectedItem(f), 2u);
  EXPECT_EQ(mixerClose(f.mixer), MMSYSERR_NOERROR);
  DestroyWindow(window);
}

// A handle stays valid when its input disappears: queries then answer MMSYSERR_NODRIVER and not
// that the handle is bad.
TEST_F(Mixer, HandleOfAVanishedDeviceAnswersNoDriver) {
  UseLines(nullptr);
  UseFileInput();
  const UINT file = SilentWaveIn() + 1;
  HMIXER h = nullptr;
  ASSERT_EQ(mixerOpen(&h, file, 0, 0, MIXER_OBJECTF_WAVEIN), MMSYSERR_NOERROR);
  MIXERLINEW line{};
  line.cbStruct = sizeof line;
  // The query works while the input exists, so the failure below is caused by its removal.
  ASSERT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR);
  EXPECT_EQ(line.Target.dwDeviceID, file);
  // The file input is gone once SONVERA_AUDIO_IN no longer names a file.
  unsetenv("SONVERA_AUDIO_IN");
  EXPECT_EQ(mixerGetLineInfoW(Obj(h), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_NODRIVER);
  // Starts at 0, a valid mixer number, so the UINT(-1) below must have been written by the failing
  // call.
  UINT id = 0;
  EXPECT_EQ(mixerGetID(Obj(h), &id, MIXER_OBJECTF_HMIXER), MMSYSERR_NODRIVER);
  EXPECT_EQ(id, UINT(-1));
  // Closing does not need the device, so the handle can still be given back.
  EXPECT_EQ(mixerClose(h), MMSYSERR_NOERROR);
}
