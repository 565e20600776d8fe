// The scrolling text generator.

#include "visuals/pictures/ScrollingText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/Window.h"
#include "video/VideoComposition.h"

namespace {

// Null stands for timeGetTime; an installed clock replaces it for every generator at once.
std::atomic<ScrollingTextClock> g_clock{nullptr};

DWORD Now() {
  ScrollingTextClock clock = g_clock.load();
  return clock != nullptr ? clock() : timeGetTime();
}

// Bytes in a 24-bit row, padded to a multiple of four as DIB rows must be: width 5 needs 15 bytes
// and takes 16.
int Stride(int width) { return (width * 3 + 3) & ~3; }

}  // namespace

ScrollingTextClock SetScrollingTextClock(ScrollingTextClock clock) { return g_clock.exchange(clock); }

// Turns fractions of the picture into pixels, rounded to nearest: 0.25 of 110 is 27.5 and gives
// 28. A box that is empty, reversed or outside 0 to 1 gives a zero rectangle and false.
bool SScrollingTextBox::ToRect(int width, int height, RECT* rect) const {
  auto inside = [](double v) { return v >= 0.0 && v <= 1.0; };
  if (IsEmpty() || !inside(left) || !inside(top) || !inside(right) || !inside(bottom) || left >= right ||
      top >= bottom) {
    *rect = RECT{};
    return false;
  }
  *rect = RECT{static_cast<LONG>(left * width + 0.5), static_cast<LONG>(top * height + 0.5),
               static_cast<LONG>(right * width + 0.5), static_cast<LONG>(bottom * height + 0.5)};
  return true;
}

CScrollingTextGenerator::CScrollingTextGenerator() {
  m_font.lfHeight = 20;
  m_font.lfWeight = 0;
  m_font.lfCharSet = DEFAULT_CHARSET;
  m_font.lfQuality = ANTIALIASED_QUALITY;
  std::wcsncpy(m_font.lfFaceName, L"Comic Sans MS", LF_FACESIZE - 1);
}

CScrollingTextGenerator::~CScrollingTextGenerator() {
  if (m_hFont != nullptr) DeleteObject(m_hFont);
}

// The setters only clear m_fontValid; the GDI font is rebuilt here on next use. The old handle is
// deleted first, so it must not be selected in a DC at that moment, which is why the users of this
// method select the previous font back before they return.
HFONT CScrollingTextGenerator::Font() {
  if (m_fontValid == 0 || m_hFont == nullptr) {
    if (m_hFont != nullptr) DeleteObject(m_hFont);
    m_hFont = CreateFontIndirectW(&m_font);
    m_fontValid = 1;
  }
  return m_hFont;
}

// Equal text returns early, so a caller may set it for each frame: PrepareText would send a
// running scroll back to its start.
void CScrollingTextGenerator::SetText(const wchar_t* text) {
  if (text == nullptr || m_text == text) return;
  m_text = text;
  PrepareText();
}

void CScrollingTextGenerator::SetFontHeight(int height) {
  if (height != m_font.lfHeight) m_fontValid = 0;
  m_font.lfHeight = height;
}

// Names are cut to LF_FACESIZE - 1 characters so that the terminator fits.
void CScrollingTextGenerator::SetFaceName(const wchar_t* name) {
  if (name == nullptr || std::wcsncmp(name, m_font.lfFaceName, LF_FACESIZE) == 0) return;
  std::wcsncpy(m_font.lfFaceName, name, LF_FACESIZE - 1);
  m_font.lfFaceName[LF_FACESIZE - 1] = 0;
  m_fontValid = 0;
}

void CScrollingTextGenerator::SetShadow(int on, int x, int y, COLORREF colour) {
  m_shadowOn = on;
  m_shadowX = x;
  m_shadowY = y;
  m_shadowColour = colour;
}

