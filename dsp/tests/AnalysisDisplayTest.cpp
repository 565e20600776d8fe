// The analysis views' values: margins, note names, frequency labels and the
// level-to-pixel mapping, with a 440 Hz tone's spectrum as the known signal.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/AnalysisDisplay.h"
#include "dsp/Fft.h"

namespace {

// The string is built before out goes out of scope, so the result does not depend on the local
// buffer.
std::string Note(const char* text) {
  char out[16];
  return NoteNameForSemitone(text, out, sizeof out);
}

TEST(DspAnalysisDisplay, NoteNameTable) {
  struct Row { const char* text; const char* name; };
  // Semitones count from A5 = 0, so adding 69 gives the note number from C0: 71 becomes 140 = 11 x
  // 12 + 8, G11#. The lookup needs the trailing dot, which is why "0." has a name and "0" stays as
  // it is.
  const Row rows[] = {{"-87.", "  "}, {"-70.", "  "}, {"-69.", "C0"},   {"-68.", "C0#"}, {"-67.", "D0"},
                      {"-60.", "A0"}, {"-59.", "A0#"}, {"-58.", "B0"},  {"-57.", "C1"},  {"-12.", "A4"},
                      {"0.", "A5"},   {"3.", "C6"},    {"71.", "G11#"}, {"72.", "A11"},
                      // not in the table: kept as formatted
                      {"73.", "73."}, {"-88.", "-88."}, {"1.5", "1.5"}, {"0", "0"}, {"", ""}};
  for (const Row& r : rows) EXPECT_EQ(Note(r.text), r.name) << r.text;
}

TEST(DspAnalysisDisplay, NoteOfAToneFoundInItsSpectrum) {
  const int n = 8192;
  const double fs = 44100.0;
  std::vector<float> buffer(n + 2, 0.0f);
  for (int i = 0; i < n; ++i) buffer[i] = static_cast<float>(10000.0 * std::sin(2.0 * M_PI * 440.0 * i / fs));
  MagnitudeSpectrum(buffer.data(), n);
  // The search starts at bin 1 to leave out the constant part.
  int peak = 1;
  for (int k = 1; k <= n / 2; ++k)
    if (buffer[k] > buffer[peak]) peak = k;
  const double hertz = peak * fs / n;
  // Bins are 5.38 Hz apart and 440 Hz falls at 81.73, between two of them, so the peak can only be
  // expected within one bin width.
  EXPECT_NEAR(hertz, 440.0, fs / n);
  char label[16];
  NoteLabelOf(hertz, label, sizeof label);
  EXPECT_STREQ(label, "A4");
  // Three semitones above A4 cross the octave boundary, since octaves change at C.
  NoteLabelOf(hertz * std::pow(2.0, 3.0 / 12.0), label, sizeof label);
  EXPECT_STREQ(label, "C5");
  NoteLabelOf(880.0, label, sizeof label);
  EXPECT_STREQ(label, "A5");
  EXPECT_NEAR(SemitoneOf(440.0), -12.0, 1e-12);

  // Its level on a dB axis: the peak bin's magnitude relative to full scale
  // (amplitude / 2 after the 1/N scaling) is about -16.3 dB.
  const double relative = buffer[peak] / 32767.0;
  const int y = ValueToPixel(relative, 2, 20, 400, 2.0, 0.0);
  EXPECT_NEAR(y, 20 - 20.0 * std::log10(relative) * 2.0, 0.5);
  // At two pixels per dB below the top at 20, these bounds accept a level between 14 and 19 dB
  // down.
  EXPECT_GT(y, 20 + 2 * 14);
  EXPECT_LT(y, 20 + 2 * 19);
}

TEST(DspAnalysisDisplay, FrequencyLabels) {
  struct Row { double hertz; bool last, khz; const char* text; };
  // Values are shown in kHz, with two decimals below 1000 Hz and one from there on, so 999 rounds
  // to "1.00" but 1000 gives "1.0". The unit replaces the number only when both flags are set.
  const Row rows[] = {{0, false, false, "0"},        {500, false, false, "0.50"}, {999, false, false, "1.00"},
                      {1000, false, false, "1.0"},   {12500, false, false, "12.5"}, {5000, true, false, "5.0"},
                      {5000, true, true, "kHz"},     {0, true, true, "kHz"}};
  for (const Row& r : rows) {
    char text[16];
    FrequencyLabelText(r.hertz, r.last, r.khz, text, sizeof text);
    EXPECT_STREQ(text, r.text) << r.hertz;
  }
  EXPECT_EQ(LinearGridFrequency(0, 10, 5000.0), 0.0);
  EXPECT_EQ(LinearGridFrequency(3, 10, 5000.0), 1500.0);
  EXPECT_EQ(LinearGridFrequency(10, 10, 5000.0), 5000.0);
  // A grid without divisions answers 0 instead of dividing by zero.
  EXPECT_EQ(LinearGridFrequency(1, 0, 5000.0), 0.0);
}

TEST(DspAnalysisDisplay, LevelPixelsAndMargins) {
  EXPECT_EQ(ValueToPixel(1.0, 2, 20, 300, 2.0, 0), 20);
  // In mode 2, 0.1 is 20 dB down, and at 2 pixels per dB that is 20 + 40 = 60.
  EXPECT_EQ(ValueToPixel(0.1, 2, 20, 300, 2.0, 0), 60);
  EXPECT_EQ(ValueToPixel(0.001, 2, 20, 300, 2.0, 0), 140);
  EXPECT_EQ(ValueToPixel(0.0, 2, 20, 300, 2.0, 0), 300);
  EXPECT_EQ(ValueToPixel(1e-12, 2, 20, 300, 2.0, 0), 300);  // below the view: its bottom
  EXPECT_EQ(ValueToPixel(10.0, 2, 20, 300, 2.0, 0), 20);    // above: its top
  // Mode 1 is linear: half of the 280 pixels between 20 and 300 gives 160.
  EXPECT_EQ(ValueToPixel(0.5, 1, 20, 300, 0, 1.0), 160);
  EXPECT_EQ(ValueToPixel(1.0, 1, 20, 300, 0, 1.0), 20);
  EXPECT_EQ(ValueToPixel(0.0, 1, 20, 300, 0, 1.0), 300);

  struct Row { bool hl, ht, hr, frameless; DisplayMargins m; };
  // The first flag removes the left margin, the second and third together the top and right ones,
  // and the fourth all four.
  const Row rows[] = {{false, false, false, false, {37, 20, 32, 20}}, {true, false, false, false, {0, 20, 32, 20}},
                      {false, true, true, false, {37, 0, 0, 20}},    {false, false, false, true, {0, 0, 0, 0}}};
  for (const Row& r : rows) {
    const DisplayMargins m = DisplayMarginsOf({0, 0, 100, 50, r.hl, r.ht, r.hr, r.frameless});
    EXPECT_EQ(m.left, r.m.left);
    EXPECT_EQ(m.top, r.m.top);
    EXPECT_EQ(m.right, r.m.right);
    EXPECT_EQ(m.bottom, r.m.bottom);
  }
}

}  // namespace
