#pragma once
// The engine's one format, 44.1 kHz 16-bit stereo, and the musical
// constants the decks and the engine count with.

// Frames a second.
constexpr int kEngineRate = 44100;
// Bytes of one 16-bit stereo frame.
constexpr int kEngineFrameBytes = 4;
constexpr int kEngineBytesPerSecond = kEngineRate * kEngineFrameBytes;
constexpr double kEngineFramesPerMs = kEngineRate / 1000.0;
// Full scale of the engine's 15-bit volumes and gains.
constexpr int kFullVolume = 32767;
// One semitone as a speed ratio (the twelfth root of two, as rounded here).
constexpr double kSemitoneRatio = 1.059463;
// Frames of a bar of four beats at 1 bpm (44100 × 60 × 4); divided by a
// tempo it gives the frames of one bar at that tempo.
constexpr double kBarFramesAtOneBpm = double(kEngineRate) * 60.0 * 4.0;
