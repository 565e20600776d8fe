/*
 * Draws text into in-memory canvases through COVTextFormat and COVMultipleTextFormat and judges
 * the result by the pixels that are no longer white. MakeFormat builds a ready format, FindInk
 * measures where its text landed, and Probe stands in for a format where the draw order, fallbacks
 * and deletions matter more than pixels. A single format makes its font on first use and keeps it
 * until told to drop it. The multiple format holds entries by key, each with a text and four
 * format slots, and owns the formats it accepts.
 */
#include "skin/controls/TextFormat.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::Canvas;

// A negative lfHeight asks GDI for a character height instead of a cell height, so Font(30) is
// stored as -30.
LOGFONTW Font(int height) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfWeight = 400;
  wcscpy(lf.lfFaceName, L"DejaVu Sans");
  return lf;
}

// The bounds start inverted so that the first pixel found sets all four. On a blank canvas they
// keep those start values, so check Empty() before doing arithmetic with them.
struct Ink {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int count = 0;
  bool Empty() const { return count == 0; }
};

// Pixels that differ from white, optionally only those of one colour.
Ink FindInk(const Canvas& c, COLORREF only = CLR_INVALID) {
  Ink ink;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      const COLORREF px = c.At(x, y);
      if (px == RGB(255, 255, 255)) continue;
      // With a colour given, the blended pixels at glyph edges are left out too, so the count
      // covers pure pixels alone.
      if (only != CLR_INVALID && px != only) continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      ++ink.count;
    }
  return ink;
}

// The caller owns the result: hold it in a unique_ptr or hand it to SetEntryFormat. The default
// flags are those a new COVTextFormat starts with.
COVTextFormat* MakeFormat(COLORREF color, unsigned flags = 0x8025) {
  auto* f = new COVTextFormat;
  const LOGFONTW lf = Font(14);
  f->SetLogFont(&lf);
  f->SetColor(color);
  f->SetFlags(flags);
  return f;
}

TEST(TextFormat, NewFormatCentresOneLine) {
  COVTextFormat f;
  EXPECT_EQ(f.GetFlags(), 0x8025u);
  EXPECT_EQ(f.GetColor(), 0u);
  EXPECT_EQ(f.GetFont(), nullptr);
  // A null DC and rectangle are refused with 0 before any font is made.
  EXPECT_EQ(f.Draw(nullptr, CString(L"x"), nullptr), 0);
  const LOGFONTW lf = Font(14);
  f.SetLogFont(&lf);
  Canvas canvas(200, 60);
  CDC* dc = CDC::FromHandle(canvas.dc());
  RECT r{0, 0, 200, 60};
  EXPECT_GT(f.Draw(dc, CString(L"Hello"), &r), 0);
  EXPECT_NE(f.GetFont(), nullptr);  // made on first use
  const Ink ink = FindInk(canvas);
  ASSERT_FALSE(ink.Empty());
  // The canvas centre is (100, 30). The vertical tolerance is wider because "Hello" has no
  // descenders, so its ink sits off the middle of the line.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100.0, 3.0);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 30.0, 6.0);
  // The DC's colour and background mode are given back.
  EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
  EXPECT_EQ(GetTextColor(canvas.dc()), RGB(0, 0, 0));
}

TEST(TextFormat, OverlongTextEndsWithDots) {
  std::unique_ptr<COVTextFormat> f(MakeFormat(RGB(0, 0, 0)));
  Canvas canvas(80, 30);
  RECT r{0, 0, 80, 30};
  f->Draw(CDC::FromHandle(canvas.dc()), CString(L"WWWWWWWWWWWWWWWWWWWW"), &r);
  const Ink ink = FindInk(canvas);
  ASSERT_FALSE(ink.Empty());
  EXPECT_LT(ink.right, 80);
  // The last few pixels of ink are the dots: only on the lower part of the line.
  int lowest = 1 << 20;
  // Despite its name, lowest ends as the smallest y, the topmost ink in the last five columns. A
  // cut-off W would leave ink near the top there, while dots stay in the lower half.
  for (int y = 0; y < 30; ++y)
    for (int x = ink.right - 4; x <= ink.right; ++x)
      if (canvas.At(x, y) != RGB(255, 255, 255)) lowest = std::min(lowest, y);
  EXPECT_GT(lowest, ink.top + (ink.bottom - ink.top) / 2);
}

