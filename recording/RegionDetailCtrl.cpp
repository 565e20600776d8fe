/*
 * Draws a stretch of a recording as a wave divided into regions, and lets the mouse move region
 * borders, the play cursor and the view. The list holds the regions, the play position and the
 * visible range from GetDetailStart to GetDetailEnd; GetGeometry reads that range anew for each
 * conversion between pixels and samples. OnDraw keeps the finished wave, frames and labels as a
 * picture and adds the play cursor on top, so a moving cursor needs only a repaint, while a change
 * of content goes through Invalidate, which drops the picture. Mouse input runs from HitTest
 * through a drag mode set on press, applied on move and finished on release. The handle rectangles
 * that HitTest compares against are those stored by the last DrawContent.
 */
#include "recording/RegionDetailCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "config/RegistrySettings.h"
#include "media/FileInfo.h"
#include "platform/mfc/Dc.h"
#include "platform/mfc/Gdi.h"
#include "platform/win32/user/Cursor.h"

namespace {

constexpr const wchar_t* kSection = L"RegionEditor";
constexpr int kPaletteEntries = 768;
// Each row averages six consecutive palette entries (768 / 128), so the two constants and the 6 in
// SetPalette have to change together.
constexpr int kPaletteRows = 128;

// LineTo leaves out its end point, so a line from y1 to y2 covers y1 up to the pixel before y2.
// The old pen goes back before the local one is destroyed, because GDI does not delete an object
// that is still selected.
void Line(CDC* dc, int x1, int y1, int x2, int y2, COLORREF colour) {
  CPen pen(PS_SOLID, 1, colour);
  CPen* old = dc->SelectObject(&pen);
  dc->MoveTo(x1, y1);
  dc->LineTo(x2, y2);
  dc->SelectObject(old);
}

bool LoadSwitch(const wchar_t* key) {
  CRegBOOL value(kSection, key, 1, 0);
  value.Load();
  return int(value) != 0;
}

// The built-in palette of a wave state: from the dark edge of the wave
// (its border colour) to a light core, as (blue, green, red) entries.
void MakeDefaultPalette(int state, std::vector<BYTE>& entries) {
  static const COLORREF kEdge[4] = {RGB(70, 76, 88), RGB(24, 64, 132), RGB(150, 72, 0), RGB(104, 96, 100)};
  static const COLORREF kCore[4] = {RGB(140, 146, 158), RGB(80, 140, 214), RGB(236, 150, 40), RGB(160, 152, 156)};
  entries.resize(kPaletteEntries * 3);
  for (int i = 0; i < kPaletteEntries; ++i) {
    // Dark at both ends of the column, light in its middle.
    const int d = std::abs(i - kPaletteEntries / 2);
    // t runs from 0 at the ends to 256 in the middle: entry 0 gives 0 (pure edge colour), entry
    // 192 gives 192 * 256 / 384 = 128 (halfway) and entry 384 gives 256 (pure core). For state 0,
    // red at entry 192 is 70 + 70 * 128 / 256 = 105.
    const int t = (kPaletteEntries / 2 - d) * 256 / (kPaletteEntries / 2);
    const auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * t / 256); };
    entries[i * 3 + 0] = mix(GetBValue(kEdge[state]), GetBValue(kCore[state]));
    entries[i * 3 + 1] = mix(GetGValue(kEdge[state]), GetGValue(kCore[state]));
    entries[i * 3 + 2] = mix(GetRValue(kEdge[state]), GetRValue(kCore[state]));
  }
}

}  // namespace

SRegionDetailOptions SRegionDetailOptions::Load() {
  SRegionDetailOptions options;
  options.drawWaveBorder = LoadSwitch(L"DrawWaveBorder");
  options.specialCornerHandling = LoadSwitch(L"SpecialCornerHandling");
  options.symmetricWave = LoadSwitch(L"SymmetricWave");
  return options;
}

CRegionDetailCtrl::CRegionDetailCtrl() {
  // m_Events points back to this control, so its registration must end with the control; the
  // destructor removes it.
  m_Events.owner = this;
  COV_StaticListenerAccu::AddListener(&m_Events, 0);
  LoadSkinValues();
}

void CRegionDetailCtrl::LoadSkinValues() {
  // By wave state: skipped, normal, selected, skipped and selected.
  static const wchar_t* const kBackgrounds[4] = {L"BgColorDisabled", L"BgColorNormal", L"BgColorSelected",
                                                 L"BgColorSelectedDisabled"};
  // The index is the same wave state that DrawWaveForm gets from GetRegionStates, so the order of
  // the names must match those state numbers.
  for (int i = 0; i < 4; ++i) ReadTitelEditorColour(kBackgrounds[i], m_Skin.background[i]);
  ReadRegionFrameColours(m_Skin.frameUp, m_Skin.frameDown);
}

// The list must still exist here, since the control deregisters from it; an owner that destroys
// the list earlier has to call SetFileAndList with a null list first. The list is not deleted,
// whereas the file reference taken in SetFileAndList is given back.
CRegionDetailCtrl::~CRegionDetailCtrl() {
  if (m_bTimerStarted && m_hWnd != nullptr) KillTimer(kRepaintTimer);
  COV_StaticListenerAccu::RemoveListener(&m_Events);
  if (m_pList != nullptr) m_pList->RemoveListener(this);
  m_pPicture.reset();
  if (m_pFile != nullptr) m_pFile->Release();
}

