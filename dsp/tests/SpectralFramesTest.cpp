// The spectral frame engine: its geometry table and set-up, the frame
// budget and fill control, the output copy, and whole streams through it
// judged by numpy/scipy (reconstruction without a spectral change, a
// frame-wise gain table, the brilliance band).

#include "dsp/SpectralFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/Brilliance.h"
#include "dsp/Fft.h"
#include "dsp/tests/PyJudge.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SpectralGeometry, TableRows) {
  const struct {
    int mode, n, t, lw, h, ha, m;
  } rows[] = {
      {4, 512, 4, 511, 255, 128, 4},    {3, 512, 3, 512, 256, 171, 8},     {3, 1024, 3, 1024, 512, 341, 8},
      {3, 2048, 3, 2048, 1024, 683, 8}, {6, 512, 6, 511, 255, 85, 4},      {6, 1024, 6, 1023, 511, 170, 4},
      {6, 2048, 6, 2047, 1023, 341, 4}, {7, 512, 4, 2048, 1024, 256, 16},  {8, 512, 2, 1024, 512, 256, 8},
      {9, 512, 8, 511, 255, 64, 4},     {11, 1024, 4, 1024, 512, 256, 4},
  };
  for (const auto& r : rows) {
    SpectralGeometry g;
    // The hop is the length over the overlap code in the rows with a window near N, but the
    // rounding differs: mode 3 goes to the nearest integer (512 / 3 = 170.67 gives 171), mode 6
    // truncates (1024 / 6 = 170.67 gives 170). Modes 7 and 8 use windows of 4 N and 2 N and take
    // the hop from the window.
    ASSERT_TRUE(SpectralGeometryOf(r.mode, r.n, 1024, &g)) << r.mode << " " << r.n;
    EXPECT_EQ(g.overlapCode, r.t) << r.mode << " " << r.n;
    EXPECT_EQ(g.windowLength, r.lw) << r.mode << " " << r.n;
    EXPECT_EQ(g.half, r.h) << r.mode << " " << r.n;
    EXPECT_EQ(g.hopIn, r.ha) << r.mode << " " << r.n;
    EXPECT_EQ(g.multiple, r.m) << r.mode << " " << r.n;
  }
  SpectralGeometry g;
  ASSERT_TRUE(SpectralGeometryOf(4, 512, 1024, &g));
  EXPECT_EQ(g.framesBound, 12);  // (int)(1024 / 128 + 4)
  EXPECT_EQ(4 * g.windowLength, 2044);
  // The pre-roll is four times the half length: 4 x 255 = 1020.
  EXPECT_EQ(GetPreRollLength(4, 512), 1020);
}

TEST(SpectralGeometry, InvalidSettingsAreRefused) {
  SpectralGeometry g;
  // A marker that matches no hop in the table, so any write by a refused call shows at the end of
  // the test.
  g.hopIn = 77;
  for (int mode : {0, 1, 2, 5, 10, 12, -4}) EXPECT_FALSE(SpectralGeometryOf(mode, 512, 1024, &g)) << mode;
  for (int n : {0, 256, 511, 4096, -512}) EXPECT_FALSE(SpectralGeometryOf(4, n, 1024, &g)) << n;
  EXPECT_FALSE(SpectralGeometryOf(4, 512, -1, &g));
  EXPECT_FALSE(SpectralGeometryOf(4, 512, 1024, nullptr));
  EXPECT_EQ(g.hopIn, 77) << "a refused geometry changed the record";
  // The pre-roll has no output record to leave alone, so it reports a refused mode as -1; callers
  // must not use the result as a length unchecked.
  EXPECT_EQ(GetPreRollLength(5, 512), -1);
}

