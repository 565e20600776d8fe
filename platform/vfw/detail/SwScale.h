#pragma once
// libswscale loaded on first use, beside the FFmpeg table of
// platform/ffmpeg (which covers the libraries it needs itself). The frame
// readers convert decoded pictures to the DIB formats with it.

extern "C" {
#include <libswscale/swscale.h>
}

namespace sonvera::vfw::detail {

struct SwScaleApi {
  decltype(&::sws_getContext) sws_getContext = nullptr;
  decltype(&::sws_scale) sws_scale = nullptr;
  decltype(&::sws_freeContext) sws_freeContext = nullptr;
};

// Null when the library or one of its functions is missing (reported once
// on the standard error).
const SwScaleApi* SwScale();

}  // namespace sonvera::vfw::detail
