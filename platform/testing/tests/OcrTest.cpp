// The text reader the screenshot tests judge words with: its matching rule
// by a table, and tesseract reading words ImageMagick drew in the two ways
// round the program's windows show them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace {

using sonvera::testing::ReadPictureText;
using sonvera::testing::RunTool;
using sonvera::testing::TextShows;

// Most rows stand for something a reader does to a text: a wrong letter, other case, a line break.
// Two pairs are close to the limit from either side.
TEST(Ocr, AWantedTextStandsInTheReadTextWithinItsSlack) {
  struct Case {
    const char* read;
    const char* wanted;
    int slack;
    bool shows;
  };
  // "Buikd" for "Build" is one wrong letter, so the same pair passes with slack 1 and fails with
  // 0. An empty wanted text is found in everything.
  const Case cases[] = {
      {"Januar 02 2027 Buikd f\u00fcr Linux", "Build f\u00fcr Linux", 1, true},
      {"Januar 02 2027 Buikd f\u00fcr Linux", "Build f\u00fcr Linux", 0, false},
      {"\u00dcBER SONVERA", "\u00fcber sonvera", 0, true},
      {"Lizenz-\n  bedingungen", "Lizenz- bedingungen", 0, true},
      {"Standard-Audioausgabe", "Standard-Audioausgabe", 0, true},
      {"Standard-Audio", "Standard-Audioausgabe", 1, false},
      {"mp3 [LAME]", "mp3 [LAME]", 0, true},
      {"mp3 LAME", "mp3 [LAME]", 1, false},
      {"", "Version", 1, false},
      {"irgendwas", "", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(TextShows(c.read, c.wanted, c.slack), c.shows) << c.read << " / " << c.wanted;
}

// Draws the same line dark on light and light on dark and expects the same words from both.
TEST(Ocr, WordsOnALightAndOnADarkGroundAreRead) {
  // Under the test root, so the pictures go away with it even when an assertion leaves the test
  // before its last line.
  const std::string folder = sonvera::testing::TestRoot() + "/ocr";
  std::filesystem::create_directories(folder);
  struct Case {
    const char* ground;
    const char* ink;
    const char* name;
  };
  for (const Case& c : {Case{"white", "black", "light.png"}, Case{"rgb(30,34,42)", "rgb(220,224,232)", "dark.png"}}) {
    const std::string png = folder + "/" + c.name;
    const auto drawn = RunTool({"convert", "-size", "420x40", "xc:" + std::string(c.ground), "-fill", c.ink,
                                "-font", "DejaVu-Sans", "-pointsize", "11", "-annotate", "+6+24",
                                "Ausgabeger\u00e4t: Standard-Audioausgabe", png});
    // Stops here when the drawing failed, for instance without the font, so that it is not taken
    // for a reading error.
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const auto text = ReadPictureText(png);
    ASSERT_TRUE(text.ok) << text.error;
    EXPECT_TRUE(TextShows(text.text, "Standard-Audioausgabe")) << c.name << ": " << text.text;
    // A word that was never drawn must not be found, or the check above would prove nothing.
    EXPECT_FALSE(TextShows(text.text, "Lizenzbedingungen")) << c.name << ": " << text.text;
    // A part of the picture: only its words.
    const auto part = ReadPictureText(png, 0, 0, 140, 40);
    ASSERT_TRUE(part.ok) << part.error;
    // The left 140 of 420 pixels do not hold the whole second word.
    EXPECT_FALSE(TextShows(part.text, "Standard-Audioausgabe")) << c.name << ": " << part.text;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