TEST(SpectralGeometry, ParameterMappingsAndPreRoll) {
  const int map[][2] = {{1, 8}, {2, 3}, {3, 7}, {4, 4}, {6, 6}, {8, 9}, {11, 11}};
  for (const auto& m : map) {
    int mode = 3;
    // The return value says whether the mode changed, not whether the parameter was valid: 2 maps
    // to mode 3, which is already set, and yields false.
    EXPECT_EQ(SetFrameModeFromParam(m[0], &mode), m[1] != 3) << m[0];
    EXPECT_EQ(mode, m[1]) << m[0];
  }
  for (int v : {5, 7, 9, 10, 0, 12}) {
    int mode = 3;  // as the core is built
    // Unknown parameters also yield false, so the result alone does not tell them from a valid
    // value that changes nothing.
    EXPECT_FALSE(SetFrameModeFromParam(v, &mode)) << v;
    EXPECT_EQ(mode, 3) << v;
  }
  int n = 2048;
  // Starting from 2048 makes the first call prove that it writes: parameter 1 has to bring the
  // length down to 512.
  SetFftLengthFromParam(1, &n);
  EXPECT_EQ(n, 512);
  SetFftLengthFromParam(3, &n);
  EXPECT_EQ(n, 2048);
  SetFftLengthFromParam(4, &n);
  EXPECT_EQ(n, 2048);
  const int preroll[][3] = {{4, 512, 1020}, {6, 1024, 2044}, {9, 2048, 4092}, {11, 512, 1020},
                            {3, 512, 1024}, {7, 512, 4096},  {8, 1024, 4096}};
  // All rows are four times the half length. Mode 11 at 512 gives 1020, so its half is 255 there,
  // while the table above has an even window of 1024 for it at N = 1024.
  for (const auto& p : preroll) EXPECT_EQ(GetPreRollLength(p[0], p[1]), p[2]) << p[0] << " " << p[1];
  // The last term is the block in samples, 2 channels x 512 frames = 1024, for a total of 25408
  // ring entries.
  EXPECT_EQ(SpectralRingLength(2, 512), 2 * 11192 + 2000 + 1024);
}

// Input from a vector of interleaved samples (float at 1.0 full scale or
// 16-bit), hop by hop; silence once it runs out.
class VectorInput : public ISpectralInput {
public:
  // The data is not copied; the vector behind the pointer must stay alive and keep its storage for
  // as long as the engine pulls.
  VectorInput(const void* data, size_t bytes) : m_data(static_cast<const uint8_t*>(data)), m_bytes(bytes) {}
  // The returned pointer refers to m_chunk, which the next pull overwrites, so the engine has to
  // use up one hop before asking for another.
  const void* PullSpectralInput(int bytes, bool) override {
    pulls += bytes;
    // Zeroing first turns the part of a hop beyond the end of the data into silence. With 100
    // bytes left and a pull of 512, 100 are copied and 412 stay zero.
    m_chunk.assign(static_cast<size_t>(bytes), 0);
    // The comparison must come before the subtraction: both values are unsigned, and once m_at has
    // passed the end the difference would wrap to a huge count.
    if (m_at < m_bytes) std::memcpy(m_chunk.data(), m_data + m_at, std::min<size_t>(m_bytes - m_at, m_chunk.size()));
    m_at += static_cast<size_t>(bytes);
    return m_chunk.data();
  }
  int64_t pulls = 0;

private:
  const uint8_t* m_data;
  size_t m_bytes, m_at = 0;
  std::vector<uint8_t> m_chunk;
};

// The owner's restart sequence (a pre-roll block whose output is dropped),
// then the stream in blocks of `block` frames; float samples.
std::vector<float> RunStream(const std::vector<float>& in, int w, int n, int mode, int block,
                             const BrillianceSettings* settings, const SpectralFrameKernel& kernel = {}) {
  // Engine and stream live through all calls below, since overlap, ring positions and fill carry
  // over from block to block.
  SpectralFrameEngine engine;
  SpectralStream stream;
  stream.floatSamples = 1;
  // The ring is sized for the stream's block although the pre-roll block can be longer: mode 7 at
  // N = 512 takes 4096 frames against blocks of 1102. The constant part of the ring length has to
  // hold it.
  stream.ringLength = SpectralRingLength(w, block);
  stream.ring.assign(static_cast<size_t>(stream.ringLength), 0.0f);
  VectorInput input(in.data(), in.size() * 4);
  // Block sizes are passed in samples over all channels, while the pre-roll length is in frames,
  // hence the factor w.
  stream.blockSamples = w * GetPreRollLength(mode, n);
  // The 1 after the mode asks for a restart. This call already uses up real input, so the last
  // blocks of the stream read past the end of the data and get the silence of VectorInput.
  EXPECT_EQ(ProcessSpectralBlock(engine, stream, n, mode, 1, w, &input, settings, kernel), 1);
  std::vector<float> out(in.size());
  const size_t frames = in.size() / static_cast<size_t>(w);
  for (size_t at = 0; at < frames; at += static_cast<size_t>(block)) {
    // The last block may be short: 30000 frames in blocks of 1102 leave 246 after 27 full ones.
    const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), frames - at));
    stream.blockSamples = w * count;
    // The offset counts interleaved samples, so the frame position is multiplied by the channel
    // count.
    stream.floatOut = out.data() + at * static_cast<size_t>(w);
    EXPECT_EQ(ProcessSpectralBlock(engine, stream, n, mode, 0, w, &input, settings, kernel), 1);
  }
  return out;
}