TEST(TextFormat, MarginsNarrowTheCallersRectangle) {
  // Left alignment makes the shift visible: with equal margins of 4, centred text would stay
  // around x = 50 and prove nothing.
  std::unique_ptr<COVTextFormat> f(MakeFormat(RGB(0, 0, 0), 0x24 /* DT_SINGLELINE | DT_VCENTER */));
  f->SetMargins(4, 0, 4, 0);
  EXPECT_EQ(f->GetMargins()->left, 4);
  Canvas a(100, 20), b(100, 20);
  RECT r{0, 0, 100, 20};
  f->Draw(CDC::FromHandle(a.dc()), CString(L"Abc"), &r);
  // Draw writes the narrowed rectangle back to the caller: 0 + 4 = 4 on the left and 100 - 4 = 96
  // on the right. Reusing the same RECT for a second draw would narrow it again.
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.right, 96);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 20);
  // The same as drawing left-aligned into the narrowed rectangle.
  std::unique_ptr<COVTextFormat> plain(MakeFormat(RGB(0, 0, 0), 0x24));
  RECT narrowed{4, 0, 96, 20};
  plain->Draw(CDC::FromHandle(b.dc()), CString(L"Abc"), &narrowed);
  const Ink ia = FindInk(a), ib = FindInk(b);
  EXPECT_GE(ia.left, 4);
  EXPECT_EQ(ia.left, ib.left);
  EXPECT_EQ(ia.count, ib.count);
}

// SetLogFont replaces the stored description but not a CFont that exists already. CopyFrom makes a
// separate CFont when the source has one, and leaves the copy without one when the source has
// none.
TEST(TextFormat, SetLogFontKeepsAFontAlreadyMadeAndCopyFromMakesItsOwn) {
  std::unique_ptr<COVTextFormat> f(MakeFormat(RGB(1, 2, 3)));
  f->SetMargins(1, 2, 3, 4);
  ASSERT_TRUE(f->CreateFont());
  CFont* made = f->GetFont();
  const LOGFONTW bigger = Font(30);
  f->SetLogFont(&bigger);
  EXPECT_EQ(f->GetFont(), made);
  COVTextFormat copy;
  copy.CopyFrom(*f);
  EXPECT_NE(copy.GetFont(), nullptr);
  EXPECT_NE(copy.GetFont(), made);
  // The copy carries the newer description, -30, although the source's live font was made from
  // -14.
  EXPECT_EQ(copy.GetLogFont().lfHeight, -30);
  EXPECT_EQ(copy.GetColor(), RGB(1, 2, 3));
  EXPECT_EQ(copy.GetMargins()->bottom, 4);
  EXPECT_EQ(copy.GetFlags(), 0x8025u);
  COVTextFormat fresh, copyOfFresh;
  copyOfFresh.CopyFrom(fresh);
  EXPECT_EQ(copyOfFresh.GetFont(), nullptr);
  std::unique_ptr<IOVTextFormat> clone(f->Clone());
  auto* c = dynamic_cast<COVTextFormat*>(clone.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetColor(), RGB(1, 2, 3));
  f->DeleteFont();
  EXPECT_EQ(f->GetFont(), nullptr);
}

// A format that counts its deletions and records its draws.
int g_deleted = 0;
std::vector<int> g_drawn;
class Probe : public IOVTextFormat {
 public:
  explicit Probe(int id) : id_(id) {}
  ~Probe() override { ++g_deleted; }
  int Draw(CDC*, const CString&, RECT* rect) override {
    g_drawn.push_back(id_);
    last = *rect;
    // Moving the left edge by 50 would shift later entries if DrawEntries passed one rectangle on
    // to all of them.
    rect->left += 50;  // a format may change its copy only
    return 1;
  }
  // A clone's id is 100 higher, so a test can tell it from its source.
  IOVTextFormat* Clone() override { return new Probe(id_ + 100); }
  int id_;
  RECT last{};
};

