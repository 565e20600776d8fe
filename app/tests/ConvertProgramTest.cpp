// The explorer page's convert command as a person uses it in the running
// program under Xvfb: an MP3 of the music folder (lame, from a sox tone)
// with title, artist, album and a PNG front cover (mutagen) is chosen;
// its item menu's "Konvertieren" / "Markierte konvertieren..." opens
// "Encoder-Einstellungen", which offers the program's default MP3 type at
// 192 kBit; "Übernehmen" converts it beside the source. ffprobe judges the
// new MP3 (codec, constant rate, length), mutagen its tags and cover.
// With a rename preset chosen as the naming ("ENCODE"/"FNameMask" 4096 and
// "FNRenamerMask" naming a preset of "RenPresets.svd"), the new file is
// named by the preset's mask from the source's tags.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"

namespace {

using sonvera::testing::RunTool;
using sonvera::testing::XTopLevel;
using apptest::Click;
using apptest::HasText;
using apptest::Shot;
namespace fs = std::filesystem;

HANDLE Start(const std::string& home) { return apptest::StartWithoutSound(home, "ConvertProgramTest"); }

// Where things are in the default skin, from the main window's and the
// dialog's top left corners; the menu entries from the click that opened
// the item menu.
using apptest::kFirstRowY;
using apptest::kRowHeight;
constexpr int kConvertDx = 48, kConvertDy = 218;  // "Konvertieren"
constexpr int kSelectedDx = 347;                 // its "Markierte konvertieren..."
constexpr int kApplyX = 350, kApplyY = 298;       // "Übernehmen"
const char kDialog[] = "Encoder-Einstellungen";

const char kPutCover[] = R"PY(
import sys, zlib, struct, hashlib
from mutagen.id3 import ID3, APIC
w, h = 12, 8
raw = b''.join(b'\x00' + b'\xff\x00\x00' * w for _ in range(h))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
tag = ID3(sys.argv[1])
tag.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=png))
tag.save()
print(hashlib.sha1(png).hexdigest())
)PY";

// "title|artist|album|<mime> <type> <sha1>" of an MP3 as mutagen reads it.
const char kReadTags[] = R"PY(
import sys, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
covers = ['%s %d %s' % (a.mime, a.type, hashlib.sha1(a.data).hexdigest()) for a in t.getall('APIC')]
print('|'.join([str(t.get('TIT2')), str(t.get('TPE1')), str(t.get('TALB'))] + covers))
)PY";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Probe(const std::string& path, const std::string& entry) {
  return Trimmed(RunTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                          "default=nw=1:nk=1", path})
                     .out);
}

// The explorer row's item menu: "Konvertieren" and its "Markierte
// konvertieren..." until the encoder settings show (the list may still be
// being read); with `shotPrefix` a picture `shotPrefix`-N.png of each
// opened submenu.
bool OpenEncoderSettings(int rowX, int rowY, const std::string& shotPrefix, XTopLevel* dialog) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Click(rowX, rowY, 3);
    Sleep(700 * (attempt + 1));
    Click(rowX + kConvertDx, rowY + kConvertDy);
    Sleep(700);
    if (!shotPrefix.empty()) Shot(shotPrefix + "-" + std::to_string(attempt) + ".png");
    Click(rowX + kSelectedDx, rowY + kConvertDy);
    if (apptest::WaitForTopLevel(kDialog, true, 10, 0, dialog)) return true;
    RunTool({"xdotool", "key", "Escape", "Escape"});
  }
  return false;
}

}  // namespace

TEST(ConvertProgram, ConvertFromTheExplorerKeepsTagsAndCover) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "ffprobe", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-convert");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string wav = home + "/ton.wav", mp3 = folder + "/lied.mp3";
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(wav, mp3, {"--tt", "Alt", "--ta", "Anna", "--tl", "Erstes"}));
  const std::string sha = Trimmed(RunTool({"/usr/bin/python3", "-c", kPutCover, mp3}).out);
  ASSERT_EQ(sha.size(), 40u) << "mutagen could not put the cover in";

  HANDLE process = Start(home);
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "convert-program-explorer.png", &window, &rowX, &rowY));

  XTopLevel dialog;
  ASSERT_TRUE(OpenEncoderSettings(rowX, rowY, "convert-program-menu", &dialog)) << "the convert command did not open the encoder settings; see convert-program-menu-*.png";
  Sleep(800);
  Shot("convert-program-settings.png");
  Click(dialog.x + kApplyX, dialog.y + kApplyY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "\"Übernehmen\" did not end the dialog";

  // A taken name becomes "<name> ( 2)".
  const std::string result = folder + "/lied ( 2).mp3";
  bool made = false;
  for (int i = 0; i < 120 && !made; ++i) {
    made = fs::exists(result) && Probe(result, "stream=codec_name") == "mp3" &&
           Trimmed(RunTool({"/usr/bin/python3", "-c", kReadTags, result}).out).find(sha) != std::string::npos;
    if (!made) Sleep(500);
  }
  Shot("convert-program-after.png");
  ASSERT_TRUE(made) << "no converted file with its cover; see convert-program-after.png";
  EXPECT_EQ(Probe(result, "stream=bit_rate"), "192000");
  EXPECT_EQ(Probe(result, "stream=sample_rate"), "44100");
  // The source's length within the new encoder's delay and padding.
  const double seconds = std::atof(Probe(result, "format=duration").c_str());
  EXPECT_NEAR(seconds, std::atof(Probe(mp3, "format=duration").c_str()), 2 * 1152.0 / 44100);
  EXPECT_EQ(Trimmed(RunTool({"/usr/bin/python3", "-c", kReadTags, result}).out),
            "Alt|Anna|Erstes|image/png 3 " + sha);
  // Nothing else was left in the folder (no temporary file).
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);

  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}

