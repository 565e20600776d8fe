#pragma once
// The region editor's detail view: the detail range of a recording as a wave
// form, the regions as framed stretches labelled with artist, title and
// start, and the play position as a cursor. With the mouse the user drags
// region boundaries, trims a selected title's start or end with its two
// handles, selects titles, sets the play position, scrolls and zooms (the
// wheel). While the editor plays, the view follows the play position, by
// pages (mode 0) or by moving the data under a fixed cursor (mode 1).
// The expensive picture (wave, frames, labels) is drawn once and copied
// until something changes; the play cursor is drawn over the copy.
// GUI thread only, except OnWaveDataRead (the wave-scan thread), which only
// posts a message to the control's window.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/ListenerAccu.h"
#include "recording/RegionMetaInfoList.h"
#include "skin/controls/Static.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"

class CFileInfo;

class IRegionDetail {
 public:
  // The user set the play position with the mouse.
  virtual void OnCursorSet(int64_t position) = 0;
  // Any click, drag end or wheel turn (the dialog takes the focus back).
  virtual void OnUserInput() = 0;

 protected:
  ~IRegionDetail() = default;
};

// The switches of the "RegionEditor" section that shape the wave.
struct SRegionDetailOptions {
  bool drawWaveBorder = true;
  bool specialCornerHandling = true;
  bool symmetricWave = true;
  // The per-user values of the three switches.
  static SRegionDetailOptions Load();
};

// Colours of the view (section "TitelEditor"); by wave state 0 skipped,
// 1 normal, 2 selected, 3 skipped and selected.
struct SRegionDetailSkin {
  COLORREF background[4] = {RGB(169, 176, 186), RGB(137, 185, 225), RGB(245, 189, 69), RGB(186, 189, 197)};
  // By colour index 0 skipped, 1 skipped and selected, 2 normal, 3 selected.
  COLORREF frameUp[4] = {RGB(211, 220, 232), RGB(204, 82, 15), RGB(220, 220, 220), RGB(255, 82, 14)};
  COLORREF frameDown[4] = {RGB(30, 31, 33), RGB(95, 38, 7), RGB(110, 110, 110), RGB(165, 53, 9)};
};