// A fixed seed gives the same noise on every run, so a failure can be repeated.
std::vector<float> Noise(size_t count, unsigned seed, float level) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> dist(0.0f, level);
  std::vector<float> v(count);
  for (float& x : v) x = dist(gen);
  return v;
}

// A kernel that leaves the windowed frame alone. What remains is the engine's own work of
// windowing, overlap-add and normalisation, which must then have unit gain.
void Unchanged(void*, float*, int, int) {}

// Without a spectral change the stream comes back as it went in, aligned
// with it (the pre-roll takes away exactly the engine's own delay): numpy
// finds the lag of the strongest cross-correlation and the largest error.
TEST(SpectralEngine, WithoutSpectralChangeTheInputIsReconstructed) {
  // The cases mix modes, lengths and channel counts, and with `transform` choose whether the frame
  // also passes through the engine's own kernel.
  const struct {
    int mode, n, w;
    bool transform;
  } cases[] = {{4, 512, 2, false}, {4, 512, 2, true}, {3, 1024, 2, false}, {6, 512, 1, false},
               {7, 512, 2, false}, {8, 512, 2, true}, {9, 2048, 2, false}, {11, 512, 2, false},
               {11, 1024, 1, true}};
  for (const auto& c : cases) {
    const std::vector<float> in = Noise(static_cast<size_t>(c.w) * 30000, 7u + static_cast<unsigned>(c.mode), 0.1f);
    BrillianceSettings off;
    // The bypass matters in the cases that keep the default kernel: the frame goes the engine's
    // normal way, but the brilliance must add nothing.
    off.bypass = 1;
    SpectralFrameKernel kernel;
    if (!c.transform) kernel.run = Unchanged;
    // 1102 frames a block: no multiple of any hop.
    const std::vector<float> out = RunStream(in, c.w, c.n, c.mode, 1102, &off, kernel);
    // The text holds the channel count, then the input, then the output of equal length. The lag
    // is taken from the first channel, where index len(a) - 1 of the full correlation stands for
    // no shift. The error covers both channels but leaves out the first 4000 interleaved samples.
    const std::vector<double> j = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); w = int(v[0]); v = v[1:]
h = len(v) // 2; a = v[:h][0::w]; b = v[h:][0::w]
c = signal.correlate(b, a, mode='full', method='fft'); lag = int(np.argmax(c)) - (len(a) - 1)
x = v[:h]; y = v[h:]
out([lag, np.max(np.abs(y[4000:] - x[4000:])), np.sqrt(np.mean(x**2))])
)", std::to_string(c.w) + " " + dsptest::ToText(in) + " " + dsptest::ToText(out));
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0], 0) << "mode " << c.mode << " N " << c.n << ": the output is not aligned with the input";
    // The bound is relative to the input's RMS, so it does not depend on the noise level: with an
    // RMS of 0.1 the largest error allowed is 1e-6.
    EXPECT_LT(j[1], 1e-5 * j[2]) << "mode " << c.mode << " N " << c.n << " w " << c.w;
  }
}

