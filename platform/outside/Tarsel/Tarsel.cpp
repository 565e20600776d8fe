// The outside signal-processing library over FFTW3 (single precision).
//
// Plans are made once per order and direction and kept for the life of the
// process. FFTW's planner is not thread-safe, so planning is serialised by
// g_planLock; executing a finished plan on new arrays is safe from any
// thread. A plan made on an aligned scratch array may only run on arrays of
// the same alignment, so each order has a second plan made with
// FFTW_UNALIGNED for callers' buffers that are not SIMD-aligned.

#include "platform/outside/Tarsel/Tarsel.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/codecs/Codecs.h"

namespace codecs = sonvera::codecs;

namespace {

constexpr int kMaxOrder = 24;

struct PlanSet {
  std::atomic<fftwf_plan> forward{nullptr};
  std::atomic<fftwf_plan> inverse{nullptr};
  std::atomic<fftwf_plan> forwardUnaligned{nullptr};
  std::atomic<fftwf_plan> inverseUnaligned{nullptr};
};

PlanSet g_plans[kMaxOrder + 1];
std::mutex g_planLock;

fftwf_plan MakePlan(int order, bool inverse, bool unaligned) {
  if (codecs::LoadFftw() == nullptr) return nullptr;
  const int n = 1 << order;
  float* scratch = codecs::Fftw().fftwf_alloc_real(static_cast<size_t>(n) + 2);
  if (!scratch) return nullptr;
  // Measured plans, but with a bound on the planner's time so that a first
  // use of a large length costs a fraction of a second, not several.
  codecs::Fftw().fftwf_set_timelimit(0.1);
  unsigned flags = FFTW_MEASURE | (unaligned ? FFTW_UNALIGNED : 0u);
  fftwf_plan plan =
      inverse ? codecs::Fftw().fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(scratch), scratch, flags)
              : codecs::Fftw().fftwf_plan_dft_r2c_1d(n, scratch, reinterpret_cast<fftwf_complex*>(scratch), flags);
  codecs::Fftw().fftwf_free(scratch);
  return plan;
}

fftwf_plan GetPlan(int order, bool inverse, bool unaligned) {
  PlanSet& set = g_plans[order];
  std::atomic<fftwf_plan>& slot = inverse ? (unaligned ? set.inverseUnaligned : set.inverse)
                                          : (unaligned ? set.forwardUnaligned : set.forward);
  fftwf_plan plan = slot.load(std::memory_order_acquire);
  if (plan) return plan;
  std::lock_guard<std::mutex> guard(g_planLock);
  plan = slot.load(std::memory_order_relaxed);
  if (!plan) {
    plan = MakePlan(order, inverse, unaligned);
    slot.store(plan, std::memory_order_release);
  }
  return plan;
}

// The plans made on fftwf_alloc_real arrays expect that array's alignment.
bool IsSimdAligned(const float* p) { return codecs::Fftw().fftwf_alignment_of(const_cast<float*>(p)) == 0; }

}  // namespace

void nspsRealFft(float* samples, int order, int flags) {
  if (!samples || flags != tarsel::kForward || order < 1 || order > kMaxOrder) return;
  if (codecs::LoadFftw() == nullptr) return;
  const bool unaligned = !IsSimdAligned(samples);
  fftwf_plan plan = GetPlan(order, false, unaligned);
  if (!plan) return;
  codecs::Fftw().fftwf_execute_dft_r2c(plan, samples, reinterpret_cast<fftwf_complex*>(samples));
}

void nspsCcsFft(float* samples, int order, int flags) {
  if (!samples || flags != tarsel::kInverse || order < 1 || order > kMaxOrder) return;
  if (codecs::LoadFftw() == nullptr) return;
  const bool unaligned = !IsSimdAligned(samples);
  fftwf_plan plan = GetPlan(order, true, unaligned);
  if (!plan) return;
  codecs::Fftw().fftwf_execute_dft_c2r(plan, reinterpret_cast<fftwf_complex*>(samples), samples);
  const int n = 1 << order;
  const float scale = 1.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) samples[i] *= scale;
}

bool TarselPrepareFft(int order) {
  if (order < 1 || order > kMaxOrder) return false;
  return GetPlan(order, false, false) && GetPlan(order, true, false);
}

bool nspsFirlInit(const float* taps, int tapsLen, TarselFirTapState* state) {
  if (!state || !taps || tapsLen <= 0) return false;
  float* copy = new (std::nothrow) float[static_cast<size_t>(tapsLen)];
  if (!copy) return false;
  std::memcpy(copy, taps, sizeof(float) * static_cast<size_t>(tapsLen));
  state->taps = copy;
  state->tapsLen = tapsLen;
  return true;
}

void nspsFirlFree(TarselFirTapState* state) {
  if (!state) return;
  delete[] state->taps;
  state->taps = nullptr;
  state->tapsLen = 0;
}

void nspsFirlSetTaps(const float* taps, TarselFirTapState* state) {
  if (!state || !state->taps || !taps) return;
  std::memcpy(state->taps, taps, sizeof(float) * static_cast<size_t>(state->tapsLen));
}

// The delay line keeps every value twice (at i and i + len) and its write
// position moves down, so the newest len inputs always lie in one straight
// run from the write position on: buf[pos] is x[n], buf[pos + k] is x[n - k].
void nspsFirlSetDlyl(const float* history, TarselFirDlyState* state) {
  if (!state || !state->dlyl || state->len <= 0) return;
  const int len = state->len;
  std::memset(state->dlyl, 0, sizeof(float) * 2 * static_cast<size_t>(len));
  state->pos = len - 1;
  if (!history) return;
  // The next input goes to pos; the one before it (history[len - 1]) sits
  // one above, and so on back.
  for (int j = 0; j + 1 < len; ++j) {
    const int idx = (state->pos + 1 + j) % len;
    state->dlyl[idx] = state->dlyl[idx + len] = history[len - 1 - j];
  }
}

void nspsFirlInitDlyl(const TarselFirTapState* taps, float* buffer, const float* initial,
                      TarselFirDlyState* state) {
  if (!state) return;
  state->dlyl = buffer;
  state->len = taps ? taps->tapsLen : 0;
  state->pos = 0;
  nspsFirlSetDlyl(initial, state);
}

void nspsbFirl(const TarselFirTapState* taps, TarselFirDlyState* dly, const float* in, float* out,
               int count) {
  if (!taps || !taps->taps || !dly || !dly->dlyl || dly->len != taps->tapsLen || !in || !out) return;
  const int len = dly->len;
  const float* h = taps->taps;
  float* buf = dly->dlyl;
  int pos = dly->pos;
  for (int n = 0; n < count; ++n) {
    const float x = in[n];
    buf[pos] = buf[pos + len] = x;
    const float* run = buf + pos;
    float acc = 0.0f;
    for (int k = 0; k < len; ++k) acc += h[k] * run[k];
    out[n] = acc;
    pos = pos == 0 ? len - 1 : pos - 1;
  }
  dly->pos = pos;
}

void nspsbSqrt1(float* vec, int len) {
  if (!vec) return;
  for (int i = 0; i < len; ++i) vec[i] = std::sqrt(vec[i]);
}
