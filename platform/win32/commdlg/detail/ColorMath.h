#pragma once
// The colour dialog's hue/luminance/saturation scale (0..240, hue up to
// 239), its conversions and the ids of its controls.
#include "platform/win32/base/Types.h"

namespace sonvera::win32::commdlg {

inline constexpr int kHlsMax = 240;
inline constexpr int kHueMax = 239;
inline constexpr int kRgbMax = 255;

struct Hls {
  int h = 160;
  int l = 0;
  int s = 0;
};

Hls RgbToHls(COLORREF color);
COLORREF HlsToRgb(int hue, int luminance, int saturation);

extern const COLORREF kBasicColors[48];

// Control ids (those of the classic colour dialog template).
inline constexpr int kIdHue = 703, kIdSat = 704, kIdLum = 705, kIdRed = 706, kIdGreen = 707, kIdBlue = 708;
inline constexpr int kIdAdd = 712, kIdDefine = 719;
inline constexpr int kIdHueLabel = 723, kIdSatLabel = 724, kIdLumLabel = 725, kIdRedLabel = 726,
                     kIdGreenLabel = 727, kIdBlueLabel = 728, kIdPreviewLabel = 729;

}  // namespace sonvera::win32::commdlg
