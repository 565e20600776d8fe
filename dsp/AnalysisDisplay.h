#pragma once
// The value side of the DSP object's analysis views (spectrum view and curve
// view): margins, frequency and note-name labels and the level-to-pixel
// mapping.

#include <cstddef>
#include <cstdint>

struct DisplayRect {
  int16_t left, top, right, bottom;
  bool hideLeft, hideTop, hideRight;
  bool frameless;
};

struct DisplayMargins {
  int left, top, right, bottom;
};

// Left 37, top 20, right 32, bottom 20 pixels; a hidden margin is 0, and
// all four are 0 in frameless mode.
DisplayMargins DisplayMarginsOf(const DisplayRect& rect);

// The note name of a formatted semitone ("%#.0f" of the semitone relative to
// 880 Hz, as "-12."): "-87." .. "-70." give two spaces, "-69." "C0", "-68."
// "C0#" ... "0." "A5" ... "72." "A11"; any other text is copied as it is.
// Returns result (at most size - 1 characters).
char* NoteNameForSemitone(const char* text, char* result, size_t size);
// The semitone of a frequency relative to 880 Hz (steps of 2^(1/12)).
double SemitoneOf(double hertz);
// The note label of a frequency: its rounded semitone formatted and looked
// up as above.
void NoteLabelOf(double hertz, char* result, size_t size);

// A frequency label: "0" for 0 Hz, w / 1000 as "%#.2f" below 1 kHz and as
// "%#.1f" from 1 kHz on; "kHz" for the last label when khzLast is set.
void FrequencyLabelText(double hertz, bool isLast, bool khzLast, char* result, size_t size);
// The frequency of linear grid line i of count lines over 0 .. top Hz.
double LinearGridFrequency(int index, int count, double topHertz);

// The vertical pixel of a level: dB axis (mode 2): topPixel - 20 log10(value)
// x pixelsPerDb, with values at or below 0 at the bottom; linear axis: from
// the bottom up in proportion to value / fullScale. Kept within top ..
// bottom.
int ValueToPixel(double value, int mode, int topPixel, int bottomPixel, double pixelsPerDb, double fullScale);
