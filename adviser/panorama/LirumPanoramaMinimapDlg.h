#pragma once
// The minimap over the 3D collection view: a picture of the view's last
// changed frame shrunk to the map, and a frame around the part of the
// camera's box the camera sees. The host renders the view's frame into
// the minimap's snapshot (`GetSnapshotBitmap`) and has it build the
// picture (`BuildMapPicture`), and hands it, whenever the camera moves, the
// camera's place in percent of its box (`ShowViewport`).
//
// Its three buttons zoom in, zoom out and go back to the start view while
// held, a drag in the map moves the camera there, and the wheel over the
// map zooms the view: the minimap knows nothing of the view and tells its
// three listener lists (the host, the view, the view's input manager).
// In compact mode the buttons are hidden and the map takes their place.

#include <vector>

#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"
#include "adviser/panorama/LirumPanoramaNavigation.h"
#include "appgui/JorvoDialog.h"
#include "foundation/ListenerAccu.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CLirumPanoramaMinimapDlg : public CJorvoDlg,
                                 public COV_StaticListener,
                                 public CListenerAccu<ILirumPanoramaNavigationChange>,
                                 public CListenerAccu<ILirumPanoramaControlMessages>,
                                 public CListenerAccu<ILirumPanoramaMinimapSynchronisation> {
 public:
  static constexpr UINT IDD = 2023;
  static constexpr UINT kMapBorderId = 6877;
  static constexpr UINT kZoomInId = 7011, kZoomOutId = 7012, kResetId = 7013;
  using Navigation = CListenerAccu<ILirumPanoramaNavigationChange>;
  using ControlMessages = CListenerAccu<ILirumPanoramaControlMessages>;
  using Synchronisation = CListenerAccu<ILirumPanoramaMinimapSynchronisation>;

  explicit CLirumPanoramaMinimapDlg(CWnd* parent = nullptr);
  ~CLirumPanoramaMinimapDlg() override;

  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\LirumPanoramaMinimapDlg.ini"; }
  void MapLayoutControls() override;
  bool OnInitDone() override;

  // The scene's part the map shows: the camera's movable box in X and Y.
  void SetBounds(float minX, float minY, float maxX, float maxY);
  // The bitmap the host renders the view's frame into.
  CLirumPanoramaSnapshot& GetSnapshotBitmap() { return m_snapshot; }
  // The map's picture from the snapshot: the snapshot taken at `width` x
  // `height` (the view's size) and shrunk to the map area. False, and the
  // old picture kept, without a snapshot or a map area.
  bool BuildMapPicture(int width, int height);
  // The picture drawn in the map area (top-down rows, 0x00RRGGBB).
  const std::vector<unsigned>& GetMapPicture() const { return m_picture; }
  SIZE GetMapPictureSize() const { return m_pictureSize; }
  // Places the frame of the visible part from the camera's percentages
  // (X and Y: 0 at the box's upper end, 100 at its lower; Z: 100 at the
  // start, 0 fully zoomed in) and repaints the map.
  void ShowViewport(float percentX, float percentY, float percentZ, float aspect);

  // The frame inside a map area `width` x `height` (origin at its top
  // left) for the camera's percentages: at least 5 pixels across, shrunk
  // by `border` on every side and clipped to the area.
  static RECT ViewportRect(float percentX, float percentY, float percentZ, float aspect, int width, int height,
                           int border);
  // A scene point's place in the map area.
  static POINT MarkPoint(float x, float y, float minX, float minY, float maxX, float maxY, int width, int height);

  // The fractions of the camera's box at a point of the map area (its
  // origin at the area's top left): x from the left, y from the bottom,
  // each clamped to 0 to 1.
  static void FractionsAt(int x, int y, int width, int height, float& fx, float& fy);

  // Hides (on) or shows the buttons; the map takes the whole dialog in
  // compact mode.
  void SetCompactMode(bool on);
  bool IsCompactMode() const { return m_bCompact; }
  COV_UniButton& GetZoomInButton() { return m_zoomIn; }
  COV_UniButton& GetZoomOutButton() { return m_zoomOut; }
  COV_UniButton& GetResetButton() { return m_reset; }

  // The input of the map (client coordinates of the map control).
  void OnMapButtonDown(POINT at);
  void OnMapMouseMove(POINT at);
  void OnMapButtonUp();
  bool IsDragging() const { return m_bDragging; }
  // A button held (pressed) or let go.
  void OnZoomButton(UINT id, bool pressed);

  const RECT& GetViewport() const { return m_viewport; }
  // The map area in the picture control's client coordinates.
  RECT GetMapArea() const;
  COV_Static& MapLabel() { return m_map; }

  // The picture's look shows in a margin around the map; the border lies
  // between the margin and the map area.
  static constexpr int kMargin = 4;
  static constexpr int kBorderOffset = 1;

  // ---- COV_StaticListener ----
  void OnStaticDrawn(COV_Sender& sender, CDC* dc) override;
  bool OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo&) override { return false; }
  void OnStaticButtonDown(COV_Sender& sender, UINT flags, POINT* at) override;
  void OnStaticButtonUp(COV_Sender& sender, UINT flags, POINT* at) override;
  void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
  void OnStaticMouseMove(COV_Sender& sender, POINT* at) override;

  // ---- COV_UniButtonListener (of the dialog base): the zoom buttons ----
  void OnButtonDown(COV_Sender& sender, UINT flags, POINT at) override;
  void OnButtonUp(COV_Sender& sender, UINT flags, POINT at) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Repaint();
  UINT ButtonIdOf(const COV_Sender& sender) const;

  float m_minX = -1.5f, m_minY = -1.0f, m_maxX = 1.5f, m_maxY = 1.0f;
  float m_percent[3] = {50, 50, 100};
  float m_aspect = 1;
  RECT m_viewport{};
  CLirumPanoramaSnapshot m_snapshot;
  std::vector<unsigned> m_picture;
  SIZE m_pictureSize{0, 0};
  SIZE m_viewSize{0, 0};  // of the last picture built
  COV_Static m_map;
  COV_UniButton m_zoomIn, m_zoomOut, m_reset;
  UINT m_nHeld = 0;
  bool m_bDragging = false;
  bool m_bCompact = false;
  RECT m_mapNormal{}, m_mapCompact{};
};