// 16-bit blocks: the engine takes the samples as they are and truncates
// its output toward zero, so a stream without spectral change comes back
// within one step of every sample.
TEST(SpectralEngine, SixteenBitStreamsComeBackWithinOneStep) {
  for (int w : {2, 1}) {
    std::mt19937 gen(3);
    // The range stays well below 32767, so clipping plays no part and truncation is what the test
    // measures.
    std::uniform_int_distribution<int> dist(-12000, 12000);
    std::vector<int16_t> in(static_cast<size_t>(w) * 20000);
    for (int16_t& x : in) x = static_cast<int16_t>(dist(gen));
    SpectralFrameEngine engine;
    SpectralStream stream;
    stream.floatSamples = 0;
    stream.ringLength = SpectralRingLength(w, 700);
    stream.ring.assign(static_cast<size_t>(stream.ringLength), 0.0f);
    // Sizes are in bytes here as well, two for each 16-bit sample.
    VectorInput input(in.data(), in.size() * 2);
    const SpectralFrameKernel kernel{Unchanged, nullptr};
    stream.blockSamples = w * GetPreRollLength(4, 512);
    ASSERT_EQ(ProcessSpectralBlock(engine, stream, 512, 4, 1, w, &input, nullptr, kernel), 1);
    std::vector<int16_t> out(in.size());
    for (size_t at = 0; at < in.size() / static_cast<size_t>(w); at += 700) {
      // 20000 frames in blocks of 700 end with a block of 400.
      const int count = static_cast<int>(std::min<size_t>(700, in.size() / static_cast<size_t>(w) - at));
      stream.blockSamples = w * count;
      stream.shortOut = out.data() + at * static_cast<size_t>(w);
      ASSERT_EQ(ProcessSpectralBlock(engine, stream, 512, 4, 0, w, &input, nullptr, kernel), 1);
    }
    // A float holds every 16-bit integer exactly, so the conversion for the text adds no error of
    // its own.
    std::vector<float> a(in.begin(), in.end()), b(out.begin(), out.end());
    const std::vector<double> j = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); h = len(v) // 2; x = v[:h]; y = v[h:]
out([np.max(np.abs(y - x)), np.mean(np.abs(y - x))])
)", dsptest::ToText(a) + " " + dsptest::ToText(b));
    ASSERT_EQ(j.size(), 2u);
    EXPECT_LE(j[0], 1.0) << w;
    // A sum that ends a hair below an integer loses a whole step (99.9999 becomes 99), one a hair
    // above loses none. If about half the samples fall on either side the mean error is near 0.5,
    // which 0.6 leaves room for.
    EXPECT_LT(j[1], 0.6) << w;
  }
}

// A frame operation that multiplies each bin of the frame's spectrum by a
// gain table: the output's spectrum (scipy's STFT) carries the table.
struct GainTable {
  int n = 0;
  std::vector<float> gains;  // per bin, n / 2 + 1
};

// After the forward transform the frame holds n / 2 + 1 pairs of real and imaginary part, so the
// loop reaches index n + 1. The buffer handed to a kernel therefore needs n + 2 floats, not n.
void ApplyGainTable(void* context, float* frame, int n, int) {
  const auto* table = static_cast<const GainTable*>(context);
  RealFftForward(frame, n);
  for (int k = 0; k <= n / 2; ++k) {
    // Both parts get the same factor, which changes the magnitude of the bin and keeps its phase.
    frame[2 * k] *= table->gains[static_cast<size_t>(k)];
    frame[2 * k + 1] *= table->gains[static_cast<size_t>(k)];
  }
  // The frame must be back in the time domain before the engine adds it up. The two transforms
  // together need unit gain, or the band with gain 1 would miss 0 dB.
  CcsFftInverse(frame, n);
}

