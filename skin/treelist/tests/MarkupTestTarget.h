#pragma once
// A render target for layout tests: every character is charWidth pixels
// wide (8 unless set), the height is the format's height (its magnitude) and
// the descent about a fifth of it (3 for 16, 5 for 24); drawn texts are
// recorded.

#include <cstdlib>
#include <string>
#include <vector>

#include "skin/treelist/GraphicalEntities.h"

namespace markuptest {

class FixedTarget : public markup::IRenderTarget {
 public:
  struct Drawn {
    std::wstring text;
    RECT rect;
    markup::EntityFormat format;
  };
  void FillRect(int, int, int, int, uint8_t, uint8_t, uint8_t) override {}
  void DrawText(SIZE* size, const std::wstring& text, const markup::EntityFormat& format, RECT& rect, int* descent,
                unsigned int flags) override {
    const int h = std::abs(format.height);
    if (descent) *descent = (h + 2) / 5;
    if (flags & 0x400) {
      ++measured;
      rect.right = rect.left + charWidth * static_cast<int>(text.size());
      rect.bottom = rect.top + h;
    } else {
      drawn.push_back({text, rect, format});
    }
    if (size) *size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }
  void DrawPicture(const std::shared_ptr<void>&, int, int) override {}

  int charWidth = 8;
  int measured = 0;
  std::vector<Drawn> drawn;
};

}  // namespace markuptest
