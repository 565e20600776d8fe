/*
 * Checks how a render info turns the installed engine's latency into bytes still to play, and how
 * those bytes and the running flag together decide whether it is busy. The engine pointer outlives
 * a single info, so each test sets it before constructing one.
 */
#include <gtest/gtest.h>

#include "media/RenderInfo.h"

namespace {
struct Engine : IPlayEngineLatency {
  int latency = 0;
  int GetEffectLatency() override { return latency; }
};
}  // namespace

TEST(RenderInfo, ResetTakesEngineLatency) {
  Engine engine;
  engine.latency = 1024;
  SetPlayEngineLatency(&engine);
  CFileRenderInfo info;
  EXPECT_EQ(info.GetLatencyBytes(), 4096);
  EXPECT_EQ(info.GetRemainingBytes(), 4096);
  EXPECT_TRUE(info.IsBusy());
  info.ConsumeLatency(4000);
  EXPECT_TRUE(info.IsBusy());
  // Only 96 bytes are left here, so consuming 500 must stop at zero instead of going negative.
  info.ConsumeLatency(500);
  EXPECT_EQ(info.GetRemainingBytes(), 0);
  EXPECT_FALSE(info.IsBusy());
  info.SetRunning(TRUE);
  info.SetSecondFlag(TRUE);
  info.Reset();
  EXPECT_FALSE(info.IsRunning());
  EXPECT_FALSE(info.GetSecondFlag());
  EXPECT_EQ(info.GetRemainingBytes(), 4096);
  SetPlayEngineLatency(nullptr);
}

TEST(RenderInfo, NoEngineMeansNoLatency) {
  SetPlayEngineLatency(nullptr);
  CFileRenderInfo info;
  EXPECT_EQ(info.GetLatencyBytes(), 0);
  EXPECT_FALSE(info.IsBusy());
  info.SetRunning(TRUE);
  EXPECT_TRUE(info.IsBusy());
}