TEST(SpectralEngine, FrameWiseGainTableShapesTheSpectrum) {
  for (int mode : {4, 3}) {
    const int n = 1024;
    GainTable table;
    table.n = n;
    for (int k = 0; k <= n / 2; ++k) {
      const double f = k * 44100.0 / n;
      // Bins are 43.07 Hz apart, so the first step falls between bin 92 (3962 Hz, gain 1) and bin
      // 93 (4005 Hz, gain 0.5).
      table.gains.push_back(f < 4000 ? 1.0f : f < 6000 ? 0.5f : f < 10000 ? 0.25f : f < 14000 ? 0.1f : 0.0f);
    }
    SpectralFrameKernel kernel{ApplyGainTable, &table};
    const std::vector<float> in = Noise(2 * 88200, 11u, 0.1f);
    const std::vector<float> out = RunStream(in, 2, n, mode, 512, nullptr, kernel);
    // The first 8192 frames are skipped. Each measured band lies inside one step of the table and
    // keeps clear of its edges, where neighbouring gains mix: 7000 to 9500 Hz, for example, within
    // the step from 6000 to 10000.
    const std::vector<double> j = dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); h = len(v) // 2
a = v[:h][0::2][8192:]; b = v[h:][0::2][8192:]
f, t, A = signal.stft(a, fs=44100, nperseg=2048); f, t, B = signal.stft(b, fs=44100, nperseg=2048)
pa = np.mean(np.abs(A)**2, axis=1); pb = np.mean(np.abs(B)**2, axis=1)
def db(lo, hi):
    m = (f >= lo) & (f < hi); return 10*np.log10(pb[m].sum() / pa[m].sum())
out([db(500, 3500), db(7000, 9500), db(16000, 20000)])
)", dsptest::ToText(in) + " " + dsptest::ToText(out));
    ASSERT_EQ(j.size(), 3u);
    EXPECT_NEAR(j[0], 0.0, 0.3) << mode;
    // A gain of 0.25 in amplitude is -12.04 dB.
    EXPECT_NEAR(j[1], 20 * std::log10(0.25), 0.5) << mode;
    // A gain of zero need not give silence, because windowed frames spread some energy across the
    // steps; 30 dB down is enough.
    EXPECT_LT(j[2], -30.0) << mode;
  }
}

// Blocks in 16-bit: pulls of Ha pairs, the frame budget and the output
// copy's rounding and clipping.
struct ShortRig {
  // The members are built in the order they are declared. `input` keeps a pointer into `source`,
  // so it has to stay below it, and a copied rig would still read from the first one's samples.
  SpectralFrameEngine engine;
  SpectralStream stream;
  std::vector<int16_t> source;
  VectorInput input;
  explicit ShortRig(int block) : source(200000, 1000), input(source.data(), source.size() * 2) {
    stream.floatSamples = 0;
    stream.ringLength = SpectralRingLength(2, block);
    stream.ring.assign(static_cast<size_t>(stream.ringLength), 0.0f);
  }
  // `frames` counts stereo pairs. A null `out` drops the block, as the pre-roll needs; the
  // defaults are mode 4 at N = 512, with a hop of 128.
  int Block(int frames, int16_t* out, int restart = 0, int mode = 4, int n = 512) {
    stream.blockSamples = 2 * frames;
    stream.shortOut = out;
    return ProcessSpectralBlock(engine, stream, n, mode, restart, 2, &input, nullptr, SpectralFrameKernel{Unchanged, nullptr});
  }
};

TEST(SpectralEngine, FrameBudgetOfAStereoBlock) {
  ShortRig rig(512);
  ASSERT_EQ(rig.Block(GetPreRollLength(4, 512), nullptr, 1), 1);
  // Each block leaves a correction, taken from the ring's fill, for the next one. Setting it by
  // hand just before a call fixes the frame count of that call, whatever the pre-roll left.
  rig.engine.framesCorrection = 0;
  std::vector<int16_t> out(1024);
  ASSERT_EQ(rig.Block(512, out.data()), 1);
  // 512 / 128 is 4, and one more frame makes 5. A pair of 16-bit samples has 4 bytes, so 2560
  // bytes are pulled; the count covers this block alone, as the 0 below shows.
  EXPECT_EQ(rig.engine.pulledBytes, 640 * 4) << "5 frames of 128 pairs";
  // A full ring: Q = (int)(3000 / 128 / 3.0) = 7 runs no frame, and the
  // block is still served from the ring.
  rig.engine.framesCorrection = 7;
  const int readBefore = rig.stream.ringRead;
  ASSERT_EQ(rig.Block(512, out.data()), 1);
  EXPECT_EQ(rig.engine.pulledBytes, 0);
  // The plain sum holds because the read position has not wrapped: 2040 samples of pre-roll and
  // two blocks of 1024 stay far below the ring's 25408.
  EXPECT_EQ(rig.stream.ringRead, readBefore + 1024);
  // Q = -1 (a fill of 600 with Hs 128): one frame more than by default.
  rig.engine.framesCorrection = -1;
  ASSERT_EQ(rig.Block(512, out.data()), 1);
  // The correction is subtracted, so -1 turns 5 frames into 6.
  EXPECT_EQ(rig.engine.pulledBytes, 6 * 128 * 4);
}

