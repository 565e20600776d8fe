/*
 * Draws a recording's regions, ruler, play cursor and visible detail range as a strip, and turns
 * mouse clicks and drags on it into changes of the shared region list. Painting and hit testing go
 * through the same pair of conversions between samples and pixels, both built on the geometry
 * taken from the list's overview range. The mouse code never moves anything on screen itself: it
 * changes the list's detail range, play position or selection. Skin values are read once at
 * construction and set the colours, the insets of the box and the height of the region stripe.
 */
#include "recording/RegionOverviewCtrl.h"

#include <algorithm>
#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "media/FileInfo.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"

namespace {

constexpr int64_t kSecond = 44100;

// LineTo leaves out the end pixel. The old pen goes back before the local one is destroyed, as a
// pen still selected into a device context can't be deleted properly.
void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

}  // namespace

CRegionOverviewCtrl::CRegionOverviewCtrl() {
  // The owner is set before registering, so an event that arrives at once finds it.
  m_Events.owner = this;
  COV_StaticListenerAccu::AddListener(&m_Events, 0);
  LoadSkinValues();
}

// A missing key keeps the value already in m_Skin. The bits of fromSkin record which measures the
// skin gave: 1 for the box insets, 2 for the stripe's top, 4 for its bottom.
void CRegionOverviewCtrl::LoadSkinValues() {
  ReadTitelEditorColour(L"OverviewSelectionColor", m_Skin.boxFill);
  ReadTitelEditorColour(L"OverviewSelectionBorderColor", m_Skin.boxBorder);
  std::vector<int> values;
  if (ReadSkinIntValues(L"TitelEditor", L"OverviewSelectionOffset", values) && values.size() >= 4) {
    m_Skin.boxInsets = RECT{values[0], values[1], values[2], values[3]};
    m_Skin.fromSkin |= 1;
  }
  if (ReadSkinIntValues(L"TitelEditor", L"OverviewTopAreaSize", values) && !values.empty()) {
    m_Skin.stripeTop = values[0];
    m_Skin.fromSkin |= 2;
  }
  if (ReadSkinIntValues(L"TitelEditor", L"OverviewMarkerLineLength", values) && !values.empty()) {
    m_Skin.stripeBottom = values[0];
    m_Skin.fromSkin |= 4;
  }
  // By kind: skipped, normal, selected, skipped and selected.
  static const wchar_t* const kBackgrounds[4] = {L"BgColorDisabled", L"BgColorNormal", L"BgColorSelected",
                                                 L"BgColorSelectedDisabled"};
  for (int i = 0; i < 4; ++i) ReadTitelEditorColour(kBackgrounds[i], m_Skin.background[i]);
  ReadRegionFrameColours(m_Skin.frameUp, m_Skin.frameDown);
}

CRegionOverviewCtrl::~CRegionOverviewCtrl() {
  COV_StaticListenerAccu::RemoveListener(&m_Events);
  if (m_pList != nullptr) m_pList->RemoveListener(this);
  if (m_pFile != nullptr) m_pFile->Release();
}

// The new file gets its reference before the old one is released, so passing the same file again
// can't destroy it. The list is listened to but not owned, so it must outlive this control or be
// replaced here first.
void CRegionOverviewCtrl::SetFileAndList(CFileInfo* file, CRegionMetaInfoList* list) {
  if (file != nullptr) file->AddRef();
  if (m_pFile != nullptr) m_pFile->Release();
  m_pFile = file;
  if (m_pList != nullptr) m_pList->RemoveListener(this);
  m_pList = list;
  if (m_pList != nullptr) m_pList->AddListener(this);
  Repaint(true);
}

void CRegionOverviewCtrl::Repaint(bool erase) {
  if (m_hWnd != nullptr) COV_Static::Refresh(erase ? TRUE : FALSE);
}

void CRegionOverviewCtrl::Refresh() { Repaint(true); }

// Picks the smallest step that fits at most ten whole times into the range, in samples. For one
// hour, 300 seconds fit 12 times and are refused, 600 fit 6 times, so the ruler gets a label every
// ten minutes. The result is never 0, which the division and the loop in DrawBoxAndRuler depend
// on.
int64_t CRegionOverviewCtrl::ChooseTickStep(int64_t total) {
  if (total <= 10) return 1;
  static const int64_t kSteps[] = {1, 2, 5, 10, 15, 20, 30, 60, 120, 300, 600, 900, 1200, 1800,
                                   3600, 7200, 18000, 36000, 54000};
  for (int64_t step : kSteps) {
    if (total / (step * kSecond) <= 10) return step * kSecond;
  }
  return 54000 * kSecond;
}

