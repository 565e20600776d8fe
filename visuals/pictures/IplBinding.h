#pragma once
// The three kinds of image header the program lays over its memory for the
// image-processing library, and the library's choice of code path by the
// processor-feature flags (the SSE2 path only while "Intel_PIV" is on).

#include "platform/outside/JorvoIpl/JorvoIpl.h"

// A 24-bit bottom-up frame (bytes blue, green, red; rows padded to 4) over
// the caller's bits; free with iplDeallocate(header, IPL_IMAGE_HEADER).
IplImage* CreateIplFrameHeader(void* bits, int width, int height);
// An 8-bit grey plane, bottom-up, over the caller's bits.
IplImage* CreateIplGreyHeader(void* bits, int width, int height);
// A float map (top-down) with its own data, every element `fill`; free
// with iplDeallocate(map, IPL_IMAGE_HEADER | IPL_IMAGE_DATA).
IplImage* CreateIplFloatMap(int width, int height, float fill);
// Hands the library the current SSE2 flag (called by the header makers, so
// a change of the options reaches the next frame).
void ApplyIplProcessorPath();

// Told after each frame a video window painted.
class IFramePaintedListener {
 public:
  virtual ~IFramePaintedListener() = default;
  virtual void OnFramePainted() = 0;
};
// The process-wide list NotifyFramePainted walks (in the order added; a
// listener already there, or null, is not added twice). The program adds
// none: the call is a notification point for what would follow a painted
// frame.
void AddFramePaintedListener(IFramePaintedListener* listener);
void RemoveFramePaintedListener(IFramePaintedListener* listener);
// Tells every listener of the list, under the list's lock; 1 then. The
// video windows call it after every frame they paint.
int NotifyFramePainted();
