#pragma once
// CVisRenderer: the base of the built-in audio visualisers. The visual host
// hands each one a packed 24-bit bottom-up frame (buffer row 0 is the
// picture's bottom row) once per video frame, after setting the slot's
// renderer flags and path text; the renderer draws the frame's sound from
// the engine's audio analyser into it.

#include <cstdint>
#include <string>

class CVideoAudioAnalyzer;

class CVisRenderer {
 public:
  CVisRenderer() = default;
  virtual ~CVisRenderer() = default;
  CVisRenderer(const CVisRenderer&) = delete;
  CVisRenderer& operator=(const CVisRenderer&) = delete;

  virtual void Render(uint8_t* pixels, int byteCount, int width, int height, int reserved,
                      CVideoAudioAnalyzer* sound) = 0;

  // Stores the flags; a non-null text replaces the path text.
  void SetParameters(uint32_t flags, const wchar_t* text);
  // A line of colour runs from `start`: |dx| + |dy| 4-connected steps, the
  // colour moving |colourSpan| palette entries along it (backwards for a
  // negative span). Pixels outside the frame set by BeginFrame are skipped.
  void DrawLine(uint8_t* start, int dx, int dy, const uint8_t* colour, int colourSpan);

  int GetStride() const { return m_stride; }
  uint32_t GetFlags() const { return m_flags; }
  const std::wstring& GetText() const { return m_text; }
  float GetAngle() const { return m_angle; }

  // The stride of a 24-bit row of `width` pixels.
  static int StrideOf(int width) { return (3 * width + 3) & ~3; }

 protected:
  // The frame a Render draws into: the stride from its width, and the
  // bounds the line drawing keeps to.
  void BeginFrame(uint8_t* pixels, int byteCount, int width);
  void PutPixel(uint8_t* at, const uint8_t* colour) {
    if (at >= m_frame && at + 3 <= m_frameEnd) {
      at[0] = colour[0];
      at[1] = colour[1];
      at[2] = colour[2];
    }
  }

  int m_stride = 0;
  uint32_t m_flags = 0;
  float m_angle = 0.0f;
  std::wstring m_text;
  uint8_t* m_frame = nullptr;
  uint8_t* m_frameEnd = nullptr;
};
