// The brilliance kernel's gain rule (the kernel on whole streams is judged
// through the frame engine, SpectralFramesTest.cpp).

#include "dsp/Brilliance.h"

#include <gtest/gtest.h>

namespace {

TEST(BrillianceKernel, GainOfTheAddedBand) {
  const struct {
    float strength;
    int coherent;
    bool mode9;
    float gain;
  } cases[] = {
      {10, 1, false, 0.4330f}, {10, 0, false, 0.1289f}, {0.1f, 0, false, 0.0f},
      {0, 1, false, 0.0f},     {10, 1, true, 0.4863f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(BrillianceGain(c.strength, c.coherent, c.mode9), c.gain, 2e-3) << c.strength << " " << c.coherent;
}

}  // namespace
