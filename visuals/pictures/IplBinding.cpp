// Image headers of the program's pictures for the image-processing library.

#include "visuals/pictures/IplBinding.h"

#include "visuals/pictures/FastMem.h"

void ApplyIplProcessorPath() {
  const SProcessorFeatures& features = ProcessorFeatures();
  iplSetUseSSE2(features.useSSE2 != 0 && features.sseUsable != 0 ? 1 : 0);
}

IplImage* CreateIplFrameHeader(void* bits, int width, int height) {
  ApplyIplProcessorPath();
  IplImage* image = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "RGB", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                         IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  if (image != nullptr) image->imageData = static_cast<char*>(bits);
  return image;
}

IplImage* CreateIplGreyHeader(void* bits, int width, int height) {
  IplImage* image = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                         IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  if (image != nullptr) image->imageData = static_cast<char*>(bits);
  return image;
}

IplImage* CreateIplFloatMap(int width, int height, float fill) {
  IplImage* map = iplCreateImageHeader(1, 0, IPL_DEPTH_32F, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_TL,
                                       IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  if (map == nullptr) return nullptr;
  iplAllocateImageFP(map, 1, fill);
  if (map->imageData == nullptr) {
    iplDeallocate(map, IPL_IMAGE_HEADER);
    return nullptr;
  }
  return map;
}
