// The workflows of burning what a person drags: library titles dragged onto
// the navigator's "Brenner" burnt by its "Audio-CD brennen...", and titles
// dragged onto a playlist burnt as a data CD; the images land in
// "CD-Abbilder" of the documents folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/CueImage.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "workflows/tests/WorkflowSupport.h"

namespace {

using namespace workflow;
namespace fs = std::filesystem;
using sonvera::testing::RunTool;


// The main window's library list and the playlist pane right of it: the
// centre of a row's text.
Point LibraryRow(const Session& s, int row) {
  return s.InMain({mainwin::kListX, mainwin::kFirstRowY + row * mainwin::kRowHeight});
}

// True once the library list shows its titles (looked at for a minute).
bool LibraryListed(const Session& s, const std::string& shot) {
  const Rect last{s.Main().rect.x + mainwin::kListX - 66,
                  s.Main().rect.y + mainwin::kFirstRowY - 7 + (kTitles - 1) * mainwin::kRowHeight, 160, 14};
  for (int i = 0; i < 120; ++i) {
    if (ShowsText(Screenshot(shot), last)) return true;
    Pause(500);
  }
  return false;
}

// True once the playlist pane shows `rows` rows.
bool PlaylistShows(const Session& s, int rows, const std::string& shot) {
  const auto row = [&s](int r) { return Rect{s.Main().rect.x + 817 - 66, s.Main().rect.y + 89 - 7 + r * 17, 160, 14}; };
  for (int i = 0; i < 20; ++i) {
    const sonvera::testing::ScreenPicture picture = Screenshot(shot);
    if (ShowsText(picture, row(rows - 1)) && !ShowsText(picture, row(rows))) return true;
    Pause(500);
  }
  return false;
}

bool WaitForFile(const std::string& path, int milliseconds) {
  for (int i = 0; i < milliseconds / 250; ++i) {
    if (fs::exists(path)) return true;
    Pause(250);
  }
  return fs::exists(path);
}

// A dialog that a step opened: a new titled window besides the main one.
// The titled dialogs shown now that were not shown before.
std::vector<Window> NewDialogs(const Session& s, const std::vector<Window>& before) {
  std::vector<Window> dialogs;
  for (const Window& w : ShownWindows()) {
    bool old = w.id == s.Main().id;
    for (const Window& b : before) old |= b.id == w.id;
    if (!old && !w.title.empty() && w.rect.width > 100) dialogs.push_back(w);
  }
  return dialogs;
}

// The one new dialog that stays for two and a half seconds (a progress
// window that comes and goes before it is passed over).
std::optional<Window> SettledNewDialog(const Session& s, const std::vector<Window>& before, int milliseconds) {
  std::optional<Window> last;
  int stable = 0;
  for (int i = 0; i < milliseconds / 250; ++i) {
    const std::vector<Window> now = NewDialogs(s, before);
    if (now.size() == 1 && last && last->id == now[0].id) {
      if (++stable >= 10) return now[0];
    } else {
      stable = 0;
      last = now.size() == 1 ? std::optional<Window>(now[0]) : std::nullopt;
    }
    Pause(250);
  }
  return std::nullopt;
}

// The recording options ("CD-R Schreibeinstellungen") that an audio CD
// asks before it is written, taken as they are with "Brennen".
void BurnWithTheRecordingOptions(const char* shot) {
  std::optional<Window> options = WaitForWindow("CD-R Schreibeinstellungen", 30000);
  ASSERT_TRUE(options) << "the audio CD asked no recording options";
  Pause(500);
  Screenshot(shot);
  const DialogLayout layout{300, 236};
  ClickItem(*options, layout, 170, 216, 60, 14);  // "Brennen"
  ASSERT_TRUE(WaitForWindowGone("CD-R Schreibeinstellungen", 10000)) << "Brennen did not close the options";
}

// A new playlist of five library titles (FLAC and Ogg Vorbis files of two
// albums) dragged onto it; "Musik brennen", "Daten-CD" in the burn mode
// dialog: the notice names the ISO image, which the CD-writing program
// writes into "CD-Abbilder", and a second notice tells its end. The five
// files are numbered in one folder of the disc, and each file read back with
// iso-read equals the library's file (cmp).
TEST(Workflow, APlaylistBurntAsADataCdBecomesAnIsoImageOfItsFiles) {
  Session s("burn-data");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burn-data-library")) << "the list does not show the imported titles";
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 5));  // "Neue Playliste..."
  ASSERT_TRUE(WaitForFile(s.Home() + "/Music/Playlisten/Neue Playliste.ovpl", 20000)) << "no new playlist file";
  Key("Return");
  // Rows 8 to 12: "Quelle", "Strom", "Delta" (FLAC), "Kiesel", "Fels" (Ogg).
  const Point first = LibraryRow(s, 7), last = LibraryRow(s, 11), pane = s.InMain(Point{840, 300});
  Click(first.x, first.y);
  Click(last.x, last.y, "shift");
  Drag(first.x, first.y, pane.x, pane.y);
  ASSERT_TRUE(PlaylistShows(s, 5, "burn-data-playlist")) << "the dragged titles are not in the playlist";
  s.ClickInMain(Point{928, 551});  // "Musik brennen"
  std::optional<Window> mode = WaitForWindow("CD/DVD brennen", 10000);
  ASSERT_TRUE(mode) << "the burn command showed no burn mode dialog";
  const DialogLayout layout{330, 176};
  const Point data = layout.Centre(*mode, 16, 77, 92, 20);  // "Daten-CD"
  MoveTo(data.x, data.y);
  Pause(800);
  Screenshot("burn-data-mode-dialog");
  const std::vector<Window> before = ShownWindows();
  Click(data.x, data.y);
  ASSERT_TRUE(WaitForWindowGone("CD/DVD brennen", 10000)) << "Daten-CD did not close the dialog";
  std::optional<Window> notice = WaitForNewDialog(s, before, 10000);
  Screenshot("burn-data-notice");
  ASSERT_TRUE(notice) << "no notice of the data disc";
  const std::string iso = s.Home() + "/Documents/CD-Abbilder/Neue Playliste.iso";
  ASSERT_TRUE(WaitForFile(iso, 60000)) << "no ISO image was written";
  // The CD-writing program's end is told in a second notice (over the first
  // one, or before it when the program was quick): the image it wrote.
  std::vector<Window> notices;
  for (int i = 0; i < 200 && notices.size() < 2; ++i) {
    notices = NewDialogs(s, before);
    if (notices.size() < 2) Pause(100);
  }
  Screenshot("burn-data-ended");
  ASSERT_EQ(notices.size(), 2u) << "the end of the CD-writing program is not told";
  for (int i = 0; i < 50 && !NewDialogs(s, before).empty(); ++i) {
    Key("Return");  // "OK" of the notice in front
    Pause(200);
  }
  ASSERT_TRUE(NewDialogs(s, before).empty()) << "the notices did not close";

  const auto listing = RunTool({"iso-info", "-l", "-i", iso});
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  struct Title {
    const char* file;  // below the library
    const char* onDisc;
  };
  // One folder for the disc, named after the folder above the shortest
  // folder of the files ("Steinzeit" below "Dora Stein").
  const Title titles[] = {
      {"Clara Fluss/Stille Wasser/01 - Quelle.flac", "/Dora Stein/01 01 - Quelle.flac"},
      {"Clara Fluss/Stille Wasser/02 - Strom.flac", "/Dora Stein/02 02 - Strom.flac"},
      {"Clara Fluss/Stille Wasser/03 - Delta.flac", "/Dora Stein/03 03 - Delta.flac"},
      {"Dora Stein/Steinzeit/01 - Kiesel.ogg", "/Dora Stein/04 01 - Kiesel.ogg"},
      {"Dora Stein/Steinzeit/02 - Fels.ogg", "/Dora Stein/05 02 - Fels.ogg"},
  };
  for (const Title& t : titles) {
    SCOPED_TRACE(t.onDisc);
    const std::string back = s.Home() + "/back";
    fs::remove(back);
    const auto read = RunTool({"iso-read", "-i", iso, "-e", t.onDisc, "-o", back});
    ASSERT_EQ(read.exitCode, 0) << read.err << listing.out;
    EXPECT_EQ(RunTool({"cmp", s.Library() + "/" + t.file, back}).exitCode, 0) << t.file;
  }
  EXPECT_EQ(0u, s.Close());
}