TEST(SpectralEngine, FillControlSteersTheFrameCount) {
  // Blocks of 512 stereo frames: the fill stays between the bounds the
  // control keeps, whatever the block size does to the hop.
  ShortRig rig(700);
  ASSERT_EQ(rig.Block(GetPreRollLength(4, 512), nullptr, 1), 1);
  std::vector<int16_t> out(1400);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(rig.Block(700, out.data()), 1);
    // The fill counts samples of both channels, not frames.
    const int64_t fill = rig.engine.writtenTotal - rig.engine.readTotal;
    EXPECT_GE(fill, 0) << i;
    // Above the threshold of 2000 there is room for what one block can write: 700 / 128 gives 5,
    // plus one, and 6 frames of 128 pairs are 1536 samples.
    EXPECT_LT(fill, 2000 + 6 * 128 * 2) << i;
    // Repeats the engine's rule with its truncation toward zero: a fill of 2000 gives 5.2 and so
    // 5, a fill of 999 gives -2.6 and so -2, and from 1000 to 1999 nothing is corrected.
    const int q = fill >= 2000 ? static_cast<int>(fill / 128.0 / 3.0) : fill < 1000 ? static_cast<int>(fill / 128.0 / -3.0) : 0;
    EXPECT_EQ(rig.engine.framesCorrection, q) << i;
  }
}

TEST(SpectralEngine, OutputCopyTruncatesClipsAndScales) {
  ShortRig rig(512);
  ASSERT_EQ(rig.Block(GetPreRollLength(4, 512), nullptr, 1), 1);
  // A correction larger than the block's frame count runs none, so nothing is added to the values
  // placed in the ring below.
  rig.engine.framesCorrection = 100;  // no frames: the ring as it stands
  // Ring values are at 16-bit scale whatever the output format is.
  const float values[] = {40000.0f, -40000.0f, 1.9f, -1.9f, 16384.0f, -32768.0f};
  for (int i = 0; i < 6; ++i)
    rig.stream.ring[static_cast<size_t>((rig.stream.ringRead + i) % rig.stream.ringLength)] = values[i];
  std::vector<int16_t> out(6);
  rig.stream.blockSamples = 6;
  rig.stream.shortOut = out.data();
  ProcessSpectralBlock(rig.engine, rig.stream, 512, 4, 0, 2, &rig.input, nullptr, SpectralFrameKernel{Unchanged, nullptr});
  // Clipping is symmetric: -32768 would fit the type but comes out as -32767. Fractions are cut
  // toward zero on both sides, so 1.9 gives 1 and -1.9 gives -1.
  EXPECT_EQ(out, (std::vector<int16_t>{32767, -32767, 1, -1, 16384, -32767}));
  // Float blocks divide by 32768; without a pointer the samples are still
  // consumed.
  rig.stream.floatSamples = 1;
  rig.stream.ring[static_cast<size_t>(rig.stream.ringRead)] = 16384.0f;
  float f = 0;
  // Block sizes count single samples, so 1 is allowed here although the stream is stereo.
  rig.stream.blockSamples = 1;
  rig.stream.floatOut = &f;
  ProcessSpectralBlock(rig.engine, rig.stream, 512, 4, 0, 2, &rig.input, nullptr, SpectralFrameKernel{Unchanged, nullptr});
  EXPECT_FLOAT_EQ(f, 0.5f);
  const int before = rig.stream.ringRead;
  rig.stream.floatOut = nullptr;
  rig.stream.blockSamples = 10;
  ProcessSpectralBlock(rig.engine, rig.stream, 512, 4, 0, 2, &rig.input, nullptr, SpectralFrameKernel{Unchanged, nullptr});
  EXPECT_EQ(rig.stream.ringRead, before + 10);
}