void CRegionDetailCtrl::SetFileAndList(CFileInfo* file, CRegionMetaInfoList* list) {
  if (m_pList != nullptr) m_pList->RemoveListener(this);
  // The new file gets its reference before the old one loses its own; when both are the same file,
  // its count then cannot drop to zero in between.
  if (file != nullptr) file->AddRef();
  if (m_pFile != nullptr) m_pFile->Release();
  m_pFile = file;
  m_pList = list;
  // The active and the dragged region and the keys of m_Handles are plain pointers to regions of
  // the old list, so none of them may outlive the change.
  m_pActive = nullptr;
  m_pDragged = nullptr;
  m_Handles.clear();
  if (m_pList != nullptr) {
    // Following counts its shift from this value; without it the first position change would move
    // the view by the distance from the old list's position.
    m_nLastPlayPosition = m_pList->GetPlayPosition();
    m_pList->AddListener(this);
  }
  m_pPicture.reset();
  if (m_hWnd != nullptr) COV_Static::Refresh(TRUE);
}

void CRegionDetailCtrl::SetOptions(const SRegionDetailOptions& options) {
  m_Options = options;
  Invalidate();
}

void CRegionDetailCtrl::SetSkin(const SRegionDetailSkin& skin) {
  m_Skin = skin;
  Invalidate();
}

// Reduces 768 entries of three bytes (blue, green, red) to a column one pixel wide and 128 rows
// high, which DrawWaveForm stretches over each wave column. The caller must supply all 2304 bytes.
// If the bitmap cannot be created, the border colour and the kept picture stay as they were.
void CRegionDetailCtrl::SetPalette(int state, const BYTE* entries) {
  COV_DIB& palette = m_Palettes[state & 3];
  if (!palette.Create(1, kPaletteRows, 24, 0)) return;
  for (int k = 0; k < kPaletteRows; ++k) {
    BYTE* row = palette.Row(k);
    if (row == nullptr) continue;
    for (int b = 0; b < 3; ++b) {
      int sum = 0;
      // Row k averages entries 6k to 6k + 5: row 0 takes 0 to 5, row 127 takes 762 to 767, the
      // last of the 768.
      for (int j = 0; j < 6; ++j) sum += entries[(6 * k + j) * 3 + b];
      row[b] = static_cast<BYTE>(sum / 6);
    }
  }
  // Entry 0, the outermost colour of the wave, also becomes the border colour; its bytes are
  // stored blue first, so they are passed in reverse.
  m_WaveBorder[state & 3] = RGB(entries[2], entries[1], entries[0]);
  Invalidate();
}

// Runs with the first wave drawing and fills only the states that SetPalette has not set yet. Each
// SetPalette in the loop calls Invalidate and so drops the kept picture; DrawContent stores a
// fresh one at its end.
void CRegionDetailCtrl::LoadPalettes() {
  if (m_bPalettesLoaded) return;
  m_bPalettesLoaded = true;
  std::vector<BYTE> entries;
  for (int state = 0; state < 4; ++state) {
    if (!m_Palettes[state].IsEmpty()) continue;  // given by SetPalette
    MakeDefaultPalette(state, entries);
    SetPalette(state, entries.data());
  }
}

void CRegionDetailCtrl::Refresh() { Invalidate(); }

// For changes of content: the kept picture is dropped, so the next OnDraw builds wave, frames and
// labels again. Where only the play cursor moves, COV_Static::Refresh alone is enough and far
// cheaper.
void CRegionDetailCtrl::Invalidate() {
  if (m_pPicture) m_pPicture->ReleaseSurface();
  m_pPicture.reset();
  if (m_hWnd != nullptr) COV_Static::Refresh(FALSE);
}

// Fails without a list or with a client area of no width, so callers may divide by g.width once it
// returns true. The range itself is not checked: s can be negative, since Scroll and Zoom let the
// view reach beyond the recording, and e can equal s.
bool CRegionDetailCtrl::GetGeometry(Geometry& g) {
  if (m_pList == nullptr) return false;
  CRect client;
  GetClientRect(&client);
  const RECT margin = GetMarginRect();
  g.width = client.Width();
  g.height = client.Height();
  g.top = margin.top;
  g.bottom = g.height - margin.bottom;
  g.s = m_pList->GetDetailStart();
  g.e = m_pList->GetDetailEnd();
  return g.width > 0;
}

// Linear mapping of the visible range onto the width: in a view from 441000 to 882000 on 1000
// pixels, position 661500 gives 220500 * 1000 / 441000 = 500. Positions outside the view give
// values below 0 or beyond the width, which DrawContent uses to skip or clip regions. An empty
// range is replaced by the whole duration to avoid dividing by zero.
int CRegionDetailCtrl::PositionToX(int64_t position) {
  Geometry g;
  if (!GetGeometry(g)) return -1;
  int64_t span = g.e - g.s;
  if (span == 0) span = m_pList->GetDuration();
  if (span == 0) return 0;
  return static_cast<int>((position - g.s) * g.width / span);
}

int64_t CRegionDetailCtrl::XToPosition(int x) {
  Geometry g;
  if (!GetGeometry(g)) return -1;
  // The result is rounded to whole samples, and a pixel usually covers many: with 441000 samples
  // on 1000 pixels, x = 1 lies 441 samples after x = 0. An x outside the window, as during a
  // captured drag, is not limited here.
  return g.s + (g.e - g.s) * x / g.width;
}

// Zone 0 is the ruler above the wave, 1 the wave including both its limits, 2 the margin below.
// Without a usable geometry the limits are still read from the window, so the zone is known even
// before a list is set.
int CRegionDetailCtrl::GetZone(int y) {
  Geometry g;
  if (!GetGeometry(g)) {
    CRect client;
    GetClientRect(&client);
    const RECT margin = GetMarginRect();
    g.top = margin.top;
    g.bottom = client.Height() - margin.bottom;
  }
  if (y < g.top) return 0;
  if (y > g.bottom) return 2;
  return 1;
}