class CRegionDetailCtrl : public COV_Static,
                          public IRegionMetaInfoList,
                          public CListenerAccu<IRegionDetail>,
                          private IRegionFrameHandles {
 public:
  enum EHit {
    eHitNothing = 0,
    eHitBoundary = 1,
    eHitRegion = 3,
    eHitSelectedRegion = 4,
    eHitStartHandle = 5,
    eHitEndHandle = 6,
    eHitRuler = 7,
    eHitPlayCursor = 8,
  };
  enum EDrag { eDragNone = 0, eDragBoundary = 1, eDragPlayCursor = 2, eDragStartHandle = 4, eDragEndHandle = 5 };
  enum ECursor { eCursorArrow, eCursorLeftRight, eCursorHand, eCursorPositionMarker, eCursorHandle };
  static constexpr UINT kWaveDataMessage = WM_USER + 1;
  static constexpr UINT_PTR kRepaintTimer = 1291;
  // Sizes of the built-in handle and play-cursor glyphs.
  static constexpr int kHandleWidth = 7;
  static constexpr int kHandleHeight = 11;
  static constexpr int kHeadWidth = 9;

  CRegionDetailCtrl();
  ~CRegionDetailCtrl() override;
  CRegionDetailCtrl(const CRegionDetailCtrl&) = delete;
  CRegionDetailCtrl& operator=(const CRegionDetailCtrl&) = delete;

  // Leaves the previous list, holds the file and joins the new list.
  void SetFileAndList(CFileInfo* file, CRegionMetaInfoList* list);
  void SetDialog(IRegionEditorPlayback* dialog) { m_pDialog = dialog; }
  // The view's own listeners (the static has listeners of its own).
  void AddDetailListener(IRegionDetail* listener) { CListenerAccu<IRegionDetail>::AddListener(listener); }
  void RemoveDetailListener(IRegionDetail* listener) { CListenerAccu<IRegionDetail>::RemoveListener(listener); }
  void SetScrollMode(BYTE mode) { m_nFollowMode = mode; }
  BYTE GetScrollMode() const { return m_nFollowMode; }
  void SetOptions(const SRegionDetailOptions& options);
  void SetSkin(const SRegionDetailSkin& skin);
  // The colours the skin gives in its section "TitelEditor" (at construction).
  void LoadSkinValues();
  const SRegionDetailSkin& GetSkin() const { return m_Skin; }
  // The border colour of a wave state (its palette's first entry).
  COLORREF GetWaveBorderColour(int state) const { return m_WaveBorder[state & 3]; }
  // A palette of 256 (blue, green, red) entries for a wave state; its 128
  // rows are the averages of six entries each.
  void SetPalette(int state, const BYTE* entries);

  void Zoom(double factor);
  void Scroll(double fraction);
  // Moves the active region's start exactly to the play position.
  void SetActiveRegionStart();
  CRegionMetaInfo* GetActiveRegion() const { return m_pActive; }
  void Refresh();

  int PositionToX(int64_t position);
  int64_t XToPosition(int x);
  int GetZone(int y);
  CRegionMetaInfo* FindBoundaryAt(int x);
  CRegionMetaInfo* FindRegionAtX(int x);
  int HitTest(int x, int y);
  int GetDragMode() const { return m_nDragMode; }
  int GetCursorShape() const { return m_nCursorShape; }
  // The label of a region as the view writes it.
  std::wstring GetLabel(const CRegionMetaInfo& region) const;
  // "hh:mm:ss", "mm:ss" or "00:ss" of a sample count, "- " before a
  // negative one and, when `sign` is set, "+ " before the others.
  static std::wstring FormatSampleTime(int64_t samples, bool sign);

  // Paints the view into a DC of its client size.
  void OnDraw(CDC* dc);

  // Mouse input in client points.
  void OnLButtonDown(POINT pt);
  void OnLButtonUp(POINT pt);
  void OnRButtonUp(POINT pt);
  void OnMouseMove(POINT pt);
  // Key flags (MK_...) and the wheel's delta; false when not handled.
  bool OnMouseWheel(UINT flags, int delta);

  // IRegionMetaInfoList
  void OnRegionSelected(CRegionMetaInfo* region, bool selected) override;
  void OnRegionChanged(CRegionMetaInfo* region) override;
  void OnRegionRemoved(CRegionMetaInfo* region) override;
  void OnRegionAdded(CRegionMetaInfo*) override { Invalidate(); }
  void OnInsertModeChanged(int, int) override {}
  void OnDetailRangeChanged(int64_t, int64_t) override { Invalidate(); }
  void OnPlayPositionChanged(int64_t position) override;
  void OnOverviewRangeChanged(int64_t, int64_t) override {}
  void OnWaveDataRead(int64_t from, int64_t to) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct StaticEvents final : COV_StaticListener {
    CRegionDetailCtrl* owner = nullptr;
    void OnStaticDrawn(COV_Sender&, CDC* dc) override { owner->OnDraw(dc); }
    bool OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo&) override { return false; }
    void OnStaticButtonDown(COV_Sender&, UINT, POINT* pt) override {
      if (pt != nullptr) owner->OnLButtonDown(*pt);
    }
    void OnStaticButtonUp(COV_Sender&, UINT, POINT* pt) override {
      if (pt != nullptr) owner->OnLButtonUp(*pt);
    }
    void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
    void OnStaticMouseMove(COV_Sender&, POINT* pt) override {
      if (pt != nullptr) owner->OnMouseMove(*pt);
    }
  };
  struct Geometry {
    int width, height, top, bottom;
    int64_t s, e;
  };
  struct HandleRects {
    RECT start{}, end{};
    bool hasStart = false, hasEnd = false;
  };
  bool GetGeometry(Geometry& g);
  void LoadPalettes();
  void DrawContent(CDC* dc, const Geometry& g);
  void DrawWaveForm(CDC* dc, const Geometry& g, bool locked);
  // IRegionFrameHandles: the grips of the frames.
  bool ShowsHandles(int colourIndex) override;
  SIZE GetHandleSize() override;
  void DrawHandle(CDC* dc, int x, int y, int colourIndex) override;
  void DrawPlayCursor(CDC* dc, const Geometry& g);
  void SetCursorFromX(int x);
  void BeginBoundaryDrag(POINT pt);
  void BeginStartHandleDrag(int x);
  void BeginEndHandleDrag(int x);
  void DragBoundary(POINT pt);
  void DragHandle(int x);
  void EndBoundaryDrag(int x);
  void EndHandleDrag(int x);
  void CommitBoundary(int x, CRegionMetaInfo* region);
  void UpdateCursorShape();
  void ReleaseMouse();
  void RaiseUserInput();
  // Drops the cached picture and repaints.
  void Invalidate();

  CFileInfo* m_pFile = nullptr;
  CRegionMetaInfoList* m_pList = nullptr;
  IRegionEditorPlayback* m_pDialog = nullptr;
  std::unique_ptr<COVDCLayer> m_pPicture;
  CRegionMetaInfo* m_pActive = nullptr;
  int64_t m_nReferenceStart = 0;
  CRegionMetaInfo* m_pDragged = nullptr;
  int64_t m_nDragOffset = 0;
  int m_nDragMode = eDragNone;
  bool m_bCapture = false;
  POINT m_ptDown{-1, -1};
  bool m_bMoved = false;
  int m_nHover = eHitNothing;
  int m_nCursorShape = eCursorArrow;
  std::map<const CRegionMetaInfo*, HandleRects> m_Handles;
  COV_DIB m_Palettes[4];
  bool m_bPalettesLoaded = false;
  COLORREF m_WaveBorder[4] = {};
  SRegionDetailSkin m_Skin;
  SRegionDetailOptions m_Options;
  bool m_bTimerStarted = false;
  bool m_bDirty = false;
  BYTE m_nFollowMode = 0;
  bool m_bSkipOnce = false;
  int64_t m_nLastPlayPosition = 0;
  int m_nFollowThreshold = 90;
  int m_nPageStep = 80;
  StaticEvents m_Events;
};