bool CRegionOverviewCtrl::GetGeometry(Geometry& g) {
  if (m_pList == nullptr) return false;
  CRect client;
  GetClientRect(&client);
  const RECT margin = GetMarginRect();
  g.left = margin.left;
  g.right = margin.right;
  g.width = client.Width();
  g.height = client.Height();
  g.a = m_pList->GetOverviewStart();
  g.b = m_pList->GetOverviewEnd();
  // An empty overview range stands for the whole recording. If that is empty too the answer is
  // false, and callers must stop there because they divide by b - a.
  if (g.a == g.b) {
    g.a = 0;
    g.b = m_pList->GetDuration();
  }
  return g.b != g.a;
}

// The result isn't clipped: a position outside the overview range gives an x outside the drawing
// area. With a width of 220, margins of 10 and a range of 0 to 1000, position 500 lands at 10 +
// 500 * 200 / 1000 = 110.
int CRegionOverviewCtrl::PositionToX(int64_t position) {
  Geometry g;
  if (!GetGeometry(g)) return -1;
  const int usable = g.width - g.left - g.right;
  return g.left + static_cast<int>((position - g.a) * usable / (g.b - g.a));
}

int64_t CRegionOverviewCtrl::XToPosition(int x) {
  Geometry g;
  if (!GetGeometry(g)) return -1;
  const int usable = g.width - g.left - g.right;
  // Margins belong to no position and give -1, which callers test as a negative value.
  if (x < g.left || x >= g.width - g.right || usable <= 0) return -1;
  return g.a + (g.b - g.a) * (x - g.left) / usable;
}

// Gives the detail range cut to the recording, false when nothing of it is left.
bool CRegionOverviewCtrl::GetBox(int64_t& start, int64_t& end) {
  if (m_pList == nullptr) return false;
  start = std::max<int64_t>(m_pList->GetDetailStart(), 0);
  end = std::min(m_pList->GetDetailEnd(), m_pList->GetDuration());
  return 0 <= start && start < end && end <= m_pList->GetDuration();
}

int CRegionOverviewCtrl::HitTest(int x, int y) {
  if (m_pList == nullptr) return eHitNone;
  CRect client;
  GetClientRect(&client);
  if (x < 0 || y < 0 || x >= client.Width() || y >= client.Height()) return eHitNone;
  // The bands above and below the box are tested first, so there the x position plays no part.
  const RECT& inset = m_Skin.boxInsets;
  if (y < inset.top || y >= client.Height() - inset.bottom) return eHitAboveOrBelow;
  int64_t start, end;
  if (GetBox(start, end) && x >= PositionToX(start) && x <= PositionToX(end)) return eHitBox;
  return eHitBeside;
}

int CRegionOverviewCtrl::StripeBottom() {
  if (m_Skin.stripeBottom >= 0) return m_Skin.stripeBottom;
  CRect client;
  GetClientRect(&client);
  return client.Height() - 2;
}

COLORREF CRegionOverviewCtrl::GetRegionColour(const CRegionMetaInfo& region) const {
  // The backgrounds are ordered as GetWaveState counts, not as GetColourIndex does, which the
  // frame colours use.
  if (region.skipFile) return m_Skin.background[region.IsSelected() ? 3 : 0];
  return m_Skin.background[region.IsSelected() ? 2 : 1];
}