// Bit 1 selects weight 700 instead of 400, bit 2 italic, 4 underline and 8 strike-out. The masked
// bits are stored as they are, since GDI takes any non-zero byte as on, and the comparison relies
// on the same masked values.
void CScrollingTextGenerator::SetStyle(int flags) {
  const LONG weight = (flags & 1) ? 700 : 400;
  const BYTE italic = static_cast<BYTE>(flags & 2), underline = static_cast<BYTE>(flags & 4),
             strike = static_cast<BYTE>(flags & 8);
  if (weight != m_font.lfWeight || italic != m_font.lfItalic || underline != m_font.lfUnderline ||
      strike != m_font.lfStrikeOut) {
    m_fontValid = 0;
  }
  m_font.lfWeight = weight;
  m_font.lfItalic = italic;
  m_font.lfUnderline = underline;
  m_font.lfStrikeOut = strike;
}

// Stores the settings without preparing the text again. Changed scroll flags therefore reach
// m_displayText only at the next PrepareText, run by SetText for new text or by RenderBits.
void CScrollingTextGenerator::ApplySettings(const ScrollingTextSettings& s) {
  SetFaceName(s.faceName);
  SetSizeFactor(s.sizeFactor);
  SetTextColor(s.textColour);
  SetShadow(s.shadowOn, s.shadowX, s.shadowY, s.shadowColour);
  SetStyle(s.styleFlags);
  m_x = s.positionX;
  m_y = s.positionY;
  m_boxOn = s.boxOn;
  m_boxAlpha = s.boxAlpha;
  m_boxColour = s.boxColour;
  m_textBox = s.textBox;
  m_alwaysScroll = s.alwaysScroll;
  m_scrollWhenWider = s.scrollWhenWider;
}

SIZE CScrollingTextGenerator::MeasureText(const std::wstring& text) {
  SIZE size{0, 0};
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return size;
  HGDIOBJ old = SelectObject(screen, Font());
  GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  return size;
}

// Size of the text with its shadow and box margins. It also sets m_boxMargin, which
// DrawTextIntoBits reads, so a measurement has to come before drawing. With text of 100 x 30, a
// shadow of 2, 2 and the box on, the height is 32, the margin 10 and the width 102 + 20 + 1 = 123.
SIZE CScrollingTextGenerator::GetTextBoxSize(const std::wstring& text) {
  SIZE size = MeasureText(text);
  if (m_shadowOn != 0) {
    size.cx += std::abs(m_shadowX);
    size.cy += std::abs(m_shadowY);
  }
  m_boxMargin = size.cy / 3;
  if (m_boxOn != 0) size.cx += 2 * m_boxMargin;
  size.cx += 1;
  return size;
}

// Scales the font with the picture width but not below 14: a factor of 240 at width 640 gives 40,
// a factor of 60 gives 10 and so 14. Returns 1 only when the height changed, which tells
// RenderBits that the text widths are out of date.
int CScrollingTextGenerator::UpdateFontSize(int width) {
  if (m_sizeFactor <= 0) return 0;
  int h = static_cast<int>(static_cast<int64_t>(width) * m_sizeFactor / 3840);
  if (h == m_font.lfHeight) return 0;
  if (h < 14) {
    if (m_font.lfHeight == 14) return 0;
    h = 14;
  }
  m_font.lfHeight = h;
  m_fontValid = 0;
  return 1;
}

// Chooses between still text, centred and cut with an ellipsis, and scrolling text, drawn from the
// left with blanks around it. The choice depends on the current font and m_pictureWidth, so it has
// to be made again when either changes.
void CScrollingTextGenerator::PrepareText() {
  m_scrolling = (m_alwaysScroll != 0 ||
                 (m_scrollWhenWider != 0 && m_pictureWidth < GetTextBoxSize(m_text).cx))
                    ? 1
                    : 0;
  if (m_scrolling == 0) {
    m_displayText = m_text;
    m_drawFlags = DT_CENTER | DT_END_ELLIPSIS;
  } else {
    m_displayText = L"        " + m_text + L"        ";
    m_drawFlags = 0;
    m_offset = 0;
    // Zero marks a scroll that has not started; ScrollStep then begins with its pause.
    m_lastTime = 0;
    // Blanks are added on both sides until the text spans the picture; the limit of 30 rounds ends
    // the loop even if measuring fails and returns zero.
    for (int i = 0; i < 30 && GetTextBoxSize(m_displayText).cx + 1 < m_pictureWidth; ++i)
      m_displayText = L"    " + m_displayText + L"    ";
    // ScrollStep rotates the string as a ring, so the dash passes between the end of the text and
    // its next start.
    m_displayText += L"-";
  }
  m_displayLength = static_cast<int>(m_displayText.size());
}