namespace {

// "title|artist|track" of an MP3 as mutagen reads it.
const char kReadTexts[] = R"PY(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
print('|'.join(str(t.get(k)) for k in ('TIT2', 'TPE1', 'TRCK')))
)PY";

}  // namespace

TEST(ConvertProgram, ARenamePresetNamesTheConvertedFile) {
  if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
  ASSERT_NO_FATAL_FAILURE(apptest::RequireTools({"xdotool", "sox", "lame", "ffprobe", "import", "convert"}));
  const std::string home = apptest::FreshHome("program-convert-preset");
  ASSERT_EQ(0u, apptest::RunAndClose(Start(home), home));

  const std::string folder = home + "/Music";
  ASSERT_NO_FATAL_FAILURE(apptest::MakeMusicFolderAndTone(home));
  const std::string wav = home + "/ton.wav", mp3 = folder + "/lied.mp3";
  // Tags whose texts would lead out of the folder as they stand.
  ASSERT_NO_FATAL_FAILURE(apptest::LameMp3(wav, mp3, {"--tt", "../Alt", "--ta", "Anna/Berta", "--tn", "3"}));
  // The preset beside the user's program ini, and the naming it is chosen
  // by.
  const std::string ini = apptest::UserProgramIniOf(home);
  ASSERT_FALSE(ini.empty()) << "no program ini below " << home;
  {
    const std::string text = "Kurz\r\n[A] - [T] [R0]\r\n";
    std::string bytes;
    for (char c : text) bytes += std::string{c, '\0'};
    std::ofstream(fs::path(ini).parent_path() / "RenPresets.svd", std::ios::binary) << bytes;
  }
  ASSERT_TRUE(apptest::SetIniValues(ini, {"ENCODE", "FNameMask", "4096", "ENCODE", "FNRenamerMask", "Kurz"}));

  HANDLE process = Start(home);
  XTopLevel window;
  int rowX = 0, rowY = 0;
  ASSERT_NO_FATAL_FAILURE(
      apptest::ShowExplorerOnMusic(process, home, "convert-preset-explorer.png", &window, &rowX, &rowY));
  XTopLevel dialog;
  ASSERT_TRUE(OpenEncoderSettings(rowX, rowY, "", &dialog)) << "the convert command did not open the encoder settings";
  Sleep(800);
  Shot("convert-preset-settings.png");
  Click(dialog.x + kApplyX, dialog.y + kApplyY);
  ASSERT_TRUE(apptest::WaitForTopLevel(kDialog, false, 20)) << "\"Übernehmen\" did not end the dialog";

  // "[A] - [T] [R0]" of the tags, the separators made harmless.
  std::string result;
  for (int i = 0; i < 120 && result.empty(); ++i) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && entry.path().filename() != "lied.mp3" &&
          Probe(entry.path().string(), "stream=codec_name") == "mp3")
        result = entry.path().string();
    if (result.empty()) Sleep(500);
  }
  Shot("convert-preset-after.png");
  ASSERT_FALSE(result.empty()) << "no converted file; see convert-preset-after.png";
  EXPECT_EQ(fs::path(result).filename().string(), "Anna-Berta - ..-Alt 03.mp3");
  EXPECT_EQ(fs::path(result).parent_path(), fs::path(folder));
  EXPECT_EQ(Trimmed(RunTool({"/usr/bin/python3", "-c", kReadTexts, result}).out), "../Alt|Anna/Berta|3");
  const double seconds = std::atof(Probe(result, "format=duration").c_str());
  EXPECT_NEAR(seconds, std::atof(Probe(mp3, "format=duration").c_str()), 2 * 1152.0 / 44100);
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home + "/Music")) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2) << "nothing else was made below the music folder";

  Sleep(1000);
  ASSERT_TRUE(sonvera::testing::XRequestClose(window.id));
  EXPECT_EQ(0u, apptest::FinishProgram(process));
}
