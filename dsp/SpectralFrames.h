#pragma once
// The spectral frame engine: short-time Fourier analysis and overlap-add
// synthesis of a block stream. Input is pulled from the owner one analysis
// hop at a time, each windowed frame goes through a frame kernel (the
// brilliance kernel unless the owner hands another), the frames are added
// back, normalised by a table primed from a constant input, and queued in
// an output ring that serves exactly one block per call. The number of
// frames a block runs is steered by the ring's fill.
//
// Samples inside the engine are floats at 16-bit scale. A block is one
// buffer: mono (w = 1) or interleaved stereo (w = 2), 16-bit or float.
//
// Locks: none. An engine belongs to one effect and runs on its block path
// under the effect lock; the transforms take the FFT lock (Fft.h), and the
// frame loop stops when the offline run flag (SampleUtils.h) reads 0.

#include <cstdint>
#include <vector>

struct BrillianceSettings;

// Where the engine's input comes from: the next `bytes` of the block
// stream in the block's sample kind, or null when there are none (the hop
// is then left unwritten). `restart` is set for the pre-roll's first pull.
class ISpectralInput {
public:
  virtual const void* PullSpectralInput(int bytes, bool restart) = 0;

protected:
  ~ISpectralInput() = default;
};

// The operation run on each windowed frame of n floats (room for n + 2),
// in place; null runs the brilliance kernel with the engine's settings.
struct SpectralFrameKernel {
  void (*run)(void* context, float* frame, int n, int channel) = nullptr;
  void* context = nullptr;
};

// One row of the frame geometry table.
struct SpectralGeometry {
  int overlapCode = 0;     // t
  float overlap = 0.0f;    // overlap factor
  int windowLength = 0;    // Lw (analysis and synthesis)
  int half = 0;            // h = Lw / 2
  int hopIn = 0;           // Ha
  float hopOut = 0.0f;     // Hs
  int multiple = 0;        // M
  int framesBound = 0;     // F = (int)(S / Hs + 4)
};

// The frame geometry of a frame mode (3, 4, 6, 7, 8, 9, 11) for an FFT
// length (512, 1024, 2048) and a block sample count S; false for any
// other mode or length, or a negative S.
bool SpectralGeometryOf(int frameMode, int n, int blockSamples, SpectralGeometry* geometry);
// "modefftfilter" to a frame mode: 1 -> 8, 2 -> 3, 3 -> 7, 4 -> 4, 6 -> 6,
// 8 -> 9, 11 -> 11; other values keep *frameMode. True when it changed.
bool SetFrameModeFromParam(int value, int* frameMode);
// "internsolution" 1, 2, 3 to 512, 1024, 2048; other values keep *n.
void SetFftLengthFromParam(int value, int* n);
// Samples per channel of the restart pre-roll (the engine's own delay):
// modes 4, 6, 9, 11: 2N - 4; 3: 2N; 7: 8N; 8: 4N; -1 for other modes.
int GetPreRollLength(int frameMode, int n);
// The output ring's length R = w x 11192 + 2000 + w x B floats.
int SpectralRingLength(int w, int engineBlock);

// The stream record the owner fills before each block.
struct SpectralStream {
  int blockSamples = 0;  // S: samples of the block, channels included
  int realTime = 1;
  int restartState = 1;
  int outputReady = 1;
  int floatSamples = 0;  // 1: the block's samples are floats
  int ringLength = 0;    // R (interleaved, w samples per frame)
  std::vector<float> ring;
  int ringWrite = 0;
  int ringRead = 0;
  int16_t* shortOut = nullptr;  // the block's output, by its sample kind;
  float* floatOut = nullptr;    // absent: the block's samples are dropped
};

struct SpectralFrameEngine {
  int channels = 0;        // channels the buffers were allocated for
  int n = 0;               // FFT length
  int spectrumLength = 0;  // N + 12
  int frameMode = 0;
  SpectralGeometry geometry;
  int ringSpan = 0;        // 4 x Lw: where analysis rings and accumulators wrap
  int framesCorrection = 0;  // Q
  int processedFrames = 0;
  int analysisPos = 0, synthesisPos = 0;  // frame centres
  int analysisWrite = 0;   // ring index of the next input sample
  int synthesisRead = 0;   // accumulator index of the next output sample
  int normalisationBase = 0;  // table index of a steady-state hop
  std::vector<float> analysis[2], accumulator[2], frame[2];
  std::vector<float> normalisation;
  std::vector<float> analysisWindow, synthesisWindow;  // centred at index Lw
  std::vector<float> previousPhase[2], phaseAccumulator[2];
  int allocatedN = 0, allocatedM = 0, allocatedChannels = 0;
  int restartState = 1;    // 1 or 2: restart pending; 0: running
  int buffersAllocated = 0;  // 2 allocated, -2 released
  int firstFrame = 0;
  int lastFrameMode = -1;
  int64_t writtenTotal = 0, readTotal = 0;  // output ring bytes
  int lastRingWrite = 0, lastRingRead = 0;
  int pulledBytes = 0;     // of the last block, for tests and the owner
};

// Releases every frame buffer (the next block allocates anew).
void ReleaseSpectralBuffers(SpectralFrameEngine& engine);
// The set-up a restart makes (after the buffers exist): windows,
// positions and the normalisation table.
void DesignTriangularWindows(SpectralFrameEngine& engine);
void DesignHannWindow(SpectralFrameEngine& engine);
void PrimeNormalisation(SpectralFrameEngine& engine);
// One block: set-up steps (geometry, restart, buffers), the frame loop,
// the output copy of S samples and the fill control. `n` and `frameMode`
// are the settings the block runs with; w the samples per frame (1 or 2).
// `settings` feed the brilliance kernel when `kernel` has no operation.
// Answers 1 (0 for a w other than 1 or 2, an unknown geometry or a stream
// without ring).
int ProcessSpectralBlock(SpectralFrameEngine& engine, SpectralStream& stream, int n, int frameMode, int restart,
                         int w, ISpectralInput* input, const BrillianceSettings* settings,
                         const SpectralFrameKernel& kernel = SpectralFrameKernel());