CRegionMetaInfo* CRegionDetailCtrl::FindBoundaryAt(int x) {
  Geometry g;
  if (!GetGeometry(g)) return nullptr;
  const int64_t span = g.e - g.s;
  // The tolerance is four pixels to either side, converted to samples, so it widens as the view
  // zooms out: at 441 samples a pixel it is 1764 samples each way. Where several starts fall
  // within it, the first in list order wins.
  const int64_t from = g.s + (x - 4) * span / g.width;
  const int64_t to = g.s + (x + 4) * span / g.width;
  for (CRegionMetaInfo* r : m_pList->GetRegions()) {
    if (r->sampleFilePos >= from && r->sampleFilePos <= to) return r;
  }
  return nullptr;
}

// A region reaches from its own start to the start of the next, so the last start at or before the
// position decides. This relies on the list being sorted by sampleFilePos. Null means the position
// lies before the first region.
CRegionMetaInfo* CRegionDetailCtrl::FindRegionAtX(int x) {
  if (m_pList == nullptr) return nullptr;
  const int64_t position = XToPosition(x);
  CRegionMetaInfo* found = nullptr;
  for (CRegionMetaInfo* r : m_pList->GetRegions()) {
    if (r->sampleFilePos > position) break;
    found = r;
  }
  return found;
}

int CRegionDetailCtrl::HitTest(int x, int y) {
  if (m_pList == nullptr) return eHitNothing;
  switch (GetZone(y)) {
    case 0:
      return std::abs(x - PositionToX(m_pList->GetPlayPosition())) < 4 ? eHitPlayCursor : eHitRuler;
    case 1: {
      // Borders are tested before handles, so a point within four pixels of a border starts a
      // border drag even if a handle lies under it.
      if (FindBoundaryAt(x) != nullptr) return eHitBoundary;
      CRegionMetaInfo* region = FindRegionAtX(x);
      if (region == nullptr) return eHitNothing;
      const auto it = m_Handles.find(region);
      const POINT pt{x, y};
      if (it != m_Handles.end()) {
        if (it->second.hasStart && PtInRect(&it->second.start, pt)) return eHitStartHandle;
        if (it->second.hasEnd && PtInRect(&it->second.end, pt)) return eHitEndHandle;
      }
      return region->IsSelected() ? eHitSelectedRegion : eHitRegion;
    }
    default:
      m_nHover = eHitNothing;
      return eHitNothing;
  }
}

// Counts 44100 samples to the second and drops the remainder. 164272500 samples are 3725 seconds
// and give "01:02:05"; 75 seconds give "01:15" and 9 seconds "00:09". A negative value gets "- "
// even when sign is false, while sign adds "+ " to the others, zero included.
std::wstring CRegionDetailCtrl::FormatSampleTime(int64_t samples, bool sign) {
  std::wstring out;
  if (samples < 0) {
    out = L"- ";
    samples = -samples;
  } else if (sign) {
    out = L"+ ";
  }
  const int64_t seconds = samples / 44100;
  const int h = static_cast<int>(seconds / 3600);
  const int m = static_cast<int>(seconds / 60 % 60);
  const int s = static_cast<int>(seconds % 60);
  wchar_t text[32];
  if (h > 0) {
    swprintf(text, 32, L"%02i:%02i:%02i", h, m, s);
  } else if (m > 0) {
    swprintf(text, 32, L"%02i:%02i", m, s);
  } else {
    swprintf(text, 32, L"00:%02i", s);
  }
  return out + text;
}

std::wstring CRegionDetailCtrl::GetLabel(const CRegionMetaInfo& region) const {
  std::wstring label = region.author;
  if (!region.author.empty() && !region.title.empty()) label += L" - ";
  label += region.title;
  label += L" [";
  label += FormatSampleTime(region.sampleFilePos, false);
  // The active region also shows how far its start has moved since it was selected, for example
  // "[03:25 (+ 00:02)]"; OnRegionSelected stores that reference.
  if (&region == m_pActive && region.sampleFilePos != m_nReferenceStart) {
    label += L" (" + FormatSampleTime(region.sampleFilePos - m_nReferenceStart, true) + L")";
  }
  label += L"]";
  return label;
}

// ---- painting ----

void CRegionDetailCtrl::OnDraw(CDC* dc) {
  if (m_pList == nullptr || m_pFile == nullptr || dc == nullptr) return;
  Geometry g;
  if (!GetGeometry(g)) return;
  const RECT client{0, 0, g.width, g.height};
  if (m_pPicture && m_pPicture->IsValid()) {
    m_pPicture->BlitTo(dc->GetSafeHdc(), client, 0, 0);
  } else {
    DrawContent(dc, g);
  }
  // Drawn after the picture has been shown or rebuilt, so the cursor does not become part of the
  // kept picture and leaves no trace when it moves.
  DrawPlayCursor(dc, g);
}

