#pragma once
// What the numeric cores ask of the audio engine around them.

// The engine's fixed sample rate, 44100.
int GetEngineSampleRate();
// The shared engine's block size in samples; 0 while no engine exists.
int GetEngineBlockSize();
// Set by the engine when it starts (its block size) and when it ends (0).
void SetEngineBlockSize(int samples);