// The navigator's "Brenner" row.
constexpr Point kBurnNode{80, 393};

// The raw PCM sox decodes from a file (44.1 kHz 16-bit stereo, little
// endian), the audio CD's form.
std::string DecodedPcm(const std::string& file, const std::string& raw) {
  const auto run = RunTool({"sox", file, "-t", "raw", "-r", "44100", "-b", "16", "-c", "2", "-e", "signed-integer",
                            "-L", raw});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::ifstream in(raw, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three FLAC titles of the library dragged onto "Brenner" (its row counts
// them), then its item menu's "Audio-CD brennen...": the burn list becomes
// "<date title>.cue/.bin" in "CD-Abbilder" without a question. cd-info
// lists three tracks whose starts follow from the files' lengths as soxi
// gives them, and the bin holds each file's audio as sox decodes it, one
// after the other.
TEST(Workflow, TitlesDraggedOntoTheBurnListBecomeAnAudioCdImage) {
  Session s("burnlist-audio");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burnlist-audio-library")) << "the list does not show the imported titles";
  // Rows 8 to 10: "Quelle", "Strom", "Delta" of "Stille Wasser" (FLAC).
  const Point first = LibraryRow(s, 7), last = LibraryRow(s, 9), node = s.InMain(kBurnNode);
  Click(first.x, first.y);
  Click(last.x, last.y, "shift");
  Drag(first.x, first.y, node.x, node.y);
  Pause(1500);
  Screenshot("burnlist-audio-dropped");
  const std::vector<Window> before = ShownWindows();
  // The row's item menu, drawn by the skin, and its first item.
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1)) << "the burn list's row opened no menu";  // "Audio-CD brennen..."
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burnlist-audio-options"));
  std::optional<Window> notice = WaitForNewDialog(s, before, 60000);
  Screenshot("burnlist-audio-notice");
  ASSERT_TRUE(notice) << "no notice after the burn";
  const std::string images = s.Home() + "/Documents/CD-Abbilder";
  std::string cue;
  for (int i = 0; i < 40 && cue.empty(); ++i) {
    if (fs::is_directory(images))
      for (const auto& e : fs::directory_iterator(images))
        if (e.path().extension() == ".cue") cue = e.path().string();
    if (cue.empty()) Pause(250);
  }
  ASSERT_FALSE(cue.empty()) << "no audio image in " << images;
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"

  const char* const files[] = {"Clara Fluss/Stille Wasser/01 - Quelle.flac", "Clara Fluss/Stille Wasser/02 - Strom.flac",
                               "Clara Fluss/Stille Wasser/03 - Delta.flac"};
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  std::string audio;
  long sector = 0;
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(files[t]);
    const std::string path = s.Library() + "/" + files[t];
    const long samples = std::atol(RunTool({"soxi", "-s", path}).out.c_str());
    ASSERT_GT(samples, 0);
    char line[64];
    std::snprintf(line, sizeof line, "  %d: %02ld:%02ld:%02ld  %06ld audio", t + 1, (sector + 150) / 75 / 60,
                  (sector + 150) / 75 % 60, (sector + 150) % 75, sector);
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
    sector += (samples + 587) / 588;
    const std::string pcm = DecodedPcm(path, s.Home() + "/track.raw");
    EXPECT_EQ(pcm.size(), static_cast<size_t>(samples) * 4);
    audio += pcm;
  }
  EXPECT_EQ(info.out.find("  4: "), std::string::npos) << info.out;
  std::string bin = cue.substr(0, cue.size() - 4) + ".bin";
  std::ifstream in(bin, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(written.size(), audio.size());
  EXPECT_TRUE(written.compare(0, audio.size(), audio) == 0) << "the bin does not hold the titles' audio";
  EXPECT_EQ(0u, s.Close());
}

// The transport console's "XF" button, in the main window.
constexpr Point kCrossfadeButton{532, 640};

// With a cross-fade of 2 s chosen on the console ("XF", "2s"), the burn
// list's audio CD is what the player plays: the disc is two fades shorter
// than the three titles, the first title is on it sample for sample up to
// its stop point and the second from the end of the first fade up to its
// own stop point; the track starts follow the table of contents (half a
// fade before each end).
TEST(Workflow, TheBurnListsAudioCdIsCrossfadedAsThePlayerPlaysIt) {
  Session s("burnlist-crossfade");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burnlist-crossfade-library")) << "the list does not show the imported titles";
  const Point xf = s.InMain(kCrossfadeButton);
  {
    const std::vector<Window> before = ShownWindows();
    Click(xf.x, xf.y);
    ASSERT_TRUE(WaitForNewUntitled(before, 30, 40, 5000)) << "the console's cross-fade menu did not open";
    Screenshot("burnlist-crossfade-menu");
    Key("Down", 3);  // "Kein", "1s", "2s"
    Key("Return");
    Pause(500);
  }
  const Point first = LibraryRow(s, 7), last = LibraryRow(s, 9), node = s.InMain(kBurnNode);
  Click(first.x, first.y);
  Click(last.x, last.y, "shift");
  Drag(first.x, first.y, node.x, node.y);
  Pause(1500);
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1)) << "the burn list's row opened no menu";  // "Audio-CD brennen..."
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burnlist-crossfade-options"));
  std::optional<Window> notice = WaitForNewDialog(s, before, 60000);
  Screenshot("burnlist-crossfade-notice");
  ASSERT_TRUE(notice) << "no notice after the burn";
  const std::string images = s.Home() + "/Documents/CD-Abbilder";
  std::string cue;
  for (int i = 0; i < 40 && cue.empty(); ++i) {
    if (fs::is_directory(images))
      for (const auto& e : fs::directory_iterator(images))
        if (e.path().extension() == ".cue") cue = e.path().string();
    if (cue.empty()) Pause(250);
  }
  ASSERT_FALSE(cue.empty()) << "no audio image in " << images;
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"

  const char* const files[] = {"Clara Fluss/Stille Wasser/01 - Quelle.flac", "Clara Fluss/Stille Wasser/02 - Strom.flac",
                               "Clara Fluss/Stille Wasser/03 - Delta.flac"};
  const long fade = 2 * 44100;
  std::vector<std::string> pcm;
  std::vector<long> length;
  for (const char* file : files) {
    const std::string path = s.Library() + "/" + file;
    length.push_back(std::atol(RunTool({"soxi", "-s", path}).out.c_str()));
    pcm.push_back(DecodedPcm(path, s.Home() + "/track.raw"));
    ASSERT_GT(length.back(), 2 * fade) << file;
  }
  std::ifstream in(cue.substr(0, cue.size() - 4) + ".bin", std::ios::binary);
  const std::string bin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long total = length[0] + length[1] + length[2] - 2 * fade;
  ASSERT_GE(long(bin.size()), total * 4);
  EXPECT_LT(long(bin.size()) - total * 4, 2352) << "the disc is not two fades shorter than its titles";
  EXPECT_TRUE(bin.compare(0, size_t(length[0] - fade) * 4, pcm[0], 0, size_t(length[0] - fade) * 4) == 0)
      << "the first title is not whole up to its stop point";
  const size_t middle = size_t(length[1] - 2 * fade) * 4;
  EXPECT_TRUE(bin.compare(size_t(length[0]) * 4, middle, pcm[1], size_t(fade) * 4, middle) == 0)
      << "the second title is not whole between the fades";
  EXPECT_FALSE(bin.compare(size_t(length[0] - fade) * 4, size_t(fade) * 4, pcm[0], size_t(length[0] - fade) * 4,
                           size_t(fade) * 4) == 0)
      << "the first fade is not heard";
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  const long starts[] = {0, (length[0] - fade / 2) * 75 / 44100, (length[0] + length[1] - fade - fade / 2) * 75 / 44100};
  for (int t = 0; t < 3; ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "  %d: %02ld:%02ld:%02ld  %06ld audio", t + 1, (starts[t] + 150) / 75 / 60,
                  (starts[t] + 150) / 75 % 60, (starts[t] + 150) % 75, starts[t]);
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  }
  EXPECT_EQ(0u, s.Close());
}

