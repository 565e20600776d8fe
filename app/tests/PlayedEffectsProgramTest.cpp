// The play engine's effects heard in what a deck plays, in the running
// program under Xvfb: the effect settings go into "Recent.afx" before a
// start (python edits the file the first run left behind), the program
// plays a sox source into the WAV-file sound device, and python with numpy
// judges the device's file against the source:
// - a boosted equaliser band raises its centre against a far tone by what
//   the band's filter gives there (computed in python from its design);
// - the reverb switched on leaves a tail after the source has ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/ProgramProcess.h"
#include "app/tests/ProgramRuns.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XWindows.h"

namespace {

using sonvera::testing::RunTool;
namespace fs = std::filesystem;

// Writes into the "AUFX" form: the ten equaliser positions ("band=pos,...")
// and, with a third argument, the dry/wet mix (0..1) of the main chain's
// reverb (effect 24, parameter 2, stored over 0..2^32-1).
const char* kEdit = R"(
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
assert data[:4] == b'RIFF' and data[8:12] == b'AUFX', 'not an AUFX form'
chunks = {}
pos = 12
while pos + 8 <= len(data):
    cid = bytes(data[pos:pos+4]); size = struct.unpack('<I', data[pos+4:pos+8])[0]
    chunks.setdefault(cid, pos + 8); pos += 8 + size + (size & 1)
eq = chunks[b'FXEQ']
assert struct.unpack('<I', data[eq:eq+4])[0] == 10, 'equaliser bands'
if sys.argv[2]:
    for item in sys.argv[2].split(','):
        band, value = item.split('=')
        struct.pack_into('<I', data, eq + 4 + 4 * int(band), int(value))
if len(sys.argv) > 3:
    at = chunks[b'FXST']
    count = struct.unpack('<I', data[at:at+4])[0]; at += 4
    ids, done = [], False
    for _ in range(count):
        position, effect, switches, pairs = struct.unpack('<4I', data[at:at+16]); at += 16
        ids.append(effect)
        for p in range(pairs):
            pid, value = struct.unpack('<2I', data[at+8*p:at+8*p+8])
            if effect == 24 and pid == 0x10000002:
                struct.pack_into('<I', data, at + 8 * p + 4, int(float(sys.argv[3]) * 4294967295))
                done = True
        at += 8 * pairs
    assert done, 'no reverb mix in the main chain: ' + repr(ids)
open(path, 'wb').write(data)
)";

// Reads the source and the device's file as float mono (sox), finds where
// the sound starts in the device's file (the source starts at its first
// sample) and answers by mode:
//   ready   - "1" once the file holds the whole source and two seconds after
//   eq POS  - the measured and the expected rise in dB of 1000 Hz over
//             8000 Hz, band 5 (peak at 1000 Hz, quality 1) at position POS:
//             gain (POS * 50 / 126 - 25) / 2 dB, H = (1 + A) / 2 + k (1 - A) / 2
//             with the second-order allpass A of the band's design
//   tail    - the level in dB of 0.1 .. 0.6 s after the source's end
//             against the steady source (-200 for digital silence)
const char* kJudge = R"(
import math, subprocess, sys
import numpy as np
def read(path):
    raw = subprocess.run(['sox', path, '-t', 'raw', '-e', 'floating-point', '-b', '32', '-', 'remix', '1'],
                         capture_output=True).stdout
    return np.frombuffer(raw, dtype='<f4').astype(np.float64)
rate = 44100
src, out = read(sys.argv[1]), read(sys.argv[2])
mode = sys.argv[3]
loud = np.nonzero(np.abs(out) > 0.003)[0]
first = int(loud[0]) if len(loud) else -1
if mode == 'ready':
    print(1 if first >= 0 and len(out) >= first + len(src) + 2 * rate else 0); sys.exit(0)
assert first >= 0, 'the device file stayed silent'
def amp(x, f):
    t = np.arange(len(x)) / rate
    return abs(np.sum(x * np.hanning(len(x)) * np.exp(-2j * np.pi * f * t)))
steady = slice(int(0.5 * rate), int(2.5 * rate))
o = out[first:first + len(src)]
if mode == 'eq':
    p = int(sys.argv[4])
    gain = (p * 50.0 / 126.0 - 25.0) * 0.5
    k = 10 ** (gain / 20)
    bw = 1000.0 if gain > 0 else 2000.0
    tt = math.tan(math.pi * bw / 44100.0)
    c2 = (1 - tt) / (1 + tt)
    c1 = -math.cos(2 * math.pi * 1000.0 / 44100.0) * (1 + c2)
    def h(f):
        z1 = np.exp(-2j * np.pi * f / 44100.0)
        a = (c2 + c1 * z1 + z1 * z1) / (1 + c1 * z1 + c2 * z1 * z1)
        return abs(0.5 * (1 + a) + 0.5 * k * (1 - a))
    measured = 20 * math.log10((amp(o[steady], 1000) / amp(o[steady], 8000)) /
                               (amp(src[steady], 1000) / amp(src[steady], 8000)))
    print('%.3f %.3f' % (measured, 20 * math.log10(h(1000) / h(8000))))
elif mode == 'tail':
    end = first + len(src)
    tail = out[end + int(0.1 * rate):end + int(0.6 * rate)]
    ref = math.sqrt(np.mean(o[steady] ** 2))
    level = math.sqrt(np.mean(tail ** 2)) if len(tail) else 0.0
    print('%.3f' % (20 * math.log10(level / ref) if level > 0 else -200.0))
)";