void CRegionDetailCtrl::DrawContent(CDC* dc, const Geometry& g) {
  const int saved = dc->SaveDC();
  LOGFONTW logFont{};
  CFont font;
  CFont* oldFont = nullptr;
  if (GetStateLogFont(&logFont, 1) && font.CreateFontIndirect(&logFont)) oldFont = dc->SelectObject(&font);
  dc->SetTextAlign(TA_LEFT | TA_TOP);
  dc->SetBkMode(TRANSPARENT);

  // A list busy elsewhere for long is drawn in the skipped colours.
  const bool locked = m_pList->Lock(400);
  DrawWaveForm(dc, g, locked);
  // Rebuilt with each drawing from the regions in view. Without the lock the map stays empty, and
  // HitTest then finds no handles.
  m_Handles.clear();
  const int64_t span = g.e - g.s;
  if (locked && span > 0) {
    const auto& regions = m_pList->GetRegions();
    const int64_t length = m_pList->GetDuration();
    for (auto it = regions.begin(); it != regions.end(); ++it) {
      CRegionMetaInfo* region = *it;
      const auto next = std::next(it);
      // The right edge of a region is the start of the next one; the last region ends at the
      // duration of the recording.
      const RECT rect{PositionToX(region->sampleFilePos), g.top,
                      PositionToX(next != regions.end() ? (*next)->sampleFilePos : length), g.bottom};
      region->detailRect = rect;
      if (rect.right < 0 || rect.left > g.width) continue;
      // Both side-line thresholds are 0 in this view: every frame has them.
      const CRegionFrameHandles placed =
          region->DrawDetailFrame(dc, rect, g.width, CRegionFrameLook{m_Skin.frameUp, m_Skin.frameDown, 0, 0}, this);
      if (placed.hasStart || placed.hasEnd) m_Handles[region] = HandleRects{placed.start, placed.end, placed.hasStart, placed.hasEnd};
      const std::wstring label = GetLabel(*region);
      // The label starts at the region's left edge but is cut at its right edge and at the
      // window's, so it cannot run into the neighbour's label.
      const RECT clip{std::max<LONG>(rect.left, 0), 3, std::min<LONG>(rect.right, g.width), g.top};
      dc->ExtTextOut(rect.left + 5, 3, ETO_CLIPPED, &clip, label.c_str(), static_cast<UINT>(label.size()), nullptr);
    }
  }
  if (locked) m_pList->Unlock();
  // The font is a local object and has to leave the device context before it is destroyed.
  if (oldFont != nullptr) dc->SelectObject(oldFont);
  dc->RestoreDC(saved);
  m_pPicture = std::make_unique<COVDCLayer>(dc->GetSafeHdc(), RECT{0, 0, g.width, g.height}, true);
}

// Draws one vertical strip for each pixel column except the first and the last. A strip consists
// of background, the stretched palette and background again, with the colours of the state its
// region has. Without the lock the states stay 0, and the list is not asked for them.
void CRegionDetailCtrl::DrawWaveForm(CDC* dc, const Geometry& g, bool locked) {
  LoadPalettes();
  const int n = g.width;
  const int h = g.bottom - g.top;
  const int halfH = h / 2;
  const int mid = g.top + halfH;
  const int64_t length = m_pList->GetDuration();
  std::vector<int> states(n, 0);
  if (locked) m_pList->GetRegionStates(states.data(), n);
  int previousTop = mid;
  int previousBottom = mid;
  for (int i = 1; i < n - 1; ++i) {
    const int64_t from = g.s + i * (g.e - g.s) / n;
    const int64_t to = g.s + (i + 1) * (g.e - g.s) / n;
    // Columns outside the recording stay unpainted, as does a column that covers no whole sample.
    if (from < 0 || to > length || to <= from) continue;
    int m = 0;
    if (m_Options.specialCornerHandling) {
      // The outermost drawn columns are shortened by 2 pixels and their neighbours by 1, which
      // rounds the corners of the strip.
      if (i == 1 || i == n - 2) m = 2;
      if (i == 2 || i == n - 3) m = 1;
    }
    int16_t lo = 0, hi = 0;
    m_pList->GetPeaks(from, to, &lo, &hi);
    int top, a;
    if (m_Options.symmetricWave) {
      // Symmetric: the distance between both peaks, at most 65535, is scaled so that it fills half
      // the height on each side. With lo = -8192, hi = 16384 and halfH = 100, a is 24576 * 100 >>
      // 16 = 37. In the other branch each peak is scaled on its own with >> 15, since one side
      // reaches only 32768.
      a = ((hi - lo) * halfH) >> 16;
      top = mid - a;
    } else {
      a = (hi * halfH) >> 15;
      top = mid + ((lo * halfH) >> 15);
    }
    const int height = mid + a - top - m;
    const int bottom = mid + a - m / 2;
    top -= m / 2;

    const int state = states[i] & 3;
    const COLORREF background = m_Skin.background[state];
    const COLORREF border = m_WaveBorder[state];
    // Near silence the palette would have no height to stretch over, so the column is all
    // background with a single border pixel in the middle.
    if (height < 2) {
      Line(dc, i, g.top, i, g.top + h - m, background);
      dc->SetPixel(i, g.top + halfH, border);
    } else {
      Line(dc, i, g.top, i, top, background);
      m_Palettes[state].StretchDraw(dc->GetSafeHdc(), i, top, 1, height, 0, 0, 1, kPaletteRows, SRCCOPY, 255);
      Line(dc, i, top + height, i, g.top + h - m, background);
    }
    if (m_Options.drawWaveBorder) {
      // The border joins the edges of neighbouring columns. A vertical piece is drawn in whichever
      // of the two columns reaches further out: in this one when the wave grows, in the previous
      // one when it shrinks. The lower edge mirrors this.
      if (top < previousTop) {
        Line(dc, i, previousTop, i, top, border);
      } else if (top > previousTop) {
        Line(dc, i - 1, previousTop, i - 1, top, border);
      } else {
        Line(dc, i - 1, previousTop, i, top, border);
      }
      if (bottom > previousBottom) {
        Line(dc, i, previousBottom, i, bottom, border);
      } else if (bottom < previousBottom) {
        Line(dc, i - 1, previousBottom, i - 1, bottom, border);
      }
    }
    previousTop = top;
    previousBottom = bottom;
  }
}

