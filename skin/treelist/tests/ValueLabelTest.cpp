/*
 * Checks how a list of value and label pairs turns a number text into display text and reads typed
 * text back. FormatForDisplay and ParseFromDisplay change the string in place and report success
 * by their result, so the cases compare both the flag and the text; a refused text must come back
 * unchanged. OffMax supplies a format that several tests take as it is or alter first. The last
 * test drives FormatOneDouble directly and then shows that FormatForDisplay refuses a bad format
 * too.
 */
#include <gtest/gtest.h>

#include <string>

#include "skin/treelist/ValueLabel.h"

namespace {

// Two items share the value 100, so the tests can tell which label is shown for it, while either
// label still reads back as 100.
COVEditValueFormat OffMax() {
  COVEditValueFormat f;
  f.items = {{0, L"Off"}, {100, L"Max"}, {100, L"Second"}};
  f.displayTemplate = L"<STR> (<VAL>)";
  f.valueFormat = L"%g";
  return f;
}

TEST(SkinValueLabel, FormatForDisplayShowsLabelsOfExactValues) {
  const COVEditValueFormat f = OffMax();
  struct Case {
    const wchar_t* in;
    bool ok;
    const wchar_t* out;
  } cases[] = {
      {L"0", true, L"Off (0)"},
      {L"100", true, L"Max (100)"},  // the first item of the value wins
      {L"  100.0", true, L"Max (100)"},
      {L"50", false, L"50"},
      {L"0.0001", false, L"0.0001"},
      {L"Off", false, L"Off"},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    std::wstring text = c.in;
    EXPECT_EQ(f.FormatForDisplay(text), c.ok) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(SkinValueLabel, TemplateRepeatsPlaceholders) {
  COVEditValueFormat f = OffMax();
  f.displayTemplate = L"<VAL>/<STR>/<VAL>";
  f.valueFormat = L"%.1f";
  std::wstring text = L"0";
  ASSERT_TRUE(f.FormatForDisplay(text));
  EXPECT_EQ(text, L"0.0/Off/0.0");
}

TEST(SkinValueLabel, ParseFromDisplayReadsNumbersAndLabels) {
  const COVEditValueFormat f = OffMax();
  struct Case {
    const wchar_t* in;
    bool ok;
    const wchar_t* out;
  } cases[] = {
      {L"off", true, L"0"},
      {L"MAX (100)", true, L"100"},
      {L"Off (0)", true, L"0"},
      {L"50", true, L"50"},
      {L"12dB", true, L"12"},
      {L"  second", true, L"100"},
      {L"loud", false, L"loud"},
      {L"", false, L""},
      {L"   ", false, L"   "},
  };
  for (const Case& c : cases) {
    std::wstring text = c.in;
    EXPECT_EQ(f.ParseFromDisplay(text), c.ok) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// German labels are typed in any case: "LEISE" and "Größte" find their
// items, "Grösste" names none.
TEST(SkinValueLabel, LabelsInUmlautsAreReadInAnyCase) {
  COVEditValueFormat f;
  // The Greek item shows that case folding goes beyond Latin letters, the accented one included.
  f.items = {{-20, L"Leise"}, {0, L"Übersteuert"}, {12, L"Größte"}, {6, L"Ωμέγα"}};
  f.valueFormat = L"%g";
  struct Case {
    const wchar_t* in;
    bool ok;
    const wchar_t* out;
  } cases[] = {
      {L"LEISE", true, L"-20"},   {L"übersteuert", true, L"0"}, {L"GRÖßTE", true, L"12"},
      {L"ΩΜΈΓΑ", true, L"6"},     {L"Grösste", false, L"Grösste"},
  };
  for (const Case& c : cases) {
    std::wstring text = c.in;
    EXPECT_EQ(f.ParseFromDisplay(text), c.ok) << c.in;
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(SkinValueLabel, LongWordsAreReadWhole) {
  // A label longer than any fixed word buffer still matches.
  COVEditValueFormat f = OffMax();
  const std::wstring label(700, L'x');
  f.items.push_back({7, label});
  std::wstring text = label + L" tail";
  ASSERT_TRUE(f.ParseFromDisplay(text));
  EXPECT_EQ(text, L"7");
  // One character short of the label: the beginning of a label must not count as the label.
  text = std::wstring(699, L'x');
  EXPECT_FALSE(f.ParseFromDisplay(text));
}

TEST(SkinValueLabel, FormatsFromTheSkinAreChecked) {
  struct Case {
    const wchar_t* format;
    bool ok;
    const wchar_t* out;
  } cases[] = {
      {L"%g", true, L"2.5"},
      {L"%.2f", true, L"2.50"},
      {L"%+08.3lf dB", true, L"+002.500 dB"},
      {L"100%% at %e", true, L"100% at 2.500000e+00"},
      {L"%s", false, L"-"},
      {L"%d", false, L"-"},
      {L"%f %f", false, L"-"},
      {L"%*f", false, L"-"},
      {L"%n", false, L"-"},
      {L"plain", false, L"-"},
      {L"%", false, L"-"},
      {L"%600f", false, L"-"},  // longer than the bound
  };
  for (const Case& c : cases) {
    // The dash shows that a refused format leaves the output alone.
    std::wstring out = L"-";
    EXPECT_EQ(FormatOneDouble(c.format, 2.5, &out), c.ok) << c.format;
    EXPECT_EQ(out, c.out) << c.format;
  }
  COVEditValueFormat f = OffMax();
  f.valueFormat = L"%s";
  std::wstring text = L"0";
  EXPECT_FALSE(f.FormatForDisplay(text));
  EXPECT_EQ(text, L"0");
}

}  // namespace