void CScrollingTextGenerator::ScrollStep(int width) {
  if (m_scrolling == 0) {
    m_offset = 0;
    return;
  }
  const DWORD t = Now();
  int64_t dt = 0;
  if (m_lastTime == 0) {
    // The stored time lies half a second ahead, so the text stands still until the clock has
    // caught up with it.
    m_lastTime = t + 500;
  } else {
    // The signed 32-bit difference stays right when the millisecond counter wraps. During the
    // opening pause it is negative: dt is 0 and m_lastTime is left alone.
    dt = std::max<int64_t>(0, static_cast<int32_t>(t - m_lastTime));
    if (dt > 0 || static_cast<int32_t>(t - m_lastTime) >= 0) m_lastTime = t;
  }
  // m_clockSpeed counts pixels per second, while m_speed grows with the picture width: a speed of
  // 10 over 40 ms at width 640 gives 256000 / 100000, so 2 pixels.
  const int64_t step = m_clockSpeedOn != 0 ? m_clockSpeed * dt / 1000 : m_speed * dt * width / 100000;
  m_offset += static_cast<int>(step);
  // Characters that have moved out go to the back of the string. With an offset of 45 and a first
  // character 12 wide, the offset drops by 10 to 35. This keeps the start used by ComputeRect, 40
  // - m_offset, from going below zero. The minimum of 1 makes the loop end for very narrow
  // characters or a failed measurement.
  while (m_offset > 40 && !m_displayText.empty()) {
    const SIZE first = MeasureText(m_displayText.substr(0, 1));
    m_offset -= std::max<LONG>(1, first.cx - 2);
    std::rotate(m_displayText.begin(), m_displayText.begin() + 1, m_displayText.end());
  }
}

// Centres the text box on the position fractions, then shifts it into the picture. At width 640
// with m_x 1 and a box 200 wide, 540 to 740 moves left by 101 to 439 to 639. Needs the offset that
// ScrollStep has just updated.
void CScrollingTextGenerator::ComputeRect(int w, int h) {
  const SIZE box = GetTextBoxSize(m_displayText);
  const int cx = static_cast<int>(w * m_x), cy = static_cast<int>(h * m_y);
  RECT r{cx - (box.cx + 1) / 2, cy - box.cy / 2, cx + (box.cx + 1) / 2, cy + box.cy / 2};
  // Text as wide as the picture cannot be centred: still text takes the full width, scrolling text
  // starts where the offset puts it.
  if (r.right - r.left >= w) {
    r.left = m_scrolling != 0 ? 40 - m_offset : 0;
    r.right = w - 1;
  }
  if (r.bottom - r.top >= h) {
    r.top = 0;
    r.bottom = h - 1;
  }
  if (r.left < 0) {
    r.right -= r.left;
    r.left = 0;
  } else if (r.right >= w) {
    r.left -= r.right - (w - 1);
    r.right = w - 1;
  }
  if (r.top < 0) {
    r.bottom -= r.top;
    r.top = 0;
  } else if (r.bottom >= h) {
    r.top -= r.bottom - (h - 1);
    r.bottom = h - 1;
  }
  m_textRect = r;
}