// The recording options of the burn list's audio CD (two titles): two copies with a
// simulation first. The simulation writes nothing and asks whether to
// write now (33511); Yes writes two images, and the notice names both.
// cmp finds the same audio in both bins, cd-info reads both sheets.
TEST(Workflow, TheRecordingOptionsSimulateFirstAndWriteTwoCopies) {
  Session s("burnlist-copies");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burnlist-copies-library")) << "the list does not show the imported titles";
  const Point first = LibraryRow(s, 7), last = LibraryRow(s, 8), node = s.InMain(kBurnNode);
  Click(first.x, first.y);
  Click(last.x, last.y, "shift");
  Drag(first.x, first.y, node.x, node.y);
  Pause(1500);
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1)) << "the burn list's row opened no menu";  // "Audio-CD brennen..."
  std::optional<Window> options = WaitForWindow("CD-R Schreibeinstellungen", 30000);
  ASSERT_TRUE(options) << "the audio CD asked no recording options";
  Pause(500);
  const DialogLayout layout{300, 236};
  const Point copies = layout.Centre(*options, 90, 130, 30, 12);
  DoubleClick(copies.x, copies.y);
  Key("ctrl+a");
  Type("2");
  ClickItem(*options, layout, 16, 146, 120, 12);  // "Schreibvorgang simulieren"
  Pause(500);
  Screenshot("burn-options-copies");
  const std::vector<Window> before = ShownWindows();
  ClickItem(*options, layout, 170, 216, 60, 14);  // "Brennen"
  // The write's progress comes and goes; the box that stays is the question.
  std::optional<Window> question = SettledNewDialog(s, before, 60000);
  ASSERT_TRUE(question) << "no question after the simulation";
  Screenshot("burn-simulation-question");
  const std::string images = s.Home() + "/Documents/CD-Abbilder";
  const auto cues = [&] {
    std::vector<std::string> found;
    if (fs::is_directory(images))
      for (const auto& e : fs::directory_iterator(images))
        if (e.path().extension() == ".cue" || e.path().extension() == ".bin") found.push_back(e.path().string());
    return found;
  };
  EXPECT_TRUE(cues().empty()) << "the simulation wrote " << cues().front();
  std::vector<Window> asked = ShownWindows();
  Click(question->rect.x + question->rect.width - 165, question->rect.y + question->rect.height - 20);  // "Ja"
  asked.erase(std::remove_if(asked.begin(), asked.end(), [&](const Window& w) { return w.id == question->id; }),
              asked.end());
  // The notice follows the second image.
  for (int i = 0; i < 240; ++i) {
    int sheets = 0;
    for (const std::string& f : cues()) sheets += f.size() > 4 && f.compare(f.size() - 4, 4, ".cue") == 0;
    if (sheets >= 2) break;
    Pause(250);
  }
  std::optional<Window> notice = SettledNewDialog(s, asked, 60000);
  ASSERT_TRUE(notice) << "no notice after the copies";
  Screenshot("burn-copies-notice");
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  std::vector<std::string> sheets;
  for (const std::string& f : cues())
    if (f.size() > 4 && f.compare(f.size() - 4, 4, ".cue") == 0) sheets.push_back(f);
  std::sort(sheets.begin(), sheets.end());
  ASSERT_EQ(sheets.size(), 2u) << "two copies are two images";
  for (const std::string& cue : sheets) {
    const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
    ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
    EXPECT_NE(info.out.find("  1: 00:02:00  000000 audio"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("  2: "), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("  3: "), std::string::npos) << info.out;
  }
  const auto bin = [](const std::string& cue) { return cue.substr(0, cue.size() - 4) + ".bin"; };
  const auto same = RunTool({"cmp", bin(sheets[0]), bin(sheets[1])});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  EXPECT_GT(fs::file_size(bin(sheets[0])), 44100u * 4) << "the copy holds no title";
  EXPECT_EQ(0u, s.Close());
}

