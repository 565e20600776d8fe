#pragma once
// The play engine's eight stream records: each plays one audio object of a
// setup on its engine track, with start and stop delays, speed, volume
// ramps, fades, loops and the relocations of its setup's song.

#include <cstdint>

#include "platform/win32/base/Types.h"

class CAudioBuffer;
class CAudioVoiceInfo;

// An audio object of a setup as the stream records play it (the deck's
// audio track). Frames come from `audio` (16-bit stereo, `length` frames),
// or for a streamed object (flag 0x100) from its read-ahead buffers.
struct CEngineAudioObject {
  enum EKind : int { eIgnoresRelocation = 1, eStartsSilent = 4 };
  enum EFlags : DWORD { eLoops = 1, eVelocitySet = 4, eFixedTempo = 0x20, eStreamed = 0x100 };
  int kind = 0;  // 1 a sampled sound, 4 tempo-synchronised, 20 sets its table's speed
  DWORD flags = 0;
  int volume = 32767;
  int effectiveVolume = 32767;
  int pan = 400;  // 0..800
  int fadeLength = 0;  // a fade lasts fadeLength × 100 frames
  int track = 0;
  int setup = 0;
  double tempo = 120.0;
  int rootKey = 60;
  int sampleRate = 44100;
  int64_t loopStartBytes = 0;
  bool startOffsetPending = false;
  int64_t startOffsetBytes = 0;
  CAudioBuffer* audio = nullptr;
  CAudioVoiceInfo* readAhead = nullptr;
  int64_t length = 0;
  int recordIndex = -1;
  int64_t delivered = 0;  // frames read in the current block
};

struct CEngineStreamRecord {
  enum EState : int {
    ePlaying = 1, eRestart = 2, eSilent = 3, eFadingOut = 4, eStopping = 5, eFinished = 6, eFadingToStop = 7,
    eEnded = 8, eHeld = 9, eHoldRequested = 10
  };
  CAudioBuffer* buffer = nullptr;
  CEngineAudioObject* object = nullptr;
  double secondSpeed = 1.0;
  int track = 0;
  int index = 0;
  int64_t length = 0;
  double speed = 1.0;
  int velocity = 127;
  int targetVolume = 0;
  int currentVolume = 0;
  double fadeGain = 1.0;
  double fadeStep = 0.0;
  bool inUse = false;
  bool fading = false;
  int state = 0;
  int savedState = 0;
  int64_t startDelay = 0;
  int64_t stopDelay = 0;
  int64_t readPosition = 0;
  int64_t loopStart = 0;
  bool relocationPending = false;
  int64_t relocationDistance = 0;
  bool startRamp = false;

  // Everything but the buffer and the index back to the start values.
  void Reset();
};