void CRegionDetailCtrl::DrawHandle(CDC* dc, int x, int y, int colourIndex) {
  // A small grip: a filled bar framed in the frame's colours.
  CPen pen(PS_SOLID, 1, m_Skin.frameDown[colourIndex]);
  CBrush brush(m_Skin.frameUp[colourIndex]);
  CPen* oldPen = dc->SelectObject(&pen);
  CBrush* oldBrush = dc->SelectObject(&brush);
  dc->Rectangle(x, y, x + kHandleWidth, y + kHandleHeight);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

bool CRegionDetailCtrl::ShowsHandles(int colourIndex) {
  // Only a selected title that is not skipped shows its handles.
  return colourIndex == 3;
}

SIZE CRegionDetailCtrl::GetHandleSize() { return SIZE{kHandleWidth, kHandleHeight}; }

void CRegionDetailCtrl::DrawPlayCursor(CDC* dc, const Geometry& g) {
  const int64_t position = m_pList->GetPlayPosition();
  const int64_t span = g.e - g.s;
  // Outside the visible range nothing is drawn; this also keeps the division by span below from
  // meeting zero.
  if (span <= 0 || position < g.s || position >= g.e) return;
  const int x = PositionToX(position);
  const int w = kHeadWidth;
  if (w / 2 < x && x < g.width - w / 2) {
    // The head: a small triangle pointing down at the cursor.
    for (int row = 0; row <= w / 2; ++row) Line(dc, x - w / 2 + row, 1 + row, x + w / 2 - row + 1, 1 + row, RGB(0, 0, 0));
  }
  const int xLine = static_cast<int>(g.width * (position - g.s) / span);
  // R2_NOT inverts the pixels underneath, so the line shows on any colour of the wave. The former
  // mode is put back because the device context belongs to the caller.
  const int rop = dc->SetROP2(R2_NOT);
  dc->MoveTo(xLine, g.top);
  dc->LineTo(xLine, g.bottom);
  dc->SetROP2(rop);
}

// ---- the play position ----

void CRegionDetailCtrl::SetCursorFromX(int x) {
  Geometry g;
  if (!GetGeometry(g) || g.e - g.s <= 0) return;
  const int64_t span = g.e - g.s;
  const int64_t position = g.s + static_cast<int64_t>(static_cast<double>(span) * (static_cast<double>(x) / g.width));
  // In follow mode 1 a jump of the play position would drag the view along. The flag is set before
  // SetPlayPosition so that the resulting OnPlayPositionChanged can skip its shift once while
  // playing.
  if (m_nFollowMode == 1) {
    m_nLastPlayPosition = m_pList->GetPlayPosition();
    m_bSkipOnce = true;
  }
  m_pList->SetPlayPosition(position);
  CListenerAccu<IRegionDetail>::ForEachListener([&](IRegionDetail* listener) { listener->OnCursorSet(position); });
}

// Moves the view along with the play position, depending on m_nFollowMode, and then repaints with
// the picture kept. Without a dialog to ask whether it is playing, it only repaints.
void CRegionDetailCtrl::OnPlayPositionChanged(int64_t position) {
  if (m_hWnd == nullptr) return;
  if (m_pList != nullptr && m_pDialog != nullptr) {
    const int64_t s = m_pList->GetDetailStart();
    const int64_t e = m_pList->GetDetailEnd();
    const int64_t span = e - s;
    const bool playing = m_pDialog->IsPlaying();
    if (playing && m_nFollowMode == 1) {
      if (m_bSkipOnce) {
        m_bSkipOnce = false;
      } else {
        const int64_t shift = position - m_nLastPlayPosition;
        // Range and position move by the same amount, so the play cursor stays at the same pixel
        // while the wave runs beneath it.
        if (shift != 0) m_pList->SetDetailRange(s + shift, e + shift);
      }
    } else if (playing && m_nFollowMode == 0 && m_nDragMode == eDragNone) {
      // Paging: with a threshold of 90 and a step of 80, a view from 0 to 1000000 would jump to
      // 800000 to 1800000 once the position reaches 900000. It waits while a drag is running, as
      // the view would otherwise slip away under the mouse.
      if (position >= s + span * m_nFollowThreshold / 100) {
        const int64_t step = span * m_nPageStep / 100;
        m_pList->SetDetailRange(s + step, e + step);
      }
    } else if (!playing && m_nFollowMode == 1) {
      m_pList->EnsureVisible(position);
    }
    m_nLastPlayPosition = position;
  }
  COV_Static::Refresh(FALSE);
}

// ---- the list's changes ----

void CRegionDetailCtrl::OnRegionSelected(CRegionMetaInfo* region, bool selected) {
  // Deselecting clears m_pActive whichever region is named, so code that moves the selection has
  // to deselect the old region before it selects the new one.
  m_pActive = selected ? region : nullptr;
  if (m_pActive != nullptr) {
    m_nReferenceStart = m_pActive->sampleFilePos;
    if (m_nFollowMode == 1) m_nLastPlayPosition = m_pActive->sampleFilePos;
  }
  Invalidate();
}

void CRegionDetailCtrl::OnRegionChanged(CRegionMetaInfo* region) {
  if (m_pList == nullptr || region == nullptr) return;
  if (region->sampleFilePos >= m_pList->GetDetailStart() && region->sampleFilePos <= m_pList->GetDetailEnd()) {
    Invalidate();
  }
}

// Forgets the pointers to a region that is going away; a null region stands for all of them and
// clears everything.
void CRegionDetailCtrl::OnRegionRemoved(CRegionMetaInfo* region) {
  if (region == nullptr || region == m_pActive) m_pActive = nullptr;
  if (region == nullptr || region == m_pDragged) m_pDragged = nullptr;
  if (region == nullptr) {
    m_Handles.clear();
  } else {
    m_Handles.erase(region);
  }
  Invalidate();
}

void CRegionDetailCtrl::OnWaveDataRead(int64_t from, int64_t to) {
  if (m_hWnd == nullptr || m_pList == nullptr) return;
  // Only posts a message, so the repaint happens later in the window's own message handling, and
  // only if the data read touches the visible range.
  if (from < m_pList->GetDetailEnd() && to >= m_pList->GetDetailStart()) PostMessage(kWaveDataMessage, 0, 0);
}

LRESULT CRegionDetailCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kWaveDataMessage:
      // Wave data arriving in bursts is gathered into one repaint a quarter
      // second.
      if (!m_bTimerStarted) m_bTimerStarted = SetTimer(kRepaintTimer, 250, nullptr) != 0;
      m_bDirty = true;
      return 0;
    case WM_TIMER:
      if (wParam == kRepaintTimer) {
        if (m_bDirty) {
          m_bDirty = false;
          Invalidate();
        }
        return 0;
      }
      break;
    case WM_RBUTTONUP:
      // The coordinates are cast to short because they are signed: a point left of or above the
      // client area would otherwise turn into a large positive number.
      OnRButtonUp(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_MOUSEWHEEL:
      return OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam))) ? 1 : 0;
    default:
      break;
  }
  return COV_Static::WindowProc(message, wParam, lParam);
}

