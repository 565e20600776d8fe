#pragma once
// The region editor's overview: the overview range of a recording (normally
// all of it) as a strip of coloured region stripes with their frames, a time
// ruler, the play position and a box that marks the detail range. A click
// beside the box moves the detail range and the play position there,
// dragging the box moves the detail range, a click above or below the box
// selects the title there. It draws no wave form. GUI thread only.

#include <cstdint>

#include "recording/RegionMetaInfoList.h"
#include "skin/controls/Static.h"

class CFileInfo;

// The skin's looks of the overview (section "TitelEditor"); colours RGB.
struct SRegionOverviewSkin {
  COLORREF boxFill = RGB(226, 234, 244);
  COLORREF boxBorder = RGB(70, 100, 150);
  RECT boxInsets{0, 0, 0, 0};
  int stripeTop = 5;
  // -1: two pixels above the client area's bottom.
  int stripeBottom = -1;
  // By kind: skipped, normal, selected, skipped and selected.
  COLORREF background[4] = {RGB(193, 201, 212), RGB(137, 185, 225), RGB(245, 189, 69), RGB(186, 189, 197)};
  // Frame colours by colour index (0 skipped, 1 skipped and selected,
  // 2 normal, 3 selected), top and bottom line.
  COLORREF frameUp[4] = {RGB(211, 220, 232), RGB(204, 82, 15), RGB(220, 220, 220), RGB(255, 82, 14)};
  COLORREF frameDown[4] = {RGB(30, 31, 33), RGB(95, 38, 7), RGB(110, 110, 110), RGB(165, 53, 9)};
  // Which of the box insets (1), the stripe top (2) and the stripe bottom
  // (4) the skin gave; the dialog places the others.
  unsigned fromSkin = 0;
};

class CRegionOverviewCtrl : public COV_Static, public IRegionMetaInfoList {
 public:
  enum EHit { eHitNone = 0, eHitAboveOrBelow = 1, eHitBox = 2, eHitBeside = 3 };
  enum EMouse { eMouseNone = 0, eMouseDragging = 1, eMouseOverBox = 2, eMouseBeside = 3 };

  CRegionOverviewCtrl();
  ~CRegionOverviewCtrl() override;

  // Holds the file, leaves the previous list and joins the new one.
  void SetFileAndList(CFileInfo* file, CRegionMetaInfoList* list);
  void SetDialog(IRegionEditorPlayback* dialog) { m_pDialog = dialog; }
  void SetSkin(const SRegionOverviewSkin& skin) { m_Skin = skin; }
  // The looks the skin gives in its section "TitelEditor" (at construction).
  void LoadSkinValues();
  const SRegionOverviewSkin& GetSkin() const { return m_Skin; }
  void Refresh();

  // The ruler's step for a total length in samples.
  static int64_t ChooseTickStep(int64_t total);
  int PositionToX(int64_t position);
  int64_t XToPosition(int x);
  int HitTest(int x, int y);
  void CenterDetailAt(int x);
  // Paints the control's picture into a DC of its client size.
  void OnDraw(CDC* dc);
  int GetMouseState() const { return m_nMouse; }

  // The static's events, in client points.
  void OnButtonDown(POINT pt);
  void OnButtonUp(POINT pt);
  void OnMouseMove(POINT pt);

  // IRegionMetaInfoList
  void OnRegionSelected(CRegionMetaInfo* region, bool selected) override;
  void OnRegionChanged(CRegionMetaInfo*) override { Repaint(false); }
  void OnRegionRemoved(CRegionMetaInfo*) override { Repaint(false); }
  void OnRegionAdded(CRegionMetaInfo*) override { Repaint(false); }
  void OnInsertModeChanged(int, int) override {}
  void OnDetailRangeChanged(int64_t, int64_t) override { Repaint(true); }
  void OnPlayPositionChanged(int64_t) override { Repaint(false); }
  void OnOverviewRangeChanged(int64_t, int64_t) override { Repaint(true); }
  void OnWaveDataRead(int64_t, int64_t) override {}

 private:
  // Hears the control's own static events.
  struct StaticEvents final : COV_StaticListener {
    CRegionOverviewCtrl* owner = nullptr;
    void OnStaticDrawn(COV_Sender&, CDC* dc) override { owner->OnDraw(dc); }
    bool OnStaticDrawText(COV_Sender&, COVStaticTextDrawInfo&) override { return false; }
    void OnStaticButtonDown(COV_Sender&, UINT, POINT* pt) override {
      if (pt != nullptr) owner->OnButtonDown(*pt);
    }
    void OnStaticButtonUp(COV_Sender&, UINT, POINT* pt) override {
      if (pt != nullptr) owner->OnButtonUp(*pt);
    }
    void OnStaticDoubleClick(COV_Sender&, UINT, POINT*) override {}
    void OnStaticMouseMove(COV_Sender&, POINT* pt) override {
      if (pt != nullptr) owner->OnMouseMove(*pt);
    }
  };
  struct Geometry {
    int left, right, width, height;
    int64_t a, b;
  };
  bool GetGeometry(Geometry& g);
  bool GetBox(int64_t& start, int64_t& end);
  int StripeBottom();
  COLORREF GetRegionColour(const CRegionMetaInfo& region) const;
  void FillRect(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour);
  void DrawBoxAndRuler(CDC* dc);
  void DrawRegionBackgrounds(CDC* dc);
  void DrawRegionFrames(CDC* dc);
  void DrawPlayCursor(CDC* dc);
  CRegionMetaInfo* FindRegionAtX(int x);
  void Repaint(bool erase);

  CFileInfo* m_pFile = nullptr;
  CRegionMetaInfoList* m_pList = nullptr;
  IRegionEditorPlayback* m_pDialog = nullptr;
  int m_nMouse = eMouseNone;
  SRegionOverviewSkin m_Skin;
  StaticEvents m_Events;
};
