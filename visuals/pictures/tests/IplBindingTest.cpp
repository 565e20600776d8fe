// The three header kinds and the library's code path by the settings.

#include <gtest/gtest.h>

#include <vector>

#include "visuals/pictures/FastMem.h"
#include "visuals/pictures/IplBinding.h"

TEST(IplBinding, HeaderKindsOverTheProgramsMemory) {
  std::vector<uint8_t> bits(12 * 3, 0);
  IplImage* frame = CreateIplFrameHeader(bits.data(), 3, 3);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->nChannels, 3);
  EXPECT_EQ(frame->origin, IPL_ORIGIN_BL);
  EXPECT_EQ(frame->widthStep, 12);  // 9 bytes padded to 4
  EXPECT_EQ(frame->imageData, reinterpret_cast<char*>(bits.data()));
  EXPECT_EQ(std::string(frame->colorModel, 3), "RGB");
  iplDeallocate(frame, IPL_IMAGE_HEADER);

  IplImage* grey = CreateIplGreyHeader(bits.data(), 5, 2);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->nChannels, 1);
  EXPECT_EQ(grey->widthStep, 8);
  iplDeallocate(grey, IPL_IMAGE_HEADER);

  IplImage* map = CreateIplFloatMap(3, 2, -1.0f);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->origin, IPL_ORIGIN_TL);
  EXPECT_EQ(map->depth, IPL_DEPTH_32F);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reinterpret_cast<float*>(map->imageData)[i], -1.0f);
  iplDeallocate(map, IPL_IMAGE_HEADER | IPL_IMAGE_DATA);
  EXPECT_EQ(CreateIplFrameHeader(bits.data(), 0, 3), nullptr);
}

// "Intel_PIV" off sends the library's remap down its byte path from the
// next frame header on; on again (with the processor's SSE2) back.
TEST(IplBinding, SettingsChooseTheRemapPath) {
  if (!__builtin_cpu_supports("sse2")) GTEST_SKIP() << "no SSE2";
  std::vector<uint8_t> bits(16, 0);
  ApplyProcessorSettings(1, 0);
  iplDeallocate(CreateIplFrameHeader(bits.data(), 1, 1), IPL_IMAGE_HEADER);
  EXPECT_EQ(iplGetUseSSE2(), 0);
  ApplyProcessorSettings(1, 1);
  iplDeallocate(CreateIplFrameHeader(bits.data(), 1, 1), IPL_IMAGE_HEADER);
  EXPECT_EQ(iplGetUseSSE2(), 1);
}
