#include "skin/treelist/MarkupText.h"

#include <gtest/gtest.h>

#include "platform/win32/gdi/WinGdi.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

TEST(MarkupText, TagsAreDroppedAndEntitiesResolved) {
  struct Case {
    const wchar_t* markup;
    const wchar_t* plain;
  };
  const Case cases[] = {
      {L"plain", L"plain"},
      {L"<b>bold</b> and <i>it</i>", L"bold and it"},
      {L"one<br>two<BR/>three", L"one\ntwo\nthree"},
      {L"a &lt;b&gt; &amp; c", L"a <b> & c"},
      {L"fish & chips", L"fish & chips"},
      {L"cut <unclosed", L"cut "},
      {L"<font color=\"#ff0000\">red</font>", L"red"},
  };
  for (const Case& c : cases) {
    COVMarkupTextDocument doc;
    doc.SetText(CString(c.markup), 0xFFFFFFFF, nullptr);
    EXPECT_EQ(doc.GetPlainText(), c.plain) << c.markup;
  }
}

TEST(MarkupText, DrawsIntoTheRectangleOnly) {
  skintest::Canvas canvas(80, 40, 0xFFFFFFFFu);
  auto font = std::make_shared<LOGFONTW>();
  font->lfHeight = -14;
  wcscpy(font->lfFaceName, L"DejaVu Sans");
  COVMarkupTextDocument doc;
  doc.SetText(CString(L"<b>Hi</b>"), DT_SINGLELINE, font);
  doc.Draw(CDC::FromHandle(canvas.dc()), RECT{40, 0, 80, 20});
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x)
      if ((canvas.Raw(x, y) & 0xFFFFFF) != 0xFFFFFF) (x >= 40 && y < 20 ? inside : outside)++;
  EXPECT_GT(inside, 5);
  EXPECT_EQ(outside, 0);
}

}  // namespace
