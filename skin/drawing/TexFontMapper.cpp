#include "skin/drawing/TexFontMapper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/files/WideCrt.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/SystemMetrics.h"

COVTexFontMapper::COVTexFontMapper() { std::memset(m_widths, 0, sizeof(m_widths)); }
COVTexFontMapper::~COVTexFontMapper() = default;

namespace {
bool CanOpen(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}
}  // namespace

// Line 1 a name (255 characters at most), then four "%i\n" numbers, then
// one line per glyph: the code two characters after the first ".", the
// width two characters after the first ":".
bool COVTexFontMapper::ReadDescription(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rt");
  if (f == nullptr) return false;
  bool ok = true;
  char name[256];
  if (std::fgets(name, sizeof(name), f) == nullptr) ok = false;
  for (int i = 0; ok && i < 4; ++i) {
    int value = 0;
    if (std::fscanf(f, "%i\n", &value) != 1) ok = false;
  }
  char line[1024];
  while (ok && std::fgets(line, sizeof(line), f) != nullptr) {
    const char* dot = std::strchr(line, '.');
    const char* colon = std::strchr(line, ':');
    if (dot == nullptr || colon == nullptr) {
      ok = false;
      break;
    }
    // Two characters on may lie past a line that ends right after the mark.
    const size_t length = std::strlen(line);
    const long code = static_cast<size_t>(dot - line) + 2 <= length ? std::strtol(dot + 2, nullptr, 10) : 0;
    const long width = static_cast<size_t>(colon - line) + 2 <= length ? std::strtol(colon + 2, nullptr, 10) : 0;
    if (code == 0) {
      ok = false;
      break;
    }
    if (code < 0 || code > 255) continue;
    m_widths[code] = static_cast<int>(width < 0 ? 0 : width > 4096 ? 4096 : width);
    m_first = std::min(m_first, static_cast<int>(code));
    m_last = std::max(m_last, static_cast<int>(code));
  }
  std::fclose(f);
  return ok;
}

bool COVTexFontMapper::Load(const wchar_t* basePath) {
  if (basePath == nullptr) return false;
  m_loaded = false;
  std::wstring strip = std::wstring(basePath) + L".bmp";
  if (!CanOpen(strip)) {
    strip = std::wstring(basePath) + L".png";
    if (!CanOpen(strip)) return false;
  }
  if (!ReadDescription(strip + L".description.txt")) return false;
  COV_DIB picture;
  if (!picture.LoadFromFile(strip.c_str(), 0) || picture.IsEmpty()) return false;
  if (picture.GetBitCount() != 24 && !picture.ConvertBitDepth(24)) return false;
  m_glyphHeight = picture.GetHeight();
  int left = 0;
  for (int code = m_first; code <= m_last; ++code) {
    const int w = m_widths[code];
    if (w == 0) continue;
    if (left + w > picture.GetWidth()) return false;
    if (!m_glyphs[code].CopyFrom(picture, RECT{left, 0, left + w, m_glyphHeight})) return false;
    left += w;
  }
  m_loaded = true;
  return true;
}

bool COVTexFontMapper::CaptureBackground(HDC dc, const RECT& rect) {
  m_background.Reset(dc, rect, 255, true);
  m_backgroundRect = rect;
  return true;
}

int COVTexFontMapper::DrawnWidth(int code, int height) const {
  if (m_glyphHeight <= 0 || code < 0 || code > 255) return 0;
  return static_cast<int>(std::round(static_cast<float>(height) / static_cast<float>(m_glyphHeight) *
                                     static_cast<float>(m_widths[code])));
}

int COVTexFontMapper::TextWidth(const wchar_t* text, int count, int height) const {
  if (!m_loaded || text == nullptr || height <= 0) return 0;
  int total = 0;
  for (int i = 0; i < count; ++i) {
    const int code = static_cast<int>(text[i] & 0xFF);
    if (code < m_first || code > m_last) continue;
    total += DrawnWidth(code, height);
  }
  return total;
}

bool COVTexFontMapper::DrawText(HDC dc, int x, int y, const wchar_t* text, int count, int height) {
  if (!m_loaded || text == nullptr || height <= 0) return false;
  const int width = TextWidth(text, count, height);
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return false;
  HBITMAP bitmap = width > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (bitmap == nullptr) {
    DeleteDC(memory);
    return false;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  const bool fromLayer = (m_flags & 1) != 0 && m_background.IsValid();
  if (fromLayer) {
    BitBlt(memory, m_backgroundRect.left, m_backgroundRect.top, m_backgroundRect.right - m_backgroundRect.left,
           m_backgroundRect.bottom - m_backgroundRect.top, m_background.GetDC(), 0, 0, SRCCOPY);
  } else {
    HBRUSH brush = CreateSolidBrush(m_backgroundColor);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
  }
  int runningX = 0;
  for (int i = 0; i < count; ++i) {
    const int code = static_cast<int>(text[i] & 0xFF);
    if (code < m_first || code > m_last) continue;
    const int w = DrawnWidth(code, height);
    if (w > 0 && !m_glyphs[code].IsEmpty()) DrawGlyph(memory, m_glyphs[code], runningX, 0, w, height);
    runningX += w;
  }
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return true;
}

void COVTexFontMapper::DrawGlyph(HDC dc, const COV_DIB& glyph, int left, int top, int width, int height) {
  COV_DIB copy;
  const RECT whole{0, 0, glyph.GetWidth(), glyph.GetHeight()};
  const bool same = width == glyph.GetWidth() && height == glyph.GetHeight();
  if (!(same ? copy.CopyFrom(glyph, whole) : copy.CopyResampled(glyph, whole, width, height, 1, 1))) return;
  if (copy.GetBitCount() != 24 && !copy.ConvertBitDepth(24)) return;
  const bool fromLayer = (m_flags & 1) != 0 && m_background.IsValid();
  const float tr = GetRValue(m_textColor), tg = GetGValue(m_textColor), tb = GetBValue(m_textColor);
  for (int row = 0; row < copy.GetHeight(); ++row) {
    BYTE* p = copy.Row(row);
    for (int col = 0; col < copy.GetWidth(); ++col, p += 3) {
      COLORREF bg = m_backgroundColor;
      if (fromLayer) bg = GetPixel(m_background.GetDC(), left + col, top + row);
      const float br = GetRValue(bg), bgG = GetGValue(bg), bb = GetBValue(bg);
      const BYTE B = p[0], G = p[1], R = p[2];
      if (R == 255 && G == 255 && B == 255) {
        p[0] = static_cast<BYTE>(bb), p[1] = static_cast<BYTE>(bgG), p[2] = static_cast<BYTE>(br);
        continue;
      }
      const float o = 1.0f - (0.2989f * R + 0.5866f * G + 0.1145f * B) / 256.0f;
      p[2] = static_cast<BYTE>(br * (1.0f - o) + tr * o);
      p[1] = static_cast<BYTE>(bgG * (1.0f - o) + tg * o);
      p[0] = static_cast<BYTE>(bb * (1.0f - o) + tb * o);
    }
  }
  copy.Draw(dc, left, top, width, height, 0, 0, 255);
}

RECT GetMonitorWorkArea(RECT rect) {
  MONITORINFO info{};
  info.cbSize = sizeof(MONITORINFO);
  HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}
