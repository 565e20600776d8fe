/*
 * Drives COVMarkupTextDocument from text to pixels. A text enters through SetText, which takes a
 * plain caption, or Parse, which takes markup; GetRun then exposes the parsed content. Surface
 * draws the document on a small canvas and reports where ink landed, so alignment and line breaks
 * are judged from pixels rather than from layout fields. The order of calls matters: the laid-out
 * entity comes into being at the first draw with a device context and stays until a new text is
 * set, so tests that need it must draw first.
 */
#include "skin/treelist/MarkupText.h"

#include <gtest/gtest.h>

#include <cwchar>

#include "platform/win32/gdi/WinGdi.h"
#include "skin/controls/ControlRC.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/GraphicalEntities.h"

namespace {

// A negative lfHeight asks GDI for a character height rather than a cell height. make_shared
// zero-initialises the structure, so the fields not set here keep GDI's defaults.
std::shared_ptr<LOGFONTW> Font(LONG height = -14) {
  auto font = std::make_shared<LOGFONTW>();
  font->lfHeight = height;
  wcscpy(font->lfFaceName, L"DejaVu Sans");
  return font;
}

// The control context has the canvas's device context just between BeginDraw and EndDraw, so a
// document must be drawn inside that pair.
struct Surface {
  explicit Surface(int w = 120, int h = 40) : canvas(w, h) { rc.SetFlags(OVRC_FLAG_DIRECT); }
  void Draw(COVMarkupTextDocument& doc, const RECT& bounds) {
    rc.BeginDraw(CDC::FromHandle(canvas.dc()));
    doc.Draw(&rc, bounds);
    rc.EndDraw();
  }
  // The inked columns and rows: left, top, right, bottom (exclusive); all 0 when blank.
  RECT Ink() const {
    // Starts inside out, with left and top at the far edges, so the first inked pixel sets the
    // four sides. A single pixel at 5, 3 gives 5, 3, 6, 4.
    RECT r{canvas.width(), canvas.height(), 0, 0};
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        if ((canvas.Raw(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    // An inked pixel makes right at least 1, so 0 here can mean nothing but a blank canvas.
    return r.right == 0 ? RECT{0, 0, 0, 0} : r;
  }
  skintest::Canvas canvas;
  COVControlRC rc;
};

// Joins the SimpleString children directly under the run; text nested deeper or held by another
// entity type is skipped. "(none)" tells a missing run from an empty one.
std::wstring RunText(const COVMarkupTextDocument& doc) {
  std::wstring out;
  auto run = doc.GetRun();
  if (!run) return L"(none)";
  for (int i = 0; i < run->GetChildCount(); ++i)
    if (auto s = std::dynamic_pointer_cast<markup::SimpleString>(run->GetChild(i))) out += s->GetText();
  return out;
}

TEST(MarkupText, APlainTextWithAnAmpersandIsShownCentred) {
  COVMarkupTextDocument doc;
  ASSERT_EQ(doc.SetText(CString(L"A & B"), DT_CENTER, Font()), 0);
  EXPECT_EQ(RunText(doc), L"A & B");
  Surface s(120, 30);
  s.Draw(doc, RECT{0, 0, 120, 30});
  const RECT ink = s.Ink();
  ASSERT_GT(ink.right, ink.left);
  // Compares the two margins with a little slack for glyph side bearings: ink from 40 to 82 leaves
  // 40 and 38, a difference of 2, which passes.
  EXPECT_LE(std::abs(ink.left - (120 - ink.right)), 3) << ink.left << " " << ink.right;
}

TEST(MarkupText, AlignmentFlagsPlaceTheLine) {
  struct Case {
    unsigned flags;
    int side;  // -1 left, 0 centre, 1 right
  };
  // The last case expects DT_CENTER joined with DT_BOTTOM to land on the left, so testing the
  // DT_CENTER bit by itself would not satisfy it.
  const Case cases[] = {{0, -1}, {DT_CENTER, 0}, {DT_RIGHT, 1}, {DT_CENTER | DT_BOTTOM, -1}};
  for (const Case& c : cases) {
    COVMarkupTextDocument doc;
    ASSERT_EQ(doc.SetText(CString(L"Hi"), c.flags, Font()), 0);
    Surface s(120, 30);
    // The bounds start at 10 and end at 110 on a canvas 120 wide, so an implementation that
    // ignored their origin would fail. The margins below are measured from these edges.
    s.Draw(doc, RECT{10, 0, 110, 30});
    const RECT ink = s.Ink();
    const int left = ink.left - 10, right = 110 - ink.right;
    if (c.side < 0) {
      EXPECT_LE(left, 2) << c.flags;
    } else if (c.side > 0) {
      EXPECT_LE(right, 3) << c.flags;
    } else {
      EXPECT_LE(std::abs(left - right), 3) << c.flags;
    }
  }
}

// Markup characters in a caption are text: nothing breaks and no element
// (no link) comes out of it.
TEST(MarkupText, CaptionsWithMarkupCharactersAreShownAsWritten) {
  // Put into markup unescaped, the third caption would close the text block and add a link, and
  // the second would turn bold.
  const wchar_t* captions[] = {L"1 < 2", L"<b>bold</b>", L"x</textblock><hyperlink NavigateURL=\"http://a/\"/>",
                               L"&lt; \"q\" >"};
  for (const wchar_t* caption : captions) {
    COVMarkupTextDocument doc;
    ASSERT_EQ(doc.SetText(CString(caption), 0, Font()), 0) << caption;
    EXPECT_EQ(RunText(doc), caption);
    auto run = doc.GetRun();
    for (int i = 0; i < run->GetChildCount(); ++i)
      EXPECT_EQ(std::dynamic_pointer_cast<markup::HyperLink>(run->GetChild(i)), nullptr) << caption;
  }
}

TEST(MarkupText, ABadDocumentKeepsThePreviousTextAndReportsIt) {
  COVMarkupTextDocument doc;
  // Parse returns 1 for a document it rejects and 0 for one it accepts; here the closing tag is
  // absent.
  EXPECT_EQ(doc.Parse(L"<textblock>broken"), 1);
  EXPECT_EQ(doc.GetRun(), nullptr);  // nothing for the first text
  Surface blank;
  blank.Draw(doc, RECT{0, 0, 120, 40});
  EXPECT_EQ(blank.Ink().right, 0);

  ASSERT_EQ(doc.Parse(L"<textblock fontfamily=\"DejaVu Sans\">Old &amp; text</textblock>"), 0);
  EXPECT_EQ(RunText(doc), L"Old &amp; text");  // ampersands are taken literally
  Surface first;
  first.Draw(doc, RECT{0, 0, 120, 40});
  const RECT before = first.Ink();
  ASSERT_GT(before.right, 0);
  const auto run = doc.GetRun();

  EXPECT_EQ(doc.Parse(L"<textblock>new <bold>text</textblock>"), 1);
  EXPECT_EQ(doc.SetText(CString(L"new"), 0, Font()), 0);
  EXPECT_EQ(doc.Parse(L""), 1);
  // "new" comes from the SetText above, so this shows that the empty document after it was refused
  // without clearing the text.
  EXPECT_EQ(RunText(doc), L"new");
  ASSERT_EQ(doc.Parse(L"<textblock fontfamily=\"DejaVu Sans\">Old &amp; text</textblock>"), 0);
  EXPECT_EQ(doc.Parse(L"<textblock><linebreak></textblock>"), 1);
  // The same markup parsed again builds a new run. The old one is still held here, so its address
  // cannot have been reused and the comparison is meaningful.
  EXPECT_NE(doc.GetRun(), run);
  EXPECT_EQ(RunText(doc), L"Old &amp; text");
  Surface again;
  again.Draw(doc, RECT{0, 0, 120, 40});
  const RECT after = again.Ink();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
}

TEST(MarkupText, TheLayoutIsKeptUntilTheNextText) {
  COVMarkupTextDocument doc;
  ASSERT_EQ(doc.SetText(CString(L"one two three four"), 0, Font()), 0);
  Surface wide(300, 80);
  wide.Draw(doc, RECT{0, 0, 300, 80});
  const auto laid = doc.GetLaidOutEntity();
  ASSERT_NE(laid, nullptr);
  Surface narrow(300, 80);
  // A width of 40 would break the text, but the layout made for 300 is reused, so changed bounds
  // alone do not cause a new one.
  narrow.Draw(doc, RECT{0, 0, 40, 80});
  EXPECT_EQ(doc.GetLaidOutEntity(), laid);
  EXPECT_EQ(narrow.Ink().bottom, wide.Ink().bottom);  // still one line
  // Setting an identical text still discards the layout; there is no shortcut for equal strings.
  ASSERT_EQ(doc.SetText(CString(L"one two three four"), 0, Font()), 0);
  EXPECT_FALSE(doc.IsLayoutValid());
  Surface relaid(300, 80);
  relaid.Draw(doc, RECT{0, 0, 40, 80});
  EXPECT_GT(relaid.Ink().bottom, wide.Ink().bottom + 10);  // now broken into lines
}

TEST(MarkupText, ASurfaceWithoutDeviceContextDrawsNothing) {
  COVMarkupTextDocument doc(7);
  EXPECT_EQ(doc.GetContext(), 7);
  ASSERT_EQ(doc.SetText(CString(L"Hi"), 0, Font()), 0);
  COVControlRC rc;
  rc.SetFlags(OVRC_FLAG_DIRECT);  // outside a drawing pass: no device context
  // Neither this draw nor the one with a null context may leave a layout behind, or the later real
  // draw would reuse one made without a device context.
  doc.Draw(&rc, RECT{0, 0, 50, 20});
  doc.Draw(nullptr, RECT{0, 0, 50, 20});
  EXPECT_FALSE(doc.IsLayoutValid());
  EXPECT_EQ(doc.GetLaidOutEntity(), nullptr);
  Surface s;
  s.Draw(doc, RECT{0, 0, 50, 20});
  EXPECT_TRUE(doc.IsLayoutValid());
  EXPECT_GT(s.Ink().right, 0);
}

TEST(MarkupText, LayoutEntityKeepsTheSourcesAlignment) {
  COVMarkupTextDocument doc;
  ASSERT_EQ(doc.Parse(L"<textblock textalignment=\"right\">a</textblock>"), 0);
  auto laid = std::dynamic_pointer_cast<markup::FormattingEntity>(
      COVMarkupTextDocument::LayoutEntity(nullptr, doc.GetRun(), RECT{0, 0, 10, 10}));
  ASSERT_NE(laid, nullptr);
  EXPECT_EQ(laid->GetFormatter()->GetHorizontalAlignment(), 2);
  EXPECT_EQ(COVMarkupTextDocument::LayoutEntity(nullptr, nullptr, RECT{}), nullptr);
  // A formatting entity with nothing inside gives null just as a null entity does, while the plain
  // string below, which has no formatter around it, is still laid out.
  auto bare = std::make_shared<markup::FormattingEntity>(nullptr);
  EXPECT_EQ(COVMarkupTextDocument::LayoutEntity(nullptr, bare, RECT{}), nullptr);
  auto leaf = std::make_shared<markup::SimpleString>();
  EXPECT_NE(COVMarkupTextDocument::LayoutEntity(nullptr, leaf, RECT{}), nullptr);
}

TEST(MarkupText, MarkupLinksAnswerClicksInTheLaidOutText) {
  COVMarkupTextDocument doc;
  ASSERT_EQ(doc.Parse(L"<textblock fontfamily=\"DejaVu Sans\"><hyperlink NavigateURL=\"https://example.org/\" "
                      L"Content=\"Go\"/></textblock>"),
            0);
  Surface s;
  s.Draw(doc, RECT{0, 0, 120, 40});
  struct Listener : markup::IGraphicalEntityActionEventListener {
    void OnHover(const markup::HoverEvent&) override {}
    void OnAction(const markup::ActionEvent& e) override { urls.push_back(e.url); }
    std::vector<std::wstring> urls;
  } listener;
  auto laid = doc.GetLaidOutEntity();
  laid->AddListener(&listener);
  // The event enters at the laid-out root, where the listener also sits, so the link's action has
  // to travel up from the child to be heard.
  laid->OnMouse(markup::MouseEvent{2, 5, 0});
  ASSERT_EQ(listener.urls.size(), 1u);
  EXPECT_EQ(listener.urls[0], L"https://example.org/");
  // The link is drawn in its own colour: blue, no red.
  int blue = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const COLORREF p = s.canvas.At(x, y);
      // White background fails the red limit, and so do pale antialiased edges; what remains is
      // the solid core of the strokes.
      if (GetBValue(p) > 200 && GetRValue(p) < 60 && GetGValue(p) < 60) ++blue;
    }
  EXPECT_GT(blue, 5);
}

}  // namespace