std::string Judge(const std::vector<std::string>& args) {
  std::vector<std::string> command{"/usr/bin/python3", "-c", kJudge};
  command.insert(command.end(), args.begin(), args.end());
  const auto result = RunTool(command);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

class PlayedEffectsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!apptest::HasDisplay()) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    apptest::RequireTools({"sox", "/usr/bin/python3"});
    ASSERT_EQ(RunTool({"/usr/bin/python3", "-c", "import numpy"}).exitCode, 0) << "python3 has no numpy";
  }
  std::wstring Environment(const std::string& home, const std::string& audio) {
    return apptest::ProgramEnvironment(home, "PlayedEffectsProgramTest" + std::to_string(GetCurrentProcessId()),
                                       {"SONVERA_AUDIO=" + audio});
  }
  // A first run leaves the engine's settings behind in "Recent.afx".
  std::string RecentFile(const std::string& home) {
    EXPECT_EQ(apptest::RunAndClose(apptest::StartProgram(Environment(home, "null")), home), 0u);
    return apptest::FileBelow(home, "Recent.afx");
  }
  // Three seconds of 1000 Hz and 8000 Hz at equal levels, stereo.
  std::string Source(const std::string& home) {
    const std::string source = home + "/quelle.wav";
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source, "synth", "3", "sine", "1000",
                       "sine", "8000", "remix", "1,2", "1,2", "vol", "0.1"})
                  .exitCode,
              0);
    return source;
  }
  // A run on the WAV-file device "output.wav" of the home, to which a
  // second start hands the source; closed once the device's file holds the
  // source and two seconds after it. The device's file.
  std::string PlayThrough(const std::string& home, const std::string& source) {
    const std::string output = home + "/output.wav";
    fs::remove(output);
    HANDLE process = apptest::StartProgram(Environment(home, "file:" + output));
    EXPECT_NE(process, nullptr);
    if (process == nullptr) return output;
    sonvera::testing::XTopLevel window;
    const bool shown = apptest::WaitForTopLevel("sonvera", true, 90, 700, &window);
    EXPECT_TRUE(shown) << "the main window did not show";
    if (shown && apptest::WaitForLogLine(home, "Show Dialog")) {
      HANDLE second = apptest::StartProgram(Environment(home, "file:" + output), source);
      EXPECT_NE(second, nullptr);
      if (second != nullptr) {
        EXPECT_EQ(apptest::FinishProgram(second), 0u);
      }
      bool ready = false;
      for (int i = 0; i < 120 && !ready; ++i) {
        Sleep(500);
        ready = fs::exists(output) && Judge({source, output, "ready"}).rfind("1", 0) == 0;
      }
      EXPECT_TRUE(ready) << "the device's file never held the source and two seconds after it";
      sonvera::testing::XRequestClose(window.id);
    }
    EXPECT_EQ(apptest::FinishProgram(process), 0u);
    return output;
  }
};

}  // namespace

// Band 5 (1000 Hz) at its top position: the band's peak at 1000 Hz against
// a tone at 8000 Hz, where the peak has fallen off, within 0.5 dB of the
// band design's response; all other bands stay in the middle.
TEST_F(PlayedEffectsProgram, ABoostedEqualiserBandRaisesItsCentreAsItsFilterDoes) {  // keeps time
  const std::string home = apptest::FreshHome("program-playedeq");
  const std::string recent = RecentFile(home);
  ASSERT_FALSE(recent.empty()) << "no Recent.afx below " << home;
  const int position = 126;
  ASSERT_EQ(RunTool({"/usr/bin/python3", "-c", kEdit, recent, "5=" + std::to_string(position)}).exitCode, 0);
  const std::string source = Source(home);
  const std::string output = PlayThrough(home, source);
  ASSERT_TRUE(fs::exists(output)) << "the sound device was never opened";
  const std::string answer = Judge({source, output, "eq", std::to_string(position)});
  double measured = 0, expected = 0;
  ASSERT_EQ(std::sscanf(answer.c_str(), "%lf %lf", &measured, &expected), 2) << answer;
  ASSERT_GT(expected, 10.0) << "the band design gives no boost: " << answer;
  std::printf("1000 Hz over 8000 Hz: measured %+.2f dB, band design %+.2f dB\n", measured, expected);
  EXPECT_NEAR(measured, expected, 0.5) << "measured and expected rise of 1000 Hz over 8000 Hz in dB";
}

// The main chain's reverb with half its mix: the device's file goes on
// sounding after the source's end (the dry signal alone is silent there).
TEST_F(PlayedEffectsProgram, TheReverbLeavesATailAfterTheSourceEnds) {  // keeps time
  const std::string home = apptest::FreshHome("program-playedreverb");
  const std::string recent = RecentFile(home);
  ASSERT_FALSE(recent.empty()) << "no Recent.afx below " << home;
  const auto edit = RunTool({"/usr/bin/python3", "-c", kEdit, recent, "", "0.5"});
  ASSERT_EQ(edit.exitCode, 0) << edit.err;
  const std::string source = Source(home);
  const std::string output = PlayThrough(home, source);
  ASSERT_TRUE(fs::exists(output)) << "the sound device was never opened";
  const double tail = std::stod(Judge({source, output, "tail"}));
  std::printf("after the source's end: %.1f dB against the source\n", tail);
  EXPECT_GT(tail, -50.0) << "level after the source's end against the source, dB";
}
