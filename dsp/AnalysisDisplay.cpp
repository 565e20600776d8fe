/*
 * Turns numbers into what an analysis view shows: margin sizes, label texts and pixel rows. For
 * note labels, the distance from 880 Hz in semitones is rounded, spelled as text and looked up by
 * that spelling. Nothing here draws or keeps state between calls.
 */
#include "dsp/AnalysisDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

DisplayMargins DisplayMarginsOf(const DisplayRect& rect) {
  if (rect.frameless) return {0, 0, 0, 0};
  // The bottom margin has no hide flag, so only frameless mode removes it.
  return {rect.hideLeft ? 0 : 37, rect.hideTop ? 0 : 20, rect.hideRight ? 0 : 32, 20};
}

namespace {

void CopyText(const char* text, char* result, size_t size) {
  if (result == nullptr || size == 0) return;
  std::snprintf(result, size, "%s", text ? text : "");
}

}  // namespace

char* NoteNameForSemitone(const char* text, char* result, size_t size) {
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  if (text != nullptr) {
    // The match is on the exact spelling: "-12" without its point finds no entry and is copied
    // unchanged.
    for (int semitone = -87; semitone <= 72; ++semitone) {
      char formatted[16];
      std::snprintf(formatted, sizeof formatted, "%d.", semitone);
      if (std::strcmp(formatted, text) != 0) continue;
      if (semitone < -69) {
        CopyText("  ", result, size);
      } else {
        // For "0." n is 69: 69 % 12 = 9 picks "A" and 69 / 12 = 5 the octave, giving "A5".
        const int n = semitone + 69;  // 0: C0
        const char* name = kNames[n % 12];
        char label[8];
        // The octave sits between the letter and the sharp: "C0#".
        std::snprintf(label, sizeof label, "%c%d%s", name[0], n / 12, name[1] ? "#" : "");
        CopyText(label, result, size);
      }
      return result;
    }
  }
  CopyText(text, result, size);
  return result;
}

double SemitoneOf(double hertz) { return 12.0 * std::log2(hertz / 880.0); }

// Needs hertz above 0, where the logarithm is finite. 440 Hz gives -12, then "-12.", then "A4".
void NoteLabelOf(double hertz, char* result, size_t size) {
  char formatted[32];
  // "%#.0f" keeps the point: "-12.", and -0.4 rounds to "-0." which is no
  // table entry, so the rounding goes through an integer.
  std::snprintf(formatted, sizeof formatted, "%d.", static_cast<int>(std::lround(SemitoneOf(hertz))));
  NoteNameForSemitone(formatted, result, size);
}

void FrequencyLabelText(double hertz, bool isLast, bool khzLast, char* result, size_t size) {
  if (result == nullptr || size == 0) return;
  if (isLast && khzLast)
    std::snprintf(result, size, "kHz");
  else if (hertz == 0.0)
    std::snprintf(result, size, "0");
  else if (hertz < 1000.0)
    std::snprintf(result, size, "%#.2f", hertz / 1000.0);
  else
    std::snprintf(result, size, "%#.1f", hertz / 1000.0);
}

double LinearGridFrequency(int index, int count, double topHertz) {
  return count > 0 ? topHertz * index / count : 0.0;
}

// Pixel rows grow downwards. In mode 2, value 0.1 is -20 dB, so with 2 pixels per dB it lies 40
// rows below topPixel.
int ValueToPixel(double value, int mode, int topPixel, int bottomPixel, double pixelsPerDb, double fullScale) {
  double y;
  if (mode == 2) {
    y = value > 0.0 ? topPixel - 20.0 * std::log10(value) * pixelsPerDb : bottomPixel;
  } else {
    y = fullScale > 0.0 ? bottomPixel - (bottomPixel - topPixel) * value / fullScale : bottomPixel;
  }
  // std::clamp needs its limits in order, hence the min and max of the two rows.
  y = std::clamp(y, static_cast<double>(std::min(topPixel, bottomPixel)),
                 static_cast<double>(std::max(topPixel, bottomPixel)));
  return static_cast<int>(std::lround(y));
}