// "Audio-CD kopieren..." of the File menu with a disc image as drive D:
// the recording options, then a new image of the disc in "CD-Abbilder"
// named after its album: cmp finds the disc's audio in its bin, cd-info
// lists its tracks where the disc has them, with their CD-TEXT.
TEST(Workflow, AudioCdKopierenCopiesTheDiscOfDriveDIntoANewImage) {
  Session s("burn-cdcopy");
  fs::create_directories(s.Home() + "/discs");
  fs::create_directories(s.Home() + "/.config/sonvera");
  const auto image = sonvera::testing::MakeCueImage(s.Home() + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nD=" << image.cue << "\n";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  const std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 7));  // "Audio-CD kopieren..."
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("cdcopy-options"));
  std::optional<Window> notice = WaitForNewDialog(s, before, 60000);
  Screenshot("cdcopy-notice");
  ASSERT_TRUE(notice) << "no notice after the copy";
  const std::string cue = s.Home() + "/Documents/CD-Abbilder/Die Platte.cue";
  ASSERT_TRUE(fs::exists(cue)) << "no copy of the disc";
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  const auto same = RunTool({"cmp", image.bin, cue.substr(0, cue.size() - 4) + ".bin"});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  for (long sector : image.index01) {
    char line[48];
    std::snprintf(line, sizeof line, "%02ld:%02ld:%02ld  %06ld audio", (sector + 150) / 75 / 60, (sector + 150) / 75 % 60,
                  (sector + 150) % 75, sector);
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  }
  for (const char* text : {"TITLE: Erster Titel", "TITLE: Zweiter Titel", "TITLE: Dritter Titel"})
    EXPECT_NE(info.out.find(text), std::string::npos) << text << "\n" << info.out;
  EXPECT_EQ(0u, s.Close());
}

