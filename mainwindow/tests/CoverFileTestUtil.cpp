/*
 * Runs command-line tools one after another, each reading the file the step before wrote, and
 * stops at the first non-zero exit code with the tool's name and stderr in the error text.
 */
#include "mainwindow/tests/CoverFileTestUtil.h"

#include <cstdio>

#include "appgui/tests/AppGuiTestSupport.h"
#include "platform/testing/Tool.h"

namespace covertiptest {

using sonvera::testing::RunTool;
using sonvera::testing::ToolResult;

std::string MakeMp3(const std::string& folder, const std::string& name, bool cover, COLORREF colour, int w, int h,
                    std::string& error) {
  // Plain joining, so the folder must end in a slash: "/t/" and "with" give /t/with.mp3, and the
  // .wav and .png stay beside it.
  const std::string wave = folder + name + ".wav", mp3 = folder + name + ".mp3", png = folder + name + ".png";
  ToolResult r = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "1", "sine", "440"});
  // The comma operator sets the error first, then yields the empty string that is returned.
  if (r.exitCode != 0) return error = "sox: " + r.err, std::string();
  r = RunTool({"lame", "--quiet", "-b", "128", wave, mp3});
  if (r.exitCode != 0) return error = "lame: " + r.err, std::string();
  if (!cover) return mp3;
  // The longest text, "rgb(255,255,255)", takes 17 bytes with its terminator.
  char fill[32];
  std::snprintf(fill, sizeof fill, "rgb(%d,%d,%d)", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  r = RunTool({"convert", "-size", std::to_string(w) + "x" + std::to_string(h), std::string("xc:") + fill, png});
  if (r.exitCode != 0) return error = "convert: " + r.err, std::string();
  // With -c, argv[0] is "-c", so the MP3 is argv[1] and the PNG argv[2]; type 3 marks the front
  // cover.
  const char* script =
      "import sys\n"
      "from mutagen.id3 import ID3, APIC, TIT2\n"
      "tags = ID3()\n"
      "tags.add(TIT2(encoding=3, text='Lied'))\n"
      "tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=open(sys.argv[2], 'rb').read()))\n"
      "tags.save(sys.argv[1], v2_version=3)\n";
  r = RunTool({"/usr/bin/python3", "-c", script, mp3, png});
  if (r.exitCode != 0) return error = "mutagen: " + r.err, std::string();
  return mp3;
}

std::wstring ServerPath() { return appguitest::Mapped(std::string(SONVERA_TEST_PROGRAM_DIR) + "/OvID3v2.dll"); }

}  // namespace covertiptest