// Finds a font height at which the text fits the rectangle's width, and the offset that centres it
// vertically. A font that leaves 1 to 9 pixels free is kept, so repeated frames need no new
// search; in a width of 300, a box of 295 stays as it is.
void CScrollingTextGenerator::FitFontToRect(int scale, const RECT& rect) {
  const int width = rect.right - rect.left;
  const LONG boxWidth = GetTextBoxSize(m_displayText).cx + 1;
  if (boxWidth >= width || width - boxWidth >= 10) {
    SetFontHeight(std::max(m_sizeFactor * scale, 2) / 3840);
    while (m_font.lfHeight > 0 && GetTextBoxSize(m_displayText).cx + 1 >= width) SetFontHeight(m_font.lfHeight - 1);
    // Height 0 would make GDI pick a default size, so the smallest height is 1.
    if (m_font.lfHeight <= 0) SetFontHeight(1);
  }
  const SIZE text = GetTextBoxSize(m_displayText);
  m_verticalOffset = std::max<int>(0, (rect.bottom - rect.top - text.cy) / 2);
}

// Blends the box colour over the picture inside the rectangle, clipped to the picture; right and
// bottom are exclusive. The shift divides by 256, not 255: a byte of 200 under black at alpha 128
// becomes 200 * 127 >> 8 = 99.
void CScrollingTextGenerator::ShadeBox(BYTE* rows, int width, int height, const RECT& rect) {
  if (m_boxOn == 0 || m_boxAlpha <= 0 || rows == nullptr) return;
  const int a = std::min(m_boxAlpha, 255);
  // Blue first, the byte order of 24-bit DIB pixels.
  const int k[3] = {GetBValue(m_boxColour), GetGValue(m_boxColour), GetRValue(m_boxColour)};
  const int left = std::clamp<int>(rect.left, 0, width), right = std::clamp<int>(rect.right, 0, width);
  const int top = std::clamp<int>(rect.top, 0, height), bottom = std::clamp<int>(rect.bottom, 0, height);
  const int stride = Stride(width);
  for (int y = top; y < bottom; ++y) {
    // y from the top; the rows are bottom-up.
    BYTE* row = rows + static_cast<size_t>(height - 1 - y) * stride;
    for (int x = left; x < right; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<BYTE>((row[x * 3 + c] * (255 - a) + k[c] * a) >> 8);
  }
}

// Draws the text through a GDI bitmap holding only the rows the rectangle touches: they are copied
// in, drawn over and copied back. The extra row below the rectangle is included, and a band with
// no rows draws nothing.
void CScrollingTextGenerator::DrawTextIntoBits(BYTE* bits, int width, int height, RECT rect) {
  const int top = std::clamp<int>(rect.top, 0, height), bottom = std::clamp<int>(rect.bottom + 1, 0, height);
  const int band = bottom - top;
  if (band <= 0 || width <= 0) return;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return;
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = dc != nullptr ? CreateCompatibleBitmap(screen, width, band) : nullptr;
  ReleaseDC(nullptr, screen);
  if (dc == nullptr || bitmap == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    if (dc != nullptr) DeleteDC(dc);
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = band;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // The band's rows: picture rows top .. bottom - 1 from the top.
  BYTE* rows = bits + static_cast<size_t>(height - bottom) * Stride(width);
  // SetDIBits and GetDIBits need the bitmap not to be selected in a DC, so this runs before the
  // selection and the copy back after the old bitmap is restored.
  SetDIBits(dc, bitmap, 0, static_cast<UINT>(band), rows, &info, DIB_RGB_COLORS);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, Font());
  SetBkMode(dc, TRANSPARENT);
  // From picture rows to rows of the band.
  OffsetRect(&rect, 0, -top);
  if (m_shadowOn != 0) {
    // A negative shadow offset moves the text instead, so that the shadow stays in the measured
    // box: at -3 the text goes 3 to the right and the shadow lands on the old left edge.
    OffsetRect(&rect, std::max(0, -m_shadowX), std::max(0, -m_shadowY));
    RECT shadow = rect;
    OffsetRect(&shadow, m_shadowX, m_shadowY);
    ::SetTextColor(dc, m_shadowColour);
    // The shadow comes first so that the text covers it; DT_NOPREFIX keeps an ampersand as a
    // character.
    DrawTextW(dc, m_displayText.c_str(), -1, &shadow, m_drawFlags | DT_NOPREFIX);
  }
  if (m_boxOn != 0) InflateRect(&rect, -m_boxMargin / 2, 0);
  ::SetTextColor(dc, m_textColour);
  DrawTextW(dc, m_displayText.c_str(), -1, &rect, m_drawFlags | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(band), rows, &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Expects the pixels directly behind the header, with no colour table, as in a packed 24-bit
// picture.
void CScrollingTextGenerator::Render(BITMAPINFOHEADER* picture, int width, int height, int marginX, int marginY) {
  if (picture == nullptr) return;
  RenderBits(reinterpret_cast<BYTE*>(picture) + sizeof(BITMAPINFOHEADER), width, height, marginX, marginY);
}

// Draws one frame, either into the fixed text box when both scroll settings are off, or around the
// position fractions. The margins count only for the text box. On the second path the order
// matters: the text is prepared for the width and font, then the scroll advances, then the
// rectangle is placed.
void CScrollingTextGenerator::RenderBits(BYTE* bits, int width, int height, int marginX, int marginY) {
  if (bits == nullptr || width <= 0 || height <= 0) return;
  if (m_alwaysScroll == 0 && m_scrollWhenWider == 0 && !m_textBox.IsEmpty()) {
    m_scrolling = 0;
    m_displayText = m_text;
    m_drawFlags = DT_CENTER | DT_END_ELLIPSIS;
    m_verticalOffset = 0;
    RECT r;
    if (!m_textBox.ToRect(width - 2 * marginX, height - 2 * marginY, &r)) return;
    OffsetRect(&r, marginX, marginY);
    m_textRect = r;
    FitFontToRect(width - 2 * marginX, r);
    if (m_boxOn != 0) ShadeBox(bits, width, height, r);
    OffsetRect(&r, 0, m_verticalOffset);
    DrawTextIntoBits(bits, width, height, r);
    return;
  }
  // Always-scroll may have been switched on after the text was prepared as still text, so it is
  // prepared again here even at an unchanged width.
  if (m_alwaysScroll != 0 && m_scrolling == 0) {
    m_pictureWidth = width;
    PrepareText();
    m_scrolling = 1;
  }
  if (width != m_pictureWidth) {
    m_pictureWidth = width;
    PrepareText();
  }
  if (UpdateFontSize(width) != 0) PrepareText();
  ScrollStep(width);
  ComputeRect(width, height);
  if (m_boxOn != 0) {
    RECT shaded = m_textRect;
    // The shading starts at the picture's edge, so it stays put while the start of the text moves.
    if (m_scrolling != 0) shaded.left = 0;
    ShadeBox(bits, width, height, shaded);
  }
  DrawTextIntoBits(bits, width, height, m_textRect);
}

// Gives the place of the text as fractions of the picture, without drawing. Measuring at a doubled
// size, such as 1280 x 960 for 640 x 480, lessens the effect of whole-pixel font sizes. The font
// height set for this stays in the generator until a later call changes it.
int CScrollingTextGenerator::ComputeLayoutRect(int width, int height, SScrollingTextBox* box) {
  if (width <= 0 || height <= 0 || box == nullptr) return 0;
  int w = width, h = height;
  while (w < 1024) {
    w *= 2;
    h *= 2;
  }
  SetFontHeight(static_cast<int>(static_cast<int64_t>(w) * m_sizeFactor / 3840));
  const SIZE size = GetTextBoxSize(m_text);
  const int bw = size.cx + 1, bh = size.cy + 1;
  const int cx = static_cast<int>(w * m_x + 0.5), cy = static_cast<int>((h + 0.5) * m_y);
  // Adding the full size to the left and top edges keeps odd sizes exact: a width of 101 runs from
  // cx - 50 to cx + 51.
  RECT r{cx - bw / 2, cy - bh / 2, cx - bw / 2 + bw, cy - bh / 2 + bh};
  if (m_alwaysScroll != 0) {
    r.left = 0;
    r.right = w;
  } else if (r.right > w) {
    r.left -= r.right - w;
    r.right = w;
  } else if (r.left < 0) {
    r.right -= r.left;
    r.left = 0;
  }
  if (r.bottom > h) {
    r.top -= r.bottom - h;
    r.bottom = h;
  }
  // A box larger than the picture may have been pushed past the left or top edge by the shifts
  // above.
  r.left = std::max<LONG>(0, r.left);
  r.top = std::max<LONG>(0, r.top);
  box->left = static_cast<double>(r.left) / w;
  box->top = static_cast<double>(r.top) / h;
  box->right = static_cast<double>(r.right) / w;
  box->bottom = static_cast<double>(r.bottom) / h;
  return 1;
}

namespace {

// The generator set up from the 168-byte text style for `text`.
void ApplyVideoTextStyle(CScrollingTextGenerator& generator, const std::wstring& text, const BYTE* style) {
  // Copying the bytes into a local record spares the caller any alignment; style must point to at
  // least sizeof s bytes.
  SVideoTextStyle s;
  std::memcpy(&s, style, sizeof s);
  ScrollingTextSettings settings;
  settings.sizeFactor = s.fontHeightTwips;
  settings.textColour = s.colour;
  // The face is UTF-8; the faces the program uses are ASCII names.
  for (size_t i = 0; i + 1 < std::size(settings.faceName) && i < sizeof s.font && s.font[i] != 0; ++i)
    settings.faceName[i] = static_cast<unsigned char>(s.font[i]);
  if (settings.faceName[0] == 0) std::wcsncpy(settings.faceName, L"Arial", 31);
  settings.shadowOn = s.useShadow;
  settings.shadowX = s.shadowOffsetX;
  settings.shadowY = s.shadowOffsetY;
  settings.shadowColour = s.shadowColour;
  settings.styleFlags = (s.richEditEffects & 1) != 0 ? 1 : 0;
  settings.positionX = s.centerX;
  settings.positionY = s.centerY;
  settings.boxOn = s.drawRect;
  settings.boxColour = s.rectColour;
  settings.boxAlpha = s.rectAlpha;
  settings.alwaysScroll = s.scrollText;
  // With this on, text that is too wide scrolls instead of ending in an ellipsis, and RenderBits
  // does not take its text-box path.
  settings.scrollWhenWider = 1;
  // The settings go first because SetText measures with the font they choose.
  generator.ApplySettings(settings);
  generator.SetText(text.c_str());
}

}  // namespace

void RenderVideoMessage(const std::wstring& text, const BYTE* style, BYTE* frame, int width, int height) {
  if (frame == nullptr || style == nullptr) return;
  // Kept between calls, so the scroll offset and the font last from frame to frame.
  static CScrollingTextGenerator generator;  // the engine thread's only
  ApplyVideoTextStyle(generator, text, style);
  generator.RenderBits(frame, width, height, 0, 0);
}

int RenderVideoCaption(const std::wstring& text, const BYTE* style, BYTE* frame, int width, int height,
                       RECT* placed) {
  if (frame == nullptr || style == nullptr) return 0;
  // Sharing the message's generator would make the two texts replace each other, and each change
  // would restart the scroll.
  static CScrollingTextGenerator generator;  // the engine thread's only; a caption of its own
  ApplyVideoTextStyle(generator, text, style);
  generator.RenderBits(frame, width, height, 0, 0);
  // The placement is read after drawing, as RenderBits computes it; with a null frame or style,
  // placed is left untouched.
  if (placed != nullptr) *placed = generator.GetTextRect();
  return generator.IsScrolling();
}