// A second image recorder named in the user's settings ("ImageRecorder2"
// of "Burn"): "Audio-CD kopieren..." asks "Auswahl CD-R-Laufwerk" with
// both recorders; the second one chosen by the pointer and the keys takes
// the copy into its folder (cmp against the disc's bin, cd-info), the
// first folder stays without one.
TEST(Workflow, ASecondImageRecorderIsChosenAndTakesTheCopy) {
  Session s("burn-second-recorder");
  fs::create_directories(s.Home() + "/discs");
  fs::create_directories(s.Home() + "/.config/sonvera");
  const auto image = sonvera::testing::MakeCueImage(s.Home() + "/discs", "disc", sonvera::testing::ThreeTrackDisc(),
                                                    "Die Platte", "Chor");
  ASSERT_TRUE(image.ok) << image.error;
  std::ofstream(s.Home() + "/.config/sonvera/drives.ini") << "[Drives]\nD=" << image.cue << "\n";
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  EXPECT_EQ(0u, s.Close());
  std::string settings;
  for (const auto& entry : fs::recursive_directory_iterator(s.Home()))
    if (entry.path().extension() == ".ini" && entry.path().string().find("/.config/") != std::string::npos &&
        sonvera::testing::IniValue(entry.path().string(), "FirstStart", "BuildCount") != "<missing>")
      settings = entry.path().string();
  ASSERT_FALSE(settings.empty()) << "no settings file of the user";
  const std::string folder = s.Home() + "/Zweitbrenner";
  std::string windowsFolder = "Z:" + folder;
  std::replace(windowsFolder.begin(), windowsFolder.end(), '/', '\\');
  const auto edit = RunTool({"/usr/bin/python3", "-c",
                             "import sys\n"
                             "raw = open(sys.argv[1], 'rb').read()\n"
                             "enc = 'utf-16' if raw[:2] in (b'\\xff\\xfe', b'\\xfe\\xff') else 'utf-8'\n"
                             "text = raw.decode(enc) + '\\r\\n[Burn]\\r\\nImageRecorder2=' + sys.argv[2] + '\\r\\n'\n"
                             "open(sys.argv[1], 'wb').write(text.encode(enc))\n",
                             settings, windowsFolder});
  ASSERT_EQ(0, edit.exitCode) << edit.err;
  ASSERT_EQ(windowsFolder, sonvera::testing::IniValue(settings, "Burn", "ImageRecorder2"));
  ASSERT_TRUE(s.Start()) << "the main window did not show again";
  if (WaitForWindow("Tipp des Tages", 15000)) Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "the tip of the day stays";
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 7));  // "Audio-CD kopieren..."
  std::optional<Window> choice = WaitForWindow("Auswahl CD-R-Laufwerk", 30000);
  ASSERT_TRUE(choice) << "two recorders asked for no choice";
  Pause(500);
  const DialogLayout layout{250, 130};
  const Point firstRow = layout.At(*choice, 60, 35);
  Click(firstRow.x, firstRow.y);
  Key("Down");
  Pause(300);
  Screenshot("burn-second-recorder-choice");
  {
    const std::string shot = sonvera::testing::ScreenshotPath("workflow-burn-second-recorder-choice.png");
    const Point top = layout.At(*choice, 8, 31), bottom = layout.At(*choice, 242, 101);
    const auto read = sonvera::testing::ReadPictureText(shot, top.x, top.y, bottom.x - top.x, bottom.y - top.y);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Sonvera CD-Abbild 2")) << "the list reads: " << read.text;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "J:")) << "the list reads: " << read.text;
  }
  Key("Return");  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Auswahl CD-R-Laufwerk", 10000)) << "the choice did not close";
  const std::vector<Window> before = ShownWindows();
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burn-second-recorder-options"));
  std::optional<Window> notice = WaitForNewDialog(s, before, 60000);
  ASSERT_TRUE(notice) << "no notice after the copy";
  Screenshot("burn-second-recorder-notice");
  const std::string cue = folder + "/Die Platte.cue";
  ASSERT_TRUE(fs::exists(cue)) << "the second recorder holds no copy";
  EXPECT_FALSE(fs::exists(s.Home() + "/Documents/CD-Abbilder/Die Platte.cue")) << "the first recorder wrote too";
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  const auto same = RunTool({"cmp", image.bin, cue.substr(0, cue.size() - 4) + ".bin"});
  EXPECT_EQ(same.exitCode, 0) << same.out << same.err;
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  EXPECT_NE(info.out.find("TITLE: Zweiter Titel"), std::string::npos) << info.out;
  EXPECT_EQ(0u, s.Close());
}

}  // namespace

namespace {

// The new dialog other than the titles given, looked for a while.
std::optional<Window> WaitForOtherDialog(const Session& s, const std::vector<Window>& before,
                                         const std::vector<std::string>& titles, int milliseconds) {
  for (int i = 0; i < milliseconds / 100; ++i) {
    for (const Window& w : NewDialogs(s, before))
      if (std::find(titles.begin(), titles.end(), w.title) == titles.end()) return w;
    Pause(100);
  }
  return std::nullopt;
}

bool Shown(const std::string& title) {
  for (const Window& w : ShownWindows())
    if (w.title == title) return true;
  return false;
}

}  // namespace

// The burn list's audio CD while "CD-Abbilder" is a file, not a folder: the
// image recorder cannot make the image, and the burning kit says so in a
// box "Fehler" while the write's progress bar is up; then the result window
// shows the write's log beside the notice that no image was written. With
// the folder back the same burn writes the image (cd-info reads its three
// tracks) and the log stays hidden.
TEST(Workflow, AnAudioCdThatCannotBeWrittenShowsTheKitsErrorAndTheLog) {
  Session s("burn-kit-error");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burn-kit-error-library")) << "the list does not show the imported titles";
  const std::string images = s.Home() + "/Documents/CD-Abbilder";
  fs::remove_all(images);
  fs::create_directories(s.Home() + "/Documents");
  std::ofstream(images) << "no folder";
  const Point first = LibraryRow(s, 7), last = LibraryRow(s, 9), node = s.InMain(kBurnNode);
  Click(first.x, first.y);
  Click(last.x, last.y, "shift");
  Drag(first.x, first.y, node.x, node.y);
  Pause(1500);
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1)) << "the burn list's row opened no menu";  // "Audio-CD brennen..."
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burn-kit-error-options"));
  std::optional<Window> box = WaitForWindow("Fehler", 60000);
  Pause(500);
  Screenshot("burn-kit-error-box");
  ASSERT_TRUE(box) << "the kit showed no error";
  Click(box->rect.x + box->rect.width - 61, box->rect.y + box->rect.height - 20);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Fehler", 10000)) << "OK did not close the kit's box";
  std::optional<Window> notice = WaitForOtherDialog(s, before, {"Resultat Fenster", "Fehler"}, 30000);
  ASSERT_TRUE(notice) << "no notice after the burn";
  Pause(500);
  Screenshot("burn-kit-error-log");
  EXPECT_TRUE(Shown("Resultat Fenster")) << "the log of the failed write is not shown";
  EXPECT_TRUE(fs::is_regular_file(images)) << "something was written in the image's place";
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  EXPECT_TRUE(WaitForWindowGone("Resultat Fenster", 10000)) << "the result window outlived the burn";

  fs::remove(images);
  before = ShownWindows();
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1));
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burn-kit-error-options-again"));
  notice = WaitForOtherDialog(s, before, {"Resultat Fenster", "Fehler"}, 60000);
  ASSERT_TRUE(notice) << "no notice after the second burn";
  Pause(500);
  Screenshot("burn-kit-error-written");
  EXPECT_FALSE(Shown("Resultat Fenster")) << "a write that went well shows no log";
  EXPECT_FALSE(Shown("Fehler"));
  std::string cue;
  for (int i = 0; i < 40 && cue.empty(); ++i) {
    if (fs::is_directory(images))
      for (const auto& e : fs::directory_iterator(images))
        if (e.path().extension() == ".cue") cue = e.path().string();
    if (cue.empty()) Pause(250);
  }
  ASSERT_FALSE(cue.empty()) << "no audio image in " << images;
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "-q", "--cue-file", cue});
  ASSERT_EQ(info.exitCode, 0) << info.err << info.out;
  EXPECT_NE(info.out.find("  3: "), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("  4: "), std::string::npos) << info.out;
  EXPECT_EQ(0u, s.Close());
}

