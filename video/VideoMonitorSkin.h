#pragma once
// The video monitor's look from the current skin: section "VIDEOMONITOR" of
// its "Surface.ini" (rectangles left, top, right, bottom; colours red,
// green, blue) and its background picture "videobg1.jpg". "Interior" is
// where the screen lies in the picture (and its smallest size); the
// picture's bands around it frame the screen at any size: the corners keep
// their size, the edges stretch along the screen. "PresetInfo" (or
// "PresetInfoPos") is the field of the visual's name, in its band.

#include <string>
#include <vector>

#include "platform/win32/gdi/GdiTypes.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/SkinText.h"

struct SVideoMonitorSkin {
  bool valid = false;  // the picture and "Interior" inside it
  COV_DIB background;
  RECT interior{};
  bool hasPresetInfo = false;
  RECT presetInfo{};  // in the picture
  int presetInfoHeight = 14;
  COLORREF presetInfoColour = RGB(0, 0, 0);
  // "RoundRectRgn" of section "VideoMonitor": the corners' width and
  // height (0: a plain rectangle).
  int cornerWidth = 0, cornerHeight = 0;
  // The buttons' pictures ("videobg2.jpg" pressed, "videoMO.jpg" under the
  // mouse; the background where one is missing) and the skin's reader.
  COV_DIB pressed;
  COV_DIB mouseOver;
  CIniFile ini;
  // The buttons the section names (key, or key + "Pos" where the button
  // is placed by it), with their places in the picture.
  struct SButton {
    const wchar_t* key = nullptr;
    UINT id = 0;
    RECT place{};
    bool twoState = false;          // keeps a check state ("ShowID3", "Maximize", "SETRECTANGLE")
    const wchar_t* text = nullptr;  // the caption, none for a picture-only button
    const wchar_t* look = nullptr;  // the template of its text style in "Default"
  };
  std::vector<SButton> buttons;
  // The text fields the section names besides "PresetInfo": "PresetType",
  // "FOTOFILENAME", "FotoInfos" and "DisplayLoading", each single line in
  // 12-pixel type of its colour key (default 200,200,200).
  struct SField {
    const wchar_t* key = nullptr;
    UINT id = 0;
    RECT place{};
    COLORREF colour = RGB(200, 200, 200);
  };
  std::vector<SField> fields;
  // "RegionNoEdit" of section "VideoMonitor": the window's outline in the
  // picture (used when it has more than four points).
  std::vector<POINT> region;

  const SButton* FindButton(UINT id) const;
  const SField* FindField(const wchar_t* key) const;

  // The frame around the screen: the picture's size less "Interior".
  int Left() const { return valid ? interior.left : 0; }
  int Top() const { return valid ? interior.top : 0; }
  int Right() const { return valid ? background.GetWidth() - interior.right : 0; }
  int Bottom() const { return valid ? background.GetHeight() - interior.bottom : 0; }
  // A rectangle of the picture placed in a window of `width` x `height`:
  // parts left of (above) the interior keep their distance to the left
  // (top) edge, parts right of (below) it to the right (bottom) edge, and
  // parts along it stretch with it.
  RECT Place(const RECT& inPicture, int width, int height) const;
};

// Reads the current skin's monitor section; `skinFolder` (with a trailing
// backslash) instead of the current skin when given.
void ReadVideoMonitorSkin(SVideoMonitorSkin* skin, const std::wstring& skinFolder = std::wstring());
// Paints the frame's bands around the screen of a window of `width` x
// `height`; nothing without a valid skin.
void PaintVideoMonitorFrame(const SVideoMonitorSkin& skin, HDC dc, int width, int height);
