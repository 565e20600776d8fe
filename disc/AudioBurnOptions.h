#pragma once
// The choices of an audio-CD burn (the recording options dialog asks them).

struct AudioBurnOptions {
  int speed = 1;  // a multiple of 1x (75 frames a second)
  int copies = 1;  // 1 to 100
  bool simulate = false;  // a simulation first, which writes nothing
  bool prepareDataSessions = false;
  bool withEffects = false;  // the master effects in the rendered audio
  bool normalize = false;
  bool underrunProtection = true;
};
