// Image headers of the program's pictures for the image-processing library.

#include "visuals/pictures/IplBinding.h"

#include "visuals/pictures/FastMem.h"

#include <algorithm>
#include <mutex>
#include <vector>

// Both flags are needed, the same test FastMemCopy makes before its SSE2 route.
void ApplyIplProcessorPath() {
  const SProcessorFeatures& features = ProcessorFeatures();
  iplSetUseSSE2(features.useSSE2 != 0 && features.sseUsable != 0 ? 1 : 0);
}

IplImage* CreateIplFrameHeader(void* bits, int width, int height) {
  ApplyIplProcessorPath();
  IplImage* image = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "RGB", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                         IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  // The header borrows the caller's bits, which must outlive it; freeing the header alone leaves
  // them in place.
  if (image != nullptr) image->imageData = static_cast<char*>(bits);
  return image;
}

IplImage* CreateIplGreyHeader(void* bits, int width, int height) {
  IplImage* image = iplCreateImageHeader(1, 0, IPL_DEPTH_8U, "GRAY", "GRAY", IPL_DATA_ORDER_PIXEL, IPL_ORIGIN_BL,
                                         IPL_ALIGN_4BYTES, width, height, nullptr, nullptr, nullptr, nullptr);
  if (image != nullptr) image->imageData = static_cast<char*>(bits);
  return image;
}

// Built in two steps, header first and data second. If the data cannot be had, the header is
// released again, so the caller gets either a complete map or null.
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

namespace {
// A function-local static is built at first use, so registration also works during the start-up of
// other units. The list below may be touched while this lock is held, not otherwise.
std::mutex& FramePaintedLock() {
  static std::mutex lock;
  return lock;
}
std::vector<IFramePaintedListener*>& FramePaintedListeners() {
  static std::vector<IFramePaintedListener*> listeners;
  return listeners;
}
}  // namespace

void AddFramePaintedListener(IFramePaintedListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> hold(FramePaintedLock());
  auto& list = FramePaintedListeners();
  if (std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

// Waits for a notification running on another thread, so once this returns the listener is no
// longer called from the list. An unknown pointer changes nothing.
void RemoveFramePaintedListener(IFramePaintedListener* listener) {
  std::lock_guard<std::mutex> hold(FramePaintedLock());
  auto& list = FramePaintedListeners();
  list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

// The lock is held during the callbacks and is not recursive: OnFramePainted must not add or
// remove listeners or notify again.
int NotifyFramePainted() {
  std::lock_guard<std::mutex> hold(FramePaintedLock());
  for (IFramePaintedListener* listener : FramePaintedListeners()) listener->OnFramePainted();
  return 1;
}