// The log of a write that failed (its image folder is a file), driven by
// its menu while the final notice waits: "Datei", "Inhalt löschen" empties
// the page, the item is grayed then, "Schließen" hides the window. With
// the folder back the burn list's titles are written, and the main window
// shows the player stopped afterwards.
TEST(Workflow, TheLogOfAFailedWriteIsClearedAndClosedThroughItsMenu) {
  Session s("burn-log-menu");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burn-log-menu-library")) << "the list does not show the imported titles";
  const std::string images = s.Home() + "/Documents/CD-Abbilder";
  fs::remove_all(images);
  fs::create_directories(s.Home() + "/Documents");
  std::ofstream(images) << "no folder";
  const Point first = LibraryRow(s, 7), last = LibraryRow(s, 9), node = s.InMain(kBurnNode);
  Click(first.x, first.y);
  Click(last.x, last.y, "shift");
  Drag(first.x, first.y, node.x, node.y);
  Pause(1500);
  std::vector<Window> before = ShownWindows();
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1)) << "the burn list's row opened no menu";  // "Audio-CD brennen..."
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burn-log-menu-options"));
  std::optional<Window> box = WaitForWindow("Fehler", 60000);
  ASSERT_TRUE(box) << "the kit showed no error";
  Pause(500);
  Click(box->rect.x + box->rect.width - 61, box->rect.y + box->rect.height - 20);  // "OK"
  ASSERT_TRUE(WaitForWindowGone("Fehler", 10000));
  std::optional<Window> notice = WaitForOtherDialog(s, before, {"Resultat Fenster", "Fehler"}, 30000);
  ASSERT_TRUE(notice) << "no notice after the burn";
  std::optional<Window> log = WaitForWindow("Resultat Fenster", 10000);
  ASSERT_TRUE(log) << "the log of the failed write is not shown";
  Pause(500);
  // The page below the menu bar: the log's lines.
  const Rect lines{log->rect.x + 8, log->rect.y + 40, 240, 40};
  ASSERT_TRUE(ShowsText(Screenshot("burn-log-menu-log"), lines)) << "the log shows no lines";
  const auto openFile = [&](const char* shot) -> std::optional<Window> {
    const std::vector<Window> shown = ShownWindows();
    Click(log->rect.x + 25, log->rect.y + 31);  // "Datei"
    std::optional<Window> popup = WaitForNewUntitled(shown, 60, 30, 5000);
    Pause(300);
    Screenshot(shot);
    return popup;
  };
  std::optional<Window> popup = openFile("burn-log-menu-open");
  ASSERT_TRUE(popup) << "the log's \"Datei\" opened no menu";
  Click(popup->rect.x + popup->rect.width / 2, popup->rect.y + 12);  // "Inhalt löschen"
  Pause(700);
  EXPECT_FALSE(ShowsText(Screenshot("burn-log-menu-cleared"), lines)) << "the log still shows its lines";
  EXPECT_TRUE(Shown("Resultat Fenster")) << "clearing closed the window";
  popup = openFile("burn-log-menu-grayed");
  ASSERT_TRUE(popup) << "the log's \"Datei\" opened no menu the second time";
  Click(popup->rect.x + popup->rect.width / 2, popup->rect.y + popup->rect.height - 13);  // "Schließen"
  EXPECT_TRUE(WaitForWindowGone("Resultat Fenster", 5000)) << "\"Schließen\" did not hide the log";
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  Pause(500);

  fs::remove(images);
  before = ShownWindows();
  ASSERT_TRUE(ItemMenu(node.x, node.y, 1));
  ASSERT_NO_FATAL_FAILURE(BurnWithTheRecordingOptions("burn-log-menu-options-again"));
  notice = WaitForOtherDialog(s, before, {"Resultat Fenster", "Fehler"}, 60000);
  ASSERT_TRUE(notice) << "no notice after the second burn";
  Pause(500);
  Screenshot("burn-log-menu-written");
  Click(notice->rect.x + notice->rect.width - 61, notice->rect.y + notice->rect.height - 20);  // "OK"
  Pause(1500);
  Screenshot("burn-log-menu-after");
  // The player stopped: its Play plays on as the user asks.
  const Point play = s.InMain(mainwin::kPlay), stop = s.InMain(mainwin::kStop);
  Click(play.x, play.y);
  Pause(2500);
  Screenshot("burn-log-menu-playing");
  Click(stop.x, stop.y);
  Pause(500);
  EXPECT_EQ(0u, s.Close());
}

