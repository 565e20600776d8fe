#include "skin/treelist/TextLayout.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/tests/MarkupTestTarget.h"

using namespace markup;

namespace {

// Items of a run: width w (in characters of 1 pixel), font height h; w = 0
// is a line break (never measured: it got no format, as the builder makes it).
struct Item {
  int w;
  int h = 16;
};

std::shared_ptr<FormattingEntity> MakeRun(const std::vector<Item>& items) {
  auto run = std::make_shared<FormattingEntity>();
  for (const Item& i : items) {
    if (i.w == 0) {
      run->AddChild(std::make_shared<SpecialCharacter>(SpecialCharacter::kLineBreak));
      continue;
    }
    auto s = std::make_shared<SimpleString>();
    EntityFormat f;
    f.height = i.h;
    s->SetFormat(f);
    s->SetText(std::wstring(i.w, L'x'));
    run->AddChild(s);
  }
  return run;
}

// "x,y" of every laid-out entity, line by line ("/" between lines).
std::string Positions(const FormattingEntity& laid) {
  std::string out;
  if (laid.GetChildCount() == 0) return "(none)";
  auto block = laid.GetChild(0);
  for (int l = 0; l < block->GetChildCount(); ++l) {
    if (l) out += " /";
    auto line = block->GetChild(l);
    for (int i = 0; i < line->GetChildCount(); ++i) {
      const POINT p = line->GetChild(i)->GetPosition();
      out += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    }
  }
  return out;
}

TEST(SimpleFormatter, LinesBreakAsTheRunsAndBoundsSay) {
  struct Case {
    const char* what;
    int width;
    int align;
    std::vector<Item> run;
    const char* want;
  };
  const Case cases[] = {
      {"second word starts line 2 at line 1's height", 100, kAlignLeft, {{60}, {50}}, " 0,0 / 0,16"},
      {"words that fit share a line", 100, kAlignLeft, {{60}, {40}}, " 0,0 60,0"},
      {"a wide word after a break leaves one empty line", 100, kAlignLeft, {{30}, {0}, {150}}, " 0,0 / / 0,32"},
      {"two breaks after a text line give one empty line", 100, kAlignLeft, {{30}, {0}, {0}, {20}}, " 0,0 / / 0,32"},
      {"a space that does not fit starts the next line", 100, kAlignLeft, {{95}, {6}, {20}}, " 0,0 / 0,16 6,16"},
      {"centring 51 in 100 starts at 24", 100, kAlignCenter, {{51}}, " 24,0"},
      {"centring 101 in 100 starts at 0", 100, kAlignCenter, {{101}}, " 0,0"},
      {"right alignment of 101 in 100 starts at -1", 100, kAlignRight, {{101}}, " -1,0"},
      {"right alignment of two lines", 100, kAlignRight, {{60}, {50}}, " 40,0 / 50,16"},
      {"the largest descent of the text so far sets the baseline", 200, kAlignLeft, {{10, 24}, {0}, {10, 16}},
       " 0,0 / 0,22"},
      {"smaller entities sit on the line's baseline", 200, kAlignLeft, {{10, 24}, {10, 16}}, " 0,0 10,6"},
      {"bounds of width 0 give every entity its own line", 0, kAlignLeft, {{10}, {10}}, " 0,0 / 0,16"},
      {"a run without entities makes no block", 100, kAlignLeft, {}, "(none)"},
      {"a lone line break makes a block with one empty line", 100, kAlignLeft, {{0}}, ""},
  };
  for (const Case& c : cases) {
    markuptest::FixedTarget target;
    target.charWidth = 1;
    auto formatter = std::make_shared<SimpleFormatter>(c.align, 0);
    FormattingEntity laid(formatter);
    laid.Format(&target, RECT{10, 10, 10 + c.width, 300}, MakeRun(c.run));
    EXPECT_EQ(Positions(laid), c.want) << c.what;
  }
}

TEST(SimpleFormatter, ContainersGoStraightToTheTargetAndLeavesMoveToLines) {
  auto run = MakeRun({{10}});
  auto inner = std::make_shared<FormattingEntity>();
  run->AddChild(inner);
  auto leaf = run->GetChild(0);
  markuptest::FixedTarget target;
  FormattingEntity laid;
  laid.Format(&target, RECT{0, 0, 100, 100}, run);
  ASSERT_EQ(laid.GetChildCount(), 2);  // the block, then the container
  EXPECT_EQ(laid.GetChild(1), inner);
  auto line = laid.GetChild(0)->GetChild(0);
  EXPECT_EQ(leaf->GetParent(), line.get());
  // Formatting again rebuilds the children.
  laid.Format(&target, RECT{0, 0, 100, 100}, MakeRun({}));
  EXPECT_EQ(laid.GetChildCount(), 0);
  // The vertical alignment is kept but moves nothing.
  SimpleFormatter f(1, 2);
  EXPECT_EQ(f.GetVerticalAlignment(), 2);
}

TEST(SimpleFormatter, DrawingAddsTheOriginToEveryPosition) {
  markuptest::FixedTarget target;
  FormattingEntity laid;
  laid.Format(&target, RECT{0, 0, 100, 100}, MakeRun({{60}, {50}}));
  laid.Draw(&target, POINT{5, 7});
  ASSERT_EQ(target.drawn.size(), 2u);
  EXPECT_EQ(target.drawn[1].rect.left, 5);
  EXPECT_EQ(target.drawn[1].rect.top, 23);
  EXPECT_EQ(target.drawn[1].rect.right, 5 + 400);  // 50 characters of 8 pixels
  EXPECT_EQ(target.drawn[1].rect.bottom, 23 + 16);
}

// ---- GDI render target -------------------------------------------------------------

EntityFormat Format(int weight, uint8_t r, uint8_t g, uint8_t b) {
  EntityFormat f;
  f.height = -20;
  f.weight = weight;
  f.face = L"DejaVu Sans";
  f.red = r, f.green = g, f.blue = b;
  return f;
}

int InkedPixels(const skintest::Canvas& c) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const COLORREF p = c.At(x, y);
      if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 3 * 128) ++n;
    }
  return n;
}

