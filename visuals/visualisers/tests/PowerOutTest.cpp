// The needle meter "Powermeter": the shipped dial pictures and layout, the
// needle's reading for sox tones of known level (their peak measured by sox
// itself) against the scale printed on the dial, the needle's angle, the
// background beside ImageMagick's decoding of the picture, the fall-back
// of the needle, a frame of another size as ImageMagick's resize of the
// small dial, and layouts and pictures that give no needle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/Threads.h"
#include "video/VideoAudioAnalyzer.h"
#include "visuals/visualisers/PowerOut.h"
#include "visuals/visualisers/tests/VisualiserTestSupport.h"

namespace {

using sonvera::testing::RunTool;
using vistest::Frame;
using vistest::Sox;

constexpr double kPi = 3.14159265358979323846;
// The scale printed on the shipped dial: position in percent, level in dB.
constexpr double kScale[][2] = {{0, -40}, {25, -20}, {50, -10}, {70, -5}, {85, -2}, {100, 0}};

double ScaleLevel(int position) {
  const double s = position * 100.0 / 256;
  if (s <= kScale[0][0]) return kScale[0][1];
  for (size_t k = 1; k < std::size(kScale); ++k)
    if (kScale[k][0] >= s)
      return kScale[k - 1][1] + (kScale[k][1] - kScale[k - 1][1]) * (s - kScale[k - 1][0]) / (kScale[k][0] - kScale[k - 1][0]);
  return 0.0;
}

std::string Folder(const std::string& name) {
  const std::string folder = sonvera::testing::TestRoot() + "/powerout-" + name;
  RunTool({"rm", "-rf", folder});
  RunTool({"mkdir", "-p", folder});
  return folder;
}

// The "Palette" folder beside the test program, where the build lays out
// the shipped dials.
std::string ProgramPalette() {
  char self[4096] = {};
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string base(self, length > 0 ? size_t(length) : 0);
  return base.substr(0, base.rfind('/')) + "/Palette";
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host) + L"\\"; }

// ImageMagick's RGB of a picture file or of raw BGR rows from the bottom,
// as rows from the top.
std::string Decode(const std::vector<std::string>& args) { return RunTool(args).out; }

// The frame's pixels as RGB rows from the top.
std::string TopDownRgb(Frame& f) {
  std::string rgb;
  for (int y = f.height - 1; y >= 0; --y)
    for (int x = 0; x < f.width; ++x) {
      const uint8_t* p = f.At(x, y);
      rgb.push_back(char(p[2]));
      rgb.push_back(char(p[1]));
      rgb.push_back(char(p[0]));
    }
  return rgb;
}

class PowerOut : public ::testing::Test {
 protected:
  void SetUp() override { SetVideoAudioSource(&source_); }
  void TearDown() override { SetVideoAudioSource(nullptr); }
  // The analyser of one video frame of `sound`.
  std::unique_ptr<CVideoAudioAnalyzer> Analyse(const std::vector<int16_t>& sound) {
    auto a = std::make_unique<CVideoAudioAnalyzer>();
    source_.Play(sound, 0);
    a->BeginFrame();
    return a;
  }
  vistest::RingSource source_;
};