// ---- the view commands ----

void CRegionDetailCtrl::SetActiveRegionStart() {
  if (m_pList == nullptr || m_pActive == nullptr) return;
  m_pList->SetRegionStart(m_pActive, m_pList->GetPlayPosition(), true);
  Invalidate();
}

void CRegionDetailCtrl::Scroll(double fraction) {
  if (m_pList == nullptr) return;
  const int64_t s = m_pList->GetDetailStart();
  const int64_t e = m_pList->GetDetailEnd();
  const int64_t span = e - s;
  const int64_t length = m_pList->GetDuration();
  int64_t shift = static_cast<int64_t>(static_cast<double>(span) * fraction);
  const int64_t half = span / 2;
  // The middle of the view stays within the recording, so at most half the view shows empty space.
  // For a view from 0 to 1000 and a fraction of -0.6, the shift of -600 is cut to -500, which
  // gives -500 to 500.
  if (s + half + shift < 0) shift = -(s + half);
  if (e + shift > length + half) shift = length + half - e;
  m_pList->SetDetailRange(s + shift, e + shift);
}

// A factor above 1 zooms in. The play position, or the middle if it is out of view, keeps its
// place on the screen: a view from 0 to 1000 with the position at 250 and factor 2 becomes 125 to
// 625, with the position still a quarter of the way in. As in Scroll, the view may pass each end
// of the recording by half its span.
void CRegionDetailCtrl::Zoom(double factor) {
  Geometry g;
  if (!GetGeometry(g) || factor <= 0) return;
  const int64_t span = g.e - g.s;
  if (span <= 0) return;
  const int64_t length = m_pList->GetDuration();
  // A pixel never covers less than one peak column of the wave-form reader.
  const double finest = static_cast<double>(g.width) * CWaveFormInfo::kColumnFrames;
  if (factor > 1 && finest >= span / factor) factor = span / finest;
  const int64_t play = m_pList->GetPlayPosition();
  const int64_t centre = (g.s <= play && play <= g.e) ? play : (g.s + g.e) / 2;
  const int64_t newSpan = static_cast<int64_t>(span / factor);
  const int64_t start = std::max<int64_t>(-newSpan / 2, centre - static_cast<int64_t>((centre - g.s) / factor));
  const int64_t end = std::min<int64_t>(centre + static_cast<int64_t>((g.e - centre) / factor), length + newSpan / 2);
  m_pList->SetDetailRange(start, end);
}

// ---- the mouse ----

void CRegionDetailCtrl::RaiseUserInput() {
  CListenerAccu<IRegionDetail>::ForEachListener([&](IRegionDetail* listener) { listener->OnUserInput(); });
}

void CRegionDetailCtrl::ReleaseMouse() {
  if (m_bCapture && m_hWnd != nullptr) ::ReleaseCapture();
  m_bCapture = false;
}

void CRegionDetailCtrl::UpdateCursorShape() {
  switch (m_nHover) {
    case eHitBoundary:
    case eHitPlayCursor:
      m_nCursorShape = eCursorLeftRight;
      break;
    case eHitRegion:
      m_nCursorShape = eCursorHand;
      break;
    case eHitStartHandle:
    case eHitEndHandle:
      m_nCursorShape = eCursorHandle;
      break;
    case eHitRuler:
      m_nCursorShape = eCursorPositionMarker;
      break;
    default:
      m_nCursorShape = eCursorArrow;
      break;
  }
  if (m_hWnd == nullptr) return;
  // Indexed by m_nCursorShape, so the order here must follow the values of the eCursor constants.
  static const LPCWSTR kShapes[] = {IDC_ARROW, IDC_SIZEWE, IDC_HAND, IDC_UPARROW, IDC_SIZEWE};
  ::SetCursor(::LoadCursorW(nullptr, kShapes[m_nCursorShape]));
}