// "Datei", "CD-Brenner", "Disc-Infos...": the disc information of the
// image recorder (an empty CD-R of 80 minutes), "Beenden" closes it.
// "Booklets und Cover kreativ gestalten..." with a cover editor named in
// the installation's configuration (a script that keeps what it was given):
// the player's playlist (the imported library) reaches it as
// "coverprint.toc", each title with its length, and the cover of the first
// as "Cover.jpg" beside it (its album's colour, by ImageMagick).
TEST(Workflow, TheCoverEditorGetsThePlaylistsTitlesAndCover) {
  Session s("burn-cover-editor");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_NO_FATAL_FAILURE(ImportFromMenu(s, s.Library(), /*withChooser=*/false));
  ASSERT_TRUE(LibraryListed(s, "burn-cover-library")) << "the list does not show the imported titles";
  ASSERT_EQ(0u, s.Close());
  const std::string editor = s.Home() + "/cover-editor.sh";
  std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.part\"\n"
                           "cp \"$1\" \"$0.toc\"\nsed -n 's/^COVERBMP //p' \"$1\" > \"$0.cover\"\n"
                           "mv \"$0.args.part\" \"$0.args\"\n";
  fs::permissions(editor, fs::perms::owner_all);
  std::string windowsEditor = "Z:" + editor;
  std::replace(windowsEditor.begin(), windowsEditor.end(), '/', '\\');
  ASSERT_NO_FATAL_FAILURE(AppendToInstallationIni(s, "\r\n[install]\r\nCoverEditorPath=" + windowsEditor + "\r\n"));
  ASSERT_TRUE(s.Start()) << "the main window did not show again";
  if (WaitForWindow("Tipp des Tages", 15000)) Key("Escape");
  ASSERT_TRUE(WaitForWindowGone("Tipp des Tages", 5000)) << "the tip of the day stays";
  ASSERT_TRUE(LibraryListed(s, "burn-cover-library-again")) << "the list does not show the titles";
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 13));  // "Cover und Liste drucken"
  Pause(500);
  Screenshot("burn-cover-menu");
  Key("Down");  // "Booklets und Cover kreativ gestalten..."
  Key("Return");
  ASSERT_TRUE(WaitForFile(editor + ".args", 20000)) << "the cover editor was not started";
  std::ifstream argsFile(editor + ".args");
  std::string count, toc;
  std::getline(argsFile, count);
  std::getline(argsFile, toc);
  EXPECT_EQ(count, "1") << "the editor takes the table of contents alone";
  EXPECT_EQ(fs::path(toc).filename(), "coverprint.toc");
  std::ifstream tocFile(editor + ".toc", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(tocFile)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, 7), "TITLE \"") << text;
  // One line per title of the player's playlist (the imported library): the
  // ten seconds of each, the MP3s with LAME's padding.
  const std::map<std::string, std::pair<std::string, std::string>> library = {
      {"Erster Schein", {"00:10:02", "orange"}}, {"Zweiter Blick", {"00:10:02", "orange"}},
      {"Dritter Weg", {"00:10:02", "orange"}},   {"Vierte Stunde", {"00:10:02", "orange"}},
      {"Eisfeld", {"00:10:02", "steelblue"}},    {"Sturmnacht", {"00:10:02", "steelblue"}},
      {"Hafenlied", {"00:10:02", "steelblue"}},  {"Quelle", {"00:10:00", "seagreen"}},
      {"Strom", {"00:10:00", "seagreen"}},       {"Delta", {"00:10:00", "seagreen"}},
      {"Kiesel", {"00:10:00", "firebrick"}},     {"Fels", {"00:10:00", "firebrick"}},
  };
  std::vector<std::string> titles;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("INDEX AT ", 0) != 0) continue;
    ASSERT_GE(line.size(), 21u) << line;
    const std::string title = line.substr(19, line.size() - 19 - 2);  // between the quotes, before CR
    ASSERT_TRUE(library.count(title)) << line;
    EXPECT_EQ(line.substr(9, 8), library.at(title).first) << line;
    EXPECT_EQ(line.substr(17, 2), " \"") << line;
    titles.push_back(title);
  }
  EXPECT_EQ(titles.size(), library.size()) << text;
  EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), library.size()) << "each title once";
  ASSERT_FALSE(titles.empty());
  // The cover beside it, named in it.
  std::ifstream coverLine(editor + ".cover");
  std::string cover;
  std::getline(coverLine, cover);
  ASSERT_EQ(cover.substr(0, 2), "Z:") << text;
  std::string hostCover = cover.substr(2);
  std::replace(hostCover.begin(), hostCover.end(), '\\', '/');
  EXPECT_EQ(fs::path(hostCover).filename(), "Cover.jpg");
  EXPECT_EQ(fs::path(hostCover).parent_path(), fs::path(toc).parent_path());
  const auto format = RunTool({"identify", "-format", "%m %w %h", hostCover});
  EXPECT_EQ(format.out, "JPEG 300 300") << format.err;
  const auto corner = RunTool({"convert", hostCover, "-crop", "1x1+20+20", "-depth", "8", "txt:-"});
  int r = -1, g = -1, b = -1;
  const std::size_t at = corner.out.find("0,0: (");
  ASSERT_NE(at, std::string::npos) << corner.out;
  std::sscanf(corner.out.c_str() + at, "0,0: (%d,%d,%d)", &r, &g, &b);
  // The first title's album colour (JPEG keeps it within a few steps).
  const std::map<std::string, std::array<int, 3>> colours = {
      {"orange", {255, 165, 0}}, {"steelblue", {70, 130, 180}}, {"seagreen", {46, 139, 87}}, {"firebrick", {178, 34, 34}}};
  const std::array<int, 3> want = colours.at(library.at(titles.front()).second);
  EXPECT_NEAR(r, want[0], 12) << titles.front();
  EXPECT_NEAR(g, want[1], 12) << titles.front();
  EXPECT_NEAR(b, want[2], 12) << titles.front();
  EXPECT_EQ(0u, s.Close());
}

