#pragma once
// "Powermeter": a needle meter over a picture of its scale. Three pictures
// of the "Palette" folder ("PowerOut1024.jpg", "PowerOut800.jpg",
// "PowerOut320.jpg") each have their layout in the folder's "Surface.ini",
// in the section named after the picture: the needle's pivot, its tips at
// the start of the scale and standing upright, the height above the pivot
// where it becomes visible, its colour and width, and the scale's curve of
// levels. A frame of one of the pictures' sizes is drawn over that picture;
// any other size is drawn at 320 x 240 and resized into the frame. The
// needle stands at the frame's largest sample and falls back by 8 of its
// 256 positions a frame.

#include <cstdint>
#include <string>
#include <vector>

#include "skin/drawing/DIB.h"
#include "visuals/visualisers/VisRenderer.h"

class CPowerOut : public CVisRenderer {
 public:
  static constexpr int kPositions = 256;
  static constexpr int kPictures = 3;
  // The pictures in the order of their tables: 1024, 800, 320.
  static const wchar_t* const kPictureNames[kPictures];

  // `folder` (ending in a separator) holds the pictures and "Surface.ini";
  // empty: the program's "Palette" folder.
  explicit CPowerOut(std::wstring folder = std::wstring());

  void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
              CVideoAudioAnalyzer* sound) override;

  // Builds the table of picture 0-2; false (the table invalid) when its
  // picture or one of the required keys is missing or the layout gives no
  // needle (a needle of no height, a start tip outside its sweep).
  bool BuildTable(int index);

  // What a test reads back.
  int GetNeedlePosition() const { return m_needle; }
  bool IsTableValid() const { return m_tableValid; }
  bool IsScaledMode() const { return m_scaled; }
  int GetThreshold(int position) const { return m_threshold[position]; }
  int GetPivotX() const { return m_pivotX; }
  int GetPivotRow() const { return m_pivotRow; }
  // The needle of a position: where it starts (from the pivot) and its
  // run to the tip, in pixels, y up.
  void GetNeedle(int position, int* startX, int* startY, int* tipX, int* tipY) const;
  const uint8_t* GetNeedleColour() const { return m_colour; }
  int GetLineType() const { return m_lineType; }
  // The needle's position for a peak sample: the first whose threshold
  // holds it, 255 when none does.
  int PositionOf(int peak) const;

 private:
  bool ReadSizes();
  // Up to `count` comma-separated integers of a key of the picture's
  // section; the number read.
  int ReadInts(const wchar_t* section, const wchar_t* key, int* values, int count) const;
  std::vector<int> ReadList(const wchar_t* section, const wchar_t* key) const;

  std::wstring m_folder;
  COV_DIB m_background;
  int m_sizes[kPictures][2] = {};
  bool m_sizesKnown = false;
  int m_tipX[kPositions] = {};
  int m_tipY[kPositions] = {};
  int m_startX[kPositions] = {};
  int m_startY[kPositions] = {};
  int m_threshold[kPositions] = {};
  uint8_t m_colour[3] = {255, 255, 255};
  int m_lineType = 0;
  int m_pivotX = 0;
  int m_pivotRow = 0;
  int m_tableWidth = 0;
  int m_tableHeight = 0;
  bool m_tableValid = false;
  bool m_table320 = false;
  bool m_scaled = false;
  int m_needle = 0;
  DWORD m_lastFrame = 0;
};
