#pragma once
// Colour correction of 24-bit pictures through lookup tables: one master
// table for every colour byte (or one channel) and three channel tables
// (blue, green, red). Pictures are rows of blue, green, red bytes; a row
// is width x 3 bytes rounded up to a multiple of 4 unless a row size is
// given. Parameters are in units of 1/32768. No window, no thread.

#include <cstdint>

#include "platform/win32/base/Types.h"

class CColorCorrector {
 public:
  // Channel indices of the channel tables and histograms.
  enum { eBlue = 0, eGreen = 1, eRed = 2 };
  // Targets of ApplyMaster.
  enum { eAllBytes = 1, eRedOnly = 2, eGreenOnly = 3, eBlueOnly = 4 };
  // What AnalyseLevels fills in.
  enum { eLevelsPerChannel = 1, eLevelsCombined = 2, eLevelsBoth = 3 };

  struct LevelsResult {
    int request = eLevelsBoth;
    int black[3] = {0, 0, 0};  // blue, green, red
    int white[3] = {255, 255, 255};
    int combinedBlack = 0;
    int combinedWhite = 255;
  };

  struct Point {
    double x = 0;
    double y = 0;
  };

  CColorCorrector();

  // Fills the tables for a kind (1-5, 7-10) unless the four values are the
  // ones the tables hold; kinds 6 and above 10 change nothing.
  void SetCorrection(int kind, int p1, int p2 = 0, int p3 = 0);
  void ApplyMaster(BYTE* picture, int width, int height, int target) const;
  void ApplyMaster(BYTE* picture, int width, int height, int rowSize, int target) const;
  void ApplyChannels(BYTE* picture, int width, int height, int rowSize) const;
  // Pairs are blue, green, red.
  void ApplyLevels(BYTE* picture, int width, int height, bool perChannel, int black, int white,
                   const int channelBlack[3], const int channelWhite[3]);
  // 0 for no picture or an empty size, else 1.
  int AnalyseLevels(const BYTE* picture, int width, int height, int rowSize, LevelsResult& result);
  // False only for an empty picture.
  bool AnalyseBrightnessContrast(const BYTE* picture, int width, int height, int& brightness, int& contrast);
  // Channel tables that make the colour (0x00RRGGBB) neutral grey.
  void SetGreyBalance(DWORD colour);

  // The names the picture and video effects call them by.
  void SetMode(int kind, int a, int b, int c) { SetCorrection(kind, a, b, c); }
  void ApplyCurve(int target, BYTE* picture, int width, int height, int rowSize) const {
    ApplyMaster(picture, width, height, rowSize, target);
  }
  void ApplyRgbTables(BYTE* picture, int width, int height, int rowSize) const {
    ApplyChannels(picture, width, height, rowSize);
  }
  void SetWhiteBalance(DWORD colour) { SetGreyBalance(colour); }
  // Levels worked out from the picture's own histogram, per channel, and
  // applied; 0 for no picture or an empty size.
  int AutoLevels(BYTE* picture, int width, int height, int rowSize) {
    LevelsResult levels;
    levels.request = eLevelsPerChannel;
    if (AnalyseLevels(picture, width, height, rowSize, levels) == 0) return 0;
    ApplyLevels(picture, width, height, true, 0, 255, levels.black, levels.white);
    return 1;
  }
  void SetLevels(BYTE* picture, int width, int height, bool perChannel, int black, int white,
                 const int channelBlack[3], const int channelWhite[3]) {
    ApplyLevels(picture, width, height, perChannel, black, white, channelBlack, channelWhite);
  }

  const BYTE* MasterTable() const { return m_master; }
  const BYTE* ChannelTable(int channel) const { return m_channels[channel]; }
  bool IsMasterActive() const { return m_bMaster != 0; }
  const uint32_t* Histogram(int channel) const { return m_histograms[channel]; }
  int GetControlPointCount() const { return m_nPoints; }
  const Point& GetControlPoint(int index) const { return m_points[index]; }
  // How many times the tables were filled (a repeated request fills nothing).
  int GetBuildCount() const { return m_nBuilds; }

  static int RowSize(int width) { return (width * 3 + 3) & ~3; }

 private:
  void Linear(int p1);
  void Quadratic(BYTE* table, double p1);
  void SCurve(int p1);
  void Bezier(int degree);
  void CubicCurve(int p1);
  void QuarticCurve(int p1, int p2, int p3);
  static void Levels(BYTE* table, int black, int white);
  void TwoSegments(int p1);
  void ColourBalance(int amount, int angle);
  void ColourTemperature(int p1);
  void CountHistograms(const BYTE* picture, int width, int height, int rowSize);
  void MapHistograms(const BYTE* table);
  void ForgetCorrection();

  BYTE m_master[256];
  BYTE m_channels[3][256];
  int m_nKind = 0, m_nP1 = 0, m_nP2 = 0, m_nP3 = 0;
  int m_bMaster = 1;
  Point m_points[5];
  int m_nPoints = 0;
  uint32_t m_histograms[3][256];
  int m_nBuilds = 0;
};