// Borders, handles and the play cursor begin a drag at once. A press on a region or the ruler only
// leaves eDragNone, and OnLButtonUp does the work. The capture keeps mouse messages coming when
// the pointer leaves the window.
void CRegionDetailCtrl::OnLButtonDown(POINT pt) {
  if (m_pList != nullptr) {
    m_bCapture = false;
    m_nDragMode = eDragNone;
    const int hit = HitTest(pt.x, pt.y);
    switch (hit) {
      case eHitBoundary:
        BeginBoundaryDrag(pt);
        break;
      case eHitStartHandle:
        m_nDragMode = eDragStartHandle;
        BeginStartHandleDrag(pt.x);
        break;
      case eHitEndHandle:
        m_nDragMode = eDragEndHandle;
        BeginEndHandleDrag(pt.x);
        break;
      case eHitPlayCursor:
        m_nDragMode = eDragPlayCursor;
        break;
      default:
        break;
    }
    if (hit == eHitStartHandle || hit == eHitEndHandle || hit == eHitPlayCursor) {
      if (m_hWnd != nullptr) SetCapture();
      m_bCapture = true;
      m_ptDown = pt;
    }
  }
  UpdateCursorShape();
  RaiseUserInput();
}

void CRegionDetailCtrl::BeginBoundaryDrag(POINT pt) {
  m_nDragMode = eDragBoundary;
  if (m_hWnd != nullptr) SetCapture();
  m_bCapture = true;
  m_ptDown = pt;
  m_bMoved = false;
  m_pDragged = FindBoundaryAt(pt.x);
}

void CRegionDetailCtrl::BeginStartHandleDrag(int x) {
  CRegionMetaInfo* region = FindRegionAtX(x);
  if (region == nullptr) return;
  const auto& regions = m_pList->GetRegions();
  const auto it = std::find(regions.begin(), regions.end(), region);
  // Without a skipped region in front, moving the start to the right would hand the freed stretch
  // to the previous title. A skipped region already there simply grows, and the first region has
  // no title before it.
  if (it != regions.begin() && !(*std::prev(it))->skipFile) {
    // The stretch before the new start is cut out of the title.
    auto* cut = new CRegionMetaInfo();
    cut->skipFile = true;
    cut->sampleFilePos = region->sampleFilePos;
    cut->filePos = region->filePos;
    // An accepted region belongs to the list; a refused one is still ours and has to be deleted.
    if (!m_pList->InsertBeforeRegion(region, cut)) delete cut;
  }
  m_pDragged = region;
  // Keeps the distance between the grab point and the start, so the start does not jump to the
  // pointer. A region starting at 100000 and grabbed at 101200 has offset 1200; dragging to 150000
  // sets its start to 148800.
  m_nDragOffset = XToPosition(x) - region->sampleFilePos;
}

// A region stores no end of its own, so dragging the end means moving the start of a skipped
// region behind it. One that already follows is used; otherwise one is inserted at the next
// title's start. If the list refuses it, m_pDragged stays null and the following moves do nothing.
void CRegionDetailCtrl::BeginEndHandleDrag(int x) {
  CRegionMetaInfo* region = FindRegionAtX(x);
  if (region == nullptr) return;
  const auto& regions = m_pList->GetRegions();
  const auto it = std::find(regions.begin(), regions.end(), region);
  const auto next = it == regions.end() ? regions.end() : std::next(it);
  m_pDragged = nullptr;
  if (next != regions.end()) {
    CRegionMetaInfo* following = *next;
    if (following->skipFile) {
      m_pDragged = following;
    } else {
      auto* cut = new CRegionMetaInfo();
      cut->skipFile = true;
      cut->sampleFilePos = following->sampleFilePos;
      cut->filePos = following->filePos;
      if (m_pList->InsertBeforeRegion(following, cut)) {
        m_pDragged = cut;
      } else {
        delete cut;
      }
    }
  } else {
    // The last title: its end becomes a skipped region at the recording's end.
    auto* cut = new CRegionMetaInfo();
    cut->skipFile = true;
    cut->sampleFilePos = m_pList->GetDuration();
    cut->filePos = m_pFile != nullptr ? static_cast<int64_t>(m_pFile->GetFileSize()) : 0;
    if (m_pList->InsertSorted(cut, false)) {
      m_pDragged = cut;
    } else {
      delete cut;
    }
  }
  if (m_pDragged != nullptr) m_nDragOffset = XToPosition(x) - m_pDragged->sampleFilePos;
}

void CRegionDetailCtrl::OnMouseMove(POINT pt) {
  switch (m_nDragMode) {
    case eDragBoundary:
      DragBoundary(pt);
      m_nHover = eHitBoundary;
      break;
    case eDragPlayCursor:
      SetCursorFromX(pt.x);
      break;
    case eDragStartHandle:
    case eDragEndHandle:
      m_nHover = m_nDragMode == eDragStartHandle ? eHitStartHandle : eHitEndHandle;
      DragHandle(pt.x);
      break;
    default:
      m_nHover = HitTest(pt.x, pt.y);
      break;
  }
  UpdateCursorShape();
}

void CRegionDetailCtrl::DragBoundary(POINT pt) {
  if (m_pDragged == nullptr) return;
  if (!m_bMoved) {
    // Up to two pixels of movement still count as a click, for which EndBoundaryDrag selects the
    // region instead of moving its border.
    if (std::abs(pt.x - m_ptDown.x) <= 2) return;
    m_bMoved = true;
    if (m_pActive != nullptr && m_pActive != m_pDragged) {
      m_pActive->SetSelected(false);
      m_pDragged->SetSelected(true);
    }
  }
  // While dragging, the start follows the pointer directly; the distance to the neighbours is
  // applied in CommitBoundary on release.
  m_pList->SetRegionStart(m_pDragged, XToPosition(pt.x), false);
}

