// The image-library group and its filter and rotation effects.

#include "visuals/effects/IplEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "visuals/effects/Tuning.h"
#include "visuals/pictures/FastMem.h"
#include "visuals/pictures/IplBinding.h"

namespace {
// Filters the running frame in place through an image header that the group shares with its
// effects. Begin wraps the frame's memory, the effects fetch that header through CurrentIplImage
// and write through it, and End releases it. Each effect sets the group's bit in its mask and does
// nothing if no header exists. Filters that need the unchanged picture as their source work from a
// temporary clone.
void SetMaskBit(VidEffKeySet& mask, int bit) { mask |= VidEffKeySet::Bit(bit); }
}  // namespace

CVidGroupIpl::CVidGroupIpl() { SetMaskBit(m_groupMask, kVidEffGroupIpl); }

// Unregisters itself so that CurrentIplImage can't reach a destroyed group; the comparison leaves
// another registered group in place.
CVidGroupIpl::~CVidGroupIpl() {
  End();
  if (VidEffIplGroup() == this) VidEffIplGroup() = nullptr;
}

void CVidGroupIpl::Begin(uint8_t* frame, int, int width, int height, int, CVideoAudioAnalyzer*, void*) {
  // Releases a header left by a Begin without an End, which would otherwise leak.
  End();
  m_image = CreateIplFrameHeader(frame, width, height);  // the frame itself, no copy
}

void CVidGroupIpl::End() {
  if (m_image == nullptr) return;
  iplDeallocate(m_image, IPL_IMAGE_HEADER);  // the header only, never the frame
  m_image = nullptr;
}

IplImage* CurrentIplImage() {
  CVidGroupIpl* group = VidEffIplGroup();
  return group != nullptr ? group->GetImage() : nullptr;
}

CBlurEffect::CBlurEffect(const VidEffDesc& desc) : CVidEff(desc) { SetMaskBit(m_groupMask, kVidEffGroupIpl); }

void CBlurEffect::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  IplImage* image = CurrentIplImage();
  if (image == nullptr) return;
  const int k = EffectTuningValue(L"BlurParam", 5, 0, 100);
  // The last two arguments anchor the window at its middle, so the picture doesn't shift: size 5
  // has its anchor at 2.
  iplBlur(image, image, k, k, k / 2, k / 2);
}

CBlurSharpEffect::CBlurSharpEffect(const VidEffDesc& desc) : CVidEff(desc) {
  SetMaskBit(m_groupMask, kVidEffGroupIpl);
  AddIntParameter(&m_amount, L"Schärfen/Weichzeichnen", L"-32768 (Blur) - +32768 (Schärfen)", 0);
}

// Both kinds of kernel sum to 1, which keeps the brightness. Amount -4096 gives d = 3 and f = 0.5,
// so s = 5, a centre of 0.2 and eight border cells of 0.1. Amount 16384 gives a centre of 5 and a
// border of -0.5.
std::vector<int> CBlurSharpEffect::BuildKernel(int amount, int* size) {
  const int magnitude = std::abs(amount);
  int e = 0, d = 3;
  double g = 0.0;
  if (amount <= 0) {
    // Stronger blur widens the kernel in steps of 2, so d stays odd and has a centre cell: 3 up to
    // 9 at -32768.
    e = 2 * (3 * magnitude / 32768);
    d = e + 3;
    g = 4.0 * magnitude / 32768.0;
  } else {
    g = magnitude / 32768.0;
  }
  const int inner = (e + 1) * (e + 1) - 1, border = 4 * d - 4;
  const double f = g - std::floor(g);
  std::vector<double> weights(static_cast<size_t>(d) * d, 0.0);
  auto onBorder = [d](int i) {
    const int x = i % d, y = i / d;
    return x == 0 || y == 0 || x == d - 1 || y == d - 1;
  };
  if (amount <= 0) {
    const double s = border * f + inner + 1;
    for (int i = 0; i < d * d; ++i) weights[static_cast<size_t>(i)] = onBorder(i) ? f / s : 1.0 / s;
  } else {
    for (int i = 0; i < d * d; ++i) weights[static_cast<size_t>(i)] = onBorder(i) ? -f : 0.0;
    weights[static_cast<size_t>(d * d / 2)] = 1.0 + inner + border * f;
  }
  std::vector<int> values(weights.size());
  // Fixed point with 16 fraction bits, matching the shift of 16 given to iplCreateConvKernel.
  // Truncation can leave the sum slightly below 65536.
  for (size_t i = 0; i < weights.size(); ++i) values[i] = static_cast<int>(weights[i] * 65536.0);
  *size = d;
  return values;
}

