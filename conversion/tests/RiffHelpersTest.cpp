// The RIFF helpers and the effects setup file: a round trip whose chunk
// layout python reads back, the capacity rules, damaged and foreign files,
// the name fallbacks of OpenRiffFile, seeks, and the warnings.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "conversion/RiffHelpers.h"
#include "conversion/tests/ConversionTestUtil.h"

using namespace convtest;

namespace {

std::vector<std::wstring> g_warnings;
void Collect(const wchar_t* text) { g_warnings.push_back(text); }

SEffectChain MakeChain(DWORD seed, int entries) {
  SEffectChain chain;
  for (int e = 0; e < entries; ++e) {
    SEffectEntry entry;
    entry.values[0] = seed + e;
    entry.values[1] = 0x3F800000u;  // 1.0f
    entry.values[2] = DWORD(-int(e));
    for (int p = 0; p < e + 1; ++p) entry.pairs.insert(entry.pairs.end(), {seed * 100 + p, DWORD(p * 7)});
    entry.values[3] = DWORD(entry.pairs.size() / 2);
    chain.entries.push_back(entry);
  }
  return chain;
}

bool SameChain(const SEffectChain& a, const SEffectChain& b) {
  if (a.entries.size() != b.entries.size()) return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    for (int v = 0; v < 4; ++v)
      if (a.entries[i].values[v] != b.entries[i].values[v]) return false;
    if (a.entries[i].pairs != b.entries[i].pairs) return false;
  }
  return true;
}

