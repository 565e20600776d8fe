#pragma once
// The play engine's eight stream records: each plays one audio object of a
// setup on its engine track, with start and stop delays, speed, volume
// ramps, fades, loops and the relocations of its setup's song.

#include <cstdint>
#include <memory>

#include "platform/win32/base/Types.h"
#include "playback/AudioBuffer.h"
#include "playback/EngineFormat.h"

class CAudioVoiceInfo;

// An audio object of a setup as the stream records play it (the deck's
// audio track). Frames come from `audio` (16-bit stereo, `length` frames),
// or for a streamed object (flag 0x100) from its read-ahead buffers.
struct CEngineAudioObject {
  // What the object is; the numbers are the kinds' stored values.
  enum class EKind : int {
    eNone = 0,
    eSampled = 1,        // plays at the pitch of its note, from its loop start when it loops
    eTempoSynced = 4,    // follows its setup's tempo and pitch
    eSetsTableSpeed = 20,  // its table's speed ratio comes from the frames it read
  };
  // How a record starts the object. Each kind's value carries its start
  // bits (SetKind): a sampled sound ignores relocations, the other two
  // start silent until their deck turns them up.
  enum EStartFlags : int { eIgnoresRelocation = 1, eStartsSilent = 4 };
  enum EFlags : DWORD { eLoops = 1, eVelocitySet = 4, eFixedTempo = 0x20, eStreamed = 0x100 };

  // Sets the kind and the start flags its value carries.
  void SetKind(EKind k) {
    kind = k;
    startFlags = static_cast<int>(k) & (eIgnoresRelocation | eStartsSilent);
  }

  EKind kind = EKind::eNone;
  int startFlags = 0;  // EStartFlags
  DWORD flags = 0;
  int volume = kFullVolume;
  int effectiveVolume = kFullVolume;
  int pan = 400;  // 0..800
  int fadeLength = 0;  // a fade lasts fadeLength × 100 frames
  int track = 0;
  int setup = 0;
  double tempo = 120.0;
  int rootKey = 60;
  int sampleRate = kEngineRate;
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
  std::unique_ptr<CAudioBuffer> buffer;  // one block of 16-bit frames, the engine's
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
  // A block of the record was rendered (heard or silent).
  bool rendered = false;

  // Everything but the buffer and the index back to the start values.
  void Reset();
};