// "Brennerinfo..." of the burner submenu: the image recorder's description
// as the dialog draws it, read off the screen, with the boxes of what it
// can do checked; "Schließen" closes it.
TEST(Workflow, TheRecorderInformationDescribesTheImageRecorder) {
  Session s("burn-recorder-info");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 9));  // "CD-Brenner"
  Pause(500);
  Key("Return");  // "Brennerinfo..." (the submenu opens on its first item)
  std::optional<Window> info = WaitForWindow("Recorder-Information", 10000);
  ASSERT_TRUE(info) << "no recorder information";
  Pause(700);
  const sonvera::testing::ScreenPicture picture = Screenshot("burn-recorder-info");
  const DialogLayout layout{300, 316};
  const std::string shot = sonvera::testing::ScreenshotPath("workflow-burn-recorder-info.png");
  // The recorder's row (chosen: light on the selection's band) and its
  // description, label beside value.
  {
    const Point top = layout.At(*info, 75, 7), bottom = layout.At(*info, 282, 19);
    const auto read = sonvera::testing::ReadPictureText(shot, top.x, top.y, bottom.x - top.x, bottom.y - top.y,
                                                        {7, 300});
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "I: Sonvera - CD-Abbild")) << "the row reads: " << read.text;
  }
  {
    const Point top = layout.At(*info, 5, 22), bottom = layout.At(*info, 295, 134);
    const auto read = sonvera::testing::ReadPictureText(shot, top.x, top.y, bottom.x - top.x, bottom.y - top.y);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"Hersteller: Sonvera", "Ger\u00e4t: CD-Abbild", "Firmware: 1.0",
                             "Gr\u00f6\u00dfe des Caches: 147.0 KB", "Laufwerk: I:", "LUN: 0", "Disc: CD-R: 703.1 MB frei"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "the dialog does not show \"" << text
                                                                 << "\"; it reads:\n" << read.text;
  }
  // The boxes: each one's square at the left of its row; a checked one
  // holds the ink of its mark.
  const auto inked = [&](int x, int y) {
    const Point at = layout.At(*info, x, y);
    const long ground = picture.At(at.x - 3, at.y);
    int ink = 0;
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = 0; dx <= 14; ++dx) ink += sonvera::testing::StandsOff(picture.At(at.x + dx, at.y + dy), ground);
    return ink;
  };
  // Left: the functions from y 152, right: the media; then the rest.
  const struct {
    const char* name;
    int x, y;
    bool checked;
  } boxes[] = {
      {"Simulation", 12, 157, true},      {"Disc l\u00f6schen", 12, 179, false}, {"CD-R", 160, 157, true},
      {"CD-RW", 160, 168, false},         {"Disc-At-Once", 12, 229, true},       {"Indizes", 12, 240, false},
      {"CD-Text", 160, 251, true},        {"ISRC", 160, 240, false},
  };
  int checkedInk = 1 << 30, clearInk = 0;
  for (const auto& box : boxes) {
    const int ink = inked(box.x, box.y);
    if (box.checked) checkedInk = std::min(checkedInk, ink);
    else clearInk = std::max(clearInk, ink);
  }
  EXPECT_GT(checkedInk, clearInk + 3) << "the checked boxes do not stand out from the clear ones";
  {
    const Point top = layout.At(*info, 5, 138), bottom = layout.At(*info, 295, 292);
    const auto read = sonvera::testing::ReadPictureText(shot, top.x, top.y, bottom.x - top.x, bottom.y - top.y);
    ASSERT_TRUE(read.ok) << read.error;
    for (const char* text : {"Funktionen:", "Medien:", "Simulation", "Disc-At-Once", "CD-Text", "Neu laden"})
      EXPECT_TRUE(sonvera::testing::TextShows(read.text, text)) << "the dialog does not show \"" << text
                                                                 << "\"; it reads:\n" << read.text;
  }
  ClickItem(*info, layout, 172, 295, 58, 14);  // "Neu laden"
  Pause(500);
  EXPECT_TRUE(WaitForWindow("Recorder-Information", 2000)) << "Neu laden closed the dialog";
  ClickItem(*info, layout, 235, 295, 58, 14);  // "Schließen"
  EXPECT_TRUE(WaitForWindowGone("Recorder-Information", 10000)) << "Schlie\u00dfen did not close the dialog";
  EXPECT_EQ(0u, s.Close());
}

TEST(Workflow, TheDiscInformationShowsTheImageRecordersEmptyCdR) {
  Session s("burn-disc-info");
  ASSERT_TRUE(s.Start()) << "the main window did not show";
  ASSERT_NO_FATAL_FAILURE(GoThroughFirstStart(s, FirstStartMusic::NoMusic));
  ASSERT_TRUE(s.Menu(mainwin::kMenuFile, 9));  // "CD-Brenner"
  Pause(500);
  Screenshot("burn-disc-info-menu");
  Key("Down");  // "Disc-Infos..." (the submenu opens on its first item)
  Key("Return");
  std::optional<Window> info = WaitForWindow("Disc-Informationen", 10000);
  ASSERT_TRUE(info) << "no disc information";
  Pause(700);
  const sonvera::testing::ScreenPicture picture = Screenshot("burn-disc-info");
  const DialogLayout layout{260, 184};
  // The start of the medium's and of the capacity's text.
  const Point medium = layout.At(*info, 70, 49), capacity = layout.At(*info, 70, 88);
  EXPECT_TRUE(ShowsText(picture, Rect{medium.x, medium.y - 7, 40, 14})) << "the medium is not shown";
  EXPECT_TRUE(ShowsText(picture, Rect{capacity.x, capacity.y - 7, 200, 14})) << "the capacity is not shown";
  ClickItem(*info, layout, 195, 163, 58, 14);  // "Beenden"
  EXPECT_TRUE(WaitForWindowGone("Disc-Informationen", 10000)) << "Beenden did not close the dialog";
  EXPECT_EQ(0u, s.Close());
}
