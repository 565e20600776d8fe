// The adviser strip drawn from the program's own default skin on a real X
// server (the test command starts Xvfb): first its empty state, then two
// similar songs as blocks. The X server's pixels at the places of the
// skin's sprites (arrows, play button, favourite marks, the similarity
// bars) are compared with the skin's picture as ImageMagick reads it, and
// the free part after the last block with the skin's colours. The screen
// is saved for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "adviser/LirumAdviserCtrl.h"
#include "adviser/LirumAdviserFullTextTip.h"
#include "adviser/tests/AdviserX11Support.h"
#include "appgui/HelpText.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XInput.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/user/Headless.h"

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

constexpr int kLeft = 40, kTop = 40, kWidth = 700, kHeight = 100;

// The colour (0xRRGGBB) ImageMagick reads at (x, y) of a picture; -1 when it cannot.
long PicturePixel(const std::string& path, int x, int y) {
  const auto result = RunTool({"convert", path, "-crop", "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                               "-depth", "8", "-format", "%[hex:p{0,0}]", "info:-"});
  if (!result.started || result.exitCode != 0 || result.out.size() < 6) return -1;
  return std::stol(result.out.substr(0, 6), nullptr, 16);
}

std::string Hex(long c) {
  char text[16];
  std::snprintf(text, sizeof text, "%06lx", c);
  return text;
}

bool Near(long a, long b, int tolerance) {
  if (a < 0 || b < 0) return false;
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

long Rgb(int r, int g, int b) { return (static_cast<long>(r) << 16) | (g << 8) | b; }

// Serves the window messages until the check answers an empty report or
// the time is up; the last report.
std::string PumpUntilClean(const std::function<std::string()>& check) {
  std::string report;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    advisertest::Pump();
    report = check();
    if (report.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return report;
}

using advisertest::PumpFor;
using advisertest::RecordedActions;

struct Probe {
  int x, y;   // in the control
  long want;  // 0xRRGGBB
  const char* what;
};

std::string Mismatches(const std::vector<Probe>& probes) {
  std::string report;
  for (const Probe& p : probes) {
    const long got = sonvera::testing::ScreenPixel(kLeft + p.x, kTop + p.y);
    if (!Near(got, p.want, 2))
      report += std::string(p.what) + " at " + std::to_string(p.x) + "," + std::to_string(p.y) + ": screen " +
                Hex(got) + ", want " + Hex(p.want) + "\n";
  }
  return report;
}

// The configuration the control reads ("LIRUM" "CtrlSaveList" of the test).
int g_saveList = 0;
int TestConfig(const wchar_t* section, const wchar_t* key, int defaultValue) {
  if (std::wstring(section) == L"LIRUM" && std::wstring(key) == L"CtrlSaveList") return g_saveList;
  return defaultValue;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CFileInfo* Song(const wchar_t* title, const wchar_t* artist, bool favourite) {
  auto* record = new CFileInfo();
  record->AddRef();
  record->SetPathText((std::wstring(L"/music/") + title + L".mp3").c_str());
  record->SetTitle(title);
  record->SetArtist(artist);
  record->SetGenre(L"Jazz");
  record->SetFavourite(favourite);
  return record;
}

TEST(LirumAdviserPaintX11, TheDefaultSkinsSpritesReachTheScreenAtTheirPlacesAndTheBlocksTakeClicks) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const std::string picture = (advisertest::DefaultSkinFolder() / "LirumCore.png").string();
  ASSERT_TRUE(std::filesystem::exists(picture)) << picture;

  CWnd host;
  CLirumAdviserCtrl control;
  ASSERT_NO_FATAL_FAILURE(advisertest::CreateStrip(host, control, kLeft, kTop, kWidth, kHeight));

  const RECT leftDis = control.GetSprite(CLirumAdviserCtrl::eLArrowDis);
  const RECT rightDis = control.GetSprite(CLirumAdviserCtrl::eRArrowDis);
  const RECT rightStd = control.GetSprite(CLirumAdviserCtrl::eRArrowStd);
  const RECT full = control.GetSprite(CLirumAdviserCtrl::eSimilarityFull);
  const RECT nil = control.GetSprite(CLirumAdviserCtrl::eSimilarityNil);
  const RECT play = control.GetSprite(CLirumAdviserCtrl::ePlayBtn);
  const RECT love = control.GetSprite(CLirumAdviserCtrl::eLoveSong);
  const RECT loveDis = control.GetSprite(CLirumAdviserCtrl::eLoveSongDis);
  const int arrowWidth = leftDis.right - leftDis.left, arrowHeight = leftDis.bottom - leftDis.top;
  ASSERT_GT(arrowWidth, 4) << "the skin names no arrows";
  ASSERT_GT(full.right - full.left, 10) << "the skin names no bar";
  const int arrowTop = (kHeight - arrowHeight) / 2;
  // The skin's colours ([COLORS]: Background, ArrowBk, Frame, UnusedBk).
  const long background = Rgb(30, 33, 41), arrowBk = Rgb(22, 24, 30), frame = Rgb(60, 66, 80);
  const long unused = Rgb(22, 24, 30);
  const long noEntryText = Rgb(170, 176, 190);  // [MESSAGES] colorNoEntry

  // The sprite's pixels of a rectangle of the picture, at (x, y) of the control.
  auto spriteProbes = [&](std::vector<Probe>& probes, const RECT& sprite, int x, int y, const char* what) {
    const int w = sprite.right - sprite.left, h = sprite.bottom - sprite.top;
    for (int j = 1; j < h; j += (h > 6 ? h / 5 : 1))
      for (int i = 1; i < w; i += (w > 6 ? w / 5 : 1))
        probes.push_back({x + i, y + j, PicturePixel(picture, sprite.left + i, sprite.top + j), what});
  };

  // No song yet: both arrows disabled, the strip in the background colour
  // with the empty state's text in its colour.
  std::vector<Probe> empty;
  spriteProbes(empty, leftDis, 0, arrowTop, "left arrow, disabled");
  spriteProbes(empty, rightDis, kWidth - arrowWidth, arrowTop, "right arrow, disabled");
  empty.push_back({arrowWidth / 2, 2, arrowBk, "arrow column above the sprite"});
  empty.push_back({arrowWidth, 50, frame, "strip frame"});
  empty.push_back({arrowWidth + 5, 5, background, "strip background"});
  std::string report = PumpUntilClean([&] {
    std::string r = Mismatches(empty);
    bool text = false;
    for (int x = arrowWidth + 10; x < kWidth - arrowWidth - 10 && !text; ++x)
      for (int y = 35; y < 65 && !text; ++y)
        text = Near(sonvera::testing::ScreenPixel(kLeft + x, kTop + y), noEntryText, 24);
    if (!text) r += "no text in the empty state's colour\n";
    return r;
  });
  EXPECT_EQ(report, "") << "empty strip";
  EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "700x100+40+40",
                     sonvera::testing::ScreenshotPath("adviser-empty-x11.png")})
                .exitCode,
            0);

  // Two similar songs, 50 and 100 percent, the second a favourite.
  CFileInfo* first = Song(L"Blue in Green", L"Miles Davis", false);
  CFileInfo* second = Song(L"So What", L"Miles Davis", true);
  first->SetAlbum(L"Kind of Blue");
  int index = 0;
  for (auto [record, value] : {std::pair{first, 0.5f}, std::pair{second, 1.0f}}) {
    auto* response = new CLirumAdviserCtrl::CResponse(record, 100 + index, value);
    response->command.kind = 1;
    response->last = index == 1;
    response->AddRef();
    ASSERT_TRUE(::PostMessageW(control.GetSafeHwnd(), CLirumAdviserCtrl::WM_ADVISER_RESPONSE,
                               reinterpret_cast<WPARAM>(response), control.GetGeneration()));
    ++index;
  }
  first->Release();
  second->Release();

  const auto& layout = control.GetBlockLayout();
  const int length = control.GetBlockLength();
  const int barHeight = full.bottom - full.top, barWidth = full.right - full.left;
  const int barTop = kHeight - barHeight - layout.ySimilarityBottom;
  std::vector<Probe> blocks;
  spriteProbes(blocks, rightStd, kWidth - arrowWidth, arrowTop, "right arrow, enabled");
  for (int b = 0; b < 2; ++b) {
    const int text = arrowWidth + 1 + b * length + layout.xStartText;
    spriteProbes(blocks, play, text + layout.playX, layout.playY, "play button");
    spriteProbes(blocks, b == 1 ? love : loveDis, text + layout.loveX, layout.loveY,
                 b == 1 ? "favourite mark" : "favourite mark, not set");
    const int filled = (b == 0 ? 50 : 100) * barWidth / 100;
    for (int i = 2; i < barWidth - 1; i += 7) {
      const RECT& from = i < filled ? full : nil;
      blocks.push_back({text + i, barTop + barHeight / 2, PicturePixel(picture, from.left + i, from.top + barHeight / 2),
                        i < filled ? "similarity bar, filled" : "similarity bar, empty"});
    }
  }
  // The list is complete and ends before the strip does: a frame line,
  // then the free part.
  const int end = arrowWidth + 1 + 2 * length;
  ASSERT_LT(end + 20, kWidth - arrowWidth);
  blocks.push_back({end, 50, frame, "line before the free part"});
  blocks.push_back({end + 10, 50, unused, "free part"});
  report = PumpUntilClean([&] { return control.GetBlocks().size() == 2 ? Mismatches(blocks) : "no blocks"; });
  EXPECT_EQ(report, "") << "two blocks";
  EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "700x100+40+40",
                     sonvera::testing::ScreenshotPath("adviser-blocks-x11.png")})
                .exitCode,
            0);

  // Clicks through the X server on the blocks' areas: each asks the
  // program for its action with the block's song, and the play button
  // shows the pause button while the preview plays.
  RecordedActions actions;
  CLirumAdviserCtrl::SetActions(&actions);
  const RECT pause = control.GetSprite(CLirumAdviserCtrl::ePauseBtn);
  auto textLeft = [&](int b) { return arrowWidth + 1 + b * length + layout.xStartText; };
  auto click = [&](int x, int y, const std::function<bool()>& done) {
    EXPECT_TRUE(sonvera::testing::XClickAt(kLeft + x, kTop + y));
    return PumpUntilClean([&] { return done() ? std::string() : std::string("no answer"); }).empty();
  };
  const int playX = textLeft(0) + layout.playX + (play.right - play.left) / 2;
  const int playY = layout.playY + (play.bottom - play.top) / 2;
  EXPECT_TRUE(click(playX, playY, [&] { return actions.played.size() == 1; })) << "the play button plays nothing";
  EXPECT_EQ(actions.played, std::vector<std::wstring>{L"Blue in Green"});
  std::vector<Probe> paused;
  spriteProbes(paused, pause, textLeft(0) + layout.playX, layout.playY, "pause button");
  EXPECT_EQ(PumpUntilClean([&] { return Mismatches(paused); }), "") << "the playing block shows no pause button";
  EXPECT_TRUE(click(playX, playY, [&] { return actions.stops == 1; })) << "the pause button does not stop";
  std::vector<Probe> idle;
  spriteProbes(idle, play, textLeft(0) + layout.playX, layout.playY, "play button again");
  EXPECT_EQ(PumpUntilClean([&] { return Mismatches(idle); }), "") << "the stopped block shows no play button";

  EXPECT_TRUE(click(textLeft(1) + 8, layout.yTitle + 7, [&] { return actions.shown.size() == 1; }))
      << "the title opens nothing";
  EXPECT_EQ(actions.shown, std::vector<std::wstring>{L"So What"});
  EXPECT_TRUE(click(textLeft(0) + 8, layout.yArtist + 7, [&] { return actions.artists.size() == 1; }))
      << "the artist line opens nothing";
  EXPECT_EQ(actions.artists, std::vector<std::wstring>{L"Miles Davis"});
  EXPECT_TRUE(click(textLeft(0) + layout.loveX + (love.right - love.left) / 2,
                    layout.loveY + (love.bottom - love.top) / 2, [&] { return actions.toggled.size() == 1; }))
      << "the favourite mark toggles nothing";
  EXPECT_EQ(actions.toggled, std::vector<std::wstring>{L"Blue in Green"});
  std::vector<Probe> marked;
  spriteProbes(marked, love, textLeft(0) + layout.loveX, layout.loveY, "favourite mark, now set");
  EXPECT_EQ(PumpUntilClean([&] { return Mismatches(marked); }), "") << "the toggled mark is not redrawn";
  EXPECT_TRUE(actions.played.size() == 1 && actions.stops == 1) << "a click played or stopped more than asked";
  EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "700x100+40+40",
                     sonvera::testing::ScreenshotPath("adviser-clicked-x11.png")})
                .exitCode,
            0);
  CLirumAdviserCtrl::SetActions(nullptr);

  // The right arrow moves the strip by one block: the second song (its bar
  // full) stands first, and the left arrow leads back.
  const RECT leftStd = control.GetSprite(CLirumAdviserCtrl::eLArrowStd);
  EXPECT_TRUE(sonvera::testing::XClickAt(kLeft + kWidth - arrowWidth / 2, kTop + kHeight / 2));
  std::vector<Probe> scrolled;
  spriteProbes(scrolled, leftStd, 0, arrowTop, "left arrow, enabled");
  for (int i = barWidth * 3 / 4; i < barWidth - 1; i += 5)
    scrolled.push_back({textLeft(0) + i, barTop + barHeight / 2,
                        PicturePixel(picture, full.left + i, full.top + barHeight / 2), "first bar full after scrolling"});
  EXPECT_EQ(PumpUntilClean([&] { return Mismatches(scrolled); }), "") << "the right arrow does not scroll";
  EXPECT_TRUE(sonvera::testing::XClickAt(kLeft + arrowWidth / 2, kTop + kHeight / 2));
  std::vector<Probe> back;
  spriteProbes(back, leftDis, 0, arrowTop, "left arrow, disabled again");
  for (int i = barWidth * 3 / 4; i < barWidth - 1; i += 5)
    back.push_back({textLeft(0) + i, barTop + barHeight / 2,
                    PicturePixel(picture, nil.left + i, nil.top + barHeight / 2), "first bar half again"});
  EXPECT_EQ(PumpUntilClean([&] { return Mismatches(back); }), "") << "the left arrow does not scroll back";

  // The wheel over the focused strip moves it by one block a notch, down
  // toward the end, and neither past the last block nor before the first.
  control.SetFocus();
  EXPECT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight / 2));
  struct Notch {
    int button;
    int offset;
  } notches[] = {{5, -length}, {5, -length}, {4, 0}, {4, 0}};
  for (const Notch& n : notches) {
    EXPECT_TRUE(sonvera::testing::XButton(n.button, true) && sonvera::testing::XButton(n.button, false));
    PumpFor(300);
    // The strip scrolls over ScrollTime; it stops on the block.
    PumpUntilClean([&] { return control.IsAnimating() || control.IsHeldScrolling() ? "scrolling" : ""; });
    EXPECT_EQ(control.GetScrollOffset(), n.offset) << "after a notch of wheel button " << n.button;
  }

  // A right click exports the list only when the configuration asks for
  // it: the file dialog takes the file's name, the question afterwards is
  // answered "Nein". The file is UTF-16LE text (iconv reads it) with one
  // byte-order mark and one caption per export, CR LF line ends, a block
  // without album has no "Label" line.
  CLirumAdviserCtrl::SetConfigIntSource(&TestConfig);
  const std::filesystem::path exportDir = std::filesystem::temp_directory_path() / ("adviser-export-" +
                                                                                   std::to_string(::getpid()));
  std::filesystem::create_directories(exportDir);
  const std::string exportFile = (exportDir / "liste.txt").string();
  const std::wstring mapped = sonvera::win32::HostToMappedPath(exportFile);
  const std::string typed(mapped.begin(), mapped.end());
  const std::string caption = "\r\n\t\t################# NEW CAPTION #################\r\n\r\n";
  const std::string separator = std::string(58, '#') + "\r\n";
  const std::string one = caption + "Titel: \"Blue in Green\"\r\nK\xc3\xbcnstler: \"Miles Davis\"\r\n"
                          "Label: \"Kind of Blue\"\r\nGenre: \"Jazz\"\r\n" + separator +
                          "Titel: \"So What\"\r\nK\xc3\xbcnstler: \"Miles Davis\"\r\nGenre: \"Jazz\"\r\n" + separator;
  struct Export {
    int setting;
    std::string text;  // UTF-8 of the file afterwards, empty: no file
  } exports[] = {{0, ""}, {2, ""}, {1, "\xef\xbb\xbf" + one}, {1, "\xef\xbb\xbf" + one + one}};
  for (const Export& e : exports) {
    g_saveList = e.setting;
    std::thread user([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      sonvera::testing::XTypeText(typed);
      sonvera::testing::XPressKey("Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      sonvera::testing::XPressKey("n");
    });
    EXPECT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight / 2) &&
                sonvera::testing::XButton(3, true) && sonvera::testing::XButton(3, false));
    PumpFor(4000);
    user.join();
    PumpFor(300);
    if (e.text.empty()) {
      EXPECT_FALSE(std::filesystem::exists(exportFile)) << "CtrlSaveList " << e.setting << " exported";
      continue;
    }
    const std::string bytes = ReadAll(exportFile);
    ASSERT_GE(bytes.size(), 2u) << "no export file";
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xfe") << "no UTF-16LE byte-order mark";
    const auto iconv = RunTool({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", exportFile});
    EXPECT_EQ(iconv.exitCode, 0) << iconv.err;
    EXPECT_EQ(iconv.out, e.text);
  }
  CLirumAdviserCtrl::SetConfigIntSource(nullptr);
  std::filesystem::remove_all(exportDir);

  // The full-text tip: over a title or artist line that fits it shows the
  // line's whole text (framed in black on the strip's background) only
  // while the pointer is over the text; a third song's long title, cut by
  // the strip's right edge, gets a tip that reaches beyond its block, and
  // leaving the block's right edge hides it.
  CFileInfo* third = Song(L"Flamenco Sketches and Other Long Evening Pieces", L"Miles Davis", false);
  auto* answer = new CLirumAdviserCtrl::CResponse(third, 102, 0.3f);
  answer->command.kind = 1;
  answer->last = true;
  answer->AddRef();
  ASSERT_TRUE(::PostMessageW(control.GetSafeHwnd(), CLirumAdviserCtrl::WM_ADVISER_RESPONSE,
                             reinterpret_cast<WPARAM>(answer), control.GetGeneration()));
  third->Release();
  ASSERT_EQ(PumpUntilClean([&] { return control.GetBlocks().size() == 3 ? "" : "no third block"; }), "");
  PumpFor(300);
  CLirumAdviserFullTextTip* tip = control.GetFullTextTip();
  ASSERT_NE(tip, nullptr);
  const int blockRight2 = arrowWidth + 1 + 3 * length;  // the third block's right edge, beyond the strip
  struct Hover {
    int x, y;
    bool shown;
    const wchar_t* text;
    bool song;
    const char* what;
  } hovers[] = {
      {textLeft(0) + 8, layout.yTitle + 7, true, L"Blue in Green", true, "a fitting title"},
      {textLeft(0) + 150, layout.yTitle + 7, false, nullptr, false, "right of a fitting title's text"},
      {textLeft(0) + 8, layout.yArtist + 7, true, L"K\u00fcnstler: Miles Davis", false, "an artist line"},
      {textLeft(1) + 8, layout.yGenre + 6, false, nullptr, false, "a genre line"},
      {textLeft(2) + 8, layout.yTitle + 7, true, L"Flamenco Sketches and Other Long Evening Pieces", true,
       "a cut title"},
      {blockRight2 + 20, layout.yTitle + 7, false, nullptr, false, "past the cut block's right edge"},
  };
  for (const Hover& h : hovers) {
    EXPECT_TRUE(sonvera::testing::XMoveTo(kLeft + h.x, kTop + h.y));
    PumpFor(400);
    // A tip that is to show waits for the pointer's move to be handled.
    if (h.shown)
      PumpUntilClean([&] {
        return tip->IsShown() && std::wstring(static_cast<const wchar_t*>(tip->GetDisplayText())) == h.text
                   ? std::string()
                   : std::string("not yet");
      });
    EXPECT_EQ(tip->IsShown(), h.shown) << h.what;
    if (!h.shown || !tip->IsShown()) continue;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(tip->GetDisplayText())), h.text) << h.what;
    EXPECT_EQ(tip->HoldsRecord(), h.song) << h.what;
    const RECT r = tip->GetTipRect();
    EXPECT_EQ(r.left, kLeft + (h.x - 8) - 3) << h.what << ": the tip does not start 3 pixels before the text";
    EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(r.left, (r.top + r.bottom) / 2), 0, 2))
        << h.what << ": no black frame";
    EXPECT_TRUE(Near(sonvera::testing::ScreenPixel(r.left + 2, r.top + 2), background, 2))
        << h.what << ": not the strip's background";
    if (h.song && std::wstring(h.text).size() > 20) {
      EXPECT_GT(r.right, kLeft + blockRight2) << "the cut title's tip does not reach beyond its block";
      EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "1000x100+40+40",
                         sonvera::testing::ScreenshotPath("adviser-tip-x11.png")})
                    .exitCode,
                0);
    }
  }

  // The arrows follow the pointer: over an enabled arrow its "_MO" look,
  // pressed its "_Pressed" look (the strip moves at the press), released
  // "_MO" again, and the normal look once the pointer is elsewhere.
  const RECT rightMO = control.GetSprite(CLirumAdviserCtrl::eRArrowMO);
  const RECT rightPressed = control.GetSprite(CLirumAdviserCtrl::eRArrowPressed);
  const RECT leftMO = control.GetSprite(CLirumAdviserCtrl::eLArrowMO);
  const int rightArrowX = kWidth - arrowWidth / 2, leftArrowX = arrowWidth / 2;
  struct Step {
    std::function<bool()> input;
    const RECT* left;
    const RECT* right;
    int offset;
    const char* what;
  } steps[] = {
      {[&] { return sonvera::testing::XMoveTo(kLeft + rightArrowX, kTop + kHeight / 2); }, &leftDis, &rightMO, 0,
       "pointer over the right arrow"},
      {[&] { return sonvera::testing::XLeftButton(true); }, &leftStd, &rightPressed, -length, "right arrow pressed"},
      {[&] { return sonvera::testing::XLeftButton(false); }, &leftStd, &rightMO, -length, "right arrow released"},
      {[&] { return sonvera::testing::XMoveTo(kLeft + textLeft(0) + 8, kTop + layout.yGenre + 6); }, &leftStd,
       &rightStd, -length, "pointer on the strip"},
      {[&] { return sonvera::testing::XMoveTo(kLeft + leftArrowX, kTop + kHeight / 2); }, &leftMO, &rightStd,
       -length, "pointer over the left arrow"},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(step.input()) << step.what;
    std::vector<Probe> arrows;
    spriteProbes(arrows, *step.left, 0, arrowTop, "left arrow");
    spriteProbes(arrows, *step.right, kWidth - arrowWidth, arrowTop, "right arrow");
    // A press scrolls over ScrollTime: the looks and the offset once it ends.
    EXPECT_EQ(PumpUntilClean([&] {
                return Mismatches(arrows) + (control.GetScrollOffset() != step.offset ? "still scrolling" : "");
              }),
              "")
        << step.what;
    EXPECT_EQ(control.GetScrollOffset(), step.offset) << step.what;
  }

  // The pointer resting on a block's similarity bar shows its value in a
  // tip after the hover time, unless "COMMON" "EnableKavrelTooltip" of the
  // all-users program ini (read when the blocks are made) is 1.
  for (int setting : {0, 1}) {
    {
      COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
      ASSERT_TRUE(common.WriteInt(L"COMMON", L"EnableKavrelTooltip", setting) && common.Save());
    }
    ASSERT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight + 60));
    control.Reset(CLirumAdviserCtrl::eNoSong);
    CFileInfo* song = Song(L"Blue in Green", L"Miles Davis", false);
    auto* similar = new CLirumAdviserCtrl::CResponse(song, 200, 0.87f);
    similar->command.kind = 1;
    similar->last = true;
    similar->AddRef();
    ASSERT_TRUE(::PostMessageW(control.GetSafeHwnd(), CLirumAdviserCtrl::WM_ADVISER_RESPONSE,
                               reinterpret_cast<WPARAM>(similar), control.GetGeneration()));
    song->Release();
    ASSERT_EQ(PumpUntilClean([&] { return control.GetBlocks().size() == 1 ? "" : "no block"; }), "");
    PumpFor(200);
    EXPECT_TRUE(sonvera::testing::XMoveTo(kLeft + textLeft(0) + 10, kTop + barTop + barHeight / 2));
    PumpFor(1200);
    CStaticTopTextWnd* similarity = control.GetSimilarityTip();
    ASSERT_NE(similarity, nullptr);
    EXPECT_EQ(similarity->IsShown(), setting == 0) << "EnableKavrelTooltip " << setting;
    if (setting == 0 && similarity->IsShown()) {
      EXPECT_EQ(similarity->GetLines(), std::vector<std::wstring>{L"\u00c4hnlichkeit: 87%"});
      EXPECT_EQ(RunTool({"import", "-window", "root", "-crop", "1000x200+40+40",
                         sonvera::testing::ScreenshotPath("adviser-similarity-x11.png")})
                    .exitCode,
                0);
    }
    EXPECT_TRUE(sonvera::testing::XMoveTo(kLeft + kWidth / 2, kTop + kHeight + 60));
    PumpFor(300);
  }
  {
    COVIniFile common = OvConfigurationManager::GetInstance()->OpenCommonProgramIni();
    common.WriteInt(L"COMMON", L"EnableKavrelTooltip", 0);
    common.Save();
  }

  control.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
