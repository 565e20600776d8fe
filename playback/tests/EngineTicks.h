#pragma once
// The steps the player tests drive the play engine by: a test clock stands
// in for the sound device, and each tick is 25 ms of the player clock.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/dsound/AudioDevice.h"
#include "platform/testing/Tool.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"

namespace engine_ticks {

// One 25 ms tick of the player clock with the device pulling its 1102.5
// frames (the half frame every second tick).
inline void Tick(CPlayEngine& engine, sonvera::audio::TestClock& clock, int& tick) {
  engine.OnPlayerClockTick(25.0);
  clock.Advance(1102);
  if (tick++ % 2 == 0) clock.Advance(1);
}

// Waits (at most 20 s) while one of the first `decks` decks loads in the
// background, so that the next tick finds it loaded.
inline void WaitForLoads(CPlaylistPlayer& player, int decks = 2) {
  for (int deck = 0; deck < decks; ++deck) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (player.GetSetup(deck)->IsBusy() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Both decks stand with nothing loading and no start asked for.
inline bool DecksIdle(CPlaylistPlayer& player) {
  for (int deck = 0; deck < 2; ++deck) {
    CJorvoSetup* s = player.GetSetup(deck);
    if (s->GetPlayState() != 0 || s->IsBusy()) return false;
    CSetupInfo* c = s->GetContent();
    const int reason = c->Get<int32_t>(CSetupInfo::kStartReason);
    c->Release();
    if (reason != 0) return false;
  }
  return true;
}

// A sox tone of `seconds` at `hz`, 0.5 of full scale, written to `path` as
// a stereo WAV heard on one channel only (1 left, 2 right).
inline void WriteOneSidedTone(const std::string& path, double seconds, int hz, int channel) {
  using sonvera::testing::RunTool;
  EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path + ".mono.wav", "synth",
                     std::to_string(seconds), "sine", std::to_string(hz), "vol", "0.5"})
                .exitCode,
            0);
  EXPECT_EQ(RunTool({"sox", path + ".mono.wav", "-c", "2", path, "remix", channel == 1 ? "1" : "0",
                     channel == 1 ? "0" : "1"})
                .exitCode,
            0);
}

}  // namespace engine_ticks
