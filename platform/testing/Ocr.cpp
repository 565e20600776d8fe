/*
 * Crops and greys a picture with convert, measures its brightness, then enlarges it, negated if
 * dark, and pipes it as PNG into tesseract; the first step that fails ends the run with its
 * message in error. The comparison is separate: it folds both texts to plain code points and looks
 * for the wanted one anywhere in the other by edit distance.
 */
#include "platform/testing/Ocr.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/testing/Tool.h"

namespace sonvera::testing {

namespace {

// Code points of UTF-8 text, folded to lower case where that is plain
// (ASCII and the German letters), blanks and line ends made one blank.
std::vector<char32_t> Fold(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char32_t point = c;
    size_t length = 1;
    // The bounds checks keep the continuation bytes inside the text; a lead byte cut off at the
    // end falls through to a shorter form or stands as its own code point.
    if (c >= 0xF0 && i + 3 < text.size()) {
      point = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) | (text[i + 3] & 0x3Fu);
      length = 4;
    } else if (c >= 0xE0 && i + 2 < text.size()) {
      point = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      length = 3;
    } else if (c >= 0xC0 && i + 1 < text.size()) {
      point = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
      length = 2;
    }
    i += length;
    if (point >= U'A' && point <= U'Z') point += 32;
    // The capital umlauts lie 32 below their small forms, as in ASCII: 0xC4 becomes 0xE4.
    if (point == U'\u00c4' || point == U'\u00d6' || point == U'\u00dc') point += 32;
    const bool blank = point == U' ' || point == U'\t' || point == U'\n' || point == U'\r' || point == U'\f';
    if (blank) {
      // Testing for an empty result drops leading blanks; testing the last code point collapses a
      // run into one.
      if (!out.empty() && out.back() != U' ') out.push_back(U' ');
      continue;
    }
    out.push_back(point);
  }
  while (!out.empty() && out.back() == U' ') out.pop_back();
  return out;
}

}  // namespace

OcrText ReadPictureText(const std::string& png, int x, int y, int width, int height, const OcrLayout& layout) {
  OcrText result;
  std::vector<std::string> prepare{"convert", png};
  if (width > 0 && height > 0)
    prepare.insert(prepare.end(), {"-crop", std::to_string(width) + "x" + std::to_string(height) + "+" +
                                                std::to_string(x) + "+" + std::to_string(y),
                                   "+repage"});
  prepare.insert(prepare.end(), {"-colorspace", "gray"});
  // The ground decides which way round: the mean of a dark skin's part is low.
  std::vector<std::string> probe = prepare;
  probe.insert(probe.end(), {"-format", "%[fx:mean]", "info:"});
  const ToolResult mean = RunTool(probe);
  if (mean.exitCode != 0) {
    result.error = "convert: " + mean.err;
    return result;
  }
  // The mean runs from 0 (black) to 1 (white), so below 0.5 the ground is taken as dark.
  if (std::atof(mean.out.c_str()) < 0.5) prepare.push_back("-negate");
  prepare.insert(prepare.end(), {"-resize", std::to_string(layout.scalePercent) + "%", "png:-"});
  const ToolResult picture = RunTool(prepare);
  if (picture.exitCode != 0) {
    result.error = "convert: " + picture.err;
    return result;
  }
  const ToolResult read =
      RunTool({"tesseract", "stdin", "stdout", "-l", "deu", "--psm", std::to_string(layout.segmentation)}, picture.out);
  if (!read.started) {
    result.error = "tesseract is missing (scripts/install-deps)";
    return result;
  }
  if (read.exitCode != 0) {
    result.error = "tesseract: " + read.err;
    return result;
  }
  result.ok = true;
  result.text = read.out;
  return result;
}

bool TextShows(const std::string& text, const std::string& wanted, int slack) {
  const std::vector<char32_t> haystack = Fold(text), needle = Fold(wanted);
  if (needle.empty()) return true;
  // Approximate matching of the needle anywhere in the text: the edit
  // distance of the needle to the best-fitting stretch of the text.
  std::vector<int> previous(needle.size() + 1), current(needle.size() + 1);
  // Before any text is read, matching the first j letters costs j omissions. This also starts best
  // at the needle's length, so a needle no longer than slack is found in any text.
  for (size_t j = 0; j <= needle.size(); ++j) previous[j] = static_cast<int>(j);
  int best = previous[needle.size()];
  for (char32_t c : haystack) {
    // Zero here lets a match begin at any place in the text without paying for the letters before
    // it.
    current[0] = 0;
    for (size_t j = 1; j <= needle.size(); ++j) {
      const int change = previous[j - 1] + (needle[j - 1] == c ? 0 : 1);
      current[j] = std::min({change, previous[j] + 1, current[j - 1] + 1});
    }
    // Taking the minimum after each letter lets the match end anywhere too. "Build" against
    // "Buikd" ends at 1, one changed letter, which a slack of 1 accepts.
    best = std::min(best, current[needle.size()]);
    std::swap(previous, current);
  }
  return best <= slack;
}

}  // namespace sonvera::testing
