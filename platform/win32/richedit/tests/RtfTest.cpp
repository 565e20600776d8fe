// The RTF reader and writer of the rich edit on their own.

#include <gtest/gtest.h>

#include "platform/win32/richedit/detail/Format.h"

namespace {

using sonvera::richedit::detail::Format;
using sonvera::richedit::detail::ReadRtf;
using sonvera::richedit::detail::StyledText;
using sonvera::richedit::detail::WriteRtf;

// Feeds literal RTF strings to ReadRtf and checks the text and the per-character formats that come
// out, then sends a styled text through WriteRtf and back. Formats run parallel to the text, so
// formats[i] describes text[i], and the tests pick characters by index. A default Format is the
// base in each read, so whatever the RTF leaves unsaid is expected to keep its values.
TEST(ReRtf, ReadsTextAndBasicProperties) {
  struct Case {
    const char* rtf;
    const wchar_t* text;
    int probe;        // a character to look at
    DWORD effects;    // its CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT
    // RTF gives \fs in half-points and a twip is 1/20 point, so \fs40 is 20 points, or 400 twips.
    LONG twips;       // 0: the base size
  } cases[] = {
      {"{\\rtf1 hello}", L"hello", 0, 0, 0},
      {"{\\rtf1 a\\b b\\b0 c}", L"abc", 1, CFE_BOLD, 0},
      {"{\\rtf1 a{\\i b}c}", L"abc", 2, 0, 0},
      {"{\\rtf1 a{\\i b}c}", L"abc", 1, CFE_ITALIC, 0},
      {"{\\rtf1 \\ul x\\ulnone y}", L"xy", 0, CFE_UNDERLINE, 0},
      {"{\\rtf1 \\strike x}", L"x", 0, CFE_STRIKEOUT, 0},
      {"{\\rtf1 \\fs40 big}", L"big", 0, 0, 400},
      {"{\\rtf1 one\\par two\\line three}", L"one\rtwo\rthree", 4, 0, 0},
      {"{\\rtf1 \\'fc\\u8364?x}", L"\u00fc\u20acx", 2, 0, 0},
      {"{\\rtf1 \\{\\}\\\\}", L"{}\\", 0, 0, 0},
      {"{\\rtf1{\\*\\unknown skipped}{\\info{\\title t}}shown}", L"shown", 0, 0, 0},
      {"{\\rtf1\\b bold\\plain plain}", L"boldplain", 4, 0, 0},
  };
  Format base;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rtf);
    StyledText out;
    ASSERT_TRUE(ReadRtf(c.rtf, base, &out));
    EXPECT_EQ(out.text, c.text);
    // Stops here on a mismatch, because the probe below indexes formats without a bounds check.
    ASSERT_EQ(out.formats.size(), out.text.size());
    const Format& f = out.formats[static_cast<size_t>(c.probe)];
    EXPECT_EQ(f.effects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT), c.effects);
    EXPECT_EQ(f.twips, c.twips ? c.twips : base.twips);
  }
}

TEST(ReRtf, TablesGiveFacesAndColours) {
  // The empty first entry of the colour table makes index 0 the automatic colour, so \cf1 is red
  // and \highlight2 is blue.
  const char* rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fswiss Courier New;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
      "\\f1 mono \\cf1 red\\cf0  auto \\highlight2 marked}";
  StyledText out;
  ASSERT_TRUE(ReadRtf(rtf, Format{}, &out));
  // One space after a control word only ends it, so of the two after \cf0 one stays in the text.
  // That puts "red" at 5, "auto" at 9 and "marked" at 14.
  EXPECT_EQ(out.text, L"mono red auto marked");
  EXPECT_EQ(out.formats[0].face, L"Courier New");
  EXPECT_FALSE(out.formats[5].effects & CFE_AUTOCOLOR);
  EXPECT_EQ(out.formats[5].color, RGB(255, 0, 0));
  EXPECT_TRUE(out.formats[10].effects & CFE_AUTOCOLOR);
  EXPECT_FALSE(out.formats[15].effects & CFE_AUTOBACKCOLOR);
  EXPECT_EQ(out.formats[15].back, RGB(0, 0, 255));
}

TEST(ReRtf, RejectsWhatIsNotRtf) {
  StyledText out;
  for (const char* bad : {"", "plain", "{\\rtf1 open", "{\\rtf1 {a}", "{rtf1 a}"}) EXPECT_FALSE(ReadRtf(bad, Format{}, &out)) << bad;
}

TEST(ReRtf, WriterOutputReadsBackTheSame) {
  StyledText in;
  // With 16-bit wchar_t this is 14 units, the emoji taking 10 and 11. The pattern below makes unit
  // 10 plain and unit 11 red, so the surrogate pair must survive a format change in its middle.
  in.text = L"A{b}\\ c\r\u00e4\u20ac\U0001F600\tz";
  Format plain, bold, red, sized;
  bold.effects |= CFE_BOLD;
  red.effects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
  red.color = RGB(1, 2, 3);
  red.face = L"DejaVu Sans";
  sized.twips = 360;
  sized.effects |= CFE_UNDERLINE | CFE_ITALIC | CFE_STRIKEOUT;
  sized.effects &= ~static_cast<DWORD>(CFE_AUTOBACKCOLOR);
  sized.back = RGB(9, 8, 7);
  const Format* pattern[] = {&plain, &bold, &bold, &bold, &red, &red, &plain, &sized, &sized, &sized, &plain, &red};
  for (size_t i = 0; i < in.text.size(); ++i) in.formats.push_back(*pattern[i % 12]);
  std::string rtf = WriteRtf(in);
  // Read as unsigned, since a signed char above 0x7F would be negative and pass.
  for (unsigned char ch : rtf) EXPECT_LT(ch, 0x80) << "RTF is 7-bit";
  StyledText back;
  ASSERT_TRUE(ReadRtf(rtf, Format{}, &back)) << rtf;
  EXPECT_EQ(back.text, in.text);
  ASSERT_EQ(back.formats.size(), in.formats.size());
  for (size_t i = 0; i < in.formats.size(); ++i) {
    const Format& a = in.formats[i];
    const Format& b = back.formats[i];
    EXPECT_EQ(a.face, b.face) << i;
    EXPECT_EQ(a.twips, b.twips) << i;
    // CFE_PROTECTED is masked on the input side only, so it must not come back from the RTF.
    EXPECT_EQ(a.effects & ~static_cast<DWORD>(CFE_PROTECTED), b.effects) << i;
    // A colour counts only while its automatic flag is clear, so it is compared only then.
    if (!(a.effects & CFE_AUTOCOLOR)) {
      EXPECT_EQ(a.color, b.color) << i;
    }
    if (!(a.effects & CFE_AUTOBACKCOLOR)) {
      EXPECT_EQ(a.back, b.back) << i;
    }
  }
}

}  // namespace