void CRegionOverviewCtrl::FillRect(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  // The outline has the fill's colour, so no border shows. Rectangle leaves out the right and
  // bottom edge.
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Rectangle(x1, y1, x2, y2);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CRegionOverviewCtrl::DrawBoxAndRuler(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  const RECT& inset = m_Skin.boxInsets;
  const int top = inset.top;
  const int bottom = client.Height() - inset.bottom;
  int64_t start, end;
  if (GetBox(start, end)) {
    // The detail range may lie partly or wholly outside a zoomed overview, so its edges are held
    // within the insets.
    const int x1 = std::clamp(PositionToX(start), static_cast<int>(inset.left), client.Width() - inset.right);
    const int x2 = std::clamp(PositionToX(end), static_cast<int>(inset.left), client.Width() - inset.right);
    for (int x = x1 + 1; x <= x2 - 2; ++x) Line(dc, x, top, x, bottom, m_Skin.boxFill);
    Line(dc, x1, top, x1, bottom, m_Skin.boxBorder);
    Line(dc, x2, top, x2, bottom, m_Skin.boxBorder);
  }
  Geometry g;
  if (!GetGeometry(g)) return;
  const int64_t step = ChooseTickStep(g.b - g.a);
  // Starts at the multiple of the step at or below the range's start, so labels fall on round
  // times. With a start of 25 seconds and a step of 10, the tick at 20 is skipped and the first
  // label is 00:00:30.
  for (int64_t t = (g.a / step) * step; t < g.b; t += step) {
    if (t < g.a) continue;
    const int64_t seconds = t / kSecond;
    wchar_t label[32];
    swprintf(label, 32, L"%02i:%02i:%02i", static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
             static_cast<int>(seconds % 60));
    dc->TextOut(PositionToX(t), top + 1, label, static_cast<int>(wcslen(label)));
  }
}

void CRegionOverviewCtrl::DrawRegionBackgrounds(CDC* dc) {
  const auto& regions = m_pList->GetRegions();
  const int y1 = m_Skin.stripeTop + 1;
  const int y2 = StripeBottom() - 1;
  Geometry g;
  if (!GetGeometry(g)) return;
  if (regions.empty()) {
    FillRect(dc, PositionToX(g.a), y1, PositionToX(g.b), y2, m_Skin.background[2]);
    return;
  }
  // Each region but the last is filled up to its successor's start. The empty list has returned
  // above, so std::next is valid here.
  for (auto it = regions.begin(); std::next(it) != regions.end(); ++it) {
    FillRect(dc, PositionToX((*it)->sampleFilePos), y1, PositionToX((*std::next(it))->sampleFilePos), y2,
             GetRegionColour(**it));
  }
  // The stretch before the first region belongs to none and gets the colour of skipped ones.
  if (regions.front()->sampleFilePos > 0) {
    FillRect(dc, PositionToX(0) + 1, y1, PositionToX(regions.front()->sampleFilePos) - 1, y2, m_Skin.background[0]);
  }
  if (regions.back()->sampleFilePos < g.b) {
    FillRect(dc, PositionToX(regions.back()->sampleFilePos), y1, PositionToX(g.b), y2,
             GetRegionColour(*regions.back()));
  }
}

void CRegionOverviewCtrl::DrawRegionFrames(CDC* dc) {
  Geometry g;
  if (!GetGeometry(g)) return;
  const auto& regions = m_pList->GetRegions();
  const int top = m_Skin.stripeTop;
  const int bottom = StripeBottom();
  for (auto it = regions.begin(); it != regions.end(); ++it) {
    CRegionMetaInfo* region = *it;
    // The last region has no successor and reaches to the end of the shown range.
    const auto next = std::next(it);
    RECT rect{PositionToX(region->sampleFilePos), top,
              PositionToX(next != regions.end() ? (*next)->sampleFilePos : g.b), bottom};
    // Both line thresholds are 0 here: every frame has its side lines.
    region->DrawOverviewFrame(dc, rect, g.width, CRegionFrameLook{m_Skin.frameUp, m_Skin.frameDown, 0, 0});
  }
}

void CRegionOverviewCtrl::DrawPlayCursor(CDC* dc) {
  // Uses whatever pen the device context holds, which the earlier steps have put back.
  const int x = PositionToX(m_pList->GetPlayPosition());
  dc->MoveTo(x, m_Skin.stripeTop);
  dc->LineTo(x, StripeBottom());
}

void CRegionOverviewCtrl::OnDraw(CDC* dc) {
  if (m_pList == nullptr || m_pFile == nullptr || dc == nullptr) return;
  // The lock covers all reading of the regions. After 400 ms this paint is given up rather than
  // blocking the thread longer.
  if (!m_pList->Lock(400)) return;
  const int mode = dc->SetBkMode(TRANSPARENT);
  const UINT align = dc->SetTextAlign(TA_LEFT | TA_TOP);
  // Later steps paint over earlier ones, so the cursor comes last to stay on top.
  DrawBoxAndRuler(dc);
  DrawRegionBackgrounds(dc);
  DrawRegionFrames(dc);
  DrawPlayCursor(dc);
  dc->SetTextAlign(align);
  dc->SetBkMode(mode);
  m_pList->Unlock();
}

CRegionMetaInfo* CRegionOverviewCtrl::FindRegionAtX(int x) {
  const int64_t position = XToPosition(x);
  CRegionMetaInfo* found = nullptr;
  for (CRegionMetaInfo* r : m_pList->GetRegions()) {
    // Relies on ascending starts: the last region starting at or before the position wins, and
    // null comes back when the position is before the first.
    if (r->sampleFilePos > position) break;
    found = r;
  }
  return found;
}

void CRegionOverviewCtrl::CenterDetailAt(int x) {
  if (m_pList == nullptr) return;
  const int64_t p = XToPosition(x);
  if (p < 0) return;  // a click in a margin moves nothing
  const int64_t start = m_pList->GetDetailStart();
  const int64_t end = m_pList->GetDetailEnd();
  const int64_t m = (start + end) / 2;
  // Both ends shift by the same amount, so the span is kept. A range of 1000 to 3000 centred at
  // 5000 becomes 4000 to 6000. The start can go below 0 here.
  m_pList->SetDetailRange(start + p - m, end + p - m);
}

void CRegionOverviewCtrl::OnButtonDown(POINT point) {
  const POINT* pt = &point;
  m_nMouse = eMouseNone;
  if (m_pList == nullptr) return;
  if (HitTest(pt->x, pt->y) == eHitBox) {
    m_nMouse = eMouseDragging;
    // Capture keeps the drag's moves and the release coming when the mouse leaves the window.
    if (m_hWnd != nullptr) SetCapture();
  }
}

void CRegionOverviewCtrl::OnMouseMove(POINT point) {
  const POINT* pt = &point;
  if (m_nMouse == eMouseDragging) {
    CenterDetailAt(pt->x);
    return;
  }
  m_nMouse = eMouseNone;
  const int hit = HitTest(pt->x, pt->y);
  if (hit == eHitBox) m_nMouse = eMouseOverBox;
  if (hit == eHitBeside) m_nMouse = eMouseBeside;
}

void CRegionOverviewCtrl::OnButtonUp(POINT point) {
  const POINT* pt = &point;
  if (m_pList == nullptr) return;
  // A press in the box without any move also ends here, so a plain click centres the range too.
  if (m_nMouse == eMouseDragging) {
    CenterDetailAt(pt->x);
    m_nMouse = eMouseNone;
    if (m_hWnd != nullptr) ReleaseCapture();
    return;
  }
  switch (HitTest(pt->x, pt->y)) {
    case eHitAboveOrBelow:
      if (CRegionMetaInfo* region = FindRegionAtX(pt->x)) {
        m_pList->SelectAll(false);
        m_pList->SelectOnly(region);
      }
      break;
    case eHitBeside: {
      // The position is taken before the view changes, and the check is needed because the margins
      // count as beside the box.
      const int64_t p = XToPosition(pt->x);
      if (p < 0) break;
      CenterDetailAt(pt->x);
      m_pList->SetPlayPosition(p);
      break;
    }
    default:
      break;
  }
}

void CRegionOverviewCtrl::OnRegionSelected(CRegionMetaInfo* region, bool) {
  if (m_pList == nullptr || region == nullptr) return;
  const int64_t length = m_pList->GetDuration();
  const int64_t a = m_pList->GetOverviewStart();
  const int64_t b = m_pList->GetOverviewEnd();
  // Keeps the overview's width and centres it on the region, shifting it inward at either end of
  // the recording. With a width of 1000 and a length of 5000, a region at 200 gives 0 to 1000, one
  // at 4800 gives 4000 to 5000. An empty range stays empty and so goes on showing everything. This
  // runs on deselection as well.
  const int64_t half = (b - a) / 2;
  int64_t start = region->sampleFilePos - half;
  int64_t end = region->sampleFilePos + half;
  if (start < 0) {
    start = 0;
    end = std::min(2 * half, length);
  } else if (end > length) {
    start = std::max<int64_t>(0, length - 2 * half);
    end = length;
  }
  m_pList->SetOverviewRange(start, end);
}
