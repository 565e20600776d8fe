#pragma once
// The small panel that floats in the scene beside a song: the song's
// cover, its title and artist as two text lines, on a background plane.
// The view keeps one for the song under the pointer and one for the
// selected song and places them each frame; this class holds what a panel
// shows and where its parts lie. Its two text lines are text nodes of the
// 3D layer (drawn by the layer where the view puts them); cover and ground
// are drawn by the view.
//
// GUI thread only (the view draws on it).

#include <cstdint>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "platform/outside/OV3d_PresentationLayer/OV3d_PresentationLayer.h"
#include "adviser/panorama/LirumPanoramaCoverModel.h"
#include "foundation/OvString.h"

class CLirumPanoramaSongInfo;

class ILirumPanoramaSongInfoModelUpdate {
 public:
  virtual ~ILirumPanoramaSongInfoModelUpdate() = default;
  // Takes the texts and cover of the song's file item and shows the
  // panel (show) unless both texts are empty.
  virtual void OnSongHovered(const CLirumPanoramaSongInfo* song, bool show) = 0;
  virtual void SetVisible(bool show) = 0;
};

class CLirumPanoramaSongInfoModel : public ILirumPanoramaSongInfoModelUpdate {
 public:
  // Gap between the panel's width and the longest text line, in pixels.
  static constexpr int kTextMargin = 80;

  CLirumPanoramaSongInfoModel() = default;
  ~CLirumPanoramaSongInfoModel() override;
  CLirumPanoramaSongInfoModel(const CLirumPanoramaSongInfoModel&) = delete;
  CLirumPanoramaSongInfoModel& operator=(const CLirumPanoramaSongInfoModel&) = delete;

  void OnSongHovered(const CLirumPanoramaSongInfo* song, bool show) override;
  // While hidden (new, or after Hide) a show counts as a hide.
  void SetVisible(bool show) override;

  // The panel's size in pixels and the text colours (0xRRGGBB); the text
  // lines are cut with "..." at width - 80 pixels.
  void Create(int width, int height, unsigned artistColour, unsigned titleColour, float scale);
  // Anchors the panel on the song: the point `distance` units in front of
  // the camera on the way to the song, so that it lies over the song on
  // the screen whatever the song's depth.
  void Place(const CLirumPanoramaSongInfo* song, const C3dVector& camera, float distance, bool visible);
  // Again for the song last placed, from a new camera position.
  void Reposition(const C3dVector& camera, float distance);
  bool IsVisible() const { return m_bVisible; }
  bool IsHidden() const { return m_bHidden; }
  void Hide();
  void SetScale(float s) { m_fScale = s; }
  float GetScale() const { return m_fScale; }
  // Whether a ray meets the shown panel's cover and text area.
  bool HitTest(const C3dVector& origin, const C3dVector& direction, const C3dVector& right, const C3dVector& up) const;

  // The artist and title lines as text nodes of the layer under `parent`
  // (call under the device's lock): the texts cut with "..." at the text
  // width, the faces and sizes of the settings "LirumPanorama"/
  // "ArtistFontName", "ArtistFontSize", "TitleFontName", "TitleFontSize",
  // the panel's colours. An earlier pair is dropped; false when the layer
  // made none (the panel then shows no text).
  bool CreateTextLines(I3dDevice* device, I3dBase* parent);
  // Whether both lines hang in a scene (they leave it with their scene).
  bool HasTextLines() const;
  // Where the lines lie in the scene this frame (their left ends, their
  // middle heights); shown false keeps them out of the frame whatever the
  // panel's visibility.
  void ShowTextLines(bool shown, const C3dVector& title = {}, const C3dVector& artist = {});
  I3dText* GetArtistLine() const { return m_pArtistLine; }
  I3dText* GetTitleLine() const { return m_pTitleLine; }

  // Loads the pending cover into the cover model; false when the item has none.
  bool LoadPendingCover();
  bool IsCoverPending() const { return m_bCoverPending; }
  int GetCoverId() const { return m_nCoverId; }
  const CLirumPanoramaCoverSongInfoModel& GetCoverModel() const { return m_coverModel; }

  const OvOSAL::OvString& GetArtist() const { return m_artist; }
  const OvOSAL::OvString& GetTitle() const { return m_title; }
  int GetTextWidth() const { return m_nTextWidth; }
  int GetPanelHeight() const { return m_nPanelHeight; }
  unsigned GetArtistColour() const { return m_nArtistColour; }
  unsigned GetTitleColour() const { return m_nTitleColour; }
  const C3dVector& GetSongPosition() const { return m_song; }
  // The view draws the panel this far right of and above its anchor, so
  // that the song itself stays in sight.
  float GetPanelOffsetRight() const { return 0.15f * m_fScale; }
  float GetPanelOffsetUp() const { return 0.25f * m_fScale; }

  // Where the parts lie after Place (scene units along the camera's right
  // and up directions from the anchor).
  const C3dVector& GetAnchor() const { return m_anchor; }
  const C3dVector& GetCoverPosition() const { return m_cover; }
  const C3dVector& GetTitlePosition() const { return m_titleLine; }
  const C3dVector& GetArtistPosition() const { return m_artistLine; }
  const C3dVector& GetBackgroundPosition() const { return m_background; }

 private:
  OvOSAL::OvString m_artist, m_title;
  bool m_bHidden = true;
  bool m_bVisible = false;
  float m_fScale = 1.0f;
  int m_nTextWidth = 0;
  int m_nPanelHeight = 0;
  unsigned m_nArtistColour = 0xC0C0C0, m_nTitleColour = 0xFFFFFF;
  C3dVector m_song;
  C3dVector m_anchor, m_cover, m_titleLine, m_artistLine, m_background;
  bool m_bCoverPending = false;
  int m_nCoverId = -1;
  CLirumPanoramaCoverSongInfoModel m_coverModel;
  void DropTextLines();
  void ShowLines();
  I3dText* m_pArtistLine = nullptr;  // counted
  I3dText* m_pTitleLine = nullptr;   // counted
  bool m_bLinesShown = false;
};
