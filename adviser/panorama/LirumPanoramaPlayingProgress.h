#pragma once
// The dial around the playing song: a ring that fills clockwise from its
// "empty" to its "full" picture as the song plays, with a hand on top.
// The dial's picture is built in memory by sweeping the sector up to the
// play position from the full picture into a copy of the empty one, a
// quadrant at a time.
//
// Pictures are packed 32-bit bitmaps (a 40-byte header, then bottom-up
// rows of blue, green, red, alpha). GUI thread only.

#include <cstdint>
#include <vector>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "platform/win32/base/Types.h"

class CFTFVItem;
class CLirumPanoramaSongInfo;

// What the view asks of the player: the library file that plays now
// (its id), the song's length and the play position. The program installs
// one over its player (SetLirumPanoramaPlayer); without one nothing plays.
class ILirumPanoramaPlayer {
 public:
  virtual ~ILirumPanoramaPlayer() = default;
  // False when nothing plays.
  virtual bool GetPlayingFile(int& fileId, double& lengthMs, double& positionMs) = 0;
};
void SetLirumPanoramaPlayer(ILirumPanoramaPlayer* player);
ILirumPanoramaPlayer* GetLirumPanoramaPlayer();

class CLirumPanoramaPlayingProgress {
 public:
  // The dial's pictures of the given side: a ring, grey when empty, green
  // when full, transparent elsewhere.
  static std::vector<BYTE> MakeRingPicture(int side, unsigned colour, float inner = 0.62f);
  static constexpr unsigned kEmptyColour = 0x505050;
  static constexpr unsigned kFullColour = 0x30E070;

  // Takes both pictures (packed 32-bit bitmaps, square and of one size);
  // the working picture starts as the empty one. False when either is not
  // such a bitmap or their sizes differ.
  bool BuildDial(const std::vector<BYTE>& empty, const std::vector<BYTE>& full);
  // The built-in ring pictures.
  bool BuildDefaultDial(int side);

  void SetSongLength(std::int64_t ms) { m_nLength = ms; }
  // Marks the dial for an update when the position changes.
  void SetPlayPosition(std::int64_t ms);
  // Sweeps the working picture to the play position; clears the dirty flag.
  void UpdateDial();
  float GetAngle() const { return m_fAngle; }
  bool IsDialDirty() const { return m_bDirty; }
  void SetDialVisible(bool on) { m_bVisible = on; }
  bool IsDialVisible() const { return m_bVisible; }
  // The song whose progress is shown (its library file id; 0 none).
  void SetCurrentFile(int fileId) { m_nFileId = fileId; }
  // The song the dial follows (its item, not counted, and its id; null
  // forgets it) and whether an item is that song's.
  void SetCurrentSong(const CLirumPanoramaSongInfo* song);
  bool IsCurrentSong(const CFTFVItem* item) const { return item != nullptr && item == m_pCurrentItem; }
  std::uint64_t GetCurrentSongId() const { return m_nCurrentSongId; }
  // The dial's size factor and its place in the scene.
  void SetDialScale(float x, float y, float z) { m_scale = {x, y, z}; }
  // The dial's size: (s, s, 1).
  void SetDialSize(float s) { SetDialScale(s, s, 1); }
  const C3dVector& GetDialScale() const { return m_scale; }
  void SetDialPosition(float x, float y, float z) { m_position = {x, y, z}; }
  const C3dVector& GetDialPosition() const { return m_position; }
  int GetCurrentFile() const { return m_nFileId; }

  int GetSide() const { return m_nWidth; }
  const std::vector<BYTE>& GetWorkingPicture() const { return m_working; }
  // A pixel of the working picture, x right and y up from the bottom-left;
  // 0xAARRGGBB.
  unsigned WorkingPixel(int x, int y) const;
  // The working picture as top-down RGBA rows (a texture's bytes).
  std::vector<BYTE> MakeTextureRows() const;

 private:
  struct Quadrant {
    int x, y;
    float dx, dy;
  };
  void CopyQuadrant(int k, const std::vector<BYTE>& from);
  void SweepQuadrant(int k, float angle);
  BYTE* Pixel(std::vector<BYTE>& picture, int x, int y) const;

  std::vector<BYTE> m_empty, m_full, m_working;
  int m_nWidth = 0, m_nHeight = 0, m_nStride = 0, m_nCentreX = 0, m_nCentreY = 0;
  Quadrant m_quadrants[4]{};
  std::int64_t m_nLength = 0, m_nPosition = 0;
  float m_fAngle = 0;
  bool m_bDirty = false;
  bool m_bVisible = false;
  int m_nFileId = 0;
  const CFTFVItem* m_pCurrentItem = nullptr;
  std::uint64_t m_nCurrentSongId = 0;
  C3dVector m_scale{1, 1, 1};
  C3dVector m_position{-5000, -5000, -5000};
};
