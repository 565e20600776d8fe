#pragma once
// The edit values of a picture (as its ".jpx" side-car stores them) and the
// runner that burns effect lists into a picture through the video engine's
// effect chain.

#include <string>

#include "platform/win32/base/Types.h"

struct SPhotoEdits {
  // The crop rectangle, fractions of the picture (the whole picture is 0, 1, 0, 1).
  double cropLeft = 0.0, cropRight = 1.0, cropTop = 0.0, cropBottom = 1.0;
  double rotation = 0.0;  // degrees
  // The aspect the crop was asked with (width over height in target
  // units); 0: none.
  double cropAspect = 0.0;
  int paletteOn = 0;
  int paletteMode = 0;  // 1 greyscale, 2 sepia
  // The automatic levels and automatic contrast of the level block: either
  // one works the levels out from the picture's own histogram.
  int autoLevel = 0, autoContrast = 0;
  int levelStretch = 0, levelLow = 0, levelHigh = 255;
  int perChannel = 0;
  int channelLow[3] = {0, 0, 0};  // blue, green, red
  int channelHigh[3] = {255, 255, 255};
  int whiteBalanceOn = 0;
  DWORD whiteBalanceTarget = 0x00FFFFFF;  // 0x00RRGGBB
  // The sharpen or blur of the picture (its amount the effect's value).
  int extraEffectOn = 0;
  int extraEffectValue = 0;
  // Tone values 1 to 8: gamma, brightness, contrast, colour correction
  // (two values), shadows, mid-tones, highlights; the colouring's four
  // values; the colour temperature.
  int tone[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int channel[4] = {0, 0, 0, 0};
  int extraTone = 0;
  std::wstring comment;
};

// One entry of an effect list: the key set (eight words), the value and
// the entry's index and count.
struct SPhotoEffectEntry {
  DWORD keys[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int value = 0;
  int index = 0;
  int count = 1;
};

// The call codes the effect chain is told.
constexpr int kPhotoEffectCodeSepia = 5159;
constexpr int kPhotoEffectCodeEdits = 5155;

// Applies the effects of `keys` (eight words) with the entries as their
// parameters to a bottom-up 24-bit picture (rows padded to 4) through the
// video engine's effect chain; 0 when there is no engine or chain. The
// application installs it; null: none (nothing is applied).
using PhotoEffectRunner = int (*)(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels,
                                  int bytes, int width, int height, int code);
PhotoEffectRunner SetPhotoEffectRunner(PhotoEffectRunner runner);
int RunPhotoEffects(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels, int bytes,
                    int width, int height, int code);