TEST(GDIRenderTarget, BoldDrawsHeavierThanNormal) {
  int ink[2];
  for (int bold = 0; bold < 2; ++bold) {
    skintest::Canvas canvas(200, 40);
    GDIRenderTarget target(canvas.dc(), false);
    RECT r{2, 2, 198, 38};
    SIZE size{};
    int descent = 0;
    target.DrawText(&size, L"Marked words", Format(bold ? 700 : 400, 0, 0, 0), r, &descent, 0);
    ink[bold] = InkedPixels(canvas);
  }
  EXPECT_GT(ink[0], 50);
  EXPECT_GT(ink[1], ink[0] * 6 / 5);
}

TEST(GDIRenderTarget, TextTakesTheFormatsColour) {
  skintest::Canvas canvas(200, 40);
  GDIRenderTarget target(canvas.dc(), false);
  RECT r{2, 2, 198, 38};
  target.DrawText(nullptr, L"HHHH", Format(700, 255, 0, 0), r, nullptr, 0);
  int red = 0, other = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const COLORREF p = canvas.At(x, y);
      if (p == RGB(255, 255, 255)) continue;
      // Edges blend red into white: the blue and green parts stay equal and below red.
      if (GetRValue(p) >= 250 && GetGValue(p) == GetBValue(p))
        ++red;
      else
        ++other;
    }
  EXPECT_GT(red, 40);
  EXPECT_EQ(other, 0);
}

TEST(GDIRenderTarget, MeasuringDrawsNothingAndShowsAmpersands) {
  skintest::Canvas canvas(200, 40);
  GDIRenderTarget target(canvas.dc(), false);
  SIZE plain{}, amp{};
  int descent = 0;
  RECT r{0, 0, 0, 0};
  target.DrawText(&plain, L"ab", Format(400, 0, 0, 0), r, &descent, 0x400);
  EXPECT_GT(plain.cx, 0);
  EXPECT_GT(plain.cy, 10);
  EXPECT_GT(descent, 0);
  RECT r2{0, 0, 0, 0};
  target.DrawText(&amp, L"a&b", Format(400, 0, 0, 0), r2, &descent, 0x400);
  EXPECT_GT(amp.cx, plain.cx);  // no prefix processing
  EXPECT_EQ(InkedPixels(canvas), 0);
}

TEST(GDIRenderTarget, AlphaModeKeepsPerPixelAlpha) {
  skintest::Canvas canvas(200, 40, 0x00000000u);
  GDIRenderTarget target(canvas.dc(), true);
  RECT r{2, 2, 198, 38};
  target.DrawText(nullptr, L"HHHH", Format(700, 255, 0, 0), r, nullptr, 0);
  int opaque = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if ((canvas.Raw(x, y) >> 24) == 0xFF) ++opaque;
  EXPECT_GT(opaque, 40);
}

TEST(GDIRenderTarget, FillRectFillsAndWithoutDcDoesNothing) {
  skintest::Canvas canvas(20, 20);
  GDIRenderTarget target(canvas.dc(), false);
  target.FillRect(2, 3, 8, 9, 10, 20, 30);
  EXPECT_EQ(canvas.At(2, 3), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(7, 8), RGB(10, 20, 30));
  EXPECT_EQ(canvas.At(8, 9), RGB(255, 255, 255));
  GDIRenderTarget none(nullptr, false);
  none.FillRect(0, 0, 5, 5, 0, 0, 0);
  SIZE size{1, 1};
  RECT r{0, 0, 0, 0};
  none.DrawText(&size, L"x", EntityFormat(), r, nullptr, 0x400);
  EXPECT_EQ(size.cx, 0);
}

}  // namespace

namespace {

// Sizes come from markup: extreme ones must neither crash nor hang.
TEST(GDIRenderTarget, ExtremeFontSizesAreSurvived) {
  for (int32_t height : {INT32_MAX, INT32_MIN, 100000, -100000, 0}) {
    skintest::Canvas canvas(60, 20);
    GDIRenderTarget target(canvas.dc(), false);
    EntityFormat f;
    f.height = height;
    f.face = L"DejaVu Sans";
    RECT m{0, 0, 0, 0};
    SIZE size{};
    int descent = 0;
    target.DrawText(&size, L"Ag", f, m, &descent, 0x400);
    EXPECT_GE(size.cx, 0) << height;
    RECT r{0, 0, 60, 20};
    target.DrawText(&size, L"Ag", f, r, &descent, 0);
  }
}

}  // namespace
