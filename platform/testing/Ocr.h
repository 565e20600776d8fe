#pragma once
// Reads what a picture shows as text, with tesseract's German model as an
// outside judge of the words a program drew: the part of the picture is
// scaled up three times, made grey and, where its ground is dark (light
// text on a dark skin), turned round to dark text on a light ground first.

#include <string>

namespace sonvera::testing {

struct OcrText {
  bool ok = false;    // false: convert or tesseract failed (see error)
  std::string text;   // UTF-8, as tesseract gives it
  std::string error;
};

// How a part is read: tesseract's page segmentation (6 a block of text,
// 7 a single line) and the scale the part is enlarged to first.
struct OcrLayout {
  int segmentation = 6;
  int scalePercent = 300;
};

// The text of the `width` x `height` part at (`x`, `y`) of the PNG at
// `png`; a width or height of 0 reads the whole picture.
OcrText ReadPictureText(const std::string& png, int x = 0, int y = 0, int width = 0, int height = 0,
                        const OcrLayout& layout = {});

// Whether `wanted` stands in `text` with at most `slack` letters read
// differently (left out, added or changed), case and runs of blanks and
// line ends ignored: recognition of small screen fonts misreads a letter
// now and then ("Buikd" for "Build").
bool TextShows(const std::string& text, const std::string& wanted, int slack = 1);

}  // namespace sonvera::testing