void CRegionDetailCtrl::DragHandle(int x) {
  if (m_pDragged == nullptr) return;
  m_pList->SetRegionStart(m_pDragged, XToPosition(x) - m_nDragOffset, false);
}

void CRegionDetailCtrl::OnLButtonUp(POINT pt) {
  if (m_pList == nullptr) return;
  ReleaseMouse();
  switch (m_nDragMode) {
    case eDragNone: {
      const int hit = HitTest(pt.x, pt.y);
      if (hit == eHitRegion) {
        if (CRegionMetaInfo* region = FindRegionAtX(pt.x)) {
          m_pList->SelectAll(false);
          m_pList->SelectOnly(region);
        }
      } else if (hit == eHitRuler) {
        SetCursorFromX(pt.x);
      }
      break;
    }
    case eDragBoundary:
      EndBoundaryDrag(pt.x);
      break;
    case eDragPlayCursor:
      // A click on the cursor's head without real movement leaves the play position alone, as
      // rounding to a pixel would otherwise shift it.
      if (std::abs(pt.x - m_ptDown.x) > 1) SetCursorFromX(pt.x);
      break;
    case eDragStartHandle:
    case eDragEndHandle:
      EndHandleDrag(pt.x);
      break;
    default:
      break;
  }
  m_nDragMode = eDragNone;
}

void CRegionDetailCtrl::EndBoundaryDrag(int x) {
  ReleaseMouse();
  m_nDragMode = eDragNone;
  if (m_pDragged != nullptr) {
    if (m_bMoved) {
      CommitBoundary(x, m_pDragged);
      SetCursorFromX(x);
      if (m_pActive != nullptr && m_pActive != m_pDragged) {
        m_pActive->SetSelected(false);
        m_pDragged->SetSelected(true);
      }
    } else {
      m_pList->SelectOnly(m_pDragged);
    }
  }
  m_pDragged = nullptr;
  m_bMoved = false;
  m_ptDown = POINT{-1, -1};
  RaiseUserInput();
}

void CRegionDetailCtrl::EndHandleDrag(int x) {
  if (m_pDragged != nullptr) m_pList->SetRegionStart(m_pDragged, XToPosition(x) - m_nDragOffset, false);
  // Cleared before RemoveCloseRegions, which may remove the very region that was dragged. A handle
  // clicked without moving can leave a skipped region of no length, which is a case for that
  // cleanup.
  m_pDragged = nullptr;
  m_nDragOffset = 0;
  m_pList->RemoveCloseRegions();
}

// Sets the final start after a border drag. Between two titles that are not skipped, kMinDistance
// is kept to either side; next to a skipped region that limit does not apply. The last region has
// to start before the end of the recording, and the first not below 0.
void CRegionDetailCtrl::CommitBoundary(int x, CRegionMetaInfo* region) {
  Geometry g;
  if (!GetGeometry(g)) return;
  const int64_t span = g.e - g.s;
  int64_t position = g.s + static_cast<int64_t>(x * (static_cast<double>(span) / g.width));
  const auto& regions = m_pList->GetRegions();
  const auto it = std::find(regions.begin(), regions.end(), region);
  if (it == regions.end()) return;
  const auto next = std::next(it);
  if (next != regions.end()) {
    const CRegionMetaInfo* n = *next;
    if (position > n->sampleFilePos - CRegionMetaInfoList::kMinDistance && !region->skipFile && !n->skipFile) {
      position = n->sampleFilePos - CRegionMetaInfoList::kMinDistance;
    }
  } else if (position >= m_pList->GetDuration()) {
    position = m_pList->GetDuration() - 1;
  }
  if (it != regions.begin()) {
    const CRegionMetaInfo* p = *std::prev(it);
    if (position < p->sampleFilePos + CRegionMetaInfoList::kMinDistance && !region->skipFile && !p->skipFile) {
      position = p->sampleFilePos + CRegionMetaInfoList::kMinDistance;
    }
  } else if (position < 0) {
    position = 0;
  }
  m_pList->RemoveCloseRegions();
  // The region itself may have gone as the skipped one of two close ones.
  if (std::find(regions.begin(), regions.end(), region) == regions.end()) return;
  // The start is written directly here rather than through SetRegionStart, so marking the list as
  // modified and notifying the listeners has to be done by hand. An unchanged position does
  // neither.
  if (position != region->sampleFilePos) {
    m_pList->SetModified(true);
    region->sampleFilePos = position;
    region->NotifyChanged();
  }
}

void CRegionDetailCtrl::OnRButtonUp(POINT pt) {
  if (m_pList != nullptr && GetZone(pt.y) == 1) SetCursorFromX(pt.x);
}

bool CRegionDetailCtrl::OnMouseWheel(UINT flags, int delta) {
  bool handled = true;
  // A turn toward the user has a negative delta.
  const UINT keys = flags;
  // The flags also contain pressed mouse buttons, so the wheel scrolls only with nothing held and
  // zooms only with Ctrl alone. Each turn scrolls by 5 percent of the view; toward the user means
  // onward in the recording or, with Ctrl, zooming out.
  if (keys == 0) {
    Scroll(delta < 0 ? 0.05 : -0.05);
  } else if (keys == MK_CONTROL) {
    Zoom(delta < 0 ? 0.75 : 1.25);
  } else {
    handled = false;
  }
  RaiseUserInput();
  return handled;
}
