#pragma once
// Effects that filter the frame through the image library: blur, a blur or
// sharpen convolution, dilation, erosion, the library's fixed filters and
// rotation. The image-library group lays the library's header over the
// frame once before them and drops it after them (group mask bit 0).

#include <vector>

#include "platform/outside/JorvoIpl/JorvoIpl.h"
#include "visuals/effects/VidEff.h"

class CVidGroupIpl : public CVidEffGroup {
 public:
  CVidGroupIpl();
  ~CVidGroupIpl() override;
  void Begin(uint8_t* frame, int byteCount, int width, int height, int layerId, CVideoAudioAnalyzer* analyzer,
             void* layer) override;
  void End() override;
  // The header over the current frame, or null outside a frame.
  IplImage* GetImage() const { return m_image; }

 private:
  IplImage* m_image = nullptr;
};

// The group's current image (null when the catalogue made no group or no
// frame is running).
IplImage* CurrentIplImage();

class CBlurEffect : public CVidEff {
 public:
  explicit CBlurEffect(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
};

class CBlurSharpEffect : public CVidEff {
 public:
  explicit CBlurSharpEffect(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  // The kernel of an amount: size d and d x d weights in 65536ths.
  static std::vector<int> BuildKernel(int amount, int* size);
  int32_t m_amount = 0;
};

class CIplDilate : public CVidEff {
 public:
  explicit CIplDilate(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int32_t m_iterations = 4;
};

class CIplErode : public CVidEff {
 public:
  explicit CIplErode(const VidEffDesc& desc);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int32_t m_iterations = 12;
};

class CIplFixedFilter : public CVidEff {
 public:
  CIplFixedFilter(const VidEffDesc& desc, int filter);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  int m_filter;
};

// Types 0-4: 5, 15, 35, 60 and 100 degrees.
class CRotate : public CVidEff {
 public:
  CRotate(const VidEffDesc& desc, int type);
  void Apply(uint8_t* frame, int byteCount, int width, int height, int layerId,
             CVideoAudioAnalyzer* analyzer) override;
  float m_defaultAngle;
  float m_angle;
};