TEST(SpectralEngine, NewGeometryReallocatesAndRestarts) {
  ShortRig rig(512);
  ASSERT_EQ(rig.Block(GetPreRollLength(4, 512), nullptr, 1), 1);
  EXPECT_EQ(rig.engine.buffersAllocated, 2);
  EXPECT_EQ(rig.engine.analysis[0].size(), 4u * 512);
  std::vector<int16_t> out(1024);
  ASSERT_EQ(rig.Block(512, out.data()), 1);
  EXPECT_EQ(rig.engine.restartState, 0);
  // "internsolution" 1 -> 3 between blocks.
  ASSERT_EQ(rig.Block(512, out.data(), 0, 4, 2048), 1);
  // No restart was asked for in the call above; the engine has to notice the new length by itself
  // and replace its buffers before it uses them.
  EXPECT_EQ(rig.engine.allocatedN, 2048);
  EXPECT_EQ(rig.engine.analysis[0].size(), 4u * 2048);
  EXPECT_EQ(rig.engine.normalisation.size(), 2u * 4 * 2048);
  // The analysis ring wraps at four window lengths, 4 x 2047 = 8188, and not at the 8192 entries
  // that are allocated. Code that walks the ring must use the span, not the vector's size.
  EXPECT_EQ(rig.engine.ringSpan, 4 * 2047);
  // A new frame mode restarts as well (mode 9: hop 64 at N = 512).
  ASSERT_EQ(rig.Block(512, out.data(), 0, 9, 512), 1);
  EXPECT_EQ(rig.engine.geometry.hopIn, 64);
  // Going back to a shorter length is followed as well, so the record names the length in use and
  // not the largest one so far.
  EXPECT_EQ(rig.engine.allocatedN, 512);
  // The write position counts frames and the pulled bytes cover this block alone, so the two agree
  // just when writing began at 0 in this block.
  EXPECT_EQ(rig.engine.analysisWrite, rig.engine.pulledBytes / 4 % rig.engine.ringSpan)
      << "the restart did not put the analysis ring back to its start";
}

// Stereo at 44100 Hz with the right channel at half the level of the left. Each tone adds at most
// 0.09, so three of them stay below 0.27.
std::vector<float> Tones(int frames, std::initializer_list<double> hz) {
  std::vector<float> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    double x = 0;
    for (double f : hz) x += 0.09 * std::sin(2 * kPi * f * i / 44100.0);
    v[2 * static_cast<size_t>(i)] = static_cast<float>(x);
    v[2 * static_cast<size_t>(i) + 1] = static_cast<float>(0.5 * x);
  }
  return v;
}

TEST(SpectralEngine, TheBrillianceKernelAddsTheOctaveUpBand) {
  for (int mode : {4, 9}) {
    const std::vector<float> in = Tones(44100, {300.0, 5000.0, 6200.0});
    // The tones at 5000 and 6200 Hz have their octaves at 10000 and 12400 Hz, both above the
    // lowest frequency of 8500 set here; the judge looks for energy in these places.
    BrillianceSettings s;
    s.lowestFrequency = 8500;
    s.strength = 8;
    s.coherentPhase = 1;
    // No kernel is passed, so the engine runs its own brilliance kernel with these settings.
    const std::vector<float> out = RunStream(in, 2, 512, mode, 512, &s);
    std::vector<float> left;
    // Left channel only, without the first 10000 frames, so that the start of the stream does not
    // enter the spectrum.
    for (size_t i = 10000; i < out.size() / 2; ++i) left.push_back(out[2 * i]);
    // The Hann window keeps the strong tones from leaking into the bands that should be weak. The
    // sums are energies, so the factor 1e-3 below means 30 dB.
    const std::vector<double> e = dsptest::PyNumbers(R"(
x = np.array([float(t) for t in data]); x = x * np.hanning(len(x))
p = np.abs(np.fft.rfft(x))**2; f = np.fft.rfftfreq(len(x), 1/44100.0)
band = lambda a, b: p[(f >= a) & (f < b)].sum()
out([band(250, 350), band(4900, 5100), band(9800, 10200) + band(12200, 12600), band(15000, 20000)])
)", dsptest::ToText(left));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_GT(e[2], 1e-3 * e[1]) << mode << ": no octave band";
    EXPECT_LT(e[3], 1e-3 * e[1]) << mode << ": energy above the band top";
    // The low tone and the 5000 Hz tone go in at equal level, so a ratio far below 1 means that
    // the low one was damped.
    EXPECT_GT(e[0], 0.3 * e[1]) << mode << ": the low tone was lost";
  }
}

}  // namespace
