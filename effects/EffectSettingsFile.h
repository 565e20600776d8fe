#pragma once
// The effect settings files (".afx") of the master effect: its parameter
// records, the ten equaliser fader positions and the plug-in state blocks,
// written and read through the RIFF helpers of the effects setup file.
//
// Locks: reading and writing a file take none (the content is the
// caller's); the engine functions take the engine lock, then the effect
// lock, through the master operations. The store below keeps its one
// content under its own mutex, held across each step (also while the
// engine is asked).

#include <vector>

#include "platform/win32/base/Types.h"

class CPlayEngine;
class IEffectSettingsStore;
struct AudioParamRecordSet;

constexpr int kAfxEqualiserBands = 10;
constexpr int kAfxFurtherChains = 2;
constexpr int kAfxStateBlocks = 4;

// What one settings file holds. The record sets belong to the caller, who
// frees them with FreeAudioFxContent (also after a failed read).
struct CAudioFxContent {
  AudioParamRecordSet* master = nullptr;
  AudioParamRecordSet* further[kAfxFurtherChains] = {nullptr, nullptr};
  int eqPositions[kAfxEqualiserBands] = {63, 63, 63, 63, 63, 63, 63, 63, 63, 63};
  std::vector<BYTE> states[kAfxStateBlocks];
};
void FreeAudioFxContent(CAudioFxContent& content);

// Reads the file; false for a file that is not an effects setup or is
// damaged (the content then holds nothing the file gave).
bool LoadAudioFxFile(const wchar_t* path, CAudioFxContent& content);
// Writes the content; false when the file could not be written to its end.
bool SaveAudioFxFile(const wchar_t* path, const CAudioFxContent& content);

// The engine's master effect (its records and its equaliser positions) into
// the content; false when the engine gives no records.
bool TakeEngineAudioFxContent(CPlayEngine* engine, CAudioFxContent& content);
// The content's records and equaliser positions into the engine's master
// effect; false without records or when the engine refuses them.
bool ApplyAudioFxContent(CPlayEngine* engine, const CAudioFxContent& content);
// The engine's master effect into a file: false when the engine gives no
// records or the file cannot be written.
bool SaveEngineEffectsFile(CPlayEngine* engine, const wchar_t* path);
// The store of the main controller's effect settings requests over these
// files (installed with the master effect).
IEffectSettingsStore& AudioFxSettingsStore();