// The peak of the first window of a sox sine in dB below full scale, as
// sox measures it.
double SoxPeakDb(double volume, std::vector<int16_t>* sound) {
  const std::vector<std::string> effects = {"synth", "0.1", "sine", "1000", "vol", std::to_string(volume)};
  *sound = Sox(effects);
  std::string raw(reinterpret_cast<const char*>(sound->data()),
                  std::min(sound->size(), size_t(2 * vistest::kWindow)) * 2);
  const std::string file = sonvera::testing::TestRoot() + "/powerout-window.raw";
  std::ofstream(file, std::ios::binary) << raw;
  const auto stat = RunTool({"sox", "-t", "raw", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", file, "-n", "stat"});
  const size_t at = stat.err.find("Maximum amplitude:");
  if (at == std::string::npos) return 1.0;
  const double amplitude = std::atof(stat.err.c_str() + at + 18);
  return 20.0 * std::log10(amplitude);
}

void WriteLayout(const std::string& folder, const std::string& section320) {
  std::ofstream(folder + "/Surface.ini") << "[PowerOut1024.jpg]\nMittelpunkt=512,691\nX0Koord=100,345\nX1Koord=512,154\n\n"
                                         << "[PowerOut800.jpg]\nMittelpunkt=400,540\nX0Koord=80,270\nX1Koord=400,120\n\n"
                                         << "[PowerOut320.jpg]\n" << section320 << "\n";
}

void WritePictures(const std::string& folder, int width320 = 320, int height320 = 240) {
  RunTool({"convert", "-size", "1024x768", "xc:#203040", folder + "/PowerOut1024.jpg"});
  RunTool({"convert", "-size", "800x600", "xc:#203040", folder + "/PowerOut800.jpg"});
  RunTool({"convert", "-size", std::to_string(width320) + "x" + std::to_string(height320), "xc:#203040",
           folder + "/PowerOut320.jpg"});
}

}  // namespace

TEST_F(PowerOut, TheNeedleReadsTheLevelOfATone) {
  for (const double volume : {1.0, 0.7, 0.4, 0.2, 0.1, 0.03, 0.012}) {
    std::vector<int16_t> sound;
    const double peakDb = SoxPeakDb(volume, &sound);
    ASSERT_FALSE(sound.empty());
    auto analyser = Analyse(sound);
    CPowerOut meter;  // the program's "Palette" folder
    Frame frame(320, 240, 0);
    meter.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, analyser.get());
    ASSERT_TRUE(meter.IsTableValid()) << "the shipped dial has no layout";
    EXPECT_TRUE(frame.GuardsAre(0));
    const int p = meter.GetNeedlePosition();
    // The needle stands at the first mark of the scale at or above the
    // tone's peak (one position either way for the thresholds' rounding).
    int expected = 255;
    for (int v = 0; v < 255; ++v)
      if (ScaleLevel(v) >= peakDb - 1e-9) {
        expected = v;
        break;
      }
    EXPECT_NEAR(p, expected, 1) << "a tone of " << peakDb << " dB reads " << ScaleLevel(p) << " dB";
    // The tip drawn in the needle's colour, at the angle of its position
    // (50 degrees either side of upright).
    int sx = 0, sy = 0, tx = 0, ty = 0;
    meter.GetNeedle(p, &sx, &sy, &tx, &ty);
    const int tipX = meter.GetPivotX() + sx + tx, tipY = meter.GetPivotRow() + sy + ty;
    ASSERT_TRUE(tipX >= 0 && tipX < 320 && tipY >= 0 && tipY < 240) << tipX << "," << tipY;
    const uint8_t* tip = frame.At(tipX, tipY);
    EXPECT_TRUE(std::equal(tip, tip + 3, meter.GetNeedleColour())) << int(tip[0]) << " " << int(tip[1]) << " " << int(tip[2]);
    const double angle = std::atan2(tipX - meter.GetPivotX(), tipY - meter.GetPivotRow()) * 180.0 / kPi;
    EXPECT_NEAR(angle, (2.0 * p / 256 - 1.0) * 50.0, 1.0) << "position " << p;
  }
}

TEST_F(PowerOut, TheBackgroundIsTheDialPictureAndTheNeedleFallsBack) {
  std::vector<int16_t> loud;
  SoxPeakDb(1.0, &loud);
  const std::vector<int16_t> silence(size_t(2 * vistest::kWindow), 0);
  auto analyser = Analyse(loud);
  CPowerOut meter;
  Frame frame(320, 240, 0);
  meter.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, analyser.get());
  const int loudPosition = meter.GetNeedlePosition();
  EXPECT_GT(loudPosition, 5 * 8);
  // The rows above the needle's reach are ImageMagick's decoding of the
  // small dial.
  const std::string picture = Decode({"convert", ProgramPalette() + "/PowerOut320.jpg", "-depth", "8", "rgb:-"});
  ASSERT_EQ(picture.size(), size_t(320 * 240 * 3));
  const std::string shown = TopDownRgb(frame);
  // Rows from the top above the upright needle's tip.
  int sx = 0, sy = 0, tx = 0, ty = 0;
  meter.GetNeedle(128, &sx, &sy, &tx, &ty);
  const int top = 240 - 1 - (meter.GetPivotRow() + sy + ty) - 2;
  ASSERT_GT(top, 5);
  int worst = 0;
  for (size_t i = 0; i < size_t(top) * 320 * 3; ++i) worst = std::max(worst, std::abs(int(uint8_t(shown[i])) - int(uint8_t(picture[i]))));
  EXPECT_LE(worst, 3);
  // Silence: 8 positions back a frame while frames follow within a second,
  // at once after a longer pause.
  auto quiet = Analyse(silence);
  int last = loudPosition;
  for (int f = 0; f < 5; ++f) {
    Sleep(40);
    meter.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, quiet.get());
    EXPECT_EQ(meter.GetNeedlePosition(), last - 8) << "frame " << f;
    last = meter.GetNeedlePosition();
  }
  Sleep(1100);
  meter.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, quiet.get());
  EXPECT_EQ(meter.GetNeedlePosition(), 0);
}