// A refused format stays with the caller, hence the delete below, and a refusal creates no entry.
// Slots run from 0 to 3.
TEST(MultipleTextFormat, SlotFallbackAndOrder) {
  g_drawn.clear();
  COVMultipleTextFormat m;
  EXPECT_FALSE(m.SetEntryFormat(1, 0, nullptr));
  Probe* refused = new Probe(99);
  EXPECT_FALSE(m.SetEntryFormat(1, 4, refused));
  EXPECT_FALSE(m.SetEntryFormat(1, -1, refused));
  delete refused;
  EXPECT_TRUE(m.Entries().empty());
  EXPECT_FALSE(m.SetEntryText(1, nullptr));
  ASSERT_TRUE(m.SetEntryFormat(3, 0, new Probe(30)));
  ASSERT_TRUE(m.SetEntryFormat(3, 1, new Probe(31)));
  ASSERT_TRUE(m.SetEntryFormat(1, 0, new Probe(10)));
  ASSERT_TRUE(m.SetEntryFormat(1, 2, new Probe(12)));
  const CString text(L"later");
  ASSERT_TRUE(m.SetEntryText(5, &text));  // an entry without formats: skipped
  ASSERT_TRUE(m.SetEntryFormat(7, 3, new Probe(73)));  // no slot 0: skipped unless slot 3
  Canvas canvas(10, 10);
  CDC* dc = CDC::FromHandle(canvas.dc());
  RECT r{0, 0, 100, 20};
  struct Case {
    int slot;
    std::vector<int> want;
  };
  // An entry whose wanted slot is empty falls back to its slot 0. For slot 1, entry 1 has no such
  // format and draws 10, while entry 3 draws 31. Slots 4 and -1 act like slot 0. Entries are drawn
  // by rising key, although key 3 was added first.
  const Case cases[] = {{0, {10, 30}}, {1, {10, 31}}, {2, {12, 30}}, {3, {10, 30, 73}}, {4, {10, 30}}, {-1, {10, 30}}};
  for (const Case& c : cases) {
    g_drawn.clear();
    EXPECT_TRUE(m.DrawEntries(dc, &r, c.slot));
    EXPECT_EQ(g_drawn, c.want) << c.slot;
  }
  EXPECT_EQ(r.left, 0);  // each entry drew into its own copy
  EXPECT_FALSE(m.DrawEntries(nullptr, &r, 0));
  EXPECT_FALSE(m.DrawEntries(dc, nullptr, 0));
}

// Both entries draw the same full blocks in the same place. Key 3 is added first yet painted last,
// so its blue covers all the red of key 1. Slot 2 is empty in both, so slot 0 is used.
TEST(MultipleTextFormat, LaterKeysDrawOnTop) {
  COVMultipleTextFormat m;
  const CString block(L"\u2588\u2588");
  m.SetEntryText(3, &block);
  m.SetEntryText(1, &block);
  m.SetEntryFormat(3, 0, MakeFormat(RGB(0, 0, 255)));
  m.SetEntryFormat(1, 0, MakeFormat(RGB(255, 0, 0)));
  Canvas canvas(60, 30);
  RECT r{0, 0, 60, 30};
  ASSERT_TRUE(m.DrawEntries(CDC::FromHandle(canvas.dc()), &r, 2));
  EXPECT_GT(FindInk(canvas, RGB(0, 0, 255)).count, 20);
  EXPECT_EQ(FindInk(canvas, RGB(255, 0, 0)).count, 0);
}

// Replacing a slot deletes the old format at once, which gives the first count of 1. The inner
// scope then destroys the clone and the source, each with one probe, before the final count.
TEST(MultipleTextFormat, ReplacingDeletesAndCloneSharesNothing) {
  g_deleted = 0;
  {
    COVMultipleTextFormat m;
    m.SetEntryFormat(2, 1, new Probe(1));
    m.SetEntryFormat(2, 1, new Probe(2));
    EXPECT_EQ(g_deleted, 1);
    const CString text(L"caption");
    m.SetEntryText(2, &text);
    const CString other(L"again");
    m.SetEntryText(2, &other);
    EXPECT_EQ(CString(m.Entries().at(2)->text), CString(L"again"));
    std::unique_ptr<IOVMultipleTextFormat> clone(m.Clone());
    auto* c = dynamic_cast<COVMultipleTextFormat*>(clone.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Entries().size(), 1u);
    const COVTextFormatEntry* e = c->Entries().at(2);
    EXPECT_EQ(CString(e->text), CString(L"again"));
    EXPECT_EQ(e->formats[0], nullptr);
    ASSERT_NE(e->formats[1], nullptr);
    EXPECT_NE(e->formats[1], m.Entries().at(2)->formats[1]);
    // 102 is 2 + 100: the probe's own Clone made it, and the empty slot 0 stayed null.
    EXPECT_EQ(static_cast<Probe*>(e->formats[1])->id_, 102);
  }
  EXPECT_EQ(g_deleted, 3);  // the replaced one, the source's and the clone's
}

}  // namespace