std::string Le32(DWORD v) {
  return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
std::string Chunk(const char* id, const std::string& data) {
  return std::string(id, 4) + Le32(DWORD(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}
std::string Form(const std::string& body) { return "RIFF" + Le32(DWORD(body.size() + 4)) + "AUFX" + body; }
std::string ChainBytes(DWORD entries, DWORD pairs) {
  std::string data = Le32(entries);
  for (DWORD e = 0; e < entries; ++e) {
    data += Le32(1) + Le32(2) + Le32(3) + Le32(pairs);
    for (DWORD p = 0; p < pairs; ++p) data += Le32(p) + Le32(p + 1);
  }
  return data;
}
std::string EqBytes(int count) {
  std::string data = Le32(DWORD(count));
  for (int i = 0; i < count; ++i) data += Le32(DWORD(100 + i));
  return data;
}

// The setup the rewriting child writes in its round `round`: a large state
// of that round's byte, so that a kill lands inside a write within a few
// attempts.
constexpr size_t kRewriteStateBytes = 512 * 1024;

bool WriteRound(const std::wstring& path, DWORD round) {
  const SEffectChain main = MakeChain(round, 2);
  DWORD eq[10];
  for (DWORD& band : eq) band = round;
  const std::vector<BYTE> states[1] = {std::vector<BYTE>(kRewriteStateBytes, BYTE(round))};
  return WriteEffectsSetup(path.c_str(), main, 0, nullptr, 10, eq, 1, states);
}

const char* ChildFile() { return std::getenv("SONVERA_RIFF_REWRITE"); }

}  // namespace

// Runs only as the child of the kill test below: rewrites the setup named
// in its environment until it is killed.
TEST(RiffHelpersChild, RewriteForever) {
  if (ChildFile() == nullptr) GTEST_SKIP() << "runs as a child of RiffHelpers.AKilledWriterLeavesTheLastWholeSetup";
  const std::wstring path = WinPath(ChildFile());
  for (DWORD round = 1;; ++round) ASSERT_TRUE(WriteRound(path, round));
}

// A writer ended at any moment leaves the last whole setup: the next read
// finds a complete file with one round's values throughout, never a torn
// one, and the next write replaces it.
TEST(RiffHelpers, AKilledWriterLeavesTheLastWholeSetup) {
  const std::string dir = ScratchDir("riff-killed");
  const std::string file = dir + "/Recent.afx";
  const std::wstring path = WinPath(file);
  // The child: this test program, running only the rewriting test, with
  // the file in its environment.
  std::string filter = "--gtest_filter=RiffHelpersChild.RewriteForever";
  std::string exe = "/proc/self/exe";
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back("SONVERA_RIFF_REWRITE=" + file);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {exe.data(), filter.data(), nullptr};
  bool killedMidWrite = false;
  int wholeFound = 0;
  for (int attempt = 0; attempt < 30 && (attempt < 5 || !killedMidWrite || wholeFound == 0); ++attempt) {
    SCOPED_TRACE(attempt);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    // Once the child's first write began (every other attempt: once its
    // first setup was whole, so that a slow child under load still gets
    // killed after a whole write), a kill at a varied moment after.
    const bool afterWhole = attempt % 2 == 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool begun = false;
    while (!begun && std::chrono::steady_clock::now() < deadline) {
      for (const auto& entry : std::filesystem::directory_iterator(dir))
        begun = begun || (entry.is_regular_file() && (!afterWhole || entry.path().filename() == "Recent.afx"));
      if (!begun) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 2300 * (attempt % 9)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    ASSERT_TRUE(begun) << "the child wrote nothing";
    std::vector<std::string> left = ListDir(dir);
    for (const std::string& name : left) killedMidWrite = killedMidWrite || name != "Recent.afx";
    // Killed before its first write was whole: no setup at all, never part
    // of one.
    if (std::find(left.begin(), left.end(), "Recent.afx") == left.end()) continue;
    SEffectChain main;
    DWORD eq[10] = {};
    std::vector<BYTE> states[1];
    ASSERT_TRUE(ReadEffectsSetup(path.c_str(), main, 0, nullptr, 10, eq, 1, states));
    ++wholeFound;
    const DWORD round = eq[0];
    EXPECT_TRUE(SameChain(main, MakeChain(round, 2))) << round;
    for (DWORD band : eq) EXPECT_EQ(band, round);
    ASSERT_EQ(states[0].size(), kRewriteStateBytes);
    EXPECT_EQ(std::count(states[0].begin(), states[0].end(), BYTE(round)), std::ptrdiff_t(kRewriteStateBytes));
    // The next writer takes the file's place whatever the dead one left.
    ASSERT_TRUE(WriteRound(path, 7777));
    ASSERT_TRUE(ReadEffectsSetup(path.c_str(), main, 0, nullptr, 10, eq, 1, states));
    EXPECT_EQ(eq[9], 7777u);
  }
  EXPECT_TRUE(killedMidWrite) << "no kill landed inside a write";
  EXPECT_GT(wholeFound, 0) << "no kill came after a whole write";
}

TEST(RiffHelpers, EffectsSetupRoundTripAndLayout) {
  const std::string dir = ScratchDir("riff-aufx");
  const std::string file = dir + "/Recent.afx";
  const SEffectChain main = MakeChain(1, 3);
  const SEffectChain extra[2] = {MakeChain(2, 1), MakeChain(3, 0)};
  DWORD eq[10];
  for (int i = 0; i < 10; ++i) eq[i] = DWORD(i * 3 + 1);
  // Three slots, only the middle one present: the header counts one.
  const std::vector<BYTE> states[3] = {{}, {1, 2, 3, 4, 5}, {}};
  ASSERT_TRUE(WriteEffectsSetup(WinPath(file).c_str(), main, 2, extra, 10, eq, 3, states));

  // The chunk layout as python's own reading of the bytes sees it.
  ToolResult layout = RunTool({"python3", "-c",
                               "import struct, sys\n"
                               "d = open(sys.argv[1], 'rb').read()\n"
                               "assert d[:4] == b'RIFF' and d[8:12] == b'AUFX', d[:12]\n"
                               "assert struct.unpack('<I', d[4:8])[0] == len(d) - 8\n"
                               "i = 12\n"
                               "while i < len(d):\n"
                               "  cid, size = d[i:i+4].decode(), struct.unpack('<I', d[i+4:i+8])[0]\n"
                               "  body = d[i+8:i+8+size]\n"
                               "  print(cid, size, *struct.unpack('<3I', body) if cid == 'FXHD' else '')\n"
                               "  i += 8 + size + (size & 1)\n",
                               file});
  ASSERT_EQ(0, layout.exitCode) << layout.err;
  EXPECT_EQ((std::vector<std::string>{"FXHD 12 65536 2 1", "FXEQ 44", "FXST 100", "FXST 28", "FXST 4", "STDX 5"}),
            Lines(layout.out));

  SEffectChain readMain, readExtra[2];
  DWORD readEq[10] = {};
  std::vector<BYTE> readStates[4];
  ASSERT_TRUE(ReadEffectsSetup(WinPath(file).c_str(), readMain, 2, readExtra, 10, readEq, 4, readStates));
  EXPECT_TRUE(SameChain(main, readMain));
  EXPECT_TRUE(SameChain(extra[0], readExtra[0]));
  EXPECT_TRUE(SameChain(extra[1], readExtra[1]));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(eq[i], readEq[i]);
  EXPECT_EQ(states[1], readStates[0]);
  EXPECT_TRUE(readStates[1].empty());

  std::wstring path = WinPath(file);
  EXPECT_EQ(int(ReadBytes(file).size()), GetRiffFileSize(path));
  std::wstring missing = WinPath(dir + "/none.afx");
  EXPECT_EQ(0, GetRiffFileSize(missing));
}

TEST(RiffHelpers, CapacitiesVersionsAndDamagedCounts) {
  const std::string dir = ScratchDir("riff-rules");
  const std::string header = Chunk("FXHD", Le32(0x00010000) + Le32(2) + Le32(0));
  const std::string chains = Chunk("FXST", ChainBytes(2, 1)) + Chunk("FXST", ChainBytes(1, 0)) +
                             Chunk("FXST", ChainBytes(0, 0));
  struct SCase {
    const char* name;
    std::string bytes;
    bool ok;
    int eqFilled;  // values taken from the file; the rest keep 7
  };
  const SCase cases[] = {
      {"twelve", Form(header + Chunk("FXEQ", EqBytes(12)) + chains), true, 10},
      {"eight", Form(header + Chunk("FXEQ", EqBytes(8)) + chains), true, 8},
      {"version", Form(Chunk("FXHD", Le32(0x00020000) + Le32(2) + Le32(0)) + Chunk("FXEQ", EqBytes(10)) + chains),
       false, 0},
      {"short header", Form(Chunk("FXHD", Le32(0x00010000)) + Chunk("FXEQ", EqBytes(10)) + chains), false, 0},
      {"count past its chunk", Form(header + Chunk("FXEQ", Le32(12) + EqBytes(10).substr(4)) + chains), false, 0},
      {"missing chain", Form(header + Chunk("FXEQ", EqBytes(10)) + Chunk("FXST", ChainBytes(1, 1))), false, 10},
      {"huge entry count", Form(header + Chunk("FXEQ", EqBytes(10)) + Chunk("FXST", Le32(0x7FFFFFFF))), false, 10},
      {"huge pair count",
       Form(header + Chunk("FXEQ", EqBytes(10)) + Chunk("FXST", Le32(1) + Le32(1) + Le32(2) + Le32(3) + Le32(0x40000000))),
       false, 10},
      {"states missing", Form(Chunk("FXHD", Le32(0x00010000) + Le32(0) + Le32(2)) + Chunk("FXEQ", EqBytes(10)) +
                              Chunk("FXST", ChainBytes(0, 0)) + Chunk("STDX", "abc")),
       false, 10},
      // A state chunk that states more than the file holds: the form's own
      // size agrees with the bytes, the chunk's does not.
      {"state larger than its form", Form(Chunk("FXHD", Le32(0x00010000) + Le32(0) + Le32(1)) +
                                          Chunk("FXEQ", EqBytes(10)) + Chunk("FXST", ChainBytes(0, 0)) + "STDX" +
                                          Le32(100) + "abcd"),
       false, 10},
      {"not riff", std::string(64, 'R'), false, 0},
      {"other form", "RIFF" + Le32(4) + "WAVE", false, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/case.afx";
    ASSERT_TRUE(WriteBytes(file, c.bytes));
    SEffectChain main, extra[2];
    DWORD eq[10];
    for (DWORD& v : eq) v = 7;
    std::vector<BYTE> states[4];
    EXPECT_EQ(c.ok, ReadEffectsSetup(WinPath(file).c_str(), main, 2, extra, 10, eq, 4, states));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(i < c.eqFilled ? DWORD(100 + i) : 7u, eq[i]) << i;
    if (c.ok) {
      EXPECT_EQ(2u, main.entries.size());
      EXPECT_EQ(1u, extra[0].entries.size());
      EXPECT_EQ(0u, extra[1].entries.size());
    }
  }
}

// A setup file cut at any byte is refused, whatever part of it the cut
// takes: a header, a chain, a state's data or only the last pad byte. The
// caller's capacities do not matter: a reader that takes no state still
// refuses a file whose state was cut.
TEST(RiffHelpers, AFileCutAtAnyByteIsRefused) {
  const std::string dir = ScratchDir("riff-cut");
  const std::string whole = dir + "/whole.afx";
  const SEffectChain main = MakeChain(4, 2);
  const SEffectChain extra[2] = {MakeChain(5, 1), MakeChain(6, 0)};
  DWORD eq[10];
  for (int i = 0; i < 10; ++i) eq[i] = DWORD(i);
  // An odd state, so the file ends in a pad byte.
  const std::vector<BYTE> states[1] = {std::vector<BYTE>(37, 0xA5)};
  ASSERT_TRUE(WriteEffectsSetup(WinPath(whole).c_str(), main, 2, extra, 10, eq, 1, states));
  const std::string bytes = ReadBytes(whole);
  ASSERT_GT(bytes.size(), 200u);
  ASSERT_EQ(0, bytes.size() % 2);

  auto read = [](const std::string& file, int stateCapacity) {
    SEffectChain readMain, readExtra[2];
    DWORD readEq[10] = {};
    std::vector<BYTE> readStates[4];
    return ReadEffectsSetup(WinPath(file).c_str(), readMain, 2, readExtra, 10, readEq, stateCapacity, readStates);
  };
  ASSERT_TRUE(read(whole, 4));
  ASSERT_TRUE(read(whole, 0));
  const std::string cut = dir + "/cut.afx";
  std::vector<size_t> readAsWhole;
  for (size_t length = 0; length < bytes.size(); ++length) {
    ASSERT_TRUE(WriteBytes(cut, bytes.substr(0, length)));
    for (int capacity : {4, 0})
      if (read(cut, capacity)) readAsWhole.push_back(length * 10 + size_t(capacity));
  }
  EXPECT_TRUE(readAsWhole.empty()) << "cut files read as whole (length * 10 + state capacity): "
                                   << ::testing::PrintToString(readAsWhole);
}

TEST(RiffHelpers, OpenFallbacksSeeksAndWarnings) {
  const std::string dir = ScratchDir("riff-open");
  const std::string wav = dir + "/tone.wav";
  ASSERT_TRUE(MakeWav(wav, 0.1));
  const std::string bytes = ReadBytes(wav);
  // "song.s1" is missing, "song.s1" + U+FFB0 exists.
  ASSERT_TRUE(WriteBytes(dir + "/song.s1\xEF\xBE\xB0", bytes));
  std::wstring path = WinPath(dir + "/song.s1");
  HMMIO h = OpenRiffFile(path, MMIO_READ);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(WinPath(dir + "/song.s1") + wchar_t(0xFFB0), path);
  CloseRiffFile(h);
  // A missing name in x: retried without it.
  ASSERT_TRUE(WriteBytes(dir + "/setup.af", bytes));
  path = WinPath(dir + "/setup.afx");
  h = OpenRiffFile(path, MMIO_READ);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(WinPath(dir + "/setup.af"), path);
  // Seeks by origin; an unknown origin moves nothing.
  EXPECT_EQ(int(bytes.size()), SeekFrom(h, 0, 3));
  EXPECT_EQ(10, SeekFrom(h, 10, 1));
  EXPECT_EQ(0, SeekFrom(h, 5, 0));
  EXPECT_EQ(9, SeekFrom(h, 7, 9)) << "the origin itself";
  EXPECT_EQ(14, SeekFrom(h, 4, 2));
  char four[4];
  EXPECT_EQ(4, ReadExact(h, four, 4));
  SeekFrom(h, -2, 3);
  EXPECT_EQ(-1, ReadExact(h, four, 4)) << "only two bytes left";

  g_warnings.clear();
  SetRiffWarningHandler(&Collect);
  EXPECT_GT(0 + 1, WriteOrWarn(h, "data", 4));  // read-only: nothing written
  // A chunk written on a read-only handle: its size cannot be set.
  MMCKINFO written{};
  written.ckid = mmioFOURCC('T', 'E', 'S', 'T');
  written.dwDataOffset = 8;
  written.cksize = 0;
  written.dwFlags = MMIO_DIRTY;
  EXPECT_EQ(0, AscendOrWarn(h, &written));
  EXPECT_EQ(0, ShowMmioError(257));
  EXPECT_EQ(0, ShowMmioError(262));
  EXPECT_EQ(0, ShowMmioError(999));
  SetRiffWarningHandler(nullptr);
  CloseRiffFile(h);
  CloseRiffFile(nullptr);
  EXPECT_EQ((std::vector<std::wstring>{L"Schreibfehler", L"Ascend", L"MIOERROR:\tFILENOTFOUND", L"MIOERROR: CANNOTWRITE",
                                       L"MIOERROR:\tUNKNOWN"}),
            g_warnings);

  // Neither form there: null, and the name ends as it began.
  path = WinPath(dir + "/gone.h0");
  EXPECT_EQ(nullptr, OpenRiffFile(path, MMIO_READ));
  EXPECT_EQ(WinPath(dir + "/gone.h0"), path);
}