TEST_F(PowerOut, AFrameOfAnotherSizeIsTheSmallDialResized) {
  std::vector<int16_t> sound;
  SoxPeakDb(0.3, &sound);
  auto analyser = Analyse(sound);
  CPowerOut small, large;
  Frame at320(320, 240, 0), at640(640, 480, 0);
  small.Render(at320.Pixels(), at320.Bytes(), 320, 240, 0, analyser.get());
  large.Render(at640.Pixels(), at640.Bytes(), 640, 480, 0, analyser.get());
  EXPECT_FALSE(small.IsScaledMode());
  EXPECT_TRUE(large.IsScaledMode());
  EXPECT_TRUE(at640.GuardsAre(0));
  EXPECT_EQ(small.GetNeedlePosition(), large.GetNeedlePosition());
  // ImageMagick's bilinear resize of the small frame.
  const std::string file = sonvera::testing::TestRoot() + "/powerout-320.rgb";
  std::ofstream(file, std::ios::binary) << TopDownRgb(at320);
  const std::string resized = Decode({"convert", "-size", "320x240", "-depth", "8", "rgb:" + file, "-filter", "Triangle",
                                      "-resize", "640x480!", "-depth", "8", "rgb:-"});
  const std::string shown = TopDownRgb(at640);
  ASSERT_EQ(resized.size(), shown.size());
  double sum = 0.0;
  for (size_t i = 0; i < shown.size(); ++i) sum += std::abs(int(uint8_t(shown[i])) - int(uint8_t(resized[i])));
  EXPECT_LT(sum / shown.size(), 2.0);
  // The dial's sizes themselves are drawn 1:1.
  for (const auto& size : {std::pair{800, 600}, std::pair{1024, 768}}) {
    CPowerOut meter;
    Frame frame(size.first, size.second, 0);
    meter.Render(frame.Pixels(), frame.Bytes(), size.first, size.second, 0, analyser.get());
    EXPECT_FALSE(meter.IsScaledMode()) << size.first;
    EXPECT_TRUE(meter.IsTableValid()) << size.first;
    EXPECT_EQ(meter.GetLineType() & 1, 1) << "the large dials have a double needle";
  }
}

TEST_F(PowerOut, LayoutsAndPicturesThatGiveNoNeedle) {
  std::vector<int16_t> sound;
  SoxPeakDb(0.5, &sound);
  auto analyser = Analyse(sound);
  struct Case {
    const char* name;
    std::string section;
    int width320, height320;
    int frameWidth, frameHeight;
    bool valid;       // a table is built
    bool background;  // the picture is drawn
  };
  const Case cases[] = {
      {"fine", "Mittelpunkt=160,216\nX0Koord=31,108\nX1Koord=160,48\n", 320, 240, 320, 240, true, true},
      {"no-upright", "Mittelpunkt=160,216\nX0Koord=31,108\n", 320, 240, 320, 240, false, false},
      {"no-height", "Mittelpunkt=160,216\nX0Koord=31,108\nX1Koord=160,216\n", 320, 240, 320, 240, false, false},
      // The start tip beyond the sweep, or upright (no sweep at all).
      {"beyond", "Mittelpunkt=160,216\nX0Koord=31,400\nX1Koord=160,48\n", 320, 240, 320, 240, false, false},
      {"upright", "Mittelpunkt=160,216\nX0Koord=160,48\nX1Koord=160,48\n", 320, 240, 320, 240, false, false},
      // A needle from below the picture is not drawn (nor a border below
      // its pivot).
      {"outside", "Mittelpunkt=160,300\nX0Koord=31,192\nX1Koord=160,48\nLowerBorder=-4\n", 320, 240, 320, 240, true,
       true},
      // A small dial of another size draws nothing in the scaled mode.
      {"small-size", "Mittelpunkt=150,180\nX0Koord=31,108\nX1Koord=150,48\n", 300, 200, 640, 480, true, false},
  };
  for (const Case& c : cases) {
    const std::string folder = Folder(c.name);
    WritePictures(folder, c.width320, c.height320);
    WriteLayout(folder, c.section);
    CPowerOut meter(Win(folder));
    Frame frame(c.frameWidth, c.frameHeight, 0);
    meter.Render(frame.Pixels(), frame.Bytes(), c.frameWidth, c.frameHeight, 0, analyser.get());
    EXPECT_TRUE(frame.GuardsAre(0)) << c.name;
    EXPECT_EQ(meter.IsTableValid(), c.valid) << c.name;
    bool drawn = false, needle = false;
    for (int y = 0; y < c.frameHeight; ++y)
      for (int x = 0; x < c.frameWidth; ++x) {
        drawn = drawn || frame.IsSet(x, y);
        needle = needle || std::equal(frame.At(x, y), frame.At(x, y) + 3, meter.GetNeedleColour());
      }
    EXPECT_EQ(drawn, c.background) << c.name;
    EXPECT_EQ(needle, std::string(c.name) == "fine") << c.name;
  }
  // Without all three pictures nothing is drawn, and they are looked for
  // again at the next frame.
  const std::string folder = Folder("missing");
  WritePictures(folder);
  WriteLayout(folder, cases[0].section);
  RunTool({"rm", "-f", folder + "/PowerOut800.jpg"});
  CPowerOut meter(Win(folder));
  Frame frame(320, 240, 0);
  meter.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, analyser.get());
  EXPECT_FALSE(frame.IsSet(160, 120));
  EXPECT_FALSE(meter.IsTableValid());
  RunTool({"convert", "-size", "800x600", "xc:#203040", folder + "/PowerOut800.jpg"});
  meter.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, analyser.get());
  EXPECT_TRUE(meter.IsTableValid());
  EXPECT_TRUE(frame.IsSet(160, 120));
}
