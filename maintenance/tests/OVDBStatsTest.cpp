// The statistics text's two columns, drawn into a memory picture: headings
// bold, labels indented, every value starting in one column whose widest
// value ends one pixel before the right edge, dotted leaders between.

#include <gtest/gtest.h>

#include <cstdint>

#include "maintenance/OVDBStats.h"
#include "platform/win32/Windows.h"

namespace {

constexpr int kWidth = 260, kHeight = 160;
constexpr COLORREF kWhite = RGB(255, 255, 255);

class Picture {
 public:
  Picture() {
    dc = ::CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    m_old = ::SelectObject(dc, m_bitmap);
    for (int i = 0; i < kWidth * kHeight; ++i) m_bits[i] = 0xFFFFFFu;
    ::SetBkColor(dc, kWhite);
  }
  ~Picture() {
    ::SelectObject(dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(dc);
  }
  int Grey(int x, int y) const { return static_cast<int>(m_bits[y * kWidth + x] & 0xFFu); }
  // The first and last columns of the band of rows with a pixel darker than
  // `below` (-1 when none), from column `from` on.
  std::pair<int, int> Span(int top, int height, int from, int below) const {
    int first = -1, last = -1;
    for (int x = from; x < kWidth; ++x)
      for (int y = top; y < top + height && y < kHeight; ++y)
        if (Grey(x, y) < below) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return {first, last};
  }
  HDC dc;

 private:
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  uint32_t* m_bits = nullptr;
};

HFONT Font(int weight) {
  return ::CreateFontW(-13, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
}

int Width(HDC dc, HFONT font, const wchar_t* text) {
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
  ::SelectObject(dc, old);
  return size.cx;
}

int Height(HDC dc, HFONT font) {
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, L"Aj", 2, &size);
  ::SelectObject(dc, old);
  return size.cy;
}

LONG Weight(HFONT font) {
  LOGFONTW logFont{};
  if (font == nullptr || ::GetObjectW(font, sizeof(logFont), &logFont) != sizeof(logFont)) return -1;
  return logFont.lfWeight;
}

}  // namespace

TEST(StatisticStatic, ValuesShareOneColumnJoinedToTheirLabelsByLeaders) {
  Picture picture;
  HFONT font = Font(FW_NORMAL);
  CStatisticStatic text(0, true, true);
  const RECT client{0, 0, kWidth, kHeight};
  text.DrawStatistic(picture.dc, client, L"12 Audiodateien\n\n\t\u2022 Genres\t2\n\t\u2022 K\u00fcnstler\t1 234 567", font,
                     RGB(0, 0, 0), false);
  ASSERT_EQ(Weight(text.GetBoldFont()), FW_BOLD);
  const int bold = Height(picture.dc, text.GetBoldFont()), normal = Height(picture.dc, font);
  const int genresTop = 2 * bold, artistsTop = 2 * bold + normal;
  const int column = kWidth - Width(picture.dc, font, L"1 234 567") - 1;

  // The label is indented by four blanks.
  const auto genres = picture.Span(genresTop, normal, 0, 128);
  EXPECT_NEAR(genres.first, Width(picture.dc, font, L"    "), 2);
  // Both values start in the column; the widest ends before the edge.
  const int labelEnd = Width(picture.dc, font, L"    \u2022 Genres");
  const auto genresValue = picture.Span(genresTop, normal, labelEnd + 1, 128);
  const auto artistsValue = picture.Span(artistsTop, normal, Width(picture.dc, font, L"    \u2022 K\u00fcnstler") + 1, 128);
  EXPECT_NEAR(genresValue.first, column, 2);
  EXPECT_NEAR(artistsValue.first, column, 2);
  EXPECT_LE(artistsValue.second, kWidth - 2);
  EXPECT_GE(artistsValue.second, kWidth - 4);
  // The leader: light dots from after the label to before the column (the
  // white background moved 30 towards the middle), on one row of the line.
  int dots = 0;
  for (int y = genresTop; y < genresTop + normal; ++y) {
    int row = 0;
    for (int x = labelEnd + 3; x < column - 3; ++x) row += picture.Grey(x, y) == 225 ? 1 : 0;
    dots = std::max(dots, row);
  }
  EXPECT_GT(dots, (column - labelEnd - 6) / 3) << "no dotted leader between label and value";
  // The heading is drawn in the bold font: wider than in the normal one.
  const auto heading = picture.Span(0, bold, 0, 128);
  EXPECT_NEAR(heading.second - heading.first + 1, Width(picture.dc, text.GetBoldFont(), L"12 Audiodateien"), 3);
  EXPECT_GT(Width(picture.dc, text.GetBoldFont(), L"12 Audiodateien"), Width(picture.dc, font, L"12 Audiodateien"));
  ::DeleteObject(font);
}

TEST(StatisticStatic, ABoldFontDrawsItsHeadingsHeavier) {
  Picture picture;
  HFONT font = Font(FW_BOLD);
  CStatisticStatic text(0, true, true);
  text.DrawStatistic(picture.dc, RECT{0, 0, kWidth, kHeight}, L"Kopf\n\tWert\t1", font, RGB(0, 0, 0), false);
  EXPECT_EQ(Weight(text.GetBoldFont()), FW_HEAVY);
  ::DeleteObject(font);
}

// With the right-edge flag each value ends at the control's edge.
TEST(StatisticStatic, TheRightEdgeFormEndsEachValueAtTheEdge) {
  Picture picture;
  HFONT font = Font(FW_NORMAL);
  CStatisticStatic text(1, false, false);
  text.DrawStatistic(picture.dc, RECT{0, 0, kWidth, kHeight}, L"\ta\t1\n\tb\t22222", font, RGB(0, 0, 0), false);
  const int normal = Height(picture.dc, font);
  const auto first = picture.Span(0, normal, Width(picture.dc, font, L"    a") + 1, 128);
  const auto second = picture.Span(normal, normal, Width(picture.dc, font, L"    b") + 1, 128);
  EXPECT_GE(first.second, kWidth - 3);
  EXPECT_GE(second.second, kWidth - 3);
  EXPECT_GT(first.first, second.first);
  ::DeleteObject(font);
}