void CBlurSharpEffect::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  // At 32768 the fraction f would be 0 and the kernel would change nothing, so sharpening ends at
  // 32767.
  m_amount = std::clamp(m_amount, -32768, 32767);
  IplImage* image = CurrentIplImage();
  if (image == nullptr) return;
  int d = 3;
  const std::vector<int> values = BuildKernel(m_amount, &d);
  IplConvKernel* kernel = iplCreateConvKernel(d, d, d / 2, d / 2, values.data(), 16);
  // The convolution reads neighbours of each pixel, so its source must not be the image being
  // written.
  IplImage* clone = iplCloneImage(image);
  if (clone != nullptr && kernel != nullptr) {
    // Repeats the edge pixels outwards, so the kernel has values to read beyond the frame.
    iplSetBorderMode(clone, IPL_BORDER_REPLICATE, IPL_SIDE_ALL, 0);
    iplConvolve2D(clone, image, &kernel, 1, IPL_MAX);
  }
  iplDeleteConvKernel(kernel);
  iplDeallocate(clone, IPL_IMAGE_ALL);
}

CIplDilate::CIplDilate(const VidEffDesc& desc) : CVidEff(desc) {
  SetMaskBit(m_groupMask, kVidEffGroupIpl);
  AddIntParameter(&m_iterations, L"Größe", L"Anzahl der Iterationen für Dilate", 0);
}

// Each iteration grows bright areas by one more pixel, so the default 4 reaches four pixels.
void CIplDilate::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  if (IplImage* image = CurrentIplImage()) iplDilate(image, image, m_iterations);
}

CIplErode::CIplErode(const VidEffDesc& desc) : CVidEff(desc) {
  SetMaskBit(m_groupMask, kVidEffGroupIpl);
  AddIntParameter(&m_iterations, L"Größe", L"Anzahl der Iterationen für Erode", 0);
}

// The counterpart of dilation: dark areas grow with each iteration.
void CIplErode::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  if (IplImage* image = CurrentIplImage()) iplErode(image, image, m_iterations);
}

// The filter number goes to the library unchanged. This effect belongs to the palette group as
// well as the image-library group.
CIplFixedFilter::CIplFixedFilter(const VidEffDesc& desc, int filter) : CVidEff(desc), m_filter(filter) {
  SetMaskBit(m_groupMask, kVidEffGroupIpl);
  SetMaskBit(m_groupMask, kVidEffGroupPalette);
}

void CIplFixedFilter::Apply(uint8_t*, int, int, int, int, CVideoAudioAnalyzer*) {
  IplImage* image = CurrentIplImage();
  if (image == nullptr) return;
  IplImage* clone = iplCloneImage(image);
  if (clone != nullptr) iplFixedFilter(clone, image, m_filter);
  iplDeallocate(clone, IPL_IMAGE_ALL);
}

CRotate::CRotate(const VidEffDesc& desc, int type) : CVidEff(desc) {
  static const float kAngles[5] = {5.0f, 15.0f, 35.0f, 60.0f, 100.0f};
  // A type outside 0 to 4 gets 5 degrees. The parameter changes m_angle, while m_defaultAngle
  // keeps the starting value.
  m_defaultAngle = type >= 0 && type < 5 ? kAngles[type] : kAngles[0];
  m_angle = m_defaultAngle;
  SetMaskBit(m_groupMask, kVidEffGroupIpl);
  AddFloatParameter(&m_angle, L"Winkel", L"Rotationswinkel in Grad \r\n ( -360° ... +360°)", 0);
}

void CRotate::Apply(uint8_t* frame, int byteCount, int width, int height, int, CVideoAudioAnalyzer*) {
  IplImage* image = CurrentIplImage();
  if (image == nullptr || frame == nullptr) return;
  // The clone must exist before the frame is cleared, since image and frame are the same memory;
  // if cloning fails, the picture stays as it was.
  IplImage* clone = iplCloneImage(image);
  if (clone == nullptr) return;
  FastMemZero(frame, static_cast<uint32_t>(std::max(byteCount, 0)));  // uncovered corners stay black
  double xShift = 0, yShift = 0;
  // The library rotates about the origin; this shift moves the turning point to the centre, (160,
  // 120) for 320 x 240.
  iplGetRotateShift(width * 0.5, height * 0.5, m_angle, &xShift, &yShift);
  iplRotate(clone, image, m_angle, xShift, yShift, IPL_INTER_LINEAR);
  iplDeallocate(clone, IPL_IMAGE_ALL);
}
