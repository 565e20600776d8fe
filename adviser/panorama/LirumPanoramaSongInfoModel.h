#pragma once
// The small panel that floats in the scene beside a song: the song's
// cover, its title and artist as two text lines, on a ground. The control
// renderer keeps one for the song under the pointer and one per selected
// song and builds each from models of the 3D layer under its root (the
// ground plane, the cover's plane and the two text nodes), which the layer
// draws where Place puts them. Without a renderer the view keeps two of
// its own and draws their planes itself; then only the text lines are the
// layer's.
//
// Built on the loading thread, then placed and shown from the GUI and the
// render thread under the owner's locks.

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
  // The ground's colour and opacity where the skin has no picture for it,
  // and the cover's plane of a song without a cover.
  static constexpr unsigned kGroundColour = 0x283040;
  static constexpr float kGroundOpacity = 0.85f;
  static constexpr unsigned kNoCoverColour = 0x607090;
  // The ground's edges around the panel's anchor, in units of its scale:
  // the text lines from 0.125 on, the cover at 1.1, up to 0.2125 above.
  static constexpr float kGroundLeft = -0.125f, kGroundRight = 1.2625f;
  static constexpr float kGroundBottom = -0.1125f, kGroundTop = 0.2125f;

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
  // The same, and the panel's parts as models of the layer under `parent`
  // (takes the device's lock): the ground from the model file with the
  // picture on it, the artist and title lines as text nodes, and the plane
  // that carries the song's cover. A layer that reads no model file gets a
  // flat ground of the panel's shape (the picture on it, or the ground
  // colour without one). Nothing without a device, a parent or a picture
  // path; earlier parts are dropped first.
  void Create(I3dDevice* device, I3dBase* parent, const wchar_t* modelPath, const wchar_t* picturePath, int width,
              int height, float artistR, float artistG, float artistB, float titleR, float titleG, float titleB,
              float scale);
  // How much nearer the camera (negative) or farther the built parts lie
  // than where Place puts them: the hover panel lies over the others.
  void SetDepthBias(float bias) { m_fDepthBias = bias; }
  // Takes the parts out of their parent and lets them go.
  void DropModels();
  // The ground (null before Create with a device) and the cover's plane.
  I3dBase* GetGroundModel() const { return m_pCoverPlane; }
  I3dModel* GetCoverPlane() const { return m_pBackgroundPlane; }
  // Anchors the panel on the song: where the line from the camera through
  // the song crosses the plane `distance` units beyond the camera in z, so
  // that it lies over the song on the screen whatever the song's depth, and
  // every panel on the same plane.
  void Place(const CLirumPanoramaSongInfo* song, const C3dVector& camera, float distance, bool visible);
  // Again for the song last placed, from a new camera position.
  void Reposition(const C3dVector& camera, float distance);
  bool IsVisible() const { return m_bVisible; }
  bool IsHidden() const { return m_bHidden; }
  void Hide();
  void SetScale(float s);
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

  // Loads the pending cover into the cover model and, with a device, puts
  // it on the cover's plane; false when the item has none.
  bool LoadPendingCover(I3dDevice* device = nullptr);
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
  // The built parts where Place put the panel, lifted by the offsets.
  void MoveModels();
  float m_fDepthBias = 0;
  I3dBase* m_pParent = nullptr;        // counted; set while the parts hang under it
  I3dBase* m_pCoverPlane = nullptr;    // counted; the ground (the model file's, or a group of a flat one)
  I3dModel* m_pGround = nullptr;       // counted; the flat ground inside the group, when the layer read no model
  I3dModel* m_pBackgroundPlane = nullptr;  // counted; carries the song's cover
  I3dText* m_pArtistLine = nullptr;  // counted
  I3dText* m_pTitleLine = nullptr;   // counted
  bool m_bLinesShown = false;
};
