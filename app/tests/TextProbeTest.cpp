// The program tests' look for a row's text on the screen, judged on small
// pictures ImageMagick draws as a list shows them: a header's edge, grid
// lines and column separators are no text; words on white or on a chosen
// row are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/ProgramRuns.h"
#include "platform/testing/Tool.h"

namespace {

// A 60 x 12 picture drawn by convert from a ground colour and drawing
// arguments, as a grey PGM.
std::string Drawn(const std::string& ground, const std::vector<std::string>& drawing) {
  std::vector<std::string> args = {"convert", "-size", "60x12", "xc:" + ground};
  args.insert(args.end(), drawing.begin(), drawing.end());
  args.insert(args.end(), {"-colorspace", "gray", "-depth", "8", "pgm:-"});
  const auto made = sonvera::testing::RunTool(args);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  return made.out;
}

std::vector<std::string> Text(const std::string& colour, int y, const std::string& words, bool smooth = true) {
  return {smooth ? "-antialias" : "+antialias", "-font", "DejaVu-Sans", "-pointsize", "9", "-fill", colour,
          "-draw", "text 2," + std::to_string(y) + " '" + words + "'"};
}

std::vector<std::string> Line(const std::string& colour, int x0, int y0, int x1, int y1) {
  return {"-fill", colour, "-stroke", "none", "-draw",
          "rectangle " + std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(x1) + "," +
              std::to_string(y1)};
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(TextProbe, BordersAndLinesAreNoTextButWordsAre) {
  apptest::RequireTools({"convert"});
  struct Case {
    const char* what;
    std::string ground;
    std::vector<std::string> drawing;
    bool text;
  } cases[] = {
      {"an empty white list", "white", {}, false},
      {"a header's bottom edge over an empty list", "white", Line("#404040", 0, 0, 59, 0), false},
      {"a header's edge two pixels high with a column separator", "white",
       Joined({Line("#e0e0e0", 0, 0, 59, 2), Line("black", 0, 3, 59, 4), Line("#606060", 40, 0, 40, 11)}), false},
      {"grid lines across and down", "white",
       Joined({Line("#505050", 0, 5, 59, 5), Line("#505050", 20, 0, 20, 11), Line("#505050", 45, 0, 45, 11)}),
       false},
      {"a chosen row without text", "#0a246a", {}, false},
      {"a title on white", "white", Text("black", 10, "0 Titel"), true},
      {"a title drawn without smoothing", "white", Text("black", 10, "Track 01", false), true},
      {"a title under a header's edge", "white", Joined({Line("#404040", 0, 0, 59, 0), Text("black", 11, "Titel")}),
       true},
      {"a title on a chosen row", "#0a246a", Text("white", 10, "Intro"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(apptest::PgmShowsText(Drawn(c.ground, c.drawing)), c.text) << c.what;
}

TEST(TextProbe, WhatIsNoGreyPictureShowsNoText) {
  for (const std::string& bytes :
       {std::string(), std::string("P5\n60 12\n255\n"), std::string("P6\n2 2\n255\n") + std::string(12, '\0'),
        std::string("P5\n60 12 255\n") + std::string(10, '\0'), std::string("P5\n99999999 1\n255\n")})
    EXPECT_FALSE(apptest::PgmShowsText(bytes)) << bytes;
}

}  // namespace
