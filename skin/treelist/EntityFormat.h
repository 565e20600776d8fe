#pragma once
// The format of a piece of marked-up text: the fields of a logical font, a
// face name and a text colour. The defaults are the base format of a
// textblock document before its root is read.

#include <cstdint>
#include <string>

namespace markup {

struct EntityFormat {
  int32_t height = 16;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;  // the builder puts the framework's font character set here
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 5;  // ClearType
  uint8_t pitchAndFamily = 0;
  std::wstring face = L"Arial";
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  bool operator==(const EntityFormat&) const = default;
};

}  // namespace markup
