// MIDI in this system: no device to list or open; short messages on the
// empty handle are refused as on a handle that was never opened, and the
// observer hears them.

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "platform/winmm/Midi.h"

TEST(WinmmMidi, NoDeviceIsListedOrOpened) {
  EXPECT_EQ(midiOutGetNumDevs(), 0u);
  EXPECT_EQ(midiInGetNumDevs(), 0u);
  MIDIOUTCAPSW caps{};
  struct Case {
    UINT_PTR device;
    LPMIDIOUTCAPSW caps;
    UINT size;
    MMRESULT expected;
  };
  for (const Case& c : {Case{0, &caps, sizeof caps, MMSYSERR_BADDEVICEID},
                        Case{MIDI_MAPPER, &caps, sizeof caps, MMSYSERR_BADDEVICEID},
                        Case{0, nullptr, sizeof caps, MMSYSERR_INVALPARAM}, Case{0, &caps, 0, MMSYSERR_INVALPARAM}})
    EXPECT_EQ(midiOutGetDevCapsW(c.device, c.caps, c.size), c.expected) << c.device << " " << c.size;
  HMIDIOUT handle = reinterpret_cast<HMIDIOUT>(&caps);
  EXPECT_EQ(midiOutOpen(&handle, MIDI_MAPPER, 0, 0, 0), MIDIERR_NODEVICE);
  EXPECT_EQ(handle, nullptr);
  handle = reinterpret_cast<HMIDIOUT>(&caps);
  EXPECT_EQ(midiOutOpen(&handle, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(midiOutOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(midiOutReset(nullptr), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midiOutClose(nullptr), MMSYSERR_INVALHANDLE);
}

TEST(WinmmMidi, ShortMessagesReachTheObserverAndNoDevice) {
  std::vector<std::pair<HMIDIOUT, DWORD>> heard;
  EXPECT_FALSE(sonvera::winmm::SetMidiOutObserver(
      [&](HMIDIOUT handle, DWORD message) { heard.emplace_back(handle, message); }));
  EXPECT_EQ(midiOutShortMsg(nullptr, 0x643C90u), MMSYSERR_INVALHANDLE);
  // Another thread's message is heard too (the decks send from the engine).
  std::thread([] { EXPECT_EQ(midiOutShortMsg(nullptr, 0x003C80u), MMSYSERR_INVALHANDLE); }).join();
  EXPECT_TRUE(static_cast<bool>(sonvera::winmm::SetMidiOutObserver(nullptr)));
  EXPECT_EQ(midiOutShortMsg(nullptr, 0x7FB0u), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(HMIDIOUT{nullptr}, DWORD{0x643C90u}));
  EXPECT_EQ(heard[1].second, 0x003C80u);
}
